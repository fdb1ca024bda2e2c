// A site exported and imported back against simulated devices: an unchanged site is read and
// sent nothing, a channel changed since the export is sent back, a stop between devices leaves
// the rest alone.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "operations/site_export.h"
#include "operations/site_import.h"
#include "site/site_file.h"
#include "support/sim_network.h"

namespace lumetra {
namespace {

using operations::FoundSite;

class SiteRoundTripTest : public testing::SmallNetworkTest {
 protected:
  // The site file an export with the setup fields writes, read back as an import reads it.
  site::Site Exported() {
    FoundSite found = operations::ScanSite(0);
    EXPECT_EQ(found.devices.size(), static_cast<size_t>(kTx + kRx));
    Sim().ClearRequests();
    operations::ExportReads reads;
    reads.withSetup = true;
    reads.failed = [](const std::string& request, const std::string& target) {
      ADD_FAILURE() << request << " failed for " << target;
    };
    EXPECT_EQ(operations::ReadSiteSettings(found, reads), found.devices.size());
    EXPECT_EQ(operations::UnreadDevices(found), 0u);
    for (const auto& r : Sim().Requests()) readIds_.insert(r.commandId);
    std::string error;
    const auto site = site::ReadSiteFile(operations::ExportDocument(found, true).dump(), &error);
    EXPECT_TRUE(site.has_value()) << error;
    return site.value_or(site::Site{});
  }

  struct Imported {
    operations::ImportCounts counts;
    std::vector<operations::DeviceImport> devices;  // lines only: the pointers are the run's
  };
  // The import of `wanted` against a fresh scan, as lumetractl runs it.
  Imported Import(const site::Site& wanted, const std::function<bool()>& stop = {}) {
    FoundSite found = operations::ScanSite(0);
    const std::vector<ScannedDevice> scan = ScannedDevices();
    const operations::ImportPlan plan = operations::PlanImport(found, wanted, scan, false);
    const site::SiteComparison& comparison = plan.comparison;
    EXPECT_TRUE(comparison.missing.empty());
    EXPECT_TRUE(plan.contradictions.empty());
    EXPECT_FALSE(plan.refused.has_value());
    Sim().ClearRequests();
    Imported out;
    operations::ImportRun run;
    run.requestFailed = [](const std::string& request, const std::string& target) {
      ADD_FAILURE() << request << " failed for " << target;
    };
    run.problem = [](const std::string& message) { ADD_FAILURE() << message; };
    run.refused = [](const MacAddress&, const AddressRefusal&) { ADD_FAILURE() << "refused"; };
    run.stop = stop;
    run.done = [&](const operations::DeviceImport& r) { out.devices.push_back(r); };
    out.counts = operations::ImportDevices(found, comparison, scan, run);
    return out;
  }

  // Requests during the import that the export's reads did not send.
  std::vector<int32_t> RequestsBeyondReads() const {
    std::vector<int32_t> out;
    for (const auto& r : Sim().Requests()) {
      if (!readIds_.contains(r.commandId)) out.push_back(r.commandId);
    }
    return out;
  }

  static size_t IndexOf(const MacAddress& mac) {
    for (size_t i = 0; i < Sim().DeviceCount(); ++i) {
      if (Mac(i) == mac) return i;
    }
    return Sim().DeviceCount();
  }

  std::set<int32_t> readIds_;
};

TEST_F(SiteRoundTripTest, AnUnchangedSiteIsReadAndSentNothing) {
  const site::Site wanted = Exported();
  ASSERT_EQ(wanted.devices.size(), static_cast<size_t>(kTx + kRx));
  for (const site::SiteDevice& d : wanted.devices) {
    EXPECT_TRUE(d.address.has_value());
    EXPECT_FALSE(d.setup.empty()) << "the setup fields were exported";
  }
  const Imported imported = Import(wanted);
  EXPECT_EQ(imported.counts.done, wanted.devices.size());
  EXPECT_EQ(imported.counts.unchanged, wanted.devices.size());
  EXPECT_EQ(imported.counts.changed + imported.counts.failed, 0u);
  EXPECT_FALSE(Sim().Requests().empty()) << "each device's settings were read";
  EXPECT_EQ(RequestsBeyondReads(), std::vector<int32_t>{});
}

TEST_F(SiteRoundTripTest, AChannelChangedSinceTheExportIsSentBackAndNothingElse) {
  const site::Site wanted = Exported();
  const size_t rx = kTx + 1;  // the second receiver
  const uint16_t channel = Sim().Device(rx).groupId;
  Sim().UpdateDevice(rx, [&](devsim::DeviceState& d) { d.groupId = channel + 7; });

  const Imported imported = Import(wanted);
  EXPECT_EQ(imported.counts.changed, 1u);
  EXPECT_EQ(imported.counts.unchanged, wanted.devices.size() - 1);
  EXPECT_EQ(imported.counts.failed, 0u);
  EXPECT_EQ(Sim().Device(rx).groupId, channel);
  for (const operations::DeviceImport& r : imported.devices) {
    if (r.lines.empty()) continue;
    ASSERT_EQ(r.lines.size(), 1u);
    EXPECT_EQ(r.lines[0].group, "");
    EXPECT_EQ(r.lines[0].change.before, std::to_string(channel + 7));
    EXPECT_EQ(r.lines[0].change.after, std::to_string(channel));
    EXPECT_EQ(r.lines[0].outcome, operations::ImportOutcome::kSent);
  }
  // Only the changed receiver was sent anything beyond the reads.
  std::set<size_t> sentTo;
  for (const auto& r : Sim().Requests()) {
    if (!readIds_.contains(r.commandId)) sentTo.insert(r.device);
  }
  EXPECT_EQ(sentTo, std::set<size_t>{rx});
}

TEST_F(SiteRoundTripTest, AStopBetweenDevicesLeavesTheRestAlone) {
  const site::Site wanted = Exported();
  // Every device's channel moved: the first one in the file's order is sent back, then the stop.
  std::vector<uint16_t> channels;
  for (size_t i = 0; i < Sim().DeviceCount(); ++i) {
    channels.push_back(Sim().Device(i).groupId);
    Sim().UpdateDevice(i, [](devsim::DeviceState& d) { d.groupId += 3; });
  }
  int asked = 0;
  const Imported imported = Import(wanted, [&] { return ++asked > 1; });
  EXPECT_EQ(imported.counts.done, 1u);
  EXPECT_EQ(imported.counts.changed, 1u);
  const size_t first = IndexOf(wanted.devices.front().mac);
  ASSERT_LT(first, Sim().DeviceCount());
  for (size_t i = 0; i < Sim().DeviceCount(); ++i) {
    EXPECT_EQ(Sim().Device(i).groupId, i == first ? channels[i] : channels[i] + 3)
        << "device " << i;
  }
}

}  // namespace
}  // namespace lumetra
