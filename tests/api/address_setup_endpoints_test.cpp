// A device's address record and setup record over HTTP, read and changed by hardware address
// through the address update and setup reads of every front end, against the simulator (a
// silent and a refusing device included).
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "api_fixture.h"
#include "setup/setting_limits.h"
#include "setup/setup_field_info.h"
#include "setup/setup_fields.h"

namespace lumetra::api::testing {
namespace {

constexpr char kBodyType[] = "application/json";

class AddressSetupEndpointsTest : public ApiTest {
 protected:
  static json AddressOf(const devsim::DeviceState& d) {
    return {{"ip", FormatIpv4(d.ip)},
            {"mask", FormatIpv4(d.mask)},
            {"gateway", FormatIpv4(d.gateway)},
            {"dhcp", d.dhcp}};
  }
};

TEST_F(AddressSetupEndpointsTest, ReadAndChangeTheAddress) {
  auto c = Client();
  const size_t rx = kTx + 1;
  const std::string path = "/api/v1/devices/" + Hex(rx) + "/address";
  const devsim::DeviceState before = Sim().Device(rx);

  const auto read = c.Get(path);
  ASSERT_TRUE(read);
  ASSERT_EQ(read->status, 200) << read->body;
  json expected = AddressOf(before);
  expected["mac"] = Hex(rx);
  EXPECT_EQ(Body(read), expected);

  const auto put =
      c.Put(path, json({{"ip", "127.0.50.77"}, {"gateway", "127.0.0.2"}}).dump(), kBodyType);
  ASSERT_TRUE(put);
  ASSERT_EQ(put->status, 202) << put->body;
  const json body = Body(put);
  EXPECT_EQ(body["before"], AddressOf(before));
  json requested = AddressOf(before);
  requested["ip"] = "127.0.50.77";
  requested["gateway"] = "127.0.0.2";
  EXPECT_EQ(body["requested"], requested);
  EXPECT_EQ(body["results"], json::parse(R"([{"request": "IptvRxSetIpAddress", "status": "sent"},
      {"request": "IptvRxSetDeviceReboot", "status": "sent"}])"));
  EXPECT_EQ(body["rebooted"], true);
  EXPECT_EQ(AddressOf(Sim().Device(rx)), requested);
  EXPECT_EQ(Sim().Device(rx).rebootCount, before.rebootCount + 1);
  EXPECT_EQ(Body(c.Get(path))["ip"], "127.0.50.77");

  // DHCP alone: the record is not what the device uses then, so only the mode is sent.
  const auto dhcp = c.Put(path, json({{"dhcp", true}}).dump(), kBodyType);
  ASSERT_TRUE(dhcp);
  ASSERT_EQ(dhcp->status, 202) << dhcp->body;
  EXPECT_EQ(Body(dhcp)["results"][0]["request"], "IptvRxSetDhcpMode");
  EXPECT_TRUE(Sim().Device(rx).dhcp);
  EXPECT_EQ(Body(dhcp)["rebooted"], false);
  // The same again: nothing differs, nothing is sent.
  Sim().ClearRequests();
  const auto same = c.Put(path, json({{"dhcp", true}}).dump(), kBodyType);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->status, 200) << same->body;
  EXPECT_EQ(Body(same)["results"], json::array());
  EXPECT_EQ(Sim().Device(rx).rebootCount, before.rebootCount + 1);
  Sim().UpdateDevice(rx, [&](devsim::DeviceState& d) {
    d.ip = before.ip;
    d.gateway = before.gateway;
    d.dhcp = before.dhcp;
  });
  // The lists took the new address; the simulated device serves on its own still.
  ASSERT_EQ(service_->Scan(0).status, 200);
}

TEST_F(AddressSetupEndpointsTest, RefusedAddressesSendNothing) {
  auto c = Client();
  const size_t rx = kTx;
  const std::string path = "/api/v1/devices/" + Hex(rx) + "/address";
  const devsim::DeviceState before = Sim().Device(rx);
  struct Case {
    json body;
    const char* code;
    const char* field;  // of the policy's refusal
  };
  const Case cases[] = {
      {{{"ip", "0.0.0.0"}}, "address_refused", "IP address"},
      {{{"ip", "224.1.2.3"}}, "address_refused", "IP address"},
      {{{"mask", "255.0.255.0"}}, "address_refused", "Netmask"},
      {{{"gateway", FormatIpv4(before.ip)}}, "address_refused", "Gateway"},
      // Another listed device's address.
      {{{"ip", FormatIpv4(Sim().Device(0).address)}}, "address_refused", "IP address"},
      {{{"ip", "127.0.0"}}, "bad_field", nullptr},
      {{{"ip", 7}}, "bad_field", nullptr},
      {{{"dhcp", "on"}}, "bad_field", nullptr},
      {{{"address", "127.0.50.1"}}, "bad_field", nullptr},
      {json::object(), "bad_field", nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.body.dump());
    const auto r = c.Put(path, k.body.dump(), kBodyType);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400) << r->body;
    const json body = Body(r);
    EXPECT_EQ(body["code"], k.code);
    if (k.field) {
      EXPECT_EQ(body["field"], k.field);
      EXPECT_EQ(body["error"], std::string(k.field) + " " + body["value"].get<std::string>() + " " +
                                   body["rule"].get<std::string>());
    }
  }
  EXPECT_EQ(AddressOf(Sim().Device(rx)), AddressOf(before));
  EXPECT_EQ(Sim().Device(rx).rebootCount, before.rebootCount);

