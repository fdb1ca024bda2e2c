// GET /api/v1/events against the simulator: what one client does, another is told, pushed as
// it happens; reconnecting clients get what they missed; streams are bounded and end with the
// server.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "api/event_log.h"
#include "api_fixture.h"
#include "event_reader.h"

namespace lumetra::api::testing {
namespace {

using namespace std::chrono_literals;

constexpr char kEventJson[] = "application/json";

class EventStreamTest : public ApiTest {
 protected:
  static bool Is(const json& value, const std::string& text) {
    return value.is_string() && value.get<std::string>() == text;
  }
};

TEST_F(EventStreamTest, ARouteIsToldToAnotherClient) {
  EventReader reader(server_->port());
  ASSERT_TRUE(reader.WaitConnected());
  EXPECT_EQ(reader.Status(), 200);
  EXPECT_EQ(reader.ContentType().rfind("text/event-stream", 0), 0u) << reader.ContentType();

  const size_t rx = kTx;
  const size_t tx = OtherTx(rx);
  auto c = Client();
  const auto r =
      c.Post("/api/v1/routes", json({{"rx", Hex(rx)}, {"tx", Hex(tx)}}).dump(), kEventJson);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;

  const auto route = reader.WaitFor("route", [&](const json& d) { return Is(d["rx"], Hex(rx)); });
  ASSERT_TRUE(route) << reader.Raw();
  EXPECT_EQ(route->data["tx"], Hex(tx));
  EXPECT_EQ(route->data["channel"], Sim().Device(tx).groupId);
  EXPECT_EQ(route->data["generation"], Body(c.Get("/api/v1/routes"))["generation"]);
  const auto changed = reader.WaitFor(
      "device.changed", [&](const json& d) { return Is(d["device"]["mac"], Hex(rx)); });
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed->data["device"]["channel"], Sim().Device(tx).groupId);
  EXPECT_NE(changed->data["before"]["channel"], changed->data["device"]["channel"]);

  // The same route again changes nothing, so nothing is told.
  const uint64_t last = reader.Events().back().id;
  ASSERT_EQ(
      c.Post("/api/v1/routes", json({{"rx", Hex(rx)}, {"tx", Hex(tx)}}).dump(), kEventJson)->status,
      200);
  EXPECT_FALSE(reader.WaitFor("route", {}, last, 300ms));
}

TEST_F(EventStreamTest, FailedRoutesTellNothing) {
  EventReader reader(server_->port());
  ASSERT_TRUE(reader.WaitConnected());
  const size_t rx = kTx + 1;
  struct Case {
    const char* what;
    devsim::DeviceFaults faults;
    int status;
  };
  const Case cases[] = {
      {"silent receiver", {.silent = true}, 504},
      {"refusing receiver", {.replyIdOverride = 0xFFFE}, 502},
  };
  auto c = Client();
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Sim().SetFaults(rx, k.faults);
    const auto r = c.Post("/api/v1/routes",
                          json({{"rx", Hex(rx)}, {"tx", Hex(OtherTx(rx))}}).dump(), kEventJson);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, k.status) << r->body;
  }
  Sim().SetFaults(rx, {});
  EXPECT_FALSE(reader.WaitFor("route", {}, 0, 300ms));
  EXPECT_FALSE(reader.WaitFor("device.changed", {}, 0, 0ms));
}

TEST_F(EventStreamTest, ScansAreToldWithTheirGeneration) {
  EventReader reader(server_->port());
  ASSERT_TRUE(reader.WaitConnected());
  // In the process: over HTTP a scan lasts a second at least.
  const ApiReply r = service_->Scan(0);
  ASSERT_EQ(r.status, 200) << r.body;
  const json& scan = r.body;
  const auto started =
      reader.WaitFor("scan.started", [&](const json& d) { return d["id"] == scan["id"]; });
  const auto finished =
      reader.WaitFor("scan.finished", [&](const json& d) { return d["id"] == scan["id"]; });
  ASSERT_TRUE(started);
  ASSERT_TRUE(finished);
  EXPECT_LT(started->id, finished->id);
  EXPECT_EQ(finished->data["generation"], scan["generation"]);
  EXPECT_EQ(finished->data["tx"], kTx);
  EXPECT_EQ(finished->data["rx"], kRx);
}

