// A device's setup changed by field name, and the site file read and imported over HTTP, against
// the simulator (silent and refusing devices included).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "api_fixture.h"
#include "discovery/registry.h"

namespace lumetra::api::testing {
namespace {

// Sends requests to the HTTP API and checks each outcome from several sides: the answer itself,
// the simulator's own device state, the command ids it received, and the events logged. The
// simulator, the service and its event log are shared by the whole suite, so tests that change
// devices put them back and scan again before they end. Order matters in the checks: the
// simulator's request log is cleared, or the latest event id taken, just before the request under
// test, so that only its effects are counted.
constexpr char kJsonType[] = "application/json";

// The helpers are static because they work on state shared by the suite, not on one test. Devices
// are addressed by simulator index: in these tests the indexes below `kTx` are transmitters and
// those from `kTx` up are receivers.
class SetupSiteEndpointsTest : public ApiTest {
 protected:
  // Asks the simulator for the hardware address at each call, so after a test has changed a
  // device's address the same index gives the path under the new one.
  static std::string SetupPath(size_t device) {
    return "/api/v1/devices/" + Hex(device) + "/setup";
  }

  // The command identifiers the simulated device took since the requests were cleared.
  static std::set<int32_t> CommandsTaken(size_t device) {
    // A set, so a command sent twice counts once and the order of sending is lost; callers can
    // tell which commands went out, not how often.
    std::set<int32_t> ids;
    for (const devsim::ReceivedRequest& r : Sim().Requests()) {
      if (r.device == device) ids.insert(r.commandId);
    }
    return ids;
  }

  // The identifiers a change sent beside the setup reads.
  static std::set<int32_t> SetsOf(const std::set<int32_t>& taken, const std::set<int32_t>& reads) {
    // `set_difference` needs both ranges sorted, which `std::set` gives. With taken {1, 2, 9} and
    // reads {1, 2} the result is {9}. A command that also appears among the reads would vanish
    // here, so `reads` must come from a plain setup read of the same device.
    std::set<int32_t> sets;
    std::set_difference(taken.begin(), taken.end(), reads.begin(), reads.end(),
                        std::inserter(sets, sets.begin()));
    return sets;
  }

  // What the setup reads of `device` ask for.
  static std::set<int32_t> ReadCommands(size_t device) {
    // Cleared first so the log holds this one GET alone. The GET's own commands stay in the log
    // afterwards, so a test must clear it again before the request it wants to measure.
    Sim().ClearRequests();
    auto c = Client();
    const auto r = c.Get(SetupPath(device));
    EXPECT_TRUE(r && r->status == 200);
    return CommandsTaken(device);
  }

  // The events of `type` added to the suite's log after `afterId`.
  static std::vector<json> EventsAfter(uint64_t afterId, const std::string& type) {
    // Never set: nothing cancels this call. With the current time passed as well, there is no time
    // left to wait, so callers ask only after the answer or state that should follow the event has
    // been seen.
    const std::atomic<bool> cancel{false};
    std::vector<json> found;
    for (const Event& e :
         events_->WaitAfter(afterId, std::chrono::steady_clock::now(), cancel).events) {
      if (e.type == type) found.push_back(json::parse(e.data));
    }
    return found;
  }

  // The site file of the listed devices with their setup fields.
  static json SiteFile() {
    // `withSetup=true` gives the entries the "setup" object that tests then edit or erase.
    auto c = Client();
    const auto r = c.Get("/api/v1/site?withSetup=true");
    EXPECT_TRUE(r && r->status == 200) << (r ? r->body : "");
    return Body(r);
  }
  // Returns a reference into `site`, so an assignment through it edits the file in place. It must
  // not be kept across a change to the devices array, which may move the entries.
  static json& EntryOf(json& site, size_t device) {
    for (json& d : site["devices"]) {
      if (d["mac"] == Hex(device)) return d;
    }
    ADD_FAILURE() << "no entry for " << Hex(device);
    // Something to refer to after the failure is recorded, since a fatal assertion cannot be used
    // in a function that returns a value. Writes through it do not reach `site`.
    static json none;
    return none;
  }

  // The simulated device's settings an import can change.
  static json StateOf(size_t device) {
    const devsim::DeviceState d = Sim().Device(device);
    // The reboot count is part of the state, so a device that was restarted but kept all its
    // settings still compares as different.
    return {{"name", d.name},          {"channel", d.groupId}, {"deviceId", d.deviceId},
            {"ip", FormatIpv4(d.ip)},  {"dhcp", d.dhcp},       {"baudrate", d.baudrate},
            {"reboots", d.rebootCount}};
  }
  static std::vector<json> AllStates() {
    std::vector<json> all;
    for (size_t i = 0; i < kTx + kRx; ++i) all.push_back(StateOf(i));
    return all;
  }

