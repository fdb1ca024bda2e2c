// show and set: a setup page's reads and set operations, by unicast to one device.
#include "tool_fixture.h"

namespace lumetra::cli::testing {
namespace {

using Ids = std::vector<int32_t>;
using Keys = std::vector<std::string>;

// Reads all settings, changes them in one command and reads them again. The first reading is
// checked against the simulator's state, the second against the values given, and the device
// itself is looked at last.
TEST_F(ToolTest, ShowAndSetATransmitter) {
  const size_t dev = 0;
  const ToolRun show = Run({"--json", "show", Ip(dev), "--tx"});
  ASSERT_EQ(show.exitCode, 0) << show.err;
  EXPECT_EQ(show.err, "");
  // Every get of the Tx setup page, in its order.
  EXPECT_EQ(RequestIds(dev, true), (Ids{31, 21, 25, 19, 23, 265, 265, 265, 267, 269, 27, 271, 49}));
  const JsonValue before = ParseJson(show.out);
  // The comparison covers the order of the members as well as their names. Seventeen members
  // besides kind come from thirteen requests, so some replies fill more than one.
  EXPECT_EQ(before.Keys(), (Keys{"kind", "name", "dhcp", "ip", "mask", "gateway", "channel",
                                 "baudrate", "fHdKBitrate", "hdKBitrate", "sdKBitrate",
                                 "outputPath", "downscaleFullHd", "downscaleHd", "mac",
                                 "txFirmwareVersion", "encoderFirmwareVersion", "streamingMode"}));
  devsim::DeviceState s = Device(dev);
  EXPECT_EQ(before["kind"].Str(), "tx");
  EXPECT_EQ(before["name"].Str(), s.name);
  EXPECT_EQ(before["dhcp"].Bool(), s.dhcp);
  EXPECT_EQ(before["ip"].Str(), FormatIpv4(s.ip));
  EXPECT_EQ(before["mask"].Str(), FormatIpv4(s.mask));
  EXPECT_EQ(before["gateway"].Str(), FormatIpv4(s.gateway));
  EXPECT_EQ(before["channel"].Int(), s.groupId);
  EXPECT_EQ(before["baudrate"].Int(), s.baudrate);
  EXPECT_EQ(before["fHdKBitrate"].Int(), s.bitrates[0]);
  EXPECT_EQ(before["hdKBitrate"].Int(), s.bitrates[1]);
  EXPECT_EQ(before["sdKBitrate"].Int(), s.bitrates[2]);
  EXPECT_EQ(before["outputPath"].Int(), s.outputPath);
  EXPECT_EQ(before["downscaleFullHd"].Int(), s.downscaleFullHd);
  EXPECT_EQ(before["downscaleHd"].Int(), s.downscaleHd);
  EXPECT_EQ(before["mac"].Str(), FormatMac(s.mac));
  EXPECT_EQ(before["txFirmwareVersion"].Str(), s.txVersion);
  EXPECT_EQ(before["encoderFirmwareVersion"].Str(), s.encoderVersion);
  // The streaming mode is reported as the number 1 or 0, whereas dhcp above is a JSON boolean.
  EXPECT_EQ(before["streamingMode"].Int(), s.multicast ? 1 : 0);

  // Given out of order; sent in the page's Update order, the address record completed from
  // the device's own.
  Sim().ClearRequests();
  const ToolRun set =
      Run({"set", "--yes", Ip(dev), "--tx", "streamingMode=1", "deviceName=Lobby",
           "gateway=127.0.0.254", "sdKBitrate=2500", "hdKBitrate=5000", "fHdKBitrate=8000",
           "downscaleHd=2", "downscaleFullHd=1", "groupId=9", "baudrate=9600", "outputPath=2",
           "dhcpEnable=1", "macAddress=02:11:aa:bb:cc:dd", "--time", "0"});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  // The leading 25 is one of the reads that show sent. It has to come before the writes: only the
  // gateway and the DHCP switch were given, while the address request also carries the IP address
  // and mask, which are taken from this reply.
  EXPECT_EQ(RequestIds(dev, true), (Ids{25, 1, 261, 7, 5, 263, 263, 257, 257, 257, 3, 9, 29, 47}));

  const ToolRun again = Run({"--json", "show", Ip(dev), "--tx"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  const JsonValue after = ParseJson(again.out);
  EXPECT_EQ(after["name"].Str(), "Lobby");
  EXPECT_TRUE(after["dhcp"].Bool());
  // Address and mask must survive a command that named neither. Sending the record with only the
  // given fields filled in would lose them.
  EXPECT_EQ(after["ip"].Str(), before["ip"].Str());
  EXPECT_EQ(after["mask"].Str(), before["mask"].Str());
  EXPECT_EQ(after["gateway"].Str(), "127.0.0.254");
  EXPECT_EQ(after["channel"].Int(), 9);
  EXPECT_EQ(after["baudrate"].Int(), 9600);
  EXPECT_EQ(after["fHdKBitrate"].Int(), 8000);
  EXPECT_EQ(after["hdKBitrate"].Int(), 5000);
  EXPECT_EQ(after["sdKBitrate"].Int(), 2500);
  EXPECT_EQ(after["outputPath"].Int(), 2);
  EXPECT_EQ(after["downscaleFullHd"].Int(), 1);
  EXPECT_EQ(after["downscaleHd"].Int(), 2);
  // Given in lower case with colons, shown as twelve upper-case digits without them.
  EXPECT_EQ(after["mac"].Str(), "0211AABBCCDD");
  EXPECT_EQ(after["streamingMode"].Int(), 1);
  // The earlier s is a copy from before the change, so the state is fetched again. Looking at the
  // device itself shows that the values arrived there, and not only in the tool's own output.
  s = Device(dev);
  EXPECT_EQ(s.name, "Lobby");
  EXPECT_EQ(s.groupId, 9);
  EXPECT_EQ(Device(1).name, Sim().FactoryState(1).name) << "the other transmitter is untouched";

  const ToolRun table = Run({"show", Ip(dev), "--tx"});
  ASSERT_EQ(table.exitCode, 0) << table.err;
  // The leading newline ties the label to the start of a line, and the spaces are part of the
  // match, so a different column width fails here. The table writes "on" where the JSON has true.
  EXPECT_NE(table.out.find("\ngateway                 127.0.0.254"), std::string::npos)
      << table.out;
  EXPECT_NE(table.out.find("\ndhcp                    on"), std::string::npos) << table.out;
  EXPECT_NE(table.out.find("Disable Loopthrough Output"), std::string::npos) << table.out;
}

TEST_F(ToolTest, ShowAndSetAReceiver) {
  // Devices 0 and 1 are the transmitters, so 3 is the second receiver.
  const size_t dev = 3;
  const ToolRun show = Run({"--json", "show", Ip(dev), "--rx"});
  ASSERT_EQ(show.exitCode, 0) << show.err;
  // Request numbers must be read together with the device family: 265 is among the transmitter's
  // reads above, yet here it is sent by the receiver's set below.
  EXPECT_EQ(RequestIds(dev, true), (Ids{21, 25, 19, 23, 261, 27, 31, 263, 267, 269, 49}));
  const JsonValue before = ParseJson(show.out);
  EXPECT_EQ(before.Keys(),
            (Keys{"kind", "dhcp", "ip", "mask", "gateway", "channel", "baudrate", "screenMode",
                  "mac", "name", "txIp", "osdMode", "rxFirmwareVersion", "streamingMode"}));
  const devsim::DeviceState s = Device(dev);
  EXPECT_EQ(before["kind"].Str(), "rx");
  EXPECT_EQ(before["name"].Str(), s.name);
  EXPECT_EQ(before["screenMode"].Int(), s.screenOn ? 1 : 0);
  EXPECT_EQ(before["osdMode"].Int(), s.osdMode);
  EXPECT_EQ(before["rxFirmwareVersion"].Str(), s.rxVersion);
  EXPECT_EQ(before["mac"].Str(), FormatMac(s.mac));

  Sim().ClearRequests();
  // The settings are again out of order. The name contains a space and a two-byte UTF-8 character,
  // and must come back unchanged as one argument.
  const ToolRun set = Run({"--json", "set", "--yes", Ip(dev), "--rx", "osdMode=2", "screenMode=0",
                           "groupId=4", "deviceName=Hall \xC3\x9C", "ip=127.0.9.3",
                           "streamingMode=1", "baudrate=57600", "--time", "0"});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  EXPECT_EQ(RequestIds(dev, true), (Ids{25, 257, 7, 5, 3, 29, 265, 47}));
  const JsonValue report = ParseJson(set.out);
  EXPECT_EQ(report["kind"].Str(), "rx");
  // Seven settings are reported although eight requests went out, because the leading 25 only
  // reads the address record. Without it the order is 257, 7, 5, 3, 29, 265, 47, so index 3 is
  // request 3, the address change.
  ASSERT_EQ(report["applied"].Array().size(), 7u);
  EXPECT_EQ(report["applied"].Array()[3]["request"].Str(), "IptvRxSetIpSetup");
  EXPECT_EQ(report["applied"].Array()[3]["fields"].Array()[0].Str(), "ip");
  // The member is left out on success, so a script can test for its presence. The next test shows
  // it filled.
  EXPECT_FALSE(report.Has("failed"));

  const ToolRun again = Run({"--json", "show", Ip(dev), "--rx"});
  ASSERT_EQ(again.exitCode, 0) << again.err;
  const JsonValue after = ParseJson(again.out);
  EXPECT_EQ(after["osdMode"].Int(), 2);
  EXPECT_EQ(after["screenMode"].Int(), 0);
  EXPECT_EQ(after["channel"].Int(), 4);
  EXPECT_EQ(after["name"].Str(), "Hall \xC3\x9C");
  EXPECT_EQ(after["ip"].Str(), "127.0.9.3");
  // Only the address was given; mask and DHCP were sent along in the same record and must keep
  // their old values.
  EXPECT_EQ(after["mask"].Str(), before["mask"].Str());
  EXPECT_EQ(after["streamingMode"].Int(), 1);
  EXPECT_EQ(after["baudrate"].Int(), 57600);
  EXPECT_EQ(after["dhcp"].Bool(), before["dhcp"].Bool());
}

// A refused set ends the run: later settings are not sent.
TEST_F(ToolTest, SetStopsAtTheFirstFailingRequest) {
  devsim::DeviceFaults refuse;
  refuse.replyIdOverride = 0xFFFE;  // the device's error identifier
  // The fault stays set for both runs below, so each request that device 0 answers looks refused.
  Sim().SetFaults(0, refuse);
  const ToolRun run = Run({"set", Ip(0), "--tx", "deviceName=Never", "groupId=3", "--time", "0"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.err, "lumetractl: IptvTxSetGroup refused by " + Ip(0) + " (error reply)\n");
  // The name comes first on the command line, but the group request goes first in the update
  // order, is refused, and ends the run before the name is sent. No address field was given, so no
  // 25 precedes it.
  EXPECT_EQ(RequestIds(0, true), (Ids{5}));

  const ToolRun json = Run({"--json", "set", Ip(0), "--tx", "deviceName=Never", "--time", "0"});
  EXPECT_EQ(json.exitCode, 1);
  // With the name alone, the report must give the name request, which shows that it follows the
  // request that failed. The report is written to standard output even though the exit status is
  // 1.
  EXPECT_EQ(ParseJson(json.out)["failed"].Str(), "IptvTxSetName");
}

}  // namespace
}  // namespace lumetra::cli::testing
