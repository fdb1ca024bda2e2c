// Building blocks of the unicast catalogue: one request by TCP to a device address, with the
// request value in one of a few shapes and the reply data read in one of the reply forms.
// Every helper returns 0 on success and -1 on failure; a get writes its output only on success
// and fails when the reply value is shorter than the bytes it reads.
#pragma once

#include <cstdint>
#include <span>

#include "link/ipv4.h"
#include "protocol/command_request.h"

namespace lumetra::unicast {

// Sends the value as it stands; the reply value is not read.
int SetBytes(const Ipv4& device, int32_t id, std::span<const uint8_t> value);
// One byte: 1 when the argument is 1, otherwise 0.
int SetFlag(const Ipv4& device, int32_t id, int argument);
// One byte: the low byte of the argument.
int SetByte(const Ipv4& device, int32_t id, uint32_t argument);
// Two bytes big-endian: the low 16 bits of the argument.
int SetU16(const Ipv4& device, int32_t id, uint32_t argument);
// Four bytes big-endian.
int SetU32(const Ipv4& device, int32_t id, uint32_t argument);
// An action: the one-byte value 0.
int Action(const Ipv4& device, int32_t id);
// A name field: at most 32 bytes, zero-padded to 32; a longer name is refused (-1, not sent).
int SetName(const Ipv4& device, int32_t id, std::span<const uint8_t> name);

// Gets send the one-byte value `request` (0 for all but the bitrate query).
int GetBytes(const Ipv4& device, int32_t id, ReplyForm form, std::span<uint8_t> out,
             uint8_t request = 0);
// One data byte as a number.
int GetByte(const Ipv4& device, int32_t id, ReplyForm form, int& out);
int GetByte(const Ipv4& device, int32_t id, ReplyForm form, uint16_t& out);
// Two data bytes, big-endian.
int GetU16(const Ipv4& device, int32_t id, ReplyForm form, uint16_t& out, uint8_t request = 0);
// Four data bytes, big-endian.
int GetU32(const Ipv4& device, int32_t id, ReplyForm form, uint32_t& out);

}  // namespace lumetra::unicast
