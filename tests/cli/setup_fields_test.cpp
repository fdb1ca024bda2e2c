/*
 * Checks how KEY=VALUE strings become typed setup fields for one device family, or are refused
 * with a message that says why. A case hands ParseSetupAssignments a family and a list of
 * assignments, then reads the result by field, or searches the error text. Several spellings can
 * lead to one field, so tests compare the parsed items and also give both spellings in a single
 * call. The last test parses its rows twice, once with ValueRange::kDevice and once without,
 * because the two ranges accept different numbers.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "setup/setup_fields.h"

namespace lumetra::cli {
namespace {

// The values sit on edges where they can: groupId and sdKBitrate at 65535, hdKBitrate at 0,
// outputPath at 3. The refusal table further down takes the next step past some of them.
TEST(SetupAssignments, ReadsEveryFieldOfEachFamily) {
  std::string error;
  const auto tx = ParseSetupAssignments(
      DeviceFamily::kTx,
      {"dhcpEnable=on", "streamingMode=1", "ip=10.0.0.5", "netmask=255.255.0.0", "gateway=10.0.0.1",
       "baudrate=9600", "groupId=65535", "fHdKBitrate=8000", "hdKBitrate=0", "sdKBitrate=65535",
       "outputPath=3", "downscaleFullHd=2", "downscaleHd=1", "macAddress=02:11:aa:bb:cc:dd",
       "deviceName=Caf\xC3\xA9 32"},
      &error);
  // This has to be an ASSERT, since the lines below dereference tx.
  ASSERT_TRUE(tx) << error;
  // Fifteen strings name fifteen different fields, so the count shows that none was dropped or
  // merged.
  EXPECT_EQ(tx->items.size(), 15u);
  EXPECT_EQ(tx->Number(SetupField::kDhcpEnable), 1u);
  // std::get throws when the variant holds another type, so this checks the stored type as well as
  // the value.
  EXPECT_EQ(std::get<Ipv4>(*tx->Find(SetupField::kNetmask)), Ipv4({255, 255, 0, 0}));
  EXPECT_EQ(tx->Number(SetupField::kBaudrate), 9600u);
  EXPECT_EQ(tx->Number(SetupField::kSdKBitrate), 65535u);
  // The text has colons and lower-case digits; the comparison is on the six bytes, so spelling
  // does not matter.
  EXPECT_EQ(std::get<MacAddress>(*tx->Find(SetupField::kMacAddress)),
            MacAddress({0x02, 0x11, 0xAA, 0xBB, 0xCC, 0xDD}));
  EXPECT_EQ(std::get<std::string>(*tx->Find(SetupField::kDeviceName)), "Caf\xC3\xA9 32");

  // Both masks are equal here and the call still fails: a repeat is judged by the field it sets,
  // not by whether the values disagree.
  const auto rx = ParseSetupAssignments(
      DeviceFamily::kRx,
      {"screenMode=off", "osdMode=2", "ipSetup.mask=255.0.0.0", "mask=255.0.0.0"}, &error);
  EXPECT_FALSE(rx) << "mask given twice under two names";
  // An empty deviceName is a value and is stored as "", whereas an empty number such as "groupId="
  // is refused.
  const auto rx2 = ParseSetupAssignments(
      DeviceFamily::kRx, {"screenMode=off", "osdMode=2", "ipSetup.gateway=1.2.3.4", "deviceName="},
      &error);
  ASSERT_TRUE(rx2) << error;
  EXPECT_EQ(rx2->Number(SetupField::kScreenMode), 0u);
  EXPECT_EQ(rx2->Number(SetupField::kOsdMode), 2u);
  EXPECT_EQ(std::get<Ipv4>(*rx2->Find(SetupField::kGateway)), Ipv4({1, 2, 3, 4}));
  EXPECT_EQ(std::get<std::string>(*rx2->Find(SetupField::kDeviceName)), "");
}

// The device record's names set the same fields as the setup record's, and are the names the
// fields are reported by; a flag also reads as true or false.
TEST(SetupAssignments, TheDeviceRecordsNamesSetTheSameFields) {
  const struct {
    const char* recordName;
    const char* setupName;
    const char* value;
    SetupField field;
  } cases[] = {
      {"name", "deviceName", "Hall", SetupField::kDeviceName},
      {"channel", "groupId", "12", SetupField::kGroupId},
      {"dhcp", "dhcpEnable", "1", SetupField::kDhcpEnable},
      {"mask", "netmask", "255.255.0.0", SetupField::kNetmask},
      {"mac", "macAddress", "0211AABBCCDD", SetupField::kMacAddress},
      {"ip", "ipSetup.ip", "10.0.0.5", SetupField::kIp},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto byRecord = ParseSetupAssignments(
        DeviceFamily::kRx, {std::string(c.recordName) + "=" + c.value}, &error);
    ASSERT_TRUE(byRecord) << c.recordName << ": " << error;
    const auto bySetup = ParseSetupAssignments(DeviceFamily::kRx,
                                               {std::string(c.setupName) + "=" + c.value}, &error);
    ASSERT_TRUE(bySetup) << c.setupName << ": " << error;
    ASSERT_EQ(byRecord->items.size(), 1u);
    // An item is a pair of field and value, so one comparison covers both.
    EXPECT_EQ(byRecord->items[0], bySetup->items[0]) << c.recordName;
    EXPECT_EQ(byRecord->items[0].first, c.field);
    // FieldKey returns the record's name even for a field that was set through its setup name.
    // STREQ compares the characters, not the pointers.
    EXPECT_STREQ(FieldKey(c.field), c.recordName);
    EXPECT_FALSE(ParseSetupAssignments(
        DeviceFamily::kRx,
        {std::string(c.recordName) + "=" + c.value, std::string(c.setupName) + "=" + c.value},
        &error))
        << c.recordName << " given twice under two names";
  }
  std::string error;
  // The pairs deduce to const char* and unsigned whatever the length of the word, which lets them
  // share one braced list.
  for (const auto& [text, on] :
       {std::pair{"true", 1u}, std::pair{"false", 0u}, std::pair{"on", 1u}, std::pair{"off", 0u}}) {
    const auto flag =
        ParseSetupAssignments(DeviceFamily::kTx, {std::string("dhcp=") + text}, &error);
    ASSERT_TRUE(flag) << text << ": " << error;
    EXPECT_EQ(flag->Number(SetupField::kDhcpEnable), on) << text;
  }
}

TEST(SetupAssignments, RefusesBadKeysAndValues) {
  // Number rows sit just outside the accepted range: groupId 65536 after 65535, outputPath 4 after
  // 3, downscaleHd 0 below 1. The name of 33 bytes is one over the limit, and "\xE2\x82" is a
  // three-byte UTF-8 sequence without its last byte.
  const struct {
    DeviceFamily family;
    std::string assignment;
    // A part of the message that must appear, not the whole text.
    const char* named;
  } cases[] = {
      {DeviceFamily::kTx, "groupId", "KEY=VALUE"},
      {DeviceFamily::kTx, "=5", "KEY=VALUE"},
      {DeviceFamily::kTx, "colour=red", "unknown setting colour"},
      {DeviceFamily::kTx, "osdMode=1", "osdMode is not a Tx setting"},
      {DeviceFamily::kTx, "screenMode=1", "screenMode is not a Tx setting"},
      {DeviceFamily::kRx, "fHdKBitrate=1", "fHdKBitrate is not a Rx setting"},
      {DeviceFamily::kRx, "outputPath=1", "outputPath is not a Rx setting"},
      {DeviceFamily::kTx, "txFirmwareVersion=9", "read-only"},
      {DeviceFamily::kRx, "txIp=1.2.3.4", "read-only"},
      {DeviceFamily::kTx, "ipSetup=1.2.3.4", "ip=, mask=, gateway="},
      {DeviceFamily::kTx, "groupId=65536", "groupId"},
      {DeviceFamily::kTx, "groupId=-1", "groupId"},
      {DeviceFamily::kTx, "groupId=", "groupId"},
      {DeviceFamily::kTx, "fHdKBitrate=70000", "fHdKBitrate"},
      {DeviceFamily::kTx, "outputPath=4", "outputPath"},
      {DeviceFamily::kTx, "downscaleFullHd=3", "downscaleFullHd"},
      {DeviceFamily::kTx, "downscaleHd=0", "downscaleHd"},
      {DeviceFamily::kRx, "osdMode=3", "osdMode"},
      {DeviceFamily::kRx, "dhcpEnable=2", "dhcpEnable"},
      {DeviceFamily::kRx, "baudrate=14400", "baudrate"},
      {DeviceFamily::kRx, "ip=1.2.3", "ip"},
      {DeviceFamily::kRx, "macAddress=0211aabbcc", "macAddress"},
      {DeviceFamily::kRx, "deviceName=" + std::string(33, 'n'), "32 bytes"},
      {DeviceFamily::kRx, "deviceName=\xE2\x82", "UTF-8"},
  };
  for (const auto& c : cases) {
    // Fresh for each row, so text left by an earlier refusal cannot satisfy the search.
    std::string error;
    EXPECT_FALSE(ParseSetupAssignments(c.family, {c.assignment}, &error)) << c.assignment;
    EXPECT_NE(error.find(c.named), std::string::npos) << c.assignment << " -> " << error;
  }
  std::string error;
  // Stands outside the table because a row holds a single assignment.
  EXPECT_FALSE(ParseSetupAssignments(DeviceFamily::kTx, {"groupId=1", "groupId=2"}, &error));
  EXPECT_NE(error.find("more than once"), std::string::npos) << error;
  // A name of exactly 32 bytes fits.
  EXPECT_TRUE(
      ParseSetupAssignments(DeviceFamily::kTx, {"deviceName=" + std::string(32, 'n')}, &error));
}

// What a site file holds: any value a device can report (as many bits as the get reads), not
// only what the pages offer; a flag reported as nonzero is on. Typed values keep the pages'
// lists.
TEST(SetupAssignments, DeviceRangeTakesEveryValueADeviceCanReport) {
  // The limit follows the field's width: outputPath takes 200 but not 256, and baudrate ends at
  // 4294967295, the largest 32-bit value. Flags are held to their width too: screenMode=7 becomes
  // 1, yet 256 is refused rather than read as on. osdMode is no flag, so 200 stays 200.
  const struct {
    DeviceFamily family;
    std::string assignment;
    std::optional<uint32_t> value;  // nullopt: refused
  } cases[] = {
      {DeviceFamily::kTx, "baudrate=230400", 230400},
      {DeviceFamily::kTx, "baudrate=0", 0},
      {DeviceFamily::kTx, "baudrate=4294967295", 4294967295u},
      {DeviceFamily::kTx, "baudrate=4294967296", std::nullopt},
      {DeviceFamily::kTx, "downscaleHd=0", 0},
      {DeviceFamily::kTx, "downscaleFullHd=255", 255},
      {DeviceFamily::kTx, "outputPath=200", 200},
      {DeviceFamily::kTx, "outputPath=256", std::nullopt},
      {DeviceFamily::kTx, "outputPath=-1", std::nullopt},
      {DeviceFamily::kTx, "fHdKBitrate=65536", std::nullopt},
      {DeviceFamily::kTx, "streamingMode=5", 1},
      {DeviceFamily::kRx, "screenMode=7", 1},
      {DeviceFamily::kRx, "screenMode=256", std::nullopt},
      {DeviceFamily::kRx, "osdMode=200", 200},
  };
  for (const auto& c : cases) {
    std::string error;
    const auto change =
        ParseSetupAssignments(c.family, {c.assignment}, &error, ValueRange::kDevice);
    // Compares acceptance first; once both sides agree, a parsed change guarantees that c.value
    // can be dereferenced below.
    ASSERT_EQ(change.has_value(), c.value.has_value()) << c.assignment << " -> " << error;
    if (change) {
      EXPECT_EQ(std::get<uint32_t>(change->items[0].second), *c.value) << c.assignment;
    }
    // Typed, every one of them is outside the pages' lists.
    EXPECT_FALSE(ParseSetupAssignments(c.family, {c.assignment}, &error)) << c.assignment;
  }
  // Comparison folds flags the same way as parsing: a screenMode of 7 equals one of 1, while
  // osdMode keeps its 7.
  EXPECT_EQ(ComparedSetupValue("screenMode", 7), 1);
  EXPECT_EQ(ComparedSetupValue("streamingMode", 0), 0);
  EXPECT_EQ(ComparedSetupValue("osdMode", 7), 7);
}

}  // namespace
}  // namespace lumetra::cli
