// The pieces of lumetrad's request rules on their own: host and origin texts, the count of
// failed token tries over time, connection places, and the clipping of echoed text.
#include <gtest/gtest.h>

#include <list>
#include <optional>
#include <string>
#include <vector>

#include "api/connection_limits.h"
#include "api/echo_text.h"
#include "api/failure_limiter.h"
#include "api/origin_policy.h"

namespace lumetra::api {
namespace {

TEST(OriginPolicyTest, HostHeadersAreReadStrictly) {
  struct Case {
    const char* header;
    std::optional<std::string> host;
  };
  // The port is cut off, letters are made small and a final dot goes, but IPv6 brackets stay. A
  // bare ::1 is refused, since its colons cannot be told from a port's, and 123456 is above 65535,
  // the highest port.
  const Case cases[] = {
      {"127.0.0.1:8080", "127.0.0.1"},
      {"LocalHost", "localhost"},
      {"localhost.:8080", "localhost"},
      {"[::1]:8080", "[::1]"},
      {"[::1]", "[::1]"},
      {"lumetra-1.lan", "lumetra-1.lan"},
      {"", std::nullopt},
      {":8080", std::nullopt},
      {"::1", std::nullopt},
      {"host:port", std::nullopt},
      {"host:80:80", std::nullopt},
      {"host:123456", std::nullopt},
      {"evil.example/127.0.0.1", std::nullopt},
      {"user@127.0.0.1", std::nullopt},
      {"127.0.0.1 evil", std::nullopt},
      {"[::1", std::nullopt},
      {"[]:80", std::nullopt},
      {"[::1]x", std::nullopt},
  };
  for (const Case& k : cases) EXPECT_EQ(HostName(k.header), k.host) << "\"" << k.header << "\"";
}

TEST(OriginPolicyTest, OriginsAreNormalisedAsBrowsersWriteThem) {
  struct Case {
    const char* text;
    std::optional<std::string> origin;
  };
  // A port is dropped only where it is the scheme's default: 443 goes from https, while 80 stays
  // there because it is the default of http. A lone final slash is accepted, a longer path is not.
  const Case cases[] = {
      {"http://Console.Example:9000", "http://console.example:9000"},
      {"https://ops.example:443", "https://ops.example"},
      {"http://ops.example:80/", "http://ops.example"},
      {"https://ops.example:80", "https://ops.example:80"},
      {"null", std::nullopt},
      {"file://", std::nullopt},
      {"ftp://ops.example", std::nullopt},
      {"http://ops.example/path", std::nullopt},
      {"http://", std::nullopt},
      {"ops.example", std::nullopt},
  };
  for (const Case& k : cases) EXPECT_EQ(NormalOrigin(k.text), k.origin) << "\"" << k.text << "\"";
  // Spaces around entries are trimmed and empty entries dropped, so doubled or trailing commas do
  // no harm.
  EXPECT_EQ(SplitList(" a, b,,c ,"), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(SplitList(""), std::vector<std::string>{});
}

TEST(OriginPolicyTest, OwnOriginsAreTheAllowedNamesWithTheServersSchemeAndPort) {
  // The arguments are the scheme, the port, the extra host names and the listed origins. The
  // loopback names are accepted without being listed.
  const OriginPolicy http("http", 8080, {"lumetra.lan"}, {"https://ops.example"});
  EXPECT_TRUE(http.HostAllowed("lumetra.lan:8080"));
  EXPECT_TRUE(http.HostAllowed("localhost"));
  EXPECT_FALSE(http.HostAllowed("lumetra.lan.evil.example"));
  EXPECT_TRUE(http.OriginAllowed("http://lumetra.lan:8080"));
  EXPECT_TRUE(http.OriginAllowed("http://[::1]:8080"));
  // Without a port this origin means port 80, which is not the server's 8080.
  EXPECT_FALSE(http.OriginAllowed("http://lumetra.lan"));
  EXPECT_FALSE(http.OriginAllowed("https://lumetra.lan:8080"));
  EXPECT_TRUE(http.OriginAllowed("https://ops.example"));
  EXPECT_TRUE(http.OriginListed("https://ops.example:443"));
  EXPECT_FALSE(http.OriginListed("http://lumetra.lan:8080"));  // own: same-origin, not listed
  // With the default port, an origin matches whether or not it writes :443.
  const OriginPolicy https("https", 443, {}, {});
  EXPECT_TRUE(https.OriginAllowed("https://localhost"));
  EXPECT_TRUE(https.OriginAllowed("https://127.0.0.1:443"));
  EXPECT_FALSE(https.OriginAllowed("http://localhost"));
}

TEST(FailureLimiterTest, FiveWrongTriesWithinAMinuteLockForAMinute) {
  using Clock = FailureLimiter::Clock;
  using std::chrono::seconds;
  FailureLimiter limiter;
  const Clock::time_point t0 = Clock::now();
  // One try short of the limit, a second apart, so the check at ten seconds finds no lock yet.
  for (int i = 0; i < FailureLimiter::kMaxFailures - 1; ++i) limiter.Failed("a", t0 + seconds(i));
  EXPECT_EQ(limiter.SecondsLocked("a", t0 + seconds(10)), 0);
  limiter.Failed("a", t0 + seconds(10));
  // The lock runs from the try that reached the limit: set at 10 s, it ends at 70 s.
  EXPECT_EQ(limiter.SecondsLocked("a", t0 + seconds(10)), 60);
  // Half a second is left and is rounded up, so a locked address is not told to wait 0 seconds.
  EXPECT_EQ(limiter.SecondsLocked("a", t0 + seconds(69) + std::chrono::milliseconds(500)), 1);
  EXPECT_EQ(limiter.SecondsLocked("a", t0 + seconds(70)), 0);
  EXPECT_EQ(limiter.SecondsLocked("b", t0 + seconds(10)), 0);  // per address

  // Tries spread over more than the window do not add up; the right token starts again.
  for (int i = 0; i < 10; ++i) limiter.Failed("c", t0 + seconds(i * 20));
  EXPECT_EQ(limiter.SecondsLocked("c", t0 + seconds(181)), 0);
  for (int i = 0; i < FailureLimiter::kMaxFailures - 1; ++i) limiter.Failed("d", t0);
  limiter.Succeeded("d");
  // Together with the tries before Succeeded this would reach the limit, so no lock means that the
  // count was cleared.
  limiter.Failed("d", t0);
  EXPECT_EQ(limiter.SecondsLocked("d", t0), 0);
}

TEST(FailureLimiterTest, AddressesAreForgottenBeyondTheCap) {
  FailureLimiter limiter;
  const auto t0 = FailureLimiter::Clock::now();
  for (int i = 0; i < FailureLimiter::kMaxFailures; ++i) limiter.Failed("locked", t0);
  // Twice as many addresses as the cap, each with one failure, so that older entries have to be
  // dropped.
  for (size_t i = 0; i < 2 * FailureLimiter::kMaxAddresses; ++i) {
    limiter.Failed("10.0." + std::to_string(i), t0 + std::chrono::seconds(1));
  }
  // Counts are forgotten to keep to the cap, but a lock is not: the locked address has the
  // oldest count of all and stays locked.
  EXPECT_EQ(limiter.SecondsLocked("locked", t0 + std::chrono::seconds(1)), 59);
}

TEST(ConnectionLimitsTest, PlacesPerAddressAndInAllComeBackWhenReleased) {
  // Two places for each address and three in all.
  ConnectionLimits limits(2, 3);
  // A Slot gives its place back when it is destroyed, so this list decides which places stay
  // taken.
  std::list<ConnectionLimits::Slot> held;
  for (const char* a : {"a", "a"}) held.push_back(*limits.Acquire(a));
  EXPECT_FALSE(limits.Acquire("a"));
  held.push_back(*limits.Acquire("b"));
  // This address holds nothing; it is refused because all three places are taken.
  EXPECT_FALSE(limits.Acquire("c"));
  EXPECT_EQ(limits.Open(), 3u);
  held.pop_front();
  EXPECT_EQ(limits.Open(), 2u);
  // The returned Slot is a temporary that ends with this statement, so the next line finds the
  // place free again.
  EXPECT_TRUE(limits.Acquire("c"));  // released again at once
  EXPECT_TRUE(limits.Acquire("a"));
  EXPECT_EQ(limits.Open(), 2u);
}

TEST(EchoTextTest, ClipsAtACharacterBoundary) {
  EXPECT_EQ(Clipped("short", 10), "short");
  // The limit counts the bytes kept from the text; the ellipsis comes on top of it.
  EXPECT_EQ(Clipped("0123456789ab", 10), "0123456789\u2026");
  // "é" is two bytes: a cut inside it goes back before it.
  EXPECT_EQ(Clipped("012345678\xC3\xA9", 10), "012345678\u2026");
  // The quotation marks and the ellipsis are not counted in kMaxEchoBytes either.
  EXPECT_EQ(QuotedEcho(std::string(1000, 'x')),
            "\"" + std::string(kMaxEchoBytes, 'x') + "\u2026\"");
}

}  // namespace
}  // namespace lumetra::api
