/*
 * Ties the controls of a receiver's setup page to one record, setupInfo, which holds the values
 * read from the device. A read fills setupInfo and ShowFamilyFields copies it into the controls.
 * On the way back, ValuesFromControls lays the controls over a copy of setupInfo, and Sends
 * compares that copy with the record setting by setting. Confirming, listing and applying changes
 * share this one test, so setupInfo has to stay the device's state, not the user's edits, until
 * the comparison is done.
 */
#include "console/rx_setup_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <utility>

#include "console/device_text.h"
#include "console/setting_choice.h"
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

// The page's lists, from the core's field table. The screen list shows "Screen On" (1) first.
struct RxLists {
  ChoiceList baudrate{DeviceFamily::kRx, "baudrate"};
  ChoiceList screenMode{DeviceFamily::kRx, "screenMode", {1, 0}};
  ChoiceList osdMode{DeviceFamily::kRx, "osdMode"};
  ChoiceList streamingMode{DeviceFamily::kRx, "streamingMode"};
};

// Built at the first call and kept until the program ends, so the pointers InitFamilyControls
// takes to the members stay valid.
const RxLists& Lists() {
  static const RxLists lists;
  return lists;
}

// Reduces the read's result to yes or no, in the form ReadAndShow takes as its reader;
// ReadDeviceSetup uses it too, so both paths read under the same policy.
bool ReadRx(const Ipv4& device, RxSetupInfo& info) {
  return ReadRxSetup(device, info, ReadPolicy::kCarryOn).Ok();
}

// The control of each setting (the address record has three: see SettingTouched).
int ControlOf(SetupSetting s) {
  switch (s) {
    case SetupSetting::kDhcpEnable:
      return D::kIdDhcp;
    case SetupSetting::kScreenMode:
      return D::kIdScreenMode;
    case SetupSetting::kBaudrate:
      return D::kIdBaudrate;
    case SetupSetting::kGroupId:
      return D::kIdGroupId;
    case SetupSetting::kMacAddress:
      return D::kIdMac;
    case SetupSetting::kDeviceName:
      return D::kIdName;
    case SetupSetting::kOsdMode:
      return D::kIdOsdMode;
    case SetupSetting::kStreamingMode:
      return D::kIdStreamingMode;
    default:
      // The address record ends up here because no single control stands for it. A new setting
      // with a control of its own needs a case above, or Sends asks SettingTouched about control
      // 0.
      return 0;
  }
}

}  // namespace

IPTV_Rx_SetupDlg::IPTV_Rx_SetupDlg(QWidget* parent)
    : SetupPage(DeviceFamily::kRx, RxSetupPageTemplate(), RxIds(), parent) {}

IPTV_Rx_SetupDlg::~IPTV_Rx_SetupDlg() {
  // The workers read and write setupInfo: they end before it goes.
  StopDeviceActivity();
}

void IPTV_Rx_SetupDlg::InitFamilyControls() {
  const RxLists& lists = Lists();
  for (const auto& [id, list] :
       {std::pair{kIdBaudrate, &lists.baudrate}, std::pair{kIdScreenMode, &lists.screenMode},
        std::pair{kIdOsdMode, &lists.osdMode}, std::pair{kIdStreamingMode, &lists.streamingMode}}) {
    auto* combo = ui::item<QComboBox>(this, id);
    list->Fill(combo);
    combo->setCurrentIndex(-1);  // no list gets a selection until a device is shown
  }
  // Room for every channel the device holds and more: a number it cannot hold is refused with
  // a message at Update, never cut to fit while typed or pasted.
  ui::item<QLineEdit>(this, kIdGroupId)->setMaxLength(10);
  // Six bytes at two hexadecimal digits each, with no room for separators.
  ui::item<QLineEdit>(this, kIdMac)->setMaxLength(12);
  // Counts UTF-16 units, not the UTF-8 bytes that ValuesFromControls produces: 32 letters "é" fit
  // here and become 64 bytes.
  ui::item<QLineEdit>(this, kIdName)->setMaxLength(32);
}

