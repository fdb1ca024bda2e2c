// The catalogues against simulated devices: the exact request bytes, set-then-get round trips
// over both families, the block list and the blob.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/broadcast_commands.h"
#include "protocol/unicast_common.h"
#include "protocol/unicast_rx.h"
#include "protocol/unicast_tx.h"
#include "support/sim_network.h"

namespace lumetra {
namespace {

using Bytes = std::vector<uint8_t>;
using ::testing::AssertionFailure;
using ::testing::AssertionResult;
using ::testing::AssertionSuccess;

constexpr size_t kTx = 0;  // devices 0 and 1 are transmitters
constexpr size_t kRx = 2;  // devices 2 and 3 are receivers
// The broadcast commands are sent here, and the hardware address passed along picks the device.
const Ipv4 kBroadcast{255, 255, 255, 255};

Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}
// Zero-fills a short name to the field's width; a text longer than `n` would be cut.
Bytes Padded(const std::string& s, size_t n) {
  Bytes b = Text(s);
  b.resize(n, 0);
  return b;
}
// Exactly 32 characters (26 letters and 6 digits), so it fills a name field and leaves no room for
// a terminating zero.
const std::string k32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";

// Starts one network for a whole suite, not one for each test. The suites built on this class
// inherit both static functions, so each gets its own network of four devices, and a test that
// sets faults has to clear them again for the tests after it.
class CatalogueSuite : public testing::SimNetworkTest {
 protected:
  static void SetUpTestSuite() { StartSuiteNetwork({.tx = 2, .rx = 2}); }
  static void TearDownTestSuite() { StopSuiteNetwork(); }
};

// ---- Request bytes ----

struct LayoutCase {
  // Also used as the test's name, so it has to be unique in the table and made of letters, digits
  // and underscores.
  const char* name;
  size_t device;
  bool broadcast;  // by hardware address over UDP; else unicast over TCP
  // Gets both addresses so that one signature fits both kinds: broadcast entries use the hardware
  // address, unicast entries the IP address. It returns the command's result, 0 for success.
  std::function<int(const Ipv4& ip, const MacAddress& mac)> call;
  // The command id under which the device must have logged the request.
  int32_t id;
  Bytes value;  // for broadcasts: the bytes after the hardware address
};
// GoogleTest finds this by the argument's type and prints the case's name in messages; without it,
// it would dump the struct's bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.name;
}

