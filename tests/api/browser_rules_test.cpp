// What a web page in the operator's browser can make lumetrad do: nothing, unless the page is
// the server's own (or a listed site) and names the server by a name it answers for. Hostile
// requests as a browser or a rebound DNS name sends them, and the headers of every answer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api_fixture.h"
#include "raw_http.h"

namespace lumetra::api::testing {
namespace {

// Sends hand-built requests over raw connections, so that a test controls every header, including
// a missing Host, two lengths or text that is not HTTP at all. Refused requests are checked for
// status, error code and headers, and the simulated receiver is then read to see that nothing
// moved. Accepted ones must show that the same rules let the server's own pages and listed sites
// through. Most requests go to the fixture's shared server; the test of listed hosts and origins
// starts a second one with its own lists over the same devices.
constexpr char kJsonHeader[] = "Content-Type: application/json\r\n";

// gtest counts this as a suite of its own, so the inherited set-up runs again for it, with a new
// network, service and server.
class BrowserRulesTest : public ApiTest {
 protected:
  // The server is bound to port 0 and the system picks the port, so this can only be built while
  // server_ is running.
  static std::string Own() { return "127.0.0.1:" + std::to_string(server_->port()); }
  static std::string HostLine() { return "Host: " + Own() + "\r\n"; }
  // A request that would move the first receiver to the transmitter it is not on.
  static std::string RouteBody() {
    // The channels are read on each call, so the body has to be built right before it is used.
    // After a successful POST the next call names the other transmitter, and every such request is
    // a real change.
    const size_t rx = kTx;
    const size_t tx = Sim().Device(rx).groupId == Sim().Device(0).groupId ? 1 : 0;
    return json({{"rx", Hex(rx)}, {"tx", Hex(tx)}}).dump();
  }
  // Opens a new connection each time, so it does not matter whether the server closed the last
  // one. It uses EXPECT because ASSERT needs a function that returns void; without an answer the
  // caller gets an empty RawAnswer, and its own checks then fail.
  static RawAnswer Exchange(const std::string& request, const char* from = "127.0.0.1") {
    RawConnection c(server_->port(), from);
    EXPECT_TRUE(c.connected());
    EXPECT_TRUE(c.Send(request));
    const auto answer = c.Answer();
    EXPECT_TRUE(answer.has_value()) << request.substr(0, 200);
    return answer.value_or(RawAnswer{});
  }
};

TEST_F(BrowserRulesTest, HostileRequestsChangeNothing) {
  const int port = server_->port();
  const std::string own = "http://" + Own();
  const std::string body = RouteBody();
  // The body above names a transmitter the receiver is not on. Any request that got through would
  // therefore change this value, and the one comparison after the loop covers all cases.
  const uint16_t channelBefore = Sim().Device(kTx).groupId;
  struct Case {
    std::string what;
    std::string request;
    int status;
    std::string code;
  };
  const std::string post = "POST";
  const std::vector<Case> cases = {
      // The name a request was sent to: DNS rebinding gives a page a name that leads here.
      {"rebound name",
       RawRequest(post, "/api/v1/routes",
                  "Host: evil.example:" + std::to_string(port) + "\r\n" + kJsonHeader, body),
       421, "unknown_host"},
      {"rebound name, GET", RawRequest("GET", "/api/v1/devices", "Host: evil.example:8080\r\n"),
       421, "unknown_host"},
      {"a name ending in an allowed one",
       RawRequest("GET", "/api/v1/devices", "Host: 127.0.0.1.evil.example\r\n"), 421,
       "unknown_host"},
      {"no host", RawRequest("GET", "/api/v1/devices", ""), 400, "missing_host"},
      {"two hosts", RawRequest("GET", "/api/v1/devices", HostLine() + "Host: evil.example\r\n"),
       400, "bad_request"},
      // The site of the page that sent it.
      {"another site, text/plain",
       RawRequest(post, "/api/v1/routes",
                  HostLine() + "Origin: http://evil.example\r\nContent-Type: text/plain\r\n", body),
       403, "forbidden_origin"},
      {"another site, JSON",
       RawRequest(post, "/api/v1/routes",
                  HostLine() + "Origin: http://evil.example\r\n" + kJsonHeader, body),
       403, "forbidden_origin"},
      {"another loopback address",
       RawRequest(
           post, "/api/v1/routes",
           HostLine() + "Origin: http://127.0.0.2:" + std::to_string(port) + "\r\n" + kJsonHeader,
           body),
       403, "forbidden_origin"},
      {"another port of this machine",
       RawRequest(post, "/api/v1/routes",
                  HostLine() + "Origin: http://127.0.0.1:" + std::to_string(port + 1) + "\r\n" +
                      kJsonHeader,
                  body),
       403, "forbidden_origin"},
      {"this address over https",
       RawRequest(post, "/api/v1/routes",
                  HostLine() + "Origin: https://" + Own() + "\r\n" + kJsonHeader, body),
       403, "forbidden_origin"},
      {"a sandboxed page",
       RawRequest(post, "/api/v1/routes", HostLine() + "Origin: null\r\n" + kJsonHeader, body), 403,
       "forbidden_origin"},
      {"another site reading",
       RawRequest("GET", "/api/v1/devices", HostLine() + "Origin: http://evil.example\r\n"), 403,
       "forbidden_origin"},
      {"another site's preflight",
       RawRequest("OPTIONS", "/api/v1/routes",
                  HostLine() + "Origin: http://evil.example\r\n"
                               "Access-Control-Request-Method: POST\r\n"),
       403, "forbidden_origin"},
      // The form of a state change: what a form or a no-cors fetch can send is refused.
      {"text/plain",
       RawRequest(post, "/api/v1/routes", HostLine() + "Content-Type: text/plain\r\n", body), 415,
       "unsupported_media_type"},
      {"form",
       RawRequest(post, "/api/v1/routes",
                  HostLine() + "Content-Type: application/x-www-form-urlencoded\r\n", body),
       415, "unsupported_media_type"},
      {"multipart",
       RawRequest(post, "/api/v1/routes",
                  HostLine() + "Content-Type: multipart/form-data; boundary=x\r\n", body),
       415, "unsupported_media_type"},
      {"no type", RawRequest(post, "/api/v1/routes", HostLine(), body), 415,
       "unsupported_media_type"},
      {"mode apply, text/plain, empty",
       RawRequest(post, "/api/v1/modes/x/apply",
                  HostLine() + "Content-Type: text/plain\r\nContent-Length: 0\r\n"),
       415, "unsupported_media_type"},
      {"mode apply, no type, empty",
       RawRequest(post, "/api/v1/modes/x/apply", HostLine() + "Content-Length: 0\r\n"), 415,
       "unsupported_media_type"},
      {"mode apply, no length", RawRequest(post, "/api/v1/modes/x/apply", HostLine() + kJsonHeader),
       411, "length_required"},
      {"compressed body",
       RawRequest(post, "/api/v1/routes", HostLine() + kJsonHeader + "Content-Encoding: gzip\r\n",
                  body),
       415, "unsupported_encoding"},
      // Framing that different readers could read differently.
      {"length and chunks",
       RawRequest(post, "/api/v1/routes",
                  HostLine() + kJsonHeader + "Transfer-Encoding: chunked\r\n", body),
       400, "bad_framing"},
      {"another transfer coding",
       RawRequest(post, "/api/v1/routes",
                  HostLine() + kJsonHeader + "Transfer-Encoding: gzip, chunked\r\n"),
       400, "bad_framing"},
      {"length that is no number",
       RawRequest(post, "/api/v1/routes", HostLine() + kJsonHeader + "Content-Length: 12abc\r\n"),
       400, "bad_framing"},
      {"two lengths",
       RawRequest(post, "/api/v1/routes",
                  HostLine() + kJsonHeader + "Content-Length: 5\r\nContent-Length: 6\r\n"),
       400, "bad_framing"},
      {"a GET with a body", RawRequest("GET", "/api/v1/devices", HostLine(), body), 400,
       "unexpected_body"},
      // Methods and paths.
      {"PUT", RawRequest("PUT", "/api/v1/routes", HostLine() + kJsonHeader, body), 405,
       "method_not_allowed"},
      {"DELETE", RawRequest("DELETE", "/api/v1/devices", HostLine() + "Content-Length: 0\r\n"), 405,
       "method_not_allowed"},
      {"POST to the panel", RawRequest(post, "/", HostLine() + kJsonHeader, "{}"), 405,
       "method_not_allowed"},
      {"no such path", RawRequest(post, "/api/v1/nothing", HostLine() + kJsonHeader, body), 404,
       "no_such_path"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    // Each case needs its own connection, as the server is expected to close it after refusing.
    RawConnection c(port);
    ASSERT_TRUE(c.connected());
    // The result of sending is not checked: the server may refuse and close before it has taken
    // the whole request. What counts is the answer.
    c.Send(k.request);
    const auto answer = c.Answer();
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->status, k.status) << answer->head << answer->body;
    const json error = json::parse(answer->body, nullptr, false);
    EXPECT_EQ(error["code"], k.code) << answer->body;
    EXPECT_TRUE(error["error"].is_string()) << answer->body;
    EXPECT_EQ(answer->Header("X-Content-Type-Options"), "nosniff");
    // The request's body was not read: the server closes rather than read it as a request.
    EXPECT_EQ(answer->Header("Connection"), "close");
    // The header only announces the close; this checks that the connection really ends.
    EXPECT_TRUE(c.ClosedByServer());
    // HTTP requires a 405 to name the methods that the path does take.
    if (k.status == 405) {
      EXPECT_NE(answer->Header("Allow"), "");
    }
  }
  EXPECT_EQ(Sim().Device(kTx).groupId, channelBefore);
  // An ordinary request must still succeed after all the broken framing above.
  EXPECT_EQ(Exchange(RawRequest("GET", "/api/v1/health", HostLine())).status, 200);
}

// Every route that changes something, as the server lists them (so a route added later is
// covered too), refuses what a hostile page can send it before its handler runs.
TEST_F(BrowserRulesTest, EveryStateChangingRouteRefusesAHostilePage) {
  const int port = server_->port();
  const uint16_t channelBefore = Sim().Device(kTx).groupId;
  const std::string nameBefore = Sim().Device(kTx).name;
  // Turns a route pattern into a path that can be requested, for example {name} into x. A route
  // with a new kind of parameter needs an entry here, or the braces stay in the path. For {mac} a
  // real receiver is used, so a handler that ran by mistake would have a device to act on.
  const auto concrete = [](std::string path) {
    for (const auto& [param, value] :
         {std::pair{"{mac}", Hex(kTx)}, std::pair{"{name}", std::string("x")},
          std::pair{"{id}", std::string("1")}}) {
      if (const size_t at = path.find(param); at != std::string::npos) {
        path.replace(at, std::string(param).size(), value);
      }
    }
    return path;
  };
  struct Probe {
    std::string what;
    std::string headers;  // beside the Host line, when `host` is empty
    std::string host;     // another Host line
    std::string body;
    int status;
    std::string code;
  };
  const std::string evil = "Origin: http://evil.example\r\n";
  // Each probe breaks one rule and is otherwise in order. The form bodies are not JSON, yet the
  // answer must be 415 and not a parse error, because the type is judged before the body is read
  // as JSON.
  const std::vector<Probe> probes = {
      {"another site", evil + kJsonHeader, "", "{}", 403, "forbidden_origin"},
      {"a sandboxed page", std::string("Origin: null\r\n") + kJsonHeader, "", "{}", 403,
       "forbidden_origin"},
      {"a rebound name", kJsonHeader, "Host: evil.example:" + std::to_string(port) + "\r\n", "{}",
       421, "unknown_host"},
      {"text/plain", "Content-Type: text/plain\r\n", "", "{}", 415, "unsupported_media_type"},
      {"a form", "Content-Type: application/x-www-form-urlencoded\r\n", "", "a=1", 415,
       "unsupported_media_type"},
      {"a multipart form", "Content-Type: multipart/form-data; boundary=x\r\n", "",
       "--x\r\nContent-Disposition: form-data; name=a\r\n\r\n1\r\n--x--\r\n", 415,
       "unsupported_media_type"},
  };
  // Guards against an empty pass: with no routes listed the loop would check nothing and the test
  // would succeed.
  size_t changing = 0;
  for (const ServedRoute& route : server_->Routes()) {
    // Every listed method other than GET counts as changing something.
    if (route.method == "GET") continue;
    ++changing;
    const std::string path = concrete(route.path);
    for (const Probe& k : probes) {
      SCOPED_TRACE(route.method + " " + path + ", " + k.what);
      // A probe with its own Host line replaces the right one instead of adding to it, since two
      // Host lines would be refused for another reason.
      const RawAnswer answer = Exchange(RawRequest(
          route.method, path, (k.host.empty() ? HostLine() : k.host) + k.headers, k.body));
      EXPECT_EQ(answer.status, k.status) << answer.head << answer.body;
      EXPECT_EQ(json::parse(answer.body, nullptr, false)["code"], k.code) << answer.body;
    }
    SCOPED_TRACE(route.method + " " + path + ", a preflight from another site");
    const RawAnswer preflight =
        Exchange(RawRequest("OPTIONS", path,
                            HostLine() + evil + "Access-Control-Request-Method: " + route.method +
                                "\r\nAccess-Control-Request-Headers: content-type\r\n"));
    EXPECT_EQ(preflight.status, 403) << preflight.head;
    // The status alone is not enough. A browser takes its permission from these headers, so a
    // refusal must not carry them.
    EXPECT_EQ(preflight.Header("Access-Control-Allow-Origin"), "");
    EXPECT_EQ(preflight.Header("Access-Control-Allow-Methods"), "");
  }
  // Scan, routes, modes, devices, address, setup, reboot, reset, firmware, jobs, site import.
  EXPECT_GE(changing, 15u);
  EXPECT_EQ(Sim().Device(kTx).groupId, channelBefore);
  // The name is compared as well as the channel, since the routes probed include ones that change
  // device settings.
  EXPECT_EQ(Sim().Device(kTx).name, nameBefore);
}

TEST_F(BrowserRulesTest, TheServersOwnNamesAndPagesAreServed) {
  const int port = server_->port();
  const std::string p = std::to_string(port);
  struct Case {
    std::string what;
    std::string headers;
  };
  // The Host text is what is judged, not the address the connection came in on: the [::1] row also
  // travels over 127.0.0.1. Case and a trailing dot, the fully qualified form of a name, make no
  // difference. In the last two rows the Origin matches the Host that was sent.
  const std::vector<Case> cases = {
      {"its address", HostLine()},
      {"its address without a port", "Host: 127.0.0.1\r\n"},
      {"localhost", "Host: localhost:" + p + "\r\n"},
      {"localhost in capitals with a trailing dot", "Host: LOCALHOST.:" + p + "\r\n"},
      {"IPv6 loopback", "Host: [::1]:" + p + "\r\n"},
      {"its own page", HostLine() + "Origin: http://127.0.0.1:" + p + "\r\n"},
      {"its own page by name",
       "Host: localhost:" + p + "\r\nOrigin: http://localhost:" + p + "\r\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    const RawAnswer get = Exchange(RawRequest("GET", "/api/v1/devices", k.headers));
    EXPECT_EQ(get.status, 200) << get.body;
    // RouteBody() is called anew for each case, so the receiver moves back and forth between the
    // two transmitters and no POST asks for a channel it is already on.
    const RawAnswer post =
        Exchange(RawRequest("POST", "/api/v1/routes", k.headers + kJsonHeader, RouteBody()));
    EXPECT_EQ(post.status, 200) << post.body;
    // Same-origin: no cross-origin headers.
    EXPECT_EQ(get.Header("Access-Control-Allow-Origin"), "");
  }
  // A JSON type with parameters or in capitals is JSON.
  for (const char* type : {"application/json; charset=utf-8", "Application/JSON"}) {
    // Only the media type itself is compared, without regard to case, and parameters after the
    // semicolon are ignored.
    const RawAnswer post = Exchange(RawRequest(
        "POST", "/api/v1/routes", HostLine() + "Content-Type: " + type + "\r\n", RouteBody()));
    EXPECT_EQ(post.status, 200) << type << ": " << post.body;
  }
}

TEST_F(BrowserRulesTest, ListedHostsAndOriginsAndOnlyThoseGetCrossOriginAnswers) {
  const std::string listed = "http://console.example:9000";
  // A second server over the same service, so a route posted to it moves the same simulated
  // receiver that RouteBody() looks at.
  auto server = StartServer(
      {.allowedHosts = {"lumetra.lan"}, .allowedOrigins = {listed, "https://ops.example"}});
  ASSERT_NE(server, nullptr);
  const std::string host = "Host: lumetra.lan:" + std::to_string(server->port()) + "\r\n";
  // Exchange() talks only to the suite's server, so this does the same for the new one. A missing
  // answer again becomes an empty RawAnswer.
  const auto exchange = [&](const std::string& request) {
    RawConnection c(server->port());
    c.Send(request);
    return c.Answer().value_or(RawAnswer{});
  };

  const RawAnswer preflight =
      exchange(RawRequest("OPTIONS", "/api/v1/routes",
                          host + "Origin: " + listed +
                              "\r\nAccess-Control-Request-Method: POST\r\n"
                              "Access-Control-Request-Headers: content-type, authorization\r\n"));
  EXPECT_EQ(preflight.status, 204) << preflight.head;
  // The answer names the one origin that asked, not the whole list; a browser accepts a single
  // origin here.
  EXPECT_EQ(preflight.Header("Access-Control-Allow-Origin"), listed);
  // Searched for and not compared whole, so the server may allow more methods and headers, in any
  // order.
  EXPECT_NE(preflight.Header("Access-Control-Allow-Methods").find("POST"), std::string::npos);
  EXPECT_NE(preflight.Header("Access-Control-Allow-Headers").find("Content-Type"),
            std::string::npos);
  EXPECT_NE(preflight.Header("Access-Control-Allow-Headers").find("Authorization"),
            std::string::npos);

  const RawAnswer post = exchange(RawRequest(
      "POST", "/api/v1/routes", host + "Origin: " + listed + "\r\n" + kJsonHeader, RouteBody()));
  EXPECT_EQ(post.status, 200) << post.body;
  // The preflight only permits sending the request. Without this header on the answer itself the
  // browser would keep the reply from the page.
  EXPECT_EQ(post.Header("Access-Control-Allow-Origin"), listed);

  // The same site on another port, a site not listed, and the server's own page: no
  // cross-origin answers (the first two are refused).
  for (const std::string& origin :
       {std::string("http://console.example:9001"), std::string("http://evil.example"),
        "http://lumetra.lan:" + std::to_string(server->port())}) {
    SCOPED_TRACE(origin);
    const RawAnswer other = exchange(
        RawRequest("OPTIONS", "/api/v1/routes",
                   host + "Origin: " + origin + "\r\nAccess-Control-Request-Method: POST\r\n"));
    EXPECT_EQ(other.Header("Access-Control-Allow-Origin"), "");
    EXPECT_EQ(other.Header("Access-Control-Allow-Methods"), "");
    // Origins are compared with their port, so 9001 is refused although 9000 is listed. The
    // server's own page is not refused, but being same-origin it needs no cross-origin headers and
    // gets none.
    EXPECT_EQ(other.status, origin.find("lumetra.lan") != std::string::npos ? 204 : 403);
  }
  // A preflight without an origin is answered with what the path takes.
  const RawAnswer plain = exchange(RawRequest("OPTIONS", "/api/v1/devices", host));
  EXPECT_EQ(plain.status, 204);
  // HEAD is there because the path takes GET. POST is absent, as this listing cannot be posted to.
  EXPECT_EQ(plain.Header("Allow"), "GET, HEAD, OPTIONS");
  // The listed host is served; the suite's server does not answer for it.
  EXPECT_EQ(exchange(RawRequest("GET", "/api/v1/health", host)).status, 200);
  EXPECT_EQ(Exchange(RawRequest("GET", "/api/v1/health", "Host: lumetra.lan\r\n")).status, 421);
}

TEST_F(BrowserRulesTest, EveryAnswerCarriesTheSecurityHeaders) {
  // Covers the different places an answer can come from: the panel and its script, the API,
  // missing paths in both, a body that does not parse, a refused Host, and text that is not HTTP
  // and so never gets as far as a path.
  const std::vector<std::string> requests = {
      RawRequest("GET", "/", HostLine()),
      RawRequest("GET", "/js/app.js", HostLine()),
      RawRequest("GET", "/api/v1/devices", HostLine()),
      RawRequest("GET", "/api/v1/nothing", HostLine()),
      RawRequest("GET", "/no/such/file", HostLine()),
      RawRequest("POST", "/api/v1/routes", HostLine() + kJsonHeader, "{"),
      RawRequest("GET", "/api/v1/devices", "Host: evil.example\r\n"),
      "GARBAGE\r\n\r\n",
  };
  for (const std::string& request : requests) {
    // The trace shows the request line only, up to the first carriage return.
    SCOPED_TRACE(request.substr(0, request.find('\r')));
    const RawAnswer a = Exchange(request);
    // Status 0 is the empty RawAnswer that Exchange() returns when nothing came back; even the
    // garbage must get a proper answer.
    EXPECT_NE(a.status, 0);
    EXPECT_EQ(a.Header("X-Content-Type-Options"), "nosniff");
    EXPECT_EQ(a.Header("Referrer-Policy"), "no-referrer");
    const std::string csp = a.Header("Content-Security-Policy");
    // Directives are searched for one by one, so others may be added to the policy. These three
    // block what is not allowed explicitly, limit scripts to the server's own, and keep other
    // pages from framing the panel.
    EXPECT_NE(csp.find("default-src 'none'"), std::string::npos) << csp;
    EXPECT_NE(csp.find("script-src 'self'"), std::string::npos) << csp;
    EXPECT_NE(csp.find("frame-ancestors 'none'"), std::string::npos) << csp;
    // The leading space ties the match to the request target, which follows the method. API
    // answers must not be stored; for the others, the garbage included, no Cache-Control is
    // expected.
    const bool api = request.find(" /api/") != std::string::npos;
    EXPECT_EQ(a.Header("Cache-Control"), api ? "no-store" : "") << a.head;
    // Errors are JSON with a code outside the API too, for example for a missing panel file.
    if (a.status >= 400) {
      EXPECT_TRUE(json::parse(a.body, nullptr, false)["code"].is_string()) << a.body;
    }
  }
}

}  // namespace
}  // namespace lumetra::api::testing
