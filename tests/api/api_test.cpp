// The HTTP API against simulated devices through a real HTTP client: listings, routing,
// modes, status, and every error status a client can meet.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "api/access_policy.h"
#include "api_fixture.h"
#include "modes/device_row.h"
#include "modes/mode_file.h"

namespace lumetra::api::testing {
namespace {

// Drives the server over real HTTP and checks each change twice, in the reply and on the simulated
// device behind it. Network, service and server are static members that the fixture sets up once
// per suite, so a channel moved by one test is still moved in the next. Tests therefore read the
// current groupId from Sim() instead of assuming a start value, and injected faults and device
// names are put back for the tests that follow. The AccessPolicyTest cases at the end call the
// policy functions directly and use neither network nor server.
constexpr char kJson[] = "application/json";

TEST_F(ApiTest, DevicesAndRoutesShowTheScannedNetwork) {
  auto c = Client();
  const json devices = Body(c.Get("/api/v1/devices"));
  ASSERT_EQ(devices["devices"].size(), kTx + kRx) << devices.dump();
  // Simulated devices are numbered transmitters first: with kTx = 2 and kRx = 3, indexes 0 and 1
  // are transmitters and 2 to 4 are receivers. The other tests rely on the same numbering when
  // they use kTx as the first receiver.
  for (size_t i = 0; i < kTx + kRx; ++i) {
    const devsim::DeviceState d = Sim().Device(i);
    // Entries are matched by MAC, so the order of the listing does not matter. Without this flag a
    // device missing from the listing would skip every check in the inner loop and pass unnoticed.
    bool found = false;
    for (const json& e : devices["devices"]) {
      if (e["mac"] != Hex(i)) continue;
      found = true;
      EXPECT_EQ(e["kind"], i < kTx ? "tx" : "rx");
      EXPECT_EQ(e["ip"], FormatIpv4(d.address));
      EXPECT_EQ(e["channel"], d.groupId);
      EXPECT_EQ(e["deviceId"], d.deviceId);
      EXPECT_TRUE(e["name"].is_string());
    }
    EXPECT_TRUE(found) << Hex(i);
  }

  const json routes = Body(c.Get("/api/v1/routes"));
  // One row per receiver, also for a receiver that has no transmitter.
  ASSERT_EQ(routes["routes"].size(), kRx);
  for (const json& r : routes["routes"]) {
    // The transmitter named is the one on the receiver's channel, or none.
    const json& tx = r["tx"];
    // A receiver may sit on a channel that no transmitter uses. Then both the transmitter and its
    // name must be null, and there is no channel left to compare.
    if (tx.is_null()) {
      EXPECT_TRUE(r["txName"].is_null());
      continue;
    }
    // Stays false if the MAC is not in the device listing at all, if it belongs to a receiver, or
    // if that transmitter is on another channel, so one check covers all three.
    bool onChannel = false;
    for (const json& e : devices["devices"]) {
      if (e["mac"] == tx) onChannel = e["kind"] == "tx" && e["channel"] == r["channel"];
    }
    EXPECT_TRUE(onChannel) << r.dump();
  }
}

// A listing goes gzip-compressed (written once per snapshot) to a client that takes gzip, also
// one that names brotli first; a large answer is never left to brotli; a client that names no
// coding gets the plain text.
TEST_F(ApiTest, AnswersGoInTheCodingTheClientTakes) {
  auto plain = Client();
  auto raw = Client();
  // With decompression off, httplib hands over the body bytes as they were sent. The other client
  // decodes them, so the two together show both the coding and the content.
  raw.set_decompress(false);
  struct Case {
    const char* path;
    const char* acceptEncoding;
    const char* coding;  // Content-Encoding of the answer
  };
  // Coding names are matched in any case, as the third row shows. In the last row q=0 rules gzip
  // out and brotli is not used for this answer, so plain text is all that is left.
  const Case cases[] = {
      {"/api/v1/devices", "br, gzip", "gzip"},
      {"/api/v1/devices", "gzip, deflate, br, zstd", "gzip"},
      {"/api/v1/routes", "BR, GZip", "gzip"},
      {"/api/v1/devices", "identity", ""},
      {"/api/v1/openapi.json", "br, gzip", "gzip"},  // large: never brotli
      {"/api/v1/openapi.json", "br", ""},
      {"/api/v1/openapi.json", "br;q=1, gzip;q=0", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.path) + " with " + k.acceptEncoding);
    const httplib::Result expected = plain.Get(k.path);
    ASSERT_TRUE(expected);
    EXPECT_EQ(expected->get_header_value("Content-Encoding"), "");
    // The plain answer is the yardstick for the two comparisons below, so the case stops here if
    // it is not valid JSON.
    ASSERT_TRUE(json::accept(expected->body));

    const httplib::Result coded = raw.Get(k.path, {{"Accept-Encoding", k.acceptEncoding}});
    ASSERT_TRUE(coded);
    EXPECT_EQ(coded->status, 200);
    EXPECT_EQ(coded->get_header_value("Content-Encoding"), k.coding);
    EXPECT_EQ(coded->get_header_value("Content-Type"), "application/json");
    // A header set once by a handler and added again on the way out would still give the right
    // value above, so the count is checked too.
    EXPECT_EQ(coded->get_header_value_count("Content-Type"), 1u);
    // Expected on the uncoded answers as well: a cache that stored one of them must know that
    // another Accept-Encoding can get other bytes.
    EXPECT_EQ(coded->get_header_value("Vary"), "Accept-Encoding");
    if (*k.coding == '\0') {
      EXPECT_EQ(coded->body, expected->body);
      continue;
    }
    // Shows that the bytes were really coded and that Content-Encoding is not just a label on
    // plain text.
    EXPECT_NE(coded->body, expected->body);
    // The library's own reader decodes it to the same JSON.
    const httplib::Result decoded = plain.Get(k.path, {{"Accept-Encoding", k.acceptEncoding}});
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->body, expected->body);
  }
  // A HEAD of a gzip listing says its length and sends no body.
  const httplib::Result head = raw.Head("/api/v1/devices", {{"Accept-Encoding", "gzip"}});
  ASSERT_TRUE(head);
  EXPECT_EQ(head->get_header_value("Content-Encoding"), "gzip");
  EXPECT_TRUE(head->body.empty());
}

