// The list update against simulated devices: only differences go out, in row order, failures
// are logged and leave the registry as it was, and the rest is still sent.
#include "modes/list_update.h"
#include "discovery/registry.h"
#include "discovery/scan.h"
#include "protocol/broadcast_commands.h"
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
  rx[1].group = "12";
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

// A channel above 65535, a device identifier above 255 (one byte on the wire) or a value that
// is no number, as a stored or hand-edited mode file can hold: that field is not sent (never
// wrapped to fit) and is reported with the reason; the row's other fields still go out.
TEST_F(ListUpdateTest, ValuesTheDeviceCannotHoldAreRefusedNotWrapped) {
  Scan();
  const struct {
    const char* group;
    const char* deviceId;
    UpdateField refusedField;
    const char* why;
  } cases[] = {
      {"70000", "9", UpdateField::kGroupId, "groupId \"70000\" must be a number from 0 to 65535"},
      {"112", "300", UpdateField::kDeviceId, "deviceId \"300\" must be a number from 0 to 255"},
      {"113", "256", UpdateField::kDeviceId, "deviceId \"256\" must be a number from 0 to 255"},
      {"12abc", "19", UpdateField::kGroupId, "groupId \"12abc\" must be a number from 0 to 65535"},
      {"114", "", UpdateField::kDeviceId, "deviceId \"\" must be a number from 0 to 255"},
      {"115", "-1", UpdateField::kDeviceId, "deviceId \"-1\" must be a number from 0 to 255"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.group) + " / " + c.deviceId);
    std::vector<DeviceRow> rx = Rows(0);
    ASSERT_FALSE(rx.empty());
    const size_t device = SimIndex(rx[0]);
    const devsim::DeviceState before = Sim().Device(device);
    rx[0].group = c.group;
    rx[0].deviceId = c.deviceId;
    std::vector<std::pair<UpdateField, FieldOutcome>> outcomes;
    std::vector<std::string> reasons;
    ListUpdateOptions options;
    options.observer.field = [&](int, int, int, UpdateField f, FieldOutcome o) {
      outcomes.emplace_back(f, o);
    };
    options.observer.refused = [&](int, int, int, UpdateField f, const std::string& why) {
      EXPECT_EQ(f, c.refusedField);
      reasons.push_back(why);
    };
    Sim().ClearRequests();
    log_.Clear();
    UpdateDeviceLists({}, rx, options);
    EXPECT_EQ(reasons, std::vector<std::string>{c.why});
    EXPECT_TRUE(log_.Contains(std::string(c.why) + "; not sent")) << "the log says why";
    // The refused field failed; the other one was sent.
    const UpdateField other =
        c.refusedField == UpdateField::kGroupId ? UpdateField::kDeviceId : UpdateField::kGroupId;
    const std::vector<std::pair<UpdateField, FieldOutcome>> expected =
        c.refusedField == UpdateField::kGroupId
            ? std::vector<std::pair<UpdateField, FieldOutcome>>{{c.refusedField,
                                                                 FieldOutcome::kFailed},
                                                                {other, FieldOutcome::kSent}}
            : std::vector<std::pair<UpdateField, FieldOutcome>>{
                  {other, FieldOutcome::kSent}, {c.refusedField, FieldOutcome::kFailed}};
    EXPECT_EQ(outcomes, expected);
    const int refusedCommand = c.refusedField == UpdateField::kGroupId ? kCmdBroadcastSetGroupId
                                                                       : kCmdBroadcastSetDeviceId;
    for (const auto& r : Sim().Requests()) {
      EXPECT_NE(r.commandId, refusedCommand) << "the refused value went out";
    }
    // The device keeps its value for the refused field; the registry too.
    const devsim::DeviceState after = Sim().Device(device);
    if (c.refusedField == UpdateField::kGroupId) {
      EXPECT_EQ(after.groupId, before.groupId);
      EXPECT_EQ(std::to_string(after.deviceId), c.deviceId);
      EXPECT_EQ(Rows(0)[0].group, std::to_string(before.groupId));
    } else {
      EXPECT_EQ(after.deviceId, before.deviceId);
      EXPECT_EQ(std::to_string(after.groupId), c.group);
      EXPECT_EQ(Rows(0)[0].deviceId, std::to_string(before.deviceId));
    }
  }
  // A dry run reports the refusal too, and sends nothing.
  std::vector<DeviceRow> rx = Rows(0);
  rx[0].deviceId = "300";
  int refusals = 0;
  ListUpdateOptions dry;
  dry.dryRun = true;
  dry.observer.refused = [&](int, int, int, UpdateField, const std::string&) { ++refusals; };
  Sim().ClearRequests();
  UpdateDeviceLists({}, rx, dry);
  EXPECT_EQ(refusals, 1);
  for (const auto& r : Sim().Requests()) ADD_FAILURE() << "sent " << r.commandId;
}

}  // namespace
}  // namespace lumetra
