// Coding of request items and reassembly of reply items.
#pragma once

#include <cstdint>
#include <vector>

namespace lumetra {

inline constexpr uint8_t kItemStart = 0x74;
inline constexpr int kItemOverhead = 7;
inline constexpr int kMaxValueLength = 65534;

// Result markers carried in a reply's commandId.
inline constexpr int32_t kNoReply = 0xFFFD;
inline constexpr int32_t kDeviceError = 0xFFFE;
inline constexpr int32_t kHeaderError = 0xFFFF;

// Reply status.
inline constexpr uint8_t kStatusComplete = 0;
inline constexpr uint8_t kStatusEmpty = 1;
inline constexpr uint8_t kStatusHeaderChecksum = 2;
inline constexpr uint8_t kStatusValueChecksum = 3;

// One request or reply item. A request's value is the bytes to send; a reply's value is
// handed to the caller (empty when the reply failed).
struct CommandSet {
  int32_t commandId = 0;
  std::vector<uint8_t> value;
  int32_t valueLength = 0;  // number of value bytes (a request sends value[0..valueLength))
  uint8_t status = 0;
  bool hasValue = false;  // a reply carried a value block (possibly of length 0)
};

// The coded bytes of one request item.
struct CommandStream {
  std::vector<uint8_t> data;
  int32_t length = 0;
};

// Codes a request item. 0 on success, 1 when the bytes cannot be allocated.
int EncodeCommandSet(const CommandSet& request, CommandStream& stream);
void FreeCommandStream(CommandStream& stream);

// Partial replies older than this are dropped by the reassembly, by default.
inline constexpr int kReplyStaleLimitMs = 2000;

// Reassembly state of one transport.
struct ReplyAssembly {
  int state = 0;
  uint8_t header[5] = {};
  int headerCount = 0;
  int32_t commandId = 0;
  std::vector<uint8_t> valueBuffer;
  bool hasBuffer = false;
  int declaredLength = 0;
  int valueCount = 0;
  int staleLimit = kReplyStaleLimitMs;
};

// Clears both assemblies and sets their stale limit.
void IptvResetReceiveState(int staleLimitMs);
// Resets one transport's assembly, keeping its stale limit, header bytes and identifier.
void ResetReplyAssembly(bool tcp);
// Read-only view for tests.
const ReplyAssembly& CurrentReplyAssembly(bool tcp);

// Feeds deciphered packet data to the transport's assembly. Returns 1 when an item ended
// (`out` filled), 0 when the data ended first. `consumed` receives the bytes used.
int AssembleReply(bool tcp, const uint8_t* data, int count, int idleMs, CommandSet& out,
                  int* consumed);

uint16_t ReadU16(const uint8_t* p);
void WriteU16(uint8_t* p, uint16_t v);
uint32_t ReadU32(const uint8_t* p);
void WriteU32(uint8_t* p, uint32_t v);

}  // namespace lumetra
