#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/setup_fields.h"

namespace lumetra::cli {
namespace {

TEST(SetupAssignments, ReadsEveryFieldOfEachFamily) {
  std::string error;
  const auto tx = ParseSetupAssignments(
      Family::kTx,
      {"dhcpEnable=on", "streamingMode=1", "ip=10.0.0.5", "netmask=255.255.0.0", "gateway=10.0.0.1",
       "baudrate=9600", "groupId=65535", "fHdKBitrate=8000", "hdKBitrate=0", "sdKBitrate=65535",
       "outputPath=3", "downscaleFullHd=2", "downscaleHd=1", "macAddress=02:11:aa:bb:cc:dd",
       "deviceName=Caf\xC3\xA9 32"},
      &error);
  ASSERT_TRUE(tx) << error;
  EXPECT_EQ(tx->items.size(), 15u);
  EXPECT_EQ(tx->Number(SetupField::kDhcpEnable), 1u);
  EXPECT_EQ(std::get<Ipv4>(*tx->Find(SetupField::kNetmask)), Ipv4({255, 255, 0, 0}));
  EXPECT_EQ(tx->Number(SetupField::kBaudrate), 9600u);
  EXPECT_EQ(tx->Number(SetupField::kSdKBitrate), 65535u);
  EXPECT_EQ(std::get<MacAddress>(*tx->Find(SetupField::kMacAddress)),
            MacAddress({0x02, 0x11, 0xAA, 0xBB, 0xCC, 0xDD}));
  EXPECT_EQ(std::get<std::string>(*tx->Find(SetupField::kDeviceName)), "Caf\xC3\xA9 32");

  const auto rx = ParseSetupAssignments(
      Family::kRx, {"screenMode=off", "osdMode=2", "ipSetup.mask=255.0.0.0", "mask=255.0.0.0"},
      &error);
  EXPECT_FALSE(rx) << "mask given twice under two names";
  const auto rx2 = ParseSetupAssignments(
      Family::kRx, {"screenMode=off", "osdMode=2", "ipSetup.gateway=1.2.3.4", "deviceName="},
      &error);
  ASSERT_TRUE(rx2) << error;
  EXPECT_EQ(rx2->Number(SetupField::kScreenMode), 0u);
  EXPECT_EQ(rx2->Number(SetupField::kOsdMode), 2u);
  EXPECT_EQ(std::get<Ipv4>(*rx2->Find(SetupField::kGateway)), Ipv4({1, 2, 3, 4}));
  EXPECT_EQ(std::get<std::string>(*rx2->Find(SetupField::kDeviceName)), "");
}

TEST(SetupAssignments, RefusesBadKeysAndValues) {
  const struct {
    Family family;
    std::string assignment;
    const char* named;
  } cases[] = {
      {Family::kTx, "groupId", "KEY=VALUE"},
      {Family::kTx, "=5", "KEY=VALUE"},
      {Family::kTx, "colour=red", "unknown setting colour"},
      {Family::kTx, "osdMode=1", "osdMode is not a Tx setting"},
      {Family::kTx, "screenMode=1", "screenMode is not a Tx setting"},
      {Family::kRx, "fHdKBitrate=1", "fHdKBitrate is not a Rx setting"},
      {Family::kRx, "outputPath=1", "outputPath is not a Rx setting"},
      {Family::kTx, "txFirmwareVersion=9", "read-only"},
      {Family::kRx, "txIp=1.2.3.4", "read-only"},
      {Family::kTx, "ipSetup=1.2.3.4", "ip=, netmask=, gateway="},
      {Family::kTx, "groupId=65536", "groupId"},
      {Family::kTx, "groupId=-1", "groupId"},
      {Family::kTx, "groupId=", "groupId"},
      {Family::kTx, "fHdKBitrate=70000", "fHdKBitrate"},
      {Family::kTx, "outputPath=4", "outputPath"},
      {Family::kTx, "downscaleFullHd=3", "downscaleFullHd"},
      {Family::kTx, "downscaleHd=0", "downscaleHd"},
      {Family::kRx, "osdMode=3", "osdMode"},
      {Family::kRx, "dhcpEnable=2", "dhcpEnable"},
      {Family::kRx, "baudrate=14400", "baudrate"},
      {Family::kRx, "ip=1.2.3", "ip"},
      {Family::kRx, "macAddress=0211aabbcc", "macAddress"},
      {Family::kRx, "deviceName=" + std::string(33, 'n'), "32 bytes"},
      {Family::kRx, "deviceName=\xE2\x82", "UTF-8"},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ParseSetupAssignments(c.family, {c.assignment}, &error)) << c.assignment;
    EXPECT_NE(error.find(c.named), std::string::npos) << c.assignment << " -> " << error;
  }
  std::string error;
  EXPECT_FALSE(ParseSetupAssignments(Family::kTx, {"groupId=1", "groupId=2"}, &error));
  EXPECT_NE(error.find("more than once"), std::string::npos) << error;
  // A name of exactly 32 bytes fits.
  EXPECT_TRUE(ParseSetupAssignments(Family::kTx, {"deviceName=" + std::string(32, 'n')}, &error));
}

}  // namespace
}  // namespace lumetra::cli