  const auto unlisted =
      c.Put("/api/v1/devices/0E0000000001/address", json({{"ip", "127.0.50.1"}}).dump(), kBodyType);
  ASSERT_TRUE(unlisted);
  EXPECT_EQ(unlisted->status, 404);
  EXPECT_EQ(Body(unlisted)["code"], "no_such_device");
}

TEST_F(AddressSetupEndpointsTest, SilentAndRefusingDevices) {
  auto c = Client();
  const size_t rx = kTx + 2;
  const std::string mac = Hex(rx);
  const devsim::DeviceState before = Sim().Device(rx);
  for (const FailingDevice& k : kFailingDevices) {
    SCOPED_TRACE(k.what);
    Sim().SetFaults(rx, k.faults);
    for (const auto& r : {c.Get("/api/v1/devices/" + mac + "/address"),
                          c.Put("/api/v1/devices/" + mac + "/address",
                                json({{"ip", "127.0.50.78"}}).dump(), kBodyType),
                          c.Get("/api/v1/devices/" + mac + "/setup")}) {
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, k.status) << r->body;
      EXPECT_EQ(Body(r)["code"], k.code);
    }
  }
  Sim().SetFaults(rx, {});
  EXPECT_EQ(AddressOf(Sim().Device(rx)), AddressOf(before));
  EXPECT_EQ(Sim().Device(rx).rebootCount, before.rebootCount);
}

TEST_F(AddressSetupEndpointsTest, SetupRecordByFieldName) {
  auto c = Client();
  for (const size_t device : {size_t{0}, kTx + 1}) {
    SCOPED_TRACE(device);
    const devsim::DeviceState d = Sim().Device(device);
    const auto r = c.Get("/api/v1/devices/" + Hex(device) + "/setup");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    const json body = Body(r);
    EXPECT_EQ(body["mac"], Hex(device));
    EXPECT_EQ(body["kind"], device < kTx ? "tx" : "rx");
    const json& setup = body["setup"];
    EXPECT_EQ(setup["name"], d.name);
    EXPECT_EQ(setup["channel"], d.groupId);
    EXPECT_EQ(setup["ip"], FormatIpv4(d.ip));
    EXPECT_EQ(setup["dhcp"], d.dhcp);
    EXPECT_GT(setup.size(), 8u);
    // The fields keep the setup page's order: the device record's members first.
    EXPECT_LT(r->body.find("\"kind\":", r->body.find("\"setup\"")),
              r->body.find("\"name\":", r->body.find("\"setup\"")));
  }
  const auto bad = c.Get("/api/v1/devices/not-a-mac/setup");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
  EXPECT_EQ(Body(bad)["code"], "bad_mac");
}

