// The site file written and read back, and the comparison of a wanted device with a found one.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "site/site_file.h"
#include "site/site_snapshot.h"

namespace lumetra::cli {
namespace {

using site::ImportableSetup;
using site::ReadSiteFile;
using site::SiteDeviceJson;
using site::SiteDocument;
using site::SiteSetupJson;

site::SiteDevice Sample() {
  site::SiteDevice d;
  d.mac = {0x02, 0x11, 0xAA, 0xBB, 0xCC, 0xDD};
  d.kind = DeviceFamily::kTx;
  d.name = DeviceText("Bühne 1");
  d.groupId = 65535;
  d.deviceId = 255;
  d.address = site::AddressSettings{{10, 0, 0, 5}, {255, 255, 255, 0}, {10, 0, 0, 1}, true};
  d.setup = {{"baudrate", "9600"}, {"outputPath", "2"}};
  return d;
}

TEST(SiteFile, WhatIsWrittenReadsBackTheSame) {
  const site::SiteDevice d = Sample();
  // The setup object as releases before schema 3 wrote it: fields that an import leaves alone
  // are skipped.
  const Json setup = {
      {"deviceName", "x"},  {"baudrate", 9600},          {"outputPath", 2},
      {"txIp", "1.2.3.4"},  {"txFirmwareVersion", "v1"}, {"groupId", 5},
      {"macAddress", "00"}, {"dhcpEnable", 1},           {"ipSetup", {{"ip", "10.0.0.5"}}}};
  site::SiteDevice noAddress = d;
  noAddress.mac[5] = 0x01;
  noAddress.address.reset();
  noAddress.setup.clear();
  const Json doc = SiteDocument({SiteDeviceJson(d, &setup), SiteDeviceJson(noAddress, nullptr)});
  // The device record's names.
  EXPECT_EQ(doc["schema"], site::kSchemaVersion);
  EXPECT_EQ(doc["devices"][0]["channel"], 65535);
  EXPECT_FALSE(doc["devices"][0].contains("groupId"));
  EXPECT_EQ(doc["devices"][0]["address"]["mask"], "255.255.255.0");
  EXPECT_FALSE(doc["devices"][0]["address"].contains("netmask"));
  const std::string text = JsonText(doc, 2);
  std::string error;
  const auto site = ReadSiteFile(text, &error);
  ASSERT_TRUE(site) << error;
  ASSERT_EQ(site->devices.size(), 2u);
  const site::SiteDevice& back = site->devices[0];
  EXPECT_EQ(back.mac, d.mac);
  EXPECT_EQ(back.kind, d.kind);
  EXPECT_EQ(back.name, d.name);
  EXPECT_EQ(back.groupId, d.groupId);
  EXPECT_EQ(back.deviceId, d.deviceId);
  EXPECT_EQ(back.address, d.address);
  EXPECT_EQ(back.setup, d.setup);
  EXPECT_FALSE(site->devices[1].address);
  EXPECT_TRUE(site->devices[1].setup.empty());
  EXPECT_TRUE(site::CompareDevice(d, back).Empty());
}

// The setup object leaves out what the device's own members carry; given there, a device
// record's member is refused, not read one way or the other.
TEST(SiteFile, TheSetupObjectHoldsNoMemberOfTheDeviceRecord) {
  const std::vector<ShownField> shown = {{"kind", std::string("tx"), ""},
                                         {"name", std::string("Hall"), ""},
                                         {"dhcp", true, ""},
                                         {"ip", std::string("10.0.0.5"), ""},
                                         {"mask", std::string("255.0.0.0"), ""},
                                         {"gateway", std::string("10.0.0.1"), ""},
                                         {"channel", int64_t{5}, ""},
                                         {"baudrate", int64_t{9600}, ""},
                                         {"mac", std::string("0211AABBCCDD"), ""},
                                         {"txFirmwareVersion", std::string("v1"), ""}};
  const Json setup = SiteSetupJson(shown);
  EXPECT_EQ(setup, (Json{{"baudrate", 9600}, {"txFirmwareVersion", "v1"}}));
  EXPECT_EQ(ImportableSetup(shown), (site::SetupFields{{"baudrate", "9600"}}));
  for (const auto& [member, value] :
       {std::pair{"name", Json("x")}, std::pair{"channel", Json(5)},
        std::pair{"ip", Json("1.2.3.4")}, std::pair{"mask", Json("255.0.0.0")},
        std::pair{"dhcp", Json(true)}, std::pair{"mac", Json("0211AABBCCDD")}}) {
    Json withIt = setup;
    withIt[member] = value;
    const Json doc = SiteDocument({SiteDeviceJson(Sample(), &withIt)});
    std::string error;
    EXPECT_FALSE(ReadSiteFile(JsonText(doc), &error)) << member;
    EXPECT_NE(error.find(std::string("devices[0].setup.") + member), std::string::npos) << error;
  }
}

TEST(SiteSnapshot, ComparesOnlyWhatBothSidesKnow) {
  const site::SiteDevice found = Sample();
  site::SiteDevice wanted = found;
  wanted.name = DeviceText("Stage");
  wanted.address->ip = {10, 0, 0, 6};
  wanted.address->dhcp = false;
  wanted.setup = {{"baudrate", "115200"}, {"osdMode", "1"}};
  site::DeviceChanges c = site::CompareDevice(found, wanted);
  ASSERT_EQ(c.list.size(), 1u);
  EXPECT_EQ(c.list[0].field, "name");
  EXPECT_EQ(c.list[0].before, "Bühne 1");
  EXPECT_EQ(c.list[0].after, "Stage");
  ASSERT_EQ(c.address.size(), 2u);
  EXPECT_EQ(c.address[0].field, "ip");
  EXPECT_EQ(c.address[0].after, "10.0.0.6");
  EXPECT_EQ(c.address[1].field, "dhcp");
  EXPECT_EQ(c.address[1].before, "on");
  // A setup field the found device does not report counts as changed from "".
  ASSERT_EQ(c.setup.size(), 2u);
  EXPECT_EQ(c.setup[1].field, "osdMode");
  EXPECT_EQ(c.setup[1].before, "");

  // Unread settings of the found device are not compared.
  site::SiteDevice unread = found;
  unread.address.reset();
  unread.setup.clear();
  c = site::CompareDevice(unread, wanted);
  EXPECT_TRUE(c.address.empty());
  EXPECT_TRUE(c.setup.empty());
  EXPECT_EQ(c.list.size(), 1u);

  site::Site now{{found}}, file{{wanted, Sample()}};
  file.devices[1].mac[0] = 0x06;
  const site::SiteComparison cmp = site::CompareSites(now, file);
  ASSERT_EQ(cmp.matched.size(), 1u);
  ASSERT_EQ(cmp.missing.size(), 1u);
  EXPECT_EQ(cmp.missing[0]->mac, file.devices[1].mac);
  EXPECT_TRUE(cmp.extra.empty());

  // Each address setting is a difference on its own, on whichever device of the site it is.
  site::SiteDevice second = Sample();
  second.mac[5] = 0x02;
  // Sample()'s address settings: 10.0.0.5/24, gateway 10.0.0.1, DHCP on.
  const struct {
    const char* field;
    site::AddressSettings wanted;
    const char* before;
    const char* after;
  } alone[] = {
      {"ip", {{10, 0, 0, 9}, {255, 255, 255, 0}, {10, 0, 0, 1}, true}, "10.0.0.5", "10.0.0.9"},
      {"mask",
       {{10, 0, 0, 5}, {255, 255, 0, 0}, {10, 0, 0, 1}, true},
       "255.255.255.0",
       "255.255.0.0"},
      {"gateway",
       {{10, 0, 0, 5}, {255, 255, 255, 0}, {10, 0, 0, 254}, true},
       "10.0.0.1",
       "10.0.0.254"},
      {"dhcp", {{10, 0, 0, 5}, {255, 255, 255, 0}, {10, 0, 0, 1}, false}, "on", "off"},
  };
  for (const auto& a : alone) {
    SCOPED_TRACE(a.field);
    const site::Site foundSite{{found, second}};
    site::Site wantedSite = foundSite;
    wantedSite.devices[1].address = a.wanted;
    const site::SiteComparison diff = site::CompareSites(foundSite, wantedSite);
    ASSERT_EQ(diff.matched.size(), 2u);
    EXPECT_TRUE(diff.matched[0].changes.Empty());
    const site::DeviceChanges& changed = diff.matched[1].changes;
    EXPECT_FALSE(changed.Empty());
    EXPECT_TRUE(changed.list.empty());
    EXPECT_TRUE(changed.setup.empty());
    ASSERT_EQ(changed.address.size(), 1u);
    EXPECT_EQ(changed.address[0].field, a.field);
    EXPECT_EQ(changed.address[0].before, a.before);
    EXPECT_EQ(changed.address[0].after, a.after);
  }
}

// Every value a device can report goes out and back unchanged: names that are not UTF-8 or
// hold controls keep their bytes, numbers outside the pages' lists stay as they are, and the
// device compares as unchanged with what was read back.
TEST(SiteFile, OddValuesOfDevicesComeBackAsTheyWere) {
  const std::string names[] = {"Plain",
                               "\xFF\xFE bad",
                               "Cam\x01\x1B[2J",
                               "r\xE2\x80\xAEl",
                               std::string(32, '\xFF'),
                               "tab\there",
                               "\xEF\xBF\xBD real U+FFFD"};
  for (const std::string& name : names) {
    site::SiteDevice d = Sample();
    d.name = DeviceText(name);
    d.setup = {{"baudrate", "230400"}, {"outputPath", "200"}, {"downscaleFullHd", "255"},
               {"downscaleHd", "0"},   {"fHdKBitrate", "0"},  {"streamingMode", "1"}};
    // As export writes the setup object: what the page read.
    const Json setup = {{"baudrate", 230400},     {"outputPath", 200}, {"downscaleFullHd", 255},
                        {"downscaleHd", 0},       {"fHdKBitrate", 0},  {"streamingMode", 1},
                        {"deviceName", "ignored"}};
    site::SiteDevice zero = d;
    zero.mac[5] = 0x01;
    zero.setup = {{"baudrate", "0"}};
    const Json zeroSetup = {{"baudrate", 0}};
    const Json doc = SiteDocument({SiteDeviceJson(d, &setup), SiteDeviceJson(zero, &zeroSetup)});
    const bool plain = d.name.IsPlain();
    EXPECT_EQ(doc["schema"], site::kSchemaVersion) << ::testing::PrintToString(name);
    EXPECT_EQ(doc["devices"][0].contains("nameHex"), !plain);
    std::string error;
    const auto site = ReadSiteFile(JsonText(doc, 2), &error);
    ASSERT_TRUE(site) << ::testing::PrintToString(name) << ": " << error;
    EXPECT_EQ(site->devices[0].name, d.name) << ::testing::PrintToString(name);
    EXPECT_EQ(site->devices[0].setup, d.setup);
    EXPECT_TRUE(site::CompareDevice(d, site->devices[0]).Empty());
    EXPECT_TRUE(site::CompareDevice(zero, site->devices[1]).Empty());
  }
  // A receiver's screen flag reported as 7 is on, as 1 is: the same, and sent as 1.
  std::string error;
  const Json rx = {{"mac", "02:11:AA:BB:CC:02"},
                   {"kind", "rx"},
                   {"name", "R"},
                   {"groupId", 1},
                   {"deviceId", 1},
                   {"address", nullptr},
                   {"setup", {{"screenMode", 7}, {"osdMode", 255}}}};
  const auto read = ReadSiteFile(JsonText(SiteDocument({rx})), &error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->devices[0].setup, (site::SetupFields{{"screenMode", "1"}, {"osdMode", "255"}}));
  EXPECT_EQ(ImportableSetup({{"screenMode", int64_t{7}, ""}, {"osdMode", int64_t{255}, ""}}),
            read->devices[0].setup);
}

// A name that was only shown with U+FFFD (an older release's file, or a mode file) means the
// device's name as it is; another name is a change, shown so that the two can be told apart.
TEST(SiteSnapshot, ANameShownWithReplacementsIsTheSameName) {
  site::SiteDevice found = Sample();
  found.name = DeviceText("Cam\x01\xFF");
  site::SiteDevice wanted = found;
  wanted.name = DeviceText("Cam\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_TRUE(site::CompareDevice(found, wanted).Empty());
  wanted.name = DeviceText("Cam\x02\xFF");
  const site::DeviceChanges c = site::CompareDevice(found, wanted);
  ASSERT_EQ(c.list.size(), 1u);
  EXPECT_NE(c.list[0].before, c.list[0].after);
  EXPECT_NE(c.list[0].before.find("43616D01FF"), std::string::npos) << c.list[0].before;
  EXPECT_NE(c.list[0].after.find("43616D02FF"), std::string::npos) << c.list[0].after;
}

// Every refusal names the member at fault by its path; names are refused, never cut.
TEST(SiteFile, RefusesWhatCannotBeSentAsItStandsNamingThePath) {
  const Json good = {{"schema", 2},
                     {"devices",
                      {{{"mac", "02:11:AA:BB:CC:DD"},
                        {"kind", "tx"},
                        {"name", "Cam\xEF\xBF\xBD"},
                        {"nameHex", "43616D01"},
                        {"groupId", 7},
                        {"deviceId", 3},
                        {"address",
                         {{"ip", "10.0.0.2"},
                          {"netmask", "255.255.255.0"},
                          {"gateway", "10.0.0.1"},
                          {"dhcp", false}}},
                        {"setup", {{"baudrate", 230400}}}}}}};
  std::string error;
  ASSERT_TRUE(ReadSiteFile(good.dump(), &error)) << error;
  using Edit = std::function<void(Json&)>;
  const auto device = [](Json& doc) -> Json& { return doc["devices"][0]; };
  const struct {
    const char* path;
    const char* says;
    Edit edit;
  } cases[] = {
      {"devices[0].name (02:11:AA:BB:CC:DD)", "NUL",
       [&](Json& d) {
         device(d).erase("nameHex");
         device(d)["name"] = std::string("ab\0cd", 5);
       }},
      {"devices[0].name (02:11:AA:BB:CC:DD)", "control character",
       [&](Json& d) {
         device(d).erase("nameHex");
         device(d)["name"] = "a\x1B[2J";
       }},
      {"devices[0].name (02:11:AA:BB:CC:DD)", "bidirectional",
       [&](Json& d) {
         device(d).erase("nameHex");
         device(d)["name"] = "r\xE2\x80\xAEl";
       }},
      {"devices[0].name (02:11:AA:BB:CC:DD)", "at most 32 bytes",
       [&](Json& d) {
         device(d).erase("nameHex");
         device(d)["name"] = std::string(33, 'n');
       }},
      // As an older release wrote 33 single bytes it could not show.
      {"devices[0].name (02:11:AA:BB:CC:DD)", "at most 32 bytes",
       [&](Json& d) {
         device(d).erase("nameHex");
         std::string shown;
         for (int i = 0; i < 33; ++i) shown += "\xEF\xBF\xBD";
         device(d)["name"] = shown;
       }},
      {"devices[0].name (02:11:AA:BB:CC:DD)", "not what nameHex holds",
       [&](Json& d) { device(d)["name"] = "Stage"; }},
      {"devices[0].nameHex (02:11:AA:BB:CC:DD)", "hexadecimal",
       [&](Json& d) { device(d)["nameHex"] = "43616D0"; }},
      {"devices[0].nameHex (02:11:AA:BB:CC:DD)", "zero byte",
       [&](Json& d) {
         device(d)["nameHex"] = "43610001";
         device(d)["name"] = "Ca";
       }},
      {"devices[0].nameHex (02:11:AA:BB:CC:DD)", "more than 32 bytes",
       [&](Json& d) { device(d)["nameHex"] = std::string(66, 'A'); }},
      {"devices[0].nameHex", "must be a string", [&](Json& d) { device(d)["nameHex"] = 5; }},
      {"devices[0].adress", "unknown member",
       [&](Json& d) { device(d)["adress"] = device(d)["address"]; }},
      {"devices[0].address.gateway2", "unknown member",
       [&](Json& d) { device(d)["address"]["gateway2"] = "10.0.0.1"; }},
      {"comment", "unknown member", [](Json& d) { d["comment"] = "x"; }},
      {"devices[0].setup.baudrate", "0 to 4294967295",
       [&](Json& d) { device(d)["setup"]["baudrate"] = 4294967296; }},
      {"devices[0].setup.downscaleHd", "0 to 255",
       [&](Json& d) { device(d)["setup"]["downscaleHd"] = 256; }},
      {"devices[0].setup.outputPath", "0 to 255",
       [&](Json& d) { device(d)["setup"]["outputPath"] = -1; }},
      {"devices[0].setup.colour", "unknown setting",
       [&](Json& d) { device(d)["setup"]["colour"] = 1; }},
      {"schema", "newer release", [](Json& d) { d["schema"] = 4; }},
      // A member by its name and by its name before schema 3: which one holds is not guessed.
      {"devices[0]", "not both", [&](Json& d) { device(d)["channel"] = 8; }},
      {"devices[0].address", "not both",
       [&](Json& d) { device(d)["address"]["mask"] = "255.255.0.0"; }},
      {"devices[0].address", "\"mask\" is missing",
       [&](Json& d) { device(d)["address"].erase("netmask"); }},
      {"devices[0]", "\"channel\" is missing", [&](Json& d) { device(d).erase("groupId"); }},
      {"devices[0].channel", "0 to 65535",
       [&](Json& d) {
         device(d).erase("groupId");
         device(d)["channel"] = "7";
       }},
      // A newer release's file is named as such, not by the members this one does not know.
      {"schema", "newer release",
       [](Json& d) {
         d["schema"] = 4;
         d["zones"] = Json::array();
       }},
  };
  for (const auto& c : cases) {
    Json doc = good;
    c.edit(doc);
    error.clear();
    EXPECT_FALSE(ReadSiteFile(doc.dump(-1, ' ', false, Json::error_handler_t::replace), &error))
        << c.path;
    EXPECT_EQ(error.rfind(std::string(c.path) + ": ", 0), 0u) << c.path << " -> " << error;
    EXPECT_NE(error.find(c.says), std::string::npos) << c.path << " -> " << error;
  }

  // Not JSON this reader can hold: refused with a message, never thrown.
  for (const char* text :
       {"{\"schema\": 1e999, \"devices\": []}", "[1.5e400]", "{\"schema\": 1,"}) {
    error.clear();
    EXPECT_FALSE(ReadSiteFile(text, &error)) << text;
    EXPECT_EQ(error.rfind("not a JSON document: ", 0), 0u) << error;
  }

  // A file written before names kept their bytes still reads: schema 1, no nameHex, and a
  // display form longer than 32 bytes (U+FFFD in place of single bytes) stands for a name.
  Json old = good;
  old["schema"] = 1;
  device(old).erase("nameHex");
  std::string shown;
  for (int i = 0; i < 16; ++i) shown += "\xEF\xBF\xBD";
  device(old)["name"] = shown;
  const auto site = ReadSiteFile(old.dump(), &error);
  ASSERT_TRUE(site) << error;
  EXPECT_TRUE(DeviceText(std::string(16, '\xFF')).ShownAs(site->devices[0].name.Bytes()));
}

}  // namespace
}  // namespace lumetra::cli
