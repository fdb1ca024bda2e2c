// Update of the scan page: the rows of its two lists go to the shared list update, which sends
// every name, group identifier and device identifier that differs from the discovered device
// with the same hardware address and writes each success back to the registry.
#pragma once

#include <vector>

#include "modes/device_row.h"
#include "modes/list_update.h"

namespace lumetra {

namespace ui {
class ReportList;
}

// A field of a list row: the list (1 Tx, 0 Rx), the row and the column.
struct ListCell {
  int tx = 0;
  int row = 0;
  int column = 0;
};

// How many requests an Update sent successfully and how many failed, and the cells that failed.
struct UpdateOutcome {
  int sent = 0;
  int failed = 0;
  std::vector<ListCell> failedCells;
};

// The list column that shows a field.
int ColumnOf(UpdateField field);

// The rows of a list as UTF-8 texts (column 0 device identifier, 1 name, 2 group identifier,
// 3 hardware address).
std::vector<DeviceRow> RowsOf(const ui::ReportList& list);

// Failures are logged; the lists are left as they are.
UpdateOutcome UpdateDeviceLists(const ui::ReportList& txList, const ui::ReportList& rxList);

}  // namespace lumetra
