// The texts the console shows for a device record, and the way back from cell text to values.
#pragma once

#include <QString>
#include <string>

#include "discovery/device_info.h"
#include "protocol/command_types.h"

namespace lumetra {

// Twelve upper-case hexadecimal digits without separators.
QString MacText(const DeviceInfo& device);
// The name field up to its first zero byte (all 32 bytes when none is zero), decoded as UTF-8.
QString Utf8ToWide(const DeviceInfo& device);
// The name bytes as they stand (for log lines).
std::string NameBytes(const DeviceInfo& device);

// UTF-8 bytes of a text; logs "---n : %d, len:%d ---\n" (characters, bytes).
std::string WideToUtf8(const QString& text);

// The 32-byte name field for UTF-8 text: at most 32 bytes, zero-padded. A longer text is cut
// after the last whole character that fits, so the field never ends in a broken character.
DeviceName NameFieldFromUtf8(const std::string& utf8);

// A cell text read as a decimal integer: leading blanks and a sign allowed, reading stops at
// the first non-digit, 0 when there is no number; saturates at the int range.
int DecimalValue(const QString& text);

}  // namespace lumetra
