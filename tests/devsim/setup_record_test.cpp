// The setup records' reads and the Update order against simulated devices, as the pages and
// lumetractl use them.
#include <gtest/gtest.h>

#include "setup/setup_apply.h"
#include "setup/setup_record.h"
#include "support/sim_network.h"

namespace lumetra::devsim::testing {
namespace {

using namespace ::lumetra::testing;

// Reads and applies whole setup records against simulated devices and checks the requests that
// this causes. The record functions talk to a device by its address, while faults, state and the
// request log are reached through Sim() by its index. Ids() picks one device's TCP identifiers out
// of the log in the order they were logged. The log keeps growing during a test, so it is cleared
// before a step whose requests are counted afresh.
class SetupRecordTest : public SmallNetworkTest {
 protected:
  // Identifiers of the TCP requests device `i` took in.
  std::vector<int32_t> Ids(size_t i) const {
    std::vector<int32_t> out;
    for (const auto& r : Sim().Requests()) {
      if (r.tcp && r.device == i) out.push_back(r.commandId);
    }
    return out;
  }
};

TEST_F(SetupRecordTest, PagesCarryOnPastAFailedGetAndTheToolStops) {
  const size_t tx = 0;  // the transmitters come first
  DeviceFaults refuse;
  // Replies now carry an identifier that does not belong to the request, so every get on this
  // device fails.
  refuse.replyIdOverride = 0xFFFE;
  Sim().SetFaults(tx, refuse);
  TxSetupInfo info;
  info.groupId = 77;
  std::vector<std::string> asked;
  const ReadOutcome carried = ReadTxSetup(Sim().Device(tx).address, info, ReadPolicy::kCarryOn,
                                          [&](std::string_view r) { asked.emplace_back(r); });
  EXPECT_EQ(carried.failed, 13);
  EXPECT_EQ(carried.firstFailed, "IptvTxGetName");
  // The callback is told about failed gets too, so it hears of all 13.
  EXPECT_EQ(asked.size(), 13u);
  EXPECT_EQ(Ids(tx).size(), 13u);
  EXPECT_EQ(info.groupId, 77);  // a failing get leaves its field as it was

  Sim().ClearRequests();
  const ReadOutcome stopped =
      ReadTxSetup(Sim().Device(tx).address, info, ReadPolicy::kStopAtFirstFailure);
  EXPECT_EQ(stopped.failed, 1);
  // The first get fails and the other twelve are never sent.
  EXPECT_EQ(Ids(tx).size(), 1u);

  // A default set of faults makes the device answer normally again.
  Sim().SetFaults(tx, {});
  Sim().ClearRequests();
  RxSetupInfo rx;
  // Indexes 0 to kTx - 1 are transmitters, so kTx is the first receiver.
  EXPECT_TRUE(ReadRxSetup(Sim().Device(kTx).address, rx, ReadPolicy::kCarryOn).Ok());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(rx.deviceName.data())),
            Sim().Device(kTx).name);
}

TEST_F(SetupRecordTest, UpdateOrderOfEachFamilyAndStopAtTheFirstFailure) {
  // Selects every setting, so the lists below show the complete order.
  const auto all = [](SetupSetting) { return true; };
  TxSetupInfo tx;
  tx.baudrate = 9600;
  tx.downscaleHd = 2;
  ASSERT_FALSE(ApplyTxSetup(Sim().Device(0).address, tx, all).failed);
  // Order and repeats both count: 263 goes out twice and 257 three times.
  EXPECT_EQ(Ids(0), (std::vector<int32_t>{1, 261, 7, 5, 263, 263, 257, 257, 257, 3, 9, 29, 47}));
  EXPECT_EQ(Sim().Device(0).baudrate, 9600u);
  EXPECT_EQ(Sim().Device(0).downscaleHd, 2);

  RxSetupInfo rx;
  rx.osdMode = 2;
  const size_t r = kTx;
  ASSERT_FALSE(ApplyRxSetup(Sim().Device(r).address, rx, all).failed);
  // Receivers take 257 second and only once, and have 265 just before the closing 47.
  EXPECT_EQ(Ids(r), (std::vector<int32_t>{1, 257, 7, 5, 3, 9, 29, 265, 47}));
  EXPECT_EQ(Sim().Device(r).osdMode, 2);

  Sim().ClearRequests();
  DeviceFaults refuse;
  refuse.replyIdOverride = 0xFFFF;
  Sim().SetFaults(r, refuse);
  const ApplyOutcome failed = ApplyRxSetup(Sim().Device(r).address, rx, all);
  ASSERT_TRUE(failed.failed);
  // The very first setting is refused, so it is the one named, nothing counts as sent and only one
  // request reached the device.
  EXPECT_EQ(*failed.failed, SetupSetting::kDhcpEnable);
  EXPECT_TRUE(failed.sent.empty());
  EXPECT_EQ(Ids(r).size(), 1u);
}

}  // namespace
}  // namespace lumetra::devsim::testing
