/*
 * Shapes arguments into request values and reply bytes into numbers for the unicast commands. The
 * sets end in SetBytes, where success means that the exchange succeeded, whatever the reply value
 * holds. The gets go through GetBytes, which runs the exchange and then applies the reply form;
 * the number readers decode from a local buffer, so a failure leaves the caller's output as it
 * was.
 */
#include "protocol/unicast_request.h"

#include <algorithm>
#include <array>
#include <vector>

#include "protocol/codec.h"
#include "protocol/command_types.h"

namespace lumetra::unicast {

int SetBytes(const Ipv4& device, int32_t id, std::span<const uint8_t> value) {
  return UnicastExchange(device, id, value);
}

// This is an equality test, not a truth test: 2 or -1 sends 0.
int SetFlag(const Ipv4& device, int32_t id, int argument) {
  const std::array<uint8_t, 1> v{static_cast<uint8_t>(argument == 1 ? 1 : 0)};
  return SetBytes(device, id, v);
}

int SetByte(const Ipv4& device, int32_t id, uint32_t argument) {
  const std::array<uint8_t, 1> v{static_cast<uint8_t>(argument)};
  return SetBytes(device, id, v);
}

int SetU16(const Ipv4& device, int32_t id, uint32_t argument) {
  std::array<uint8_t, 2> v;
  // The cast keeps the low 16 bits: 70000 becomes 4464, sent as 11 70.
  WriteU16(v.data(), static_cast<uint16_t>(argument));
  return SetBytes(device, id, v);
}

int SetU32(const Ipv4& device, int32_t id, uint32_t argument) {
  std::array<uint8_t, 4> v;
  WriteU32(v.data(), argument);
  return SetBytes(device, id, v);
}

int Action(const Ipv4& device, int32_t id) {
  return SetByte(device, id, 0);
}

int SetName(const Ipv4& device, int32_t id, std::span<const uint8_t> name) {
  DeviceName field;
  // A name over 32 bytes fails here, before anything is sent.
  if (!MakeNameField(name, field)) return -1;
  return SetBytes(device, id, field);
}

int GetBytes(const Ipv4& device, int32_t id, ReplyForm form, std::span<uint8_t> out,
             uint8_t request) {
  const std::array<uint8_t, 1> v{request};
  std::vector<uint8_t> reply;
  // A failed exchange returns before the reply is read, so `out` is not touched.
  if (UnicastExchange(device, id, v, &reply) != 0) return -1;
  return ReadReplyData(reply, form, out);
}

int GetByte(const Ipv4& device, int32_t id, ReplyForm form, int& out) {
  std::array<uint8_t, 1> b;
  if (GetBytes(device, id, form, b) != 0) return -1;
  out = b[0];
  return 0;
}

// Same single byte as the int overload, widened for callers that hold a uint16_t; the result is 0
// to 255.
int GetByte(const Ipv4& device, int32_t id, ReplyForm form, uint16_t& out) {
  std::array<uint8_t, 1> b;
  if (GetBytes(device, id, form, b) != 0) return -1;
  out = b[0];
  return 0;
}

int GetU16(const Ipv4& device, int32_t id, ReplyForm form, uint16_t& out, uint8_t request) {
  std::array<uint8_t, 2> b;
  if (GetBytes(device, id, form, b, request) != 0) return -1;
  // Reply bytes 01 2C give 300.
  out = ReadU16(b.data());
  return 0;
}

int GetU32(const Ipv4& device, int32_t id, ReplyForm form, uint32_t& out) {
  std::array<uint8_t, 4> b;
  if (GetBytes(device, id, form, b) != 0) return -1;
  out = ReadU32(b.data());
  return 0;
}

}  // namespace lumetra::unicast
