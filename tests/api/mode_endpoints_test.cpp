// Modes one by one over HTTP: store the devices as they are, read, delete, and apply with and
// without a dry run, against the simulator (a silent and a refusing receiver included).
#include <gtest/gtest.h>

#include <string>

#include "api_fixture.h"

namespace lumetra::api::testing {
namespace {

constexpr char kModeBody[] = "application/json";

class ModeEndpointsTest : public ApiTest {
 protected:
  // Asks the listing over HTTP and counts each entry equal to the name instead of stopping at the
  // first, so a duplicate gives 2 and a missing mode 0.
  static int ModeCount(httplib::Client& c, const std::string& name) {
    int n = 0;
    const json modes = Body(c.Get("/api/v1/modes"));
    for (const json& m : modes["modes"]) n += m == name;
    return n;
  }
};

TEST_F(ModeEndpointsTest, StoreReadAndDelete) {
  auto c = Client();
  ASSERT_EQ(service_->Scan(0).status, 200);
  // The escaped %20 must be decoded by the server: the mode read back is called "Stored now", with
  // a space.
  const std::string path = "/api/v1/modes/Stored%20now";
  const auto stored = c.Put(path, "{}", kModeBody);
  ASSERT_TRUE(stored);
  ASSERT_EQ(stored->status, 200) << stored->body;
  EXPECT_EQ(Body(stored)["tx"], kTx);
  EXPECT_EQ(Body(stored)["rx"], kRx);
  EXPECT_EQ(Body(stored)["replaced"], false);

  const auto read = c.Get(path);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->status, 200) << read->body;
  const json mode = Body(read);
  EXPECT_EQ(mode["mode"], "Stored now");
  ASSERT_EQ(mode["rx"].size(), kRx);
  for (size_t i = 0; i < kRx; ++i) {
    const json& row = mode["rx"][i];
    bool found = false;
    // Rows are matched to receivers by hardware address, so their order in the answer does not
    // matter. Receivers have the simulator indices kTx to kTx + kRx - 1, after the transmitters.
    for (size_t d = kTx; d < kTx + kRx; ++d) {
      if (ParseMac(row["mac"].get<std::string>()) == Mac(d)) {
        found = true;
        EXPECT_EQ(row["channel"], Sim().Device(d).groupId);
        EXPECT_EQ(row["name"], Sim().Device(d).name);
      }
    }
    EXPECT_TRUE(found) << row;
  }

  // Stored again: replaced, still one mode of that name.
  const auto again = c.Put(path, "{}", kModeBody);
  ASSERT_TRUE(again);
  EXPECT_EQ(Body(again)["replaced"], true);
  EXPECT_EQ(ModeCount(c, "Stored now"), 1);

  const auto deleted = c.Delete(path, "{}", kModeBody);
  ASSERT_TRUE(deleted);
  EXPECT_EQ(deleted->status, 200) << deleted->body;
  EXPECT_EQ(ModeCount(c, "Stored now"), 0);
  // Both requests are made, in this order, while the list is built, before the first check runs.
  for (const auto& r : {c.Get(path), c.Delete(path, "{}", kModeBody)}) {
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 404);
    EXPECT_EQ(Body(r)["code"], "no_such_mode");
  }

  // A name with a control character is refused, not stored.
  const auto bad = c.Put("/api/v1/modes/Bad%01name", "{}", kModeBody);
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400) << bad->body;
  EXPECT_EQ(Body(bad)["code"], "bad_mode_name");
  // The escape \x01 ends before the n, which is no hex digit, so this is the same name that %01
  // stands for in the path.
  EXPECT_EQ(ModeCount(c, "Bad\x01name"), 0);
}

TEST_F(ModeEndpointsTest, ApplyWithAndWithoutADryRun) {
  auto c = Client();
  const size_t rx = kTx + 2;
  ASSERT_EQ(service_->Scan(0).status, 200);
  // Read before the mode is stored, so this is the channel that "Before" holds for the receiver
  // and that the last apply must bring back.
  const int stored = Sim().Device(rx).groupId;
  ASSERT_EQ(c.Put("/api/v1/modes/Before", "{}", kModeBody)->status, 200);
  const size_t tx = OtherTx(rx);
  ASSERT_EQ(
      c.Post("/api/v1/routes", json({{"rx", Hex(rx)}, {"tx", Hex(tx)}}).dump(), kModeBody)->status,
      200);
  const int moved = Sim().Device(rx).groupId;
  // The route has to move the receiver off its stored channel. If both were equal, the dry run
  // would have no change to report and the final check would pass without an apply.
  ASSERT_NE(moved, stored);

  // Drops the requests that the scan and the route caused, so that any found after the dry run are
  // its own.
  Sim().ClearRequests();
  const auto dry = c.Post("/api/v1/modes/Before/apply", R"({"dryRun": true})", kModeBody);
  ASSERT_TRUE(dry);
  ASSERT_EQ(dry->status, 200) << dry->body;
  EXPECT_EQ(Body(dry)["dryRun"], true);
  // The receiver's channel is what would change; nothing else differs.
  const json report = Body(dry);
  for (const json& d : report["devices"]) {
    const bool mine = ParseMac(d["mac"].get<std::string>()) == Mac(rx);
    // For the moved receiver this demands a change, for every other device none.
    EXPECT_EQ(d["changed"].empty(), !mine) << d;
    EXPECT_TRUE(d["failed"].empty()) << d;
  }
  EXPECT_EQ(Sim().Device(rx).groupId, moved);
  EXPECT_TRUE(RequestIds(rx, false).empty() && RequestIds(rx, true).empty());

  struct Case {
    const char* what;
    devsim::DeviceFaults faults;
  };
  const Case failing[] = {{"silent", {.silent = true}}, {"refusing", {.replyIdOverride = 0xFFFE}}};
  for (const Case& k : failing) {
    SCOPED_TRACE(k.what);
    // The faults go to the one receiver whose channel differs from the mode.
    Sim().SetFaults(rx, k.faults);
    const auto r = c.Post("/api/v1/modes/Before/apply", "{}", kModeBody);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 502) << r->body;
    EXPECT_EQ(Body(r)["code"], "devices_failed");
  }
  // The next apply has to reach this same receiver.
  Sim().SetFaults(rx, {});

  const auto applied = c.Post("/api/v1/modes/Before/apply", R"({"dryRun": false})", kModeBody);
  ASSERT_TRUE(applied);
  EXPECT_EQ(applied->status, 200) << applied->body;
  // The dry run's counterpart: the channel goes from moved back to stored.
  EXPECT_EQ(Sim().Device(rx).groupId, stored);

  // The text "yes" is not taken as a boolean, it is refused.
  const auto bad = c.Post("/api/v1/modes/Before/apply", R"({"dryRun": "yes"})", kModeBody);
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
  ASSERT_EQ(c.Delete("/api/v1/modes/Before", "{}", kModeBody)->status, 200);
}

}  // namespace
}  // namespace lumetra::api::testing
