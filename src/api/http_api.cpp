#include "api/http_api.h"

#include <httplib.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <thread>

#include "api/access_policy.h"
#include "api/api_reply.h"
#include "api/device_service.h"
#include "api/panel_assets.h"

namespace lumetra::api {
namespace {

using nlohmann::json;

constexpr int kDefaultScanSeconds = 1;
constexpr size_t kKeepAliveRequests = 1000;
constexpr char kJsonType[] = "application/json";

void Send(httplib::Response& res, const ApiReply& reply) {
  res.status = reply.status;
  // Names from devices are repaired UTF-8 already; replace guards the rest.
  res.set_content(reply.body.dump(-1, ' ', false, json::error_handler_t::replace), kJsonType);
}

void SendError(httplib::Response& res, int status, std::string message) {
  Send(res, ErrorReply(status, std::move(message)));
}

// The request body as a JSON object; an empty body is an empty object. nullopt (with the
// 400 answer already set) when it is anything else.
std::optional<json> BodyObject(const httplib::Request& req, httplib::Response& res) {
  if (req.body.empty()) return json::object();
  json body = json::parse(req.body, nullptr, /*allow_exceptions=*/false);
  if (body.is_discarded()) {
    SendError(res, kHttpBadRequest, "the body is not valid JSON");
    return std::nullopt;
  }
  if (!body.is_object()) {
    SendError(res, kHttpBadRequest, "the body must be a JSON object");
    return std::nullopt;
  }
  return body;
}

// The optional whole number `name` of `body` in [min, max]; `fallback` when it is absent.
std::optional<int> NumberField(const json& body, const char* name, int min, int max, int fallback,
                               httplib::Response& res) {
  const auto it = body.find(name);
  if (it == body.end()) return fallback;
  if (!it->is_number_integer() || *it < min || *it > max) {
    SendError(res, kHttpBadRequest,
              std::string("\"") + name + "\" must be a whole number from " + std::to_string(min) +
                  " to " + std::to_string(max));
    return std::nullopt;
  }
  return it->get<int>();
}

// A device reference: text, or (for a transmitter) a channel number.
std::optional<std::string> DeviceField(const json& body, const char* name, bool numberAllowed,
                                       httplib::Response& res) {
  const auto it = body.find(name);
  if (it != body.end() && it->is_string() && !it->get_ref<const std::string&>().empty()) {
    return it->get<std::string>();
  }
  if (numberAllowed && it != body.end() && it->is_number_integer() && *it >= 0 && *it <= 65535) {
    return std::to_string(it->get<int>());
  }
  SendError(res, kHttpBadRequest,
            std::string("\"") + name + "\" must be " +
                (numberAllowed ? "a hardware address, a name or a channel number"
                               : "a hardware address"));
  return std::nullopt;
}

}  // namespace

struct ApiServer::Impl {
  Impl(DeviceService& s, ServerConfig c) : service(s), config(std::move(c)) {}
  DeviceService& service;
  ServerConfig config;
  httplib::Server server;
  std::thread thread;
  std::atomic<bool> ended{false};  // the serving loop has returned

