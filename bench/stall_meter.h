// An event-loop heartbeat: a precise timer ticking every `intervalMs`; the longest gap between
// two ticks is the longest time the loop was held up.
#pragma once

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <vector>

#include "bench/timing.h"

namespace lumetra::bench {

class StallMeter {
 public:
  explicit StallMeter(int intervalMs = 10) : intervalMs_(intervalMs) {
    timer_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      maxGapMs_ = std::max(maxGapMs_, MsSince(lastTick_));
      lastTick_ = Clock::now();
    });
  }
  void Start() {
    lastTick_ = Clock::now();
    timer_.start(intervalMs_);
  }
  void Stop() { timer_.stop(); }
  double MaxGapMs() const { return maxGapMs_; }

 private:
  int intervalMs_;
  QTimer timer_;
  double maxGapMs_ = 0;
  Clock::time_point lastTick_ = Clock::now();
};

// Runs `steps` in the event loop, one per `intervalMs`, then returns.
inline void RunSteps(const std::vector<std::function<void()>>& steps, int intervalMs) {
  QEventLoop loop;
  size_t next = 0;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
    if (next == steps.size()) {
      loop.quit();
      return;
    }
    steps[next++]();
  });
  timer.start(intervalMs);
  loop.exec();
}

}  // namespace lumetra::bench
