#include "console/setup_activity.h"

#include <QStringList>

#include "console/activity_record.h"
#include "console/device_text.h"

namespace lumetra {

QString SetupSettingText(SetupSetting setting) {
  switch (setting) {
    case SetupSetting::kDhcpEnable:
      return QStringLiteral("DHCP");
    case SetupSetting::kOutputPath:
      return QStringLiteral("output path");
    case SetupSetting::kScreenMode:
      return QStringLiteral("screen mode");
    case SetupSetting::kBaudrate:
      return QStringLiteral("baud rate");
    case SetupSetting::kGroupId:
      return QStringLiteral("channel");
    case SetupSetting::kDownscaleFullHd:
      return QStringLiteral("Full HD downscale");
    case SetupSetting::kDownscaleHd:
      return QStringLiteral("HD downscale");
    case SetupSetting::kFHdKBitrate:
      return QStringLiteral("Full HD bitrate");
    case SetupSetting::kHdKBitrate:
      return QStringLiteral("HD bitrate");
    case SetupSetting::kSdKBitrate:
      return QStringLiteral("SD bitrate");
    case SetupSetting::kIpSetup:
      return QStringLiteral("address");
    case SetupSetting::kMacAddress:
      return QStringLiteral("hardware address");
    case SetupSetting::kDeviceName:
      return QStringLiteral("name");
    case SetupSetting::kOsdMode:
      return QStringLiteral("information display");
    case SetupSetting::kStreamingMode:
      return QStringLiteral("streaming mode");
  }
  return QStringLiteral("setting");
}

void RecordSetupUpdate(const DeviceInfo& device, const ApplyOutcome& outcome) {
  if (outcome.sent.empty() && !outcome.failed) return;
  QStringList sent;
  for (const SetupSetting s : outcome.sent) sent.push_back(SetupSettingText(s));
  QStringList tried = sent;
  if (outcome.failed) tried.push_back(SetupSettingText(*outcome.failed));
  QString result = QStringLiteral("sent");
  if (outcome.failed) {
    result =
        QStringLiteral("failed: %1, nothing after it sent").arg(SetupSettingText(*outcome.failed));
    if (!sent.isEmpty())
      result = QStringLiteral("sent %1; ").arg(sent.join(QStringLiteral(", "))) + result;
  }
  ActivityRecord::Console().Add(MacText(device), Utf8ToWide(device),
                                QStringLiteral("Setup Update: ") + tried.join(QStringLiteral(", ")),
                                result);
}

}  // namespace lumetra