TEST_F(ApiTest, RoutingChangesTheReceiverAndTheRouteList) {
  auto c = Client();
  const size_t rx = kTx;  // the first receiver
  // Routed to each transmitter in turn: the device takes the channel, the list shows the route.
  for (const size_t tx : {size_t{0}, size_t{1}}) {
    // Where the two transmitters have different channels, at least one of the two rounds is a real
    // change, whatever channel an earlier test left the receiver on.
    const json request = {{"rx", Hex(rx)}, {"tx", Hex(tx)}};
    const auto r = c.Post("/api/v1/routes", request.dump(), kJson);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    // Read from the simulated device straight after the reply, so a 200 has to mean that the
    // device has already taken the channel.
    EXPECT_EQ(Sim().Device(rx).groupId, Sim().Device(tx).groupId);
    const json routes = Body(c.Get("/api/v1/routes"));
    for (const json& route : routes["routes"]) {
      // Only this receiver's row is checked; the others may be on any channel.
      if (route["rx"] == Hex(rx)) {
        EXPECT_EQ(route["tx"], Hex(tx));
      }
    }
    // The same route again is no error.
    const auto again = c.Post("/api/v1/routes", request.dump(), kJson);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200);
    // The outcome tells a client that nothing had to change, while the status stays 200 so that
    // repeating a request is harmless.
    EXPECT_EQ(Body(again)["outcome"], "already");
  }
  // By channel number.
  const int channel = Sim().Device(0).groupId;
  // The loop ended on transmitter 1, so going to transmitter 0's channel is a change again. Here
  // tx is a JSON number, which is read as a channel; the string form above names a device.
  const auto byChannel =
      c.Post("/api/v1/routes", json({{"rx", Hex(rx)}, {"tx", channel}}).dump(), kJson);
  ASSERT_TRUE(byChannel);
  EXPECT_EQ(byChannel->status, 200) << byChannel->body;
  EXPECT_EQ(Sim().Device(rx).groupId, channel);
}

