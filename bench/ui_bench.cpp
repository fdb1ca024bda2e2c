// The scan page under load, offscreen, with simulated devices in the same process:
//   ui_startup_ms    from the start of main() to the first paint of the sheet's first page
//   ui_max_stall_ms  longest gap between ticks of a 10 ms event-loop heartbeat while the page
//                    scans 1000 devices and lists them (goal: at most 50)
//   ui_rss_1000_kb   growth of the resident set from just before that scan (simulator already
//                    running, so its own memory is left out) to the end, 1000 devices listed
// Then Start Scan on 10,000 simulated devices (2,500 Tx, 7,500 Rx), the same way:
//   ui_max_stall_ms_10000    longest gap of the heartbeat from the click to both lists filled
//                            (goal: at most 50)
//   ui_rss_10000_kb          growth of the resident set over that scan (goal: at most 80,000)
//   ui_listed_10000          devices the two lists show at the end / 10,000 (goal: 1)
// Then the part of a scan after its wait, timed alone: 10,000 devices entered straight into
// the registry in a shuffled order as replies would arrive, listed the way the scan's worker
// lists them once its wait is over (registry sort, then CLumetraDlg::ListScanResult from a
// worker thread):
//   registry_sort_ms_10000   the sort of both registry lists, part of the figure below
//   scan_to_listed_ms_10000  from the start of the sort to both lists filled (goal: at most 500)
//   ui_handoff_stall_ms_10000  longest gap of the heartbeat meanwhile, up to the lists' first
//                            paint
//   ui_mode_page_fill_ms_10000  the mode editor page filling its two lists from the same
//                            registry as it becomes active (one operation of the UI thread)
//   ui_mode_select_ms_10000  those rows stored as a mode, then selected in Select Mode
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/metrics.h"
#include "bench/proc_status.h"
#include "bench/stall_meter.h"
#include "bench/synthetic_device.h"
#include "bench/timing.h"
#include "bench/ui_demo_sheet.h"
#include "console/mode_page.h"
#include "discovery/registry.h"
#include "link/log.h"
#include "modes/mode_file.h"
#include "protocol/codec.h"
#include "ui/report_list.h"

namespace {

using lumetra::bench::Clock;
using lumetra::bench::MsSince;

// Quits a loop at the first paint of the watched widget.
class FirstPaint : public QObject {
 public:
  explicit FirstPaint(QEventLoop& loop) : loop_(loop) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) loop_.quit();
    return QObject::eventFilter(watched, event);
  }

 private:
  QEventLoop& loop_;
};

constexpr int kManyTx = 2500;
constexpr int kManyRx = 7500;

// Lists 10,000 devices on the scan page and prints the three metrics of that.
void ListManyDevices(lumetra::bench::DemoSheet& demo) {
  lumetra::ResetRegistryForTests();
  std::vector<int> order(kManyTx + kManyRx);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(20261215));
  for (const int n : order) {
    const int number = n < kManyTx ? n : n - kManyTx;
    lumetra::bench::AddSyntheticDevice(n < kManyTx, number, static_cast<uint16_t>(number % 100));
  }

  auto* txList =
      lumetra::ui::item<lumetra::ui::ReportList>(&demo.Page(), lumetra::CLumetraDlg::kIdTxList);
  auto* rxList =
      lumetra::ui::item<lumetra::ui::ReportList>(&demo.Page(), lumetra::CLumetraDlg::kIdRxList);
  QCoreApplication::processEvents();

  lumetra::bench::StallMeter heartbeat;
  heartbeat.Start();

  // The worker's part, as after a scan's wait: the sort, then the hand-off that fills the lists.
  std::atomic<bool> listed = false;
  double listedMs = 0;
  double sortMs = 0;
  const Clock::time_point start = Clock::now();
  std::thread worker([&] {
    lumetra::SortRegistryLists();
    sortMs = MsSince(start);
    demo.Page().ListScanResult();
    listedMs = MsSince(start);
    listed = true;
  });
  // Runs until the worker is done and the lists have painted what they show.
  QEventLoop loop;
  FirstPaint painted(loop);
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (!listed) return;
    poll.stop();
    rxList->viewport()->installEventFilter(&painted);
    rxList->viewport()->update();
  });
  poll.start(5);
  loop.exec();
  rxList->viewport()->removeEventFilter(&painted);
  worker.join();
  heartbeat.Stop();

  const int count = txList->GetItemCount() + rxList->GetItemCount();
  if (count != kManyTx + kManyRx) {
    std::fprintf(stderr, "ui_bench: %d of %d devices listed\n", count, kManyTx + kManyRx);
  }
  lumetra::bench::Metric("registry_sort_ms_10000", sortMs, "ms");
  lumetra::bench::Metric("scan_to_listed_ms_10000", listedMs, "ms");
  lumetra::bench::Metric("ui_handoff_stall_ms_10000", heartbeat.MaxGapMs(), "ms");
}