  // Waits until the run at `path` has ended; its state.
  static json Followed(httplib::Client& c, const std::string& path) {
    // At most 400 rounds of 25 ms, which is 10 s of sleeping plus the time of the requests.
    for (int i = 0; i < 400; ++i) {
      const json state = Body(c.Get(path));
      // Any state other than these two counts as the end, "stopped" included, so callers check
      // which one they got.
      if (state["state"] != "queued" && state["state"] != "running") return state;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    ADD_FAILURE() << path << " did not end";
    return json();
  }

  // Puts the devices back as they were and lists them again.
  static void Restore(const std::vector<devsim::DeviceState>& before) {
    // Writes straight into the simulator and only then scans, because the service's lists would
    // otherwise keep showing the changed values. `before` must be in simulator index order, as
    // `Devices()` returns it.
    for (size_t i = 0; i < before.size(); ++i) {
      // The hardware address and the reboot count are not put back. A test that changes the
      // address has to undo that itself, and reboot counts are compared with a value taken at the
      // test's own start.
      Sim().UpdateDevice(i, [&](devsim::DeviceState& d) {
        d.name = before[i].name;
        d.groupId = before[i].groupId;
        d.deviceId = before[i].deviceId;
        d.ip = before[i].ip;
        d.mask = before[i].mask;
        d.gateway = before[i].gateway;
        d.dhcp = before[i].dhcp;
        d.baudrate = before[i].baudrate;
      });
    }
    ASSERT_EQ(service_->Scan(0).status, 200);
  }
  static std::vector<devsim::DeviceState> Devices() {
    std::vector<devsim::DeviceState> all;
    for (size_t i = 0; i < kTx + kRx; ++i) all.push_back(Sim().Device(i));
    return all;
  }
};

TEST_F(SetupSiteEndpointsTest, PatchSendsOnlyTheChangedFieldsAndAnswersTheRecordReadAgain) {
  auto c = Client();
  const size_t tx = 1;
  const devsim::DeviceState before = Sim().Device(tx);
  // The PATCH reads the setup as well as writing it, so the reads are recorded beforehand and
  // subtracted later; what is left are the set commands.
  const std::set<int32_t> reads = ReadCommands(tx);
  const uint64_t generation = service_->Snapshot()->generation();

  Sim().ClearRequests();
  // The channel is relative to the present one so that it differs whatever the device holds. Two
  // of the five fields differ, which is where the two set commands expected below come from.
  const json change = {{"channel", before.groupId + 7},
                       {"name", "Hall left"},
                       {"baudrate", before.baudrate},  // as it is: not sent
                       {"kind", "tx"},                 // read-only, as it is
                       {"dhcp", before.dhcp}};
  const auto r = c.Patch(SetupPath(tx), change.dump(), kJsonType);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  const json body = Body(r);
  EXPECT_EQ(body["mac"], Hex(tx));
  EXPECT_EQ(body["kind"], "tx");
  // The whole object is compared, so an extra or missing field fails too, not just a wrong
  // verdict.
  EXPECT_EQ(body["fields"], json({{"channel", "sent"},
                                  {"name", "sent"},
                                  {"baudrate", "unchanged"},
                                  {"kind", "unchanged"},
                                  {"dhcp", "unchanged"}}));
  EXPECT_EQ(body["setup"]["channel"], before.groupId + 7);
  EXPECT_EQ(body["setup"]["name"], "Hall left");
  // The record keeps the setup page's order.
  EXPECT_LT(r->body.find("\"kind\":", r->body.find("\"setup\"")),
            r->body.find("\"name\":", r->body.find("\"setup\"")));
  // Read from the simulator, not the answer: this shows that the device took the values and that
  // the answer did not just repeat the request.
  EXPECT_EQ(Sim().Device(tx).groupId, before.groupId + 7);
  EXPECT_EQ(Sim().Device(tx).name, "Hall left");
  // Two set requests went out (group, name), nothing for the fields that did not differ.
  EXPECT_EQ(SetsOf(CommandsTaken(tx), reads).size(), 2u);
  // The lists show what the device took.
  const json listed = Body(c.Get("/api/v1/devices/" + Hex(tx)));
  EXPECT_EQ(listed["device"]["name"], "Hall left");
  EXPECT_EQ(listed["device"]["channel"], before.groupId + 7);
  EXPECT_GT(service_->Snapshot()->generation(), generation);

  // The same again: nothing differs, nothing is sent.
  Sim().ClearRequests();
  const auto again = c.Patch(SetupPath(tx), json({{"name", "Hall left"}}).dump(), kJsonType);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->status, 200) << again->body;
  EXPECT_EQ(Body(again)["fields"], json({{"name", "unchanged"}}));
  EXPECT_TRUE(SetsOf(CommandsTaken(tx), reads).empty());

