// An event-loop heartbeat: a precise timer ticking every `intervalMs`; the longest gap between
// two ticks is the longest time the loop was held up.
#pragma once

#include <QTimer>
#include <algorithm>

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

}  // namespace lumetra::bench