TEST_F(ApiTest, DeviceFailuresHaveTheirStatus) {
  auto c = Client();
  const size_t rx = kTx + 1;
  struct Case {
    const char* what;
    devsim::DeviceFaults faults;
    int status;
    const char* outcome;
  };
  // The server stands between client and device like a gateway: 504 when the device gives no
  // answer, 502 when it answers with something that is not a success.
  const Case cases[] = {
      {"silent receiver", {.silent = true}, 504, "silent"},
      {"error reply", {.replyIdOverride = 0xFFFE}, 502, "refused"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Sim().SetFaults(rx, k.faults);
    // A transmitter on another channel, so a request is sent.
    const size_t tx = Sim().Device(0).groupId == Sim().Device(rx).groupId ? 1 : 0;
    // The receiver must be asked for a channel it is not on. For its present channel the outcome
    // would be "already" and the fault might never be met.
    const auto r = c.Post("/api/v1/routes", json({{"rx", Hex(rx)}, {"tx", Hex(tx)}}).dump(), kJson);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, k.status) << r->body;
    EXPECT_EQ(Body(r)["outcome"], k.outcome);
    EXPECT_TRUE(Body(r)["error"].is_string());

    // Reading the status talks to the same failing device and must map the failure to the same
    // HTTP status as routing does.
    const auto status = c.Get("/api/v1/devices/" + Hex(rx) + "/status");
    ASSERT_TRUE(status);
    EXPECT_EQ(status->status, k.status) << status->body;
  }
  // The simulated devices outlive this test, so the faults are cleared. The read that follows also
  // shows that earlier failures are not held against a device that answers again.
  Sim().SetFaults(rx, {});
  const auto ok = c.Get("/api/v1/devices/" + Hex(rx) + "/status");
  ASSERT_TRUE(ok);
  ASSERT_EQ(ok->status, 200) << ok->body;
  const json s = Body(ok);
  EXPECT_EQ(s["mac"], Hex(rx));
  // Only the types are checked from here on, as the values depend on what the simulation reports.
  EXPECT_TRUE(s["link"].is_boolean());
  EXPECT_TRUE(s["videoLock"].is_boolean());
  EXPECT_TRUE(s["hdcp"].is_number_integer());
}

