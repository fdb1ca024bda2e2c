// The question before a command takes a device off the air: asked on a terminal, answered by
// --yes, and without a terminal the command runs only with --yes.
#include "tool_fixture.h"

namespace lumetra::cli::testing {
namespace {

class ConfirmTest : public ToolTest {
 protected:
  // The requests other than the scan's query.
  static size_t SentBeyondTheScan() {
    // Counts over all devices and both transports. Tests use it where a scan may come before the
    // question; where even that is ruled out they check that the request list is empty.
    size_t n = 0;
    for (const auto& r : Sim().Requests()) n += r.commandId != 254 ? 1 : 0;
    return n;
  }
};

TEST_F(ConfirmTest, WithoutATerminalTheCommandsThatAskFirstNeedYes) {
  // The path is fixed here because the command table needs it, while the file is filled from a
  // real export. The import is therefore turned away for the missing --yes and not for a malformed
  // site.
  const std::string site = TempPath("site.json");
  {
    const ToolRun exported = Run({"export", "--time", "0"});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    WriteFile("site.json", std::vector<uint8_t>(exported.out.begin(), exported.out.end()));
  }
  const std::string firmware = WriteFile("rx.pkg", std::vector<uint8_t>(4096, 0x5A));
  // Targets appear by MAC and by address, for transmitters and receivers, because the demand for
  // --yes must hold for each way of naming a device.
  const std::vector<std::vector<std::string>> commands = {
      {"reboot", Mac(1)},
      {"reboot", Ip(1)},
      {"factory-reset", Mac(4)},
      {"ip", Mac(2), "--ip", "127.0.9.9"},
      {"ip", Ip(2), "--dhcp", "on"},
      {"set", Ip(0), "--tx", "mask=255.255.0.0"},
      {"set", Ip(3), "dhcp=off"},
      {"import", site},
      {"upgrade", "--all-rx", "--rx", firmware},
      {"upgrade", Ip(2), Ip(3), "--rx", firmware},
  };
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0] + " " + args[1]);
    Sim().ClearRequests();
    const ToolRun run = Run(args);
    EXPECT_EQ(run.exitCode, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("needs --yes when standard input is not a terminal; nothing was sent"),
              std::string::npos)
        << run.err;
    EXPECT_TRUE(Sim().Requests().empty()) << "nothing at all was sent, not even a scan";
  }
  for (size_t i = 0; i < kTx + kRx; ++i) {
    // These zeros are also the baseline for the exact counts expected after the confirmed runs
    // below.
    EXPECT_EQ(Device(i).rebootCount, 0) << i;
    EXPECT_EQ(Device(i).factoryResetCount, 0) << i;
  }

  // With --yes (or -y) they run.
  const ToolRun yes = Run({"reboot", Mac(1), "--yes"});
  EXPECT_EQ(yes.exitCode, 0) << yes.err;
  EXPECT_EQ(Device(1).rebootCount, 1);
  const ToolRun y = Run({"-y", "factory-reset", Ip(4), "--time", "0"});
  EXPECT_EQ(y.exitCode, 0) << y.err;
  EXPECT_EQ(Device(4).factoryResetCount, 1);

  // Commands that leave the devices on the air do not ask.
  for (const std::vector<std::string>& args : {std::vector<std::string>{"group", Mac(2), "5"},
                                               {"ip", Mac(2)},
                                               {"set", Ip(0), "--tx", "channel=4"},
                                               {"import", site, "--dry-run", "--time", "0"}}) {
    // None of these carries --yes. The set and import commands were refused above, so the decision
    // rests on what is changed: mask needs an answer, channel does not, and a dry run sends no
    // changes.
    const ToolRun run = Run(args);
    EXPECT_EQ(run.exitCode, 0) << args[0] << ": " << run.err;
  }
}

TEST_F(ConfirmTest, OnATerminalTheAnswerDecides) {
  const std::vector<std::string> link = {"--local", "127.0.0.1", "--mask", "255.0.0.0"};
  const auto onTerminal = [&](std::vector<std::string> args, const std::string& typed) {
    // The arguments are a copy, so putting the link options in front does not alter the caller's
    // list.
    args.insert(args.begin(), link.begin(), link.end());
    return RunProgramOnTerminal(LUMETRACTL_PATH, args, typed);
  };
  // An empty line counts as no, matching the capital N in the prompt, and "yep" shows that a
  // leading y is not enough.
  for (const char* no : {"n\n", "\n", "no\n", "yep\n"}) {
    SCOPED_TRACE(::testing::PrintToString(no));
    Sim().ClearRequests();
    const ToolRun run = onTerminal({"reboot", Mac(1)}, no);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    // The question and the refusal share one line because the prompt ends without a newline. Both
    // go to standard error, which keeps standard output empty.
    EXPECT_EQ(run.err, "lumetractl: reboot " + Mac(1) +
                           "? [y/N] lumetractl: not confirmed; nothing was sent\n");
    EXPECT_TRUE(Sim().Requests().empty());
  }
  EXPECT_EQ(Device(1).rebootCount, 0);

  for (const char* yes : {"y\n", "yes\n", "Y\n"}) {
    const ToolRun run = onTerminal({"reboot", Mac(1)}, yes);
    EXPECT_EQ(run.exitCode, 0) << run.err;
  }
  // One reboot for each of the three accepted answers, with none left over from the refused ones.
  EXPECT_EQ(Device(1).rebootCount, 3);

  // An address change names the device; its answer 'n' leaves the address as it is.
  const Ipv4 before = Device(2).ip;
  Sim().ClearRequests();
  const ToolRun address = onTerminal({"ip", Mac(2), "--ip", "127.0.9.9", "--time", "0"}, "n\n");
  EXPECT_EQ(address.exitCode, 1);
  EXPECT_NE(address.err.find("change the address settings of " + Mac(2)), std::string::npos)
      << address.err;
  EXPECT_EQ(Device(2).ip, before);
  // Unlike the reboot by MAC above, this check tolerates a scan before the question, but not a
  // read of the device's settings.
  EXPECT_EQ(SentBeyondTheScan(), 0u);

  // --yes answers without a question.
  const ToolRun answered = onTerminal({"--yes", "reboot", Mac(1)}, "n\n");
  EXPECT_EQ(answered.exitCode, 0) << answered.err;
  // The typed "n" has no effect, and the empty standard error proves that the question was not
  // even printed.
  EXPECT_EQ(answered.err, "");
  EXPECT_EQ(Device(1).rebootCount, 4);
}

}  // namespace
}  // namespace lumetra::cli::testing
