#include "cli/setup_apply.h"

#include <functional>
#include <span>

#include "cli/request_outcome.h"
#include "protocol/unicast_common.h"
#include "protocol/unicast_rx.h"
#include "protocol/unicast_tx.h"

namespace lumetra::cli {
namespace {

// One step of the Update: the request, the fields that make it go, and the call.
struct Step {
  const char* request;
  std::vector<SetupField> fields;
  std::function<int()> send;
};

bool TouchesAddress(const SetupChange& change) {
  return change.Has(SetupField::kIp) || change.Has(SetupField::kNetmask) ||
         change.Has(SetupField::kGateway);
}

IpSetup MergeAddress(IpSetup current, const SetupChange& change) {
  if (auto v = change.Find(SetupField::kIp)) current.address = std::get<Ipv4>(*v);
  if (auto v = change.Find(SetupField::kNetmask)) current.mask = std::get<Ipv4>(*v);
  if (auto v = change.Find(SetupField::kGateway)) current.gateway = std::get<Ipv4>(*v);
  return current;
}

std::span<const uint8_t> NameBytes(const SetupChange& change) {
  const std::string& name = std::get<std::string>(*change.Find(SetupField::kDeviceName));
  return {reinterpret_cast<const uint8_t*>(name.data()), name.size()};
}

std::vector<Step> TxSteps(const Ipv4& d, const SetupChange& c, const IpSetup& address) {
  using F = SetupField;
  return {
      {"IptvTxSetDhcpEnable",
       {F::kDhcpEnable},
       [&] { return IptvTxSetDhcpEnable(d, static_cast<int>(c.Number(F::kDhcpEnable))); }},
      {"IptvTxSetOutputPath",
       {F::kOutputPath},
       [&] { return IptvTxSetOutputPath(d, static_cast<int>(c.Number(F::kOutputPath))); }},
      {"IptvTxSetBaudrate",
       {F::kBaudrate},
       [&] { return IptvTxSetBaudrate(d, c.Number(F::kBaudrate)); }},
      {"IptvTxSetGroup", {F::kGroupId}, [&] { return IptvTxSetGroup(d, c.Number(F::kGroupId)); }},
      {"IptvTxSetDownscale",
       {F::kDownscaleFullHd},
       [&] { return IptvTxSetDownscale(d, 0, static_cast<int>(c.Number(F::kDownscaleFullHd))); }},
      {"IptvTxSetDownscale",
       {F::kDownscaleHd},
       [&] { return IptvTxSetDownscale(d, 1, static_cast<int>(c.Number(F::kDownscaleHd))); }},
      {"IptvTxSetVideoBitrate",
       {F::kFHdKBitrate},
       [&] {
         return IptvTxSetVideoBitrate(d, 0, static_cast<uint16_t>(c.Number(F::kFHdKBitrate)));
       }},
      {"IptvTxSetVideoBitrate",
       {F::kHdKBitrate},
       [&] {
         return IptvTxSetVideoBitrate(d, 1, static_cast<uint16_t>(c.Number(F::kHdKBitrate)));
       }},
      {"IptvTxSetVideoBitrate",
       {F::kSdKBitrate},
       [&] {
         return IptvTxSetVideoBitrate(d, 2, static_cast<uint16_t>(c.Number(F::kSdKBitrate)));
       }},
      {"IptvTxSetIpSetup",
       {F::kIp, F::kNetmask, F::kGateway},
       [&] { return IptvTxSetIpSetup(d, address); }},
      {"IptvTxSetMacAddress",
       {F::kMacAddress},
       [&] { return IptvTxSetMacAddress(d, std::get<MacAddress>(*c.Find(F::kMacAddress))); }},
      {"IptvTxSetName", {F::kDeviceName}, [&] { return IptvTxSetName(d, NameBytes(c)); }},
      {"IptvTxSetStreamingMode",
       {F::kStreamingMode},
       [&] { return IptvTxSetStreamingMode(d, static_cast<int>(c.Number(F::kStreamingMode))); }},
  };
}

std::vector<Step> RxSteps(const Ipv4& d, const SetupChange& c, const IpSetup& address) {
  using F = SetupField;
  return {
      {"IptvRxSetDhcpEnable",
       {F::kDhcpEnable},
       [&] { return IptvRxSetDhcpEnable(d, static_cast<int>(c.Number(F::kDhcpEnable))); }},
      {"IptvRxSetScreenMode",
       {F::kScreenMode},
       [&] { return IptvRxSetScreenMode(d, static_cast<int>(c.Number(F::kScreenMode))); }},
      {"IptvRxSetBaudrate",
       {F::kBaudrate},
       [&] { return IptvRxSetBaudrate(d, c.Number(F::kBaudrate)); }},
      {"IptvRxSetGroup", {F::kGroupId}, [&] { return IptvRxSetGroup(d, c.Number(F::kGroupId)); }},
      {"IptvRxSetIpSetup",
       {F::kIp, F::kNetmask, F::kGateway},
       [&] { return IptvRxSetIpSetup(d, address); }},
      {"IptvRxSetMacAddress",
       {F::kMacAddress},
       [&] { return IptvRxSetMacAddress(d, std::get<MacAddress>(*c.Find(F::kMacAddress))); }},
      {"IptvRxSetName", {F::kDeviceName}, [&] { return IptvRxSetName(d, NameBytes(c)); }},
      {"IptvRxSetOsdMode",
       {F::kOsdMode},
       [&] { return IptvRxSetOsdMode(d, static_cast<int>(c.Number(F::kOsdMode))); }},
      {"IptvRxSetStreamingMode",
       {F::kStreamingMode},
       [&] { return IptvRxSetStreamingMode(d, static_cast<int>(c.Number(F::kStreamingMode))); }},
  };
}

}  // namespace

ApplyResult ApplySetupChange(Family family, const Ipv4& device, const SetupChange& change) {
  ApplyResult result;
  const bool tx = family == Family::kTx;

  IpSetup address{};
  if (TouchesAddress(change)) {
    BeginRequest();
    const int r = tx ? IptvTxGetIpSetup(device, address) : IptvRxGetIpSetup(device, address);
    if (r != 0) {
      result.failedRequest = tx ? "IptvTxGetIpSetup" : "IptvRxGetIpSetup";
      return result;
    }
    address = MergeAddress(address, change);
  }

  for (const Step& step :
       tx ? TxSteps(device, change, address) : RxSteps(device, change, address)) {
    AppliedRequest applied{step.request, {}};
    for (SetupField f : step.fields) {
      if (change.Has(f)) applied.fields.emplace_back(FieldKey(f));
    }
    if (applied.fields.empty()) continue;
    BeginRequest();
    if (step.send() != 0) {
      result.failedRequest = step.request;
      return result;
    }
    result.applied.push_back(std::move(applied));
  }
  return result;
}

}  // namespace lumetra::cli
