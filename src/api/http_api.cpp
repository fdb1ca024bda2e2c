/*
 * Puts the HTTP interface together: it builds a plain or a TLS server, registers checks and
 * routes, binds the port and runs the serving loop on a thread of its own. Routes are registered
 * through Get or BodyRoute, which enter them both in the library's dispatcher and in `routes`,
 * where the rules look up the methods of a path. A request that the rules let through reaches its
 * handler, and the post-routing hook adds the common headers. Bind must succeed before Start,
 * because it makes the rules that requests use.
 */
#include "api/http_api.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "api/answer_encoding.h"
#include "api/api_reply.h"
#include "api/device_endpoints.h"
#include "api/device_filter.h"
#include "api/device_service.h"
#include "api/echo_text.h"
#include "api/firmware_endpoints.h"
#include "api/json_answer.h"
#include "api/mode_endpoints.h"
#include "api/origin_policy.h"
#include "api/panel_assets.h"
#include "api/request_body.h"
#include "api/request_rules.h"
#include "api/security_headers.h"
#include "api/setup_endpoint.h"
#include "api/site_endpoint.h"
#include "link/interface_choice.h"
#include "link/ipv4.h"
#include "lumetra_version.h"

namespace lumetra::api {
namespace {

using nlohmann::json;
using Request = httplib::Request;
using Response = httplib::Response;
using ContentReader = httplib::ContentReader;

constexpr int kDefaultScanSeconds = 1;
constexpr char kAnyAddress[] = "0.0.0.0";
// The API document in both forms; not panel files.
constexpr char kOpenApiFile[] = "openapi.json";
constexpr char kApiYamlFile[] = "api.yaml";
// Names three routes in SiteRoutes and the larger body limit in Bind, which have to agree.
constexpr char kSiteImportPath[] = "/api/v1/site/import";

// The addresses of this machine's adapters: the names a server on 0.0.0.0 answers for.
std::vector<std::string> AdapterAddresses() {
  // If the adapters cannot be read the list stays empty, and Bind goes on with the configured
  // hosts and the bound address.
  std::vector<std::string> addresses;
  if (const AdapterList adapters = ReadLinuxAdapters()) {
    for (const AdapterRecord& a : *adapters) {
      for (const AdapterAddress& address : a.addresses) {
        if (address.ip != kAnyAddress) addresses.push_back(address.ip);
      }
    }
  }
  return addresses;
}

// The optional query parameter `name`, "true" or "false" (false when absent); nullopt with the
// error answer in `res`.
std::optional<bool> BoolParam(const Request& req, const char* name, Response& res) {
  // A parameter that is present but empty, as in "?force=", is not absent: it fails the test below
  // and gets the 400.
  if (!req.has_param(name)) return false;
  const std::string value = req.get_param_value(name);
  if (value != "true" && value != "false") {
    SendError(res, kHttpBadRequest, "bad_field",
              "\"" + std::string(name) + "\" must be true or false");
    return std::nullopt;
  }
  return value == "true";
}

// A more precise code than the status's own for an operation's error answer.
ApiReply WithCode(ApiReply reply, int status, std::string_view code) {
  // Touches the one status it is given, so calls can be chained: RouteReply names the code for 404
  // and then the one for 409, and a 200 passes through both unchanged.
  if (reply.status == status) reply.body["code"] = code;
  return reply;
}

}  // namespace

// Route handlers and hooks capture a pointer to this object, so it must stay at one address from
// its construction until the server has stopped; ApiServer holds it by unique_ptr.
struct ApiServer::Impl {
  Impl(DeviceService& s, ServerConfig c);

  // The library does not tell which routes it was given, so they are recorded here as well, for
  // MethodsOf and for ApiServer::Routes.
  struct RouteEntry {
    std::string method;
    std::regex pattern;
    std::string documented;  // the OpenAPI path; empty for the panel's files
  };

