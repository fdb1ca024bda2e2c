#include "console/device_list_pane.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <algorithm>
#include <array>

#include "console/cell_combo_editor.h"
#include "console/change_name_dialog.h"
#include "console/device_text.h"
#include "discovery/scan.h"
#include "link/log.h"
#include "ui/controls.h"
#include "ui/report_list.h"

namespace lumetra {

namespace {

// Rows are as high as the list's image strip (33 pixels).
constexpr int kRowHeight = 33;
constexpr int kEditorValues = 100;  // 0 to 99

// The row that shows the device with this hardware-address text: `row` when it still does,
// else the first such row, -1 when none does.
int RowOfDevice(const ui::ReportList& list, int row, const QString& mac) {
  if (row >= 0 && row < list.GetItemCount() && list.GetItemText(row, 3) == mac) return row;
  for (int r = 0; r < list.GetItemCount(); ++r) {
    if (list.GetItemText(r, 3) == mac) return r;
  }
  return -1;
}

}  // namespace

DeviceListPane::DeviceListPane(bool tx, int listId, int editorId)
    : tx_(tx), listId_(listId), editorId_(editorId) {}

DeviceListPane::~DeviceListPane() {
  // The editor outlives this pane (the list owns it): its close-up must not reach here.
  if (editor_) QObject::disconnect(editor_, nullptr, this, nullptr);
}

void DeviceListPane::Attach(QWidget* page) {
  page_ = page;
  list_ = ui::item<ui::ReportList>(page, listId_);
  connect(list_, &ui::ReportList::itemClicked, this,
          [this](int row, int column) { OnClick(row, column); });
  connect(list_, &ui::ReportList::itemDoubleClicked, this,
          [this](int row, int column) { OnDoubleClick(row, column); });
  connect(list_, &ui::ReportList::keyCommand, this, [this](int row, int key) { OnKey(row, key); });
}

void DeviceListPane::MakeColumns() {
  ui::ReportList& list = *list_;
  list.DeleteAllItems();
  for (int n = list.ColumnCount(); n > 0; --n) list.DeleteColumn(0);
  list.SetRowHeight(kRowHeight);
  const int w = list.ClientWidth();
  const Qt::Alignment centre = Qt::AlignHCenter;
  // The last column marks the devices found behind a router.
  const int subnet = w * 15 / 100;
  if (tx_) {
    list.InsertColumn(0, QStringLiteral("TX ID"), centre, 0);
    list.InsertColumn(1, QStringLiteral("Name"), centre, w / 10 * 6);
    list.InsertColumn(2, QStringLiteral("TX ID"), centre, w - w / 10 * 6 - subnet);
  } else {
    list.InsertColumn(0, QStringLiteral("RX ID"), centre, w / 10 * 2);
    list.InsertColumn(1, QStringLiteral("Name"), centre, w / 10 * 4);
    list.InsertColumn(2, QStringLiteral("TX Connected"), centre,
                      w - w / 10 * 2 - w / 10 * 4 - subnet);
  }
  list.InsertColumn(3, QStringLiteral("Mac"), Qt::AlignLeft, 0);
  list.InsertColumn(4, QStringLiteral("Subnet"), centre, subnet);
  // Columns can be neither resized nor clicked.
  list.horizontalHeader()->setSectionsClickable(false);
  list.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

ui::ReportRow DeviceListPane::RowTexts(const DeviceInfo& device) {
  return {QString::number(device.deviceId), Utf8ToWide(device), QString::number(device.groupId),
          MacText(device), IsRemoteDevice(device) ? QStringLiteral("remote") : QString()};
}

std::vector<ui::ReportRow> DeviceListPane::RowTexts(const DeviceArray& devices, int first,
                                                    int end) {
  std::vector<ui::ReportRow> rows;
  const int count = static_cast<int>(devices.items.size());
  end = end < 0 ? count : std::min(end, count);
  first = std::clamp(first, 0, end);
  rows.reserve(static_cast<size_t>(end - first));
  for (int i = first; i < end; ++i) rows.push_back(RowTexts(devices.items[static_cast<size_t>(i)]));
  return rows;
}

void DeviceListPane::SetRow(int row, const DeviceInfo& device) {
  list_->Rows().InsertRow(row, RowTexts(device));
}

void DeviceListPane::InsertRows(int row, std::vector<ui::ReportRow> rows) {
  list_->InsertItems(row, std::move(rows));
}

void DeviceListPane::ClearRows() {
  // The rows the editor was opened on are gone: it is put away without writing anything.
  if (editor_) {
    editor_->hidePopup();
    editor_->hide();
  }
  editorRow_ = editorColumn_ = -1;
  list_->DeleteAllItems();
}

void DeviceListPane::FillEditor() {
  const bool created = editor_ == nullptr;
  if (created) {
    auto* editor = ui::MakeChild<CellComboEditor>(list_);
    editor->setObjectName(ui::ControlName(editorId_));
    editor->setFont(page_->font());
    editor->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor->hide();
    connect(editor, &CellComboEditor::closeUp, this,
            [this](bool chosen) { OnEditorCloseUp(chosen); });
    editor_ = editor;
  }
  CellComboEditor& editor = *editor_;
  if (tx_) {
    // Only the values no other transmitter holds in this column.
    if (!created) editor.clear();
    // One pass over the rows, however many there are, marks the values in use.
    std::array<bool, kEditorValues> used{};
    for (int r = 0; r < list_->GetItemCount(); ++r) {
      if (r == editorRow_) continue;
      const QString cell = list_->GetItemText(r, editorColumn_);
      bool number = false;
      const int v = cell.toInt(&number);
      // Only a cell that reads exactly as the value's text holds it ("07" or " 7" does not).
      if (number && v >= 0 && v < kEditorValues && cell == QString::number(v)) {
        used[static_cast<size_t>(v)] = true;
      }
    }
    for (int v = 0; v < kEditorValues; ++v) {
      if (!used[static_cast<size_t>(v)]) editor.addItem(QString::number(v));
    }
  } else if (created) {
    // Receivers may share a value: every value, filled once.
    for (int v = 0; v < kEditorValues; ++v) editor.addItem(QString::number(v));
  }
}

void DeviceListPane::OnClick(int row, int column) {
  LogLine("OnNMClickList1 \n");
  if (row < 0) {
    LogLine("pEditCtrl->iItem %d \n", row);
    if (editor_) {
      LogLine(tx_ ? "m_List_Tx_ComneedSave \n" : "m_List_Rx_ComneedSave \n");
      list_->SetItemText(editorRow_, editorColumn_, editorText_);
      editor_->hide();
    }
    return;
  }
  if (column != 0 && column != 2) return;

  editorRow_ = row;
  editorColumn_ = column;
  const QRect cell = list_->CellRect(row, column);
  LogLine("pEditCtrl->iSubItem == 2 \n");
  FillEditor();
  CellComboEditor& editor = *editor_;
  const QString text = list_->GetItemText(row, column);
  editorText_ = text;
  const int fieldHeight = editor.sizeHint().height();
  LogLine("top:%d, left:%d, bottom:%d ,comBoxHeight:%d\n", cell.top(), cell.left(), cell.bottom(),
          fieldHeight);
  editor.setGeometry(cell.left(), cell.top() + (cell.height() - fieldHeight) / 2,
                     list_->columnWidth(column), fieldHeight);
  editor.show();
  editor.raise();
  editor.setFocus();
  editor.setCurrentIndex(0);
  int match = -1;
  for (int i = 0; i < editor.count(); ++i) {
    if (editor.itemText(i) == text) match = i;
  }
  if (match >= 0) editor.setCurrentIndex(match);
  editor.showPopup();
  // The editor covers the cell until it closes.
  list_->SetItemText(row, column, QString());
}

void DeviceListPane::OnEditorCloseUp(bool chosen) {
  LogLine(tx_ ? "OnCbnCloseUp\n" : "OnListCbnRxCloseUp\n");
  if (!editor_) return;
  // A dismissal puts the cell's own text back: the editor's current item is then only the one
  // it started on, which may not be the cell's value at all (a value it does not offer).
  if (chosen) editorText_ = editor_->currentText();
  list_->SetItemText(editorRow_, editorColumn_, editorText_);
  editor_->hide();
}

void DeviceListPane::OnKey(int row, int key) {
  // The keyboard's way to the two editors of a row: F2 or Enter for the name, F4 or Space for
  // the channel column's value list.
  if (key == Qt::Key_F4 || key == Qt::Key_Space) {
    list_->scrollTo(list_->model()->index(row, 2));
    OnClick(row, 2);
  } else {
    OnDoubleClick(row, 1);
  }
}

void DeviceListPane::OnDoubleClick(int row, int column) {
  LogLine(tx_ ? "OnNMDblclkListTx \n" : "OnNMDblclkListRx \n");
  if (row < 0) {
    LogLine("pEditCtrl->iItem %d \n", row);
    return;
  }
  if (row >= list_->GetItemCount() || column != 1) return;
  nameRow_ = row;
  nameColumn_ = column;
  const QString mac = list_->GetItemText(row, 3);
  IPTV_CHANGE_NAME changeName;
  changeName.setName(list_->GetItemText(row, column));
  if (changeName.DoModal() != ui::kIdOk) return;
  // The list may have been rebuilt while the dialog was open (a scan): the name goes to the
  // row that shows the same device now, or nowhere when it is gone.
  nameRow_ = RowOfDevice(*list_, row, mac);
  if (nameRow_ < 0) {
    LogLine("change name , device %s no longer listed \n", mac.toLatin1().constData());
    return;
  }
  const QString name = changeName.getName();
  list_->SetItemText(nameRow_, nameColumn_, name);
  LogLine("change name , name is %s \n", name.toUtf8().constData());
}

int ReportListRows::RowCount() const {
  return list_.GetItemCount();
}

int ReportListRows::ColumnCount() const {
  return list_.ColumnCount();
}

std::string ReportListRows::CellText(int row, int column) const {
  return list_.GetItemText(row, column).toStdString();
}

void ReportListRows::InsertRow(int row, const std::string& column0) {
  list_.InsertItem(row, QString::fromStdString(column0));
}

void ReportListRows::SetCellText(int row, int column, const std::string& text) {
  list_.SetItemText(row, column, QString::fromStdString(text));
}

}  // namespace lumetra
