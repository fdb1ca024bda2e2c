#include "console/device_list_pane.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyle>
#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "console/cell_combo_editor.h"
#include "console/change_name_dialog.h"
#include "console/device_text.h"
#include "discovery/scan.h"
#include "link/ipv4.h"
#include "link/log.h"
#include "link/subnets.h"
#include "setup/setting_limits.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "ui/report_list.h"

namespace lumetra {

namespace {

// Rows are as high as the list's image strip (33 pixels).
constexpr int kRowHeight = 33;
constexpr int kOfferedValues = 100;  // 0 to 99 in the list, after the values in use
constexpr int kChannelColumn = 2;
// The Subnet column's text for a device outside the console's subnet.
constexpr char kRemoteMark[] = "remote";

NumberLimit LimitOf(int column) {
  return column == kChannelColumn ? kChannelLimit : kDeviceIdLimit;
}

// The row that shows the device with this hardware-address text: `row` when it still does,
// else the first such row, -1 when none does.
int RowOfDevice(const ui::ReportList& list, int row, const QString& mac) {
  if (row >= 0 && row < list.GetItemCount() && list.GetItemText(row, 3) == mac) return row;
  for (int r = 0; r < list.GetItemCount(); ++r) {
    if (list.GetItemText(r, 3) == mac) return r;
  }
  return -1;
}

// The value a cell holds: only a cell that reads exactly as the value's text holds it ("07" or
// " 7" does not).
std::optional<int> CellValue(const QString& cell) {
  bool number = false;
  const int v = cell.toInt(&number);
  if (!number || v < 0 || cell != QString::number(v)) return std::nullopt;
  return v;
}

}  // namespace

DeviceListPane::DeviceListPane(bool tx, int listId, int editorId, bool scanList)
    : tx_(tx), scanList_(scanList), listId_(listId), editorId_(editorId) {}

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
  // A new order moves the row under an open editor: the edit is given up.
  // The sorted column's header needs room for the sort mark too.
  connect(list_->horizontalHeader(), &QHeaderView::sortIndicatorChanged, this, [this] {
    CancelEdit();
    FitColumns();
  });
  if (scanList_) {
    // A device outside the console's subnet shows the Subnet column, until the list is emptied.
    connect(&list_->Rows(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
              if (remoteListed_ || list_->ColumnCount() <= kSubnetColumn) return;
              for (int r = first; r <= last; ++r) {
                if (!list_->GetItemText(r, kSubnetColumn).isEmpty()) {
                  remoteListed_ = true;
                  FitColumns();
                  return;
                }
              }
            });
    connect(&list_->Rows(), &QAbstractItemModel::rowsRemoved, this, [this] {
      if (list_->GetItemCount() > 0 || !remoteListed_) return;
      remoteListed_ = false;
      FitColumns();
    });
  }
}

