// Update: every name, group identifier and device identifier of the list rows that differs
// from the discovered device with the same hardware address is sent to that device, in the
// order name, group identifier, device identifier per row, and each success is written back
// to the registry. The console's Update and `lumetractl modes apply` both run this.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "discovery/device_info.h"
#include "modes/device_row.h"

namespace lumetra {

enum class UpdateField { kName, kGroupId, kDeviceId };
enum class FieldOutcome { kSent, kFailed, kNotSent };  // kNotSent: a dry run

// What happened, reported as it happens. `tx` is 1 for the Tx list, 0 for the Rx list;
// `entry` is the index in the registry copy.
struct ListUpdateObserver {
  std::function<void(int tx, int row, int entry)> matched;  // before the row's fields
  std::function<void(int tx, int row, int entry, UpdateField, FieldOutcome)> field;
  std::function<void(int tx, int row)> absent;  // no discovered device has the row's address
  // A row's value the device cannot hold (a channel above 65535, a device identifier above 255,
  // not a number): nothing is sent for that field, which is reported as kFailed, and `why` says
  // so ("deviceId \"300\" must be a number from 0 to 255").
  std::function<void(int tx, int row, int entry, UpdateField, const std::string& why)> refused;
};

struct ListUpdateOptions {
  bool dryRun = false;  // compare and report, send nothing, change nothing
  ListUpdateObserver observer;
};

// One list against a copy of its registry list. Every entry with the row's hardware address is
// compared (the search does not stop at the first); a row that matches none is skipped.
// Failures are logged; the remaining fields and rows are still processed. A row's name is sent
// as its bytes: names an operator types are checked where they are typed. A channel or device
// identifier is sent only when it fits the device (kChannelLimit, kDeviceIdLimit): a value
// from a file is never wrapped or cut to fit.
void UpdateDeviceList(int tx, const std::vector<DeviceRow>& rows, DeviceArray& copy,
                      const ListUpdateOptions& options = {});

// Both lists: copies of the Rx and the Tx registry lists, then the Tx rows, then the Rx rows.
void UpdateDeviceLists(const std::vector<DeviceRow>& txRows, const std::vector<DeviceRow>& rxRows,
                       const ListUpdateOptions& options = {});

}  // namespace lumetra
