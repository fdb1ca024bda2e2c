// lumetrad with devices behind a router: the daemon runs in a console namespace, the simulated
// devices serve in a namespace of their own on 10.78.0.0/24, a router namespace joins the two,
// and the HTTP client talks to the daemon from a thread in the console's namespace.
#include <gtest/gtest.h>
#include <httplib.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "cli/tool_runner.h"
#include "devsim/simulator.h"
#include "support/routed_network.h"

namespace lumetra::api::testing {
namespace {

using ::lumetra::cli::testing::RunProgram;
using ::lumetra::testing::RoutedNetwork;
using nlohmann::json;

// Runs the real lumetrad program and checks that it reaches devices behind a router once it is
// given their address range, and that bad range settings end it with exit code 2. The fixture
// builds the network and the simulator once for the suite. Each RunDaemon call then starts a new
// daemon, waits for its first scan, collects the answers and sends SIGTERM. The simulator outlives
// these runs, so its state shows what a daemon did to a device.
constexpr char kJson[] = "application/json";
constexpr int kPort = 18026;

struct Daemon {
  // One entry for each request sent: a null value when no response came, and a discarded value
  // when the body is not JSON, since this parse does not throw.
  std::vector<json> answers;  // of the requests, in order
  std::string err;
  int exitCode = -1;
};

// Runs lumetrad in the console's namespace (its link on 10.77.1.2/24, with `extra` arguments),
// waits until it answers, asks `requests` (GET when the body is empty, else POST) and stops it.
Daemon RunDaemon(const RoutedNetwork& net, const std::string& nsenter,
                 const std::vector<std::string>& extra,
                 const std::vector<std::pair<std::string, std::string>>& requests) {
  std::vector<std::string> args = {"--local",  "10.77.1.2",
                                   "--mask",   "255.255.255.0",
                                   "--listen", "127.0.0.1:" + std::to_string(kPort)};
  args.insert(args.end(), extra.begin(), extra.end());
  Daemon d;
  const auto run = RunProgram(nsenter, net.InConsole(LUMETRAD_PATH, args), {}, [&](int pid) {
    // The client has to be in the console's namespace too, because each network namespace has its
    // own 127.0.0.1.
    net.InConsoleThread([&] {
      httplib::Client c("127.0.0.1", kPort);
      c.set_read_timeout(30, 0);
      bool up = false;
      // Up to 300 tries with 50 ms between them, so about 15 seconds plus the time of the calls.
      // If the daemon never answers, the scan wait is skipped and the requests below yield null
      // answers.
      for (int i = 0; i < 300 && !up; ++i) {
        up = static_cast<bool>(c.Get("/api/v1/health"));
        if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      // It serves at once; its first scan runs in the background and fills the lists.
      for (int i = 0; i < 300 && up; ++i) {
        // Without this wait a device listing could be read before the first scan has filled it.
        // When the tries run out, the requests are sent all the same.
        const auto scan = c.Get("/api/v1/scan");
        if (scan && json::parse(scan->body, nullptr, false).value("state", "") == "done") break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
      }
      for (const auto& [path, body] : requests) {
        const auto r = body.empty() ? c.Get(path) : c.Post(path, body, kJson);
        d.answers.push_back(r ? json::parse(r->body, nullptr, false) : json());
      }
    });
    ::kill(pid, SIGTERM);
  });
  d.err = run.err;
  d.exitCode = run.exitCode;
  return d;
}

class RoutedDaemonTest : public ::testing::Test {
 protected:
  // Each step needs the one before it: nsenter, then the namespaces, then the simulator. A failure
  // leaves its reason in whyNot_, which SetUp turns into a skip instead of a failed test.
  static void SetUpTestSuite() {
    for (const char* path : {"/usr/bin/nsenter", "/bin/nsenter"}) {
      if (::access(path, X_OK) == 0) nsenter_ = path;
    }
    if (nsenter_.empty()) {
      whyNot_ = "nsenter (util-linux) is not installed";
      return;
    }
    std::string why;
    net_ = RoutedNetwork::Create(*ParseSubnet("10.78.0.0/24", nullptr), &why);
    if (net_ == nullptr) {
      whyNot_ = why;
      return;
    }
    devsim::SimulatorConfig config;
    config.txCount = 2;
    config.rxCount = 2;
    config.seed = 62;
    // Has to lie in the subnet given to RoutedNetwork::Create above, which is also the range the
    // test passes with --subnet.
    config.firstIp = {10, 78, 0, 1};
    config.log = [](std::string_view) {};
    net_->InDevices([&] { sim_ = devsim::Simulator::Start(config, &why); });
    if (sim_ == nullptr) whyNot_ = "the simulator did not start behind the router: " + why;
  }
  static void TearDownTestSuite() {
    // The simulator goes first, while the network it serves in still exists.
    sim_.reset();
    net_.reset();
  }
  void SetUp() override {
    if (!whyNot_.empty()) GTEST_SKIP() << "no routed network namespaces: " << whyNot_;
  }

  static inline std::string nsenter_;
  static inline std::string whyNot_;
  static inline std::unique_ptr<RoutedNetwork> net_;
  static inline std::unique_ptr<devsim::Simulator> sim_;
};

TEST_F(RoutedDaemonTest, ListsRoutesAndReadsRoutedDevicesOnlyWithTheirRange) {
  const std::string rx = FormatMac(sim_->Device(2).mac);
  const std::string tx = FormatMac(sim_->Device(1).mac);
  // Gives the transmitter a known group, which the receiver must take over when the route is made.
  sim_->UpdateDevice(1, [](devsim::DeviceState& s) { s.groupId = 12; });

  const Daemon without = RunDaemon(*net_, nsenter_, {}, {{"/api/v1/devices", ""}});
  ASSERT_EQ(without.answers.size(), 1u) << without.err;
  // The default is null, not an empty array, so an answer without a device list fails here.
  EXPECT_EQ(without.answers[0].value("devices", json()), json::array())
      << "the broadcast does not cross the router: " << without.answers[0].dump();
  EXPECT_EQ(without.answers[0].value("generation", 0), 1) << "the first scan has ended";

  const Daemon with = RunDaemon(*net_, nsenter_, {"--subnet", "10.78.0.0/24"},
                                {{"/api/v1/devices", ""},
                                 {"/api/v1/routes", json({{"rx", rx}, {"tx", tx}}).dump()},
                                 {"/api/v1/devices/" + rx + "/status", ""}});
  EXPECT_EQ(with.exitCode, 0) << with.err;
  ASSERT_EQ(with.answers.size(), 3u) << with.err;
  const json& devices = with.answers[0]["devices"];
  // Two transmitters and two receivers, as configured for the simulator.
  ASSERT_EQ(devices.size(), 4u) << with.answers[0].dump();
  for (const json& d : devices) {
    EXPECT_TRUE(d["remote"].get<bool>()) << d.dump();
    EXPECT_EQ(d["ip"].get<std::string>().rfind("10.78.0.", 0), 0u) << d.dump();
  }
  // Read from the simulator and not from the HTTP answer, so it shows that the command crossed the
  // router.
  EXPECT_EQ(sim_->Device(2).groupId, 12) << with.answers[1].dump();
  EXPECT_FALSE(with.answers[2].contains("error")) << with.answers[2].dump();
}

TEST(DaemonSubnetSettings, ABadRangeIsRefusedWithExitCode2) {
  const struct {
    std::vector<std::string> args;
    std::vector<std::string> env;
    const char* mentions;
  } cases[] = {
      {{"--subnet", "10.0.0.0/12"}, {}, "--subnet"},
      {{"--subnet-rate", "1000000"}, {}, "--subnet-rate"},
      {{}, {"LUMETRA_SUBNETS=10.1.0.0/24;10.2.0.0/24"}, "LUMETRA_SUBNETS"},
  };
  for (const auto& c : cases) {
    // Needs no routed network, so this test stands outside the fixture and also runs where the
    // others are skipped.
    std::vector<std::string> args = {"--local", "127.0.0.1", "--mask", "255.0.0.0"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto run = RunProgram(LUMETRAD_PATH, args, c.env);
    EXPECT_EQ(run.exitCode, 2) << run.err;
    EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
  }
}

}  // namespace
}  // namespace lumetra::api::testing
