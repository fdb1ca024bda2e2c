// Exit codes: 2 for bad arguments, bad settings and taken reply ports; 1 for a device that
// does not answer. And the log: on standard error only with --verbose.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "tool_fixture.h"

namespace lumetra::cli::testing {
namespace {

// Another program's socket on a console reply port: a TCP listener (address reuse on, so
// that connections of earlier runs still in TIME_WAIT do not stop it; a listener blocks the
// port all the same), or a UDP socket without address reuse.
class PortHolder {
 public:
  // A failure is not thrown but left in bound_, which stays false. The caller has to look at
  // bound() before relying on the port being taken.
  PortHolder(bool tcp, uint16_t port) : fd_(::socket(AF_INET, tcp ? SOCK_STREAM : SOCK_DGRAM, 0)) {
    const int one = 1;
    if (tcp) ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    addr.sin_port = htons(port);
    // The steps stop at the first failure: socket, then bind, then listen for TCP alone. For UDP
    // the bind is enough to hold the port.
    bound_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
             (!tcp || ::listen(fd_, 1) == 0);
  }
  ~PortHolder() {
    if (fd_ >= 0) ::close(fd_);
  }
  // The object owns its descriptor. A copy would close it a second time, possibly after the number
  // has been given to another file or socket.
  PortHolder(const PortHolder&) = delete;
  PortHolder& operator=(const PortHolder&) = delete;
  bool bound() const { return bound_; }

 private:
  int fd_;
  bool bound_ = false;
};

TEST_F(ToolTest, BadArgumentsExitWith2NamingTheArgument) {
  const std::string mac = Mac(2);
  // Each row breaks one rule: seven bytes where a MAC has six, mixed separators, 65536 as the
  // first number beyond 16 bits, an id of 300, two families at once. The second member is a piece
  // of text the message has to contain.
  const struct {
    std::vector<std::string> args;
    const char* named;
  } cases[] = {
      {{"group", "zz", "5"}, "MAC"},
      {{"group", "0211aabbccddee", "5"}, "MAC"},
      {{"reboot", "02:11:aa-bb:cc:dd"}, "MAC"},
      {{"group", mac, "65536"}, "N"},
      {{"id", mac, "300"}, "N"},
      {{"frobnicate"}, "frobnicate"},
      {{"show", Ip(0), "--tx", "--rx"}, "--tx"},
      {{"set", Ip(0), "--tx", "osdMode=1"}, "osdMode"},
      {{"set", Ip(0), "--tx", "groupId=x"}, "groupId"},
      {{"ip", mac, "--dhcp", "maybe"}, "--dhcp"},
      {{"scan", "--time", "soon"}, "--time"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Run(c.args);
    EXPECT_EQ(run.exitCode, 2) << c.args[0];
    EXPECT_EQ(run.out, "");
    // rfind with position 0 can only match at the start, so this tests that the message begins
    // with the program name.
    EXPECT_EQ(run.err.rfind("lumetractl: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
  }
  // Checked once after the loop, so it covers all rows together: the arguments are refused before
  // any request leaves.
  EXPECT_TRUE(Sim().Requests().empty()) << "nothing was sent";

  // The MAC and channel are valid here, which leaves the key as the only reason to fail.
  const ToolRun badKey = Run({"group", mac, "5"}, {"LUMETRA_AES_KEY=too short"});
  EXPECT_EQ(badKey.exitCode, 2);
  EXPECT_NE(badKey.err.find("LUMETRA_AES_KEY"), std::string::npos) << badKey.err;

  // Calls the program directly and not through Run(), so help has to work without the link
  // options.
  const ToolRun help = RunProgram(LUMETRACTL_PATH, {"help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_EQ(help.out.rfind("usage: lumetractl", 0), 0u) << help.out;
}

TEST_F(ToolTest, TakenReplyPortExitsWith2NamingThePort) {
  const struct {
    bool tcp;
    uint16_t port;
    const char* named;
  } cases[] = {{true, 9011, "9011 (TCP)"}, {false, 9012, "9012 (UDP)"}};
  for (const auto& c : cases) {
    // The holder lives for one row. Its destructor frees the port at the end of the loop body, so
    // the second row meets only the taken UDP port.
    PortHolder holder(c.tcp, c.port);
    ASSERT_TRUE(holder.bound()) << c.port;
    const ToolRun run = Run({"group", Mac(2), "5"});
    EXPECT_EQ(run.exitCode, 2) << c.port;
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(c.named), std::string::npos) << run.err;
  }
  EXPECT_TRUE(Sim().Requests().empty()) << "nothing was sent";
  // This relies on device 2 not being on channel 5 at the start of the test.
  EXPECT_NE(Device(2).groupId, 5);
}

TEST_F(ToolTest, SilentDeviceExitsWith1NamingTheRequest) {
  devsim::DeviceFaults silent;
  silent.silent = true;
  Sim().SetFaults(2, silent);
  const struct {
    std::vector<std::string> args;
    // The message names the first request that stayed unanswered and repeats the device as it was
    // given, by MAC or by address. Scripts may match it, so it is compared in full.
    std::string message;
  } cases[] = {
      {{"group", Mac(2), "5"}, "lumetractl: no answer to IptvRxSetGroupId from " + Mac(2) + "\n"},
      {{"ip", Mac(2)}, "lumetractl: no answer to IptvRxGetIpAddress from " + Mac(2) + "\n"},
      {{"show", Ip(2), "--rx"},
       "lumetractl: no answer to IptvRxGetDhcpEnable from " + Ip(2) + "\n"},
      {{"set", Ip(2), "--rx", "groupId=5", "--time", "0"},
       "lumetractl: no answer to IptvRxSetGroup from " + Ip(2) + "\n"},
  };
  for (const auto& c : cases) {
    const ToolRun run = Run(c.args);
    EXPECT_EQ(run.exitCode, 1) << c.args[0];
    EXPECT_EQ(run.err, c.message);
  }
  // A device nobody has is silent too.
  const ToolRun nobody = Run({"reboot", "--yes", "02:00:00:00:00:01"});
  EXPECT_EQ(nobody.exitCode, 1);
  // The address was typed with colons but is reported as twelve plain digits.
  EXPECT_EQ(nobody.err, "lumetractl: no answer to IptvRxSetDeviceReboot from 020000000001\n");
}

// Runs the same command without and with --verbose. The first run shows that standard error is
// otherwise empty, so the text found in the second comes from the option.
TEST_F(ToolTest, VerboseWritesTheLogToStandardErrorOnly) {
  const ToolRun quiet = Run({"--json", "group", Mac(2), "4"});
  ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
  EXPECT_EQ(quiet.err, "");

  const ToolRun verbose = Run({"--json", "--verbose", "group", Mac(2), "6"});
  ASSERT_EQ(verbose.exitCode, 0) << verbose.err;
  EXPECT_EQ(ParseJson(verbose.out)["channel"].Int(), 6) << "standard output holds only the result";
  EXPECT_NE(verbose.err.find("Broadcast IP:127.255.255.255"), std::string::npos) << verbose.err;
  EXPECT_EQ(Device(2).groupId, 6);
}

}  // namespace
}  // namespace lumetra::cli::testing