  // Only the two changed fields need putting back; the scan then brings the service's lists in
  // line for the tests that follow.
  Sim().UpdateDevice(tx, [&](devsim::DeviceState& d) {
    d.groupId = before.groupId;
    d.name = before.name;
  });
  ASSERT_EQ(service_->Scan(0).status, 200);
}

TEST_F(SetupSiteEndpointsTest, PatchRefusesBadFieldsAndSendsNothing) {
  auto c = Client();
  const size_t tx = 0, rx = kTx;
  const devsim::DeviceState before = Sim().Device(tx);
  struct Case {
    size_t device;
    json body;
    int status;
    const char* code;
    const char* field;
  };
  // The channel rows need a range check before any narrowing: cut to 16 bits, 70000 would become
  // 4464 and -1 would become 65535, both of which look like usable channels. The device is part of
  // each row because the same field can be known for one kind and unknown for the other.
  const Case cases[] = {
      {tx, {{"volume", 3}}, 400, "unknown_field", "volume"},
      {tx, {{"osdMode", 1}}, 400, "unknown_field", "osdMode"},  // an Rx field
      {rx, {{"fHdKBitrate", 9000}}, 400, "unknown_field", "fHdKBitrate"},
      {tx, {{"channel", "5"}}, 400, "bad_value", "channel"},
      {tx, {{"channel", 70000}}, 400, "bad_value", "channel"},
      {tx, {{"channel", -1}}, 400, "bad_value", "channel"},
      {tx, {{"dhcp", 1}}, 400, "bad_value", "dhcp"},
      {tx, {{"outputPath", 9}}, 400, "bad_value", "outputPath"},
      {tx, {{"baudrate", 1234}}, 400, "bad_value", "baudrate"},
      {tx, {{"ip", "127.0.0"}}, 400, "bad_value", "ip"},
      {tx, {{"name", std::string(40, 'n')}}, 400, "bad_value", "name"},
      {tx, {{"kind", "rx"}}, 400, "bad_value", "kind"},
      {tx, {{"txFirmwareVersion", "9.9"}}, 400, "bad_value", "txFirmwareVersion"},
      // Both good but the second: nothing of the first is sent either.
      {tx, {{"baudrate", 9600}, {"channel", 1.5}}, 400, "bad_value", "channel"},
      {tx, json::object(), 400, "nothing_to_change", nullptr},
      // An address the policy refuses.
      {tx, {{"ip", "224.1.2.3"}}, 400, "address_refused", "IP address"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.body.dump());
    const auto r = c.Patch(SetupPath(k.device), k.body.dump(), kJsonType);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, k.status) << r->body;
    EXPECT_EQ(Body(r)["code"], k.code);
    // The row with an empty object names no field, and comparing JSON with a null `const char*`
    // would build a string from a null pointer.
    if (k.field) {
      EXPECT_EQ(Body(r)["field"], k.field);
    }
  }
  // One look after the loop is enough, because nothing resets the device between the rows: a baud
  // rate, channel, IP address or output path that slipped through would still show here.
  const devsim::DeviceState after = Sim().Device(tx);
  EXPECT_EQ(after.baudrate, before.baudrate);
  EXPECT_EQ(after.groupId, before.groupId);
  EXPECT_EQ(after.ip, before.ip);
  EXPECT_EQ(after.outputPath, before.outputPath);

  // The first address is well formed but belongs to no listed device, hence 404; the second cannot
  // be read as an address at all, hence 400.
  for (const char* path : {"/api/v1/devices/0E0000000001/setup", "/api/v1/devices/nope/setup"}) {
    const auto r = c.Patch(path, json({{"channel", 3}}).dump(), kJsonType);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, std::string(path).find("nope") != std::string::npos ? 400 : 404) << path;
  }
}