void DeviceListPane::MakeColumns() {
  ui::ReportList& list = *list_;
  list.DeleteAllItems();
  for (int n = list.ColumnCount(); n > 0; --n) list.DeleteColumn(0);
  list.SetRowHeight(kRowHeight);
  const Qt::Alignment centre = Qt::AlignHCenter;
  if (tx_) {
    list.InsertColumn(0, QStringLiteral("TX ID"), centre, 0);
    list.InsertColumn(1, QStringLiteral("Name"), centre, 1);
    list.InsertColumn(2, QStringLiteral("TX ID"), centre, 1);
  } else {
    list.InsertColumn(0, QStringLiteral("RX ID"), centre, 1);
    list.InsertColumn(1, QStringLiteral("Name"), centre, 1);
    list.InsertColumn(2, QStringLiteral("TX Connected"), centre, 1);
  }
  list.InsertColumn(3, QStringLiteral("Mac"), Qt::AlignLeft, 0);
  if (scanList_) {
    list.InsertColumn(kAddressColumn, QStringLiteral("IP Address"), centre, 1);
    // Marks the devices found behind a router.
    list.InsertColumn(kSubnetColumn, QStringLiteral("Subnet"), centre, 1);
  }
  FitColumns();
  // A row with unsent changes shows a mark before its name.
  list.Rows().SetRowMarkColumn(scanList_ ? 1 : -1);
  // A scan list sorts on a click of a header; columns are never resized by hand.
  list.SetSortable(scanList_);
  list.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

void DeviceListPane::FitColumns() {
  ui::ReportList& list = *list_;
  if (list.ColumnCount() < 4) return;
  const int w = list.ClientWidth();
  // Shares of the width in hundredths, column by column (0: not shown). The Subnet column is
  // shown while ranges behind routers are searched or a listed device is outside the subnet.
  std::array<int, 6> shares{};
  const bool subnet = scanList_ && (remoteListed_ || !ActiveSubnetSettings().ranges.empty());
  if (subnet) {
    shares =
        tx_ ? std::array<int, 6>{0, 40, 18, 0, 28, 14} : std::array<int, 6>{12, 30, 28, 0, 20, 10};
  } else if (scanList_) {
    shares =
        tx_ ? std::array<int, 6>{0, 45, 20, 0, 35, 0} : std::array<int, 6>{12, 32, 28, 0, 28, 0};
  } else {
    shares = tx_ ? std::array<int, 6>{0, 60, 40, 0, 0, 0} : std::array<int, 6>{20, 40, 40, 0, 0, 0};
  }
  // No column is narrower than its header's text; the Name column takes what the others leave.
  const QHeaderView* header = list.horizontalHeader();
  const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  const int mark = header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
  const auto headerWidth = [&](int c) {
    const bool sorted = header->isSortIndicatorShown() && header->sortIndicatorSection() == c;
    return header->fontMetrics().horizontalAdvance(
               list.model()->headerData(c, Qt::Horizontal).toString()) +
           margins + (sorted ? mark : 0);
  };
  const int markWidth =
      list.fontMetrics().horizontalAdvance(QString::fromLatin1(kRemoteMark)) +
      2 * (list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &list) + 1);
  constexpr int kNameColumn = 1;
  int others = 0;
  for (int c = 0; c < list.ColumnCount() && c < 6; ++c) {
    const int share = shares[static_cast<size_t>(c)];
    list.setColumnHidden(c, share == 0);
    if (share == 0 || c == kNameColumn) continue;
    int width = std::max(w * share / 100, headerWidth(c));
    // The Subnet column holds its mark in full.
    if (c == kSubnetColumn) width = std::max(width, markWidth);
    list.setColumnWidth(c, width);
    others += width;
  }
  list.setColumnWidth(kNameColumn, std::max(w - others, headerWidth(kNameColumn)));
  if (editor_ && editor_->isVisible() && editorRow_ >= 0) {
    editor_->setGeometry(list.CellRect(editorRow_, editorColumn_));
  }
}

