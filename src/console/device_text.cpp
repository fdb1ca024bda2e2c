#include "console/device_text.h"

#include <algorithm>
#include <climits>
#include <cstring>

#include "link/log.h"

namespace lumetra {

QString MacText(const DeviceInfo& device) {
  const uint8_t* m = device.macAddress;
  return QString::asprintf("%02X%02X%02X%02X%02X%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
}

std::string NameBytes(const DeviceInfo& device) {
  return std::string(device.name, strnlen(device.name, sizeof device.name));
}

QString Utf8ToWide(const DeviceInfo& device) {
  return QString::fromStdString(NameBytes(device));
}

std::string WideToUtf8(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  LogLine("---n : %d, len:%d ---\n", static_cast<int>(text.size()), static_cast<int>(bytes.size()));
  return bytes.toStdString();
}

DeviceName NameFieldFromUtf8(const std::string& utf8) {
  size_t length = std::min(utf8.size(), kDeviceNameSize);
  if (length < utf8.size()) {
    // Back up over continuation bytes (10xxxxxx) to the first byte of the character that
    // does not fit whole.
    while (length > 0 && (static_cast<uint8_t>(utf8[length]) & 0xC0) == 0x80) --length;
  }
  DeviceName field{};
  std::copy_n(utf8.begin(), length, field.begin());
  return field;
}

int DecimalValue(const QString& text) {
  int i = 0;
  const int n = static_cast<int>(text.size());
  while (i < n && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
  bool negative = false;
  if (i < n && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  long long value = 0;
  for (; i < n && text[i] >= u'0' && text[i] <= u'9'; ++i) {
    value = std::min<long long>(value * 10 + (text[i].unicode() - u'0'), 1LL + INT_MAX);
  }
  if (negative) value = -value;
  return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

}  // namespace lumetra