// Expected values are written out as bytes, high byte first: 300 is 0x012C and goes out as 01 2C,
// 115200 as 00 01 C2 00. Several entries pin what happens to values that do not fit: 70000 is
// 0x11170 and keeps its low 16 bits, 11 70, while device id 0x0107 keeps its low byte, 07. For
// on/off settings a 2 is sent as 0. The table is filled at start-up and reads k32, which therefore
// has to be defined above it.
const LayoutCase kLayouts[] = {
    {"BcGroupId300",
     kRx,
     true,
     [](auto&, auto& m) { return IptvRxSetGroupId(kBroadcast, 300, m); },
     80,
     {0x01, 0x2C}},
    {"BcTxGroupId300",
     kTx,
     true,
     [](auto&, auto& m) { return IptvTxSetGroupId(kBroadcast, 300, m); },
     80,
     {0x01, 0x2C}},
    {"BcDeviceId0x0107",
     kRx,
     true,
     [](auto&, auto& m) { return IptvRxSetDeviceId(kBroadcast, 0x0107, m); },
     88,
     {0x07}},
    {"BcTxDeviceId0x0107",
     kTx,
     true,
     [](auto&, auto& m) { return IptvTxSetDeviceId(kBroadcast, 0x0107, m); },
     88,
     {0x07}},
    {"BcDhcpMode2",
     kRx,
     true,
     [](auto&, auto& m) { return IptvRxSetDhcpMode(kBroadcast, 2, m); },
     98,
     {0x00}},
    {"BcDhcpMode1",
     kRx,
     true,
     [](auto&, auto& m) { return IptvRxSetDhcpMode(kBroadcast, 1, m); },
     98,
     {0x01}},
    {"BcName32NoTerminator", kRx, true,
     [](auto&, auto& m) { return IptvRxSetDeviceName(kBroadcast, Text(k32), m); }, 84, Text(k32)},
    {"BcShortNamePadded", kTx, true,
     [](auto&, auto& m) { return IptvTxSetDeviceName(kBroadcast, Text("Hall"), m); }, 84,
     Padded("Hall", 32)},
    {"BcIpAddress",
     kRx,
     true,
     [](auto&, auto& m) {
       // The three groups of four bytes go out one after the other in this order, twelve bytes
       // with nothing between them.
       return IptvRxSetIpAddress(kBroadcast, {{127, 0, 1, 3}, {255, 0, 0, 0}, {127, 0, 0, 9}}, m);
     },
     92,
     {127, 0, 1, 3, 255, 0, 0, 0, 127, 0, 0, 9}},
    {"BcGetGroupId",
     kTx,
     true,
     [](auto&, auto& m) {
       // Left unset because this test looks at the request; the value read is not checked here.
       uint16_t g;
       return IptvTxGetGroupId(kBroadcast, g, m);
     },
     82,
     {}},
    {"BcReboot",
     kRx,
     true,
     [](auto&, auto& m) { return IptvRxSetDeviceReboot(kBroadcast, m); },
     100,
     {}},
    {"BcParam108",
     kRx,
     true,
     [](auto&, auto& m) { return IptvRxSetParam108(kBroadcast, 0xABCD, m); },
     108,
     {0xAB, 0xCD}},
    {"SetGroup70000",
     kTx,
     false,
     [](auto& ip, auto&) { return IptvTxSetGroup(ip, 70000); },
     5,
     {0x11, 0x70}},
    {"SetBaudrate115200",
     kRx,
     false,
     [](auto& ip, auto&) { return IptvRxSetBaudrate(ip, 115200); },
     7,
     {0x00, 0x01, 0xC2, 0x00}},
    {"SetVideoBitrate2At8000",
     kTx,
     false,
     [](auto& ip, auto&) { return IptvTxSetVideoBitrate(ip, 2, 8000); },
     257,
     {0x02, 0x1F, 0x40}},
    {"GetVideoBitrateIndex1",
     kTx,
     false,
     [](auto& ip, auto&) {
       // Just a place for the answer. The index 1 is what has to appear in the request, as its
       // single byte.
       uint16_t k;
       return IptvTxGetVideoBitrate(ip, 1, k);
     },
     265,
     {0x01}},
    {"TxDhcpEnable2",
     kTx,
     false,
     [](auto& ip, auto&) { return IptvTxSetDhcpEnable(ip, 2); },
     1,
     {0x00}},
    {"RxDhcpEnable1",
     kRx,
     false,
     [](auto& ip, auto&) { return IptvRxSetDhcpEnable(ip, 1); },
     1,
     {0x01}},
    {"TxStreamingMode2",
     kTx,
     false,
     [](auto& ip, auto&) { return IptvTxSetStreamingMode(ip, 2); },
     47,
     {0x00}},
    {"RxStreamingMode2",
     kRx,
     false,
     [](auto& ip, auto&) { return IptvRxSetStreamingMode(ip, 2); },
     47,
     {0x00}},
    {"RxScreenMode2",
     kRx,
     false,
     [](auto& ip, auto&) { return IptvRxSetScreenMode(ip, 2); },
     257,
     {0x00}},
    {"TxName32", kTx, false, [](auto& ip, auto&) { return IptvTxSetName(ip, Text(k32)); }, 29,
     Text(k32)},
    {"RxShortName", kRx, false, [](auto& ip, auto&) { return IptvRxSetName(ip, Text("Bar")); }, 29,
     Padded("Bar", 32)},
    {"OutputPathLowByte",
     kTx,
     false,
     [](auto& ip, auto&) { return IptvTxSetOutputPath(ip, 0x103); },
     261,
     {0x03}},
    {"Downscale",
     kTx,
     false,
     [](auto& ip, auto&) { return IptvTxSetDownscale(ip, 1, 2); },
     263,
     {0x01, 0x02}},
    {"OsdMode", kRx, false, [](auto& ip, auto&) { return IptvRxSetOsdMode(ip, 2); }, 265, {0x02}},
    {"Param51LowByte",
     kRx,
     false,
     [](auto& ip, auto&) { return IptvRxSetParam51(ip, 0x0107); },
     51,
     {0x07}},
    {"GetsSendZero",
     kRx,
     false,
     [](auto& ip, auto&) {
       DeviceName n;
       return IptvRxGetName(ip, n);
     },
     31,
     {0x00}},
    {"RebootSendsZero",
     kTx,
     false,
     [](auto& ip, auto&) { return IptvTxSetReboot(ip); },
     240,
     {0x00}},
    {"Blob",
     kRx,
     false,
     [](auto& ip, auto&) {
       // The data is preceded by its length in four bytes, high byte first, so three bytes of data
       // make a value of seven.
       return IptvRxSetBlob(ip, Bytes{7, 8, 9});
     },
     498,
     {0, 0, 0, 3, 7, 8, 9}},
};

