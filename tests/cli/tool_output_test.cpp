// What reaches the streams: --quiet leaves results and errors only; with --json every error
// is a JSON line on standard error with a stable code.
#include "tool_fixture.h"

namespace lumetra::cli::testing {
namespace {

TEST_F(ToolTest, QuietLeavesResultsAndErrorsOnly) {
  // Starts device 2 with DHCP off, so the loud run has a real change to report. That run must
  // print "Update Success!", which shows that its absence in the loop below comes from the quiet
  // option and not from changed wording.
  Sim().UpdateDevice(2, [](devsim::DeviceState& s) { s.dhcp = false; });
  const ToolRun loud = Run({"--yes", "ip", Mac(2), "--dhcp", "on"});
  ASSERT_EQ(loud.exitCode, 0) << loud.err;
  EXPECT_NE(loud.out.find("Update Success!"), std::string::npos) << loud.out;
  for (const char* quiet : {"--quiet", "-q"}) {
    const ToolRun run = Run({quiet, "--yes", "ip", Mac(2), "--dhcp", "off"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out.find("Update Success!"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("dhcp"), std::string::npos) << "the result stays: " << run.out;
    EXPECT_EQ(run.err, "");
    // Undoes the run's change, so the second spelling, -q, also has something to switch off.
    // Without this the second pass would ask for a state the device already holds.
    Sim().UpdateDevice(2, [](devsim::DeviceState& s) { s.dhcp = true; });
  }

  // export: its summary goes, the file stays.
  const ToolRun exported = Run({"export", "--time", "0"});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  // The summary goes to standard error, which keeps standard output a single JSON document that
  // can be redirected to a file.
  EXPECT_EQ(exported.err, "export: 5 devices, 0 with settings unread\n");
  const ToolRun quietExport = Run({"-q", "export", "--time", "0"});
  ASSERT_EQ(quietExport.exitCode, 0) << quietExport.err;
  EXPECT_EQ(quietExport.err, "");
  EXPECT_EQ(ParseJson(quietExport.out)["devices"].Array().size(), 5u);

  // import --dry-run: the note that nothing is sent goes, the differences and summary stay.
  const std::string site = WriteFile("site.json", {exported.out.begin(), exported.out.end()});
  // Changed after the export, so the saved file still holds the earlier channel and the import has
  // a difference to list.
  Sim().UpdateDevice(3, [](devsim::DeviceState& s) { s.groupId = 999; });
  const ToolRun dry = Run({"import", site, "--dry-run", "--time", "0"});
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  EXPECT_EQ(dry.out.rfind("Dry run: nothing is sent.\n", 0), 0u) << dry.out;
  const ToolRun quietDry = Run({"--quiet", "import", site, "--dry-run", "--time", "0"});
  ASSERT_EQ(quietDry.exitCode, 0) << quietDry.err;
  // Compares the whole output, not just the missing note: cutting the first line from the loud run
  // must give exactly the quiet one. This holds because a dry run leaves the device on channel
  // 999, so both runs see the same differences.
  EXPECT_EQ(quietDry.out, dry.out.substr(std::string("Dry run: nothing is sent.\n").size()));
  EXPECT_NE(quietDry.out.find("channel: 999 -> "), std::string::npos) << quietDry.out;

  // Several devices: the line per device goes, the summary stays.
  const std::string firmware = WriteFile("rx.pkg", std::vector<uint8_t>(2048, 0x33));
  const ToolRun bulk = Run({"-q", "-y", "upgrade", Mac(4), "--rx", firmware, "--time", "0"});
  ASSERT_EQ(bulk.exitCode, 0) << bulk.err;
  EXPECT_EQ(bulk.err, "");
  EXPECT_NE(bulk.out.find("1 upgraded, 0 failed, 0 not attempted"), std::string::npos) << bulk.out;

  // Errors stay.
  const ToolRun error = Run({"-q", "group", "127.0.1.99", "5", "--time", "0"});
  EXPECT_EQ(error.exitCode, 1);
  EXPECT_NE(error.err.find("no device with the address 127.0.1.99"), std::string::npos);
}

TEST_F(ToolTest, JsonErrorsAreJsonWithAStableCode) {
  const ::lumetra::testing::TempFolder folder;
  // Names a file in a new, empty folder, so the case that shows a mode finds none stored, whatever
  // the user's own settings hold.
  const std::string modes = "LUMETRA_MODE_FILE=" + folder.File("modes.xml");
  // The code and the exit status are separate facts: "not-found" comes with 1 for an address that
  // no device has, but with 2 for a mode name that is not stored. 65536 is one above the largest
  // channel, so it counts as a usage error.
  const struct {
    std::vector<std::string> args;
    int exitCode;
    const char* code;
  } cases[] = {
      {{"frobnicate"}, 2, "usage"},
      {{"group", Mac(2), "65536"}, 2, "usage"},
      {{"help", "frobnicate"}, 2, "usage"},
      {{"reboot", Ip(0)}, 2, "needs-yes"},
      {{"group", "127.0.1.99", "5", "--time", "0"}, 1, "not-found"},
      {{"group", "02:00:00:00:00:01", "5"}, 1, "no-answer"},
      {{"show", Ip(0), "--rx", "--time", "0"}, 2, "wrong-family"},
      {{"--yes", "ip", Mac(2), "--ip", "0.0.0.0"}, 2, "address-refused"},
      {{"modes", "show", "None such"}, 2, "not-found"},
      {{"--yes", "import", folder.File("missing.json")}, 2, "file"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--json"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const ToolRun run = Run(args, {modes});
    SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
    EXPECT_EQ(run.out, "");
    ASSERT_FALSE(run.err.empty());
    // The loop below relies on this final newline. If it were missing, find would return npos,
    // npos + 1 would wrap to 0, and the loop would start over without end.
    ASSERT_EQ(run.err.back(), '\n');
    // One JSON document per line, the first naming the fault.
    const JsonValue doc = ParseJson(run.err.substr(0, run.err.find('\n')));
    EXPECT_EQ(doc.Keys(), std::vector<std::string>{"error"});
    EXPECT_EQ(doc["error"].Keys(), (std::vector<std::string>{"code", "message"}));
    EXPECT_EQ(doc["error"]["code"].Str(), c.code);
    EXPECT_FALSE(doc["error"]["message"].Str().empty());
    // Steps from line to line: for "{}\n" the first pass parses characters 0 and 1, then at
    // becomes 3, the size, and the loop ends.
    for (size_t at = 0; at < run.err.size(); at = run.err.find('\n', at) + 1) {
      EXPECT_NO_THROW(ParseJson(run.err.substr(at, run.err.find('\n', at) - at))) << run.err;
    }
  }

  // Without --json the same error is a plain line.
  const ToolRun plain = Run({"reboot", Ip(0)});
  // rfind with position 0 matches only at the start, so this fixes the beginning of the message
  // and leaves the rest free.
  EXPECT_EQ(plain.err.rfind("lumetractl: reboot " + Ip(0) + ": needs --yes", 0), 0u) << plain.err;
}

}  // namespace
}  // namespace lumetra::cli::testing
