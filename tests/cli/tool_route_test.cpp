// route RX TX: a scan, then the routing service; one line of text or one JSON object, and the
// exit code of the outcome.
#include "cli/session.h"
#include "tool_fixture.h"

namespace lumetra::cli::testing {
namespace {

TEST_F(ToolTest, RouteReportsEachOutcomeWithItsExitCode) {
  Sim().UpdateDevice(0, [](devsim::DeviceState& s) {
    s.name = "Stage";
    s.groupId = 10;
  });
  Sim().UpdateDevice(1, [](devsim::DeviceState& s) {
    s.name = "Lobby";
    s.groupId = 20;
  });
  Sim().UpdateDevice(2, [](devsim::DeviceState& s) { s.groupId = 20; });

  // Done, then already so: text on standard output, exit 0.
  const ToolRun done = Run({"route", Mac(2), "Stage", "--time", "0"});
  ASSERT_EQ(done.exitCode, 0) << done.err;
  EXPECT_EQ(done.out, "done: receiver " + Mac(2) + " routed to channel 10\n");
  EXPECT_EQ(done.err, "");
  EXPECT_EQ(Device(2).groupId, 10);
  const ToolRun already = Run({"route", Mac(2), "10", "--time", "0"});
  EXPECT_EQ(already.exitCode, 0) << already.err;
  EXPECT_EQ(already.out, "already: receiver " + Mac(2) + " is on channel 10 already\n");

  // JSON: the object in this member order, whatever the outcome.
  const ToolRun json = Run({"--json", "route", Mac(2), Mac(1), "--time", "0"});
  ASSERT_EQ(json.exitCode, 0) << json.err;
  JsonValue doc = ParseJson(json.out);
  EXPECT_EQ(doc.Keys(), (std::vector<std::string>{"rx", "tx", "channel", "result", "detail"}));
  EXPECT_EQ(doc["rx"].Str(), Mac(2));
  EXPECT_EQ(doc["tx"].Str(), Mac(1));
  EXPECT_EQ(doc["channel"].Int(), 20);
  EXPECT_EQ(doc["result"].Str(), "done");
  EXPECT_EQ(Device(2).groupId, 20);

  const ToolRun missing = Run({"--json", "route", Mac(2), "Nobody", "--time", "0"});
  EXPECT_EQ(missing.exitCode, kExitDevice);
  doc = ParseJson(missing.out);
  EXPECT_EQ(doc["result"].Str(), "no-such-device");
  EXPECT_TRUE(doc["channel"].j.is_null());
  EXPECT_EQ(doc["detail"].Str(), "no transmitter named \"Nobody\"");

  // A receiver that answers the scan but not the request after it (the read of its channel
  // that comes before any change): the line goes to standard error.
  devsim::DeviceFaults dropsSecond;
  dropsSecond.dropEveryNth = 2;
  Sim().SetFaults(3, dropsSecond);
  const ToolRun quiet = Run({"route", Mac(3), "Stage", "--time", "0"});
  EXPECT_EQ(quiet.exitCode, kExitDevice);
  EXPECT_EQ(quiet.out, "");
  EXPECT_EQ(quiet.err, "lumetractl: silent: no answer to IptvRxGetGroupId from " + Mac(3) + "\n");

  // Bad arguments: the usage code, nothing sent.
  Sim().ClearRequests();
  for (const std::vector<std::string>& args : {std::vector<std::string>{"route", "zz", "Stage"},
                                               {"route", Mac(2)},
                                               {"route", Mac(2), "Stage", "--time", "x"}}) {
    const ToolRun bad = Run(args);
    EXPECT_EQ(bad.exitCode, kExitUsage) << args.back();
    EXPECT_EQ(bad.out, "");
  }
  EXPECT_TRUE(Sim().Requests().empty());
}

}  // namespace
}  // namespace lumetra::cli::testing
