// One device over HTTP: its record, reboot and factory reset by hardware address, and routes in
// a batch, against the simulator (a silent and a refusing device included).
#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "api_fixture.h"

namespace lumetra::api::testing {
namespace {

// Drives the device and route endpoints over HTTP and compares each answer with what the simulated
// devices hold afterwards. A test picks a receiver by its index, sends a request, then reads the
// device's state, its counters or the log of requests that reached the simulator. That log is
// cleared before a step that must send nothing. Faults set on a device and most changes to it are
// undone within the test, and a device changed directly in the simulator needs a new scan before
// the service's list agrees with it.
constexpr char kBodyType[] = "application/json";

using DeviceEndpointsTest = ApiTest;

TEST_F(DeviceEndpointsTest, OneDeviceRecord) {
  auto c = Client();
  // Receivers come after the kTx transmitters, so index kTx is the first receiver and this is the
  // second.
  const size_t rx = kTx + 1;
  const auto r = c.Get("/api/v1/devices/" + Hex(rx));
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  const json body = Body(r);
  EXPECT_EQ(body["device"]["mac"], Hex(rx));
  EXPECT_EQ(body["device"]["kind"], "rx");
  EXPECT_EQ(body["device"]["name"], Sim().Device(rx).name);
  EXPECT_EQ(body["device"]["channel"], Sim().Device(rx).groupId);
  EXPECT_EQ(body["generation"], Body(c.Get("/api/v1/devices"))["generation"]);
  // The same record as the listing's.
  const json listing = Body(c.Get("/api/v1/devices"));
  for (const json& d : listing["devices"]) {
    if (d["mac"] == Hex(rx)) {
      EXPECT_EQ(d, body["device"]);
    }
  }

  struct Case {
    std::string mac;
    int status;
    const char* code;
  };
  // Text that is not a whole address gives 400, as with the five pairs here. A well-formed address
  // that is not in the list gives 404.
  const Case cases[] = {
      {"not-a-mac", 400, "bad_mac"},
      {"02:00:00:00:00", 400, "bad_mac"},
      {"0E0000000001", 404, "no_such_device"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mac);
    const auto bad = c.Get("/api/v1/devices/" + k.mac);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, k.status) << bad->body;
    EXPECT_EQ(Body(bad)["code"], k.code);
  }
}

TEST_F(DeviceEndpointsTest, TheListingFilteredByKindAndText) {
  auto c = Client();
  // The full listing and the filtered ones must come from the same scan to be comparable; the
  // generation check in macsOf confirms it.
  ASSERT_EQ(service_->Scan(0).status, 200);
  const json all = Body(c.Get("/api/v1/devices"));
  const auto macsOf = [&](const std::string& query) {
    const auto r = c.Get("/api/v1/devices?" + query);
    // EXPECT and an early return, because ASSERT_TRUE returns no value and cannot be used in a
    // lambda that returns a set.
    EXPECT_TRUE(r);
    std::set<std::string> macs;
    if (!r) return macs;
    EXPECT_EQ(r->status, 200) << query << ": " << r->body;
    const json body = Body(r);
    EXPECT_EQ(body["generation"], all["generation"]) << query;
    for (const json& d : body["devices"]) macs.insert(d["mac"].get<std::string>());
    return macs;
  };
  // Works out the expected set from the unfiltered listing, so the test needs no fixed addresses.
  const auto macsWhere = [&](const std::function<bool(const json&)>& keep) {
    std::set<std::string> macs;
    for (const json& d : all["devices"]) {
      if (keep(d)) macs.insert(d["mac"].get<std::string>());
    }
    return macs;
  };
  const size_t rx = kTx + 1;
  const std::string mac = Hex(rx);
  const json record = Body(c.Get("/api/v1/devices/" + mac))["device"];
  const std::string name = record["name"];
  // Puts a colon after every two digits but the last: 0E0000000001 becomes 0E:00:00:00:00:01.
  const std::string colons = mac.substr(0, 2) + ":" + mac.substr(2, 2) + ":" + mac.substr(4, 2) +
                             ":" + mac.substr(6, 2) + ":" + mac.substr(8, 2) + ":" +
                             mac.substr(10, 2);
  std::string lowerName = name;
  // The cast to unsigned char matters for names with bytes above 127, since tolower is undefined
  // for negative values other than EOF.
  for (char& ch : lowerName) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));

  EXPECT_EQ(macsOf("kind=tx"), macsWhere([](const json& d) { return d["kind"] == "tx"; }));
  EXPECT_EQ(macsOf("kind=rx").size(), kRx);
  // The last four digits of the address, which must match this device alone.
  EXPECT_EQ(macsOf("text=" + mac.substr(8)), std::set<std::string>{mac});
  // Skips the first two pairs and their colons, so the text still holds colons while the listed
  // addresses have none.
  EXPECT_EQ(macsOf("text=" + colons.substr(6)), std::set<std::string>{mac});  // "AA:BB:.."
  // A word of the name, in other letter case.
  const std::string word = lowerName.substr(0, lowerName.find(' '));
  ASSERT_FALSE(word.empty()) << name;
  // Asks only that the device is among the matches, since other devices may share the word. The
  // same goes for the IP address below, which can be the start of a longer one.
  EXPECT_TRUE(macsOf("text=" + word).count(mac)) << name;
  EXPECT_TRUE(macsOf("text=" + record["ip"].get<std::string>()).count(mac));
  // Both filters must hold: a receiver's address together with kind=tx matches nothing.
  EXPECT_TRUE(macsOf("kind=tx&text=" + mac).empty());
  EXPECT_EQ(macsOf("kind=rx&text=" + mac), std::set<std::string>{mac});
  // An empty text filters nothing out, while an empty kind is refused below.
  EXPECT_EQ(macsOf("text="), macsWhere([](const json&) { return true; }));

  for (const std::string& bad :
       std::vector<std::string>{"kind=receiver", "kind=", "text=" + std::string(65, 'a')}) {
    const auto r = c.Get("/api/v1/devices?" + bad);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << bad;
    EXPECT_EQ(Body(r)["code"], "bad_field") << bad;
  }
}

