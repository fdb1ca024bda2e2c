/*
 * Pins the exact wording an operator sees during and after a firmware upgrade. A ProgressLabel
 * keeps state between Next calls, so the order and number of calls matter, while UpgradeResultText
 * and UpgradeFailure are checked purely by their arguments. The first gives a short sentence for a
 * code; the second adds the position, address or status call that the failure concerns.
 */
#include <gtest/gtest.h>

#include <string>

#include "upgrade/upgrade_status.h"
#include "upgrade/upgrade_texts.h"

namespace lumetra {
namespace {

TEST(ProgressLabel, UploadingShowsTheChunkPosition) {
  ProgressLabel label(kTxDialogDots);
  EXPECT_EQ(label.Next(kUpgradeUploading, 0), "Uploading - (0 Byte)");
  EXPECT_EQ(label.Next(kUpgradeUploading, 8192), "Uploading - (8192 Byte)");
  // An end status, good or bad, blanks the label even though a position is still passed.
  EXPECT_EQ(label.Next(kUpgradeSucceeded, 8192), "");
  EXPECT_EQ(label.Next(kWrongUploadPosition, 8192), "");
}

// The dots grow by one per tick up to the dialog's limit, then start again without dots.
TEST(ProgressLabel, UpgradingDotsCycleAsInEachDialog) {
  for (const int maxDots : {kTxDialogDots, kRxDialogDots}) {
    ProgressLabel label(maxDots);
    for (int round = 0; round < 2; ++round) {
      // One round is maxDots + 1 ticks, because the bare text counts too: a limit of 3 would give
      // 0, 1, 2, 3 dots. The second round proves the wrap back to none.
      for (int n = 0; n <= maxDots; ++n) {
        EXPECT_EQ(label.Next(kUpgradeInProgress, 0), "Upgrading" + std::string(n, '.'))
            << maxDots << " dots, tick " << n;
      }
    }
  }
}

TEST(UpgradeTexts, ResultTextAndFailureNameTheOutcome) {
  EXPECT_EQ(UpgradeResultText(kUpgradeSucceeded), "Firmware Upgrade Is Success!");
  EXPECT_EQ(UpgradeResultText(kUpgradeFailed), "Firmware Upgrade Is Failed!");
  EXPECT_EQ(UpgradeResultText(kUploadFailed), "Firmware Upload Is Failed!");
  EXPECT_EQ(UpgradeResultText(kNoResponse), "No Response From Target System!");
  EXPECT_EQ(UpgradeResultText(kWrongUploadPosition), "Wrong Upload Position!");
  EXPECT_EQ(UpgradeResultText(kTargetMemoryFailed), "Target Device Memory Allocation Is Failed!");
  // A code without its own sentence keeps its number in the text.
  EXPECT_EQ(UpgradeResultText(7), "Unknown Upgrade Result (code 7)");
  EXPECT_EQ(UpgradeResultText(kUpgradeStopped), "Firmware Upgrade Is Stopped!");
  EXPECT_EQ(UpgradeResultText(kUpgradeNotFinished), "Firmware Upgrade Did Not Finish In Time!");

  const Ipv4 ip = {127, 0, 1, 1};
  // An empty string means there is no failure to report.
  EXPECT_EQ(UpgradeFailure(kUpgradeSucceeded, 0, ip, "IptvTxGetUpgradeStatus"), "");
  EXPECT_EQ(UpgradeFailure(kUploadFailed, 8192, ip, "IptvTxGetUpgradeStatus"),
            "no answer to firmware chunk (command 37) at position 8192 from 127.0.1.1");
  // The position is passed here too but left out, since the unanswered call is the status query,
  // named by the last argument.
  EXPECT_EQ(UpgradeFailure(kNoResponse, 8192, ip, "IptvRxGetUpgradeStatus"),
            "no answer to IptvRxGetUpgradeStatus from 127.0.1.1");
  // A refusal is an answer, so the text carries the numeric code and then the UpgradeResultText
  // sentence for it.
  EXPECT_EQ(UpgradeFailure(kWrongUploadPosition, 8192, ip, "IptvTxGetUpgradeStatus"),
            "firmware chunk (command 37) at position 8192 refused by 127.0.1.1 with code 242: "
            "Wrong Upload Position!");
  EXPECT_EQ(UpgradeFailure(kUpgradeFailed, 8192, ip, "IptvTxGetUpgradeStatus"),
            "127.0.1.1 reported that the upgrade failed");
  EXPECT_EQ(UpgradeFailure(kUpgradeNotFinished, 8192, ip, "IptvTxGetUpgradeStatus"),
            "127.0.1.1 still reported no end of the upgrade when the console stopped following "
            "it with IptvTxGetUpgradeStatus");
}

}  // namespace
}  // namespace lumetra
