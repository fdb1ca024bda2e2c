#include "api/job_table.h"

#include <algorithm>

#include "api/device_snapshot.h"
#include "upgrade/upgrade_status.h"
#include "upgrade/upgrade_texts.h"

namespace lumetra::api {
namespace {

using nlohmann::json;
using operations::FirmwareKind;

constexpr const char* kNotAttempted = "not attempted";

// The bytes a device has taken: the chunks before the one being sent, all of them once the
// device reports its upgrade.
uint64_t BytesTaken(int32_t status, int32_t uploadPosition, uint64_t total) {
  if (status == kUpgradeInProgress || status == kUpgradeSucceeded || status == kUpgradeFailed) {
    return total;
  }
  return std::min<uint64_t>(static_cast<uint64_t>(std::max(uploadPosition, 0)), total);
}

}  // namespace

const char* FirmwareKindName(FirmwareKind kind) {
  switch (kind) {
    case FirmwareKind::kTx:
      return "tx";
    case FirmwareKind::kEncoder:
      return "encoder";
    case FirmwareKind::kRx:
      return "rx";
  }
  return "";
}

std::optional<FirmwareKind> FirmwareKindNamed(std::string_view name) {
  for (const FirmwareKind k : {FirmwareKind::kTx, FirmwareKind::kEncoder, FirmwareKind::kRx}) {
    if (name == FirmwareKindName(k)) return k;
  }
  return std::nullopt;
}

// --- One job --------------------------------------------------------------------------------

UpgradeJob::UpgradeJob(uint64_t id, FirmwareKind kind, std::vector<JobTarget> devices,
                       std::unique_ptr<UploadFile> image, bool keepGoing,
                       std::shared_ptr<EventLog> events)
    : id_(id),
      kind_(kind),
      keepGoing_(keepGoing),
      imageBytes_(image ? image->size() : 0),
      events_(std::move(events)),
      image_(std::move(image)),
      createdAt_(std::chrono::system_clock::now()) {
  for (JobTarget& t : devices) {
    Device d;
    d.target = std::move(t);
    devices_.push_back(std::move(d));
  }
}

const char* UpgradeJob::StateName(State s) {
  static constexpr const char* kNames[] = {"queued", "running", "done", "failed", "stopped"};
  return kNames[static_cast<int>(s)];
}

json UpgradeJob::Json() const {
  std::lock_guard lock(mutex_);
  return JsonLocked();
}

json UpgradeJob::JsonLocked() const {
  json devices = json::array();
  uint64_t sent = 0;
  for (const Device& d : devices_) {
    sent += d.bytesSent;
    devices.push_back({{"mac", d.target.mac},
                       {"ip", FormatIpv4(d.target.ip)},
                       {"state", d.state},
                       {"bytesSent", d.bytesSent},
                       {"totalBytes", imageBytes_},
                       {"status", d.status ? json(*d.status) : json(nullptr)},
                       {"result", d.result},
                       {"message", d.message}});
  }
  return {{"id", id_},
          {"kind", "upgrade"},
          {"image", FirmwareKindName(kind_)},
          {"state", StateName(state_)},
          {"bytesSent", sent},
          {"totalBytes", imageBytes_ * devices_.size()},
          {"devices", std::move(devices)},
          {"createdAt", UtcTimeText(createdAt_)},
          {"startedAt", UtcTimeJson(startedAt_)},
          {"finishedAt", UtcTimeJson(finishedAt_)}};
}

bool UpgradeJob::Ended() const {
  std::lock_guard lock(mutex_);
  return state_ != State::kQueued && state_ != State::kRunning;
}

void UpgradeJob::Finish(State state) {
  state_ = state;
  finishedAt_ = std::chrono::system_clock::now();
  for (Device& d : devices_) {
    if (d.state == "queued") d.state = kNotAttempted;
  }
}

void UpgradeJob::Stop() {
  stop_.request_stop();
  std::unique_ptr<UploadFile> image;
  json done;
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::kQueued) return;
    image = std::move(image_);  // the file goes now, not when the worker comes to the job
    Finish(State::kStopped);
    done = JsonLocked();
  }
  if (events_) events_->Add("job.done", done);
}

void UpgradeJob::TellProgress(bool now) {
  json record;
  {
    std::lock_guard lock(mutex_);
    const Clock::time_point at = Clock::now();
    if (!now && at - lastProgress_ < kJobProgressEvery) return;
    record = JsonLocked();
    std::string text = record.dump();
    if (!now && text == lastProgressText_) return;  // nothing moved
    lastProgress_ = at;
    lastProgressText_ = std::move(text);
  }
  if (events_) events_->Add("job.progress", record);
}