ui::ReportRow DeviceListPane::RowTexts(const DeviceInfo& device) {
  return {QString::number(device.deviceId),
          Utf8ToWide(device),
          QString::number(device.groupId),
          MacText(device),
          QString::fromStdString(FormatIpv4(device.Ip())),
          IsRemoteDevice(device) ? QString::fromLatin1(kRemoteMark) : QString()};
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

void DeviceListPane::CancelEdit() {
  if (editor_) {
    editor_->hidePopup();
    editor_->hide();
  }
  editorRow_ = editorColumn_ = -1;
}

void DeviceListPane::ClearRows() {
  // The rows the editor was opened on are gone: it is put away without writing anything.
  CancelEdit();
  list_->DeleteAllItems();
}

int DeviceListPane::EditedRowCount() const {
  return list_->Rows().MarkedRowCount();
}

std::vector<int> DeviceListPane::ValuesIn(const ui::ReportList& list, int column, int skipRow) {
  std::vector<int> values;
  for (int r = 0; r < list.GetItemCount(); ++r) {
    if (r == skipRow) continue;
    if (const auto v = CellValue(list.GetItemText(r, column))) values.push_back(*v);
  }
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  return values;
}

void DeviceListPane::FillEditor() {
  if (editor_ == nullptr) {
    auto* editor = ui::MakeChild<CellComboEditor>(list_);
    editor->setObjectName(ui::ControlName(editorId_));
    editor->setFont(page_->font());
    editor->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor->hide();
    connect(editor, &CellComboEditor::finished, this,
            [this](bool accepted) { OnEditorFinished(accepted); });
    editor_ = editor;
  }
  CellComboEditor& editor = *editor_;
  editor.clear();
  editor.SetMaximum(static_cast<int>(LimitOf(editorColumn_).max));
  // A transmitter's value is its own: the values the other transmitters hold are not offered.
  std::vector<int> taken;
  if (tx_) taken = ValuesIn(*list_, editorColumn_, editorRow_);
  const auto offered = [&](int v) { return !std::binary_search(taken.begin(), taken.end(), v); };
  QStringList items;
  std::vector<bool> listed(kOfferedValues, false);
  if (editorColumn_ == kChannelColumn) {
    // The channels in use first: for a receiver those of the transmitters (and of the other
    // receivers), for a transmitter those the receivers are on.
    std::vector<int> inUse;
    if (peer_ != nullptr) inUse = ValuesIn(peer_->list(), kChannelColumn, -1);
    if (!tx_) {
      const std::vector<int> own = ValuesIn(*list_, kChannelColumn, -1);
      inUse.insert(inUse.end(), own.begin(), own.end());
      std::sort(inUse.begin(), inUse.end());
      inUse.erase(std::unique(inUse.begin(), inUse.end()), inUse.end());
    }
    for (const int v : inUse) {
      if (!offered(v)) continue;
      items << QString::number(v);
      if (v < kOfferedValues) listed[static_cast<size_t>(v)] = true;
    }
  }
  for (int v = 0; v < kOfferedValues; ++v) {
    if (!listed[static_cast<size_t>(v)] && offered(v)) items << QString::number(v);
  }
  editor.addItems(items);
}

void DeviceListPane::OnClick(int row, int column) {
  LogLine("OnNMClickList1 \n");
  if (row < 0) {
    LogLine("pEditCtrl->iItem %d \n", row);
    if (editor_ && editor_->isVisible()) {
      LogLine(tx_ ? "m_List_Tx_ComneedSave \n" : "m_List_Rx_ComneedSave \n");
      CancelEdit();
    }
    return;
  }
  if (column != 0 && column != kChannelColumn) return;
  const QRect cell = list_->CellRect(row, column);
  if (cell.isEmpty()) return;

  editorRow_ = row;
  editorColumn_ = column;
  LogLine("pEditCtrl->iSubItem == 2 \n");
  FillEditor();
  CellComboEditor& editor = *editor_;
  editorText_ = list_->GetItemText(row, column);
  LogLine("top:%d, left:%d, bottom:%d ,comBoxHeight:%d\n", cell.top(), cell.left(), cell.bottom(),
          cell.height());
  // The editor covers the cell, which keeps its text until the edit is over.
  editor.setGeometry(cell);
  editor.Open(editorText_);
}

void DeviceListPane::OnEditorFinished(bool accepted) {
  LogLine(tx_ ? "OnCbnCloseUp\n" : "OnListCbnRxCloseUp\n");
  if (!editor_ || editorRow_ < 0) return;
  if (!accepted) {
    CancelEdit();
    return;
  }
  const NumberLimit limit = LimitOf(editorColumn_);
  std::string why;
  const auto value = ReadLimitedNumber(editor_->currentText().toStdString(), limit, &why);
  const QString what = editorColumn_ == kChannelColumn ? QStringLiteral("The channel")
                                                       : QStringLiteral("The device ID");
  QString refusal;
  if (!value) {
    refusal = what + QStringLiteral(" ") + QString::fromStdString(why) + QStringLiteral(".");
  } else if (tx_) {
    const std::vector<int> taken = ValuesIn(*list_, editorColumn_, editorRow_);
    if (std::binary_search(taken.begin(), taken.end(), static_cast<int>(*value))) {
      refusal = QStringLiteral("%1 %2 is another transmitter's.").arg(what).arg(*value);
    }
  }
  if (!refusal.isEmpty()) {
    // The editor stays open with what was typed, for the operator to correct.
    ui::ShowMessageBox(page_, QMessageBox::Warning, QStringLiteral("warning"), refusal);
    if (editor_) {
      editor_->setFocus();
      editor_->lineEdit()->selectAll();
    }
    return;
  }
  const int row = editorRow_;
  const int column = editorColumn_;
  CancelEdit();
  EditCell(row, column, QString::number(*value));
}

void DeviceListPane::EditCell(int row, int column, const QString& text) {
  if (list_->GetItemText(row, column) == text) return;
  list_->SetItemText(row, column, text);
  if (scanList_) list_->Rows().SetMarked(row, column, true);
}

void DeviceListPane::OnKey(int row, int key) {
  // The keyboard's way to the two editors of a row: F2 or Enter for the name, F4 or Space for
  // the channel column's value list.
  if (key == Qt::Key_F4 || key == Qt::Key_Space) {
    list_->scrollTo(list_->ViewIndex(row, kChannelColumn));
    OnClick(row, kChannelColumn);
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
  const QString mac = list_->GetItemText(row, 3);
  IPTV_CHANGE_NAME changeName;
  changeName.setName(list_->GetItemText(row, column));
  if (changeName.DoModal() != ui::kIdOk) return;
  // The list may have been rebuilt while the dialog was open (a scan): the name goes to the
  // row that shows the same device now, or nowhere when it is gone.
  const int nameRow = RowOfDevice(*list_, row, mac);
  if (nameRow < 0) {
    LogLine("change name , device %s no longer listed \n", mac.toLatin1().constData());
    return;
  }
  const QString name = changeName.getName();
  EditCell(nameRow, column, name);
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
