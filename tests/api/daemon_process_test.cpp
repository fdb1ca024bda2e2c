// lumetrad as a process: it refuses to start where it must not run, and says why.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/tool_runner.h"
#include "support/sim_network.h"
#include "support/temp_folder.h"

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

// The token from a file, or from the systemd credential: read before the environment, one
// trailing line break dropped, and a start refused (exit 2) when it cannot be read or is short.
TEST_F(DaemonProcessTest, TakesTheTokenFromAFileOrACredential) {
  ::unsetenv("LUMETRA_API_TOKEN");
  ::lumetra::testing::TempFolder folder;
  const auto write = [&](const std::string& name, const std::string& text) {
    std::ofstream(folder.File(name), std::ios::binary) << text;
    return folder.File(name);
  };
  const std::string good = write("good", "0123456789abcdef\n");  // 16 bytes and a line break
  const std::string crlf = write("crlf", "0123456789abcdef\r\n");
  const std::string shortOne = write("short", "0123456789abcde\n");  // 15 bytes
  std::filesystem::create_directories(folder.File("creds-good"));
  std::filesystem::create_directories(folder.File("creds-short"));
  write("creds-good/lumetrad-token", "fedcba9876543210fedcba");
  write("creds-short/lumetrad-token", "tiny");
  const std::string file = "LUMETRA_API_TOKEN_FILE=";
  const std::string credentials = "CREDENTIALS_DIRECTORY=";
  struct Case {
    const char* what;
    std::vector<std::string> env;
    std::string message;  // what standard error says
  };
  // Off loopback with plain HTTP on purpose: a usable token lets lumetrad go on to the reply
  // ports this process holds, so it stops there.
  const Case cases[] = {
      {"a file of 16 bytes and a line break", {file + good}, "reply port"},
      {"a line break of two bytes", {file + crlf}, "reply port"},
      {"a file before a short token in the environment",
       {file + good, "LUMETRA_API_TOKEN=short"},
       "reply port"},
      {"a file that is not there",
       {file + folder.File("none")},
       "cannot read the token file " + folder.File("none")},
      {"a folder as the file", {file + folder.path()}, "cannot read the token file"},
      {"a file of 15 bytes", {file + shortOne}, "is 15 bytes long; it must have at least 16"},
      {"a credential", {credentials + folder.File("creds-good")}, "reply port"},
      {"a short credential",
       {credentials + folder.File("creds-short")},
       "(systemd credential lumetrad-token) is 4 bytes long"},
      {"a credentials folder without the token: none",
       {credentials + folder.path()},
       "LUMETRA_API_TOKEN"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const auto run = RunProgram(LUMETRAD_PATH,
                                {"--local", "127.0.0.1", "--mask", "255.0.0.0", "--listen",
                                 "0.0.0.0:18080", "--insecure-http"},
                                k.env);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(k.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("0123456789abcde"), std::string::npos) << "the token is printed";
  }
}

}  // namespace
}  // namespace lumetra::api::testing
