// lumetrad as a process: it refuses to start where it must not run, and says why.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "cli/tool_runner.h"
#include "support/sim_network.h"

namespace lumetra::api::testing {
namespace {

using ::lumetra::cli::testing::RunProgram;

// The fixture's simulated network runs the link in the test process, so the reply ports are taken
// before lumetrad starts. Even a run with good settings therefore ends with an error and does not
// stay up.
class DaemonProcessTest : public ::lumetra::testing::SimNetworkTest {
 protected:
  ::lumetra::testing::NetworkOptions Options() const override {
    return {.tx = 1, .rx = 1, .seed = 3};  // the link runs in this process: ports taken
  }
};

// The token variable is removed from this process first, so that a value set in the developer's
// shell cannot reach a child that inherits the environment and change which rule refuses it.
TEST_F(DaemonProcessTest, RefusesWithoutTheLinkOrTheToken) {
  ::unsetenv("LUMETRA_API_TOKEN");
  // Link settings given to every run, so that what differs between the runs is the case's own
  // arguments and environment.
  const std::vector<std::string> link = {"--local", "127.0.0.1", "--mask", "255.0.0.0"};
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string message;
  };
  // The 15-byte token is one short of the minimum and its message gives the length. The next
  // token, one character longer, passes that rule, so its run is refused for plain HTTP on any
  // address instead.
  const Case cases[] = {
      {"reply ports held by this process",
       {"--listen", "127.0.0.1:18080"},
       {},
       "reply port 9011 (TCP) is not available"},
      {"any address without a token", {"--listen", "0.0.0.0:18080"}, {}, "LUMETRA_API_TOKEN"},
      {"an empty token",
       {"--listen", "10.1.2.3:18080"},
       {"LUMETRA_API_TOKEN="},
       "LUMETRA_API_TOKEN"},
      {"bad listen text", {"--listen", "localhost"}, {}, "--listen"},
      {"port 0", {"--listen", "127.0.0.1:0"}, {}, "--listen"},
      {"a token of one byte", {}, {"LUMETRA_API_TOKEN=1"}, "at least 16"},
      {"a token of 15 bytes",
       {"--listen", "127.0.0.1:18080"},
       {"LUMETRA_API_TOKEN=0123456789abcde"},
       "15 bytes"},
      {"any address with a token but plain HTTP",
       {"--listen", "0.0.0.0:18080"},
       {"LUMETRA_API_TOKEN=0123456789abcdef"},
       "--insecure-http"},
      {"a certificate without its key", {"--tls-cert", "cert.pem"}, {}, "--tls-key"},
      {"TLS and plain HTTP at once",
       {"--tls-cert", "c.pem", "--tls-key", "k.pem", "--insecure-http"},
       {},
       "exclude"},
      {"certificate files that are not there",
       {"--tls-cert", "/nonexistent/cert.pem", "--tls-key", "/nonexistent/key.pem"},
       {},
       "cannot serve HTTPS"},
      {"a host list with a path", {}, {"LUMETRA_API_HOSTS=example.org/x"}, "LUMETRA_API_HOSTS"},
      {"an origin that is no origin", {}, {"LUMETRA_API_ORIGINS=null"}, "LUMETRA_API_ORIGINS"},
      {"--allow-host with a scheme", {"--allow-host", "http://x"}, {}, "--allow-host"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<std::string> args = link;
    args.insert(args.end(), k.args.begin(), k.args.end());
    const auto run = RunProgram(LUMETRAD_PATH, args, k.env);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    // Only a part of the message is compared: enough to tell which rule spoke, while the rest of
    // the wording may change.
    EXPECT_NE(run.err.find(k.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
  }
  // With a token and plain HTTP asked for, any address is allowed, so it binds (this test's
  // network namespace has loopback only) and stops at the reply ports. The token is never
  // printed.
  const auto withToken = RunProgram(LUMETRAD_PATH,
                                    {"--local", "127.0.0.1", "--mask", "255.0.0.0", "--listen",
                                     "0.0.0.0:18080", "--insecure-http"},
                                    {"LUMETRA_API_TOKEN=do-not-print-me-please"});
  EXPECT_EQ(withToken.exitCode, 2);
  // Reaching the reply ports shows that the address and token rules were passed.
  EXPECT_NE(withToken.err.find("reply port"), std::string::npos) << withToken.err;
  // Searches for the first 15 of the token's 22 characters, so a shortened echo is found as well.
  EXPECT_EQ(withToken.err.find("do-not-print-me"), std::string::npos);
}

}  // namespace
}  // namespace lumetra::api::testing
