// lumetrad's HTTP server: the /api/v1 endpoints over a DeviceService, the browser panel at "/",
// and the rules every request passes first: the host and origin it comes from, the token, the
// method, the body's size, framing and type.
#pragma once

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "api/event_log.h"
#include "api/event_stream.h"
#include "api/guarded_server.h"
#include "api/site_endpoint.h"

namespace lumetra::api {

class DeviceService;

inline constexpr size_t kMaxBodyBytes = 4096;

struct TlsFiles {
  std::string certificate;  // PEM, the server's certificate (and its chain)
  std::string privateKey;   // PEM
};

struct ServerConfig {
  // Set: every /api request must carry "Authorization: Bearer TOKEN". Never logged.
  std::optional<std::string> token{};
  size_t maxBodyBytes = kMaxBodyBytes;
  std::optional<TlsFiles> tls{};  // set: HTTPS only
  // Host names the server answers for besides its listen address (for 0.0.0.0: this
  // machine's addresses), localhost, 127.0.0.1 and [::1]; as HostName gives them.
  std::vector<std::string> allowedHosts{};
  // Origins (as NormalOrigin gives them) of other sites whose pages may call the API.
  std::vector<std::string> allowedOrigins{};
  // POST /api/v1/site/import alone takes a body up to this long, within a request time
  // `siteImportTime` longer than `connections.request`.
  size_t maxSiteImportBytes = kMaxSiteImportBytes;
  std::chrono::milliseconds siteImportTime{10000};
  // How long a request that starts an export or import of the site waits for it to end
  // before it answers 202 (the run goes on in the background).
  std::chrono::milliseconds siteAnswerWait = kSiteAnswerWait;
  ConnectionRules connections{};
  // What GET /api/v1/events streams; unset: a log of the server's own (no device events).
  std::shared_ptr<EventLog> events{};
  EventStreamRules eventStreams{};
};

// A route the server serves: its method and its path as the OpenAPI document writes it
// ("/api/v1/devices/{mac}/status"); the panel's files have their own paths.
struct ServedRoute {
  std::string method;
  std::string path;
};

class ApiServer {
 public:
  ApiServer(DeviceService& service, ServerConfig config);
  ~ApiServer();  // stops the server and joins its thread
  ApiServer(const ApiServer&) = delete;
  ApiServer& operator=(const ApiServer&) = delete;

  // Binds the listening socket; port 0 takes any free port. false with a message on failure
  // (also when the TLS certificate or key cannot be used).
  bool Bind(const std::string& host, int port, std::string* error);
  // The bound port.
  int port() const { return port_; }
  // Serves on a thread of its own; returns once it serves.
  void Start();
  // Stops serving and joins the thread.
  void Stop();

  std::vector<ServedRoute> Routes() const;
  // Connections open now (within the limits of ServerConfig::connections).
  size_t OpenConnections() const;
  // Event streams open now.
  size_t OpenEventStreams() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace lumetra::api