TEST_F(DeviceEndpointsTest, PatchNameChannelAndDeviceId) {
  auto c = Client();
  const size_t rx = kTx + 1;
  ASSERT_EQ(service_->Scan(0).status, 200);
  const devsim::DeviceState before = Sim().Device(rx);
  const std::string path = "/api/v1/devices/" + Hex(rx);
  // The remainder keeps the value within 0 to 65535 and always different from the old one: 65530
  // becomes 65537 and then 1. The device ID does the same within 0 to 255, so 255 becomes 0. An
  // equal value would be reported as unchanged, not sent.
  const int channel = (before.groupId + 7) % 65536;
  const int deviceId = (before.deviceId + 1) % 256;
  const json change = {{"name", "Hall Rx \u00e9"}, {"channel", channel}, {"deviceId", deviceId}};
  const auto r = c.Patch(path, change.dump(), kBodyType);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  const json body = Body(r);
  EXPECT_EQ(body["fields"], json({{"name", "sent"}, {"channel", "sent"}, {"deviceId", "sent"}}));
  EXPECT_EQ(Sim().Device(rx).name, "Hall Rx \u00e9");
  EXPECT_EQ(Sim().Device(rx).groupId, channel);
  EXPECT_EQ(Sim().Device(rx).deviceId, deviceId);
  EXPECT_EQ(body["device"]["channel"], channel);
  // The list must already hold the new values, with no scan in between.
  EXPECT_EQ(Body(c.Get(path))["device"], body["device"]);

  // The same again: nothing to send.
  Sim().ClearRequests();
  const auto same = c.Patch(path, change.dump(), kBodyType);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->status, 200);
  EXPECT_EQ(Body(same)["fields"],
            json({{"name", "unchanged"}, {"channel", "unchanged"}, {"deviceId", "unchanged"}}));
  EXPECT_TRUE(Sim().Requests().empty());

  struct Bad {
    json body;
    const char* code;
  };
  // Values just past a limit (65536, -1, 256), wrong types, an unknown field and an empty change.
  // The name has its own error code, but only for bad text: a name that is a number is a
  // bad_field.
  const Bad bad[] = {
      {{{"name", "Bad\u0001name"}}, "bad_name"},
      {{{"name", std::string(33, 'x')}}, "bad_name"},
      {{{"name", 5}}, "bad_field"},
      {{{"channel", 65536}}, "bad_field"},
      {{{"channel", -1}}, "bad_field"},
      {{{"channel", "7"}}, "bad_field"},
      {{{"deviceId", 256}}, "bad_field"},
      {{{"deviceId", 1.5}}, "bad_field"},
      {{{"group", 1}}, "bad_field"},
      {json::object(), "bad_field"},
  };
  for (const Bad& k : bad) {
    SCOPED_TRACE(k.body.dump());
    const auto refused = c.Patch(path, k.body.dump(), kBodyType);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400) << refused->body;
    EXPECT_EQ(Body(refused)["code"], k.code);
  }
  // The log was last cleared before the repeated change, so this covers all the refused bodies
  // together.
  EXPECT_TRUE(Sim().Requests().empty());
  for (const auto& [mac, status] : {std::pair{"nonsense", 400}, {"0E0000000001", 404}}) {
    const auto r2 = c.Patch(std::string("/api/v1/devices/") + mac, R"({"channel": 1})", kBodyType);
    ASSERT_TRUE(r2);
    EXPECT_EQ(r2->status, status) << r2->body;
  }

  struct Failing {
    const char* what;
    devsim::DeviceFaults faults;
    int status;
  };
  const Failing failing[] = {{"silent", {.silent = true}, 504},
                             {"refusing", {.replyIdOverride = 0xFFFE}, 502}};
  for (const Failing& k : failing) {
    SCOPED_TRACE(k.what);
    Sim().SetFaults(rx, k.faults);
    // The old channel differs from the current one, so a command has to go out and meet the fault.
    // The current value would count as unchanged and never reach the device.
    const auto f = c.Patch(path, json({{"channel", before.groupId}}).dump(), kBodyType);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->status, k.status) << f->body;
    EXPECT_EQ(Body(f)["fields"]["channel"], "failed");
    EXPECT_EQ(Body(c.Get(path))["device"]["channel"], channel);  // the list keeps what is so
  }
  Sim().SetFaults(rx, {});
  // Puts the old settings back through the API, so the service's list follows along. The fault has
  // to be cleared first, or this change would fail too.
  const auto back = c.Patch(
      path,
      json({{"name", before.name}, {"channel", before.groupId}, {"deviceId", before.deviceId}})
          .dump(),
      kBodyType);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->status, 200) << back->body;
  EXPECT_EQ(Sim().Device(rx).groupId, before.groupId);
}

