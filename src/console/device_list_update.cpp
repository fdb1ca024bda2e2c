#include "console/device_list_update.h"

#include "ui/report_list.h"

namespace lumetra {

std::vector<DeviceRow> RowsOf(const ui::ReportList& list) {
  std::vector<DeviceRow> rows;
  rows.reserve(static_cast<size_t>(list.GetItemCount()));
  for (int i = 0; i < list.GetItemCount(); ++i) {
    rows.push_back({list.GetItemText(i, 0).toStdString(), list.GetItemText(i, 1).toStdString(),
                    list.GetItemText(i, 2).toStdString(), list.GetItemText(i, 3).toStdString()});
  }
  return rows;
}

int ColumnOf(UpdateField field) {
  switch (field) {
    case UpdateField::kName:
      return 1;
    case UpdateField::kGroupId:
      return 2;
    case UpdateField::kDeviceId:
      return 0;
  }
  return 0;
}

UpdateOutcome UpdateDeviceLists(const ui::ReportList& txList, const ui::ReportList& rxList) {
  UpdateOutcome outcome;
  ListUpdateOptions options;
  options.observer.field = [&outcome](int tx, int row, int, UpdateField field,
                                      FieldOutcome result) {
    if (result == FieldOutcome::kSent) ++outcome.sent;
    if (result == FieldOutcome::kFailed) {
      ++outcome.failed;
      outcome.failedCells.push_back({tx, row, ColumnOf(field)});
    }
  };
  UpdateDeviceLists(RowsOf(txList), RowsOf(rxList), options);
  return outcome;
}

}  // namespace lumetra
