// The session start-up every front end uses: the one --local/--mask rule, and the checks of
// a started link (reply ports held by another program, an address not this machine's).
#include "operations/session_start.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <optional>
#include <string>

#include "link/link.h"
#include "link/socket.h"
#include "support/process_reset.h"

namespace lumetra {
namespace {

using Text = std::optional<std::string>;

// Each row holds the two options as typed, with nullopt for one not given, and what must come
// back. Giving neither is accepted and yields no address.
TEST(ReadLinkAddress, OneRuleForLocalAndMask) {
  const struct {
    Text local, mask;
    // Empty both when nothing was given and when the pair is refused; the error column tells the
    // two apart.
    std::optional<LinkAddress> address;
    const char* error;  // a part of the refusal, or empty
  } cases[] = {
      {{}, {}, std::nullopt, ""},
      {"127.0.0.1", "255.0.0.0", LinkAddress{{127, 0, 0, 1}, {255, 0, 0, 0}}, ""},
      {"10.77.1.2", "255.255.255.0", LinkAddress{{10, 77, 1, 2}, {255, 255, 255, 0}}, ""},
      {"10.77.1.2", "255.255.255.255", LinkAddress{{10, 77, 1, 2}, {255, 255, 255, 255}}, ""},
      {"10.77.1.2", "128.0.0.0", LinkAddress{{10, 77, 1, 2}, {128, 0, 0, 0}}, ""},
      // Neither alone: lumetractl took either alone once (a /24 for --local, the adapter's
      // address for --mask); now it refuses as the console and lumetrad do.
      {"127.0.0.1", {}, std::nullopt, "--local and --mask must be given together"},
      {{}, "255.0.0.0", std::nullopt, "--local and --mask must be given together"},
      {"127.0.0", "255.0.0.0", std::nullopt, "--local: not an IPv4 address: \"127.0.0\""},
      {"", "255.0.0.0", std::nullopt, "--local: not an IPv4 address: \"\""},
      {"127.0.0.1", "255.0.0.256", std::nullopt, "--mask: not an IPv4 address"},
      {"127.0.0.1", "255.0.255.0", std::nullopt, "--mask: not a contiguous subnet mask"},
      {"127.0.0.1", "0.0.0.0", std::nullopt, "--mask: not a contiguous subnet mask"},
      {"127.0.0.1", "0.255.255.255", std::nullopt, "--mask: not a contiguous subnet mask"},
  };
  for (const auto& c : cases) {
    // An option not given is traced as a dash, which keeps it distinct from one given as an empty
    // text.
    const std::string what = c.local.value_or("-") + " " + c.mask.value_or("-");
    const LinkAddressChoice choice = ReadLinkAddress(c.local, c.mask);
    EXPECT_EQ(choice.address.has_value(), c.address.has_value()) << what;
    // A mismatch is already reported above, but EXPECT does not end the pass, so both optionals
    // are tested before they are read.
    if (choice.address && c.address) {
      EXPECT_EQ(choice.address->ip, c.address->ip) << what;
      EXPECT_EQ(choice.address->mask, c.address->mask) << what;
    }
    // An accepted row needs an error that is exactly empty: a search for an empty text succeeds in
    // any string and would prove nothing.
    if (*c.error == '\0') {
      EXPECT_EQ(choice.error, "") << what;
    } else {
      EXPECT_NE(choice.error.find(c.error), std::string::npos) << what << ": " << choice.error;
    }
  }
}

class SessionStart : public ::testing::Test {
 protected:
  // Reset on both sides of a test, so that it neither starts from what an earlier one left nor
  // passes its own state on. A session is a local of the test body and is destroyed before
  // TearDown runs.
  void SetUp() override { ResetProcessStateForTests(); }
  void TearDown() override { ResetProcessStateForTests(); }
};

TEST_F(SessionStart, AGoodAddressHasNoProblems) {
  const Session session(LinkAddress{{127, 0, 0, 1}, {255, 0, 0, 0}});
  EXPECT_FALSE(session.problems().Any()) << LinkProblemsText(session.problems());
  EXPECT_FALSE(session.problems().Refused());
  EXPECT_TRUE(LinkIsOpen());
  EXPECT_EQ(LinkBroadcastIp(), (Ipv4{127, 255, 255, 255}));
}

TEST_F(SessionStart, AGivenAddressNotOfThisMachineIsRefused) {
  {
    // 192.0.2.1 (documentation range) is on no interface of the test's namespace; nothing
    // is sent to it.
    const Session session(LinkAddress{{192, 0, 2, 1}, {255, 255, 255, 0}});
    const LinkCheck& check = session.problems();
    // Fatal, because the next line reads the optional.
    ASSERT_TRUE(check.foreignAddress.has_value());
    EXPECT_EQ(*check.foreignAddress, (Ipv4{192, 0, 2, 1}));
    EXPECT_TRUE(check.Refused());
    EXPECT_NE(LinkProblemsText(check).find("192.0.2.1 is not an address of this computer"),
              std::string::npos);
  }
  // The inner block has ended, so the session's destructor has run before this check.
  EXPECT_FALSE(LinkIsOpen()) << "the session ends with its scope";
}

TEST_F(SessionStart, AReplyPortHeldByAnotherProgramIsRefused) {
  // Another program listening on the TCP reply port.
  Socket holder(::socket(AF_INET, SOCK_STREAM, 0));
  // The setup steps are fatal: unless the port is really held, the refusal expected below would
  // have no cause.
  ASSERT_TRUE(holder.valid());
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  // Claims the port on every local address, which includes the loopback address the session is
  // given.
  addr.sin_addr.s_addr = htonl(INADDR_ANY);
  addr.sin_port = htons(kConsoleTcpPort);
  ASSERT_EQ(::bind(holder.fd(), reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(::listen(holder.fd(), 1), 0);

  // The holder is declared first and so destroyed last: the port stays taken for the session's
  // whole life.
  const Session session(LinkAddress{{127, 0, 0, 1}, {255, 0, 0, 0}});
  const LinkCheck& check = session.problems();
  EXPECT_TRUE(check.Refused());
  EXPECT_FALSE(check.foreignAddress.has_value());
  const std::string text = LinkProblemsText(check);
  EXPECT_NE(text.find("reply port 9011 (TCP) is not available"), std::string::npos) << text;
  EXPECT_NE(text.find("only one of the console, lumetractl and lumetrad"), std::string::npos);
}

// The check is filled in by hand, with no session or socket. The same foreign address counts as a
// problem both times; only addressGiven turns it into a refusal.
TEST(LinkCheck, AChosenAddressNotOfThisMachineIsOnlyWarnedAbout) {
  LinkCheck check;
  check.foreignAddress = Ipv4{0, 0, 0, 0};
  EXPECT_TRUE(check.Any());
  EXPECT_FALSE(check.Refused());
  check.addressGiven = true;
  EXPECT_TRUE(check.Refused());
}

}  // namespace
}  // namespace lumetra
