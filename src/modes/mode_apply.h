// A mode applied to the discovered devices: the list update over the mode's rows, with one
// report per matched device (or per absent row) in the order the rows were gone through.
// `lumetractl modes apply` and lumetrad's mode endpoint both report from this.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "modes/device_row.h"
#include "modes/list_update.h"

namespace lumetra {

// The field's name in reports: "name", "groupId", "deviceId".
const char* UpdateFieldName(UpdateField field);

struct ModeRowReport {
  int tx = 0;   // 1: a row of the Tx list, 0: of the Rx list
  int row = 0;  // index in that list
  bool present = false;
  std::vector<std::string> changed, failed;  // field names
  // Why a value of the row was not sent, one text per field refused (see
  // ListUpdateObserver::refused); those fields are in `failed` too.
  std::vector<std::string> refused;

  // "absent", "failed", "unchanged" or "changed".
  const char* Result() const;
};

struct ModeApplyReport {
  std::vector<ModeRowReport> rows;
  bool AnyFailed() const;
};

// Runs the list update of both lists (the registry must hold the current scan). A row whose
// address two devices share gets one report per device. `rowStarted`, when given, is told the
// number of reports made so far as each device's turn comes (for a count of the work done).
ModeApplyReport ApplyModeRows(const std::vector<DeviceRow>& txRows,
                              const std::vector<DeviceRow>& rxRows, bool dryRun,
                              const std::function<void(size_t reportsSoFar)>& rowStarted = {});

}  // namespace lumetra