// Devices the scan page's two lists show.
int Listed(lumetra::bench::DemoSheet& demo) {
  int count = 0;
  for (const int id : {lumetra::CLumetraDlg::kIdTxList, lumetra::CLumetraDlg::kIdRxList}) {
    count += lumetra::ui::item<lumetra::ui::ReportList>(&demo.Page(), id)->GetItemCount();
  }
  return count;
}

// Start Scan on `tx` + `rx` simulated devices with the heartbeat running; false when the
// simulator cannot start. `suffix` names the metrics ("" or "_10000").
bool ScanDevices(lumetra::bench::DemoSheet& demo, int tx, int rx, const std::string& suffix) {
  auto sim = lumetra::bench::StartDevices(tx, rx);
  if (!sim) return false;
  QCoreApplication::processEvents();
  const long rssBefore = lumetra::bench::StatusField("VmRSS:");
  lumetra::bench::StallMeter heartbeat;
  heartbeat.Start();
  demo.Scan(QStringLiteral("1"));
  heartbeat.Stop();
  const long rssGrowth = lumetra::bench::StatusField("VmRSS:") - rssBefore;
  const int listed = Listed(demo);
  if (listed != tx + rx)
    std::fprintf(stderr, "ui_bench: %d of %d devices listed\n", listed, tx + rx);
  lumetra::bench::Metric(("ui_max_stall_ms" + suffix).c_str(), heartbeat.MaxGapMs(), "ms");
  const std::string count = std::to_string(tx + rx);
  lumetra::bench::Metric(("ui_rss_" + count + "_kb").c_str(), static_cast<double>(rssGrowth), "kB");
  if (!suffix.empty()) {
    lumetra::bench::Metric(("ui_listed" + suffix).c_str(), static_cast<double>(listed) / (tx + rx),
                           "ratio");
  }
  return true;
}

// Stores the mode page's 10,000 rows as a mode in a file of its own, then selects that mode in
// the page's Select Mode box as the operator does:
//   ui_mode_select_ms_10000  reading the mode and filling both lists (one UI operation)
bool SelectLargeMode(lumetra::ui::PropertyPage& page) {
  using lumetra::CLumetraDlg_MODE;
  const QTemporaryDir dir;
  if (!dir.isValid()) return false;
  const std::string file = dir.filePath(QStringLiteral("modes.xml")).toStdString();
  qputenv("LUMETRA_MODE_FILE", QByteArray::fromStdString(file));
  auto* txList = lumetra::ui::item<lumetra::ui::ReportList>(&page, CLumetraDlg_MODE::kIdTxList);
  auto* rxList = lumetra::ui::item<lumetra::ui::ReportList>(&page, CLumetraDlg_MODE::kIdRxList);
  const lumetra::ReportListRows txRows(*txList), rxRows(*rxList);
  if (lumetra::ZQ_Xml_Parse().addXmlModeNode("campus", txRows, rxRows) !=
      lumetra::ModeFileResult::kDone) {
    std::fprintf(stderr, "ui_bench: mode not stored in %s\n", file.c_str());
    return false;
  }
  auto& modePage = static_cast<CLumetraDlg_MODE&>(page);
  modePage.initCmbModeList(QStringLiteral("campus"));
  auto* combo = lumetra::ui::item<QComboBox>(&page, CLumetraDlg_MODE::kIdSelectMode);
  const Clock::time_point start = Clock::now();
  emit combo->activated(combo->currentIndex());
  lumetra::bench::Metric("ui_mode_select_ms_10000", MsSince(start), "ms");
  const int rows = txList->GetItemCount() + rxList->GetItemCount();
  if (rows != kManyTx + kManyRx) {
    std::fprintf(stderr, "ui_bench: the mode shows %d of %d rows\n", rows, kManyTx + kManyRx);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const Clock::time_point processStart = Clock::now();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  lumetra::SetQuietDumps(true);
  lumetra::SetLogSink([](std::string_view) {});
  QApplication app(argc, argv);

  // Start-up: the sheet as the console builds it, up to the first paint of its scan page.
  QEventLoop painted;
  FirstPaint firstPaint(painted);
  lumetra::bench::DemoSheet demo;
  demo.Page().installEventFilter(&firstPaint);
  painted.exec();
  demo.Page().removeEventFilter(&firstPaint);
  lumetra::bench::Metric("ui_startup_ms", MsSince(processStart), "ms");

  if (!ScanDevices(demo, 250, 750, "")) return 1;
  if (!ScanDevices(demo, kManyTx, kManyRx, "_10000")) return 1;

  ListManyDevices(demo);

  lumetra::ui::PropertyPage& modePage = *demo.scanDlgMode;
  modePage.EnsureCreated();
  const Clock::time_point modeStart = Clock::now();
  modePage.OnSetActive();
  lumetra::bench::Metric("ui_mode_page_fill_ms_10000", MsSince(modeStart), "ms");
  return SelectLargeMode(modePage) ? 0 : 1;
}