// WithParamInterface adds the parameter without a second GoogleTest base class, which the network
// fixture already brings.
class RequestBytesTest : public CatalogueSuite, public ::testing::WithParamInterface<LayoutCase> {};

// Sends one command and compares what the simulated device logged, which catches encoding mistakes
// that a set followed by a get could hide.
TEST_P(RequestBytesTest, DeviceReceivesExactValue) {
  const LayoutCase& c = GetParam();
  const MacAddress mac = Mac(c.device);
  ASSERT_EQ(c.call(Address(c.device), mac), 0);
  const auto got = RequestsTo(c.device, c.id);
  // Exactly one request: a repeated send fails as well. The check has to stop the test, as got[0]
  // is read next.
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].tcp, !c.broadcast);
  Bytes want = c.value;
  // A broadcast value starts with the six bytes of the hardware address, so BcGroupId300 is
  // expected to be eight bytes: the address, then 01 2C.
  if (c.broadcast) want.insert(want.begin(), mac.begin(), mac.end());
  EXPECT_EQ(got[0].value, want);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, RequestBytesTest, ::testing::ValuesIn(kLayouts),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Round trips ----

template <typename T>
AssertionResult Same(int result, const T& got, const T& want) {
  // The result comes first, because after a failed get the value says nothing. `got` is a
  // reference for a reason: callers write Same(get(ip, v), v, want), and the order in which
  // arguments are evaluated is not fixed. Through the reference, `v` is read here, after the get
  // has filled it; a copy could be taken before.
  if (result != 0) return AssertionFailure() << "result " << result;
  if (!(got == want)) return AssertionFailure() << "value read back differs";
  return AssertionSuccess();
}

// The shared commands of one family, so one table checks the Tx and the Rx names alike.
struct CommonOps {
  // Put in front of the case's name to form the test's name, as in "TxGroup".
  const char* family;
  // The types are taken from the Tx functions, so the table below compiles only while the Rx
  // functions can be stored in the same pointer types.
  decltype(&IptvTxSetDhcpEnable) setDhcpEnable;
  decltype(&IptvTxGetDhcpEnable) getDhcpEnable;
  decltype(&IptvTxSetIpSetup) setIpSetup;
  decltype(&IptvTxGetIpSetup) getIpSetup;
  decltype(&IptvTxSetGroup) setGroup;
  decltype(&IptvTxGetGroup) getGroup;
  decltype(&IptvTxSetBaudrate) setBaudrate;
  decltype(&IptvTxGetBaudrate) getBaudrate;
  decltype(&IptvTxSetMacAddress) setMacAddress;
  decltype(&IptvTxGetMacAddress) getMacAddress;
  decltype(&IptvTxSetName) setName;
  decltype(&IptvTxGetName) getName;
  decltype(&IptvTxSetStreamingMode) setStreamingMode;
  decltype(&IptvTxGetStreamingMode) getStreamingMode;
  decltype(&IptvTxSetParam11) setParam11;
  decltype(&IptvTxGetParam41) getParam41;
  decltype(&IptvTxSetParam43) setParam43;
  decltype(&IptvTxGetParam45) getParam45;
  decltype(&IptvTxSetBlob) setBlob;
  decltype(&IptvTxGetBlob) getBlob;
  decltype(&IptvTxGetLanStatus) getLanStatus;
  decltype(&IptvTxGetVideoHdcpMode) getVideoHdcpMode;
  decltype(&IptvTxGetVideoLockMode) getVideoLockMode;
  decltype(&IptvTxSetReboot) setReboot;
  decltype(&IptvTxSetFactoryReset) setFactoryReset;
  // The device the checks run on, the second of its kind: 1 for Tx and 3 for Rx.
  size_t device;
};

