// Misbehaviour that can be switched on per device, and the reply packets it produces.
#pragma once

#include <cstdint>
#include <vector>

#include "link/ipv4.h"

namespace lumetra::devsim {

struct DeviceFaults {
  bool silent = false;             // never answers anything
  int delayMs = 0;                 // answers after this delay (without blocking other devices)
  int replyIdOverride = 0;         // 0 = normal; 0xFFFE or 0xFFFF = answer with that identifier
  bool badHeaderChecksum = false;  // reply item's header checksum off by one
  bool badValueChecksum = false;   // reply item's value checksum off by one
  bool staleItemFirst = false;     // first an item with identifier request id + 20, then the answer
  bool splitReply = false;         // the reply plaintext goes in two packets
  bool duplicateReply = false;     // the answer is sent twice
  bool replyFromOtherAddress = false;  // TCP reply comes from device ip + 100 in the last octet
  int trailingBytes = 0;  // this many bytes (1..15) of junk follow each enciphered packet
  int dropEveryNth = 0;   // every n-th answer of the device is not sent (0 = none)
  // Firmware and scan faults.
  int refuseChunkIndex = -1;            // refuse chunk k (0-based) ...
  uint8_t refuseCode = 0;               // ... with this status code (240..243, 255)
  int statusAnswersBeforeSilence = -1;  // stop answering command 39 after n answers (-1 = never)
  bool upgradeFails = false;            // status query ends with 3 instead of 2
  bool nameChangesEachQuery = false;    // the query reply name changes every query
  int queryReplyLength = 52;            // length of the query reply value
  int reportedKind = -1;                // -1 = real kind; else this kind byte in the query reply
  bool upgradeNeverEnds = false;        // status query answers 1 (in progress) for ever
};

// One reply item before coding.
struct ReplyItem {
  uint16_t commandId = 0;
  std::vector<uint8_t> value;
};

// The plaintext packets of one answer in sending order, each zero-padded to whole 16-byte
// blocks: the reply envelope (device address, device port bytes of the transport) and the
// item, shaped by the identifier, checksum, stale-item, split and duplicate faults.
std::vector<std::vector<uint8_t>> ReplyPlaintexts(const Ipv4& deviceAddress, bool tcp,
                                                  int32_t requestId, const ReplyItem& reply,
                                                  const DeviceFaults& faults);

// Appends the trailing-bytes fault (a partial cipher block) to an enciphered packet.
void AddTrailingBytes(std::vector<uint8_t>& packet, const DeviceFaults& faults);

// Whether the answer with this running number (1, 2, ...) of the device is dropped.
bool DropsAnswer(int answerNumber, const DeviceFaults& faults);

// The source of a TCP reply connection: the device address, or with the fault the address
// 100 further in the last octet (wrapped).
Ipv4 ReplySource(const Ipv4& deviceAddress, const DeviceFaults& faults);

}  // namespace lumetra::devsim
