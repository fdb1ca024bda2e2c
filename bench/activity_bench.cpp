// The Activity tab with a full record, offscreen:
//   activity_load_ms       reading a file of 5000 entries at start (the record's bound)
//   activity_max_stall_ms  longest gap between ticks of a 10 ms event-loop heartbeat while the
//                          tab shows the full record, 6000 entries are added in bursts (each
//                          written to the file, the oldest giving way, the file written anew
//                          once) and the table is scrolled to both ends (goal: at most 50)
//   activity_add_us        mean time of one entry added (file write included)
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "activity/activity_log.h"
#include "bench/metrics.h"
#include "bench/stall_meter.h"
#include "bench/timing.h"
#include "console/activity_model.h"
#include "console/activity_page.h"
#include "console/activity_record.h"
#include "link/log.h"

namespace {

using lumetra::bench::Clock;
using lumetra::bench::MsSince;

constexpr int kEntries = 5000;
constexpr int kAdded = 6000;  // past twice the bound in the file: one rewrite
constexpr int kBurst = 50;

lumetra::ActivityEntry Entry(int i) {
  return {"2027-01-02T10:00:00Z", "0225EB14A9" + std::to_string(10 + i % 90),
          "Conference Rx " + std::to_string(i % 100),
          "route to Classroom Tx " + std::to_string(i % 50) + " (channel 12)", "done"};
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  lumetra::SetLogSink([](std::string_view) {});
  QApplication app(argc, argv);

  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("activity-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path file = folder / "activity.log";
  {
    std::ofstream out(file, std::ios::binary);
    for (int i = 0; i < kEntries; ++i) out << lumetra::ActivityLine(Entry(i)) << "\n";
  }
  lumetra::ActivityRecord& record = lumetra::ActivityRecord::Console();
  const Clock::time_point loadStart = Clock::now();
  record.Open(file);
  const double loadMs = MsSince(loadStart);

  lumetra::ActivityPage page;
  page.EnsureCreated();
  page.show();
  QCoreApplication::processEvents();

  lumetra::bench::StallMeter heartbeat;
  heartbeat.Start();
  double addMs = 0;
  std::vector<std::function<void()>> steps;
  QScrollBar* down = page.Table()->verticalScrollBar();
  for (int burst = 0; burst < kAdded / kBurst; ++burst) {
    steps.push_back([&, burst] {
      const Clock::time_point t = Clock::now();
      for (int i = 0; i < kBurst; ++i) {
        const lumetra::ActivityEntry e = Entry(kEntries + burst * kBurst + i);
        record.Add(QString::fromStdString(e.mac), QString::fromStdString(e.device),
                   QString::fromStdString(e.what), QString::fromStdString(e.result));
      }
      addMs += MsSince(t);
    });
    steps.push_back([down, burst] { down->setValue(burst % 2 == 0 ? down->maximum() : 0); });
  }
  lumetra::bench::RunSteps(steps, 20);
  heartbeat.Stop();

  const size_t kept = record.Log().Entries().size();
  const int rows = page.Model() != nullptr ? page.Model()->rowCount() : -1;
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  if (kept != static_cast<size_t>(kEntries) || rows != kEntries) {
    std::fprintf(stderr, "activity_bench: %zu entries kept, %d rows shown, %d expected\n", kept,
                 rows, kEntries);
    return 1;
  }
  lumetra::bench::Metric("activity_load_ms", loadMs, "ms");
  lumetra::bench::Metric("activity_max_stall_ms", heartbeat.MaxGapMs(), "ms");
  lumetra::bench::Metric("activity_add_us", addMs * 1000.0 / kAdded, "us");
  return 0;
}
