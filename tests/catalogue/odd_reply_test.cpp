// How the catalogue reads reply values that a well-behaved device would not send: a nonzero
// status byte where it is checked, a value shorter than the layout an operation reads, a
// status byte that is skipped whatever it holds.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "fake_device.h"
#include "link/link.h"
#include "link/log.h"
#include "protocol/broadcast_commands.h"
#include "protocol/unicast_common.h"
#include "protocol/unicast_rx.h"
#include "protocol/unicast_tx.h"
#include "startup/link_startup.h"
#include "support/process_reset.h"

namespace lumetra {
namespace {

using Bytes = std::vector<uint8_t>;
using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

const Ipv4 kDevice{127, 0, 2, 1};
const Ipv4 kBroadcast{255, 255, 255, 255};
const MacAddress kMac{0x00, 0x11, 0x22, 0x33, 0x44, 0x55};

Bytes Repeat(size_t n, uint8_t b) {
  return Bytes(n, b);
}
Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Expects `result` and the output compared with `expected`.
template <typename T>
AssertionResult Outcome(int result, int wantResult, const T& out, const T& expected) {
  // The return code is checked first, so "output differs" means the code was right and only the
  // data was wrong.
  if (result != wantResult) return AssertionFailure() << "result " << result;
  if (!(out == expected)) return AssertionFailure() << "output differs";
  return AssertionSuccess();
}

// One row of the table: the bytes the device sends back and the call that reads them. The name
// becomes part of the test name, so it must be unique and hold only letters, digits or
// underscores.
struct OddReplyCase {
  const char* name;
  Bytes replyValue;
  std::function<AssertionResult()> run;
};
// GoogleTest picks this up by argument lookup; without it, a failure would print the raw bytes of
// the struct.
void PrintTo(const OddReplyCase& c, std::ostream* os) {
  *os << c.name;
}

// Shares no address with kSetup, so an output left untouched can be told from one that was filled,
// even partly.
const IpSetup kSentinelSetup{{9, 9, 9, 9}, {8, 8, 8, 8}, {7, 7, 7, 7}};
const Bytes kSetupBytes{10, 0, 0, 5, 255, 255, 255, 0, 10, 0, 0, 1};
const IpSetup kSetup{{10, 0, 0, 5}, {255, 255, 255, 0}, {10, 0, 0, 1}};

// Starts from 0xBEEF, which a refused reply must leave in place. An accepted 0x12, 0x34 reads high
// byte first as 0x1234.
AssertionResult Group(int want, uint16_t expected) {
  uint16_t g = 0xBEEF;
  return Outcome(IptvRxGetGroup(kDevice, g), want, g, expected);
}

// The starting count of 99 shows whether a refused reply left extraCount alone.
AssertionResult BlockList(int want, int32_t expectedExtra) {
  TxBlockList list;
  list.extraCount = 99;
  const int r = IptvTxGetBlockList(kDevice, list);
  return Outcome(r, want, list.extraCount, expectedExtra);
}

// Lays out a zero status, head bytes 1 to 4, the count, then 128-byte blocks. The count and the
// real number of blocks are separate on purpose: (2, 1) announces two blocks but is only 6 + 128 =
// 134 bytes long.
Bytes BlockListReply(uint8_t count, size_t blocks) {
  return Concat({0, 1, 2, 3, 4, count}, Repeat(128 * blocks, 0x5A));
}

// The lambdas run only inside the test body, after the device has been given the row's bytes. A
// result of 0 means the reply was accepted and -1 that it was refused; most rows preset the output
// to show what a refusal does to it.
const OddReplyCase kCases[] = {
    // The status byte of a status-prefixed get is skipped whatever it holds.
    {"GroupStatus00", {0x00, 0x12, 0x34}, [] { return Group(0, 0x1234); }},
    {"GroupStatus07", {0x07, 0x12, 0x34}, [] { return Group(0, 0x1234); }},
    {"GroupStatusFF", {0xFF, 0x12, 0x34}, [] { return Group(0, 0x1234); }},
    {"GroupShort", {0x00, 0x12}, [] { return Group(-1, 0xBEEF); }},
    {"StreamingModeNonzeroIsOne",
     {0x05},
     [] {
       int m = 7;
       return Outcome(IptvTxGetStreamingMode(kDevice, m), 0, m, 1);
     }},
    {"Param53ReadsByte1",
     {0x00, 0x42, 0x99},
     [] {
       // Only the byte after the status counts: the result is 0x42, not 0x4299.
       uint16_t v = 0;
       return Outcome(IptvRxGetParam53(kDevice, v), 0, v, uint16_t{0x42});
     }},
    {"LanStatusEmptyValue",
     {},
     [] {
       int up = 7;
       return Outcome(IptvTxGetLanStatus(kDevice, up), -1, up, 7);
     }},
    {"IpSetupGood", Concat({0}, kSetupBytes),
     [] {
       IpSetup s = kSentinelSetup;
       return Outcome(IptvRxGetIpSetup(kDevice, s), 0, s, kSetup);
     }},
    {"IpSetupStatus1", Concat({1}, kSetupBytes),
     [] {
       // All 13 bytes are present, so the nonzero status alone causes the refusal.
       IpSetup s = kSentinelSetup;
       return Outcome(IptvRxGetIpSetup(kDevice, s), -1, s, kSentinelSetup);
     }},
    {"IpSetupShort", Concat({0}, Repeat(11, 1)),
     [] {
       // One status byte and 11 more make 12, one short of the 13 that the good case sends.
       IpSetup s = kSentinelSetup;
       return Outcome(IptvTxGetIpSetup(kDevice, s), -1, s, kSentinelSetup);
     }},
    {"BaudrateShort",
     {0, 0, 1, 0xC2},
     [] {
       uint32_t b = 42;
       return Outcome(IptvTxGetBaudrate(kDevice, b), -1, b, uint32_t{42});
     }},
    {"NameShort", Repeat(31, 'a'),
     [] {
       DeviceName n{};
       return Outcome(IptvTxGetName(kDevice, n), -1, n, DeviceName{});
     }},
    {"NameFull32", Repeat(32, 'a'),
     [] {
       // Exactly 32 bytes with no status in front are enough; the row above is one byte short.
       DeviceName n{};
       DeviceName want;
       want.fill('a');
       return Outcome(IptvTxGetName(kDevice, n), 0, n, want);
     }},
    {"TxFirmwareVersionShort", Repeat(63, 'v'),
     [] {
       std::array<uint8_t, 64> v{};
       return Outcome(IptvTxGetFirmwareVersion(kDevice, v), -1, v, std::array<uint8_t, 64>{});
     }},
    {"DownscaleShort",
     {0, 2},
     [] {
       int a = 9, b = 9;
       const int r = IptvTxGetDownscale(kDevice, a, b);
       return Outcome(r, -1, std::pair(a, b), std::pair(9, 9));
     }},
    {"TxIpShort",
     {127, 0, 1},
     [] {
       Ipv4 ip{1, 2, 3, 4};
       return Outcome(IptvRxGetTxIp(kDevice, ip), -1, ip, Ipv4{1, 2, 3, 4});
     }},
    {"BlockListStatus1", Concat({1}, BlockListReply(1, 1)), [] { return BlockList(-1, 99); }},
    {"BlockListMissingBlock", BlockListReply(2, 1), [] { return BlockList(-1, 99); }},
    {"BlockListOnlyKeptBlocksNeeded", BlockListReply(9, 5), [] { return BlockList(0, 4); }},
    {"BlockListNoHeadBytes", {0, 1, 2}, [] { return BlockList(-1, 99); }},
    {"BlockListCountZeroWritesHead", BlockListReply(0, 0),
     [] {
       // Here a refusal does not leave the output untouched: the head is filled in before the zero
       // count makes the call return -1.
       TxBlockList list;
       const int r = IptvTxGetBlockList(kDevice, list);
       return Outcome(r, -1, list.head, std::array<uint8_t, 4>{1, 2, 3, 4});
     }},
    {"BlobLengthBeyondValue",
     {0, 0, 0, 5, 1, 2, 3},
     [] {
       // The four-byte length says 5 but 3 bytes follow. Unlike the fixed-size reads, a refused
       // blob comes back empty rather than keeping its old 9, 9.
       Bytes blob{9, 9};
       return Outcome(IptvRxGetBlob(kDevice, blob), -1, blob, Bytes{});
     }},
    {"BlobNoLengthField",
     {0, 0, 0},
     [] {
       Bytes blob{9, 9};
       return Outcome(IptvTxGetBlob(kDevice, blob), -1, blob, Bytes{});
     }},
    {"BlobLengthZero",
     {0, 0, 0, 0, 0xEE},
     [] {
       // A zero length is a valid empty blob, so the old content is cleared and the call succeeds.
       Bytes blob{9, 9};
       return Outcome(IptvRxGetBlob(kDevice, blob), 0, blob, Bytes{});
     }},
    {"BlobTrailingBytesIgnored",
     {0, 0, 0, 2, 7, 8, 0xEE},
     [] {
       Bytes blob;
       return Outcome(IptvTxGetBlob(kDevice, blob), 0, blob, Bytes{7, 8});
     }},
    // Broadcast commands read their replies the same way.
    {"BroadcastIpAddressGood", Concat({0}, kSetupBytes),
     [] {
       // kMac need not belong to the device, since FakeDevice answers without looking at it.
       IpSetup s = kSentinelSetup;
       return Outcome(IptvRxGetIpAddress(kBroadcast, s, kMac), 0, s, kSetup);
     }},
    {"BroadcastIpAddressStatus1", Concat({1}, kSetupBytes),
     [] {
       IpSetup s = kSentinelSetup;
       return Outcome(IptvRxGetIpAddress(kBroadcast, s, kMac), -1, s, kSentinelSetup);
     }},
    {"BroadcastGroupIdShort",
     {0, 1},
     [] {
       uint16_t g = 5;
       return Outcome(IptvTxGetGroupId(kBroadcast, g, kMac), -1, g, uint16_t{5});
     }},
    {"BroadcastDeviceIdStatusSkipped",
     {0x33, 0x07},
     [] {
       // One value byte is enough here, giving 7, while the group id above refuses a reply of the
       // same size.
       uint16_t id = 5;
       return Outcome(IptvRxGetDeviceId(kBroadcast, id, kMac), 0, id, uint16_t{7});
     }},
    {"BroadcastDeviceNameShort", Repeat(20, 'n'),
     [] {
       DeviceName n{};
       return Outcome(IptvTxGetDeviceName(kBroadcast, n, kMac), -1, n, DeviceName{});
     }},
    {"BroadcastDhcpModeShort",
     {0},
     [] {
       int m = 4;
       return Outcome(IptvRxGetDhcpMode(kBroadcast, m, kMac), -1, m, 4);
     }},
};

// One device serves the whole suite, so its recorded identifiers pile up from case to case.
class OddReplyTest : public ::testing::TestWithParam<OddReplyCase> {
 protected:
  // Process state is reset before the link starts, so nothing left by an earlier suite carries
  // over.
  static void SetUpTestSuite() {
    SetQuietDumps(true);
    SetLogSink([](std::string_view) {});
    ResetProcessStateForTests();
    StartLinkWithAddress({127, 0, 0, 1}, {255, 0, 0, 0});
    device_ = std::make_unique<testing::FakeDevice>(kDevice);
  }
  static void TearDownTestSuite() {
    // Destroying the device joins its thread before the process state is reset.
    device_.reset();
    ResetProcessStateForTests();
    SetLogSink(nullptr);
  }
  static std::unique_ptr<testing::FakeDevice> device_;
};
std::unique_ptr<testing::FakeDevice> OddReplyTest::device_;

TEST_P(OddReplyTest, ReadsOrRefusesTheReply) {
  ASSERT_TRUE(device_->Listening());
  // Taken before the call because earlier cases have already added to the list.
  const size_t before = device_->RequestIds().size();
  device_->SetReplyValue(GetParam().replyValue);
  // EXPECT rather than ASSERT, so the request count is still checked when the outcome is wrong.
  EXPECT_TRUE(GetParam().run());
  // Catches a command that retries after a refused reply as well as one that returns without
  // asking the device.
  EXPECT_EQ(device_->RequestIds().size(), before + 1) << "exactly one request reached the device";
}

INSTANTIATE_TEST_SUITE_P(Replies, OddReplyTest, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace lumetra