void UpgradeJob::Run(const std::function<bool()>& between, const Confirm& confirm) {
  std::unique_ptr<UploadFile> image;
  std::vector<Ipv4> addresses;
  {
    std::lock_guard lock(mutex_);
    if (state_ != State::kQueued || !image_) return;  // stopped before it started
    image = std::move(image_);
    state_ = State::kRunning;
    startedAt_ = std::chrono::system_clock::now();
    for (const Device& d : devices_) addresses.push_back(d.target.ip);
  }
  TellProgress(true);

  operations::UpgradeRunOptions options;
  options.kind = kind_;
  options.keepGoing = keepGoing_;
  options.starting = [this](size_t i) {
    {
      std::lock_guard lock(mutex_);
      devices_[i].state = "running";
    }
    TellProgress(false);
  };
  options.confirm = [this, &confirm](size_t i) {
    if (!confirm) return true;
    JobTarget target;
    {
      std::lock_guard lock(mutex_);
      target = devices_[i].target;
    }
    const std::optional<ApiReply> refusal = confirm(target);
    if (!refusal) return true;
    {
      std::lock_guard lock(mutex_);
      Device& d = devices_[i];
      if (stop_.stop_requested()) {  // asked while the device was being asked
        d.state = "stopped";
        d.message = "the upgrade of " + FormatIpv4(d.target.ip) +
                    " was stopped before it ended, before anything was sent to it";
      } else {
        d.state = "failed";
        d.message = refusal->body.value("error", "") + "; nothing was sent to it";
      }
    }
    TellProgress(false);
    return false;
  };
  options.onTick = [this](size_t i, const UpgradeProgress& progress) {
    {
      std::lock_guard lock(mutex_);
      devices_[i].bytesSent =
          BytesTaken(progress.upgradeStatus, progress.uploadPosition, imageBytes_);
    }
    TellProgress(false);
  };
  options.finished = [this](size_t i, const operations::DeviceUpgrade& r) {
    {
      std::lock_guard lock(mutex_);
      Device& d = devices_[i];
      const bool succeeded = r.status == kUpgradeSucceeded;
      d.state = succeeded ? "done" : r.stopped ? "stopped" : "failed";
      d.status = r.status;
      d.bytesSent = succeeded ? imageBytes_ : BytesTaken(r.status, r.uploadPosition, imageBytes_);
      d.result = UpgradeResultText(r.status);
      d.message = UpgradeFailure(r.status, r.uploadPosition, d.target.ip,
                                 operations::StatusRequestOf(kind_));
    }
    TellProgress(false);
  };
  options.between = [this, &between] {
    if (!between()) stop_.request_stop();
  };
  const operations::UpgradeRunResult run =
      operations::RunUpgrades(addresses, image->bytes(), options, stop_.get_token());
  image.reset();  // the file goes with the transfer

  json done;
  {
    std::lock_guard lock(mutex_);
    const bool allDone = std::all_of(devices_.begin(), devices_.end(),
                                     [](const Device& d) { return d.state == "done"; });
    Finish(run.stopped ? State::kStopped : allDone ? State::kDone : State::kFailed);
    done = JsonLocked();
  }
  if (events_) events_->Add("job.done", done);
}

// --- The table ------------------------------------------------------------------------------

JobTable::JobTable(size_t keepEnded, std::chrono::seconds keepFor)
    : keepEnded_(keepEnded), keepFor_(keepFor) {}

std::shared_ptr<UpgradeJob> JobTable::Add(FirmwareKind kind, std::vector<JobTarget> devices,
                                          std::unique_ptr<UploadFile> image, bool keepGoing,
                                          std::shared_ptr<EventLog> events) {
  std::lock_guard lock(mutex_);
  Prune();
  auto job = std::make_shared<UpgradeJob>(++lastId_, kind, std::move(devices), std::move(image),
                                          keepGoing, std::move(events));
  jobs_.push_back({job, std::nullopt});
  return job;
}

void JobTable::Remove(uint64_t id) {
  std::lock_guard lock(mutex_);
  std::erase_if(jobs_, [id](const Entry& e) { return e.job->id() == id; });
}

std::shared_ptr<UpgradeJob> JobTable::Find(uint64_t id) {
  std::lock_guard lock(mutex_);
  Prune();
  for (const Entry& e : jobs_) {
    if (e.job->id() == id) return e.job;
  }
  return nullptr;
}

json JobTable::List() {
  std::vector<std::shared_ptr<UpgradeJob>> jobs;
  {
    std::lock_guard lock(mutex_);
    Prune();
    for (const Entry& e : jobs_) jobs.push_back(e.job);
  }
  json list = json::array();
  for (const auto& job : jobs) list.push_back(job->Json());
  return {{"jobs", std::move(list)}};
}

void JobTable::StopAll() {
  std::vector<std::shared_ptr<UpgradeJob>> jobs;
  {
    std::lock_guard lock(mutex_);
    for (const Entry& e : jobs_) jobs.push_back(e.job);
  }
  for (const auto& job : jobs) job->Stop();
}

void JobTable::Prune() {
  const auto now = std::chrono::steady_clock::now();
  size_t ended = 0;
  for (Entry& e : jobs_) {
    if (!e.endedAt && e.job->Ended()) e.endedAt = now;
    if (e.endedAt) ++ended;
  }
  // Oldest first: the first ended ones beyond the bound, and those ended too long ago.
  for (auto it = jobs_.begin(); it != jobs_.end();) {
    if (it->endedAt && (ended > keepEnded_ || now - *it->endedAt >= keepFor_)) {
      it = jobs_.erase(it);
      --ended;
    } else {
      ++it;
    }
  }
}

}  // namespace lumetra::api
