#include "console/tx_setup_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "console/device_text.h"
#include "console/setting_choice.h"
#include "console/setup_activity.h"
#include "modes/device_row.h"
#include "setup/setup_apply.h"
#include "ui/controls.h"
#include "ui/ip_address_edit.h"

namespace lumetra {
namespace {

using D = IPTV_Tx_SetupDlg;

SetupPageIds TxIds() {
  SetupPageIds ids;
  ids.deviceCombo = D::kIdDeviceCombo;
  ids.nameLabel = D::kIdNameLabel;
  ids.ipLabel = D::kIdIpLabel;
  ids.lanLabel = D::kIdLanStatus;
  ids.lockLabel = D::kIdVideoLock;
  ids.hdcpLabel = D::kIdHdcp;
  ids.macEdit = D::kIdMac;
  ids.ipEdit = D::kIdIp;
  ids.netmaskEdit = D::kIdNetmask;
  ids.gatewayEdit = D::kIdGateway;
  ids.dhcpCheck = D::kIdDhcp;
  ids.update = D::kIdUpdate;
  ids.reboot = D::kIdReboot;
  ids.upgrade = D::kIdFirmwareUpgrade;
  ids.factoryReset = D::kIdFactoryReset;
  return ids;
}

void Fill(QComboBox* combo, std::initializer_list<const char*> items) {
  for (const char* text : items) ui::InsertString(combo, -1, QString::fromUtf8(text));
}

bool ReadTx(const Ipv4& device, TxSetupInfo& info) {
  return ReadTxSetup(device, info, ReadPolicy::kCarryOn).Ok();
}

// The control of each setting (the address record has three: see SettingTouched).
int ControlOf(SetupSetting s) {
  switch (s) {
    case SetupSetting::kDhcpEnable:
      return D::kIdDhcp;
    case SetupSetting::kOutputPath:
      return D::kIdOutputPath;
    case SetupSetting::kBaudrate:
      return D::kIdBaudrate;
    case SetupSetting::kGroupId:
      return D::kIdGroupId;
    case SetupSetting::kDownscaleFullHd:
      return D::kIdDownscaleFullHd;
    case SetupSetting::kDownscaleHd:
      return D::kIdDownscaleHd;
    case SetupSetting::kFHdKBitrate:
      return D::kIdFHdBitrate;
    case SetupSetting::kHdKBitrate:
      return D::kIdHdBitrate;
    case SetupSetting::kSdKBitrate:
      return D::kIdSdBitrate;
    case SetupSetting::kMacAddress:
      return D::kIdMac;
    case SetupSetting::kDeviceName:
      return D::kIdName;
    case SetupSetting::kStreamingMode:
      return D::kIdStreamingMode;
    default:
      return 0;
  }
}

}  // namespace

IPTV_Tx_SetupDlg::IPTV_Tx_SetupDlg(QWidget* parent)
    : SetupPage(DeviceFamily::kTx, TxSetupPageTemplate(), TxIds(), parent) {}

IPTV_Tx_SetupDlg::~IPTV_Tx_SetupDlg() {
  // The workers read and write setupInfo: they end before it goes.
  StopDeviceActivity();
}

void IPTV_Tx_SetupDlg::InitFamilyControls() {
  auto* path = ui::item<QComboBox>(this, kIdOutputPath);
  Fill(path, {"Loopthrough and Network Output", "Disable Network Output",
              "Disable Loopthrough Output", "Disable All Video Output"});
  path->setCurrentIndex(0);
  auto* baud = ui::item<QComboBox>(this, kIdBaudrate);
  Fill(baud, {"115200", "57600", "38400", "28800", "19200", "9600", "4800", "2400"});
  baud->setCurrentIndex(0);
  auto* fullHd = ui::item<QComboBox>(this, kIdDownscaleFullHd);
  Fill(fullHd, {"Full HD", "Full HD -> HD", "Full HD -> SD"});
  fullHd->setCurrentIndex(0);
  auto* hd = ui::item<QComboBox>(this, kIdDownscaleHd);
  Fill(hd, {"HD", "HD -> SD"});
  hd->setCurrentIndex(0);
  auto* streaming = ui::item<QComboBox>(this, kIdStreamingMode);
  Fill(streaming, {"Unicast", "Multicast"});
  streaming->setCurrentIndex(-1);  // no selection until a device is shown

  // Room for every number the device holds and more: a number it cannot hold is refused with
  // a message at Update, never cut to fit while typed or pasted.
  for (int id : {kIdGroupId, kIdFHdBitrate, kIdHdBitrate, kIdSdBitrate}) {
    ui::item<QLineEdit>(this, id)->setMaxLength(10);
  }
  ui::item<QLineEdit>(this, kIdMac)->setMaxLength(12);
  ui::item<QLineEdit>(this, kIdName)->setMaxLength(32);
}

void IPTV_Tx_SetupDlg::ClearFamilyFields() {
  for (int id : {kIdTxVersion, kIdEncoderVersion}) {
    ui::item<QLabel>(this, id)->setText(QStringLiteral("-----"));
  }
  for (int id : {kIdFHdBitrate, kIdHdBitrate, kIdSdBitrate, kIdGroupId, kIdMac}) {
    ui::item<QLineEdit>(this, id)->clear();
  }
  for (int id : {kIdIp, kIdNetmask, kIdGateway}) {
    ui::item<ui::IpAddressEdit>(this, id)->ClearAddress();
  }
  for (int id : {kIdOutputPath, kIdBaudrate, kIdDownscaleFullHd, kIdDownscaleHd}) {
    ShowChoice(ui::item<QComboBox>(this, id), 0, 0);
  }
  ShowFlag(ui::item<QCheckBox>(this, kIdDhcp), 0);
}

bool IPTV_Tx_SetupDlg::ReadDeviceSetup() {
  const DeviceInfo* entry = SelectedEntry();
  return entry != nullptr && ReadTx(entry->Ip(), setupInfo);
}

bool IPTV_Tx_SetupDlg::ReadAndShowFromWorker(const Ipv4& device, const MacAddress& mac) {
  return ReadAndShow(setupInfo, device, mac, ReadTx);
}

void IPTV_Tx_SetupDlg::ShowFamilyFields() {
  const TxSetupInfo& s = setupInfo;
  // Values a list or the check box has no item for are shown as "other (N)".
  ShowFlag(ui::item<QCheckBox>(this, kIdDhcp), s.dhcpEnable);
  ShowChoice(ui::item<QComboBox>(this, kIdOutputPath), ChoiceIndex(s.outputPath, 4), s.outputPath);
  ui::item<QLineEdit>(this, kIdGroupId)->setText(QString::number(s.groupId));
  const int baud = BaudrateIndex(s.baudrate);
  ShowChoice(ui::item<QComboBox>(this, kIdBaudrate),
             BaudrateAt(baud) == s.baudrate ? std::optional<int>(baud) : std::nullopt, s.baudrate);
  ShowChoice(ui::item<QComboBox>(this, kIdDownscaleFullHd), ChoiceIndex(s.downscaleFullHd, 3),
             s.downscaleFullHd);
  // The HD list's items are the modes 1 ("HD") and 2 ("HD -> SD").
  ShowChoice(ui::item<QComboBox>(this, kIdDownscaleHd), ChoiceIndex(s.downscaleHd - 1, 2),
             s.downscaleHd);
  ShowChoice(ui::item<QComboBox>(this, kIdStreamingMode), ChoiceIndex(s.streamingMode, 2),
             s.streamingMode);
  ui::item<QLineEdit>(this, kIdFHdBitrate)->setText(QString::number(s.fHdKBitrate));
  ui::item<QLineEdit>(this, kIdHdBitrate)->setText(QString::number(s.hdKBitrate));
  ui::item<QLineEdit>(this, kIdSdBitrate)->setText(QString::number(s.sdKBitrate));
  ui::item<ui::IpAddressEdit>(this, kIdIp)->SetAddress(s.ipSetup.address);
  ui::item<ui::IpAddressEdit>(this, kIdNetmask)->SetAddress(s.ipSetup.mask);
  ui::item<ui::IpAddressEdit>(this, kIdGateway)->SetAddress(s.ipSetup.gateway);
  DeviceInfo mac{};
  std::copy(s.macAddress.begin(), s.macAddress.end(), mac.macAddress);
  ui::item<QLineEdit>(this, kIdMac)->setText(MacText(mac));
  ui::item<QLineEdit>(this, kIdName)->setText(FieldText(s.deviceName));
  ui::item<QLabel>(this, kIdTxVersion)->setText(FieldText(s.txFirmwareVersion));
  ui::item<QLabel>(this, kIdEncoderVersion)->setText(FieldText(s.encoderFirmwareVersion));
}

TxSetupInfo IPTV_Tx_SetupDlg::ValuesFromControls() {
  // What a control cannot say (an "other (N)" item, a field the device cannot hold) keeps the
  // device's value; FieldProblems refuses the latter before anything is sent.
  TxSetupInfo v = setupInfo;
  if (const auto dhcp = ChosenFlag(ui::item<QCheckBox>(this, kIdDhcp))) v.dhcpEnable = *dhcp;
  if (const auto path = ChosenIndex(ui::item<QComboBox>(this, kIdOutputPath))) {
    v.outputPath = *path >= 1 && *path <= 3 ? *path : 0;
  }
  if (const auto baud = ChosenIndex(ui::item<QComboBox>(this, kIdBaudrate))) {
    v.baudrate = BaudrateAt(*baud);
  }
  const auto number = [this](int id, NumberLimit limit, uint16_t& field) {
    std::string why;
    const auto n =
        ReadLimitedNumber(ui::item<QLineEdit>(this, id)->text().toStdString(), limit, &why);
    if (n) field = static_cast<uint16_t>(*n);
  };
  number(kIdGroupId, kChannelLimit, v.groupId);
  if (const auto i = ChosenIndex(ui::item<QComboBox>(this, kIdDownscaleFullHd))) {
    v.downscaleFullHd = *i;
  }
  if (const auto i = ChosenIndex(ui::item<QComboBox>(this, kIdDownscaleHd))) {
    v.downscaleHd = *i + 1;
  }
  number(kIdFHdBitrate, kBitrateLimit, v.fHdKBitrate);
  number(kIdHdBitrate, kBitrateLimit, v.hdKBitrate);
  number(kIdSdBitrate, kBitrateLimit, v.sdKBitrate);
  v.ipSetup.address = ui::item<ui::IpAddressEdit>(this, kIdIp)->Address();
  v.ipSetup.mask = ui::item<ui::IpAddressEdit>(this, kIdNetmask)->Address();
  v.ipSetup.gateway = ui::item<ui::IpAddressEdit>(this, kIdGateway)->Address();
  v.macAddress = MacFromText(ui::item<QLineEdit>(this, kIdMac)->text());
  v.deviceName = NameFieldFromUtf8(WideToUtf8(ui::item<QLineEdit>(this, kIdName)->text()));
  if (const auto mode = ChosenIndex(ui::item<QComboBox>(this, kIdStreamingMode))) {
    v.streamingMode = *mode == 1 ? 1 : 0;
  }
  return v;
}

bool IPTV_Tx_SetupDlg::Sends(SetupSetting s, const TxSetupInfo& wanted) const {
  return SettingTouched(s, ControlOf(s)) && SettingDiffers(s, setupInfo, wanted);
}

QStringList IPTV_Tx_SetupDlg::FieldProblems() {
  QStringList problems;
  CheckNumberField(problems, kIdFHdBitrate, QStringLiteral("FHD bitrate"), kBitrateLimit);
  CheckNumberField(problems, kIdHdBitrate, QStringLiteral("HD bitrate"), kBitrateLimit);
  CheckNumberField(problems, kIdSdBitrate, QStringLiteral("SD bitrate"), kBitrateLimit);
  CheckNumberField(problems, kIdGroupId, QStringLiteral("Group ID"), kChannelLimit);
  CheckAddressField(problems, kIdIp, QStringLiteral("IP"));
  CheckAddressField(problems, kIdNetmask, QStringLiteral("Netmask"));
  CheckAddressField(problems, kIdGateway, QStringLiteral("Gateway"));
  CheckNameField(problems, kIdName);
  return problems;
}

bool IPTV_Tx_SetupDlg::ConfirmChanges() {
  const TxSetupInfo wanted = ValuesFromControls();
  return ConfirmFamilyChanges(setupInfo, wanted, [&](SetupSetting s) { return Sends(s, wanted); });
}

std::vector<SetupSetting> IPTV_Tx_SetupDlg::PendingSettings() {
  const TxSetupInfo wanted = ValuesFromControls();
  return PendingIn([&](SetupSetting s) { return Sends(s, wanted); });
}

ApplyOutcome IPTV_Tx_SetupDlg::ApplyChanges(DeviceInfo& entry) {
  const TxSetupInfo wanted = ValuesFromControls();
  ApplyOutcome outcome =
      ApplyTxSetup(entry.Ip(), wanted, [&](SetupSetting s) { return Sends(s, wanted); });
  RecordSetupUpdate(entry, outcome);
  for (SetupSetting s : outcome.sent) {
    if (s == SetupSetting::kDeviceName) NameWasSet(entry, wanted.deviceName);
  }
  return outcome;
}

}  // namespace lumetra
