// lumetrad's status watch: reads link, video lock and HDCP of every listed device once per
// period, the reads spread evenly over it, each through the device queue behind every other
// device job. A change is a "status" event; a device that misses two reads in a row is told
// offline, and online again when it answers.
#pragma once

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "api/event_log.h"

namespace lumetra::api {

class DeviceService;

inline constexpr int kMissesBeforeOffline = 2;

class StatusWatch {
 public:
  // Starts the watch's thread. `period` above zero.
  StatusWatch(DeviceService& service, std::shared_ptr<EventLog> log,
              std::chrono::milliseconds period);
  ~StatusWatch();  // Stop()
  StatusWatch(const StatusWatch&) = delete;
  StatusWatch& operator=(const StatusWatch&) = delete;

  // Ends the watch after the read on its way; joins its thread. Before the service stops.
  void Stop();
  // Full sweeps done so far.
  uint64_t Sweeps() const;

 private:
  struct Known {
    bool online = true;
    int misses = 0;
    nlohmann::json values;  // {"link", "videoLock", "hdcp"}; null before the first answer
  };
  void Run();
  // Reads one device and tells what changed.
  void Read(const std::string& mac, const std::string& kind);
  // Waits until `t` or Stop; false on Stop.
  bool SleepUntil(std::chrono::steady_clock::time_point t);

  DeviceService& service_;
  std::shared_ptr<EventLog> log_;
  const std::chrono::milliseconds period_;
  std::map<std::string, Known> known_;  // by hardware address; only the watch's thread
  mutable std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  uint64_t sweeps_ = 0;
  std::thread thread_;  // last: starts once the rest is made
};

}  // namespace lumetra::api