// Entries are matched to the fields by position. Two swapped functions of the same type would
// still compile and test the wrong command, so a new field needs its entry at the same place in
// both families.
const CommonOps kFamilies[] = {
    {"Tx",
     IptvTxSetDhcpEnable,
     IptvTxGetDhcpEnable,
     IptvTxSetIpSetup,
     IptvTxGetIpSetup,
     IptvTxSetGroup,
     IptvTxGetGroup,
     IptvTxSetBaudrate,
     IptvTxGetBaudrate,
     IptvTxSetMacAddress,
     IptvTxGetMacAddress,
     IptvTxSetName,
     IptvTxGetName,
     IptvTxSetStreamingMode,
     IptvTxGetStreamingMode,
     IptvTxSetParam11,
     IptvTxGetParam41,
     IptvTxSetParam43,
     IptvTxGetParam45,
     IptvTxSetBlob,
     IptvTxGetBlob,
     IptvTxGetLanStatus,
     IptvTxGetVideoHdcpMode,
     IptvTxGetVideoLockMode,
     IptvTxSetReboot,
     IptvTxSetFactoryReset,
     kTx + 1},
    {"Rx",
     IptvRxSetDhcpEnable,
     IptvRxGetDhcpEnable,
     IptvRxSetIpSetup,
     IptvRxGetIpSetup,
     IptvRxSetGroup,
     IptvRxGetGroup,
     IptvRxSetBaudrate,
     IptvRxGetBaudrate,
     IptvRxSetMacAddress,
     IptvRxGetMacAddress,
     IptvRxSetName,
     IptvRxGetName,
     IptvRxSetStreamingMode,
     IptvRxGetStreamingMode,
     IptvRxSetParam11,
     IptvRxGetParam41,
     IptvRxSetParam43,
     IptvRxGetParam45,
     IptvRxSetBlob,
     IptvRxGetBlob,
     IptvRxGetLanStatus,
     IptvRxGetVideoHdcpMode,
     IptvRxGetVideoLockMode,
     IptvRxSetReboot,
     IptvRxSetFactoryReset,
     kRx + 1},
};

using CommonCheck = std::function<AssertionResult(const CommonOps&, const Ipv4&, size_t)>;
// A check returns its outcome instead of using EXPECT, so it can stop at the first failing step
// and name it.
struct CommonCase {
  const char* name;
  CommonCheck check;
};
void PrintTo(const CommonCase& c, std::ostream* os) {
  *os << c.name;
}

// Each case runs once for either family. The variables a get writes to start with a value other
// than the expected one, so a get that reports success without writing anything fails the case.
const CommonCase kCommonCases[] = {
    {"DhcpEnable",
     [](const CommonOps& f, const Ipv4& ip, size_t) {
       int on = -1;
       if (f.setDhcpEnable(ip, 1) != 0) return AssertionFailure() << "set";
       return Same(f.getDhcpEnable(ip, on), on, 1);
     }},
    {"IpSetup",
     [](const CommonOps& f, const Ipv4& ip, size_t) {
       // The get goes to the old address although a new one has just been set, so the case relies
       // on the simulated device still answering there.
       const IpSetup want{{10, 1, 2, 3}, {255, 255, 0, 0}, {10, 1, 0, 1}};
       IpSetup got;
       if (f.setIpSetup(ip, want) != 0) return AssertionFailure() << "set";
       return Same(f.getIpSetup(ip, got), got, want);
     }},
    {"Group",
     [](const CommonOps& f, const Ipv4& ip, size_t) {
       uint16_t g = 0;
       if (f.setGroup(ip, 0x1234) != 0) return AssertionFailure() << "set";
       return Same(f.getGroup(ip, g), g, uint16_t{0x1234});
     }},
    {"Baudrate",
     [](const CommonOps& f, const Ipv4& ip, size_t) {
       uint32_t b = 0;
       if (f.setBaudrate(ip, 57600) != 0) return AssertionFailure() << "set";
       return Same(f.getBaudrate(ip, b), b, uint32_t{57600});
     }},
    {"MacAddress",
     [](const CommonOps& f, const Ipv4& ip, size_t) {
       // The first byte, 0x02, marks a locally administered unicast address.
       const MacAddress want{0x02, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE};
       MacAddress got{};
       if (f.setMacAddress(ip, want) != 0) return AssertionFailure() << "set";
       return Same(f.getMacAddress(ip, got), got, want);
     }},
    {"FullName",
     [](const CommonOps& f, const Ipv4& ip, size_t) {
       DeviceName want;
       // Copies 32 bytes without a bounds check, so DeviceName must hold at least that many.
       std::copy(k32.begin(), k32.end(), want.begin());
       DeviceName got{};
       if (f.setName(ip, want) != 0) return AssertionFailure() << "set";
       return Same(f.getName(ip, got), got, want);
     }},
    {"StreamingMode",
     [](const CommonOps& f, const Ipv4& ip, size_t) {
       // Sets 1 and then 0, so at least one of the two reads has to show a change, whatever mode
       // the device was in before.
       int m = -1;
       if (f.setStreamingMode(ip, 1) != 0) return AssertionFailure() << "set 1";
       if (f.getStreamingMode(ip, m) != 0 || m != 1) return AssertionFailure() << "get 1: " << m;
       if (f.setStreamingMode(ip, 0) != 0) return AssertionFailure() << "set 0";
       return Same(f.getStreamingMode(ip, m), m, 0);
     }},
    {"Param11ReadBy41",
     [](const CommonOps& f, const Ipv4& ip, size_t) {
       // Sixteen bytes are set, but the matching get returns twelve. With the input A0 to AF, the
       // expected answer is A0 to AB; the last four are not read back.
       Param16 in;
       for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(0xA0 + i);
       Param12 got{}, want;
       std::copy_n(in.begin(), 12, want.begin());
       if (f.setParam11(ip, in) != 0) return AssertionFailure() << "set";
       return Same(f.getParam41(ip, got), got, want);
     }},
    {"Param43ReadBy45",
     [](const CommonOps& f, const Ipv4& ip, size_t) {
       // Unlike the pair above, this one gives back the full sixteen bytes, 30 to 3F.
       Param16 in, got{};
       for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(0x30 + i);
       if (f.setParam43(ip, in) != 0) return AssertionFailure() << "set";
       return Same(f.getParam45(ip, got), got, in);
     }},
    {"Blob",
     [](const CommonOps& f, const Ipv4& ip, size_t) {
       // The 0 and the 255 inside the data show that it is carried by length and not cut at a zero
       // as text would be.
       const Bytes want{1, 2, 3, 4, 5, 0, 255};
       Bytes got;
       if (f.setBlob(ip, want) != 0) return AssertionFailure() << "set";
       return Same(f.getBlob(ip, got), got, want);
     }},
    {"StatusGetsReportDeviceState",
     [](const CommonOps& f, const Ipv4& ip, size_t device) {
       // The state is written straight into the simulator, since these gets have no matching set
       // in CommonOps. The link is down while the other two are on, so an answer that is the same
       // for all three fails.
       testing::SimNetworkTest::Sim().UpdateDevice(device, [](devsim::DeviceState& s) {
         s.lanUp = false;
         s.hdcp = true;
         s.videoLocked = true;
       });
       int lan = -1, hdcp = -1, lock = -1;
       if (f.getLanStatus(ip, lan) != 0 || f.getVideoHdcpMode(ip, hdcp) != 0 ||
           f.getVideoLockMode(ip, lock) != 0) {
         return AssertionFailure() << "get";
       }
       // The gets were checked above, hence the fixed 0; false and true must arrive as 0 and 1.
       return Same(0, std::tuple(lan, hdcp, lock), std::tuple(0, 1, 1));
     }},
    {"RebootAndFactoryReset",
     [](const CommonOps& f, const Ipv4& ip, size_t device) {
       // Counts are compared with a snapshot, so restarts caused by earlier tests do not matter.
       // Each command must raise its own count by exactly one.
       const devsim::DeviceState before = testing::SimNetworkTest::Sim().Device(device);
       if (f.setReboot(ip) != 0 || f.setFactoryReset(ip) != 0) return AssertionFailure() << "send";
       const devsim::DeviceState after = testing::SimNetworkTest::Sim().Device(device);
       return Same(0, std::pair(after.rebootCount, after.factoryResetCount),
                   std::pair(before.rebootCount + 1, before.factoryResetCount + 1));
     }},
};