// A device that stops answering is gone after the next scan, and appears again after it
// answers; a receiver whose device id was changed behind lumetrad's back is changed.
TEST_F(EventStreamTest, ScansTellDevicesThatAppearChangeAndGo) {
  const size_t rx = kTx + 2;
  ASSERT_EQ(service_->Scan(0).status, 200);
  EventReader reader(server_->port());
  ASSERT_TRUE(reader.WaitConnected());
  const auto mine = [&](const json& d) { return Is(d["device"]["mac"], Hex(rx)); };

  Sim().SetFaults(rx, {.silent = true});
  ASSERT_EQ(service_->Scan(0).status, 200);
  const auto gone = reader.WaitFor("device.gone", mine);
  ASSERT_TRUE(gone) << reader.Raw();
  EXPECT_EQ(gone->data["device"]["kind"], "rx");

  Sim().SetFaults(rx, {});
  ASSERT_EQ(service_->Scan(0).status, 200);
  const auto appeared = reader.WaitFor("device.appeared", mine, gone->id);
  ASSERT_TRUE(appeared) << reader.Raw();
  EXPECT_EQ(appeared->data["device"]["channel"], Sim().Device(rx).groupId);

  Sim().UpdateDevice(rx, [](devsim::DeviceState& d) { d.deviceId = (d.deviceId + 1) % 256; });
  ASSERT_EQ(service_->Scan(0).status, 200);
  const auto changed = reader.WaitFor("device.changed", mine, appeared->id);
  ASSERT_TRUE(changed) << reader.Raw();
  EXPECT_EQ(changed->data["device"]["deviceId"], Sim().Device(rx).deviceId);
  // Only that receiver changed.
  for (const SseEvent& e : reader.Events()) {
    if (e.type.rfind("device.", 0) == 0) {
      EXPECT_TRUE(mine(e.data)) << e.data;
    }
  }
}

// Reconnecting with Last-Event-ID: the missed events from the backlog, in order; a "resync"
// when they have left it or the id is not this server's.
TEST_F(EventStreamTest, ReconnectingClientsGetWhatTheyMissed) {
  struct Case {
    const char* lastId;
    std::vector<uint64_t> ids;  // the first events told
    const char* firstType;
  };
  const Case cases[] = {
      {"8", {9, 10}, "test"}, {"6", {7, 8, 9, 10}, "test"},
      {"5", {10}, "resync"},                           // 6 has left the backlog of 4
      {"0", {10}, "resync"},  {"99", {10}, "resync"},  // from before a restart
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.lastId);
    // Events 1 to 10, of which the last 4 are kept.
    auto log = std::make_shared<EventLog>(4);
    for (int i = 1; i <= 10; ++i) log->Add("test", {{"n", i}});
    ServerConfig config;
    config.events = log;
    auto server = StartServer(config);
    ASSERT_TRUE(server);
    EventReader reader(server->port(), {{"Last-Event-ID", k.lastId}});
    reader.WaitUntil([&] { return reader.Events().size() >= k.ids.size(); });
    const auto events = reader.Events();
    ASSERT_GE(events.size(), k.ids.size()) << reader.Raw();
    for (size_t i = 0; i < k.ids.size(); ++i) EXPECT_EQ(events[i].id, k.ids[i]);
    EXPECT_EQ(events[0].type, k.firstType);
    // Live events follow.
    const uint64_t next = log->Add("test", {{"n", "live"}});
    const auto live = reader.WaitFor("test", [](const json& d) { return Is(d["n"], "live"); });
    ASSERT_TRUE(live);
    EXPECT_EQ(live->id, next);
  }

  auto c = Client();
  const auto bad = c.Get("/api/v1/events", {{"Last-Event-ID", "ten"}});
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400) << bad->body;
  EXPECT_EQ(Body(bad)["code"], "bad_last_event_id");
}

