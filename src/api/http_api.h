// lumetrad's HTTP server: the /api/v1 endpoints over a DeviceService, the browser panel at "/",
// the token check and the request size limit.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace lumetra::api {

class DeviceService;

inline constexpr size_t kMaxBodyBytes = 4096;

struct ServerConfig {
  // Set: every /api request must carry "Authorization: Bearer TOKEN". Never logged.
  std::optional<std::string> token;
  size_t maxBodyBytes = kMaxBodyBytes;
};

class ApiServer {
 public:
  ApiServer(DeviceService& service, ServerConfig config);
  ~ApiServer();  // stops the server and joins its thread
  ApiServer(const ApiServer&) = delete;
  ApiServer& operator=(const ApiServer&) = delete;

  // Binds the listening socket; port 0 takes any free port. false with a message on failure.
  bool Bind(const std::string& host, int port, std::string* error);
  // The bound port.
  int port() const { return port_; }
  // Serves on a thread of its own; returns once it serves.
  void Start();
  // Stops serving and joins the thread.
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
  int port_ = 0;
};

}  // namespace lumetra::api
