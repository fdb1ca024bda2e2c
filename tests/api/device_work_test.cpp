// Device work through lumetrad: listings from the snapshot of the last completed scan while
// another runs, scans in the background, the bounded queue (503 with Retry-After, 504 at the
// deadline), and the devices as the truth (routes read the channel first, status checks the
// hardware address at the listed address).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "api/device_service.h"
#include "api_fixture.h"
#include "protocol/broadcast_commands.h"

namespace lumetra::api::testing {
namespace {

constexpr char kJsonWork[] = "application/json";

using std::chrono::milliseconds;

// Polls `done` every 10 ms for at most `limit`.
template <typename F>
bool PollUntil(F done, milliseconds limit = milliseconds(10000)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return true;
}

// How many requests with this identifier the device took in.
size_t TakenBy(size_t device, int32_t id) {
  return ApiTest::RequestsTo(device, id).size();
}

std::string RouteJson(const std::string& rx, const std::string& tx, bool force = false) {
  json body = {{"rx", rx}, {"tx", tx}};
  if (force) body["force"] = true;
  return body.dump();
}

TEST_F(ApiTest, ListingsAnswerTheLastSnapshotWholeWhileAScanRuns) {
  auto c = Client();
  const json before = Body(c.Get("/api/v1/devices"));
  ASSERT_EQ(before["devices"].size(), kTx + kRx) << before.dump();
  const uint64_t generation = before["generation"];
  EXPECT_GT(generation, 0u);
  EXPECT_TRUE(before["takenAt"].is_string());

  const auto started = c.Post("/api/v1/scan", "{\"seconds\": 1}", kJsonWork);
  ASSERT_TRUE(started);
  ASSERT_EQ(started->status, 202) << started->body;
  const json scan = Body(started);
  EXPECT_EQ(scan["follow"], "/api/v1/scan");
  EXPECT_EQ(started->get_header_value("Location"), "/api/v1/scan");
  EXPECT_TRUE(scan["state"] == "queued" || scan["state"] == "running") << scan.dump();

  // While it runs, every listing is the previous scan's, whole; routes and status requests
  // are served beside it.
  ASSERT_TRUE(PollUntil([&] { return Body(c.Get("/api/v1/scan"))["state"] == "running"; }));
  const size_t rx = kTx;
  const size_t tx = Sim().Device(rx).groupId == Sim().Device(0).groupId ? 1 : 0;
  const auto routed = c.Post("/api/v1/routes", RouteJson(Hex(rx), Hex(tx)), kJsonWork);
  ASSERT_TRUE(routed);
  EXPECT_EQ(routed->status, 200) << routed->body;
  EXPECT_EQ(Sim().Device(rx).groupId, Sim().Device(tx).groupId);
  const auto status = c.Get("/api/v1/devices/" + Hex(kTx + 1) + "/status");
  ASSERT_TRUE(status);
  EXPECT_EQ(status->status, 200) << status->body;
  int listings = 0;
  for (bool running = true; running;) {
    const json devices = Body(c.Get("/api/v1/devices"));
    const json routes = Body(c.Get("/api/v1/routes"));
    running = Body(c.Get("/api/v1/scan"))["state"] == "running";
    // Whole, whichever scan they come from.
    EXPECT_EQ(devices["devices"].size(), kTx + kRx) << devices.dump();
    EXPECT_EQ(routes["routes"].size(), kRx) << routes.dump();
    if (!running) break;
    EXPECT_EQ(devices["takenAt"], before["takenAt"]);
    EXPECT_EQ(routes["takenAt"], before["takenAt"]);
    EXPECT_GE(devices["generation"].get<uint64_t>(), generation);
    ++listings;
  }
  EXPECT_GT(listings, 0);

  const json done = Body(c.Get("/api/v1/scan"));
  EXPECT_EQ(done["state"], "done");
  EXPECT_EQ(done["id"], scan["id"]);
  EXPECT_EQ(done["tx"], kTx);
  EXPECT_EQ(done["rx"], kRx);
  const json after = Body(c.Get("/api/v1/devices"));
  EXPECT_EQ(after["devices"].size(), kTx + kRx);
  EXPECT_EQ(after["generation"], done["generation"]);
  EXPECT_GT(after["generation"].get<uint64_t>(), generation);
  EXPECT_NE(after["takenAt"], before["takenAt"]);
  // The route made during the scan is in the new lists.
  const json routes = Body(c.Get("/api/v1/routes"));
  for (const json& r : routes["routes"]) {
    if (r["rx"] == Hex(rx)) {
      EXPECT_EQ(r["tx"], Hex(tx));
    }
  }
}

TEST_F(ApiTest, AnswersARouteTakesInDuringAScanStayInTheScan) {
  // Two receivers answer late: their answers to a one-round scan's query arrive while a route
  // to one of them waits for its own answers in the scan's pause, and must still be listed.
  const size_t late = kTx, routed = kTx + 1;
  const ::lumetra::testing::ScopedReplyTiming realWait({});  // answers later than the short wait
  Sim().SetFaults(late, {.delayMs = 300});
  Sim().SetFaults(routed, {.delayMs = 600});
  struct Restore {
    ~Restore() {
      Sim().SetFaults(kTx, {});
      Sim().SetFaults(kTx + 1, {});
    }
  } restore;
  const size_t tx = Sim().Device(routed).groupId == Sim().Device(0).groupId ? 1 : 0;
  ASSERT_EQ(service_->Scan(0, false).status, 202);
  const ApiReply route = service_->RouteReceiver(Hex(routed), Hex(tx));
  EXPECT_EQ(route.status, 200) << route.body.dump();
  EXPECT_EQ(Sim().Device(routed).groupId, Sim().Device(tx).groupId);
  ASSERT_TRUE(PollUntil([] { return service_->ScanState().body["state"] == "done"; }));
  const json scan = service_->ScanState().body;
  EXPECT_EQ(scan["tx"], kTx) << scan.dump();
  EXPECT_EQ(scan["rx"], kRx) << scan.dump();
  const auto snapshot = service_->Snapshot();
  for (const size_t device : {late, routed}) {
    const DeviceInfo* listed = snapshot->Find(Mac(device));
    ASSERT_NE(listed, nullptr) << Hex(device);
    EXPECT_EQ(listed->groupId, Sim().Device(device).groupId);
  }
}

TEST_F(ApiTest, AScanThatIsAskedForTwiceWhileWaitingRunsOnce) {
  // The first scan runs; the second waits and is shared by the third request.
  const ApiReply first = service_->Scan(0, false);
  ASSERT_TRUE(PollUntil([] { return service_->ScanState().body["state"] == "running"; }));
  const ApiReply second = service_->Scan(0, false);
  const ApiReply third = service_->Scan(0, false);
  ASSERT_EQ(first.status, 202);
  EXPECT_NE(second.body["id"], first.body["id"]);
  EXPECT_EQ(third.body["id"], second.body["id"]);
  const ApiReply waited = service_->Scan(0, true);
  EXPECT_EQ(waited.status, 200) << waited.body.dump();
  EXPECT_EQ(waited.body["id"], second.body["id"]);
  EXPECT_EQ(waited.body["state"], "done");
  EXPECT_EQ(waited.body["tx"], kTx);
  EXPECT_EQ(waited.body["rx"], kRx);
}

TEST_F(ApiTest, RoutesReadTheReceiversChannelFromTheDevice) {
  auto c = Client();
  const size_t rx = kTx + 2;
  const int32_t kSet = kCmdBroadcastSetGroupId, kGet = kCmdBroadcastGetGroupId;
  const uint16_t channelA = Sim().Device(0).groupId, channelB = Sim().Device(1).groupId;
  ASSERT_NE(channelA, channelB);
  const auto route = [&](size_t tx, bool force = false) {
    const auto r = c.Post("/api/v1/routes", RouteJson(Hex(rx), Hex(tx), force), kJsonWork);
    EXPECT_TRUE(r);
    EXPECT_EQ(r ? r->status : 0, 200) << (r ? r->body : "");
    return r ? Body(r) : json();
  };
  route(0);
  ASSERT_EQ(Sim().Device(rx).groupId, channelA);

  struct Case {
    const char* what;
    uint16_t deviceOn;  // where the receiver is put behind lumetrad's back
    bool force;
    const char* outcome;
    size_t sets;  // channel sets the receiver gets
  };
  const Case cases[] = {
      {"moved away behind lumetrad's back: sent", channelB, false, "done", 1},
      {"on the channel: nothing sent", channelA, false, "already", 0},
      {"on the channel, forced: sent", channelA, true, "done", 1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Sim().UpdateDevice(rx, [&](devsim::DeviceState& d) { d.groupId = k.deviceOn; });
    Sim().ClearRequests();
    const json answer = route(0, k.force);
    EXPECT_EQ(answer["outcome"], k.outcome) << answer.dump();
    EXPECT_EQ(Sim().Device(rx).groupId, channelA);
    EXPECT_EQ(TakenBy(rx, kSet), k.sets);
    EXPECT_EQ(TakenBy(rx, kGet), k.force ? 0u : 1u);
  }

  // The lists follow what the device said, without a scan: the receiver was on B behind
  // lumetrad's back and is found on A by the read.
  route(1);
  const uint64_t generation = Body(c.Get("/api/v1/routes"))["generation"];
  Sim().UpdateDevice(rx, [&](devsim::DeviceState& d) { d.groupId = channelA; });
  EXPECT_EQ(route(0)["outcome"], "already");
  const json routes = Body(c.Get("/api/v1/routes"));
  EXPECT_GT(routes["generation"].get<uint64_t>(), generation);
  for (const json& r : routes["routes"]) {
    if (r["rx"] == Hex(rx)) {
      EXPECT_EQ(r["tx"], Hex(0));
    }
  }
}

TEST_F(ApiTest, StatusAfterDevicesSwappedAddressesAsksForARescan) {
  auto c = Client();
  const size_t a = kTx, b = kTx + 1;
  const std::string macA = Hex(a), macB = Hex(b);
  const auto swap = [&] {
    const MacAddress ma = Mac(a), mb = Mac(b);
    Sim().UpdateDevice(a, [&](devsim::DeviceState& d) { d.mac = mb; });
    Sim().UpdateDevice(b, [&](devsim::DeviceState& d) { d.mac = ma; });
  };
  swap();
  struct Restore {
    std::function<void()> swap;
    ~Restore() {
      swap();
      service_->Scan(0);
    }
  } restore{swap};

  for (const std::string& mac : {macA, macB}) {
    const auto r = c.Get("/api/v1/devices/" + mac + "/status");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 409) << r->body;
    EXPECT_EQ(Body(r)["code"], "rescan");
    EXPECT_NE(Body(r)["error"].get<std::string>().find(mac == macA ? macB : macA),
              std::string::npos)
        << r->body;
  }
  // Scanned again, each is found at its new address.
  ASSERT_EQ(service_->Scan(0).status, 200);
  for (const std::string& mac : {macA, macB}) {
    const auto r = c.Get("/api/v1/devices/" + mac + "/status");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(Body(r)["mac"], mac);
  }
}

// A service of its own with a small queue and a short deadline, whose worker a slow receiver
// keeps busy.
class SlowWorkerTest : public ApiTest {
 protected:
  static constexpr size_t kSlowRx = kTx;
  static constexpr int kDelayMs = 400;  // each of the route's two exchanges

