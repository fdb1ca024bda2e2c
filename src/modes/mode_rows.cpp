/*
 * Keeps rows in a vector and finds a cell through a table of member pointers, so reading and
 * writing share one column order. A cell outside the list reads as empty, and a write to it is
 * dropped.
 */
#include "modes/mode_rows.h"

#include <algorithm>

namespace lumetra {
namespace {

// The member of a row that holds each column.
constexpr std::string DeviceRow::*kColumns[] = {&DeviceRow::deviceId, &DeviceRow::name,
                                                &DeviceRow::group, &DeviceRow::mac};
// Has to equal the number of entries in kColumns and the value ColumnCount() returns.
constexpr int kColumnCount = 4;

}  // namespace

std::string DeviceRowList::CellText(int row, int column) const {
  if (row < 0 || row >= RowCount() || column < 0 || column >= kColumnCount) return {};
  return rows_[static_cast<size_t>(row)].*kColumns[column];
}

void DeviceRowList::InsertRow(int row, const std::string& column0) {
  // With three rows, 9 becomes 3 and appends, while -1 becomes 0 and inserts in front.
  row = std::clamp(row, 0, RowCount());
  rows_.insert(rows_.begin() + row, DeviceRow{column0, {}, {}, {}});
}

void DeviceRowList::SetCellText(int row, int column, const std::string& text) {
  if (row < 0 || row >= RowCount() || column < 0 || column >= kColumnCount) return;
  rows_[static_cast<size_t>(row)].*kColumns[column] = text;
}

}  // namespace lumetra