// Everything a client can send wrong, and what it gets back: always a JSON error.
TEST_F(ApiTest, BadRequestsGetClearErrors) {
  auto c = Client();
  struct Case {
    const char* method;
    std::string path;
    std::string body;
    int status;
  };
  // A receiver that exists, so that in the rows using it the fault lies in the other field.
  const std::string rx = Hex(kTx);
  // Wrong shape or type gives 400; a well-formed request for something that does not exist gives
  // 404, as with channel 65000. The twenty-digit number is beyond 64 bits, and nlohmann parses it
  // as a floating-point value, so the range check has to cope with that. The last body has no tx
  // either, yet expects 413 and not 400: size is judged before the fields.
  const Case cases[] = {
      {"POST", "/api/v1/routes", "{\"rx\": ", 400},
      {"POST", "/api/v1/routes", "[1, 2]", 400},
      {"POST", "/api/v1/routes", "\"rx\"", 400},
      {"POST", "/api/v1/routes", "{}", 400},
      {"POST", "/api/v1/routes", "{\"rx\": 5, \"tx\": \"1\"}", 400},
      {"POST", "/api/v1/routes", "{\"rx\": \"" + rx + "\"}", 400},
      {"POST", "/api/v1/routes", "{\"rx\": \"" + rx + "\", \"tx\": true}", 400},
      {"POST", "/api/v1/routes", "{\"rx\": \"" + rx + "\", \"tx\": -1}", 400},
      {"POST", "/api/v1/routes", "{\"rx\": \"\xff\xfe\", \"tx\": \"1\"}", 400},
      {"POST", "/api/v1/routes", "{\"rx\": \"001122334455\", \"tx\": \"1\"}", 404},
      {"POST", "/api/v1/routes", "{\"rx\": \"" + rx + "\", \"tx\": \"no such name\"}", 404},
      {"POST", "/api/v1/routes", "{\"rx\": \"" + rx + "\", \"tx\": 65000}", 404},
      {"POST", "/api/v1/scan", "{\"seconds\": 0}", 400},
      {"POST", "/api/v1/scan", "{\"wait\": 1}", 400},
      {"POST", "/api/v1/routes", "{\"rx\": \"" + rx + "\", \"tx\": 1, \"force\": \"yes\"}", 400},
      {"POST", "/api/v1/scan", "{\"seconds\": \"2\"}", 400},
      {"POST", "/api/v1/scan", "{\"seconds\": 1e9}", 400},
      {"POST", "/api/v1/scan", "{\"seconds\": 99999999999999999999}", 400},
      {"POST", "/api/v1/modes/none/apply", "{\"seconds\": -1}", 400},
      {"POST", "/api/v1/modes/no%20such%20mode/apply", "{}", 404},
      {"GET", "/api/v1/devices/not-a-mac/status", "", 400},
      {"GET", "/api/v1/devices/001122334455/status", "", 404},
      {"GET", "/api/v2/devices", "", 404},
      {"GET", "/api/v1/nothing", "", 404},
      {"DELETE", "/api/v1/routes", "", 405},
      {"POST", "/api/v1/routes", std::string(kMaxBodyBytes + 1, ' '), 413},
      {"POST", "/api/v1/routes", "{\"rx\": \"" + std::string(8000, 'a') + "\"}", 413},
  };
  for (const Case& k : cases) {
    // The body is cut to 60 characters because one row sends more than kMaxBodyBytes.
    SCOPED_TRACE(std::string(k.method) + " " + k.path + " " + k.body.substr(0, 60));
    // Any method other than GET and POST falls through to Delete, so a row with a new method needs
    // its own branch here.
    httplib::Result r = std::string(k.method) == "GET"    ? c.Get(k.path)
                        : std::string(k.method) == "POST" ? c.Post(k.path, k.body, kJson)
                                                          : c.Delete(k.path);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, k.status) << r->body;
    const json body = Body(r);
    // Body() gives a discarded value when the text is not JSON, and indexing a non-object by key
    // throws, so the shape is asserted before the fields are read.
    ASSERT_TRUE(body.is_object()) << r->body;
    EXPECT_TRUE(body["error"].is_string()) << r->body;
    EXPECT_TRUE(body["code"].is_string()) << r->body;
  }
  // The server still answers.
  const auto after = c.Get("/api/v1/devices");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
}

TEST_F(ApiTest, ModesAreListedAndApplied) {
  // A mode that puts every receiver on the second transmitter's channel.
  DeviceArray tx, rx;
  // The first argument picks the kind: 1 fills the transmitters, 0 the receivers.
  IptvGetDeviceArray(1, &tx);
  IptvGetDeviceArray(0, &rx);
  std::vector<DeviceRow> rxRows = DeviceRowsOf(rx);
  const uint16_t channel = Sim().Device(1).groupId;
  // Only receiver rows are changed. The transmitter rows go into the mode as they are, so applying
  // it must not move the channel the receivers are sent to.
  for (DeviceRow& row : rxRows) row.group = std::to_string(channel);
  // No path is given here. The fixture points LUMETRA_MODE_FILE at a file in a temporary folder
  // before the server starts, and the test needs the server to read the mode from the file written
  // here.
  const ZQ_Xml_Parse file;
  ASSERT_EQ(
      file.replaceXmlModeNode("all on one", DeviceRowList(DeviceRowsOf(tx)), DeviceRowList(rxRows)),
      ModeFileResult::kDone);

  auto c = Client();
  const json modes = Body(c.Get("/api/v1/modes"));
  ASSERT_TRUE(modes["modes"].is_array());
  EXPECT_NE(std::find(modes["modes"].begin(), modes["modes"].end(), "all on one"),
            modes["modes"].end());

  // The %20 must be decoded before the lookup, since the mode was stored with spaces in its name.
  const auto r = c.Post("/api/v1/modes/all%20on%20one/apply", "{}", kJson);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200) << r->body;
  // The reply reports on all five devices of the mode, although only receivers are given a new
  // channel.
  EXPECT_EQ(Body(r)["devices"].size(), kTx + kRx);
  for (size_t i = kTx; i < kTx + kRx; ++i) EXPECT_EQ(Sim().Device(i).groupId, channel);
  const json routes = Body(c.Get("/api/v1/routes"));
  ASSERT_EQ(routes["routes"].size(), kRx);
  for (const json& route : routes["routes"]) {
    EXPECT_EQ(route["channel"], channel);
  }
}

