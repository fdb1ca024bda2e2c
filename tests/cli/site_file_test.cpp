// The site file written and read back, and the comparison of a wanted device with a found one.
#include <gtest/gtest.h>

#include "cli/site_file.h"
#include "site/site_snapshot.h"

namespace lumetra::cli {
namespace {

site::SiteDevice Sample() {
  site::SiteDevice d;
  d.mac = {0x02, 0x11, 0xAA, 0xBB, 0xCC, 0xDD};
  d.kind = DeviceFamily::kTx;
  d.name = "Bühne 1";
  d.groupId = 65535;
  d.deviceId = 255;
  d.address = site::AddressSettings{{10, 0, 0, 5}, {255, 255, 255, 0}, {10, 0, 0, 1}, true};
  d.setup = {{"baudrate", "9600"}, {"outputPath", "2"}};
  return d;
}

TEST(SiteFile, WhatIsWrittenReadsBackTheSame) {
  const site::SiteDevice d = Sample();
  // The setup object as export writes it: fields that an import leaves alone are skipped.
  const Json setup = {
      {"deviceName", "x"},         {"baudrate", 9600}, {"outputPath", 2},    {"txIp", "1.2.3.4"},
      {"txFirmwareVersion", "v1"}, {"groupId", 5},     {"macAddress", "00"}, {"dhcpEnable", 1}};
  site::SiteDevice noAddress = d;
  noAddress.mac[5] = 0x01;
  noAddress.address.reset();
  noAddress.setup.clear();
  const std::string text =
      JsonText(SiteDocument({SiteDeviceJson(d, &setup), SiteDeviceJson(noAddress, nullptr)}), 2);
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

TEST(SiteSnapshot, ComparesOnlyWhatBothSidesKnow) {
  const site::SiteDevice found = Sample();
  site::SiteDevice wanted = found;
  wanted.name = "Stage";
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
      {"netmask",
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

}  // namespace
}  // namespace lumetra::cli
