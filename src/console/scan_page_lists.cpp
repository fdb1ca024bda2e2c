// The two report lists of the scan page: filling them from the registry, and the counters.
#include <QGroupBox>
#include <QPlainTextEdit>

#include "console/device_text.h"
#include "console/scan_page.h"
#include "discovery/registry.h"
#include "link/log.h"
#include "ui/report_list.h"

namespace lumetra {

// Both panes are emptied before their columns are made, so a repeated call starts again from lists
// without rows.
void CLumetraDlg::initListColumns() {
  tx_.pane.ClearRows();
  tx_.pane.MakeColumns();
  rx_.pane.ClearRows();
  rx_.pane.MakeColumns();
}

void CLumetraDlg::SetCounter(ListSide& side, int count) {
  QString title = side.tx ? QStringLiteral("Tx Device: %1").arg(count)
                          : QStringLiteral("Rx Device: %1").arg(count);
  const ui::ReportList& list = side.pane.list();
  // While the filter hides rows, how many it shows.
  if (list.VisibleRowCount() != list.GetItemCount()) {
    title += QStringLiteral(" (%1 shown)").arg(list.VisibleRowCount());
  }
  side.counter->setTitle(title);
}

void CLumetraDlg::ShowCounters() {
  SetCounter(tx_, tx_.pane.list().GetItemCount());
  SetCounter(rx_, rx_.pane.list().GetItemCount());
}

void CLumetraDlg::ResetCountersAndNames() {
  SetCounter(rx_, 0);
  SetCounter(tx_, 0);
  rx_.names->clear();
  tx_.names->clear();
}

// Fills both lists from the registry in one go. The group titles are not set here; that is
// SetCounter's part.
void CLumetraDlg::initCListCtrl() {
  initListColumns();
  DeviceArray rx;
  DeviceArray tx;
  // The first argument picks the list: 0 for receivers, 1 for transmitters.
  IptvGetDeviceArray(0, &rx);
  IptvGetDeviceArray(1, &tx);
  rx_.pane.InsertRows(0, DeviceListPane::RowTexts(rx, 0));
  for (int i = 0; i < rx.entryCount; ++i) {
    const DeviceInfo& d = rx.items[static_cast<size_t>(i)];
    // The temporary byte array of toLatin1 lives until the end of this statement, so its pointer
    // is valid for the call.
    LogLine(" tRxArray  MAC is : %s \n", MacText(d).toLatin1().constData());
    LogLine("initCListCtrl tRxArray.entryCount:%d, i:%d, name:%s \n", rx.entryCount, i,
            NameBytes(d).c_str());
    LogLine("DeviceIp: %u.%u.%u.%u\n", d.ipAddress[0], d.ipAddress[1], d.ipAddress[2],
            d.ipAddress[3]);
  }
  tx_.pane.InsertRows(0, DeviceListPane::RowTexts(tx, 0));
  for (int i = 0; i < tx.entryCount; ++i) {
    const DeviceInfo& d = tx.items[static_cast<size_t>(i)];
    LogLine(" tTxArray  MAC is : %s \n", MacText(d).toLatin1().constData());
    LogLine("initCListCtrl tTxArray.entryCount:%d, i:%d, name:%s \n", tx.entryCount, i,
            NameBytes(d).c_str());
    LogLine("DeviceIp: %u.%u.%u.%u\n", d.ipAddress[0], d.ipAddress[1], d.ipAddress[2],
            d.ipAddress[3]);
  }
  // Freed only after both loops, because each d above refers to an element inside these arrays.
  IptvFreeDeviceArray(rx);
  IptvFreeDeviceArray(tx);
}

}  // namespace lumetra