TEST_F(ApiTest, NamesAreDisplayTextInEveryReply) {
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  struct Named {
    size_t device;
    std::string bytes, shown;
  };
  // One replacement character stands for each bad character, not for each byte. In the second name
  // CR and LF give two, then the three bytes of U+202E, the two bytes of U+009B and the stray FF
  // give one each. Markup such as the img tag is ordinary text and stays.
  const Named named[] = {
      {0, "<img src=x>\x1B]0;t\x07\x1B[2J", "<img src=x>" + r + "]0;t" + r + r + "[2J"},
      {kTx, "Row\r\nSplit\xE2\x80\xAE\xC2\x9B\xFF", "Row" + r + r + "Split" + r + r + r},
  };
  std::vector<std::string> original;
  for (const Named& n : named) {
    original.push_back(Sim().Device(n.device).name);
    Sim().UpdateDevice(n.device, [&](devsim::DeviceState& d) { d.name = n.bytes; });
  }
  // A destructor, so that the names come back even when an ASSERT leaves the test early. It holds
  // references, so named and original must be declared before it. The scan at its end brings the
  // old names back into the listings.
  struct Restore {
    const Named (&named)[2];
    const std::vector<std::string>& original;
    ~Restore() {
      for (size_t k = 0; k < original.size(); ++k) {
        Sim().UpdateDevice(named[k].device, [&](devsim::DeviceState& d) { d.name = original[k]; });
      }
      service_->Scan(0);
    }
  } restore{named, original};
  service_->Scan(0);

  // The body holds the display text as nlohmann writes it: no control character, not even
  // escaped, no bidirectional control, valid UTF-8.
  const auto clean = [](const std::string& body) {
    EXPECT_EQ(body.find("\\u00"), std::string::npos) << body;
    EXPECT_EQ(body.find("\xE2\x80\xAE"), std::string::npos) << body;
    EXPECT_EQ(body.find("\xC2\x9B"), std::string::npos) << body;
    EXPECT_EQ(body.find('\xFF'), std::string::npos) << body;
  };
  auto c = Client();
  const auto devices = c.Get("/api/v1/devices");
  ASSERT_TRUE(devices);
  // Checked on the raw text, because parsing would turn escapes back into the characters they
  // stand for.
  clean(devices->body);
  const json listed = Body(devices);
  for (const Named& n : named) {
    bool found = false;
    for (const json& e : listed["devices"]) {
      if (e["mac"] != Hex(n.device)) continue;
      found = true;
      EXPECT_EQ(e["name"], n.shown);
    }
    EXPECT_TRUE(found) << Hex(n.device);
  }
  const auto routes = c.Get("/api/v1/routes");
  ASSERT_TRUE(routes);
  clean(routes->body);
  const json routed = Body(routes);
  for (const json& route : routed["routes"]) {
    if (route["rx"] == Hex(kTx)) {
      EXPECT_EQ(route["rxName"], named[1].shown);
    }
    if (route["tx"] == Hex(0)) {
      EXPECT_EQ(route["txName"], named[0].shown);
    }
  }

  // A transmitter is found by the name the lists show; a typed name is echoed as display text.
  const auto byName =
      c.Post("/api/v1/routes", json({{"rx", Hex(kTx)}, {"tx", named[0].shown}}).dump(), kJson);
  ASSERT_TRUE(byName);
  EXPECT_EQ(byName->status, 200) << byName->body;
  EXPECT_EQ(Sim().Device(kTx).groupId, Sim().Device(0).groupId);
  // The typed name holds an ESC and U+202E but no broken UTF-8, since dump() throws on invalid
  // UTF-8 and the request would never be sent. Each of the two comes back as one replacement
  // character.
  const auto missing = c.Post(
      "/api/v1/routes", json({{"rx", Hex(kTx)}, {"tx", "no\x1B[2J\xE2\x80\xAE"}}).dump(), kJson);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->status, 404);
  clean(missing->body);
  EXPECT_EQ(Body(missing)["tx"], "no" + r + "[2J" + r);
  EXPECT_EQ(Body(missing)["error"], "no transmitter named \"no" + r + "[2J" + r + "\"");
}