// These checks go through the set and the get together, so a mistake made the same way in both
// directions could cancel out. RequestBytesTest pins the bytes themselves.
class CommonRoundTripTest
    : public CatalogueSuite,
      public ::testing::WithParamInterface<std::tuple<CommonOps, CommonCase>> {};

TEST_P(CommonRoundTripTest, ReadsBackWhatWasSet) {
  const auto& [family, c] = GetParam();
  EXPECT_TRUE(c.check(family, Address(family.device), family.device));
}

// Combine pairs the two families with the twelve cases, which makes 24 tests.
INSTANTIATE_TEST_SUITE_P(Catalogue, CommonRoundTripTest,
                         ::testing::Combine(::testing::ValuesIn(kFamilies),
                                            ::testing::ValuesIn(kCommonCases)),
                         [](const auto& p) {
                           return std::string(std::get<0>(p.param).family) +
                                  std::get<1>(p.param).name;
                         });

// The commands of one family only, and the broadcast commands.
struct DeviceCase {
  const char* name;
  size_t device;
  // The IP address serves the unicast commands, the hardware address the broadcast ones, and the
  // index gives access to the device's state in the simulator.
  std::function<AssertionResult(const Ipv4& ip, const MacAddress& mac, size_t device)> check;
};
void PrintTo(const DeviceCase& c, std::ostream* os) {
  *os << c.name;
}

