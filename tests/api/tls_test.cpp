// lumetrad over HTTPS with a certificate made for the test: what a client that checks the
// certificate gets, what plain HTTP gets, and that a client that never finishes its handshake
// holds nobody up.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "api_fixture.h"
#include "cli/tool_runner.h"
#include "raw_http.h"
#include "self_signed_cert.h"

namespace lumetra::api::testing {
namespace {

constexpr char kTlsToken[] = "tls-test-token-0123456789";
constexpr char kJsonContent[] = "application/json";

class TlsTest : public ApiTest {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<::lumetra::testing::TempFolder>();
    certificate_ = folder_->File("cert.pem");
    key_ = folder_->File("key.pem");
    ASSERT_TRUE(WriteSelfSignedCertificate(certificate_, key_));
  }
  // A client that trusts only the test's certificate and checks the server's name against it.
  std::unique_ptr<httplib::SSLClient> Client(const ApiServer& server) const {
    auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", server.port());
    c->set_ca_cert_path(certificate_.c_str());
    c->enable_server_certificate_verification(true);
    c->set_read_timeout(10, 0);
    c->set_bearer_token_auth(kTlsToken);
    return c;
  }

  std::unique_ptr<::lumetra::testing::TempFolder> folder_;
  std::string certificate_;
  std::string key_;
};

TEST_F(TlsTest, ServesHttpsWithItsCertificate) {
  auto server = StartServer({.token = kTlsToken, .tls = TlsFiles{certificate_, key_}});
  ASSERT_NE(server, nullptr);
  auto c = Client(*server);
  const auto devices = c->Get("/api/v1/devices");
  ASSERT_TRUE(devices) << httplib::to_string(devices.error());
  EXPECT_EQ(devices->status, 200);
  EXPECT_EQ(Body(devices)["devices"].size(), kTx + kRx);

  // The server's own origin is its https one.
  const size_t rx = kTx;
  const std::string port = std::to_string(server->port());
  for (const std::string scheme : {"https", "http"}) {
    SCOPED_TRACE(scheme);
    const size_t tx = Sim().Device(rx).groupId == Sim().Device(0).groupId ? 1 : 0;
    const auto r = c->Post("/api/v1/routes", {{"Origin", scheme + "://127.0.0.1:" + port}},
                           json({{"rx", Hex(rx)}, {"tx", Hex(tx)}}).dump(), kJsonContent);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, scheme == "https" ? 200 : 403) << r->body;
  }

  // Plain HTTP to the HTTPS port gets no HTTP answer.
  httplib::Client plain("127.0.0.1", server->port());
  plain.set_read_timeout(10, 0);
  const auto clear = plain.Get("/api/v1/health");
  EXPECT_FALSE(clear && clear->status == 200);

  // A client that does not trust the certificate does not connect.
  httplib::SSLClient untrusting("127.0.0.1", server->port());
  untrusting.enable_server_certificate_verification(true);
  EXPECT_FALSE(untrusting.Get("/api/v1/health"));
}

TEST_F(TlsTest, ClientsThatNeverShakeHandsHoldNobodyUp) {
  ConnectionRules quick;
  quick.request = std::chrono::milliseconds(500);
  auto server =
      StartServer({.token = kTlsToken, .tls = TlsFiles{certificate_, key_}, .connections = quick});
  ASSERT_NE(server, nullptr);
  // Connections from addresses of their own that send nothing, or half a hello.
  std::vector<std::unique_ptr<RawConnection>> stalled;
  for (int i = 0; i < 24; ++i) {
    stalled.push_back(std::make_unique<RawConnection>(
        server->port(), ("127.0.4." + std::to_string(10 + i)).c_str()));
    if (i % 2 == 1) stalled.back()->Send(std::string("\x16\x03\x01\x02\x00\x01", 6));
  }
  auto c = Client(*server);
  const auto r = c->Get("/api/v1/health");
  ASSERT_TRUE(r) << httplib::to_string(r.error());
  EXPECT_EQ(r->status, 200);
  // The stalled ones are let go once their time is up.
  for (auto& s : stalled) EXPECT_TRUE(s->ClosedByServer());
}

TEST_F(TlsTest, CertificateFilesThatCannotBeUsedAreSaidAtBind) {
  struct Case {
    const char* what;
    TlsFiles files;
  };
  const Case cases[] = {
      {"no such files", {folder_->File("none.pem"), folder_->File("none.key")}},
      {"the key as certificate", {key_, key_}},
      {"the certificate as key", {certificate_, certificate_}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    ApiServer server(*service_, {.tls = k.files});
    std::string error;
    EXPECT_FALSE(server.Bind("127.0.0.1", 0, &error));
    EXPECT_NE(error.find("cannot serve HTTPS"), std::string::npos) << error;
  }
}

TEST_F(TlsTest, LumetradStartsOffLoopbackWithTlsAndAToken) {
  // Past every check (TLS, token, binding 0.0.0.0 in this test's network namespace), it stops
  // at the reply ports this process holds.
  const auto run = ::lumetra::cli::testing::RunProgram(
      LUMETRAD_PATH,
      {"--local", "127.0.0.1", "--mask", "255.0.0.0", "--listen", "0.0.0.0:18443", "--tls-cert",
       certificate_, "--tls-key", key_},
      {std::string("LUMETRA_API_TOKEN=") + kTlsToken});
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_NE(run.err.find("reply port"), std::string::npos) << run.err;
}

}  // namespace
}  // namespace lumetra::api::testing
