// Start Scan and its two workers. ScanWorker runs the discovery and rebuilds the lists at the
// end; ScanProgressMonitor advances the progress bar and shows devices as they arrive. Neither
// touches a widget: each control operation is handed to the UI thread (ui::Invoke) and waited
// for.
//
// The rebuild by ScanWorker is the last writer of the lists and counters of a scan: before it,
// ScanWorker tells the monitor to stop and waits until the monitor has returned, so every
// hand-off of the monitor has run (or was cancelled) by then.
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <mutex>

#include "console/device_activity.h"
#include "console/device_text.h"
#include "console/link_check.h"
#include "console/scan_page.h"
#include "discovery/registry.h"
#include "link/link.h"
#include "link/log.h"
#include "operations/scan_run.h"
#include "ui/controls.h"
#include "ui/invoke.h"
#include "ui/ip_address_edit.h"
#include "ui/report_list.h"

namespace lumetra {

// What the two workers of one scan share.
struct ScanRun {
  std::stop_source monitorStop;
  std::mutex mutex;
  std::condition_variable done;
  bool monitorDone = false;

  void MonitorDone() {
    {
      std::lock_guard lock(mutex);
      monitorDone = true;
    }
    done.notify_all();
  }
  // Asks the monitor to stop and waits until it has returned.
  void StopMonitor() {
    monitorStop.request_stop();
    std::unique_lock lock(mutex);
    done.wait(lock, [this] { return monitorDone; });
  }
};

namespace {

constexpr std::chrono::milliseconds kTick{1000};
// New rows shown during a scan go to a list in blocks of this many, one UI operation each, so
// that the thousands of a large network's first second do not hold the event loop at once.
constexpr int kRowsPerHandOff = 1000;

void LogFilledRow(bool tx, int count, int i, const DeviceInfo& d) {
  const QByteArray mac = MacText(d).toLatin1();
  const QByteArray group = QByteArray::number(d.groupId);
  const QByteArray id = QByteArray::number(d.deviceId);
  if (tx) {
    LogLine(" tTxArray  MAC is : %s ,groupIdString:%s, deviceIdString:%s\n", mac.constData(),
            group.constData(), id.constData());
    LogLine("tTxArray.entryCount:%d, i:%d, name:%s \n", count, i, NameBytes(d).c_str());
  } else {
    LogLine(" tRxArray  MAC is : %s ,groupIdString:%s,deviceIdString:%s\n", mac.constData(),
            group.constData(), id.constData());
    LogLine("tRxArray.entryCount:%d, i:%d, name:%s \n", count, i, NameBytes(d).c_str());
  }
}

}  // namespace

void CLumetraDlg::SetScanButtonsEnabled(bool enabled) {
  for (const int id : {kIdStartScan, kIdUpdate, kIdRxSetup, kIdTxSetup}) {
    ui::item(this, id)->setEnabled(enabled);
  }
}

void CLumetraDlg::OnBnClickedStartScan() {
  // A scan rebuilds both lists.
  if (!ConfirmDropEdits(QStringLiteral("Scanning"))) return;
  // The routing page may be scanning or routing: a scan now would take its replies.
  if (!DeviceActivity::Console().TryBeginScan()) {
    ShowStatus(QStringLiteral("The routing page is busy: scan when it is over"));
    return;
  }
  Ipv4 pDeviceIp_org{};
  Ipv4 pSubnetMask_org{};
  IptvGetLocalIp(pDeviceIp_org);
  IptvGetSubnetMask(pSubnetMask_org);
  const Ipv4 pDeviceIp = ui::item<ui::IpAddressEdit>(this, kIdIpAddress)->Address();
  const Ipv4 pSubnetMask = ui::item<ui::IpAddressEdit>(this, kIdSubnetMask)->Address();
  LogLine("IP:%d.%d.%d.%d,Mask:%d.%d.%d.%d\n", pDeviceIp[0], pDeviceIp[1], pDeviceIp[2],
          pDeviceIp[3], pSubnetMask[0], pSubnetMask[1], pSubnetMask[2], pSubnetMask[3]);

  if (pSubnetMask != pSubnetMask_org || pDeviceIp != pDeviceIp_org) {
    const Ipv4 pBroadcastIp = DirectedBroadcast(pDeviceIp, pSubnetMask);
    IptvSetSubnetMask(pSubnetMask);
    IptvSetBroadcastIp(pBroadcastIp);
    LogLine("mDeviceBroadcastIp:%d,%d,%d,%d+++\n", pBroadcastIp[0], pBroadcastIp[1],
            pBroadcastIp[2], pBroadcastIp[3]);
  }
  if (pDeviceIp != pDeviceIp_org) {
    IptvLinkShutdown();
    IptvLinkStartup(pDeviceIp);
  } else if (!LinkReplyPortProblem().empty()) {
    // The program that held a reply port may have ended since: try to take the ports again.
    IptvLinkShutdown();
    IptvLinkStartup(pDeviceIp);
  }
  WarnAboutLinkProblems(this);

  ResetCountersAndNames();
  loadedMode_.clear();
  tx_.pane.ClearRows();
  rx_.pane.ClearRows();
  SetScanButtonsEnabled(false);
  statusTimer_.stop();
  progress_->setTextVisible(false);

  auto run = std::make_shared<ScanRun>();
  if (!workers_.Start([this, run](std::stop_token stop) { ScanWorker(stop, run); })) {
    DeviceActivity::Console().EndScan();
  }
  if (!workers_.Start([this, run](std::stop_token stop) { ScanProgressMonitor(stop, run); })) {
    run->MonitorDone();
  }
}

int CLumetraDlg::ReadScanTime() {
  // -1 when the page is closing.
  const auto text =
      ui::InvokeValue(this, [this] { return ui::item<QLineEdit>(this, kIdScanTime)->text(); });
  if (!text) return -1;
  const int t = std::min(DecimalValue(*text), INT_MAX / 1000);
  return t == 0 ? 1 : t;
}

void CLumetraDlg::ScanWorker(std::stop_token stop, const std::shared_ptr<ScanRun>& run) {
  // Released on every way out, once the lists are filled.
  const DeviceActivity::ScanEnd scanEnd;
  const int t = ReadScanTime();
  if (t >= 0) {
    // The registry is emptied here, on the worker, before the monitor's first look at it.
    ClearAndScan(t * 1000, {.stopRequested = [&stop] { return stop.stop_requested(); }});
  }
  run->StopMonitor();
  if (t < 0 || stop.stop_requested()) return;
  ListScanResult();
}

void CLumetraDlg::ListScanResult() {
  DeviceArray rx;
  DeviceArray tx;
  IptvGetDeviceArray(0, &rx);
  IptvGetDeviceArray(1, &tx);
  // The rows' texts are made here, so the UI thread only takes them over. One operation on the
  // UI thread: the buttons come back together with the final lists.
  SideRows rxRows{rx, DeviceListPane::RowTexts(rx, 0)};
  SideRows txRows{tx, DeviceListPane::RowTexts(tx, 0)};
  ui::Invoke(this, [&] {
    SetScanButtonsEnabled(true);
    fillDeviceLists(std::move(rxRows), std::move(txRows));
  });
}

void CLumetraDlg::fillDeviceLists(SideRows rx, SideRows tx) {
  rx_.pane.ClearRows();
  tx_.pane.ClearRows();
  for (ListSide* side : {&rx_, &tx_}) {
    SideRows& fill = side->tx ? tx : rx;
    const DeviceArray& copy = fill.devices;
    side->pane.InsertRows(0, std::move(fill.rows));
    for (int i = 0; i < copy.entryCount; ++i) {
      LogFilledRow(side->tx, copy.entryCount, i, copy.items[static_cast<size_t>(i)]);
    }
    if (copy.entryCount != 0) SetCounter(*side, copy.entryCount);
  }
}

bool CLumetraDlg::ShowNewRows(ListSide& side, const DeviceArray& devices, int& shown,
                              const std::stop_token& stop) {
  // `shown` changes only inside the hand-off, which this thread waits for.
  for (int first = shown; first < devices.entryCount && !stop.stop_requested(); first = shown) {
    const int end = std::min(devices.entryCount, first + kRowsPerHandOff);
    SideRows fresh{devices, DeviceListPane::RowTexts(devices, first, end)};
    if (!ui::Invoke(this, [&] { AppendNewRows(side, std::move(fresh), end, shown); })) {
      return false;
    }
  }
  return true;
}

void CLumetraDlg::AppendNewRows(ListSide& side, SideRows fresh, int end, int& shown) {
  const DeviceArray& copy = fresh.devices;
  if (end <= shown) return;
  QString names;
  for (const ui::ReportRow& row : fresh.rows) names += row[1] + QStringLiteral("\r\n");
  side.pane.InsertRows(shown, std::move(fresh.rows));
  for (int i = shown; i < end; ++i) {
    LogFilledRow(side.tx, copy.entryCount, i, copy.items[static_cast<size_t>(i)]);
  }
  if (!names.isEmpty()) {
    side.names->moveCursor(QTextCursor::End);
    side.names->insertPlainText(names);
  }
  shown = end;
  SetCounter(side, shown);
}

void CLumetraDlg::ScanProgressMonitor(std::stop_token stop, const std::shared_ptr<ScanRun>& run) {
  struct DoneSignal {
    ScanRun& run;
    ~DoneSignal() { run.MonitorDone(); }
  } doneSignal{*run};
  // Stops when the page closes or when ScanWorker has finished the scan.
  std::stop_source stopAll;
  const std::stop_callback onClose(stop, [&stopAll] { stopAll.request_stop(); });
  const std::stop_callback onScanEnd(run->monitorStop.get_token(),
                                     [&stopAll] { stopAll.request_stop(); });

  const int t = ReadScanTime();
  if (t < 0 || !ui::Invoke(this, [this, t] { progress_->setRange(0, t); })) return;
  int elapsed = 0;
  int shownTx = 0;
  int shownRx = 0;
  do {
    if (!ui::Invoke(this, [this, elapsed] { progress_->setValue(elapsed); })) return;
    if (!ui::SleepFor(stopAll.get_token(), kTick)) break;
    ++elapsed;
    DeviceArray rx;
    DeviceArray tx;
    IptvGetDeviceArray(0, &rx);
    IptvGetDeviceArray(1, &tx);
    if (!ShowNewRows(rx_, rx, shownRx, stopAll.get_token()) ||
        !ShowNewRows(tx_, tx, shownTx, stopAll.get_token())) {
      return;
    }
  } while (elapsed <= t);
  ui::Invoke(this, [this] { progress_->setValue(0); });
}

}  // namespace lumetra