// These run on devices 0 and 2, the first of each kind. A case that needs a certain state sets it
// up itself, as the device keeps what other cases have changed.
const DeviceCase kDeviceCases[] = {
    {"TxVideoBitrate", kTx,
     [](auto& ip, auto&, size_t) {
       uint16_t k = 0;
       if (IptvTxSetVideoBitrate(ip, 1, 4321) != 0) return AssertionFailure() << "set";
       return Same(IptvTxGetVideoBitrate(ip, 1, k), k, uint16_t{4321});
     }},
    {"TxOutputPath", kTx,
     [](auto& ip, auto&, size_t) {
       int p = -1;
       if (IptvTxSetOutputPath(ip, 2) != 0) return AssertionFailure() << "set";
       return Same(IptvTxGetOutputPath(ip, p), p, 2);
     }},
    {"TxDownscale", kTx,
     [](auto& ip, auto&, size_t) {
       int full = -1, hd = -1;
       // The second argument selects which setting is written, while the get returns both at once.
       // Different values, 1 and 2, show up a swap.
       if (IptvTxSetDownscale(ip, 0, 1) != 0 || IptvTxSetDownscale(ip, 1, 2) != 0) {
         return AssertionFailure() << "set";
       }
       // This get needs a statement of its own: std::pair copies `full` and `hd`, and within one
       // call the copies could be made before the get has run.
       const int r = IptvTxGetDownscale(ip, full, hd);
       return Same(r, std::pair(full, hd), std::pair(1, 2)) << " got " << full << "," << hd;
     }},
    {"TxFirmwareVersion", kTx,
     [](auto& ip, auto&, size_t device) {
       testing::SimNetworkTest::Sim().UpdateDevice(device, [](devsim::DeviceState& s) {
         // One short and one full-width version, so both the zero padding and the missing
         // terminator are covered.
         s.txVersion = "TX 3.1";
         s.encoderVersion = k32;
       });
       std::array<uint8_t, 64> got{}, want{};
       const Bytes tx = Padded("TX 3.1", 32);
       std::copy(tx.begin(), tx.end(), want.begin());
       // The answer is two 32-byte fields: the transmitter's version in bytes 0 to 31 and the
       // encoder's from byte 32 on.
       std::copy(k32.begin(), k32.end(), want.begin() + 32);
       return Same(IptvTxGetFirmwareVersion(ip, got), got, want);
     }},
    {"RxScreenMode", kRx,
     [](auto& ip, auto&, size_t) {
       int on = -1;
       // Off and then on, so the mode the device started with cannot make both reads pass.
       if (IptvRxSetScreenMode(ip, 0) != 0) return AssertionFailure() << "set 0";
       if (IptvRxGetScreenMode(ip, on) != 0 || on != 0) return AssertionFailure() << "off: " << on;
       if (IptvRxSetScreenMode(ip, 1) != 0) return AssertionFailure() << "set 1";
       return Same(IptvRxGetScreenMode(ip, on), on, 1);
     }},
    {"RxOsdMode", kRx,
     [](auto& ip, auto&, size_t) {
       int m = -1;
       if (IptvRxSetOsdMode(ip, 2) != 0) return AssertionFailure() << "set";
       return Same(IptvRxGetOsdMode(ip, m), m, 2);
     }},
    {"RxParam259", kRx,
     [](auto& ip, auto&, size_t device) {
       testing::SimNetworkTest::Sim().UpdateDevice(device,
                                                   [](devsim::DeviceState& s) { s.param259 = 9; });
       int v = -1;
       return Same(IptvRxGetParam259(ip, v), v, 9);
     }},
    {"RxTxIpFollowsGroup", kRx,
     [](auto& ip, auto&, size_t) {
       // The group is read from the transmitter instead of being a constant, because BcGroupId
       // changes it to 300 on this same device. Once the receiver is in that group, it must report
       // this transmitter's address.
       const devsim::DeviceState tx = testing::SimNetworkTest::Sim().Device(kTx);
       Ipv4 got{};
       if (IptvRxSetGroup(ip, tx.groupId) != 0) return AssertionFailure() << "set";
       return Same(IptvRxGetTxIp(ip, got), got, tx.address);
     }},
    {"RxFirmwareVersion", kRx,
     [](auto& ip, auto&, size_t device) {
       testing::SimNetworkTest::Sim().UpdateDevice(
           device, [](devsim::DeviceState& s) { s.rxVersion = k32; });
       std::array<uint8_t, 32> got{}, want;
       std::copy(k32.begin(), k32.end(), want.begin());
       return Same(IptvRxGetFirmwareVersion(ip, got), got, want);
     }},
    {"BcGroupId", kTx,
     [](auto&, auto& mac, size_t) {
       uint16_t g = 0;
       if (IptvTxSetGroupId(kBroadcast, 300, mac) != 0) return AssertionFailure() << "set";
       return Same(IptvTxGetGroupId(kBroadcast, g, mac), g, uint16_t{300});
     }},
    {"BcDeviceName", kRx,
     [](auto&, auto& mac, size_t) {
       DeviceName got{}, want;
       std::copy(k32.begin(), k32.end(), want.begin());
       if (IptvRxSetDeviceName(kBroadcast, want, mac) != 0) return AssertionFailure() << "set";
       return Same(IptvRxGetDeviceName(kBroadcast, got, mac), got, want);
     }},
    {"BcDeviceId", kTx,
     [](auto&, auto& mac, size_t) {
       // Only the low byte of 0x0107 is sent, so 7 comes back and not 263.
       uint16_t id = 0;
       if (IptvTxSetDeviceId(kBroadcast, 0x0107, mac) != 0) return AssertionFailure() << "set";
       return Same(IptvTxGetDeviceId(kBroadcast, id, mac), id, uint16_t{7});
     }},
    {"BcIpAddress", kRx,
     [](auto&, auto& mac, size_t) {
       // The new address does not get in the way of the read, since the device is found by its
       // hardware address.
       const IpSetup want{{192, 168, 5, 9}, {255, 255, 255, 0}, {192, 168, 5, 1}};
       IpSetup got;
       if (IptvRxSetIpAddress(kBroadcast, want, mac) != 0) return AssertionFailure() << "set";
       return Same(IptvRxGetIpAddress(kBroadcast, got, mac), got, want);
     }},
    {"BcDhcpMode", kRx,
     [](auto&, auto& mac, size_t) {
       int m = -1;
       if (IptvRxSetDhcpMode(kBroadcast, 1, mac) != 0) return AssertionFailure() << "set 1";
       if (IptvRxGetDhcpMode(kBroadcast, m, mac) != 0 || m != 1) return AssertionFailure() << m;
       // 2 means off here too and must be read back as 0. Setting 1 first makes sure that the 0
       // comes from this command.
       if (IptvRxSetDhcpMode(kBroadcast, 2, mac) != 0) return AssertionFailure() << "set 2";
       return Same(IptvRxGetDhcpMode(kBroadcast, m, mac), m, 0);
     }},
    {"BcActions", kRx,
     [](auto&, auto& mac, size_t device) {
       auto& sim = testing::SimNetworkTest::Sim();
       const int resets = sim.Device(device).factoryResetCount;
       if (IptvRxSetDeviceFactoryReset(kBroadcast, mac) != 0) return AssertionFailure() << "reset";
       // A second snapshot, taken between the factory reset and the other commands. The later
       // counts are compared with this one, so the case does not depend on what a factory reset
       // does to them.
       const devsim::DeviceState mid = sim.Device(device);
       if (IptvRxSetDeviceReboot(kBroadcast, mac) != 0 || IptvRxSetParam104(kBroadcast, mac) != 0 ||
           IptvRxSetParam108(kBroadcast, 0x0102, mac) != 0) {
         return AssertionFailure() << "send";
       }
       const devsim::DeviceState after = sim.Device(device);
       return Same(
           0,
           std::tuple(mid.factoryResetCount, after.rebootCount, after.param104Count,
                      after.param108),
           std::tuple(resets + 1, mid.rebootCount + 1, mid.param104Count + 1, uint16_t{0x0102}));
     }},
};