// A stream outlives the idle close of its connection, with heartbeats while nothing happens;
// it counts toward the connection limits, the streams have their own bound, and a client that
// goes gives its place back.
TEST_F(EventStreamTest, StreamsAreExemptFromIdleCloseButBounded) {
  auto log = std::make_shared<EventLog>();
  ServerConfig config;
  config.events = log;
  config.connections.idle = 200ms;
  config.connections.perAddress = 3;
  config.eventStreams = {.heartbeat = 100ms, .maxStreams = 2};
  auto server = StartServer(config);
  ASSERT_TRUE(server);

  auto first = std::make_unique<EventReader>(server->port());
  EventReader second(server->port());
  ASSERT_TRUE(first->WaitConnected());
  ASSERT_TRUE(second.WaitConnected());
  EXPECT_EQ(server->OpenEventStreams(), 2u);
  // Beyond the streams' bound.
  EventReader third(server->port());
  ASSERT_TRUE(third.WaitUntil([&] { return third.Ended(); }));
  EXPECT_EQ(third.Status(), 503);
  EXPECT_NE(third.Raw().find("too_many_streams"), std::string::npos) << third.Raw();

  // Well past the idle time: still open, heartbeats came, and an event still arrives.
  std::this_thread::sleep_for(700ms);
  EXPECT_FALSE(first->Ended());
  EXPECT_GE(first->Heartbeats(), 3u);
  log->Add("test", {{"n", 1}});
  EXPECT_TRUE(first->WaitFor("test"));
  EXPECT_TRUE(second.WaitFor("test"));

  // The two streams and one request fill the per-address limit of 3: a fourth connection
  // from this address is turned away.
  auto c = Client(*server);
  c.set_keep_alive(true);
  ASSERT_EQ(c.Get("/api/v1/health")->status, 200);  // c keeps its connection open
  auto d = Client(*server);
  const auto refused = d.Get("/api/v1/health");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 503);

  // A client that goes frees its stream.
  first->Close();
  first.reset();
  const auto until = std::chrono::steady_clock::now() + 3s;
  while (server->OpenEventStreams() != 1 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(20ms);
  }
  EXPECT_EQ(server->OpenEventStreams(), 1u);
}

TEST_F(EventStreamTest, StreamsEndWhenTheServerStops) {
  auto server = StartServer({});
  ASSERT_TRUE(server);
  EventReader a(server->port());
  EventReader b(server->port());
  ASSERT_TRUE(a.WaitConnected());
  ASSERT_TRUE(b.WaitConnected());
  const auto start = std::chrono::steady_clock::now();
  server->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1500ms);
  EXPECT_TRUE(a.WaitUntil([&] { return a.Ended(); }, 2s));
  EXPECT_TRUE(b.WaitUntil([&] { return b.Ended(); }, 2s));
}

// The browser rules and the token hold for the stream as for every endpoint; the token goes
// only in an Authorization header.
TEST_F(EventStreamTest, TokenAndOriginRulesApply) {
  const std::string token = "an-event-stream-token-0123";
  ServerConfig config;
  config.token = token;
  auto server = StartServer(config);
  ASSERT_TRUE(server);
  const std::string own = "http://127.0.0.1:" + std::to_string(server->port());
  struct Case {
    const char* what;
    httplib::Headers headers;
    int status;
  };
  const Case cases[] = {
      {"no token", {}, 401},
      {"wrong token", {{"Authorization", "Bearer not-the-token-at-all-x"}}, 401},
      {"token as a cookie", {{"Cookie", "token=" + token}}, 401},
      {"foreign page",
       {{"Authorization", "Bearer " + token}, {"Origin", "http://evil.example"}},
       403},
      {"bearer token", {{"Authorization", "Bearer " + token}}, 200},
      {"own page", {{"Authorization", "Bearer " + token}, {"Origin", own}}, 200},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    EventReader reader(server->port(), k.headers);
    ASSERT_TRUE(reader.WaitUntil([&] { return reader.Status() != 0 || reader.Ended(); }));
    EXPECT_EQ(reader.Status(), k.status) << reader.Raw();
  }
  auto c = Client(*server);
  const auto byQuery = c.Get("/api/v1/events?token=" + token);
  ASSERT_TRUE(byQuery);
  EXPECT_EQ(byQuery->status, 401);
}

}  // namespace
}  // namespace lumetra::api::testing
