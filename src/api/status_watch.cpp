#include "api/status_watch.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "api/api_reply.h"
#include "api/device_service.h"
#include "modes/device_row.h"

namespace lumetra::api {
namespace {

using Clock = std::chrono::steady_clock;
using nlohmann::json;

// With no device listed yet (the first scan runs), the watch looks again this soon.
constexpr auto kEmptyListWait = std::chrono::milliseconds(1000);

}  // namespace

StatusWatch::StatusWatch(DeviceService& service, std::shared_ptr<EventLog> log,
                         std::chrono::milliseconds period)
    : service_(service),
      log_(std::move(log)),
      period_(std::max(period, std::chrono::milliseconds(1))),
      thread_([this] { Run(); }) {}

StatusWatch::~StatusWatch() {
  Stop();
}

void StatusWatch::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  stopped_.notify_all();
  if (thread_.joinable()) thread_.join();
}

uint64_t StatusWatch::Sweeps() const {
  std::lock_guard lock(mutex_);
  return sweeps_;
}

bool StatusWatch::SleepUntil(Clock::time_point t) {
  std::unique_lock lock(mutex_);
  return !stopped_.wait_until(lock, t, [this] { return stopping_; });
}

void StatusWatch::Run() {
  for (Clock::time_point sweepStart = Clock::now();;) {
    std::vector<std::pair<std::string, std::string>> devices;  // mac, kind
    const auto snapshot = service_.Snapshot();
    for (const DeviceInfo& d : snapshot->tx()) devices.emplace_back(MacHex(d), "tx");
    for (const DeviceInfo& d : snapshot->rx()) devices.emplace_back(MacHex(d), "rx");
    if (devices.empty()) {
      if (!SleepUntil(Clock::now() + std::min<Clock::duration>(period_, kEmptyListWait))) return;
      sweepStart = Clock::now();
      continue;
    }
    // Devices no longer listed are forgotten.
    const std::set<std::string> listed = [&] {
      std::set<std::string> macs;
      for (const auto& d : devices) macs.insert(d.first);
      return macs;
    }();
    std::erase_if(known_, [&](const auto& k) { return !listed.contains(k.first); });

    const auto step = period_ / devices.size();
    for (size_t i = 0; i < devices.size(); ++i) {
      if (!SleepUntil(sweepStart + step * i)) return;
      Read(devices[i].first, devices[i].second);
    }
    {
      std::lock_guard lock(mutex_);
      ++sweeps_;
    }
    sweepStart += period_;
    // A sweep that took longer than its period starts the next one at once, not in a burst.
    sweepStart = std::max(sweepStart, Clock::now());
  }
}

void StatusWatch::Read(const std::string& mac, const std::string& kind) {
  const ApiReply reply = service_.Status(mac, true);
  auto [it, first] = known_.try_emplace(mac);
  Known& k = it->second;
  const auto tell = [&] {
    json data = {{"mac", mac}, {"kind", kind}, {"online", k.online}};
    if (k.online && k.values.is_object()) data.update(k.values);
    log_->Add("status", data);
  };
  if (reply.status == kHttpOk) {
    json values = {{"link", reply.body["link"]},
                   {"videoLock", reply.body["videoLock"]},
                   {"hdcp", reply.body["hdcp"]}};
    const bool changed = !k.online || (k.values.is_object() && k.values != values);
    k.online = true;
    k.misses = 0;
    k.values = std::move(values);
    if (changed) tell();
    return;
  }
  // Only a device that does not answer counts as missing; a refusal is an answer, and work
  // that did not get to the device (a full queue, a deadline, a changed address) says nothing.
  if (reply.body.value("code", "") != DefaultErrorCode(kHttpGatewayTimeout)) {
    if (first) known_.erase(it);
    return;
  }
  if (++k.misses == kMissesBeforeOffline && k.online) {
    k.online = false;
    tell();
  }
}

}  // namespace lumetra::api