class DeviceRoundTripTest : public CatalogueSuite,
                            public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceRoundTripTest, ReadsBackWhatWasSet) {
  const DeviceCase& c = GetParam();
  // EXPECT_TRUE prints the message held in the returned result, so the failing step is named.
  EXPECT_TRUE(c.check(Address(c.device), Mac(c.device), c.device));
}

INSTANTIATE_TEST_SUITE_P(Catalogue, DeviceRoundTripTest, ::testing::ValuesIn(kDeviceCases),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- Block list and blob ----

devsim::TxBlock Block(uint8_t fill) {
  // One repeated byte identifies a block, so a wrong or misplaced block is seen by comparison.
  devsim::TxBlock b;
  b.fill(fill);
  return b;
}

class BlockListTest : public CatalogueSuite {
 protected:
  // Gives the transmitter `count` blocks filled with 1, 2, ... and reads the list back.
  int ReadWithBlocks(int count, TxBlockList& list) {
    Sim().UpdateDevice(kTx, [count](devsim::DeviceState& s) {
      s.blockListHead = {9, 8, 7, 6};
      // Blocks left by an earlier test would otherwise come first and shift the numbering.
      s.blockList.clear();
      for (int i = 1; i <= count; ++i) s.blockList.push_back(Block(static_cast<uint8_t>(i)));
    });
    return IptvTxGetBlockList(Address(kTx), list);
  }
};

// Of seven blocks, number 1 goes to firstBlock and numbers 2 to 5 to extraBlocks; 6 and 7 are
// dropped without an error.
TEST_F(BlockListTest, SevenBlocksKeepFirstAndFourMore) {
  TxBlockList list;
  ASSERT_EQ(ReadWithBlocks(7, list), 0);
  EXPECT_EQ(list.head, (std::array<uint8_t, 4>{9, 8, 7, 6}));
  EXPECT_EQ(list.firstBlock, Block(1));
  EXPECT_EQ(list.extraCount, 4);
  for (size_t k = 0; k < 4; ++k) EXPECT_EQ(list.extraBlocks[k], Block(uint8_t(k + 2))) << k;
}

TEST_F(BlockListTest, OneBlockKeepsNoMore) {
  TxBlockList list;
  // A leftover count that the read has to set back to 0, or a caller reusing the list would see
  // blocks that are not there.
  list.extraCount = 3;
  ASSERT_EQ(ReadWithBlocks(1, list), 0);
  EXPECT_EQ(list.firstBlock, Block(1));
  EXPECT_EQ(list.extraCount, 0);
}

// The head is filled in even though the call fails, so a caller cannot take a changed list as a
// sign of success.
TEST_F(BlockListTest, NoBlocksFailsAfterWritingHead) {
  TxBlockList list;
  EXPECT_EQ(ReadWithBlocks(0, list), -1);
  EXPECT_EQ(list.head, (std::array<uint8_t, 4>{9, 8, 7, 6}));
}

using BlobTest = CatalogueSuite;

TEST_F(BlobTest, EmptyBlobSendsNothing) {
  EXPECT_EQ(IptvTxSetBlob(Address(kTx), {}), 0);
  EXPECT_EQ(IptvRxSetBlob(Address(kRx), {}), 0);
  // The log covers the whole network, so this also shows that nothing went to another device.
  EXPECT_TRUE(Sim().Requests().empty());
}

TEST_F(BlobTest, DeviceWithoutBlobGivesEmptyResult) {
  Sim().UpdateDevice(kRx, [](devsim::DeviceState& s) { s.blob.clear(); });
  // Filled beforehand, so an empty result proves that the get cleared it.
  Bytes blob{1, 2, 3};
  EXPECT_EQ(IptvRxGetBlob(Address(kRx), blob), 0);
  EXPECT_TRUE(blob.empty());
}

TEST_F(BlobTest, FailedGetClearsOutput) {
  devsim::DeviceFaults f;
  // The reply then carries an id that does not belong to the request, and the get must reject it.
  f.replyIdOverride = 0xFFFE;
  Sim().SetFaults(kRx, f);
  Bytes blob{1, 2, 3};
  EXPECT_EQ(IptvRxGetBlob(Address(kRx), blob), -1);
  // Cleared before the test ends, because the network is shared with the rest of the suite.
  Sim().SetFaults(kRx, {});
  // A failed blob get empties its output, whereas the gets in FailedGetLeavesOutputUnchanged keep
  // the old value.
  EXPECT_TRUE(blob.empty());
}

using OutputTest = CatalogueSuite;

TEST_F(OutputTest, NameLongerThanFieldIsNotSent) {
  // One byte more than the 32-byte field. Both setters must refuse it with -1 before sending, not
  // shorten it.
  const Bytes name(33, 'x');
  EXPECT_EQ(IptvTxSetName(Address(kTx), name), -1);
  EXPECT_EQ(IptvTxSetDeviceName(kBroadcast, name, Mac(kTx)), -1);
  EXPECT_TRUE(Sim().Requests().empty());
}

TEST_F(OutputTest, FailedGetLeavesOutputUnchanged) {
  devsim::DeviceFaults f;
  f.replyIdOverride = 0xFFFF;
  Sim().SetFaults(kTx, f);
  uint16_t group = 77;
  IpSetup setup{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
  const IpSetup before = setup;
  EXPECT_EQ(IptvTxGetGroup(Address(kTx), group), -1);
  // An Rx command is aimed at a transmitter on purpose: the fault is set on that device, and the
  // hardware address decides which one answers.
  EXPECT_EQ(IptvRxGetIpAddress(kBroadcast, setup, Mac(kTx)), -1);
  Sim().SetFaults(kTx, {});
  // Compared with the values from before the calls, so a caller can keep using its old data after
  // a failure.
  EXPECT_EQ(group, 77);
  EXPECT_EQ(setup, before);
}

}  // namespace
}  // namespace lumetra
