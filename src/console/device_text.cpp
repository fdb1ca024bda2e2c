#include "console/device_text.h"

#include <cstring>

#include "link/log.h"
#include "modes/device_row.h"

namespace lumetra {

QString MacText(const DeviceInfo& device) {
  return QString::fromStdString(MacHex(device));
}

std::string NameBytes(const DeviceInfo& device) {
  return std::string(device.name, strnlen(device.name, sizeof device.name));
}

QString Utf8ToWide(const DeviceInfo& device) {
  return QString::fromStdString(DeviceNameText(device));
}

std::string WideToUtf8(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  LogLine("---n : %d, len:%d ---\n", static_cast<int>(text.size()), static_cast<int>(bytes.size()));
  return bytes.toStdString();
}

int DecimalValue(const QString& text) {
  return DecimalValue(std::string_view(text.toUtf8().toStdString()));
}

}  // namespace lumetra