TEST_F(SetupSiteEndpointsTest, PatchOnASilentOrRefusingDeviceSendsNothingAndSaysSo) {
  auto c = Client();
  const size_t rx = kTx + 1;
  const devsim::DeviceState before = Sim().Device(rx);
  for (const FailingDevice& k : kFailingDevices) {
    SCOPED_TRACE(k.what);
    Sim().SetFaults(rx, k.faults);
    // The channel has to differ from the present one, or the fault would not be keeping back a
    // real change.
    const auto r =
        c.Patch(SetupPath(rx), json({{"channel", before.groupId + 3}}).dump(), kJsonType);
    // Cleared before the assertions, since a fatal one leaves the test at once and the fault would
    // stay on the device for later tests.
    Sim().SetFaults(rx, {});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, k.status) << r->body;
    const json body = Body(r);
    EXPECT_EQ(body["code"], k.code);
    EXPECT_EQ(body["fields"], json({{"channel", "not sent"}}));
    // No record could be read from the failing device, so the answer has null here instead of old
    // or partial values.
    EXPECT_TRUE(body["setup"].is_null());
  }
  EXPECT_EQ(Sim().Device(rx).groupId, before.groupId);
}

TEST_F(SetupSiteEndpointsTest, ImportDryRunShowsTheDifferencesAndSendsNothingThenTheImportSends) {
  auto c = Client();
  const std::vector<devsim::DeviceState> before = Devices();
  const size_t tx = 0, rx = kTx + 2;
  json site = SiteFile();
  EntryOf(site, rx)["name"] = "Stage monitor";
  EntryOf(site, rx)["channel"] = before[rx].groupId + 11;
  EntryOf(site, rx)["address"]["ip"] = "127.0.60.9";
  // The differences expected below do not include `address.dhcp`, so this relies on the device
  // already having a fixed address.
  EntryOf(site, rx)["address"]["dhcp"] = false;
  // Picks a rate that is sure to differ: 19200 for a device at 9600, and 9600 for any other.
  EntryOf(site, tx)["setup"]["baudrate"] = before[tx].baudrate == 9600 ? 19200 : 9600;
  const std::vector<json> states = AllStates();

  const auto dry =
      c.Post("/api/v1/site/import", json({{"site", site}, {"dryRun", true}}).dump(), kJsonType);
  ASSERT_TRUE(dry);
  ASSERT_EQ(dry->status, 200) << dry->body;
  const json preview = Body(dry);
  EXPECT_EQ(preview["dryRun"], true);
  EXPECT_EQ(preview["state"], "done");
  std::set<std::string> fields;
  for (const json& change : preview["changes"]) {
    // A result belongs to a change that was attempted, so a dry run must not carry one; the real
    // import below has it on every change.
    EXPECT_FALSE(change.contains("result"));
    fields.insert(change["mac"].get<std::string>() + " " + change["field"].get<std::string>());
  }
  // Compared as a complete set, so a difference reported for an untouched field or device fails as
  // well.
  EXPECT_EQ(fields, (std::set<std::string>{Hex(rx) + " name", Hex(rx) + " channel",
                                           Hex(rx) + " address.ip", Hex(tx) + " setup.baudrate"}));
  for (const json& change : preview["changes"]) {
    if (change["field"] == "name") {
      EXPECT_EQ(change["from"], before[rx].name);
      EXPECT_EQ(change["to"], "Stage monitor");
      EXPECT_EQ(change["kind"], "rx");
    }
  }
  // The summary counts devices, not fields: the four changes fall on two devices, three on the
  // receiver and one on the transmitter.
  EXPECT_EQ(preview["summary"]["toChange"], 2);
  EXPECT_EQ(preview["summary"]["unchanged"], kTx + kRx - 2);
  // Nothing was sent: every simulated device is as it was.
  EXPECT_EQ(AllStates(), states);

  // Taken after the dry run, so that no event of the dry run can be counted among those of the
  // real import.
  const uint64_t lastEvent = events_->LatestId();
  const auto r = c.Post("/api/v1/site/import", json({{"site", site}}).dump(), kJsonType);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  const json done = Body(r);
  EXPECT_EQ(done["dryRun"], false);
  EXPECT_EQ(done["changes"].size(), 4u);
  for (const json& change : done["changes"]) EXPECT_EQ(change["result"], "sent") << change;
  EXPECT_EQ(done["summary"]["changed"], 2);
  EXPECT_EQ(done["summary"]["failed"], 0);
  EXPECT_EQ(Sim().Device(rx).name, "Stage monitor");
  EXPECT_EQ(Sim().Device(rx).groupId, before[rx].groupId + 11);
  EXPECT_EQ(FormatIpv4(Sim().Device(rx).ip), "127.0.60.9");
  // Exactly one restart, although three of this receiver's settings changed.
  EXPECT_EQ(Sim().Device(rx).rebootCount, before[rx].rebootCount + 1);
  EXPECT_NE(Sim().Device(tx).baudrate, before[tx].baudrate);
  // The lists show what the devices took, the new address included, as device.changed events.
  const json listed = Body(c.Get("/api/v1/devices/" + Hex(rx)))["device"];
  EXPECT_EQ(listed["name"], "Stage monitor");
  EXPECT_EQ(listed["channel"], before[rx].groupId + 11);
  EXPECT_EQ(listed["ip"], "127.0.60.9");
  bool told = false;
  // Other changes may be reported too, so it is enough that one event carries both this device and
  // its new address.
  for (const json& e : EventsAfter(lastEvent, "device.changed")) {
    told = told || (e["device"]["mac"] == Hex(rx) && e["device"]["ip"] == "127.0.60.9");
  }
  EXPECT_TRUE(told);
  EXPECT_EQ(EventsAfter(lastEvent, "site.import.done").size(), 1u);
  // The status route still shows the finished run; the matching id proves it is this one and not
  // the dry run.
  EXPECT_EQ(Body(c.Get("/api/v1/site/import"))["id"], done["id"]);
  Restore(before);
}

