// The status watch against the simulator: a change is an event, a silent device goes offline
// after two missed reads and online again when it answers, a refusing device is no offline
// device; its reads wait behind other device work.
#include "api/status_watch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "api/api_options.h"
#include "api/device_queue.h"
#include "api_fixture.h"
#include "event_reader.h"

namespace lumetra::api::testing {
namespace {

using namespace std::chrono_literals;

class StatusWatchTest : public ApiTest {
 protected:
  static constexpr auto kPeriod = 150ms;
  static bool Is(const json& value, const std::string& text) {
    return value.is_string() && value.get<std::string>() == text;
  }
  // Waits until the watch has swept `n` more times.
  static bool SweepsPass(const StatusWatch& watch, uint64_t n) {
    const uint64_t target = watch.Sweeps() + n;
    const auto until = std::chrono::steady_clock::now() + 15s;
    while (watch.Sweeps() < target && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(10ms);
    }
    return watch.Sweeps() >= target;
  }
};

TEST_F(StatusWatchTest, AChangeIsAStatusEvent) {
  EventReader reader(server_->port());
  ASSERT_TRUE(reader.WaitConnected());
  const size_t rx = kTx;
  StatusWatch watch(*service_, events_, kPeriod);
  ASSERT_TRUE(SweepsPass(watch, 1));
  // Nothing changed yet: the first reads tell nothing.
  EXPECT_FALSE(reader.WaitFor("status", {}, 0, 0ms)) << reader.Raw();

  const bool locked = Sim().Device(rx).videoLocked;
  Sim().UpdateDevice(rx, [&](devsim::DeviceState& d) { d.videoLocked = !locked; });
  const auto told = reader.WaitFor("status", [&](const json& d) { return Is(d["mac"], Hex(rx)); });
  Sim().UpdateDevice(rx, [&](devsim::DeviceState& d) { d.videoLocked = locked; });
  ASSERT_TRUE(told) << reader.Raw();
  EXPECT_EQ(told->data["videoLock"], !locked);
  EXPECT_EQ(told->data["online"], true);
  EXPECT_EQ(told->data["kind"], "rx");
  EXPECT_TRUE(told->data["link"].is_boolean());
  EXPECT_TRUE(told->data["hdcp"].is_number_integer());
  // Only that device changed.
  for (const SseEvent& e : reader.Events()) {
    if (e.type == "status") {
      EXPECT_TRUE(Is(e.data["mac"], Hex(rx))) << e.data;
    }
  }
}

TEST_F(StatusWatchTest, ASilentDeviceGoesOfflineAfterTwoMissesAndComesBack) {
  EventReader reader(server_->port());
  ASSERT_TRUE(reader.WaitConnected());
  const size_t tx = 1;
  const auto mine = [&](const json& d) { return Is(d["mac"], Hex(tx)); };
  StatusWatch watch(*service_, events_, kPeriod);
  ASSERT_TRUE(SweepsPass(watch, 1));

  Sim().SetFaults(tx, {.silent = true});
  Sim().ClearRequests();
  const auto offline = reader.WaitFor("status", mine, 0, 15s);
  ASSERT_TRUE(offline) << reader.Raw();
  // Told after the second unanswered read, not the first (each read's first request is the
  // unicast hardware address get, which the silent device never answers).
  const size_t reads = RequestIds(tx, false).size() + RequestIds(tx, true).size();
  EXPECT_GE(reads, 2u);
  EXPECT_LE(reads, 3u);
  EXPECT_EQ(offline->data["online"], false);
  EXPECT_EQ(offline->data["kind"], "tx");
  EXPECT_FALSE(offline->data.contains("link"));

  Sim().SetFaults(tx, {});
  const auto online = reader.WaitFor("status", mine, offline->id, 15s);
  ASSERT_TRUE(online) << reader.Raw();
  EXPECT_EQ(online->data["online"], true);
  EXPECT_TRUE(online->data["videoLock"].is_boolean());
  // Offline once, online once.
  size_t told = 0;
  for (const SseEvent& e : reader.Events()) told += e.type == "status" && mine(e.data);
  EXPECT_EQ(told, 2u);
}

TEST_F(StatusWatchTest, ARefusingDeviceIsNotOffline) {
  EventReader reader(server_->port());
  ASSERT_TRUE(reader.WaitConnected());
  const size_t rx = kTx + 1;
  StatusWatch watch(*service_, events_, kPeriod);
  ASSERT_TRUE(SweepsPass(watch, 1));
  Sim().SetFaults(rx, {.replyIdOverride = 0xFFFE});
  ASSERT_TRUE(SweepsPass(watch, 3));
  Sim().SetFaults(rx, {});
  EXPECT_FALSE(reader.WaitFor("status", {}, 0, 0ms)) << reader.Raw();
}

// Background jobs (the watch's reads) run after every other waiting job, also later ones.
TEST(DeviceQueueTest, BackgroundJobsWaitBehindOthers) {
  DeviceQueue queue(8);
  std::atomic<bool> release{false};
  std::vector<std::string> order;
  std::mutex orderMutex;
  const auto job = [&](std::string name) {
    return [&, name]() -> ApiReply {
      std::lock_guard lock(orderMutex);
      order.push_back(name);
      return {};
    };
  };
  const auto deadline = DeviceQueue::Clock::now() + 5s;
  const auto blocker = queue.Submit(
      [&]() -> ApiReply {
        while (!release) std::this_thread::sleep_for(1ms);
        return {};
      },
      DeviceQueue::Fit::kAlone, deadline);
  while (queue.Waiting() != 0) std::this_thread::sleep_for(1ms);  // the blocker runs
  const auto watchRead =
      queue.Submit(job("watch"), DeviceQueue::Fit::kBesideScan, deadline, true, true);
  const auto route = queue.Submit(job("route"), DeviceQueue::Fit::kBesideScan, deadline);
  const auto scan = queue.Submit(job("scan"), DeviceQueue::Fit::kAlone, deadline);
  release = true;
  for (const auto& t : {blocker, watchRead, route, scan}) {
    ASSERT_TRUE(t);
    EXPECT_EQ(queue.Wait(t, deadline).status, 200);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"route", "scan", "watch"}));
}

TEST(DaemonOptionsTest, StatusEvery) {
  struct Case {
    std::vector<std::string> args;
    int seconds;  // -1: refused
  };
  const Case cases[] = {
      {{}, kDefaultStatusEverySeconds},  {{"--status-every", "0"}, 0},
      {{"--status-every", "5"}, 5},      {{"--status-every", "86400"}, 86400},
      {{"--status-every", "86401"}, -1}, {{"--status-every", "-1"}, -1},
      {{"--status-every", "1.5"}, -1},   {{"--status-every", ""}, -1},
  };
  for (const Case& k : cases) {
    const ParsedDaemonArgs parsed = ParseDaemonArgs(k.args);
    SCOPED_TRACE(k.args.empty() ? "none" : k.args.back());
    if (k.seconds < 0) {
      EXPECT_NE(parsed.error.find("--status-every"), std::string::npos) << parsed.error;
    } else {
      EXPECT_EQ(parsed.error, "");
      EXPECT_EQ(parsed.options.statusEverySeconds, k.seconds);
    }
  }
}

}  // namespace
}  // namespace lumetra::api::testing