  void Get(const std::string& pattern, std::string documented, httplib::Server::Handler handler);
  // A route of `method` (POST, PUT, PATCH or DELETE) that reads its body itself.
  void BodyRoute(const std::string& method, const std::string& pattern, std::string documented,
                 httplib::Server::HandlerWithContentReader handler);
  // A route of `method` whose body is a JSON object (within the route's limit): the handler
  // runs once it has been read.
  using JsonHandler = std::function<void(const Request&, Response&, const nlohmann::json& body)>;
  void JsonRoute(const std::string& method, const std::string& pattern, std::string documented,
                 JsonHandler handler);
  std::vector<std::string> MethodsOf(const std::string& path) const;
  struct RouteRequest {
    std::string rx, tx;
    bool force = false;
  };
  // The fields of one route, or nullopt with the error answer in `res`.
  static std::optional<RouteRequest> RouteRequestOf(const nlohmann::json& body, Response& res);
  ApiReply RouteReply(const RouteRequest& r);
  void Checks();
  // A request answered by the rules before its handler.
  static void AnswerEarly(const EarlyAnswer& early, Response& res);
  void ApiRoutes();
  void DeviceRoutes();
  void ModeRoutes();
  void FirmwareRoutes();
  void SiteRoutes();
  void PanelRoutes();