TEST_F(ApiTest, ConcurrentClientsAreServedOneDeviceRequestAtATime) {
  // A scan (which reads every reply on the shared reply socket) while other clients route and
  // ask for status: none of them may take another's answer.
  std::vector<std::thread> clients;
  // Client 0 scans, 1, 3 and 5 read a status, and 2, 4 and 6 route. The vector has its full size
  // before the first thread starts and each thread writes only its own element, so no lock is
  // needed.
  std::vector<int> statuses(7, 0);
  for (size_t i = 0; i < statuses.size(); ++i) {
    // The index is captured by value because the loop goes on while the thread runs. The rest is
    // captured by reference, which holds only because all threads are joined before the locals go
    // away.
    clients.emplace_back([&, i] {
      auto c = Client();
      // Indexes 1 to 6 give receivers 3, 4, 2, 3, 4, 2, so each receiver gets one status read and
      // one route. The routing indexes are even, so all three routes go to transmitter 0.
      const size_t rx = kTx + i % kRx;
      httplib::Result r = i == 0 ? c.Post("/api/v1/scan", "{\"seconds\": 1, \"wait\": true}", kJson)
                          : i % 2
                              ? c.Get("/api/v1/devices/" + Hex(rx) + "/status")
                              : c.Post("/api/v1/routes",
                                       json({{"rx", Hex(rx)}, {"tx", Hex(i % kTx)}}).dump(), kJson);
      // A request without any answer is stored as -1 and fails the check for 200 after the join.
      statuses[i] = r ? r->status : -1;
      if (i == 0 && r) {
        EXPECT_EQ(Body(r)["state"], "done");
        EXPECT_EQ(Body(r)["tx"], kTx);
        EXPECT_EQ(Body(r)["rx"], kRx);
      }
    });
  }
  for (std::thread& t : clients) t.join();
  for (const int s : statuses) EXPECT_EQ(s, 200);
  EXPECT_EQ(Body(Client().Get("/api/v1/devices"))["devices"].size(), kTx + kRx);
}

