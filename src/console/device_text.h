// The texts the console shows for a device record (the core's row texts as wide text), and the
// way back from cell text to values. Device text is shown as its display text
// (discovery/device_text.h); widgets show it as plain text.
#pragma once

#include <QString>
#include <span>
#include <string>

#include "discovery/device_info.h"

namespace lumetra {

// Twelve upper-case hexadecimal digits without separators.
QString MacText(const DeviceInfo& device);
// The record's name as shown: its display text (DeviceInfo::Name) as wide text.
QString Utf8ToWide(const DeviceInfo& device);
// A name or version field as shown: the display text of its bytes up to the first zero byte.
QString FieldText(std::span<const uint8_t> field);
// The name bytes as they stand (for log lines, which escape them).
std::string NameBytes(const DeviceInfo& device);

// UTF-8 bytes of a text; logs "---n : %d, len:%d ---\n" (characters, bytes).
std::string WideToUtf8(const QString& text);

// A cell text read as a decimal integer (the core's DecimalValue).
int DecimalValue(const QString& text);

}  // namespace lumetra