TEST_F(SetupSiteEndpointsTest, ImportRefusesBadFilesAndSendsNothing) {
  {  // A server that has run nothing yet has no state of either run to show.
    // A server of its own is needed because other tests may already have run an export or import
    // on the shared one. It goes away at the end of this block.
    const auto fresh = StartServer({});
    ASSERT_NE(fresh, nullptr);
    auto f = Client(*fresh);
    for (const std::string kind : {"export", "import"}) {
      const auto r = f.Get("/api/v1/site/" + kind);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, 404) << r->body;
      EXPECT_EQ(Body(r)["code"], "no_" + kind);
      EXPECT_EQ(Body(r)["error"], "no " + kind + " has been asked for yet");
    }
  }
  auto c = Client();
  const std::vector<json> states = AllStates();
  const json site = SiteFile();
  json twins = site;  // two devices given one fixed address
  // These are positions in the file, not simulator indexes; any two different entries would do.
  // DHCP is switched off on both after the copy, so the clash does not depend on how either device
  // was set.
  twins["devices"][kTx]["address"] = twins["devices"][kTx + 1]["address"];
  twins["devices"][kTx]["address"]["dhcp"] = false;
  twins["devices"][kTx + 1]["address"]["dhcp"] = false;
  json otherKind = site;
  EntryOf(otherKind, 0)["kind"] = "rx";
  // Without this the entry would still hold a transmitter's setup fields, and the file might be
  // refused for those instead of for its kind.
  EntryOf(otherKind, 0).erase("setup");
  json badMac = site;
  badMac["devices"][0]["mac"] = "not-a-mac";
  struct Case {
    const char* what;
    json body;
    int status;
    const char* code;
  };
  // A file that is wrong in itself gets 400; one that is well formed but contradicts the device
  // found at that address gets 409.
  const Case cases[] = {
      {"no site", json::object(), 400, "bad_field"},
      {"site not an object", {{"site", "x"}}, 400, "bad_field"},
      {"unknown member", {{"site", site}, {"replace", true}}, 400, "bad_field"},
      {"dryRun not a boolean", {{"site", site}, {"dryRun", "yes"}}, 400, "bad_field"},
      {"bad hardware address", {{"site", badMac}}, 400, "bad_site"},
      {"no devices", {{"site", {{"version", 3}}}}, 400, "bad_site"},
      {"one address twice", {{"site", twins}}, 400, "address_refused"},
      {"another kind", {{"site", otherKind}}, 409, "site_refused"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const auto r = c.Post("/api/v1/site/import", k.body.dump(), kJsonType);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, k.status) << r->body;
    EXPECT_EQ(Body(r)["code"], k.code) << r->body;
  }
  EXPECT_EQ(AllStates(), states);

  // Larger than other bodies may be (devices the lists do not have): taken, and left alone.
  json large = site;
  for (int i = 0; i < 100; ++i) {
    json extra = site["devices"][0];
    // `i` runs from 0 to 99 and fits the last byte, so the hundred addresses all differ.
    extra["mac"] = FormatMac(MacAddress{0x0E, 0, 0, 0, 1, static_cast<uint8_t>(i)});
    // Copies of one entry would all claim the same address and could be refused as the twins above
    // are; without an address they can only be reported as not found.
    extra["address"] = nullptr;
    large["devices"].push_back(extra);
  }
  const std::string text = json({{"site", large}, {"dryRun", true}}).dump();
  // Guards the premise: if the text were no longer than the ordinary limit, the 200 below would
  // say nothing about the larger one.
  ASSERT_GT(text.size(), 4 * kMaxBodyBytes);
  const auto taken = c.Post("/api/v1/site/import", text, kJsonType);
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->status, 200) << taken->body.substr(0, 300);
  EXPECT_EQ(Body(taken)["summary"]["notFound"].size(), 100u);
  // The larger limit is this route's alone, and has its own bound.
  const auto elsewhere = c.Post("/api/v1/routes", text, kJsonType);
  ASSERT_TRUE(elsewhere);
  EXPECT_EQ(elsewhere->status, 413);
  // The same text that was accepted above is refused here, so the difference comes from this
  // server's own setting of 8192 bytes.
  const auto small = StartServer({.maxSiteImportBytes = 8192});
  auto s = Client(*small);
  const auto tooLong = s.Post("/api/v1/site/import", text, kJsonType);
  ASSERT_TRUE(tooLong);
  EXPECT_EQ(tooLong->status, 413);
  EXPECT_EQ(Body(tooLong)["code"], "body_too_large");
}

