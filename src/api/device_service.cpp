#include "api/device_service.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "discovery/device_text.h"
#include "discovery/registry.h"
#include "discovery/scan.h"
#include "link/ipv4.h"
#include "modes/device_row.h"
#include "modes/mode_apply.h"
#include "modes/mode_file.h"
#include "protocol/engine.h"
#include "protocol/unicast_common.h"
#include "routing/route.h"

namespace lumetra::api {
namespace {

constexpr int kQueryAllKinds = 2;

using nlohmann::json;

DeviceArray RegistryList(int tx) {
  DeviceArray list;
  IptvGetDeviceArray(tx, &list);
  return list;
}

json DeviceJson(const DeviceInfo& d) {
  return {{"mac", MacHex(d)},
          {"kind", d.kind == kKindTx ? "tx" : "rx"},
          {"name", d.Name().Display()},
          {"ip", FormatIpv4(d.Ip())},
          {"port", d.port},
          {"channel", d.groupId},
          {"deviceId", d.deviceId},
          {"remote", IsRemoteDevice(d)}};
}

// The status a failed device request answers with, from the engine's result of this thread.
ApiReply DeviceFailure(std::string_view what, const DeviceInfo& device) {
  const bool silent = LastRequestResult() == kResultNoReply;
  return ErrorReply(silent ? kHttpGatewayTimeout : kHttpBadGateway,
                    std::string(silent ? "no answer to " : "refused or bad answer to ") +
                        std::string(what) + " from " + MacHex(device) + " (" +
                        FormatIpv4(device.Ip()) + ")");
}

int RouteStatus(RouteOutcome outcome) {
  switch (outcome) {
    case RouteOutcome::kDone:
    case RouteOutcome::kAlreadySo:
      return kHttpOk;
    case RouteOutcome::kNoSuchDevice:
      return kHttpNotFound;
    case RouteOutcome::kDeviceSilent:
      return kHttpGatewayTimeout;
    case RouteOutcome::kDeviceRefused:
      return kHttpBadGateway;
  }
  return kHttpInternalError;
}

}  // namespace

ApiReply DeviceService::Scan(int seconds) {
  std::lock_guard exchange(deviceMutex_);
  return ScanHeld(seconds);
}

ApiReply DeviceService::ScanHeld(int seconds) {
  IptvCreateDeviceInfoDb();
  {
    // Readers of the registry take its lock; the clearing does not on its own.
    std::lock_guard registry(DeviceInfoDbMutex());
    IptvClearDeviceArray(1);
    IptvClearDeviceArray(0);
  }
  IptvScanDevices(kQueryAllKinds, seconds * 1000);
  return {kHttpOk, {{"tx", RegistryList(1).items.size()}, {"rx", RegistryList(0).items.size()}}};
}

ApiReply DeviceService::Devices() const {
  json devices = json::array();
  for (const int tx : {1, 0}) {
    for (const DeviceInfo& d : RegistryList(tx).items) devices.push_back(DeviceJson(d));
  }
  return {kHttpOk, {{"devices", std::move(devices)}}};
}

ApiReply DeviceService::Routes() const {
  std::map<uint16_t, const DeviceInfo*> txOnChannel;
  const DeviceArray txList = RegistryList(1);
  for (const DeviceInfo& t : txList.items) txOnChannel.try_emplace(t.groupId, &t);
  json routes = json::array();
  for (const DeviceInfo& r : RegistryList(0).items) {
    const auto it = txOnChannel.find(r.groupId);
    const bool found = it != txOnChannel.end();
    routes.push_back({{"rx", MacHex(r)},
                      {"rxName", r.Name().Display()},
                      {"channel", r.groupId},
                      {"tx", found ? json(MacHex(*it->second)) : json(nullptr)},
                      {"txName", found ? json(it->second->Name().Display()) : json(nullptr)}});
  }
  return {kHttpOk, {{"routes", std::move(routes)}}};
}

ApiReply DeviceService::RouteReceiver(std::string_view rx, std::string_view tx) {
  RouteResult result;
  {
    std::lock_guard exchange(deviceMutex_);
    result = Route(rx, tx);
  }
  json body = {{"outcome", RouteOutcomeName(result.outcome)},
               {"detail", result.detail},
               {"rx", DisplayText(rx)},
               {"tx", DisplayText(tx)}};
  if (result.groupId >= 0) body["channel"] = result.groupId;
  int status = RouteStatus(result.outcome);
  if (!result.candidates.empty()) {
    status = kHttpConflict;  // a name several transmitters have
    body["candidates"] = result.candidates;
  }
  if (status != kHttpOk) body["error"] = result.detail;
  return {status, std::move(body)};
}

ApiReply DeviceService::Modes() const {
  const ZQ_Xml_Parse file;
  std::vector<std::string> names;
  file.getXmlModeNameList(names);
  for (std::string& n : names) n = DisplayText(n);
  return {kHttpOk, {{"modes", names}}};
}

ApiReply DeviceService::ApplyMode(const std::string& name, int scanSeconds) {
  const ZQ_Xml_Parse file;
  DeviceRowList txMode, rxMode;
  if (file.loadXmlModeNode(name, txMode, rxMode) != ModeFileResult::kDone) {
    return ErrorReply(kHttpNotFound, "no mode named \"" + DisplayText(name) + "\"");
  }
  std::lock_guard exchange(deviceMutex_);
  if (scanSeconds > 0) ScanHeld(scanSeconds);
  const ModeApplyReport report = ApplyModeRows(txMode.rows(), rxMode.rows(), false);
  json devices = json::array();
  for (const ModeRowReport& r : report.rows) {
    const DeviceRow& row = (r.tx ? txMode : rxMode).rows()[static_cast<size_t>(r.row)];
    devices.push_back({{"list", r.tx ? "tx" : "rx"},
                       {"mac", row.mac},
                       {"name", DisplayText(row.name)},
                       {"result", r.Result()},
                       {"changed", r.changed},
                       {"failed", r.failed}});
  }
  json body = {{"mode", DisplayText(name)}, {"devices", std::move(devices)}};
  const bool anyFailed = report.AnyFailed();
  if (anyFailed) body["error"] = "some devices did not take the mode (see \"failed\")";
  return {anyFailed ? kHttpBadGateway : kHttpOk, std::move(body)};
}

ApiReply DeviceService::Status(std::string_view mac) {
  const auto parsed = ParseMac(mac);
  if (!parsed) {
    return ErrorReply(kHttpBadRequest, "not a hardware address: \"" + DisplayText(mac) + "\"");
  }
  const std::string wanted = FormatMac(*parsed);
  // The lookup waits for a scan that is rebuilding the registry.
  std::lock_guard exchange(deviceMutex_);
  std::optional<DeviceInfo> device;
  for (const int tx : {1, 0}) {
    for (const DeviceInfo& d : RegistryList(tx).items) {
      if (!device && MacHex(d) == wanted) device = d;
    }
  }
  if (!device) return ErrorReply(kHttpNotFound, "no listed device has address " + wanted);

  const Ipv4 ip = device->Ip();
  int linkUp = 0, locked = 0, hdcp = 0;
  // The unicast gets both families share, under their Tx names.
  ClearLastRequestResult();
  if (IptvTxGetLanStatus(ip, linkUp) != 0) return DeviceFailure("the link status request", *device);
  ClearLastRequestResult();
  if (IptvTxGetVideoLockMode(ip, locked) != 0) {
    return DeviceFailure("the video lock request", *device);
  }
  ClearLastRequestResult();
  if (IptvTxGetVideoHdcpMode(ip, hdcp) != 0) return DeviceFailure("the HDCP request", *device);
  return {kHttpOk,
          {{"mac", wanted},
           {"kind", device->kind == kKindTx ? "tx" : "rx"},
           {"link", linkUp != 0},
           {"videoLock", locked != 0},
           {"hdcp", hdcp}}};
}

}  // namespace lumetra::api