TEST_F(DeviceEndpointsTest, RebootAndFactoryResetByAddress) {
  auto c = Client();
  const size_t rx = kTx;
  struct Case {
    const char* what;
    devsim::DeviceFaults faults;
    int status;
    const char* code;  // "" on success
  };
  const Case cases[] = {
      {"answering", {}, 200, ""},
      {"silent", {.silent = true}, 504, "device_silent"},
      {"refusing", {.replyIdOverride = 0xFFFE}, 502, "device_refused"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Sim().SetFaults(rx, k.faults);
    // Read anew for each case, so the check below counts only this case's reboot.
    const int reboots = Sim().Device(rx).rebootCount;
    const auto r = c.Post("/api/v1/devices/" + Hex(rx) + "/reboot", "{}", kBodyType);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, k.status) << r->body;
    if (k.status == 200) {
      EXPECT_EQ(Body(r)["mac"], Hex(rx));
      EXPECT_EQ(Sim().Device(rx).rebootCount, reboots + 1);
    } else {
      EXPECT_EQ(Body(r)["code"], k.code);
    }
  }
  Sim().SetFaults(rx, {});

  // A factory reset only with an explicit yes; nothing is sent otherwise.
  const std::string reset = "/api/v1/devices/" + Hex(rx) + "/factory-reset";
  struct Refusal {
    const char* body;
    const char* code;
  };
  // A missing or false confirm asks for confirmation, while a value of another type is a malformed
  // field.
  const Refusal refusals[] = {
      {"{}", "confirm_required"},
      {R"({"confirm": false})", "confirm_required"},
      {R"({"confirm": "yes"})", "bad_field"},
  };
  const int resets = Sim().Device(rx).factoryResetCount;
  for (const Refusal& k : refusals) {
    SCOPED_TRACE(k.body);
    const auto r = c.Post(reset, k.body, kBodyType);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << r->body;
    EXPECT_EQ(Body(r)["code"], k.code);
  }
  EXPECT_EQ(Sim().Device(rx).factoryResetCount, resets);

  // Taken before the rename below, so that the device can be put back with its usual name.
  const devsim::DeviceState before = Sim().Device(rx);
  // Makes the name differ from the factory one, so the check after the reset can tell that the
  // reset restored it.
  Sim().UpdateDevice(rx, [](devsim::DeviceState& d) { d.name = "Renamed before reset"; });
  const auto done = c.Post(reset, R"({"confirm": true})", kBodyType);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->status, 200) << done->body;
  EXPECT_EQ(Sim().Device(rx).factoryResetCount, resets + 1);
  EXPECT_EQ(Sim().Device(rx).name, Sim().FactoryState(rx).name);
  // Back as the other tests expect it.
  Sim().UpdateDevice(rx, [&](devsim::DeviceState& d) {
    // Keeps the reset count while the rest is put back; copying the old state alone would turn the
    // counter back.
    const int r = d.factoryResetCount;
    d = before;
    d.factoryResetCount = r;
  });
  // The state was changed in the simulator behind the service's back, so a scan brings its list up
  // to date.
  ASSERT_EQ(service_->Scan(0).status, 200);

  for (const char* path : {"/reboot", "/factory-reset"}) {
    // The body confirms the reset, so only the address can be the reason for the refusal.
    const auto unknown = c.Post(std::string("/api/v1/devices/0E0000000001") + path,
                                R"({"confirm": true})", kBodyType);
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->status, 404);
    const auto bad =
        c.Post(std::string("/api/v1/devices/xyz") + path, R"({"confirm": true})", kBodyType);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400);
  }
}

