#include "modes/list_update.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>

#include "discovery/device_text.h"
#include "discovery/registry.h"
#include "link/log.h"
#include "modes/mode_apply.h"
#include "protocol/broadcast_commands.h"
#include "setup/setting_limits.h"

namespace lumetra {
namespace {

// Every command goes to the broadcast address and names its device by hardware address.
const Ipv4 pTargetIp = {255, 255, 255, 255};

int SendName(int tx, const DeviceName& name, const MacAddress& mac) {
  return tx ? IptvTxSetDeviceName(pTargetIp, name, mac) : IptvRxSetDeviceName(pTargetIp, name, mac);
}
int SendGroup(int tx, uint16_t value, const MacAddress& mac) {
  return tx ? IptvTxSetGroupId(pTargetIp, value, mac) : IptvRxSetGroupId(pTargetIp, value, mac);
}
int SendDeviceId(int tx, uint16_t value, const MacAddress& mac) {
  return tx ? IptvTxSetDeviceId(pTargetIp, value, mac) : IptvRxSetDeviceId(pTargetIp, value, mac);
}

// Sends what differs between one row and registry entry `j` of `copy`; each success is
// written back with the changes of the row made so far.
void UpdateEntry(int tx, int i, const DeviceRow& row, DeviceArray& copy, int j,
                 const ListUpdateOptions& options) {
  const ListUpdateObserver& observer = options.observer;
  DeviceInfo& entry = copy.items[static_cast<size_t>(j)];
  const MacAddress mac = entry.Mac();
  const DeviceText deviceName = entry.Name();
  const std::string groupIdString = std::to_string(entry.groupId);
  const std::string deviceIdString = std::to_string(entry.deviceId);
  if (observer.matched) observer.matched(tx, i, j);
  if (tx) LogLine("000000 i :%d, strTxNameItem:%s change\n", j, row.name.c_str());

  // Runs one send (or, in a dry run, none), logs a failure, writes a success back.
  const auto apply = [&](UpdateField field, const char* error, const auto& send,
                         const auto& store) {
    FieldOutcome outcome = FieldOutcome::kNotSent;
    if (!options.dryRun) {
      if (send() < 0) {
        LogLine("%s", error);
        outcome = FieldOutcome::kFailed;
      } else {
        store();
        IptvUpdateDeviceInfo(tx, j, &entry);
        outcome = FieldOutcome::kSent;
      }
    }
    if (observer.field) observer.field(tx, i, j, field, outcome);
  };

  // A row holds the device's own bytes or a form of them with U+FFFD for what a list or a file
  // could not carry; either leaves the name as it is.
  if (!deviceName.ShownAs(row.name)) {
    LogLine(tx ? "111111 i :%d, strTxNameItem:%s change\n" : "i :%d, strRxNameItem:%s change\n", j,
            row.name.c_str());
    // Names typed by an operator were checked where they were typed; a row from a file holds
    // a device's own bytes, which go back as they are.
    const std::string utf8 = LoggedNameBytes(row.name);
    if (!tx) LogLine("new name len:%d, name:%s \n", static_cast<int>(utf8.size()), utf8.c_str());
    const DeviceName newDeviceName = NameFieldFromUtf8(utf8);
    apply(
        UpdateField::kName,
        tx ? "IptvTxSetDeviceName error!!!\n" : "IptvRxSetDeviceName error!!!\n",
        [&] { return SendName(tx, newDeviceName, mac); },
        [&] { std::memcpy(entry.name, newDeviceName.data(), sizeof entry.name); });
  }
  // A number the device can hold, or nullopt with the refusal reported (nothing is sent).
  const auto fitting = [&](UpdateField field, const std::string& text,
                           NumberLimit limit) -> std::optional<uint16_t> {
    std::string why;
    if (const auto value = ReadLimitedNumber(text, limit, &why)) {
      return static_cast<uint16_t>(*value);
    }
    why = std::string(UpdateFieldName(field)) + " \"" + DisplayText(text) + "\" " + why;
    LogLine("%s %s: %s; not sent\n", tx ? "Tx" : "Rx", MacHex(entry).c_str(), why.c_str());
    if (observer.refused) observer.refused(tx, i, j, field, why);
    if (observer.field) observer.field(tx, i, j, field, FieldOutcome::kFailed);
    return std::nullopt;
  };
  if (row.group != groupIdString) {
    LogLine(tx ? "i :%d, strTxChanelItem:%s change\n" : "i :%d, strRxChanelItem:%s change\n", j,
            row.group.c_str());
    if (const auto value = fitting(UpdateField::kGroupId, row.group, kChannelLimit)) {
      apply(
          UpdateField::kGroupId, tx ? "IptvTxSetGroupId error!!!\n" : "IptvRxSetGroupId error!!!\n",
          [&] { return SendGroup(tx, *value, mac); }, [&] { entry.groupId = *value; });
    }
  }
  if (row.deviceId != deviceIdString) {
    LogLine(tx ? "i :%d, strTxDeviceIdItem:%s change\n" : "i :%d, strRxDeviceIdItem:%s change\n", j,
            row.deviceId.c_str());
    if (const auto value = fitting(UpdateField::kDeviceId, row.deviceId, kDeviceIdLimit)) {
      apply(
          UpdateField::kDeviceId,
          tx ? "IptvTxSetDeviceId error!!!\n" : "IptvRxSetDeviceId error!!!\n",
          [&] { return SendDeviceId(tx, *value, mac); }, [&] { entry.deviceId = *value; });
    }
  }
}

}  // namespace

void UpdateDeviceList(int tx, const std::vector<DeviceRow>& rows, DeviceArray& copy,
                      const ListUpdateOptions& options) {
  // The entries of each hardware address text, in list order.
  std::unordered_map<std::string, std::vector<int>> byMac;
  const int count = std::min(copy.entryCount, static_cast<int>(copy.items.size()));
  for (int j = 0; j < count; ++j) byMac[MacHex(copy.items[static_cast<size_t>(j)])].push_back(j);
  for (size_t i = 0; i < rows.size(); ++i) {
    const auto found = byMac.find(rows[i].mac);
    if (found == byMac.end()) {
      if (options.observer.absent) options.observer.absent(tx, static_cast<int>(i));
      continue;
    }
    for (int j : found->second) UpdateEntry(tx, static_cast<int>(i), rows[i], copy, j, options);
  }
}

void UpdateDeviceLists(const std::vector<DeviceRow>& txRows, const std::vector<DeviceRow>& rxRows,
                       const ListUpdateOptions& options) {
  DeviceArray rx;
  DeviceArray tx;
  IptvGetDeviceArray(0, &rx);
  IptvGetDeviceArray(1, &tx);
  UpdateDeviceList(1, txRows, tx, options);
  UpdateDeviceList(0, rxRows, rx, options);
  IptvFreeDeviceArray(rx);
  IptvFreeDeviceArray(tx);
}

}  // namespace lumetra
