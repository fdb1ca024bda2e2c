/*
 * Encodes commands as checksummed items and rebuilds reply items from received chunks. An item is
 * a start byte, a two-byte identifier, a two-byte length, a header checksum, the value and a value
 * checksum. AssembleReply is a state machine whose progress is kept between calls, separately for
 * TCP and UDP, so an item may arrive in several pieces. Calls for the same transport share that
 * state and must not overlap.
 */
#include "protocol/codec.h"

#include <algorithm>
#include <new>

namespace lumetra {
namespace {

ReplyAssembly& Assembly(bool tcp) {
  static ReplyAssembly tcpAssembly;
  static ReplyAssembly udpAssembly;
  return tcp ? tcpAssembly : udpAssembly;
}

// The sum is kept modulo 256: 0x80 + 0x90 = 0x110 gives 0x10.
uint8_t Sum(const uint8_t* p, size_t n) {
  unsigned s = 0;
  for (size_t i = 0; i < n; ++i) s += p[i];
  return static_cast<uint8_t>(s);
}

// A start byte counts only directly after 0x23 and then 0x29 or 0x2A. Both are looked up in the
// current chunk, at least three bytes into it.
bool IsReplyEnvelopeEnd(const uint8_t* data, int pos) {
  return pos >= 3 && data[pos - 2] == 0x23 && (data[pos - 1] == 0x29 || data[pos - 1] == 0x2A);
}

}  // namespace

uint16_t ReadU16(const uint8_t* p) {
  return static_cast<uint16_t>((p[0] << 8) | p[1]);
}
void WriteU16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v >> 8);
  p[1] = static_cast<uint8_t>(v);
}
// The bytes are widened to unsigned 32 bits first; shifting a promoted int by 24 could run into
// its sign bit.
uint32_t ReadU32(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
void WriteU32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

int EncodeCommandSet(const CommandSet& request, CommandStream& stream) {
  const int32_t l = request.valueLength;
  // valueLength may be smaller than the vector, in which case only that many bytes are sent; a
  // larger one would read past its end and is refused.
  if (l < 0 || l > kMaxValueLength || static_cast<size_t>(l) > request.value.size()) return 1;
  std::vector<uint8_t> out;
  try {
    out.resize(static_cast<size_t>(l) + kItemOverhead);
  } catch (const std::bad_alloc&) {
    return 1;
  }
  out[0] = kItemStart;
  WriteU16(&out[1], static_cast<uint16_t>(request.commandId & 0xFFFF));
  // The length field counts the value checksum too. Identifier 80 with value 01 05 gives length 3,
  // header checksum 0x50 + 0x03 = 0x53 and value checksum 0x06.
  WriteU16(&out[3], static_cast<uint16_t>(l + 1));
  out[5] = Sum(&out[1], 4);
  std::copy_n(request.value.begin(), l, out.begin() + 6);
  out[6 + static_cast<size_t>(l)] = Sum(request.value.data(), static_cast<size_t>(l));
  // `stream` is changed only here, after everything that can fail, so a return of 1 leaves its old
  // content.
  stream.data = std::move(out);
  stream.length = l + kItemOverhead;
  return 0;
}

void FreeCommandStream(CommandStream& stream) {
  stream.data.clear();
  stream.data.shrink_to_fit();
  stream.length = 0;
}

// Drops a partly received item but keeps staleLimit, which later calls still need.
void ResetReplyAssembly(bool tcp) {
  ReplyAssembly& a = Assembly(tcp);
  a.state = 0;
  a.headerCount = 0;
  a.valueBuffer.clear();
  a.valueBuffer.shrink_to_fit();
  a.hasBuffer = false;
  a.declaredLength = 0;
  a.valueCount = 0;
}

void IptvResetReceiveState(int staleLimitMs) {
  for (bool tcp : {true, false}) {
    Assembly(tcp) = ReplyAssembly{};
    // Set after the assignment above, which would otherwise overwrite it.
    Assembly(tcp).staleLimit = staleLimitMs;
  }
}

const ReplyAssembly& CurrentReplyAssembly(bool tcp) {
  return Assembly(tcp);
}

int AssembleReply(bool tcp, const uint8_t* data, int count, int idleMs, CommandSet& out,
                  int* consumed) {
  // Stays 0 when the call returns 0, although the chunk's bytes have then been taken into the
  // assembly.
  if (consumed) *consumed = 0;
  if (count < 0) return 0;
  ReplyAssembly& a = Assembly(tcp);
  // After a pause this long the rest of a started item is no longer expected, and new bytes must
  // not be appended to it.
  if (idleMs >= a.staleLimit) ResetReplyAssembly(tcp);

  int pos = 0;
  for (;;) {
    switch (a.state) {
      case 0:
        if (pos >= count) return 0;
        if (data[pos] == kItemStart && IsReplyEnvelopeEnd(data, pos)) a.state = 1;
        ++pos;
        break;
      case 1: {
        if (pos >= count) return 0;
        // Takes what is missing from the five header bytes or what the chunk has, whichever is
        // less: with 2 held and 10 available, 3 are copied.
        const int n = std::min(5 - a.headerCount, count - pos);
        std::copy_n(data + pos, n, a.header + a.headerCount);
        a.headerCount += n;
        pos += n;
        if (a.headerCount == 5) a.state = 2;
        break;
      }
      case 2:
        if (Sum(a.header, 4) == a.header[4]) {
          a.commandId = ReadU16(a.header);
          a.declaredLength = ReadU16(a.header + 2);
          bool allocated = false;
          // A correct length is at least 1 because of the checksum byte. Zero, like a failed
          // allocation, ends the item with kStatusEmpty.
          if (a.declaredLength != 0) {
            try {
              a.valueBuffer.assign(static_cast<size_t>(a.declaredLength), 0);
              allocated = true;
            } catch (const std::bad_alloc&) {
            }
          }
          if (allocated) {
            a.hasBuffer = true;
            a.valueCount = 0;
            a.state = 3;
          } else {
            out.status = kStatusEmpty;
            a.state = 5;
          }
        } else {
          out.commandId = kHeaderError;
          out.status = kStatusHeaderChecksum;
          a.state = 5;
        }
        break;
      case 3: {
        if (pos >= count) return 0;
        const int n = std::min(a.declaredLength - a.valueCount, count - pos);
        std::copy_n(data + pos, n, a.valueBuffer.begin() + a.valueCount);
        a.valueCount += n;
        pos += n;
        if (a.valueCount == a.declaredLength) {
          // The last byte is the checksum of those before it. A declared length of 1 means an
          // empty value, whose checksum must be 0.
          const size_t body = static_cast<size_t>(a.declaredLength - 1);
          if (Sum(a.valueBuffer.data(), body) == a.valueBuffer[body]) {
            a.state = 4;
          } else {
            out.status = kStatusValueChecksum;
            a.state = 5;
          }
        }
        break;
      }
      case 4:
        out.commandId = a.commandId;
        out.valueLength = a.declaredLength - 1;
        // Cuts off the checksum byte before the buffer is handed over: a declared length of 3
        // yields a two-byte value.
        a.valueBuffer.resize(static_cast<size_t>(out.valueLength));
        out.value = std::move(a.valueBuffer);
        out.hasValue = true;
        out.status = kStatusComplete;
        // Bytes after this item are left unread; the caller continues from this offset.
        if (consumed) *consumed = pos;
        ResetReplyAssembly(tcp);
        return 1;
      default:  // 5: the item failed
        // A failed item also returns 1, so callers must look at out.status. commandId is set only
        // for a header checksum error, to kHeaderError; otherwise it keeps what the caller had in
        // it.
        out.value.clear();
        out.hasValue = false;
        out.valueLength = 0;
        ResetReplyAssembly(tcp);
        if (consumed) *consumed = pos;
        return 1;
    }
  }
}

}  // namespace lumetra
