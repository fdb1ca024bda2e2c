// The scan page under load, offscreen, with simulated devices in the same process:
//   ui_startup_ms    from the start of main() to the first paint of the sheet's first page
//   ui_max_stall_ms  longest gap between ticks of a 10 ms event-loop heartbeat while the page
//                    scans 1000 devices and lists them (goal: at most 50)
//   ui_rss_1000_kb   growth of the resident set from just before that scan (simulator already
//                    running, so its own memory is left out) to the end, 1000 devices listed
#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "bench/metrics.h"
#include "bench/stall_meter.h"
#include "bench/timing.h"
#include "bench/ui_demo_sheet.h"
#include "link/log.h"
#include "ui/report_list.h"

namespace {

using lumetra::bench::Clock;
using lumetra::bench::MsSince;

// VmRSS of this process in kB.
long RssKb() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      long kb = 0;
      status >> kb;
      return kb;
    }
    status.ignore(4096, '\n');
  }
  return -1;
}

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

  auto sim = lumetra::bench::StartDevices(250, 750);
  if (!sim) return 1;
  const long rssBefore = RssKb();

  lumetra::bench::StallMeter heartbeat;
  heartbeat.Start();
  demo.Scan(QStringLiteral("1"));
  heartbeat.Stop();
  const int listed =
      lumetra::ui::item<lumetra::ui::ReportList>(&demo.Page(), lumetra::CLumetraDlg::kIdTxList)
          ->GetItemCount() +
      lumetra::ui::item<lumetra::ui::ReportList>(&demo.Page(), lumetra::CLumetraDlg::kIdRxList)
          ->GetItemCount();
  if (listed != 1000) std::fprintf(stderr, "ui_bench: %d of 1000 devices listed\n", listed);
  lumetra::bench::Metric("ui_max_stall_ms", heartbeat.MaxGapMs(), "ms");
  lumetra::bench::Metric("ui_rss_1000_kb", static_cast<double>(RssKb() - rssBefore), "kB");
  return 0;
}
