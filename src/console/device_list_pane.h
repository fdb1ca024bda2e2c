// One device list of a page with its in-place editing: the list's four columns (device id,
// name, channel, hardware address), a drop-down over an id or channel cell on a click (F4 or
// Space) and the Change Name dialog on a double-click of a name (F2 or Enter). The scan page and
// the mode page each have a Tx and an Rx pane; they differ only in their control ids.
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
  // `page` holds the list `listId`; the drop-down made on first use gets `editorId`.
  DeviceListPane(bool tx, int listId, int editorId);
  ~DeviceListPane() override;
  DeviceListPane(const DeviceListPane&) = delete;
  DeviceListPane& operator=(const DeviceListPane&) = delete;

  // Finds the list on the page (after its controls are made) and wires its clicks.
  void Attach(QWidget* page);

  bool tx() const { return tx_; }
  ui::ReportList& list() const { return *list_; }

  // Empties the list (putting an open editor away unwritten) and makes its columns again.
  void MakeColumns();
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
  void OnEditorCloseUp(bool chosen);
  void FillEditor();

  bool tx_;
  int listId_;
  int editorId_;
  QWidget* page_ = nullptr;
  ui::ReportList* list_ = nullptr;
  QPointer<CellComboEditor> editor_;
  int editorRow_ = -1;
  int editorColumn_ = -1;
  // What the editor's cell holds: its text when the editor opened, then the last choice.
  QString editorText_;
  int nameRow_ = -1;
  int nameColumn_ = -1;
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
