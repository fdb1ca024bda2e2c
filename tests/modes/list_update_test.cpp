// The list update against simulated devices: only differences go out, in row order, failures
// are logged and leave the registry as it was, and the rest is still sent.
#include "modes/list_update.h"
#include "discovery/registry.h"
#include "discovery/scan.h"
#include "support/sim_network.h"

namespace lumetra {
namespace {

class ListUpdateTest : public testing::SmallNetworkTest {
 protected:
  void Scan() {
    IptvCreateDeviceInfoDb();
    IptvClearDeviceArray(0);
    IptvClearDeviceArray(1);
    IptvScanDevices(2, 0);
  }
  static std::vector<DeviceRow> Rows(int tx) {
    DeviceArray list;
    IptvGetDeviceArray(tx, &list);
    return DeviceRowsOf(list);
  }
  // The simulated device a row names.
  size_t SimIndex(const DeviceRow& row) {
    for (size_t i = 0; i < Sim().DeviceCount(); ++i) {
      DeviceInfo d;
      const MacAddress mac = Sim().Device(i).mac;
      std::copy(mac.begin(), mac.end(), d.macAddress);
      if (MacHex(d) == row.mac) return i;
    }
    ADD_FAILURE() << row.mac;
    return 0;
  }
};

TEST_F(ListUpdateTest, SendsDifferencesInOrderAndCarriesOnAfterAFailure) {
  Scan();
  std::vector<DeviceRow> tx = Rows(1), rx = Rows(0);
  ASSERT_EQ(tx.size(), size_t{kTx});
  ASSERT_EQ(rx.size(), size_t{kRx});

  // Nothing edited: nothing sent, one "000000" line per Tx row.
  Sim().ClearRequests();
  log_.Clear();
  UpdateDeviceLists(tx, rx);
  for (const auto& r : Sim().Requests()) ADD_FAILURE() << "sent " << r.commandId;
  EXPECT_EQ(log_.Count("000000 i :"), kTx);

  // A new name for a transmitter; channel and id for a receiver that refuses everything.
  tx[0].name = "Stage Left";
  rx[1].group = " 12abc";  // read as 12
  rx[1].deviceId = "77";
  const size_t refusing = SimIndex(rx[1]);
  devsim::DeviceFaults faults;
  faults.replyIdOverride = 0xFFFF;
  Sim().SetFaults(refusing, faults);

  std::vector<std::string> seen;
  ListUpdateOptions options;
  options.observer.field = [&](int t, int row, int, UpdateField f, FieldOutcome o) {
    seen.push_back(std::to_string(t) + ":" + std::to_string(row) + ":" +
                   std::to_string(static_cast<int>(f)) + ":" + std::to_string(static_cast<int>(o)));
  };
  Sim().ClearRequests();
  UpdateDeviceLists(tx, rx, options);
  EXPECT_EQ(seen, (std::vector<std::string>{"1:0:0:0", "0:1:1:1", "0:1:2:1"}));
  EXPECT_TRUE(log_.Contains("IptvRxSetGroupId error!!!\n"));
  EXPECT_TRUE(log_.Contains("IptvRxSetDeviceId error!!!\n"));
  EXPECT_EQ(Sim().Device(SimIndex(tx[0])).name, "Stage Left");

  // The registry holds the sent name and keeps the refused values.
  EXPECT_EQ(Rows(1)[0].name, "Stage Left");
  EXPECT_NE(Rows(0)[1].group, "12");
  EXPECT_NE(Rows(0)[1].deviceId, "77");
}

TEST_F(ListUpdateTest, NamesAsShownStayAndOthersGoBackAsTheirBytes) {
  const std::string hostile = "\x1B[2J<b>\xFF";
  Sim().UpdateDevice(0, [&](devsim::DeviceState& d) { d.name = hostile; });
  Scan();
  std::vector<DeviceRow> tx = Rows(1);
  size_t row = 0;
  while (row < tx.size() && SimIndex(tx[row]) != 0) ++row;
  ASSERT_LT(row, tx.size());
  EXPECT_EQ(tx[row].name, hostile);  // a row holds the device's own bytes

  // The row shows the name as lists do, or holds the device's very bytes: nothing is sent.
  for (const std::string& name : {std::string("\xEF\xBF\xBD[2J<b>\xEF\xBF\xBD"), hostile}) {
    tx[row].name = name;
    Sim().ClearRequests();
    UpdateDeviceLists(tx, {}, {});
    for (const auto& r : Sim().Requests()) ADD_FAILURE() << "sent " << r.commandId;
  }
  // Another device's bytes (a file's nameHex) go to the device byte for byte.
  const std::string other = "x\ty\xFE";
  tx[row].name = other;
  UpdateDeviceLists(tx, {}, {});
  EXPECT_EQ(Sim().Device(0).name, other);
}

}  // namespace
}  // namespace lumetra