// Touches the controls alone; setupInfo keeps the values of the last read.
void IPTV_Rx_SetupDlg::ClearFamilyFields() {
  for (int id : {kIdGroupId, kIdMac}) ui::item<QLineEdit>(this, id)->clear();
  for (int id : {kIdIp, kIdNetmask, kIdGateway}) {
    ui::item<ui::IpAddressEdit>(this, id)->ClearAddress();
  }
  for (int id : {kIdBaudrate, kIdScreenMode, kIdOsdMode}) {
    ShowChoice(ui::item<QComboBox>(this, id), 0, 0);
  }
  ShowFlag(ui::item<QCheckBox>(this, kIdDhcp), 0);
}

// With no device selected it returns false and leaves setupInfo as it was.
bool IPTV_Rx_SetupDlg::ReadDeviceSetup() {
  const DeviceInfo* entry = SelectedEntry();
  return entry != nullptr && ReadRx(entry->Ip(), setupInfo);
}

bool IPTV_Rx_SetupDlg::ReadAndShowFromWorker(const Ipv4& device, const MacAddress& mac) {
  return ReadAndShow(setupInfo, device, mac, ReadRx);
}

void IPTV_Rx_SetupDlg::ShowFamilyFields() {
  const RxSetupInfo& s = setupInfo;
  // Values a list or the check box has no item for are shown as "other (N)".
  ShowFlag(ui::item<QCheckBox>(this, kIdDhcp), s.dhcpEnable);
  const RxLists& lists = Lists();
  lists.screenMode.Show(ui::item<QComboBox>(this, kIdScreenMode), s.screenMode);
  ui::item<QLineEdit>(this, kIdGroupId)->setText(QString::number(s.groupId));
  lists.baudrate.Show(ui::item<QComboBox>(this, kIdBaudrate), s.baudrate);
  ui::item<ui::IpAddressEdit>(this, kIdIp)->SetAddress(s.ipSetup.address);
  ui::item<ui::IpAddressEdit>(this, kIdNetmask)->SetAddress(s.ipSetup.mask);
  ui::item<ui::IpAddressEdit>(this, kIdGateway)->SetAddress(s.ipSetup.gateway);
  // MacText takes a whole DeviceInfo, so an otherwise zeroed one carries the six bytes to it.
  DeviceInfo mac{};
  std::copy(s.macAddress.begin(), s.macAddress.end(), mac.macAddress);
  ui::item<QLineEdit>(this, kIdMac)->setText(MacText(mac));
  ui::item<QLineEdit>(this, kIdName)->setText(FieldText(s.deviceName));
  lists.osdMode.Show(ui::item<QComboBox>(this, kIdOsdMode), s.osdMode);
  lists.streamingMode.Show(ui::item<QComboBox>(this, kIdStreamingMode), s.streamingMode);
  ui::item<QLabel>(this, kIdRxVersion)->setText(FieldText(s.rxFirmwareVersion));
}