  DeviceService& service;
  ServerConfig config;
  std::unique_ptr<httplib::Server> server;
  // Points into the object `server` owns, and is valid as long as that is. The same holds for the
  // pointer inside widenListenQueue.
  const ConnectionLimits* limits = nullptr;
  std::function<bool()> widenListenQueue;
  std::vector<RouteEntry> routes;
  std::unique_ptr<RequestRules> rules;  // made by Bind, which knows the port
  std::unique_ptr<EventStreams> streams;
  std::unique_ptr<FirmwareEndpoints> firmware;
  std::unique_ptr<SiteRuns> sites;
  std::thread thread;
  std::atomic<bool> ended{false};  // the serving loop has returned
};

ApiServer::Impl::Impl(DeviceService& s, ServerConfig c) : service(s), config(std::move(c)) {
  // Made before the three objects below, which take this same log.
  if (!config.events) config.events = std::make_shared<EventLog>();
  streams = std::make_unique<EventStreams>(config.events, config.eventStreams);
  firmware = std::make_unique<FirmwareEndpoints>(service, config.events);
  sites = std::make_unique<SiteRuns>(service, config.events, config.siteAnswerWait);
  if (config.tls) {
    auto tls = std::make_unique<GuardedServer<httplib::SSLServer>>(
        config.connections, config.tls->certificate.c_str(), config.tls->privateKey.c_str());
    // The context is null when the certificate or key could not be loaded. Construction goes on
    // regardless, and Bind reports the failure through is_valid().
    if (SSL_CTX* context = tls->ssl_context()) {
      SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
    }
    // limits() and WidenListenQueue() belong to GuardedServer, so they are reached through the
    // typed pointer before it becomes a plain httplib::Server. The move changes the owner, not the
    // object's address, so both pointers stay good.
    limits = &tls->limits();
    widenListenQueue = [guarded = tls.get()] { return guarded->WidenListenQueue(); };
    server = std::move(tls);
  } else {
    auto plain = std::make_unique<GuardedServer<httplib::Server>>(config.connections);
    limits = &plain->limits();
    widenListenQueue = [guarded = plain.get()] { return guarded->WidenListenQueue(); };
    server = std::move(plain);
  }
  Checks();
  ApiRoutes();
  DeviceRoutes();
  ModeRoutes();
  FirmwareRoutes();
  SiteRoutes();
  PanelRoutes();
}

void ApiServer::Impl::Get(const std::string& pattern, std::string documented,
                          httplib::Server::Handler handler) {
  routes.push_back({"GET", std::regex(pattern), std::move(documented)});
  // KeepLargeAnswerFast runs after the handler, so it sees the finished answer. Routes registered
  // through BodyRoute do not get this step.
  server->Get(pattern, [handler = std::move(handler)](const Request& req, Response& res) {
    handler(req, res);
    KeepLargeAnswerFast(req, res);
  });
}

void ApiServer::Impl::BodyRoute(const std::string& method, const std::string& pattern,
                                std::string documented,
                                httplib::Server::HandlerWithContentReader handler) {
  routes.push_back({method, std::regex(pattern), std::move(documented)});
  // Any method other than these three is registered as DELETE, so a further method needs a branch
  // of its own.
  if (method == "POST") {
    server->Post(pattern, std::move(handler));
  } else if (method == "PUT") {
    server->Put(pattern, std::move(handler));
  } else if (method == "PATCH") {
    server->Patch(pattern, std::move(handler));
  } else {
    server->Delete(pattern, std::move(handler));
  }
}

void ApiServer::Impl::JsonRoute(const std::string& method, const std::string& pattern,
                                std::string documented, JsonHandler handler) {
  BodyRoute(method, pattern, std::move(documented),
            [this, handler = std::move(handler)](const Request& req, Response& res,
                                                 const ContentReader& reader) {
              // `rules` is looked up when a request arrives, not when the route is registered,
              // since Bind makes it later. ReadJsonObject puts the error for a bad body into
              // `res`, so without a body there is nothing left to do.
              const auto body = ReadJsonObject(reader, rules->BodyLimit(req), res);
              if (body) handler(req, res, *body);
            });
}

// For "/api/v1/jobs/7" the answer is GET and DELETE; a path that no pattern matches gives an empty
// list.
std::vector<std::string> ApiServer::Impl::MethodsOf(const std::string& path) const {
  std::vector<std::string> methods;
  for (const RouteEntry& r : routes) {
    if (std::regex_match(path, r.pattern)) methods.push_back(r.method);
  }
  return methods;
}

void ApiServer::Impl::Checks() {
  // The library's own limit is the largest a route takes; the rules and each route's reading
  // hold the others to theirs.
  server->set_payload_max_length(
      std::max({config.maxBodyBytes, kMaxImageBytes, config.maxSiteImportBytes}));
  // ServeConnection enforces these two bounds itself; the library is told the same figures so that
  // both agree. The cast drops fractions: 5500 ms becomes 5 s.
  server->set_keep_alive_max_count(config.connections.maxRequests);
  server->set_keep_alive_timeout(
      std::chrono::duration_cast<std::chrono::seconds>(config.connections.idle).count());

  // Host, origin, framing, token, method and type: before any body is read.
  server->set_pre_routing_handler([this](const Request& req, Response& res) {
    const std::optional<EarlyAnswer> early = rules->Check(req);
    if (!early) {
      // A route that takes a larger body gets the bytes and the time for it.
      if (const size_t limit = rules->BodyLimit(req); limit > config.maxBodyBytes) {
        // The extra bytes are the difference to the ordinary body limit. They have to be granted
        // here, before the route's handler starts to read.
        AllowLongerRequest(limit - config.maxBodyBytes, config.siteImportTime);
      }
      return httplib::Server::HandlerResponse::Unhandled;
    }
    AnswerEarly(*early, res);
    return httplib::Server::HandlerResponse::Handled;
  });
  // A client that waits for "100 Continue" before its body (curl does, for a large one) hears
  // a refusal of the head at once instead, and never sends a body that would be dropped.
  server->set_expect_100_continue_handler([this](const Request& req, Response& res) {
    // The rules come first, so the firmware check sees only requests that passed them. A request
    // let through here meets the same rules again in the pre-routing handler.
    if (const std::optional<EarlyAnswer> early = rules->Check(req)) {
      AnswerEarly(*early, res);
    } else if (std::optional<ApiReply> refusal = firmware->RefusalBeforeBody(req)) {
      CloseConnectionAfterAnswer(res);
      Send(res, std::move(*refusal));
    } else {
      return 100;
    }
    // Both refusals have set the status. Any status but 100 here makes the library send `res` as
    // the final answer and leave the body unread.
    return res.status;
  });
  server->set_post_routing_handler([this](const Request& req, Response& res) {
    for (const HeaderLine& h : kSecurityHeaders) {
      res.set_header(std::string(h.name), std::string(h.value));
    }
    for (const auto& [name, value] : rules->AnswerHeaders(req)) res.set_header(name, value);
  });
  // Every error has a JSON body, also those the library answers itself (a request it cannot
  // read: the connection closes after it, as what is left of the request is unread).
  server->set_error_handler([this](const Request&, Response& res) {
    // A body means that a handler has explained its error already, and that answer stays as it is.
    if (!res.body.empty()) return;
    CloseConnectionAfterAnswer(res);
    // The time and byte limits are asked first, because the library's status alone does not tell a
    // request that was cut off from one that was malformed.
    if (RequestTimedOut()) {
      SendError(res, kHttpRequestTimeout, "request_timeout", TimeoutMessage(config.connections));
    } else if (RequestOverLimit()) {
      SendError(res, kHttpPayloadTooLarge, "request_too_large",
                "the request is longer than " + std::to_string(config.connections.maxRequestBytes) +
                    " bytes");
    } else if (res.status == 414) {
      SendError(res, res.status, "uri_too_long", "the path is too long");
    } else {
      SendError(res, res.status, DefaultErrorCode(res.status),
                res.status == kHttpNotFound ? "no such path" : "bad request");
    }
  });
  // The exception is not passed on: the client gets a fixed sentence and none of the exception's
  // own text.
  server->set_exception_handler([](const Request&, Response& res, std::exception_ptr) {
    SendError(res, kHttpInternalError, "internal_error", "internal error");
  });
}

void ApiServer::Impl::AnswerEarly(const EarlyAnswer& early, Response& res) {
  for (const auto& [name, value] : early.headers) res.set_header(name, value);
  // 204 is the early answer that refuses nothing, so it has no body and leaves the connection
  // open. The others may leave a request body unread and therefore close it.
  if (early.status == kHttpNoContent) {
    res.status = kHttpNoContent;
  } else {
    CloseConnectionAfterAnswer(res);
    SendError(res, early.status, early.code, early.message);
  }
}

// Stops at the first bad field, so `res` holds one error. The list form of POST /api/v1/routes
// passes a scratch response to get at that error's text.
std::optional<ApiServer::Impl::RouteRequest> ApiServer::Impl::RouteRequestOf(const json& body,
                                                                             Response& res) {
  const auto rx = MacField(body, "rx", res);
  if (!rx) return std::nullopt;
  const auto tx = TransmitterField(body, "tx", res);
  if (!tx) return std::nullopt;
  const auto force = BoolField(body, "force", false, res);
  if (!force) return std::nullopt;
  return RouteRequest{*rx, *tx, *force};
}

ApiReply ApiServer::Impl::RouteReply(const RouteRequest& r) {
  ApiReply reply =
      WithCode(service.RouteReceiver(r.rx, r.tx, r.force), kHttpNotFound, "no_such_device");
  return WithCode(std::move(reply), kHttpConflict, "ambiguous_name");
}

void ApiServer::Impl::ModeRoutes() {
  const std::string one = R"(/api/v1/modes/([^/]+))";
  Get(one, "/api/v1/modes/{name}",
      [](const Request& req, Response& res) { Send(res, ModeReply(req.matches[1].str())); });
  // The body is not used, but JsonRoute still reads it and holds it to the limit. Left unread on
  // an open connection, it would be taken for the start of the next request. The other handlers
  // that ignore their body rely on the same.
  JsonRoute("PUT", one, "/api/v1/modes/{name}",
            [this](const Request& req, Response& res, const json&) {
              Send(res, StoreMode(service, req.matches[1].str()));
            });
  JsonRoute("DELETE", one, "/api/v1/modes/{name}",
            [this](const Request& req, Response& res, const json&) {
              Send(res, DeleteMode(req.matches[1].str()));
            });
}

void ApiServer::Impl::FirmwareRoutes() {
  // The many-device path has no character that is special in a regex, so it serves as its own
  // pattern.
  for (const auto& [pattern, documented] :
       {std::pair{R"(/api/v1/devices/([^/]+)/firmware)", "/api/v1/devices/{mac}/firmware"},
        std::pair{kManyDevicesPath, kManyDevicesPath}}) {
    // The image is raw bytes that Upload writes to a file as they arrive, so JsonRoute, which
    // reads a whole object first, does not fit.
    BodyRoute("POST", pattern, documented,
              [this](const Request& req, Response& res, const ContentReader& reader) {
                firmware->Upload(req, res, reader);
              });
  }
  Get("/api/v1/jobs", "/api/v1/jobs",
      [this](const Request&, Response& res) { firmware->ListJobs(res); });
  Get(R"(/api/v1/jobs/([^/]+))", "/api/v1/jobs/{id}",
      [this](const Request& req, Response& res) { firmware->ShowJob(req.matches[1].str(), res); });
  JsonRoute("DELETE", R"(/api/v1/jobs/([^/]+))", "/api/v1/jobs/{id}",
            [this](const Request& req, Response& res, const json&) {
              firmware->StopJob(req.matches[1].str(), res);
            });
}

void ApiServer::Impl::DeviceRoutes() {
  Get(R"(/api/v1/devices/([^/]+))", "/api/v1/devices/{mac}",
      [this](const Request& req, Response& res) {
        Send(res, DeviceRecordReply(service, req.matches[1].str()));
      });
  JsonRoute("PATCH", R"(/api/v1/devices/([^/]+))", "/api/v1/devices/{mac}",
            [this](const Request& req, Response& res, const json& body) {
              ApiReply error;
              // Without a change `error` holds the answer, and the device service is not called.
              // The address route below works in the same way.
              const auto change = DeviceChangeOf(body, error);
              if (!change) {
                Send(res, std::move(error));
                return;
              }
              Send(res, PatchDevice(service, req.matches[1].str(), *change));
            });
  Get(R"(/api/v1/devices/([^/]+)/address)", "/api/v1/devices/{mac}/address",
      [this](const Request& req, Response& res) {
        Send(res, DeviceAddressReply(service, req.matches[1].str()));
      });
  JsonRoute("PUT", R"(/api/v1/devices/([^/]+)/address)", "/api/v1/devices/{mac}/address",
            [this](const Request& req, Response& res, const json& body) {
              ApiReply error;
              const auto change = AddressChangeOf(body, error);
              if (!change) {
                Send(res, std::move(error));
                return;
              }
              Send(res, PutDeviceAddress(service, req.matches[1].str(), *change));
            });
  Get(R"(/api/v1/devices/([^/]+)/setup)", "/api/v1/devices/{mac}/setup",
      [this](const Request& req, Response& res) {
        Send(res, DeviceSetupReply(service, req.matches[1].str()));
      });
  JsonRoute("PATCH", R"(/api/v1/devices/([^/]+)/setup)", "/api/v1/devices/{mac}/setup",
            [this](const Request& req, Response& res, const json& body) {
              // `force` is a query parameter because the body is handed on whole as the setup
              // fields, where it would look like one of them.
              const auto force = BoolParam(req, "force", res);
              if (!force) return;
              Send(res, PatchDeviceSetup(service, req.matches[1].str(), body, *force));
            });
  JsonRoute("POST", R"(/api/v1/devices/([^/]+)/reboot)", "/api/v1/devices/{mac}/reboot",
            [this](const Request& req, Response& res, const json&) {
              Send(res, RebootDevice(service, req.matches[1].str()));
            });
  JsonRoute("POST", R"(/api/v1/devices/([^/]+)/factory-reset)",
            "/api/v1/devices/{mac}/factory-reset",
            [this](const Request& req, Response& res, const json& body) {
              // Everything the device was set to is lost: only an explicit yes does it.
              const auto confirm = BoolField(body, "confirm", false, res);
              // Two refusals: a `confirm` that is not a boolean has been answered by BoolField,
              // while a missing or false one gets confirm_required below.
              if (!confirm) return;
              if (!*confirm) {
                SendError(res, kHttpBadRequest, "confirm_required",
                          "a factory reset needs {\"confirm\": true}");
                return;
              }
              Send(res, FactoryResetDevice(service, req.matches[1].str()));
            });
}

void ApiServer::Impl::SiteRoutes() {
  Get("/api/v1/site", "/api/v1/site", [this](const Request& req, Response& res) {
    // ?withSetup=true adds the setup page's fields, as lumetractl export --with-setup does.
    const auto withSetup = BoolParam(req, "withSetup", res);
    if (!withSetup) return;
    Send(res, sites->Export(*withSetup));
  });
  Get("/api/v1/site/export", "/api/v1/site/export",
      [this](const Request&, Response& res) { Send(res, sites->ExportState()); });
  // One path, three methods: POST hands in the site, GET tells how the import stands and DELETE
  // stops it. The larger body limit set in Bind is for POST alone.
  JsonRoute(
      "POST", kSiteImportPath, kSiteImportPath,
      [this](const Request&, Response& res, const json& body) { Send(res, sites->Import(body)); });
  Get(kSiteImportPath, kSiteImportPath,
      [this](const Request&, Response& res) { Send(res, sites->ImportState()); });
  JsonRoute("DELETE", kSiteImportPath, kSiteImportPath,
            [this](const Request&, Response& res, const json&) { Send(res, sites->StopImport()); });
}

void ApiServer::Impl::ApiRoutes() {
  Get("/api/v1/health", "/api/v1/health", [](const Request&, Response& res) {
    Send(res, {kHttpOk, {{"status", "ok"}}});
  });
  Get("/api/v1/version", "/api/v1/version", [](const Request&, Response& res) {
    Send(res, {kHttpOk, {{"program", "lumetrad"}, {"version", kVersion}, {"api", "v1"}}});
  });
  Get("/api/v1/openapi.json", "/api/v1/openapi.json", [](const Request&, Response& res) {
    // The document is found by name among the panel's files. PanelRoutes leaves it out, so it is
    // not served a second time at the top level.
    for (const PanelFile& f : PanelFiles()) {
      if (f.name == kOpenApiFile) res.set_content(std::string(f.content), "application/json");
    }
  });
  Get("/api/v1/api.yaml", "/api/v1/api.yaml", [](const Request&, Response& res) {
    for (const PanelFile& f : PanelFiles()) {
      if (f.name == kApiYamlFile)
        res.set_content(std::string(f.content), std::string(f.contentType));
    }
  });
  Get("/api/v1/devices", "/api/v1/devices", [this](const Request& req, Response& res) {
    // Keeps an absent parameter (nullopt) apart from an empty one (""), so DeviceFilterOf can
    // treat the two differently.
    const auto param = [&req](const char* name) -> std::optional<std::string> {
      if (!req.has_param(name)) return std::nullopt;
      return req.get_param_value(name);
    };
    ApiReply refusal;
    const auto filter = DeviceFilterOf(param("kind"), param("text"), refusal);
    if (!filter) return Send(req, res, refusal);
    // Unfiltered, the listing made once per snapshot.
    if (filter->Empty()) return Send(req, res, service.Devices());
    Send(req, res, FilteredDevices(*service.Snapshot(), *filter));
  });
  JsonRoute("POST", "/api/v1/scan", "/api/v1/scan",
            [this](const Request&, Response& res, const json& body) {
              // Must be 1 to kMaxScanSeconds, and is 1 when absent. The field readers write their
              // own error, so an empty result just returns.
              const auto seconds =
                  NumberField(body, "seconds", 1, kMaxScanSeconds, kDefaultScanSeconds, res);
              if (!seconds) return;
              const auto wait = BoolField(body, "wait", false, res);
              if (!wait) return;
              Send(res, service.Scan(*seconds, *wait));
            });
  Get("/api/v1/scan", "/api/v1/scan",
      [this](const Request&, Response& res) { Send(res, service.ScanState()); });
  Get("/api/v1/routes", "/api/v1/routes",
      [this](const Request& req, Response& res) { Send(req, res, service.Routes()); });
  JsonRoute(
      "POST", "/api/v1/routes", "/api/v1/routes",
      [this](const Request&, Response& res, const json& body) {
        // The body has two shapes: without "routes" it is itself the one route, and its answer is
        // that route's reply, not a list of results.
        if (!body.contains("routes")) {
          const auto route = RouteRequestOf(body, res);
          if (route) Send(res, RouteReply(*route));
          return;
        }
        // A list: every route is checked before any is sent; then each is its own request.
        const json& list = body["routes"];
        // The size test refuses a body that mixes the list with the fields of a single route,
        // which would leave open what was asked for.
        if (!list.is_array() || list.empty() || body.size() != 1) {
          SendError(res, kHttpBadRequest, "bad_field",
                    "\"routes\" must be a non-empty list of routes, alone in the body");
          return;
        }
        std::vector<RouteRequest> batch;
        for (size_t i = 0; i < list.size(); ++i) {
          // RouteRequestOf writes its error into a Response. A scratch one catches it, so the
          // message can be sent on with the item's position: the third item's begins "routes[2]:
          // ".
          Response scratch;
          const auto route = list[i].is_object() ? RouteRequestOf(list[i], scratch) : std::nullopt;
          if (!route) {
            // Parsed without exceptions. For an item that is not an object the scratch body is
            // empty, the parse yields no object, and the fallback texts are used.
            const json error = json::parse(scratch.body, nullptr, false);
            SendError(res, kHttpBadRequest,
                      error.is_object() ? error.value("code", "bad_field") : "bad_field",
                      "routes[" + std::to_string(i) +
                          "]: " + (error.is_object() ? error.value("error", "") : "not an object"));
            return;
          }
          batch.push_back(*route);
        }
        json results = json::array();
        bool allDone = true;
        // A failed route does not stop those after it. The results keep the order of the request,
        // each with its own status: with one route at 200 and one at 404, the whole answer is a
        // 502 that holds both.
        for (const RouteRequest& r : batch) {
          ApiReply reply = RouteReply(r);
          reply.body["status"] = reply.status;
          allDone = allDone && reply.status == kHttpOk;
          results.push_back(std::move(reply.body));
        }
        json answer = {{"results", std::move(results)}};
        if (!allDone) {
          answer["error"] = "some routes failed (see each result's \"status\")";
          answer["code"] = "routes_failed";
        }
        Send(res, {allDone ? kHttpOk : kHttpBadGateway, std::move(answer)});
      });
  Get("/api/v1/modes", "/api/v1/modes",
      [this](const Request&, Response& res) { Send(res, service.Modes()); });
  // (.+) lets the name contain slashes: "/api/v1/modes/a/b/apply" gives "a/b". The routes in
  // ModeRoutes take a single segment.
  JsonRoute("POST", R"(/api/v1/modes/(.+)/apply)", "/api/v1/modes/{name}/apply",
            [this](const Request& req, Response& res, const json& body) {
              // Unlike a scan's, this number may be 0, which is also its default.
              const auto seconds = NumberField(body, "seconds", 0, kMaxScanSeconds, 0, res);
              if (!seconds) return;
              const auto dryRun = BoolField(body, "dryRun", false, res);
              if (!dryRun) return;
              const std::string name = req.matches[1].str();
              ApiReply reply = service.ApplyMode(name, *seconds, *dryRun);
              // The 404 is built anew to name the mode as the client wrote it, passed through
              // QuotedEcho. The 502 below keeps its body and only gets a code.
              if (reply.status == kHttpNotFound) {
                reply =
                    ErrorReply(kHttpNotFound, "no_such_mode", "no mode named " + QuotedEcho(name));
              }
              Send(res, WithCode(std::move(reply), kHttpBadGateway, "devices_failed"));
            });
  Get("/api/v1/events", "/api/v1/events",
      [this](const Request& req, Response& res) { streams->Serve(req, res); });
  Get(R"(/api/v1/devices/([^/]+)/status)", "/api/v1/devices/{mac}/status",
      [this](const Request& req, Response& res) {
        const std::string mac = req.matches[1].str();
        // Checked here so that a malformed address gets a 400 and the 404 is left for a
        // well-formed one that the service does not know.
        if (!ParseMac(mac)) {
          SendError(res, kHttpBadRequest, "bad_mac", "not a hardware address: " + QuotedEcho(mac));
          return;
        }
        Send(res, WithCode(service.Status(mac), kHttpNotFound, "no_such_device"));
      });
}

void ApiServer::Impl::PanelRoutes() {
  for (const PanelFile& f : PanelFiles()) {
    if (f.name == kOpenApiFile || f.name == kApiYamlFile) continue;
    const std::string path = f.name == "index.html" ? "/" : "/" + std::string(f.name);
    // The handler keeps a reference to the file's entry, so what PanelFiles() returns has to live
    // as long as the server. The empty documented path keeps the file out of ApiServer::Routes.
    Get(path, "", [&f](const Request&, Response& res) {
      res.set_content(std::string(f.content), std::string(f.contentType));
    });
  }
}

ApiServer::ApiServer(DeviceService& service, ServerConfig config)
    : impl_(std::make_unique<Impl>(service, std::move(config))) {}

ApiServer::~ApiServer() {
  // The serving thread must be joined before Impl goes: destroying a joinable std::thread ends the
  // program.
  Stop();
}

bool ApiServer::Bind(const std::string& host, int port, std::string* error) {
  const ServerConfig& config = impl_->config;
  // This can fail only for the TLS server, so config.tls is set wherever the message below reads
  // it.
  if (!impl_->server->is_valid()) {
    if (error) {
      *error = "cannot serve HTTPS with the certificate " + config.tls->certificate +
               " and the key " + config.tls->privateKey +
               ": unreadable, not PEM, or not a certificate and its key";
    }
    return false;
  }
  // Port 0 leaves the choice to the system, and the library returns the chosen port, or a negative
  // number on failure. port_ has to be known before the origin policy is made below.
  const bool bound = port == 0 ? (port_ = impl_->server->bind_to_any_port(host)) > 0
                               : impl_->server->bind_to_port(host, port);
  if (bound && port != 0) port_ = port;
  if (!bound || !impl_->widenListenQueue()) {
    if (error) {
      *error =
          "cannot listen on " + host + ":" + std::to_string(port) + ": " + std::strerror(errno);
    }
    return false;
  }
  std::vector<std::string> hosts = config.allowedHosts;
  hosts.push_back(host);
  if (host == kAnyAddress) {
    const std::vector<std::string> own = AdapterAddresses();
    hosts.insert(hosts.end(), own.begin(), own.end());
  }
  // The rules belong to the Impl whose raw pointer they capture, so it outlives them. Workers read
  // `routes` through MethodsOf without a lock, which holds as long as routes are added only in
  // Impl's constructor.
  impl_->rules = std::make_unique<RequestRules>(
      OriginPolicy(config.tls ? "https" : "http", port_, hosts, config.allowedOrigins),
      config.token, config.maxBodyBytes,
      [impl = impl_.get()](const std::string& path) { return impl->MethodsOf(path); },
      std::vector<LargerBody>{{"POST", kSiteImportPath, config.maxSiteImportBytes}});
  // The same two paths as in FirmwareRoutes; a change to one list has to be made in the other.
  for (const char* path : {R"(/api/v1/devices/[^/]+/firmware)", kManyDevicesPath}) {
    impl_->rules->AddUploadRoute(
        {"POST", std::regex(path), "application/octet-stream", kMaxImageBytes});
  }
  return true;
}

void ApiServer::Start() {
  impl_->thread = std::thread([this] {
    impl_->server->listen_after_bind();
    // Without this the wait below would never end if the loop returned before is_running() was
    // seen true.
    impl_->ended = true;
  });
  // stop() is only heard once the server runs.
  while (!impl_->server->is_running() && !impl_->ended) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// The destructor calls this again after an explicit Stop, and it may also come without a Start, so
// the thread is joined only if it is joinable.
void ApiServer::Stop() {
  impl_->firmware->StopAll();  // the device worker is not held by an upgrade as lumetrad stops
  impl_->streams->Stop();      // the streams end, so their workers can be joined
  impl_->sites->Stop();        // so do the waits for the site's runs
  // Comes after the three calls above because the serving loop returns only once its workers are
  // done, and an open stream would hold one of them.
  impl_->server->stop();
  if (impl_->thread.joinable()) impl_->thread.join();
}

std::vector<ServedRoute> ApiServer::Routes() const {
  std::vector<ServedRoute> served;
  for (const Impl::RouteEntry& r : impl_->routes) {
    // The panel's files were registered without a documented path and are left out, so the result
    // can be compared with the API document.
    if (!r.documented.empty()) served.push_back({r.method, r.documented});
  }
  return served;
}

size_t ApiServer::OpenEventStreams() const {
  return impl_->streams->Open();
}

size_t ApiServer::OpenConnections() const {
  // Both branches of Impl's constructor set `limits`, so it can be read before Bind as well.
  return impl_->limits->Open();
}

}  // namespace lumetra::api