TEST_F(SetupSiteEndpointsTest, ImportGoesOnPastSilentAndRefusingDevices) {
  auto c = Client();
  const std::vector<devsim::DeviceState> before = Devices();
  const size_t silent = kTx, refusing = kTx + 1, fine = kTx + 2;
  json site = SiteFile();
  for (json& d : site["devices"]) d.erase("setup");  // fewer reads to wait through
  // All three get a real change, so a device that ends as "failed" was one that had something to
  // send.
  for (size_t d : {silent, refusing, fine}) EntryOf(site, d)["channel"] = before[d].groupId + 5;
  Sim().SetFaults(silent, {.silent = true});
  Sim().SetFaults(refusing, {.replyIdOverride = 0xFFFE});
  const auto r = c.Post("/api/v1/site/import", json({{"site", site}}).dump(), kJsonType);
  Sim().SetFaults(silent, {});
  Sim().SetFaults(refusing, {});
  ASSERT_TRUE(r);
  // The run as a whole answers 502 even though one device was changed; the summary and the device
  // list tell the two apart.
  EXPECT_EQ(r->status, 502) << r->body;
  const json body = Body(r);
  EXPECT_EQ(body["code"], "import_failed");
  EXPECT_EQ(body["summary"]["failed"], 2);
  EXPECT_EQ(body["summary"]["changed"], 1);
  // Only devices 0 and 1 may be unchanged and just two may fail, so this expectation and the
  // counts above fit two transmitters and three receivers. A larger simulated site needs both
  // adjusted.
  for (const json& d : body["devices"]) {
    EXPECT_EQ(d["result"], d["mac"] == Hex(fine)                      ? "changed"
                           : d["mac"] == Hex(0) || d["mac"] == Hex(1) ? "unchanged"
                                                                      : "failed")
        << d;
  }
  EXPECT_FALSE(body["problems"].empty());
  EXPECT_EQ(Sim().Device(fine).groupId, before[fine].groupId + 5);
  EXPECT_EQ(Sim().Device(silent).groupId, before[silent].groupId);
  Restore(before);
}

