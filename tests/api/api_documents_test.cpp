// What integrators read from lumetrad beside the operations: the OpenAPI document against the
// routes served, health and version, an ambiguous name answered with its candidates, and the
// limit on failed token tries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>
#include <utility>

#include "api_fixture.h"
#include "raw_http.h"

namespace lumetra::api::testing {
namespace {

constexpr char kJsonBody[] = "application/json";

TEST_F(ApiTest, EveryServedRouteIsInTheOpenApiDocumentAndNoOther) {
  auto c = Client();
  const auto r = c.Get("/api/v1/openapi.json");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200);
  EXPECT_EQ(r->get_header_value("Content-Type"), kJsonBody);
  const json doc = Body(r);
  ASSERT_TRUE(doc.is_object()) << r->body.substr(0, 200);
  EXPECT_EQ(doc["openapi"].get<std::string>().substr(0, 2), "3.");
  // The YAML source is served too, and says the same version.
  const auto yaml = c.Get("/api/v1/api.yaml");
  ASSERT_TRUE(yaml);
  ASSERT_EQ(yaml->status, 200);
  EXPECT_EQ(yaml->get_header_value("Content-Type"), "application/yaml; charset=utf-8");
  EXPECT_NE(yaml->body.find("\nopenapi: " + doc["openapi"].get<std::string>() + "\n"),
            std::string::npos);

  std::set<std::pair<std::string, std::string>> served, documented;
  for (const ServedRoute& route : server_->Routes()) {
    std::string method = route.method;
    for (char& ch : method) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    served.emplace(route.path, method);
  }
  for (const auto& [path, operations] : doc["paths"].items()) {
    for (const auto& [method, operation] : operations.items()) {
      documented.emplace(path, method);
      // Every operation documents the refusals every request can meet.
      for (const char* status : {"401", "403", "421", "429", "503"}) {
        EXPECT_TRUE(operation["responses"].contains(status))
            << method << " " << path << " " << status;
      }
    }
  }
  EXPECT_EQ(served, documented);
  EXPECT_GE(served.size(), 9u);
}

TEST_F(ApiTest, HealthAndVersionAnswerWithoutTheDevices) {
  auto c = Client();
  const auto health = c.Get("/api/v1/health");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  EXPECT_EQ(Body(health), json({{"status", "ok"}}));
  const auto version = c.Get("/api/v1/version");
  ASSERT_TRUE(version);
  EXPECT_EQ(version->status, 200);
  EXPECT_EQ(Body(version)["program"], "lumetrad");
  EXPECT_FALSE(Body(version)["version"].get<std::string>().empty());
  EXPECT_EQ(Body(version)["api"], "v1");
}

TEST_F(ApiTest, AnAmbiguousTransmitterNameIsAConflictWithItsCandidates) {
  std::vector<std::string> names;
  for (size_t tx = 0; tx < kTx; ++tx) {
    names.push_back(Sim().Device(tx).name);
    Sim().UpdateDevice(tx, [](devsim::DeviceState& d) { d.name = "Twin"; });
  }
  ASSERT_EQ(service_->Scan(0).status, 200);
  auto c = Client();
  const auto r =
      c.Post("/api/v1/routes", json({{"rx", Hex(kTx)}, {"tx", "Twin"}}).dump(), kJsonBody);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 409) << r->body;
  const json body = Body(r);
  EXPECT_EQ(body["code"], "ambiguous_name");
  std::vector<std::string> candidates = body["candidates"];
  std::sort(candidates.begin(), candidates.end());
  std::vector<std::string> twins = {Hex(0), Hex(1)};
  std::sort(twins.begin(), twins.end());
  EXPECT_EQ(candidates, twins);
  // A name no transmitter has is still "no such device".
  const auto none =
      c.Post("/api/v1/routes", json({{"rx", Hex(kTx)}, {"tx", "Nobody"}}).dump(), kJsonBody);
  ASSERT_TRUE(none);
  EXPECT_EQ(none->status, 404);
  EXPECT_EQ(Body(none)["code"], "no_such_device");

  // The suite's other tests see the names they began with.
  for (size_t tx = 0; tx < kTx; ++tx) {
    Sim().UpdateDevice(tx, [&](devsim::DeviceState& d) { d.name = names[tx]; });
  }
  EXPECT_EQ(service_->Scan(0).status, 200);
}

TEST_F(ApiTest, FailedTokenTriesAreLimitedPerAddress) {
  const std::string token = "limit-test-token-0123";
  auto guarded = StartServer({.token = token});
  ASSERT_NE(guarded, nullptr);
  auto c = Client(*guarded);
  const httplib::Headers wrong = {{"Authorization", "Bearer limit-test-token-0124"}};
  const httplib::Headers right = {{"Authorization", "Bearer " + token}};
  // Requests without a token are no tries: a page learning that it needs one is not locked out.
  for (int i = 0; i < 10; ++i) ASSERT_EQ(c.Get("/api/v1/devices")->status, 401);
  for (int i = 0; i < 5; ++i) ASSERT_EQ(c.Get("/api/v1/devices", wrong)->status, 401) << i;
  for (const auto& headers : {wrong, right}) {
    const auto locked = c.Get("/api/v1/devices", headers);
    ASSERT_TRUE(locked);
    EXPECT_EQ(locked->status, 429);
    EXPECT_EQ(Body(locked)["code"], "too_many_tries");
    const std::string retryAfter = locked->get_header_value("Retry-After");
    const int retry = retryAfter.empty() ? 0 : std::stoi(retryAfter);
    EXPECT_GT(retry, 0);
    EXPECT_LE(retry, 60);
  }
  // Another client address is not held back.
  RawConnection elsewhere(guarded->port(), "127.0.0.2");
  elsewhere.Send(RawRequest("GET", "/api/v1/devices",
                            "Host: 127.0.0.1:" + std::to_string(guarded->port()) +
                                "\r\nAuthorization: Bearer " + token + "\r\n"));
  const auto answer = elsewhere.Answer();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->status, 200);
}

}  // namespace
}  // namespace lumetra::api::testing