RxSetupInfo IPTV_Rx_SetupDlg::ValuesFromControls() {
  // What a control cannot say (an "other (N)" item, a field the device cannot hold) keeps the
  // device's value; FieldProblems refuses the latter before anything is sent.
  RxSetupInfo v = setupInfo;
  if (const auto dhcp = ChosenFlag(ui::item<QCheckBox>(this, kIdDhcp))) v.dhcpEnable = *dhcp;
  const RxLists& lists = Lists();
  // With a device on screen mode 7, which the list (1 and 0) lacks, nothing is chosen, v keeps the
  // 7 copied from setupInfo, and the setting does not count as changed.
  if (const auto screen = lists.screenMode.Chosen(ui::item<QComboBox>(this, kIdScreenMode))) {
    v.screenMode = static_cast<int32_t>(*screen);
  }
  if (const auto baud = lists.baudrate.Chosen(ui::item<QComboBox>(this, kIdBaudrate))) {
    v.baudrate = static_cast<uint32_t>(*baud);
  }
  // Required by the call but not shown: the message for a bad channel comes from CheckNumberField
  // in FieldProblems.
  std::string why;
  if (const auto group = ReadLimitedNumber(
          ui::item<QLineEdit>(this, kIdGroupId)->text().toStdString(), kChannelLimit, &why)) {
    // The narrowing is lossless only while kChannelLimit is at most 65535.
    v.groupId = static_cast<uint16_t>(*group);
  }
  // The addresses have no fallback here, unlike the lists: whatever the controls return replaces
  // the device's values.
  v.ipSetup.address = ui::item<ui::IpAddressEdit>(this, kIdIp)->Address();
  v.ipSetup.mask = ui::item<ui::IpAddressEdit>(this, kIdNetmask)->Address();
  v.ipSetup.gateway = ui::item<ui::IpAddressEdit>(this, kIdGateway)->Address();
  v.macAddress = MacFromText(ui::item<QLineEdit>(this, kIdMac)->text());
  v.deviceName = NameFieldFromUtf8(WideToUtf8(ui::item<QLineEdit>(this, kIdName)->text()));
  if (const auto osd = lists.osdMode.Chosen(ui::item<QComboBox>(this, kIdOsdMode))) {
    v.osdMode = static_cast<int32_t>(*osd);
  }
  if (const auto mode = lists.streamingMode.Chosen(ui::item<QComboBox>(this, kIdStreamingMode))) {
    v.streamingMode = static_cast<int32_t>(*mode);
  }
  return v;
}

// Both halves are needed. A channel changed from 5 to 7 and back to 5 was touched but does not
// differ, so it is not sent; a value altered merely by its trip through a control differs but was
// not touched, so it is not sent either.
bool IPTV_Rx_SetupDlg::Sends(SetupSetting s, const RxSetupInfo& wanted) const {
  return SettingTouched(s, ControlOf(s)) && SettingDiffers(s, setupInfo, wanted);
}

QStringList IPTV_Rx_SetupDlg::FieldProblems() {
  QStringList problems;
  // The same limit as in ValuesFromControls; if the two part, a number could pass here and still
  // be dropped there without a message.
  CheckNumberField(problems, kIdGroupId, FieldLabel("channel"), kChannelLimit);
  CheckAddressField(problems, kIdIp, FieldLabel("ip"));
  CheckAddressField(problems, kIdNetmask, FieldLabel("mask"));
  CheckAddressField(problems, kIdGateway, FieldLabel("gateway"));
  CheckNameField(problems, kIdName);
  return problems;
}

bool IPTV_Rx_SetupDlg::ConfirmChanges() {
  const RxSetupInfo wanted = ValuesFromControls();
  // The lambda holds wanted by reference, so it may be called only until this function returns.
  return ConfirmFamilyChanges(setupInfo, wanted, [&](SetupSetting s) { return Sends(s, wanted); });
}

std::vector<SetupSetting> IPTV_Rx_SetupDlg::PendingSettings() {
  const RxSetupInfo wanted = ValuesFromControls();
  return PendingIn([&](SetupSetting s) { return Sends(s, wanted); });
}

// Reads the controls afresh instead of reusing what ConfirmChanges read, so an edit made between
// the two calls would be sent without having been confirmed.
ApplyOutcome IPTV_Rx_SetupDlg::ApplyChanges(DeviceInfo& entry) {
  const RxSetupInfo wanted = ValuesFromControls();
  // Sent to the address the entry holds now; wanted.ipSetup.address may already be the new one the
  // device is about to be given.
  return UpdateSent(
      entry, ApplyRxSetup(entry.Ip(), wanted, [&](SetupSetting s) { return Sends(s, wanted); }),
      wanted.deviceName);
}

}  // namespace lumetra