TEST_F(SetupSiteEndpointsTest, LongRunsAnswer202AndAreFollowedToTheirEnd) {
  // A server that answers at once: every run goes on in the background.
  const auto server = StartServer({.siteAnswerWait = std::chrono::milliseconds(0)});
  auto c = Client(*server);
  // Taken before anything is sent, as it serves both the comparison after the stopped import and
  // the restore at the end.
  const std::vector<devsim::DeviceState> before = Devices();

  // A device that answers a little late keeps the export going past the (zero) wait: a run of
  // devices that all answer at once could end before the request looks.
  Sim().SetFaults(0, {.delayMs = 50});
  const auto started = c.Get("/api/v1/site");
  ASSERT_TRUE(started);
  ASSERT_EQ(started->status, 202) << started->body;
  EXPECT_EQ(Body(started)["follow"], "/api/v1/site/export");
  EXPECT_EQ(started->get_header_value("Location"), "/api/v1/site/export");
  const json exported = Followed(c, "/api/v1/site/export");
  Sim().SetFaults(0, {});
  EXPECT_EQ(exported["state"], "done");
  EXPECT_EQ(exported["total"], kTx + kRx);
  EXPECT_EQ(exported["done"], kTx + kRx);
  ASSERT_EQ(exported["site"]["devices"].size(), kTx + kRx);
  EXPECT_TRUE(exported["unread"].empty());

  // An import stopped while its first device answers slowly: the devices after it are not
  // gone through.
  json site = exported["site"];
  const size_t slow = kTx;
  // The import goes through the file in order, so the slow device has to come first for the stop
  // to catch the run there.
  std::swap(site["devices"][0], EntryOf(site, slow));
  // Every entry must ask for a change: a device with id 7 is given 8, one with id 3 is given 7.
  // Otherwise a device left as it was would not prove that the run never reached it.
  for (json& d : site["devices"]) d["deviceId"] = d["deviceId"].get<int>() == 7 ? 8 : 7;
  const ::lumetra::testing::ScopedReplyTiming realWait({});  // answers later than the short wait
  // Keeps the run on its first device long enough for the second import and the stop to arrive
  // while it is going.
  Sim().SetFaults(slow, {.delayMs = 400});
  // The wait below takes any command to the slow device as the sign that the import has reached
  // it, so commands of the earlier export must not be in the log.
  Sim().ClearRequests();
  const uint64_t lastEvent = events_->LatestId();
  const auto r = c.Post("/api/v1/site/import", json({{"site", site}}).dump(), kJsonType);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 202) << r->body;
  EXPECT_EQ(Body(r)["follow"], "/api/v1/site/import");
  const auto second = c.Post("/api/v1/site/import", json({{"site", site}}).dump(), kJsonType);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->status, 409);
  EXPECT_EQ(Body(second)["code"], "import_running");
  // Once the first device is being read, the stop comes before the next one.
  for (int i = 0; i < 200 && CommandsTaken(slow).empty(); ++i) {
    // 200 rounds of 5 ms, so about a second at most; the test goes on even if no command was seen.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // The DELETE only asks for the stop, hence 202 and the following below. The device in hand is
  // still finished, which is why one device counts as done and changed.
  const auto stop = c.Delete("/api/v1/site/import", "{}", kJsonType);
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->status, 202) << stop->body;
  const json stopped = Followed(c, "/api/v1/site/import");
  Sim().SetFaults(slow, {});
  EXPECT_EQ(stopped["state"], "stopped");
  EXPECT_EQ(stopped["done"], 1);
  EXPECT_EQ(stopped["summary"]["changed"], 1);
  // With five devices this would be four: all but the one in hand when the stop came.
  EXPECT_EQ(stopped["summary"]["notGoneThrough"], kTx + kRx - 1);
  for (size_t i = 0; i < kTx + kRx; ++i) {
    if (i == slow) {
      EXPECT_NE(Sim().Device(i).deviceId, before[i].deviceId);
    } else {
      EXPECT_EQ(Sim().Device(i).deviceId, before[i].deviceId) << i;
    }
  }
  const std::vector<json> ends = EventsAfter(lastEvent, "site.import.done");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0]["state"], "stopped");
  EXPECT_FALSE(EventsAfter(lastEvent, "site.import.progress").empty());
  // The run has ended, so there is nothing to stop and the same request is now a conflict.
  const auto none = c.Delete("/api/v1/site/import", "{}", kJsonType);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 409);
  Restore(before);
}

// A run still waiting for the device worker when the server stops ends "stopped" in its record
// and never runs afterwards.
TEST_F(SetupSiteEndpointsTest, ARunQueuedWhenTheServerStopsEndsStopped) {
  auto server = StartServer({.siteAnswerWait = std::chrono::milliseconds(0)});
  auto c = Client(*server);
  // The worker is held by another long job until the server has stopped.
  std::promise<void> release;
  // A `shared_future` can be copied, so the job that captures it can be copied too. The promise
  // stays here and decides when the worker is let go.
  std::shared_future<void> released = release.get_future().share();
  ASSERT_TRUE(service_->SubmitLongJob([released]() -> ApiReply {
    released.wait();
    return {};
  }));
  const uint64_t lastEvent = events_->LatestId();
  const auto started = c.Get("/api/v1/site");
  ASSERT_TRUE(started);
  ASSERT_EQ(started->status, 202) << started->body;
  EXPECT_EQ(Body(started)["state"], "queued");
  // Destroyed while the worker is still held, so stopping must not wait for the queued export.
  // Releasing first would let the export run and end normally.
  server.reset();
  release.set_value();
  // The worker has gone past the queued export once a status request is answered.
  ASSERT_EQ(service_->Status(Hex(0)).status, 200);

  const std::vector<json> ends = EventsAfter(lastEvent, "site.export.done");
  ASSERT_EQ(ends.size(), 1u);
  EXPECT_EQ(ends[0]["state"], "stopped");
  // The export never began: a progress event here would mean the worker picked it up after the
  // server had gone.
  EXPECT_TRUE(EventsAfter(lastEvent, "site.export.progress").empty());
}

