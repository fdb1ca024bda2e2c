// A 16 MB firmware upgrade of a simulated receiver through lumetrad's API (POST
// /api/v1/devices/{mac}/firmware, then the job followed to its end) against `lumetractl upgrade`
// of the same image file, in interleaved pairs (API, tool, ...):
//   api_upload_ms, cli_upgrade_ms   medians over the pairs
//   api_upload_ratio                median of the per-pair ratios API / tool, and its IQR
// The API side is timed from the upload's first byte to the job's end, with lumetrad's server
// and device service already running in this process; the tool side is the whole process run.
// Both hold the link's reply ports, so the server starts before and stops after each API side.
#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "api/device_events.h"
#include "api/device_service.h"
#include "api/event_log.h"
#include "api/http_api.h"
#include "bench/metrics.h"
#include "bench/paired.h"
#include "bench/quiet_simulator.h"
#include "bench/timing.h"
#include "devsim/simulator.h"
#include "link/ipv4.h"
#include "link/log.h"
#include "startup/link_startup.h"
#include "tests/cli/tool_runner.h"
#include "tests/support/process_reset.h"

namespace {

using lumetra::bench::Clock;
using nlohmann::json;

constexpr int kPairs = 5;
constexpr size_t kImageSize = 16 * 1000 * 1000;

double Seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// lumetrad's server over a fresh link and scan, for one API side.
class Daemon {
 public:
  Daemon() {
    lumetra::ResetProcessStateForTests();
    lumetra::StartLinkWithAddress({127, 0, 0, 1}, {255, 0, 0, 0});
    service_ = std::make_unique<lumetra::api::DeviceService>(lumetra::api::ServiceSettings{
        .events = std::make_shared<lumetra::api::DeviceEvents>(log_)});
    const auto scanned = service_->Scan(0);
    if (scanned.body["rx"] != 1) {
      std::fprintf(stderr, "scan: %s\n", scanned.body.dump().c_str());
      return;
    }
    lumetra::api::ServerConfig config;
    config.events = log_;
    server_ = std::make_unique<lumetra::api::ApiServer>(*service_, config);
    std::string error;
    if (!server_->Bind("127.0.0.1", 0, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      server_.reset();
      return;
    }
    server_->Start();
  }
  ~Daemon() {
    server_.reset();
    service_.reset();
    lumetra::ResetProcessStateForTests();
  }
  Daemon(const Daemon&) = delete;
  Daemon& operator=(const Daemon&) = delete;

  bool ready() const { return server_ != nullptr; }
  int port() const { return server_->port(); }

 private:
  std::shared_ptr<lumetra::api::EventLog> log_ = std::make_shared<lumetra::api::EventLog>();
  std::unique_ptr<lumetra::api::DeviceService> service_;
  std::unique_ptr<lumetra::api::ApiServer> server_;
};

// Uploads the image and follows the job to its end; the time it took, or a negative value.
double UpgradeThroughApi(const Daemon& daemon, const std::string& mac, const std::string& image) {
  httplib::Client client("127.0.0.1", daemon.port());
  client.set_keep_alive(true);
  client.set_read_timeout(120, 0);
  const auto began = Clock::now();
  const auto posted = client.Post("/api/v1/devices/" + mac + "/firmware?image=rx", image,
                                  "application/octet-stream");
  if (!posted || posted->status != 202) {
    std::fprintf(stderr, "upload: %s\n", posted ? posted->body.c_str() : "no answer");
    return -1;
  }
  const std::string follow = json::parse(posted->body)["follow"];
  for (;;) {
    const auto r = client.Get(follow);
    const json job = r ? json::parse(r->body, nullptr, false) : json();
    const std::string state = job.is_object() ? job.value("state", "") : "";
    if (state == "done") return Seconds(Clock::now() - began);
    if (state != "queued" && state != "running") {
      std::fprintf(stderr, "job: %s\n", r ? r->body.c_str() : "no answer");
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

}  // namespace

int main() {
  using namespace lumetra;
  SetQuietDumps(true);
  SetLogSink([](std::string_view) {});
  devsim::SimulatorConfig config = bench::QuietConfig(0, 1);
  config.upgradeBusyMs = 300;
  auto sim = bench::StartQuietSimulator(config);
  if (!sim) return 1;

  std::string image(kImageSize, '\0');
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<char>(i * 13 + i / 4099);
  const std::filesystem::path file =
      std::filesystem::temp_directory_path() / ("api-upload-bench-" + std::to_string(getpid()));
  std::ofstream(file, std::ios::binary).write(image.data(), static_cast<long>(image.size()));
  const std::string mac = FormatMac(sim->Device(0).mac);
  const std::string ip = FormatIpv4(sim->Device(0).address);

  const auto upgraded = [&] {
    const devsim::DeviceState s = sim->Device(0);
    return std::string(s.upgrade.image.begin(), s.upgrade.image.end()) == image;
  };
  const auto reset = [&] { sim->UpdateDevice(0, [](devsim::DeviceState& s) { s.upgrade = {}; }); };

  bench::PairTimes times;
  bool ok = true;
  for (int pair = 0; pair < kPairs && ok; ++pair) {
    reset();
    {
      const Daemon daemon;
      const double api = daemon.ready() ? UpgradeThroughApi(daemon, mac, image) : -1;
      ok = api > 0 && upgraded();
      if (api > 0 && !ok) std::fprintf(stderr, "the API's upgrade left another image\n");
      times.a.push_back(api);
    }
    if (!ok) break;
    reset();
    const auto began = Clock::now();
    const int rc =
        cli::testing::RunProgram(LUMETRACTL_PATH, {"--local", "127.0.0.1", "--mask", "255.0.0.0",
                                                   "upgrade", ip, "--rx", file.string()})
            .exitCode;
    times.b.push_back(Seconds(Clock::now() - began));
    if (rc != 0 || !upgraded()) {
      std::fprintf(stderr, "lumetractl upgrade: exit %d\n", rc);
      ok = false;
    }
  }
  std::filesystem::remove(file);
  if (!ok) return 1;

  bench::Metric("api_upload_ms", bench::MedianAndIqr(times.a).median * 1e3, "ms");
  bench::Metric("cli_upgrade_ms", bench::MedianAndIqr(times.b).median * 1e3, "ms");
  bench::RatioMetric("api_upload_ratio", times.RatiosAOverB());
  return 0;
}