  void Routes();
};

void ApiServer::Impl::Routes() {
  server.set_payload_max_length(config.maxBodyBytes);
  // Headers and body go out in separate writes; without this, Nagle's algorithm holds the
  // body back for the client's delayed acknowledgement.
  server.set_tcp_nodelay(true);
  // A client that keeps its connection (the panel, a script) is not made to reconnect every
  // few requests.
  server.set_keep_alive_max_count(kKeepAliveRequests);

  // The token, when there is one, guards every /api request.
  server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    if (!config.token || req.path.rfind("/api/", 0) != 0) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    if (BearerMatches(req.get_header_value("Authorization"), *config.token)) {
      return httplib::Server::HandlerResponse::Unhandled;
    }
    res.set_header("WWW-Authenticate", "Bearer");
    SendError(res, kHttpUnauthorized, "missing or wrong token (Authorization: Bearer TOKEN)");
    return httplib::Server::HandlerResponse::Handled;
  });
  // Every error has a JSON body: unknown paths, oversize bodies, malformed requests.
  server.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
    if (!res.body.empty()) return;
    const int status = res.status;
    // The server refuses a POST that states no length before any handler sees it.
    const bool postWithoutLength = status == kHttpBadRequest && req.method == "POST" &&
                                   !req.has_header("Content-Length") &&
                                   !req.has_header("Transfer-Encoding");
    SendError(res, status,
              status == kHttpNotFound          ? "no such path"
              : status == kHttpPayloadTooLarge ? "the body is too large"
              : postWithoutLength ? "a POST needs a body: send {} when there is nothing to say"
                                  : "bad request");
  });
  server.set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        SendError(res, kHttpInternalError, "internal error");
      });

  server.Get("/api/v1/devices", [this](const httplib::Request&, httplib::Response& res) {
    Send(res, service.Devices());
  });
  server.Post("/api/v1/scan", [this](const httplib::Request& req, httplib::Response& res) {
    const auto body = BodyObject(req, res);
    if (!body) return;
    const auto seconds =
        NumberField(*body, "seconds", 1, kMaxScanSeconds, kDefaultScanSeconds, res);
    if (!seconds) return;
    Send(res, service.Scan(*seconds));
  });
  server.Get("/api/v1/routes", [this](const httplib::Request&, httplib::Response& res) {
    Send(res, service.Routes());
  });
  server.Post("/api/v1/routes", [this](const httplib::Request& req, httplib::Response& res) {
    const auto body = BodyObject(req, res);
    if (!body) return;
    const auto rx = DeviceField(*body, "rx", false, res);
    if (!rx) return;
    const auto tx = DeviceField(*body, "tx", true, res);
    if (!tx) return;
    Send(res, service.RouteReceiver(*rx, *tx));
  });
  server.Get("/api/v1/modes", [this](const httplib::Request&, httplib::Response& res) {
    Send(res, service.Modes());
  });
  server.Post(R"(/api/v1/modes/(.+)/apply)",
              [this](const httplib::Request& req, httplib::Response& res) {
                const auto body = BodyObject(req, res);
                if (!body) return;
                const auto seconds = NumberField(*body, "seconds", 0, kMaxScanSeconds, 0, res);
                if (!seconds) return;
                Send(res, service.ApplyMode(req.matches[1].str(), *seconds));
              });
  server.Get(R"(/api/v1/devices/([^/]+)/status)",
             [this](const httplib::Request& req, httplib::Response& res) {
               Send(res, service.Status(req.matches[1].str()));
             });

  // The browser panel.
  for (const PanelFile& f : PanelFiles()) {
    const std::string path = f.name == "index.html" ? "/" : "/" + std::string(f.name);
    server.Get(path, [&f](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(f.content), std::string(f.contentType));
    });
  }
}

ApiServer::ApiServer(DeviceService& service, ServerConfig config)
    : impl_(std::make_unique<Impl>(service, std::move(config))) {
  impl_->Routes();
}

ApiServer::~ApiServer() {
  Stop();
}

bool ApiServer::Bind(const std::string& host, int port, std::string* error) {
  const bool bound = port == 0 ? (port_ = impl_->server.bind_to_any_port(host)) > 0
                               : impl_->server.bind_to_port(host, port);
  if (bound && port != 0) port_ = port;
  if (!bound && error) {
    *error = "cannot listen on " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
  }
  return bound;
}

void ApiServer::Start() {
  impl_->thread = std::thread([this] {
    impl_->server.listen_after_bind();
    impl_->ended = true;
  });
  // stop() is only heard once the server runs.
  while (!impl_->server.is_running() && !impl_->ended) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void ApiServer::Stop() {
  impl_->server.stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

}  // namespace lumetra::api