  void SetUp() override { Sim().SetFaults(kSlowRx, {.delayMs = kDelayMs}); }
  void TearDown() override { Sim().SetFaults(kSlowRx, {}); }

  // The slow receiver answers later than the suite's short wait.
  const ::lumetra::testing::ScopedReplyTiming realWait_{{}};

  struct Own {
    std::unique_ptr<DeviceService> service;
    std::unique_ptr<ApiServer> server;
  };
  static Own Start(ServiceSettings settings) {
    Own own;
    own.service = std::make_unique<DeviceService>(settings);
    own.service->Scan(0);
    own.server = std::make_unique<ApiServer>(*own.service, ServerConfig{});
    std::string error;
    EXPECT_TRUE(own.server->Bind("127.0.0.1", 0, &error)) << error;
    own.server->Start();
    return own;
  }

  // Routes the slow receiver away from where it is, on a thread; the worker is busy with it
  // once this returns.
  static std::thread BusyWorker(const Own& own, int& status) {
    const size_t tx = Sim().Device(kSlowRx).groupId == Sim().Device(0).groupId ? 1 : 0;
    std::thread t([&own, &status, tx] {
      auto c = Client(*own.server);
      const auto r = c.Post("/api/v1/routes", RouteJson(Hex(kSlowRx), Hex(tx)), kJsonWork);
      status = r ? r->status : -1;
    });
    EXPECT_TRUE(PollUntil([&] { return TakenBy(kSlowRx, kCmdBroadcastGetGroupId) > 0; }));
    return t;
  }
};

TEST_F(SlowWorkerTest, AFullQueueAnswers503WithRetryAfter) {
  Own own = Start({.queueBound = 1});
  Sim().ClearRequests();
  int busyStatus = 0, queuedStatus = 0;
  std::thread busy = BusyWorker(own, busyStatus);
  std::thread queued([&] {
    auto c = Client(*own.server);
    const auto r = c.Get("/api/v1/devices/" + Hex(kTx + 1) + "/status");
    queuedStatus = r ? r->status : -1;
  });
  ASSERT_TRUE(PollUntil([&] { return own.service->WaitingJobs() == 1; }));
  auto c = Client(*own.server);
  for (const bool post : {false, true}) {
    SCOPED_TRACE(post ? "route" : "status");
    const auto r = post ? c.Post("/api/v1/routes", RouteJson(Hex(kTx + 2), Hex(0)), kJsonWork)
                        : c.Get("/api/v1/devices/" + Hex(kTx + 2) + "/status");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 503) << r->body;
    EXPECT_EQ(Body(r)["code"], "busy");
    EXPECT_EQ(r->get_header_value("Retry-After"), "1");
  }
  const auto scan = c.Post("/api/v1/scan", "{}", kJsonWork);
  ASSERT_TRUE(scan);
  EXPECT_EQ(scan->status, 503);
  // Listings do not queue.
  const auto listed = c.Get("/api/v1/devices");
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->status, 200);
  EXPECT_EQ(Body(listed)["devices"].size(), kTx + kRx);
  busy.join();
  queued.join();
  EXPECT_EQ(busyStatus, 200);
  EXPECT_EQ(queuedStatus, 200);
  EXPECT_EQ(TakenBy(kTx + 2, kCmdBroadcastGetGroupId), 0u);
}

