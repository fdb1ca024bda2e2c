// A device's setup changed by field name, and the site file read and imported over HTTP, against
// the simulator (silent and refusing devices included).
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "api_fixture.h"

namespace lumetra::api::testing {
namespace {

constexpr char kJsonType[] = "application/json";

class SetupSiteEndpointsTest : public ApiTest {
 protected:
  static std::string SetupPath(size_t device) {
    return "/api/v1/devices/" + Hex(device) + "/setup";
  }

  // The command identifiers the simulated device took since the requests were cleared.
  static std::set<int32_t> CommandsTaken(size_t device) {
    std::set<int32_t> ids;
    for (const devsim::ReceivedRequest& r : Sim().Requests()) {
      if (r.device == device) ids.insert(r.commandId);
    }
    return ids;
  }

  // The identifiers a change sent beside the setup reads.
  static std::set<int32_t> SetsOf(const std::set<int32_t>& taken, const std::set<int32_t>& reads) {
    std::set<int32_t> sets;
    std::set_difference(taken.begin(), taken.end(), reads.begin(), reads.end(),
                        std::inserter(sets, sets.begin()));
    return sets;
  }

  // What the setup reads of `device` ask for.
  static std::set<int32_t> ReadCommands(size_t device) {
    Sim().ClearRequests();
    auto c = Client();
    const auto r = c.Get(SetupPath(device));
    EXPECT_TRUE(r && r->status == 200);
    return CommandsTaken(device);
  }
};

TEST_F(SetupSiteEndpointsTest, PatchSendsOnlyTheChangedFieldsAndAnswersTheRecordReadAgain) {
  auto c = Client();
  const size_t tx = 1;
  const devsim::DeviceState before = Sim().Device(tx);
  const std::set<int32_t> reads = ReadCommands(tx);
  const uint64_t generation = service_->Snapshot()->generation();

  Sim().ClearRequests();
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
    if (k.field) {
      EXPECT_EQ(Body(r)["field"], k.field);
    }
  }
  const devsim::DeviceState after = Sim().Device(tx);
  EXPECT_EQ(after.baudrate, before.baudrate);
  EXPECT_EQ(after.groupId, before.groupId);
  EXPECT_EQ(after.ip, before.ip);
  EXPECT_EQ(after.outputPath, before.outputPath);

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
  struct Failing {
    const char* what;
    devsim::DeviceFaults faults;
    int status;
    const char* code;
  };
  const Failing failing[] = {{"silent", {.silent = true}, 504, "device_silent"},
                             {"refusing", {.replyIdOverride = 0xFFFE}, 502, "device_refused"}};
  for (const Failing& k : failing) {
    SCOPED_TRACE(k.what);
    Sim().SetFaults(rx, k.faults);
    const auto r =
        c.Patch(SetupPath(rx), json({{"channel", before.groupId + 3}}).dump(), kJsonType);
    Sim().SetFaults(rx, {});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, k.status) << r->body;
    const json body = Body(r);
    EXPECT_EQ(body["code"], k.code);
    EXPECT_EQ(body["fields"], json({{"channel", "not sent"}}));
    EXPECT_TRUE(body["setup"].is_null());
  }
  EXPECT_EQ(Sim().Device(rx).groupId, before.groupId);
}

}  // namespace
}  // namespace lumetra::api::testing
