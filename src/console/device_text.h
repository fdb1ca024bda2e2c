// The texts the console shows for a device record (the core's row texts as wide text), and the
// way back from cell text to values.
#pragma once

#include <QString>
#include <string>

#include "discovery/device_info.h"

namespace lumetra {

// Twelve upper-case hexadecimal digits without separators.
QString MacText(const DeviceInfo& device);
// The name field up to its first zero byte (all 32 bytes when none is zero), decoded as UTF-8.
QString Utf8ToWide(const DeviceInfo& device);
// The name bytes as they stand (for log lines).
std::string NameBytes(const DeviceInfo& device);

// UTF-8 bytes of a text; logs "---n : %d, len:%d ---\n" (characters, bytes).
std::string WideToUtf8(const QString& text);

// A cell text read as a decimal integer (the core's DecimalValue).
int DecimalValue(const QString& text);

}  // namespace lumetra
