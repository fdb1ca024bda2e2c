// The two report lists of the scan page: columns, rows and counters.
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QPlainTextEdit>

#include "console/cell_combo_editor.h"
#include "console/device_text.h"
#include "console/scan_page.h"
#include "discovery/registry.h"
#include "link/log.h"
#include "ui/report_list.h"

namespace lumetra {

namespace {

// Rows are as high as the list's image strip (33 pixels).
constexpr int kRowHeight = 33;

}  // namespace

void CLumetraDlg::MakeColumns(ListSide& side) {
  ui::ReportList& list = *side.list;
  list.DeleteAllItems();
  for (int n = list.ColumnCount(); n > 0; --n) list.DeleteColumn(0);
  list.SetRowHeight(kRowHeight);
  const int w = list.ClientWidth();
  const Qt::Alignment centre = Qt::AlignHCenter;
  if (side.tx) {
    list.InsertColumn(0, QStringLiteral("TX ID"), centre, 0);
    list.InsertColumn(1, QStringLiteral("Name"), centre, w / 10 * 6);
    list.InsertColumn(2, QStringLiteral("TX ID"), centre, w - w / 10 * 6);
  } else {
    list.InsertColumn(0, QStringLiteral("RX ID"), centre, w / 10 * 2);
    list.InsertColumn(1, QStringLiteral("Name"), centre, w / 10 * 4);
    list.InsertColumn(2, QStringLiteral("TX Connected"), centre, w - w / 10 * 2 - w / 10 * 4);
  }
  list.InsertColumn(3, QStringLiteral("Mac"), Qt::AlignLeft, 0);
  // Columns can be neither resized nor clicked.
  list.horizontalHeader()->setSectionsClickable(false);
  list.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
}

void CLumetraDlg::initListColumns() {
  ClearRows(tx_);
  MakeColumns(tx_);
  ClearRows(rx_);
  MakeColumns(rx_);
}

void CLumetraDlg::SetRow(ListSide& side, int row, const DeviceInfo& device) {
  ui::ReportList& list = *side.list;
  row = list.InsertItem(row, QString::number(device.deviceId));
  list.SetItemText(row, 1, Utf8ToWide(device));
  list.SetItemText(row, 2, QString::number(device.groupId));
  list.SetItemText(row, 3, MacText(device));
}

void CLumetraDlg::ClearRows(ListSide& side) {
  // The rows the editor was opened on are gone: it is put away without writing anything.
  if (side.editor) {
    side.editor->hidePopup();
    side.editor->hide();
  }
  side.editorRow = side.editorColumn = -1;
  side.list->DeleteAllItems();
}

void CLumetraDlg::SetCounter(ListSide& side, int count) {
  side.counter->setTitle(side.tx ? QStringLiteral("Tx Device: %1").arg(count)
                                 : QStringLiteral("Rx Device: %1").arg(count));
}

void CLumetraDlg::ResetCountersAndNames() {
  SetCounter(rx_, 0);
  SetCounter(tx_, 0);
  rx_.names->clear();
  tx_.names->clear();
}

void CLumetraDlg::initCListCtrl() {
  initListColumns();
  DeviceArray rx;
  DeviceArray tx;
  IptvGetDeviceArray(0, &rx);
  IptvGetDeviceArray(1, &tx);
  for (int i = 0; i < rx.entryCount; ++i) {
    const DeviceInfo& d = rx.items[static_cast<size_t>(i)];
    SetRow(rx_, i, d);
    LogLine(" tRxArray  MAC is : %s \n", MacText(d).toLatin1().constData());
    LogLine("initCListCtrl tRxArray.entryCount:%d, i:%d, name:%s \n", rx.entryCount, i,
            NameBytes(d).c_str());
    LogLine("DeviceIp: %u.%u.%u.%u\n", d.ipAddress[0], d.ipAddress[1], d.ipAddress[2],
            d.ipAddress[3]);
  }
  for (int i = 0; i < tx.entryCount; ++i) {
    const DeviceInfo& d = tx.items[static_cast<size_t>(i)];
    SetRow(tx_, i, d);
    LogLine(" tTxArray  MAC is : %s \n", MacText(d).toLatin1().constData());
    LogLine("initCListCtrl tTxArray.entryCount:%d, i:%d, name:%s \n", tx.entryCount, i,
            NameBytes(d).c_str());
    LogLine("DeviceIp: %u.%u.%u.%u\n", d.ipAddress[0], d.ipAddress[1], d.ipAddress[2],
            d.ipAddress[3]);
  }
  IptvFreeDeviceArray(rx);
  IptvFreeDeviceArray(tx);
}

}  // namespace lumetra