TEST_F(DeviceEndpointsTest, RoutesInABatch) {
  auto c = Client();
  const size_t a = kTx, b = kTx + 1;
  const json batch = {{"routes",
                       {{{"rx", Hex(a)}, {"tx", Hex(OtherTx(a))}},
                        {{"rx", Hex(b)}, {"tx", Hex(OtherTx(b))}, {"force", true}}}}};
  // Noted before the post, so the checks compare with the transmitters that the batch names.
  const size_t txA = OtherTx(a), txB = OtherTx(b);
  const auto r = c.Post("/api/v1/routes", batch.dump(), kBodyType);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  const json results = Body(r)["results"];
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0]["status"], 200);
  EXPECT_EQ(results[0]["rx"], Hex(a));
  EXPECT_EQ(results[1]["status"], 200);
  // A route is made when the receiver holds the same group as its transmitter.
  EXPECT_EQ(Sim().Device(a).groupId, Sim().Device(txA).groupId);
  EXPECT_EQ(Sim().Device(b).groupId, Sim().Device(txB).groupId);

  // One silent receiver: its result says so, the other route is still made.
  Sim().SetFaults(b, {.silent = true});
  const json mixed = {
      {"routes",
       {{{"rx", Hex(a)}, {"tx", Hex(OtherTx(a))}}, {{"rx", Hex(b)}, {"tx", Hex(OtherTx(b))}}}}};
  const size_t nextA = OtherTx(a);
  const auto m = c.Post("/api/v1/routes", mixed.dump(), kBodyType);
  // Cleared before the assertions, because a failing ASSERT leaves the test at once and the
  // receiver would stay silent.
  Sim().SetFaults(b, {});
  ASSERT_TRUE(m);
  // One failed route makes the whole answer a 502, while each result keeps its own status: 200 for
  // the first and 504 for the silent one.
  EXPECT_EQ(m->status, 502) << m->body;
  EXPECT_EQ(Body(m)["code"], "routes_failed");
  EXPECT_EQ(Body(m)["results"][0]["status"], 200);
  EXPECT_EQ(Body(m)["results"][1]["status"], 504);
  EXPECT_EQ(Body(m)["results"][1]["outcome"], "silent");
  EXPECT_EQ(Sim().Device(a).groupId, Sim().Device(nextA).groupId);

  // A bad entry: nothing is sent, and the answer names it.
  Sim().ClearRequests();
  struct Case {
    json body;
    const char* says;
  };
  // In the first two cases a good entry comes before the bad one, so the empty request log at the
  // end shows that the whole batch is checked before anything is sent. Entries are counted from 0,
  // so routes[1] is the second. The last case mixes a batch with the single-route form.
  const Case cases[] = {
      {{{"routes", {{{"rx", Hex(a)}, {"tx", 0}}, {{"rx", "nonsense"}, {"tx", 0}}}}}, "routes[1]"},
      {{{"routes", {{{"rx", Hex(a)}, {"tx", 0}}, 5}}}, "routes[1]"},
      {{{"routes", json::array()}}, "non-empty"},
      {{{"routes", "all"}}, "non-empty"},
      {{{"routes", {{{"rx", Hex(a)}, {"tx", 0}}}}, {"rx", Hex(a)}}, "alone"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.body.dump());
    const auto bad = c.Post("/api/v1/routes", k.body.dump(), kBodyType);
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->status, 400) << bad->body;
    EXPECT_NE(Body(bad)["error"].get<std::string>().find(k.says), std::string::npos) << bad->body;
  }
  EXPECT_TRUE(Sim().Requests().empty());
}

}  // namespace
}  // namespace lumetra::api::testing
