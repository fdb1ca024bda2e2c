#include "console/tx_setup_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "console/device_text.h"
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
  ids.update = D::kIdUpdate;
  ids.reboot = D::kIdReboot;
  ids.upgrade = D::kIdFirmwareUpgrade;
  ids.factoryReset = D::kIdFactoryReset;
  return ids;
}

void Fill(QComboBox* combo, std::initializer_list<const char*> items) {
  for (const char* text : items) ui::InsertString(combo, -1, QString::fromUtf8(text));
}

void ReadTx(const Ipv4& device, TxSetupInfo& info) {
  ReadTxSetup(device, info, ReadPolicy::kCarryOn);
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

  ui::item<QLineEdit>(this, kIdGroupId)->setMaxLength(4);
  for (int id : {kIdFHdBitrate, kIdHdBitrate, kIdSdBitrate}) {
    ui::item<QLineEdit>(this, id)->setMaxLength(5);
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
    ui::item<QComboBox>(this, id)->setCurrentIndex(0);
  }
  ui::item<QCheckBox>(this, kIdDhcp)->setChecked(false);
}

void IPTV_Tx_SetupDlg::ReadDeviceSetup() {
  if (const DeviceInfo* entry = SelectedEntry()) ReadTx(entry->Ip(), setupInfo);
}

bool IPTV_Tx_SetupDlg::ReadAndShowFromWorker(const Ipv4& device, const MacAddress& mac) {
  return ReadAndShow(setupInfo, device, mac, ReadTx);
}

void IPTV_Tx_SetupDlg::ShowFamilyFields() {
  const TxSetupInfo& s = setupInfo;
  ui::item<QCheckBox>(this, kIdDhcp)->setChecked(s.dhcpEnable == 1);
  ui::item<QComboBox>(this, kIdOutputPath)
      ->setCurrentIndex(s.outputPath >= 1 && s.outputPath <= 3 ? s.outputPath : 0);
  ui::item<QLineEdit>(this, kIdGroupId)->setText(QString::number(s.groupId));
  ui::item<QComboBox>(this, kIdBaudrate)->setCurrentIndex(BaudrateIndex(s.baudrate));
  ui::item<QComboBox>(this, kIdDownscaleFullHd)
      ->setCurrentIndex(s.downscaleFullHd == 1 || s.downscaleFullHd == 2 ? s.downscaleFullHd : 0);
  ui::item<QComboBox>(this, kIdDownscaleHd)->setCurrentIndex(s.downscaleHd == 2 ? 1 : 0);
  ui::item<QComboBox>(this, kIdStreamingMode)->setCurrentIndex(s.streamingMode == 1 ? 1 : 0);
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

std::optional<TxSetupInfo> IPTV_Tx_SetupDlg::ValuesFromControls() {
  TxSetupInfo v = setupInfo;
  v.dhcpEnable = ui::item<QCheckBox>(this, kIdDhcp)->isChecked() ? 1 : 0;
  const int path = ui::item<QComboBox>(this, kIdOutputPath)->currentIndex();
  v.outputPath = path >= 1 && path <= 3 ? path : 0;
  v.baudrate = BaudrateAt(ui::item<QComboBox>(this, kIdBaudrate)->currentIndex());
  const auto low16 = [this](int id) {
    return static_cast<uint16_t>(DecimalValue(ui::item<QLineEdit>(this, id)->text()) & 0xFFFF);
  };
  v.groupId = low16(kIdGroupId);
  v.downscaleFullHd = ui::item<QComboBox>(this, kIdDownscaleFullHd)->currentIndex();
  v.downscaleHd = ui::item<QComboBox>(this, kIdDownscaleHd)->currentIndex() + 1;
  v.fHdKBitrate = low16(kIdFHdBitrate);
  v.hdKBitrate = low16(kIdHdBitrate);
  v.sdKBitrate = low16(kIdSdBitrate);
  v.ipSetup.address = ui::item<ui::IpAddressEdit>(this, kIdIp)->Address();
  v.ipSetup.mask = ui::item<ui::IpAddressEdit>(this, kIdNetmask)->Address();
  v.ipSetup.gateway = ui::item<ui::IpAddressEdit>(this, kIdGateway)->Address();
  v.macAddress = MacFromText(ui::item<QLineEdit>(this, kIdMac)->text());
  const std::optional<DeviceName> name = NameFromControl(kIdName, setupInfo.deviceName);
  if (!name) return std::nullopt;
  v.deviceName = *name;
  v.streamingMode = ui::item<QComboBox>(this, kIdStreamingMode)->currentIndex();
  return v;
}

SetupPage::UpdateResult IPTV_Tx_SetupDlg::ApplyChanges(DeviceInfo& entry) {
  const std::optional<TxSetupInfo> values = ValuesFromControls();
  if (!values) return UpdateResult::kNothingSent;
  const TxSetupInfo& wanted = *values;
  const ApplyOutcome outcome = ApplyTxSetup(
      entry.Ip(), wanted, [&](SetupSetting s) { return SettingDiffers(s, setupInfo, wanted); });
  for (SetupSetting s : outcome.sent) {
    if (s == SetupSetting::kDeviceName) NameWasSet(entry, wanted.deviceName);
  }
  if (outcome.failed) return UpdateResult::kFailed;
  return outcome.sent.empty() ? UpdateResult::kNothingSent : UpdateResult::kSent;
}

std::optional<Ipv4> IPTV_Tx_SetupDlg::AddressAfterReboot() {
  if (ui::item<QCheckBox>(this, kIdDhcp)->isChecked()) return std::nullopt;
  return ui::item<ui::IpAddressEdit>(this, kIdIp)->Address();
}

}  // namespace lumetra
