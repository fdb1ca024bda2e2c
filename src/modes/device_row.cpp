/*
 * Converts device records into rows of text, and text back into field values. DeviceRowsOf builds
 * its rows in list order through DeviceRowOf, which formats the numbers and the MAC address. In
 * the other direction, NameFieldFromUtf8 and DecimalValue report no errors: they shorten or clamp
 * what does not fit.
 */
#include "modes/device_row.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "discovery/device_text.h"
#include "discovery/utf8_text.h"
#include "link/log.h"

namespace lumetra {

std::string MacHex(const DeviceInfo& device) {
  const uint8_t* m = device.macAddress;
  // Twelve hex digits and the terminator.
  char text[13];
  std::snprintf(text, sizeof text, "%02X%02X%02X%02X%02X%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
  return text;
}

std::string DeviceNameText(const DeviceInfo& device) {
  return device.Name().Display();
}

DeviceRow DeviceRowOf(const DeviceInfo& device) {
  return {std::to_string(device.deviceId), DeviceText::FromField(device.name).Bytes(),
          std::to_string(device.groupId), MacHex(device)};
}

std::vector<DeviceRow> DeviceRowsOf(const DeviceArray& list) {
  std::vector<DeviceRow> rows;
  rows.reserve(list.items.size());
  for (const DeviceInfo& d : list.items) rows.push_back(DeviceRowOf(d));
  return rows;
}

std::string LoggedNameBytes(std::string_view utf8) {
  // Logs two different counts: "é" is one UTF-16 unit but two bytes.
  LogLine("---n : %d, len:%d ---\n", static_cast<int>(Utf16Length(utf8)),
          static_cast<int>(utf8.size()));
  return std::string(utf8);
}

DeviceName NameFieldFromUtf8(std::string_view utf8) {
  size_t length = std::min(utf8.size(), kDeviceNameSize);
  // Only a longer text has a byte at utf8[length] to look at. If the limit falls after two bytes
  // of a three-byte character, both are dropped.
  if (length < utf8.size()) {
    // Back up over continuation bytes (10xxxxxx) to the first byte of the character that
    // does not fit whole.
    while (length > 0 && (static_cast<uint8_t>(utf8[length]) & 0xC0) == 0x80) --length;
  }
  // Zero-filled, so a shorter name is padded with zeros; one that fills the field has no
  // terminator.
  DeviceName field{};
  std::copy_n(utf8.begin(), length, field.begin());
  return field;
}

// Skips leading whitespace, takes one optional sign and stops at the first non-digit: " -12ab"
// gives -12, and text without digits gives 0.
int DecimalValue(std::string_view text) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  long long value = 0;
  for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
    // Capping at INT_MAX + 1 at each digit keeps long inputs from overflowing, yet leaves room for
    // INT_MIN once negated. The final clamp brings a positive 2147483648 down to 2147483647.
    value = std::min<long long>(value * 10 + (text[i] - '0'), 1LL + INT_MAX);
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

}  // namespace lumetra
