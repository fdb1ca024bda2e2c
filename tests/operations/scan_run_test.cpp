// Clear and scan against simulated devices: what an earlier scan or exchange left is gone, the
// devices that answer are listed, a stop ends it, and the pauses hook lets other work run.
#include "operations/scan_run.h"

#include <gtest/gtest.h>

#include <set>

#include "discovery/registry.h"
#include "protocol/codec.h"
#include "support/sim_network.h"

namespace lumetra {
namespace {

using testing::SimNetworkTest;

class ClearAndScanTest : public SimNetworkTest {
 protected:
  static void SetUpTestSuite() { StartSuiteNetwork({.tx = 2, .rx = 3}); }
  static void TearDownTestSuite() { StopSuiteNetwork(); }

  static std::set<MacAddress> Listed() {
    std::set<MacAddress> macs;
    for (const int tx : {1, 0}) {
      DeviceArray list;
      IptvGetDeviceArray(tx, &list);
      for (const DeviceInfo& d : list.items) macs.insert(d.Mac());
    }
    return macs;
  }
  static std::set<MacAddress> SimulatedMacs() {
    std::set<MacAddress> macs;
    for (size_t i = 0; i < Sim().DeviceCount(); ++i) macs.insert(Mac(i));
    return macs;
  }
  // A record of a device that is not on the network, as an earlier scan may have left it.
  static void LeaveStaleRecord() {
    CommandSet r;
    r.commandId = kDeviceQueryReplyId;
    r.value.assign(kQueryReplyLength, 0);
    r.value[40] = kKindTx;
    r.value[44] = 0x0e;
    r.valueLength = kQueryReplyLength;
    r.hasValue = true;
    ASSERT_TRUE(IptvAddDeviceInfo(r));
  }
};

TEST_F(ClearAndScanTest, ListsExactlyTheDevicesThatAnswerAndDropsWhatWasBefore) {
  LeaveStaleRecord();
  IptvResetReceiveState(50);  // an earlier exchange's reassembly settings
  int pauses = 0;
  ClearAndScan(0, {.pause = [&] {
                 ++pauses;
                 return false;
               }});
  EXPECT_EQ(Listed(), SimulatedMacs());
  DeviceArray tx, rx;
  IptvGetDeviceArray(1, &tx);
  IptvGetDeviceArray(0, &rx);
  EXPECT_EQ(tx.entryCount, 2);
  EXPECT_EQ(rx.entryCount, 3);
  EXPECT_GT(pauses, 0) << "the quiet second of the round lets other exchanges run";
  EXPECT_EQ(CurrentReplyAssembly(false).staleLimit, 2000);
  EXPECT_EQ(CurrentReplyAssembly(true).staleLimit, 2000);
}

TEST_F(ClearAndScanTest, AStopBeforeTheFirstRoundLeavesTheListsEmpty) {
  ClearAndScan(0);
  ASSERT_FALSE(Listed().empty());
  int asked = 0;
  ClearAndScan(5000, {.stopRequested = [&] {
                 ++asked;
                 return true;
               }});
  EXPECT_GT(asked, 0);
  EXPECT_TRUE(Listed().empty()) << "a stopped scan still cleared the lists of the one before";
}

}  // namespace
}  // namespace lumetra
