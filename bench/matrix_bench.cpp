// The routing matrix under load, offscreen:
//   matrix_max_stall_ms  longest gap between ticks of a 10 ms event-loop heartbeat while the
//                        routing page fills from a registry of 2000 receivers and 500
//                        transmitters, is scrolled across and down, and is filtered by typing
//                        (goal: at most 50)
//   matrix_fill_ms       the fill alone (the tab shown with those 2500 devices)
#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bench/metrics.h"
#include "bench/stall_meter.h"
#include "bench/synthetic_device.h"
#include "bench/timing.h"
#include "console/routing_page.h"
#include "discovery/registry.h"
#include "link/log.h"
#include "protocol/codec.h"
#include "ui/controls.h"

namespace {

using lumetra::bench::Clock;
using lumetra::bench::MsSince;

constexpr int kRx = 2000;
constexpr int kTx = 500;

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  lumetra::SetQuietDumps(true);
  lumetra::SetLogSink([](std::string_view) {});
  QApplication app(argc, argv);

  lumetra::IptvCreateDeviceInfoDb();
  for (int i = 0; i < kTx; ++i)
    lumetra::bench::AddSyntheticDevice(true, i, static_cast<uint16_t>(100 + i));
  for (int i = 0; i < kRx; ++i)
    lumetra::bench::AddSyntheticDevice(false, i, static_cast<uint16_t>(100 + (i * 7) % kTx));

  lumetra::RoutingPage page;
  page.EnsureCreated();
  page.show();
  QCoreApplication::processEvents();

  lumetra::bench::StallMeter heartbeat;
  heartbeat.Start();

  double fillMs = 0;
  std::vector<std::function<void()>> steps;
  steps.push_back([&] {
    const Clock::time_point t = Clock::now();
    page.OnSetActive();
    fillMs = MsSince(t);
  });
  // Scrolling: down and across a page at a time, then jumps to the far ends and back.
  QTableView* view = page.Matrix();
  QScrollBar* down = view->verticalScrollBar();
  QScrollBar* across = view->horizontalScrollBar();
  for (int i = 0; i < 60; ++i) {
    steps.push_back([down, across] {
      down->setValue(down->value() + down->pageStep());
      across->setValue(across->value() + across->pageStep());
    });
  }
  for (int i = 0; i < 10; ++i) {
    steps.push_back([down, across, i] {
      down->setValue(i % 2 == 0 ? down->maximum() : down->minimum());
      across->setValue(i % 2 == 0 ? across->maximum() : across->minimum());
    });
  }
  // Filtering: a receiver name typed a key at a time (the filter waits for a pause), a
  // transmitter name in the other filter, then both erased.
  auto* filter = lumetra::ui::item<QLineEdit>(&page, lumetra::RoutingPage::kIdRxFilter);
  auto* txFilter = lumetra::ui::item<QLineEdit>(&page, lumetra::RoutingPage::kIdTxFilter);
  const QString typed = QStringLiteral("desk rx 19");
  for (int n = 1; n <= typed.size(); ++n) {
    steps.push_back([filter, typed, n] { filter->setText(typed.left(n)); });
  }
  for (int i = 0; i < 30; ++i) steps.push_back([] {});  // the pause: the filter applies
  steps.push_back([down] { down->setValue(down->maximum()); });
  steps.push_back([txFilter] { txFilter->setText(QStringLiteral("studio tx 4")); });
  for (int i = 0; i < 30; ++i) steps.push_back([] {});
  steps.push_back([filter, txFilter] {
    filter->clear();
    txFilter->clear();
  });
  for (int i = 0; i < 30; ++i) steps.push_back([] {});
  steps.push_back([down, across] {
    down->setValue(down->maximum() / 2);
    across->setValue(across->maximum() / 2);
  });
  lumetra::bench::RunSteps(steps, 20);
  heartbeat.Stop();

  const int rows = page.Model().rowCount();
  const int columns = page.Model().columnCount();
  if (rows != kRx || columns != kTx) {
    std::fprintf(stderr, "matrix_bench: %d x %d shown, %d x %d expected\n", rows, columns, kRx,
                 kTx);
    return 1;
  }
  lumetra::bench::Metric("matrix_max_stall_ms", heartbeat.MaxGapMs(), "ms");
  lumetra::bench::Metric("matrix_fill_ms", fillMs, "ms");
  return 0;
}