// The fields' descriptions a form is built from: one per record field, in its order, with the
// type of its value and the setup pages' lists and ranges from the core's table.
TEST_F(AddressSetupEndpointsTest, SetupFieldDescriptions) {
  auto c = Client();
  for (const size_t device : {size_t{0}, kTx + 1}) {
    SCOPED_TRACE(device);
    const auto r = c.Get("/api/v1/devices/" + Hex(device) + "/setup");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    const json body = Body(r);
    const json& setup = body["setup"];
    const json& fields = body["fields"];
    ASSERT_TRUE(fields.is_array());
    std::vector<std::string> described, recorded;
    std::map<std::string, json> byName;
    for (const json& f : fields) {
      described.push_back(f["name"]);
      byName[f["name"]] = f;
      const json& value = setup[f["name"].get<std::string>()];
      const std::string type = f["type"];
      EXPECT_TRUE(type == "integer"   ? value.is_number_integer()
                  : type == "boolean" ? value.is_boolean()
                                      : value.is_string())
          << f << " " << value;
    }
    // In the record's own order (the answer as written, not a sorted object).
    const auto ordered = nlohmann::ordered_json::parse(r->body)["setup"];
    for (const auto& item : ordered.items()) recorded.push_back(item.key());
    EXPECT_EQ(described, recorded);

    EXPECT_EQ(byName["channel"]["label"], "Group ID");
    EXPECT_EQ(byName["channel"]["min"], kChannelLimit.min);
    EXPECT_EQ(byName["channel"]["max"], kChannelLimit.max);
    EXPECT_EQ(byName["mac"]["format"], "mac");
    EXPECT_EQ(byName["name"]["maxBytes"], kDeviceNameSize);
    EXPECT_EQ(byName["kind"]["readOnly"], true);
    EXPECT_EQ(byName["name"]["readOnly"], false);
    json bauds = json::array();
    for (const uint32_t b : kOfferedBaudrates) bauds.push_back(b);
    json offered = json::array();
    for (const json& choice : byName["baudrate"]["choices"]) offered.push_back(choice["value"]);
    EXPECT_EQ(offered, bauds);
    // A coded setting's list: the texts `lumetractl show` gives its values.
    const std::string coded = device < kTx ? "outputPath" : "osdMode";
    const json& choices = byName[coded]["choices"];
    ASSERT_GE(choices.size(), 3u) << byName[coded];
    for (const json& choice : choices) {
      EXPECT_EQ(choice["text"], CodedValueText(coded, choice["value"].get<int64_t>())) << choice;
    }
    const auto range = OfferedNumberRange(coded);
    ASSERT_TRUE(range);
    EXPECT_EQ(choices.front()["value"], range->min);
    EXPECT_EQ(choices.back()["value"], range->max);
    if (device < kTx) {
      EXPECT_EQ(byName["downscaleHd"]["choices"][0]["value"], 1);  // its modes are 1 and 2
      EXPECT_EQ(byName["fHdKBitrate"]["unit"], "kbps");
      EXPECT_EQ(byName["txFirmwareVersion"]["readOnly"], true);
      EXPECT_FALSE(byName.contains("screenMode"));
    } else {
      EXPECT_EQ(byName["screenMode"]["choices"][1]["text"], "Screen On");
      EXPECT_EQ(byName["txIp"]["readOnly"], true);
      EXPECT_FALSE(byName.contains("outputPath"));
    }
  }
}

TEST_F(AddressSetupEndpointsTest, SiteFileOfTheListedDevices) {
  auto c = Client();
  // The entry of each simulated device, by hardware address.
  const auto entryOf = [](const json& site, size_t device) {
    for (const json& d : site["devices"]) {
      if (d["mac"] == Hex(device)) return d;
    }
    return json();
  };
  for (const bool withSetup : {false, true}) {
    SCOPED_TRACE(withSetup);
    const auto r = c.Get(withSetup ? "/api/v1/site?withSetup=true" : "/api/v1/site");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    const json site = Body(r);
    ASSERT_EQ(site["devices"].size(), kTx + kRx);
    for (size_t i = 0; i < kTx + kRx; ++i) {
      SCOPED_TRACE(i);
      const devsim::DeviceState d = Sim().Device(i);
      const json entry = entryOf(site, i);
      EXPECT_EQ(entry["kind"], i < kTx ? "tx" : "rx");
      EXPECT_EQ(entry["name"], d.name);
      EXPECT_EQ(entry["channel"], d.groupId);
      EXPECT_EQ(entry["deviceId"], d.deviceId);
      EXPECT_EQ(entry["address"], AddressOf(d));
      EXPECT_EQ(entry.contains("setup"), withSetup);
      if (withSetup) {
        // The setup page's fields beyond the device's own members, as the device reads them.
        const json shown = Body(c.Get("/api/v1/devices/" + Hex(i) + "/setup"))["setup"];
        ASSERT_TRUE(entry["setup"].is_object());
        EXPECT_FALSE(entry["setup"].empty());
        EXPECT_FALSE(entry["setup"].contains("name"));
        for (const auto& [key, value] : entry["setup"].items()) EXPECT_EQ(shown[key], value) << key;
      }
    }
  }

  const auto bad = c.Get("/api/v1/site?withSetup=yes");
  ASSERT_TRUE(bad);
  EXPECT_EQ(bad->status, 400);
  EXPECT_EQ(Body(bad)["code"], "bad_field");

  // A silent device: the file still comes, its settings null, and the answer says so.
  const size_t rx = kTx;
  Sim().SetFaults(rx, {.silent = true});
  const auto partial = c.Get("/api/v1/site");
  Sim().SetFaults(rx, {});
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->status, 502) << partial->body;
  const json body = Body(partial);
  EXPECT_EQ(body["code"], "site_unread");
  ASSERT_EQ(body["unread"].size(), 1u);
  EXPECT_EQ(body["unread"][0]["mac"], Hex(rx));
  EXPECT_TRUE(entryOf(body["site"], rx)["address"].is_null());
  EXPECT_EQ(entryOf(body["site"], 0)["address"], AddressOf(Sim().Device(0)));
}

}  // namespace
}  // namespace lumetra::api::testing
