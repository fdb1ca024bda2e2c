// The route every front end makes: the receiver's own channel is read before "already" is
// said, so lists older than a change made elsewhere neither hide a needed route nor cause a
// needless one.
#include "operations/route_receiver.h"

#include <gtest/gtest.h>

#include "discovery/registry.h"
#include "operations/scan_run.h"
#include "support/sim_network.h"

namespace lumetra {
namespace {

using testing::SimNetworkTest;

// Devices 0 and 1 are the transmitters, 2 to 4 the receivers.
constexpr size_t kRx = 2;

class RouteReceiverTest : public SimNetworkTest {
 protected:
  static void SetUpTestSuite() { StartSuiteNetwork({.tx = 2, .rx = 3}); }
  static void TearDownTestSuite() { StopSuiteNetwork(); }

  // Scans with the receiver on `listed`, then moves it to `actual` behind the lists' back
  // (another console, the device's own buttons).
  // Transmitter 0 is on channel 10.
  static void ScanThenChangeElsewhere(uint16_t listed, uint16_t actual) {
    Sim().UpdateDevice(0, [](devsim::DeviceState& s) { s.groupId = 10; });
    Sim().UpdateDevice(kRx, [&](devsim::DeviceState& s) { s.groupId = listed; });
    ClearAndScan(0);
    Sim().UpdateDevice(kRx, [&](devsim::DeviceState& s) { s.groupId = actual; });
  }
  static uint16_t ListedChannel() {
    DeviceArray rx;
    IptvGetDeviceArray(0, &rx);
    for (const DeviceInfo& d : rx.items) {
      if (d.Mac() == Mac(kRx)) return d.groupId;
    }
    ADD_FAILURE() << "receiver not listed";
    return 0;
  }
};

TEST_F(RouteReceiverTest, ListsThatSayAlreadyDoNotHideARouteTheDeviceNeeds) {
  ScanThenChangeElsewhere(10, 30);
  const RouteResult result = RouteReceiver(FormatMac(Mac(kRx)), "10");
  EXPECT_EQ(result.outcome, RouteOutcome::kDone) << result.detail;
  EXPECT_TRUE(RouteSucceeded(result));
  EXPECT_EQ(Sim().Device(kRx).groupId, 10);
  EXPECT_EQ(ListedChannel(), 10);
}

TEST_F(RouteReceiverTest, ADeviceAlreadyOnTheChannelIsAnsweredAlreadyAndTheListsFollow) {
  ScanThenChangeElsewhere(20, 10);
  Sim().ClearRequests();
  const RouteResult result = RouteReceiver(FormatMac(Mac(kRx)), "10");
  EXPECT_EQ(result.outcome, RouteOutcome::kAlreadySo) << result.detail;
  EXPECT_TRUE(RouteSucceeded(result));
  EXPECT_EQ(Sim().Device(kRx).groupId, 10);
  EXPECT_EQ(ListedChannel(), 10);
  EXPECT_EQ(Sim().Requests().size(), 1u) << "only the read went out, no change";
}

TEST_F(RouteReceiverTest, AReceiverThatDoesNotAnswerTheReadIsNotChanged) {
  ScanThenChangeElsewhere(20, 20);
  devsim::DeviceFaults silent;
  silent.silent = true;
  Sim().SetFaults(kRx, silent);
  const ::lumetra::testing::ScopedReplyTiming shortWait(::lumetra::testing::ShortReplyTiming());
  const RouteResult result = RouteReceiver(FormatMac(Mac(kRx)), "10");
  Sim().SetFaults(kRx, {});
  EXPECT_EQ(result.outcome, RouteOutcome::kDeviceSilent);
  EXPECT_FALSE(RouteSucceeded(result));
  EXPECT_NE(result.detail.find("IptvRxGetGroupId"), std::string::npos) << result.detail;
  EXPECT_EQ(Sim().Device(kRx).groupId, 20);
  EXPECT_EQ(ListedChannel(), 20);
}

TEST_F(RouteReceiverTest, ForceSendsWhateverTheDeviceSays) {
  ScanThenChangeElsewhere(10, 10);
  Sim().ClearRequests();
  const RouteResult result = RouteReceiver(FormatMac(Mac(kRx)), "10", /*force=*/true);
  EXPECT_EQ(result.outcome, RouteOutcome::kDone) << result.detail;
  EXPECT_EQ(Sim().Requests().size(), 1u) << "the change only, no read";
}

}  // namespace
}  // namespace lumetra
