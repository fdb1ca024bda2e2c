/*
 * Collects the callbacks of a list update into one report per matched device or absent row. A
 * match opens a report, and the field and refusal callbacks that follow find it again by list, row
 * and registry entry. The finished reports then yield each row's result word and the overall
 * failure flag.
 */
#include "modes/mode_apply.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace lumetra {

const char* UpdateFieldName(UpdateField field) {
  switch (field) {
    case UpdateField::kName:
      return "name";
    case UpdateField::kGroupId:
      return "groupId";
    case UpdateField::kDeviceId:
      return "deviceId";
  }
  return "";
}

const char* ModeRowReport::Result() const {
  if (!present) return "absent";
  // Failure is tested before change, so a row with one field sent and another failed reads
  // "failed".
  if (!failed.empty()) return "failed";
  return changed.empty() ? "unchanged" : "changed";
}

bool ModeApplyReport::AnyFailed() const {
  return std::any_of(rows.begin(), rows.end(),
                     [](const ModeRowReport& r) { return !r.failed.empty(); });
}

ModeApplyReport ApplyModeRows(const std::vector<DeviceRow>& txRows,
                              const std::vector<DeviceRow>& rxRows, bool dryRun,
                              const std::function<void(size_t reportsSoFar)>& rowStarted) {
  ModeApplyReport report;
  std::map<std::tuple<int, int, int>, size_t> index;  // (tx, row, registry entry) -> report
  ListUpdateOptions update;
  update.dryRun = dryRun;
  update.observer.matched = [&](int tx, int row, int entry) {
    if (rowStarted) rowStarted(report.rows.size());
    // Stored before the push, so the current size is the new report's position.
    index[{tx, row, entry}] = report.rows.size();
    report.rows.push_back({tx, row, true, {}, {}, {}});
  };
  update.observer.absent = [&](int tx, int row) {
    if (rowStarted) rowStarted(report.rows.size());
    report.rows.push_back({tx, row, false, {}, {}, {}});
  };
  update.observer.field = [&](int tx, int row, int entry, UpdateField f, FieldOutcome o) {
    // In a dry run kNotSent lands in `changed`, which then lists the fields that would be sent.
    ModeRowReport& r = report.rows[index.at({tx, row, entry})];
    (o == FieldOutcome::kFailed ? r.failed : r.changed).push_back(UpdateFieldName(f));
  };
  update.observer.refused = [&](int tx, int row, int entry, UpdateField, const std::string& why) {
    report.rows[index.at({tx, row, entry})].refused.push_back(why);
  };
  UpdateDeviceLists(txRows, rxRows, update);
  return report;
}

}  // namespace lumetra
