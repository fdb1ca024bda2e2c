/*
 * Converts between the core's UTF-8 strings and the QString texts of the widgets, leaving the
 * rules for names, addresses and numbers to the core.
 */
#include "console/device_text.h"

#include "link/log.h"
#include "modes/device_row.h"

namespace lumetra {

QString MacText(const DeviceInfo& device) {
  return QString::fromStdString(MacHex(device));
}

std::string NameBytes(const DeviceInfo& device) {
  return device.Name().Bytes();
}

QString Utf8ToWide(const DeviceInfo& device) {
  return QString::fromStdString(DeviceNameText(device));
}

QString FieldText(std::span<const uint8_t> field) {
  return QString::fromStdString(DeviceText::FromField(field).Display());
}

std::string WideToUtf8(const QString& text) {
  const QByteArray bytes = text.toUtf8();
  LogLine("---n : %d, len:%d ---\n", static_cast<int>(text.size()), static_cast<int>(bytes.size()));
  return bytes.toStdString();
}

int DecimalValue(const QString& text) {
  // The string_view selects the core's overload instead of calling this one again; the temporary
  // string behind it lives until the call returns.
  return DecimalValue(std::string_view(text.toUtf8().toStdString()));
}

}  // namespace lumetra
