// The registry clear of a scan against readers on other threads (the console's monitor,
// lumetrad's snapshot): it takes the registry lock, so a reader never copies a list caught
// half way through being emptied, and a cleared list takes the same records again.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "discovery/registry.h"
#include "operations/scan_run.h"
#include "protocol/codec.h"
#include "support/process_reset.h"

namespace lumetra {
namespace {

constexpr int kRecordsPerList = 64;

// A full-length query reply of a device of `kind` with a distinct address per `n`.
CommandSet Reply(uint8_t kind, int n) {
  CommandSet r;
  r.commandId = kDeviceQueryReplyId;
  r.value.assign(kQueryReplyLength, 0);
  std::memcpy(r.value.data(), "dev", 3);
  r.value[32] = 10;
  r.value[34] = static_cast<uint8_t>(n >> 8);
  r.value[35] = static_cast<uint8_t>(n);
  WriteU16(r.value.data() + 38, static_cast<uint16_t>(n));
  r.value[40] = kind;
  r.value[44] = 0x02;
  r.value[48] = kind;
  r.value[49] = static_cast<uint8_t>(n);
  r.valueLength = kQueryReplyLength;
  r.hasValue = true;
  return r;
}

// Fills both lists; the number of records each took.
int Fill() {
  int added = 0;
  for (int n = 0; n < kRecordsPerList; ++n) {
    added += IptvAddDeviceInfo(Reply(kKindTx, n)) ? 1 : 0;
    added += IptvAddDeviceInfo(Reply(kKindRx, n)) ? 1 : 0;
  }
  return added;
}

TEST(RegistryClear, EmptiesBothListsAndTakesTheSameRecordsAgain) {
  ResetProcessStateForTests();
  ASSERT_EQ(Fill(), 2 * kRecordsPerList);
  ClearRegistry();
  for (const int tx : {1, 0}) {
    DeviceArray list;
    IptvGetDeviceArray(tx, &list);
    EXPECT_EQ(list.entryCount, 0);
    EXPECT_TRUE(list.items.empty());
  }
  // Nothing of the old lists is left to refuse a record as a duplicate.
  EXPECT_EQ(Fill(), 2 * kRecordsPerList);
}

// A reader copying the lists while they are filled and cleared over and over. With a clear
// that takes no lock it copies a list whose count still says 64 while its records are gone
// (and the sanitizer builds report the data race); with the lock every copy is whole.
TEST(RegistryClear, AReaderDuringTheClearNeverSeesAHalfClearedList) {
  ResetProcessStateForTests();
  std::atomic<bool> done{false};
  std::atomic<int> torn{0};
  std::atomic<long> reads{0};
  std::string firstTorn;
  std::thread reader([&] {
    while (!done.load()) {
      for (const int tx : {1, 0}) {
        DeviceArray copy;
        IptvGetDeviceArray(tx, &copy);
        reads.fetch_add(1);
        if (copy.entryCount != static_cast<int>(copy.items.size()) && torn.fetch_add(1) == 0) {
          firstTorn = "count " + std::to_string(copy.entryCount) + " with " +
                      std::to_string(copy.items.size()) + " records";
        }
      }
    }
  });
  int refused = 0;
  for (int round = 0; round < 2000; ++round) {
    refused += 2 * kRecordsPerList - Fill();
    ClearRegistry();
  }
  done = true;
  reader.join();
  EXPECT_GT(reads.load(), 0);
  EXPECT_EQ(torn.load(), 0) << firstTorn;
  EXPECT_EQ(refused, 0) << "records refused as duplicates of a cleared list";
}

}  // namespace
}  // namespace lumetra
