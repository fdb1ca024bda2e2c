// Clients that try to starve the server or fill its memory: heads sent a byte at a time, idle
// connections, more connections than the limits, bodies longer than the limit in chunks, and
// values that would come back in error messages.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "api_fixture.h"
#include "raw_http.h"

namespace lumetra::api::testing {
namespace {

using std::chrono::milliseconds;

constexpr char kJsonLine[] = "Content-Type: application/json\r\n";

class SlowClientsTest : public ApiTest {
 protected:
  static std::string HostOf(const ApiServer& server) {
    return "Host: 127.0.0.1:" + std::to_string(server.port()) + "\r\n";
  }
  // Waits (10 s at most) until `server` holds `count` connections: with more, the clients
  // are being served, not waiting in the kernel's queue; with fewer, closed ones are let go.
  static bool WaitForConnections(const ApiServer& server, size_t count, bool more = true) {
    const auto reached = [&] {
      return more ? server.OpenConnections() >= count : server.OpenConnections() <= count;
    };
    for (int i = 0; i < 1000 && !reached(); ++i) std::this_thread::sleep_for(milliseconds(10));
    return reached();
  }
};

// Each from an address of its own, so no per-address limit turns them away.
std::string DribblerAddress(size_t i) {
  return "127.0.3." + std::to_string(10 + i);
}

TEST_F(SlowClientsTest, DribblingClientsDoNotKeepOthersWaiting) {
  constexpr size_t kDribblers = 32;
  std::vector<std::unique_ptr<RawConnection>> dribblers;
  for (size_t i = 0; i < kDribblers; ++i) {
    dribblers.push_back(
        std::make_unique<RawConnection>(server_->port(), DribblerAddress(i).c_str()));
    ASSERT_TRUE(dribblers.back()->connected());
  }
  // A byte of a request head from each, every 100 ms, while the test goes on.
  const std::string head = RawRequest(
      "GET", "/api/v1/devices", HostOf(*server_) + "X-Pad: " + std::string(400, 'x') + "\r\n");
  std::atomic<bool> done{false};
  std::thread sender([&] {
    for (size_t at = 0; !done && at < head.size() - 2; ++at) {
      for (auto& d : dribblers) d->Send(head.substr(at, 1));
      std::this_thread::sleep_for(milliseconds(100));
    }
  });
  EXPECT_TRUE(WaitForConnections(*server_, kDribblers));

  auto c = Client();
  c.set_read_timeout(5, 0);
  const auto r = c.Get("/api/v1/devices");
  done = true;
  sender.join();
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(Body(r)["devices"].size(), kTx + kRx);
}

TEST_F(SlowClientsTest, SlowAndIdleConnectionsAreClosed) {
  ConnectionRules quick;
  quick.request = milliseconds(300);
  quick.idle = milliseconds(300);
  quick.linger = milliseconds(100);
  auto server = StartServer({.connections = quick});
  ASSERT_NE(server, nullptr);

  // A head that has not arrived whole by its deadline: 408, and the connection closes.
  RawConnection slow(server->port());
  const std::string head = RawRequest("GET", "/api/v1/devices", HostOf(*server));
  bool sendFailed = false;
  std::optional<RawAnswer> answer;
  for (size_t at = 0; at < head.size() - 2 && !sendFailed; ++at) {
    sendFailed = !slow.Send(head.substr(at, 1));
    std::this_thread::sleep_for(milliseconds(40));
    if ((answer = slow.Answer(milliseconds(1)))) break;
  }
  if (!answer) answer = slow.Answer();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->status, 408) << answer->body;
  EXPECT_EQ(json::parse(answer->body)["code"], "request_timeout");
  EXPECT_TRUE(slow.ClosedByServer());

  // A connection that never sends, and one that is idle after its request.
  RawConnection silent(server->port());
  EXPECT_TRUE(silent.ClosedByServer());
  RawConnection kept(server->port());
  kept.Send(RawRequest("GET", "/api/v1/health", HostOf(*server)));
  const auto first = kept.Answer();
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(first->Header("Connection"), "");  // kept open for a next request...
  EXPECT_TRUE(kept.ClosedByServer());          // ...that does not come
  EXPECT_TRUE(WaitForConnections(*server, 0, /*more=*/false));
}

TEST_F(SlowClientsTest, ConnectionsAreBoundedPerAddressAndInAll) {
  ConnectionRules small;
  small.perAddress = 2;
  small.total = 3;
  auto server = StartServer({.connections = small});
  ASSERT_NE(server, nullptr);
  const std::string request = RawRequest("GET", "/api/v1/health", HostOf(*server));
  const auto status = [&](RawConnection& c) {
    c.Send(request);
    const auto a = c.Answer();
    return a ? a->status : 0;
  };

  RawConnection a1(server->port(), "127.0.0.1"), a2(server->port(), "127.0.0.1");
  EXPECT_EQ(status(a1), 200);
  EXPECT_EQ(status(a2), 200);
  ASSERT_TRUE(WaitForConnections(*server, 2));
  RawConnection a3(server->port(), "127.0.0.1");
  a3.Send(request);
  const auto refused = a3.Answer();
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->status, 503);
  EXPECT_EQ(json::parse(refused->body)["code"], "too_many_connections");
  EXPECT_NE(refused->Header("Retry-After"), "");
  EXPECT_TRUE(a3.ClosedByServer());

  // Another address has room until the server's total is reached.
  RawConnection b1(server->port(), "127.0.0.2");
  EXPECT_EQ(status(b1), 200);
  RawConnection c1(server->port(), "127.0.0.3");
  EXPECT_EQ(status(c1), 503);

