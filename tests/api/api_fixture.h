// lumetrad's server in the test process over a suite's simulated network (2 Tx, 3 Rx), with a
// scan done, and an HTTP client for it.
#pragma once

#include <httplib.h>

#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "api/device_events.h"
#include "api/device_service.h"
#include "api/event_log.h"
#include "api/http_api.h"
#include "support/sim_network.h"
#include "support/temp_folder.h"

namespace lumetra::api::testing {

// The two ways a device fails a request, and what lumetrad answers for each.
struct FailingDevice {
  const char* what;
  devsim::DeviceFaults faults;
  int status;
  const char* code;
};
inline const FailingDevice kFailingDevices[] = {
    {"silent", {.silent = true}, 504, "device_silent"},
    {"refusing", {.replyIdOverride = 0xFFFE}, 502, "device_refused"}};

using nlohmann::json;

class ApiTest : public ::lumetra::testing::SimNetworkTest {
 public:
  static constexpr size_t kTx = 2;
  static constexpr size_t kRx = 3;

  static void SetUpTestSuite() {
    modeFolder_ = std::make_unique<::lumetra::testing::TempFolder>();
    modeFile_ = modeFolder_->File("modes.xml");
    ::setenv("LUMETRA_MODE_FILE", modeFile_.c_str(), 1);
    // Devices answer at once or never: a silent one costs a fraction of the real wait.
    StartSuiteNetwork({.tx = kTx,
                       .rx = kRx,
                       .seed = 5,
                       .upgradeBusyMs = 300,
                       .reply = ::lumetra::testing::ShortReplyTiming()});
    events_ = std::make_shared<EventLog>();
    service_ = std::make_unique<DeviceService>(
        ServiceSettings{.events = std::make_shared<DeviceEvents>(events_)});
    service_->Scan(0);  // one query round
    server_ = StartServer({});
  }
  static void TearDownTestSuite() {
    server_.reset();
    service_.reset();
    events_.reset();
    StopSuiteNetwork();
    modeFolder_.reset();
  }

  // A server over the suite's service on a free loopback port, serving on its own thread;
  // its events are the service's unless `config` names a log.
  static std::unique_ptr<ApiServer> StartServer(ServerConfig config) {
    if (!config.events) config.events = events_;
    auto server = std::make_unique<ApiServer>(*service_, std::move(config));
    std::string error;
    if (!server->Bind("127.0.0.1", 0, &error)) {
      ADD_FAILURE() << error;
      return nullptr;
    }
    server->Start();
    return server;
  }

  static httplib::Client Client(const ApiServer& server) {
    httplib::Client c("127.0.0.1", server.port());
    c.set_read_timeout(30, 0);
    return c;
  }
  static httplib::Client Client() { return Client(*server_); }

  // The JSON body of a reply (null when it is none).
  static json Body(const httplib::Result& r) {
    return r ? json::parse(r->body, nullptr, false) : json();
  }
  static std::string Hex(size_t device) { return FormatMac(Mac(device)); }
  // A transmitter of the suite's network on another channel than receiver `rx`.
  static size_t OtherTx(size_t rx) {
    return Sim().Device(0).groupId == Sim().Device(rx).groupId ? 1 : 0;
  }

 protected:
  static inline std::unique_ptr<::lumetra::testing::TempFolder> modeFolder_;
  static inline std::string modeFile_;
  static inline std::shared_ptr<EventLog> events_;
  static inline std::unique_ptr<DeviceService> service_;
  static inline std::unique_ptr<ApiServer> server_;
};

}  // namespace lumetra::api::testing