TEST_F(SlowWorkerTest, AWaitPastTheDeadlineIs504AndNothingIsSent) {
  Own own = Start({.deadline = milliseconds(150)});
  Sim().ClearRequests();
  int busyStatus = 0;
  std::thread busy = BusyWorker(own, busyStatus);
  const size_t rx = kTx + 2;
  const uint16_t before = Sim().Device(rx).groupId;
  const size_t tx = before == Sim().Device(0).groupId ? 1 : 0;
  auto c = Client(*own.server);
  const auto start = std::chrono::steady_clock::now();
  const auto r = c.Post("/api/v1/routes", RouteJson(Hex(rx), Hex(tx)), kJsonWork);
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 504) << r->body;
  EXPECT_EQ(Body(r)["code"], "deadline");
  // It answered at its deadline, not once the worker was free.
  EXPECT_LT(waited, milliseconds(2 * kDelayMs));
  busy.join();
  EXPECT_EQ(busyStatus, 200);
  // The late route was dropped: the worker, free now, sent it nothing.
  std::this_thread::sleep_for(milliseconds(50));
  EXPECT_EQ(Sim().Device(rx).groupId, before);
  EXPECT_EQ(TakenBy(rx, kCmdBroadcastGetGroupId), 0u);
  EXPECT_EQ(TakenBy(rx, kCmdBroadcastSetGroupId), 0u);
}

TEST_F(ApiTest, StoppingAnswersWaitingJobsAndJoinsTheWorker) {
  auto service = std::make_unique<DeviceService>();
  service->Scan(0, false);  // runs
  service->Scan(1, false);  // waits
  const auto start = std::chrono::steady_clock::now();
  service->Stop();  // the running scan stops at its next look
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  const ApiReply after = service->Status(Hex(kTx));
  EXPECT_EQ(after.status, 503);
  EXPECT_EQ(after.body["code"], "busy");
  service.reset();
  service_->Scan(0);  // the registry as the suite's other tests expect it
}

}  // namespace
}  // namespace lumetra::api::testing