TEST_F(ApiTest, TokenGuardsEveryApiRequest) {
  auto guarded = StartServer({.token = "s3cret-token-0123"});
  ASSERT_NE(guarded, nullptr);
  auto c = Client(*guarded);
  struct Case {
    const char* what;
    httplib::Headers headers;
    int status;
  };
  // The wrong tokens are near misses: same length with another last digit, a prefix of the right
  // one, and the right one with a digit added. Comparing only part of the token would let one of
  // them through.
  const Case cases[] = {
      {"no header", {}, 401},
      {"wrong token", {{"Authorization", "Bearer s3cret-token-0124"}}, 401},
      {"token prefix", {{"Authorization", "Bearer s3cret-token"}}, 401},
      {"token and more", {{"Authorization", "Bearer s3cret-token-01234"}}, 401},
      {"other scheme", {{"Authorization", "Basic s3cret-token-0123"}}, 401},
      {"bare token", {{"Authorization", "s3cret-token-0123"}}, 401},
      {"right token", {{"Authorization", "Bearer s3cret-token-0123"}}, 200},
      {"scheme in any case", {{"Authorization", "bEARER s3cret-token-0123"}}, 200},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    for (const char* path : {"/api/v1/devices", "/api/v1/routes", "/api/v1/modes"}) {
      const auto r = c.Get(path, k.headers);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, k.status) << path;
      if (k.status == 401) {
        EXPECT_TRUE(Body(r)["error"].is_string());
      }
    }
    const auto post = c.Post("/api/v1/routes", k.headers, "{}", kJson);
    ASSERT_TRUE(post);
    // The empty object is not a valid route. With the right token it reaches the body check and
    // gets 400; without it the answer is 401, so the token is judged first.
    EXPECT_EQ(post->status, k.status == 401 ? 401 : 400);
    // The right token starts the count of failed tries again, so the next case is not
    // turned away for the tries of this one.
    ASSERT_EQ(c.Get("/api/v1/health", {{"Authorization", "Bearer s3cret-token-0123"}})->status,
              200);
  }
  // The panel itself is static; it asks for the token when the API refuses it.
  const auto page = c.Get("/");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
}

TEST(AccessPolicyTest, OffLoopbackNeedsATokenAndTls) {
  // Exactly 16 bytes, the shortest token accepted, so dropping one character below gives the
  // longest one refused.
  const std::string token = "0123456789abcdef";
  struct Case {
    const char* what;
    Ipv4 address;
    ListenSecurity security;
    const char* refusalNames;  // "" when the server may start
  };
  const Case cases[] = {
      {"loopback", {127, 0, 0, 1}, {}, ""},
      {"other loopback address", {127, 1, 2, 3}, {}, ""},
      {"any address, no token", {0, 0, 0, 0}, {}, "LUMETRA_API_TOKEN"},
      {"LAN address, no token", {192, 168, 1, 5}, {.tls = true}, "LUMETRA_API_TOKEN"},
      {"token over plain HTTP", {0, 0, 0, 0}, {.token = token}, "--insecure-http"},
      {"token over plain HTTP on purpose", {0, 0, 0, 0}, {token, false, true}, ""},
      {"token over TLS", {10, 1, 2, 3}, {token, true, false}, ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const std::string refusal = ListenRefusal(k.address, k.security);
    if (*k.refusalNames == '\0') {
      EXPECT_EQ(refusal, "");
    } else {
      EXPECT_NE(refusal.find(k.refusalNames), std::string::npos) << refusal;
    }
  }
  // Having no token is no error here; whether one is needed depends on the address, which
  // ListenRefusal judges.
  EXPECT_EQ(TokenRefusal(std::nullopt), "");
  EXPECT_EQ(TokenRefusal(token), "");
  EXPECT_NE(TokenRefusal("1").find("at least 16"), std::string::npos);
  EXPECT_NE(TokenRefusal(token.substr(1)).find("15 bytes"), std::string::npos);
}

TEST(AccessPolicyTest, BearerSchemeInAnyCaseThenTheExactToken) {
  struct Case {
    const char* header;
    bool matches;
  };
  // Any run of spaces or tabs may separate scheme and token, but a blank after the token counts as
  // part of it, so "abc " does not match "abc".
  const Case cases[] = {
      {"Bearer abc", true},   {"bearer abc", true},
      {"BEARER abc", true},   {"Bearer  abc", true},
      {"Bearer\tabc", true},  {"Bearer abcd", false},
      {"Bearer ab", false},   {"Bearer abc ", false},
      {"Bearer ", false},     {"Bearer", false},
      {"Bearerabc", false},   {"Basic abc", false},
      {"abc", false},         {"", false},
      {"Bearers abc", false},
  };
  for (const Case& k : cases) {
    // The quotes make leading and trailing blanks visible in a failure message.
    EXPECT_EQ(BearerMatches(k.header, "abc"), k.matches) << "\"" << k.header << "\"";
  }
}

}  // namespace
}  // namespace lumetra::api::testing
