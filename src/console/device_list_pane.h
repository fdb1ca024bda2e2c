// One device list of a page with its in-place editing: the list's columns (device id, name,
// channel, hardware address; on the scan page also the IP address), a drop-down over an id or
// channel cell on a click (F4 or Space) and the Change Name dialog on a double-click of a name
// (F2 or Enter). The scan page and the mode page each have a Tx and an Rx pane; on the scan page
// the columns sort and the cells an operator changed are marked until Update sends them.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <vector>

#include "discovery/device_info.h"
#include "modes/mode_rows.h"
#include "ui/report_list_model.h"

class QWidget;

namespace lumetra {

namespace ui {
class ReportList;
}
class CellComboEditor;

class DeviceListPane : public QObject {
  Q_OBJECT

 public:
  // Column 4 of a scan list: the device's IP address.
  static constexpr int kAddressColumn = 4;
  static constexpr int kSubnetColumn = 5;  // "remote" for a device behind a router

  // `page` holds the list `listId`; the drop-down made on first use gets `editorId`. A scan
  // list has the address column, sorts and marks its edits.
  DeviceListPane(bool tx, int listId, int editorId, bool scanList = false);
  ~DeviceListPane() override;
  DeviceListPane(const DeviceListPane&) = delete;
  DeviceListPane& operator=(const DeviceListPane&) = delete;

  // Finds the list on the page (after its controls are made) and wires its clicks.
  void Attach(QWidget* page);

  bool tx() const { return tx_; }
  ui::ReportList& list() const { return *list_; }
  // The other family's pane of the page: its channels are offered first in the channel list.
  void SetPeer(const DeviceListPane* peer) { peer_ = peer; }

  // Empties the list (putting an open editor away unwritten) and makes its columns again.
  void MakeColumns();
  // The columns' widths shared out over the list's width as it is now.
  void FitColumns();
  // Puts an open editor away without writing anything.
  void CancelEdit();
  // Rows with a cell changed by the operator and not sent yet.
  int EditedRowCount() const;
  // Empties the list, putting an open editor away without writing anything.
  void ClearRows();
  // Inserts a row for a device at `row`.
  void SetRow(int row, const DeviceInfo& device);
  // Inserts rows made by RowTexts at `row`, all in one step.
  void InsertRows(int row, std::vector<ui::ReportRow> rows);

  // The texts of a device's row; of the rows of `devices` from index `first` up to `end`
  // (-1: to the last). They touch no widget, so a worker can make them before the rows go to
  // the list.
  static ui::ReportRow RowTexts(const DeviceInfo& device);
  static std::vector<ui::ReportRow> RowTexts(const DeviceArray& devices, int first, int end = -1);

 private:
  void OnClick(int row, int column);
  void OnDoubleClick(int row, int column);
  void OnKey(int row, int key);
  void OnEditorFinished(bool accepted);
  void FillEditor();
  // The cell gets `text`; a scan list marks it when that changes it.
  void EditCell(int row, int column, const QString& text);
  // Values of `column` in the rows of `list`, each once, in ascending order, except `skipRow`.
  static std::vector<int> ValuesIn(const ui::ReportList& list, int column, int skipRow);

  bool tx_;
  bool scanList_;
  const DeviceListPane* peer_ = nullptr;
  int listId_;
  int editorId_;
  QWidget* page_ = nullptr;
  ui::ReportList* list_ = nullptr;
  QPointer<CellComboEditor> editor_;
  int editorRow_ = -1;
  int editorColumn_ = -1;
  // What the editor's cell holds: its text when the editor opened.
  QString editorText_;
  // A row of the list shows a device outside the console's subnet.
  bool remoteListed_ = false;
};

// The mode file's view of a list: cell texts as UTF-8.
class ReportListRows final : public ModeRows {
 public:
  explicit ReportListRows(ui::ReportList& list) : list_(list) {}
  int RowCount() const override;
  int ColumnCount() const override;
  std::string CellText(int row, int column) const override;
  void InsertRow(int row, const std::string& column0) override;
  void SetCellText(int row, int column, const std::string& text) override;

 private:
  ui::ReportList& list_;
};

}  // namespace lumetra