// A device given another hardware address by its setup is listed under it at once: the old
// address is gone from the lists (and the registry), the new one appeared.
TEST_F(SetupSiteEndpointsTest, AHardwareAddressChangeIsListedAtOnce) {
  auto c = Client();
  const size_t rx = kTx;
  // Both forms of the old address are saved now, because `Hex(rx)` and `Mac(rx)` give the new one
  // once the device has taken it.
  const std::string was = Hex(rx);
  const MacAddress wasMac = Mac(rx);
  const std::string next = "0263CE000077";
  const uint64_t lastEvent = events_->LatestId();
  const auto r = c.Patch(SetupPath(rx), json({{"mac", next}}).dump(), kJsonType);
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  // Fatal on purpose: the registry checks below use `Mac(rx)` as the new address, which holds only
  // if the device really changed.
  ASSERT_EQ(Hex(rx), next);  // the simulated device took it

  std::vector<std::string> listed;
  const json all = Body(c.Get("/api/v1/devices"));
  for (const json& d : all["devices"]) listed.push_back(d["mac"]);
  EXPECT_EQ(std::count(listed.begin(), listed.end(), next), 1) << all.dump();
  EXPECT_EQ(std::count(listed.begin(), listed.end(), was), 0);
  EXPECT_EQ(Body(c.Get("/api/v1/devices/" + next))["device"]["kind"], "rx");
  EXPECT_EQ(c.Get("/api/v1/devices/" + was)->status, 404);
  EXPECT_TRUE(RegistryHoldsMac(Mac(rx)));
  EXPECT_FALSE(RegistryHoldsMac(wasMac));
  // A device is known by its hardware address, so the change shows as one device gone and another
  // appeared, with no `device.changed` event.
  const std::vector<json> gone = EventsAfter(lastEvent, "device.gone");
  const std::vector<json> appeared = EventsAfter(lastEvent, "device.appeared");
  ASSERT_EQ(gone.size(), 1u);
  ASSERT_EQ(appeared.size(), 1u);
  EXPECT_EQ(gone[0]["device"]["mac"], was);
  EXPECT_EQ(appeared[0]["device"]["mac"], next);
  EXPECT_TRUE(EventsAfter(lastEvent, "device.changed").empty());

  // Back under its first address, through the new one.
  const auto back = c.Patch(SetupPath(rx), json({{"mac", was}}).dump(), kJsonType);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->status, 200) << back->body;
  EXPECT_EQ(Body(c.Get("/api/v1/devices/" + was))["device"]["kind"], "rx");
  // `Restore` does not write hardware addresses, so the way back is a second PATCH, and this scan
  // then refreshes the lists.
  ASSERT_EQ(service_->Scan(0).status, 200);
}

TEST_F(SetupSiteEndpointsTest, AnAddressChangeIsListedAtOnce) {
  auto c = Client();
  const std::vector<devsim::DeviceState> before = Devices();
  const size_t rx = kTx + 1;
  const uint64_t lastEvent = events_->LatestId();
  const auto put = c.Put("/api/v1/devices/" + Hex(rx) + "/address",
                         json({{"ip", "127.0.61.4"}, {"dhcp", false}}).dump(), kJsonType);
  ASSERT_TRUE(put);
  ASSERT_EQ(put->status, 202) << put->body;
  EXPECT_EQ(Body(c.Get("/api/v1/devices/" + Hex(rx)))["device"]["ip"], "127.0.61.4");
  const std::vector<json> changed = EventsAfter(lastEvent, "device.changed");
  // The request sets the address and the DHCP switch together, yet it must be told as a single
  // change.
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0]["device"]["ip"], "127.0.61.4");
  EXPECT_EQ(changed[0]["before"]["ip"], FormatIpv4(before[rx].address));
  // The list is checked as well as the single device above, since a client may read either without
  // scanning first.
  bool listed = false;
  const json devices = Body(c.Get("/api/v1/devices"));
  for (const json& d : devices["devices"]) {
    listed = listed || (d["mac"] == Hex(rx) && d["ip"] == "127.0.61.4");
  }
  EXPECT_TRUE(listed) << devices;
  Restore(before);
}

}  // namespace
}  // namespace lumetra::api::testing