  // A place freed is a place taken again.
  a1.Send(RawRequest("GET", "/api/v1/health", HostOf(*server) + "Connection: close\r\n"));
  EXPECT_TRUE(a1.ClosedByServer());
  EXPECT_TRUE(WaitForConnections(*server, 2, /*more=*/false));
  RawConnection c2(server->port(), "127.0.0.3");
  EXPECT_EQ(status(c2), 200);
}

TEST_F(SlowClientsTest, ChunkedBodiesAreHeldToTheLimit) {
  const std::string host = HostOf(*server_);
  const std::string head =
      "POST /api/v1/routes HTTP/1.1\r\n" + host + kJsonLine + "Transfer-Encoding: chunked\r\n\r\n";
  const uint16_t channelBefore = Sim().Device(kTx).groupId;

  // One chunk that says it is 64 MiB: refused after the limit; the rest is never read, so
  // the sender cannot get it all out before the server closes.
  RawConnection big(server_->port());
  ASSERT_TRUE(big.Send(head + "4000000\r\n{\"rx\": \""));
  size_t sent = 0;
  const std::string block(64 * 1024, 'a');
  std::thread sender([&] {
    while (sent < 64u * 1024 * 1024 && big.Send(block)) sent += block.size();
  });
  const auto answer = big.Answer();
  sender.join();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->status, 413);
  EXPECT_EQ(json::parse(answer->body)["code"], "body_too_large");
  EXPECT_LT(answer->body.size(), 200u);
  EXPECT_LT(sent, 64u * 1024 * 1024);

  // Many small chunks that add up to more than the limit.
  std::string chunks;
  for (int i = 0; i < 100; ++i) chunks += "64\r\n" + std::string(100, ' ') + "\r\n";
  RawConnection many(server_->port());
  many.Send(head + chunks + "0\r\n\r\n");
  const auto manyAnswer = many.Answer();
  ASSERT_TRUE(manyAnswer.has_value());
  EXPECT_EQ(manyAnswer->status, 413);
  EXPECT_TRUE(many.ClosedByServer());
  EXPECT_EQ(Sim().Device(kTx).groupId, channelBefore);

  // A chunked body within the limit is read and acted on.
  const size_t tx = Sim().Device(kTx).groupId == Sim().Device(0).groupId ? 1 : 0;
  const std::string body = json({{"rx", Hex(kTx)}, {"tx", Hex(tx)}}).dump();
  std::string inChunks;
  for (size_t at = 0; at < body.size(); at += 7) {
    const std::string piece = body.substr(at, 7);
    char size[8];
    std::snprintf(size, sizeof size, "%zx", piece.size());
    inChunks += std::string(size) + "\r\n" + piece + "\r\n";
  }
  RawConnection fits(server_->port());
  fits.Send(head + inChunks + "0\r\n\r\n");
  const auto fitsAnswer = fits.Answer();
  ASSERT_TRUE(fitsAnswer.has_value());
  EXPECT_EQ(fitsAnswer->status, 200) << fitsAnswer->body;
  EXPECT_EQ(Sim().Device(kTx).groupId, Sim().Device(tx).groupId);
}

TEST_F(SlowClientsTest, HeadsAreHeldToTheirLimit) {
  // Header lines each within cpp-httplib's line limit, many of them: the head as a whole is
  // refused once it passes the request's byte limit, and the connection closes.
  std::string headers = HostOf(*server_);
  for (int i = 0; i < 200; ++i)
    headers += "X-Filler-" + std::to_string(i) + ": " + std::string(1000, 'f') + "\r\n";
  RawConnection c(server_->port());
  c.Send(RawRequest("GET", "/api/v1/devices", headers));
  const auto answer = c.Answer();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->status, 413);
  EXPECT_EQ(json::parse(answer->body)["code"], "request_too_large");
  EXPECT_TRUE(c.ClosedByServer());
}

TEST_F(SlowClientsTest, ErrorsEchoOnlyAShortPrefixOfWhatWasSent) {
  const std::string longText(3000, 'q');
  const std::string host = HostOf(*server_);
  const std::vector<std::string> requests = {
      RawRequest("POST", "/api/v1/routes", host + kJsonLine,
                 json({{"rx", longText}, {"tx", "1"}}).dump()),
      RawRequest("POST", "/api/v1/routes", host + kJsonLine,
                 json({{"rx", Hex(kTx)}, {"tx", longText}}).dump()),
      RawRequest("GET", "/api/v1/devices/" + longText + "/status", host),
      RawRequest("POST", "/api/v1/modes/" + longText + "/apply", host + kJsonLine, "{}"),
      RawRequest("GET", "/api/v1/devices", "Host: " + longText + "\r\n"),
      RawRequest("GET", "/api/v1/devices", host + "Origin: http://" + longText + "\r\n"),
  };
  for (const std::string& request : requests) {
    SCOPED_TRACE(request.substr(0, 60));
    RawConnection c(server_->port());
    c.Send(request);
    const auto answer = c.Answer();
    ASSERT_TRUE(answer.has_value());
    EXPECT_GE(answer->status, 400);
    EXPECT_LT(answer->body.size(), 300u) << answer->body;
    // The longest run of the sent text in the answer.
    size_t longest = 0;
    for (size_t run = 0; const char ch : answer->body) {
      run = ch == 'q' ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    EXPECT_LE(longest, 48u) << answer->body;
    EXPECT_TRUE(json::parse(answer->body, nullptr, false)["code"].is_string()) << answer->body;
  }
}

}  // namespace
}  // namespace lumetra::api::testing
