#include "console/tx_setup_page.h"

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

// The page's lists, from the core's field table.
struct TxLists {
  ChoiceList outputPath{DeviceFamily::kTx, "outputPath"};
  ChoiceList baudrate{DeviceFamily::kTx, "baudrate"};
  ChoiceList downscaleFullHd{DeviceFamily::kTx, "downscaleFullHd"};
  ChoiceList downscaleHd{DeviceFamily::kTx, "downscaleHd"};  // modes 1 ("HD") and 2
  ChoiceList streamingMode{DeviceFamily::kTx, "streamingMode"};
};

const TxLists& Lists() {
  static const TxLists lists;
  return lists;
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
      // The address setting ends here because three edits share it; 0 stands for "no single
      // control".
      return 0;
  }
}

}  // namespace

IPTV_Tx_SetupDlg::IPTV_Tx_SetupDlg(QWidget* parent)
    : SetupPage(DeviceFamily::kTx, TxSetupPageTemplate(), TxIds(), parent) {}

// The base destructor would be too late for this stop, since C++ destroys setupInfo before it
// runs.
IPTV_Tx_SetupDlg::~IPTV_Tx_SetupDlg() {
  // The workers read and write setupInfo: they end before it goes.
  StopDeviceActivity();
}

void IPTV_Tx_SetupDlg::InitFamilyControls() {
  const TxLists& lists = Lists();
  for (const auto& [id, list] :
       {std::pair{kIdOutputPath, &lists.outputPath}, std::pair{kIdBaudrate, &lists.baudrate},
        std::pair{kIdDownscaleFullHd, &lists.downscaleFullHd},
        std::pair{kIdDownscaleHd, &lists.downscaleHd},
        std::pair{kIdStreamingMode, &lists.streamingMode}}) {
    auto* combo = ui::item<QComboBox>(this, id);
    list->Fill(combo);
    // The streaming list gets no selection until a device is shown.
    combo->setCurrentIndex(id == kIdStreamingMode ? -1 : 0);
  }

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
  const TxLists& lists = Lists();
  lists.outputPath.Show(ui::item<QComboBox>(this, kIdOutputPath), s.outputPath);
  ui::item<QLineEdit>(this, kIdGroupId)->setText(QString::number(s.groupId));
  lists.baudrate.Show(ui::item<QComboBox>(this, kIdBaudrate), s.baudrate);
  lists.downscaleFullHd.Show(ui::item<QComboBox>(this, kIdDownscaleFullHd), s.downscaleFullHd);
  lists.downscaleHd.Show(ui::item<QComboBox>(this, kIdDownscaleHd), s.downscaleHd);
  lists.streamingMode.Show(ui::item<QComboBox>(this, kIdStreamingMode), s.streamingMode);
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
  const TxLists& lists = Lists();
  if (const auto path = lists.outputPath.Chosen(ui::item<QComboBox>(this, kIdOutputPath))) {
    v.outputPath = static_cast<int32_t>(*path);
  }
  if (const auto baud = lists.baudrate.Chosen(ui::item<QComboBox>(this, kIdBaudrate))) {
    v.baudrate = static_cast<uint32_t>(*baud);
  }
  const auto number = [this](int id, NumberLimit limit, uint16_t& field) {
    std::string why;
    const auto n =
        ReadLimitedNumber(ui::item<QLineEdit>(this, id)->text().toStdString(), limit, &why);
    if (n) field = static_cast<uint16_t>(*n);
  };
  number(kIdGroupId, kChannelLimit, v.groupId);
  if (const auto m = lists.downscaleFullHd.Chosen(ui::item<QComboBox>(this, kIdDownscaleFullHd))) {
    v.downscaleFullHd = static_cast<int32_t>(*m);
  }
  if (const auto m = lists.downscaleHd.Chosen(ui::item<QComboBox>(this, kIdDownscaleHd))) {
    v.downscaleHd = static_cast<int32_t>(*m);
  }
  number(kIdFHdBitrate, kBitrateLimit, v.fHdKBitrate);
  number(kIdHdBitrate, kBitrateLimit, v.hdKBitrate);
  number(kIdSdBitrate, kBitrateLimit, v.sdKBitrate);
  v.ipSetup.address = ui::item<ui::IpAddressEdit>(this, kIdIp)->Address();
  v.ipSetup.mask = ui::item<ui::IpAddressEdit>(this, kIdNetmask)->Address();
  v.ipSetup.gateway = ui::item<ui::IpAddressEdit>(this, kIdGateway)->Address();
  v.macAddress = MacFromText(ui::item<QLineEdit>(this, kIdMac)->text());
  v.deviceName = NameFieldFromUtf8(WideToUtf8(ui::item<QLineEdit>(this, kIdName)->text()));
  if (const auto mode = lists.streamingMode.Chosen(ui::item<QComboBox>(this, kIdStreamingMode))) {
    v.streamingMode = static_cast<int32_t>(*mode);
  }
  return v;
}

// Both tests are needed: retyping 8000 over a bitrate of 8000 touches the control but changes
// nothing, so it is not sent.
bool IPTV_Tx_SetupDlg::Sends(SetupSetting s, const TxSetupInfo& wanted) const {
  return SettingTouched(s, ControlOf(s)) && SettingDiffers(s, setupInfo, wanted);
}

QStringList IPTV_Tx_SetupDlg::FieldProblems() {
  QStringList problems;
  CheckNumberField(problems, kIdFHdBitrate, FieldLabel("fHdKBitrate"), kBitrateLimit);
  CheckNumberField(problems, kIdHdBitrate, FieldLabel("hdKBitrate"), kBitrateLimit);
  CheckNumberField(problems, kIdSdBitrate, FieldLabel("sdKBitrate"), kBitrateLimit);
  CheckNumberField(problems, kIdGroupId, FieldLabel("channel"), kChannelLimit);
  CheckAddressField(problems, kIdIp, FieldLabel("ip"));
  CheckAddressField(problems, kIdNetmask, FieldLabel("mask"));
  CheckAddressField(problems, kIdGateway, FieldLabel("gateway"));
  CheckNameField(problems, kIdName);
  return problems;
}

// Asks with the same Sends test that ApplyChanges uses, so the changes confirmed are the ones sent
// as long as the controls stay as they are in between.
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
  return UpdateSent(
      entry, ApplyTxSetup(entry.Ip(), wanted, [&](SetupSetting s) { return Sends(s, wanted); }),
      wanted.deviceName);
}

}  // namespace lumetra
