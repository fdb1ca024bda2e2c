// lumetrad's firmware upgrade jobs: one uploaded image for one or more devices, upgraded one
// after another by the device worker. A job's record is what GET /api/v1/jobs/{id} answers and
// what its job.progress and job.done events carry:
// {"id","kind":"upgrade","image","state","bytesSent","totalBytes","devices":[{"mac","ip",
// "state","bytesSent","totalBytes","status","result","message"}],"createdAt","startedAt",
// "finishedAt"}. The table keeps the jobs that have not ended and the latest ended ones.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "api/api_reply.h"
#include "api/event_log.h"
#include "api/upload_file.h"
#include "link/ipv4.h"
#include "operations/upgrade_run.h"

namespace lumetra::api {

// How often job.progress is told at most.
inline constexpr std::chrono::milliseconds kJobProgressEvery{250};

struct JobTarget {
  std::string mac;  // as FormatMac writes it
  Ipv4 ip{};
};

class UpgradeJob {
 public:
  using Clock = std::chrono::steady_clock;
  enum class State { kQueued, kRunning, kDone, kFailed, kStopped };

  UpgradeJob(uint64_t id, operations::FirmwareKind kind, std::vector<JobTarget> devices,
             std::unique_ptr<UploadFile> image, bool keepGoing, std::shared_ptr<EventLog> events);
  UpgradeJob(const UpgradeJob&) = delete;
  UpgradeJob& operator=(const UpgradeJob&) = delete;

  uint64_t id() const { return id_; }
  nlohmann::json Json() const;
  bool Ended() const;
  // Asks the job to stop: a queued job ends at once (its image is let go), a running one
  // before its next chunk or status query.
  void Stop();

  // The run, on the device worker. `between` is called before every chunk and status query
  // of the transfer, on the transfer's thread (the service runs other requests there); false
  // from it stops the job. `confirm` (on the worker, before anything is sent to a device) says
  // why the device must not be sent the image (it is not the one listed): that device fails
  // with the answer's text, and is sent nothing.
  using Confirm = std::function<std::optional<ApiReply>(const JobTarget& device)>;
  void Run(const std::function<bool()>& between, const Confirm& confirm = {});

 private:
  struct Device {
    JobTarget target;
    std::string state = "queued";
    uint64_t bytesSent = 0;
    std::optional<int32_t> status;
    std::string result, message;
  };
  static const char* StateName(State s);
  nlohmann::json JsonLocked() const;
  // job.progress, when the last was at least kJobProgressEvery ago or `now` is set (under
  // mutex_ it takes the record; the event goes out after).
  void TellProgress(bool now);
  void Finish(State state);  // under mutex_

  const uint64_t id_;
  const operations::FirmwareKind kind_;
  const bool keepGoing_;
  const uint64_t imageBytes_;
  const std::shared_ptr<EventLog> events_;
  std::stop_source stop_;
  mutable std::mutex mutex_;
  std::unique_ptr<UploadFile> image_;  // until the run takes it, or the job stops before
  State state_ = State::kQueued;
  std::vector<Device> devices_;
  std::chrono::system_clock::time_point createdAt_;
  std::optional<std::chrono::system_clock::time_point> startedAt_, finishedAt_;
  Clock::time_point lastProgress_{};
  std::string lastProgressText_;
};

class JobTable {
 public:
  // `keepEnded`: how many ended jobs stay listed (the oldest go first), each at most `keepFor`.
  explicit JobTable(size_t keepEnded = 32, std::chrono::seconds keepFor = std::chrono::hours(1));

  std::shared_ptr<UpgradeJob> Add(operations::FirmwareKind kind, std::vector<JobTarget> devices,
                                  std::unique_ptr<UploadFile> image, bool keepGoing,
                                  std::shared_ptr<EventLog> events);
  // Takes back the job just added (its queue refused it).
  void Remove(uint64_t id);
  std::shared_ptr<UpgradeJob> Find(uint64_t id);
  // {"jobs": [JOB, ...]}, oldest first.
  nlohmann::json List();
  // Every job is asked to stop (lumetrad stops).
  void StopAll();

 private:
  void Prune();  // under mutex_

  const size_t keepEnded_;
  const std::chrono::seconds keepFor_;
  std::mutex mutex_;
  uint64_t lastId_ = 0;
  struct Entry {
    std::shared_ptr<UpgradeJob> job;
    std::optional<std::chrono::steady_clock::time_point> endedAt;
  };
  std::vector<Entry> jobs_;
};

// "tx", "encoder", "rx".
const char* FirmwareKindName(operations::FirmwareKind kind);
std::optional<operations::FirmwareKind> FirmwareKindNamed(std::string_view name);

}  // namespace lumetra::api
