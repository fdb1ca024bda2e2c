/*
 * Draws at random which single misbehaviour, if any, a simulated device gets. A weighted table
 * pairs each fault's name with a function that sets the matching fields of a fresh DeviceFaults.
 * The draw first decides between healthy and faulty, then picks a row by weight and runs its
 * function. All randomness comes from the caller's generator, so its state decides the profile.
 */
#include "bench/soak_faults.h"

#include <functional>
#include <vector>

namespace lumetra::bench {
namespace {

using devsim::DeviceFaults;

struct FaultKind {
  const char* name;
  int weight;
  std::function<void(DeviceFaults&, std::mt19937&)> apply;
};

// Both ends are included, so a range over an array must stop at its size minus one; low must not
// exceed high.
int Between(std::mt19937& rng, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(rng);
}

// Built on the first call and kept for the program's life, so the returned reference stays valid.
const std::vector<FaultKind>& Kinds() {
  static const std::vector<FaultKind> kinds = {
      {"delay", 4,
       [](DeviceFaults& f, std::mt19937& r) { f.delayMs = Between(r, 20, kMaxFaultDelayMs); }},
      {"error 0xFFFE", 3, [](DeviceFaults& f, std::mt19937&) { f.replyIdOverride = 0xFFFE; }},
      {"error 0xFFFF", 3, [](DeviceFaults& f, std::mt19937&) { f.replyIdOverride = 0xFFFF; }},
      {"bad header checksum", 3,
       [](DeviceFaults& f, std::mt19937&) { f.badHeaderChecksum = true; }},
      {"bad value checksum", 1, [](DeviceFaults& f, std::mt19937&) { f.badValueChecksum = true; }},
      {"stale item first", 4, [](DeviceFaults& f, std::mt19937&) { f.staleItemFirst = true; }},
      {"split reply", 4, [](DeviceFaults& f, std::mt19937&) { f.splitReply = true; }},
      {"duplicate reply", 3, [](DeviceFaults& f, std::mt19937&) { f.duplicateReply = true; }},
      {"junk after the blocks", 3,
       [](DeviceFaults& f, std::mt19937& r) { f.trailingBytes = Between(r, 1, 15); }},
      {"drops answers", 1,
       [](DeviceFaults& f, std::mt19937& r) { f.dropEveryNth = Between(r, 3, 6); }},
      {"silent", 1, [](DeviceFaults& f, std::mt19937&) { f.silent = true; }},
      {"reply from another address", 1,
       [](DeviceFaults& f, std::mt19937&) { f.replyFromOtherAddress = true; }},
      {"refuses a chunk", 3,
       [](DeviceFaults& f, std::mt19937& r) {
         // Adding or removing a code means changing the upper index 4 below as well.
         static const uint8_t codes[] = {240, 241, 242, 243, 255};
         f.refuseChunkIndex = Between(r, 0, 2);
         f.refuseCode = codes[Between(r, 0, 4)];
       }},
      {"upgrade fails", 3, [](DeviceFaults& f, std::mt19937&) { f.upgradeFails = true; }},
      {"status query falls silent", 1,
       [](DeviceFaults& f, std::mt19937& r) { f.statusAnswersBeforeSilence = Between(r, 0, 1); }},
      {"name changes each query", 3,
       [](DeviceFaults& f, std::mt19937&) { f.nameChangesEachQuery = true; }},
      {"short query reply", 2,
       [](DeviceFaults& f, std::mt19937& r) { f.queryReplyLength = Between(r, 0, 50); }},
      {"unknown kind in query reply", 2,
       [](DeviceFaults& f, std::mt19937&) { f.reportedKind = 7; }},
  };
  return kinds;
}

}  // namespace

FaultProfile DrawFaultProfile(std::mt19937& rng, int faultyPercent) {
  // The roll is 0 to 99, so 0 percent is always healthy and 100 percent never is.
  if (Between(rng, 0, 99) >= faultyPercent) return {"healthy", {}};
  int total = 0;
  for (const FaultKind& k : Kinds()) total += k.weight;
  int pick = Between(rng, 0, total - 1);
  for (const FaultKind& k : Kinds()) {
    // Walks the weights as adjacent ranges: a pick of 5 passes "delay" (weight 4), becomes 1 and
    // lands in "error 0xFFFE" (weight 3).
    if (pick < k.weight) {
      FaultProfile p{k.name, {}};
      k.apply(p.faults, rng);
      return p;
    }
    pick -= k.weight;
  }
  // Not reached while the weights are positive, since pick starts below their total.
  return {"healthy", {}};
}

}  // namespace lumetra::bench
