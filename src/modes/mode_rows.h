// The device list a mode is stored from and loaded into, as the mode file sees it: the
// scan page and the mode page pass an adapter over their list controls, the command-line
// tool a plain vector of rows.
#pragma once

#include <string>
#include <vector>

#include "modes/device_row.h"

namespace lumetra {

class ModeRows {
 public:
  virtual ~ModeRows() = default;
  virtual int RowCount() const = 0;
  virtual int ColumnCount() const = 0;
  // Cell texts are UTF-8.
  virtual std::string CellText(int row, int column) const = 0;
  virtual void InsertRow(int row, const std::string& column0) = 0;
  virtual void SetCellText(int row, int column, const std::string& text) = 0;
};

// Rows held in a vector of DeviceRow (four columns).
class DeviceRowList final : public ModeRows {
 public:
  DeviceRowList() = default;
  explicit DeviceRowList(std::vector<DeviceRow> rows) : rows_(std::move(rows)) {}

  int RowCount() const override { return static_cast<int>(rows_.size()); }
  int ColumnCount() const override { return 4; }
  std::string CellText(int row, int column) const override;
  void InsertRow(int row, const std::string& column0) override;
  void SetCellText(int row, int column, const std::string& text) override;

  const std::vector<DeviceRow>& rows() const { return rows_; }

 private:
  std::vector<DeviceRow> rows_;
};

}  // namespace lumetra
