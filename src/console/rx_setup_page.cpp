#include "console/rx_setup_page.h"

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

using D = IPTV_Rx_SetupDlg;

SetupPageIds RxIds() {
  SetupPageIds ids;
  ids.deviceCombo = D::kIdDeviceCombo;
  ids.nameLabel = D::kIdNameLabel;
  ids.ipLabel = D::kIdIpLabel;
  ids.lanLabel = D::kIdLanStatus;
  ids.lockLabel = D::kIdVideoLock;
  ids.hdcpLabel = D::kIdHdcp;
  ids.txIpLabel = D::kIdTxIpLabel;
  ids.macEdit = D::kIdMac;
  ids.update = D::kIdUpdate;
  ids.reboot = D::kIdReboot;
  ids.upgrade = D::kIdFirmwareUpgrade;
  ids.factoryReset = D::kIdFactoryReset;
  return ids;
}

void Fill(QComboBox* combo, std::initializer_list<const char*> items) {
  for (const char* text : items) ui::InsertString(combo, -1, QString::fromUtf8(text));
  combo->setCurrentIndex(-1);  // no list gets a selection until a device is shown
}

void ReadRx(const Ipv4& device, RxSetupInfo& info) {
  ReadRxSetup(device, info, ReadPolicy::kCarryOn);
}

}  // namespace

IPTV_Rx_SetupDlg::IPTV_Rx_SetupDlg(QWidget* parent)
    : SetupPage(DeviceFamily::kRx, RxSetupPageTemplate(), RxIds(), parent) {}

IPTV_Rx_SetupDlg::~IPTV_Rx_SetupDlg() {
  // The workers read and write setupInfo: they end before it goes.
  StopDeviceActivity();
}

void IPTV_Rx_SetupDlg::InitFamilyControls() {
  Fill(ui::item<QComboBox>(this, kIdBaudrate),
       {"115200", "57600", "38400", "28800", "19200", "9600", "4800", "2400"});
  Fill(ui::item<QComboBox>(this, kIdScreenMode), {"Screen On", "Screen Off"});
  Fill(ui::item<QComboBox>(this, kIdOsdMode),
       {"Info Display Auto Mode", "Info Display On Mode", "Info Display Off Mode"});
  Fill(ui::item<QComboBox>(this, kIdStreamingMode), {"Unicast", "Multicast"});
  ui::item<QLineEdit>(this, kIdGroupId)->setMaxLength(4);
  ui::item<QLineEdit>(this, kIdMac)->setMaxLength(12);
}

void IPTV_Rx_SetupDlg::ClearFamilyFields() {
  for (int id : {kIdGroupId, kIdMac}) ui::item<QLineEdit>(this, id)->clear();
  for (int id : {kIdIp, kIdNetmask, kIdGateway}) {
    ui::item<ui::IpAddressEdit>(this, id)->ClearAddress();
  }
  for (int id : {kIdBaudrate, kIdScreenMode, kIdOsdMode}) {
    ui::item<QComboBox>(this, id)->setCurrentIndex(0);
  }
  ui::item<QCheckBox>(this, kIdDhcp)->setChecked(false);
}

void IPTV_Rx_SetupDlg::ReadDeviceSetup() {
  if (const DeviceInfo* entry = SelectedEntry()) ReadRx(entry->Ip(), setupInfo);
}

bool IPTV_Rx_SetupDlg::ReadAndShowFromWorker(const Ipv4& device, const MacAddress& mac) {
  return ReadAndShow(setupInfo, device, mac, ReadRx);
}

void IPTV_Rx_SetupDlg::ShowFamilyFields() {
  const RxSetupInfo& s = setupInfo;
  ui::item<QCheckBox>(this, kIdDhcp)->setChecked(s.dhcpEnable == 1);
  ui::item<QComboBox>(this, kIdScreenMode)->setCurrentIndex(s.screenMode == 0 ? 1 : 0);
  ui::item<QLineEdit>(this, kIdGroupId)->setText(QString::number(s.groupId));
  ui::item<QComboBox>(this, kIdBaudrate)->setCurrentIndex(BaudrateIndex(s.baudrate));
  ui::item<ui::IpAddressEdit>(this, kIdIp)->SetAddress(s.ipSetup.address);
  ui::item<ui::IpAddressEdit>(this, kIdNetmask)->SetAddress(s.ipSetup.mask);
  ui::item<ui::IpAddressEdit>(this, kIdGateway)->SetAddress(s.ipSetup.gateway);
  DeviceInfo mac{};
  std::copy(s.macAddress.begin(), s.macAddress.end(), mac.macAddress);
  ui::item<QLineEdit>(this, kIdMac)->setText(MacText(mac));
  ui::item<QLineEdit>(this, kIdName)->setText(FieldText(s.deviceName));
  ui::item<QComboBox>(this, kIdOsdMode)
      ->setCurrentIndex(s.osdMode == 1 || s.osdMode == 2 ? s.osdMode : 0);
  ui::item<QComboBox>(this, kIdStreamingMode)->setCurrentIndex(s.streamingMode == 1 ? 1 : 0);
  ui::item<QLabel>(this, kIdRxVersion)->setText(FieldText(s.rxFirmwareVersion));
}

std::optional<RxSetupInfo> IPTV_Rx_SetupDlg::ValuesFromControls() {
  RxSetupInfo v = setupInfo;
  v.dhcpEnable = ui::item<QCheckBox>(this, kIdDhcp)->isChecked() ? 1 : 0;
  v.screenMode = ui::item<QComboBox>(this, kIdScreenMode)->currentIndex() == 1 ? 0 : 1;
  v.baudrate = BaudrateAt(ui::item<QComboBox>(this, kIdBaudrate)->currentIndex());
  v.groupId =
      static_cast<uint16_t>(DecimalValue(ui::item<QLineEdit>(this, kIdGroupId)->text()) & 0xFFFF);
  v.ipSetup.address = ui::item<ui::IpAddressEdit>(this, kIdIp)->Address();
  v.ipSetup.mask = ui::item<ui::IpAddressEdit>(this, kIdNetmask)->Address();
  v.ipSetup.gateway = ui::item<ui::IpAddressEdit>(this, kIdGateway)->Address();
  v.macAddress = MacFromText(ui::item<QLineEdit>(this, kIdMac)->text());
  const std::optional<DeviceName> name = NameFromControl(kIdName, setupInfo.deviceName);
  if (!name) return std::nullopt;
  v.deviceName = *name;
  const int osd = ui::item<QComboBox>(this, kIdOsdMode)->currentIndex();
  v.osdMode = osd == 1 || osd == 2 ? osd : 0;
  v.streamingMode = ui::item<QComboBox>(this, kIdStreamingMode)->currentIndex() == 1 ? 1 : 0;
  return v;
}

SetupPage::UpdateResult IPTV_Rx_SetupDlg::ApplyChanges(DeviceInfo& entry) {
  const std::optional<RxSetupInfo> values = ValuesFromControls();
  if (!values) return UpdateResult::kNothingSent;
  const RxSetupInfo& wanted = *values;
  const ApplyOutcome outcome = ApplyRxSetup(
      entry.Ip(), wanted, [&](SetupSetting s) { return SettingDiffers(s, setupInfo, wanted); });
  for (SetupSetting s : outcome.sent) {
    if (s == SetupSetting::kDeviceName) NameWasSet(entry, wanted.deviceName);
  }
  if (outcome.failed) return UpdateResult::kFailed;
  return outcome.sent.empty() ? UpdateResult::kNothingSent : UpdateResult::kSent;
}

}  // namespace lumetra
