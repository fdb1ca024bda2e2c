#include "console/tx_setup_page.h"

namespace lumetra {

ui::DialogTemplate TxSetupPageTemplate() {
  using ui::ControlKind;
  using ui::kNoId;
  using D = IPTV_Tx_SetupDlg;
  const auto S = [](const char* text) { return QString::fromUtf8(text); };
  ui::DialogTemplate t;
  t.title = S("Tx Setup Page");
  t.w = 477;
  t.h = 322;
  t.controls = {
      {1007, ControlKind::kGroupBox, S("Tx Device Selection"), 7, 7, 126, 66},
      {D::kIdDeviceCombo, ControlKind::kComboBox, QString(), 18, 38, 102, 30},
      {1009, ControlKind::kGroupBox, S("Tx Device Info"), 138, 7, 332, 65},
      {1010, ControlKind::kLabel, S("Device Name:"), 143, 20, 55, 10},
      {D::kIdNameLabel, ControlKind::kLabel, S("-----"), 207, 20, 97, 10},
      {1011, ControlKind::kLabel, S("Device IP:"), 309, 20, 55, 10},
      {D::kIdIpLabel, ControlKind::kLabel, S("-----"), 376, 20, 87, 10},
      {kNoId, ControlKind::kLabel, S("Tx Version:"), 143, 38, 37, 8},
      {D::kIdTxVersion, ControlKind::kLabel, S("-----"), 207, 39, 97, 10},
      {kNoId, ControlKind::kLabel, S("Encoder Version:"), 309, 38, 55, 8},
      {D::kIdEncoderVersion, ControlKind::kLabel, S("-----"), 376, 38, 87, 10},
      {1064, ControlKind::kLabel, S("Lan Status:"), 143, 55, 55, 10},
      {D::kIdLanStatus, ControlKind::kLabel, S("-----"), 207, 55, 55, 10},
      {1016, ControlKind::kLabel, S("Video Lock:"), 265, 55, 47, 10},
      {D::kIdVideoLock, ControlKind::kLabel, S("-----"), 322, 55, 50, 10},
      {1017, ControlKind::kLabel, S("HDCP:"), 376, 55, 24, 11},
      {D::kIdHdcp, ControlKind::kLabel, S("-----"), 406, 55, 30, 11},
      {kNoId, ControlKind::kGroupBox, S("Parameter Setup"), 7, 80, 459, 235},
      {kNoId, ControlKind::kGroupBox, S("IP Setup"), 14, 95, 156, 82},
      {kNoId, ControlKind::kLabel, S("IP:"), 23, 109, 16, 15},
      {D::kIdIp, ControlKind::kIpAddress, QString(), 59, 106, 100, 15},
      {kNoId, ControlKind::kLabel, S("Netmask:"), 23, 127, 34, 14},
      {D::kIdNetmask, ControlKind::kIpAddress, QString(), 59, 125, 100, 15},
      {kNoId, ControlKind::kLabel, S("Gateway:"), 23, 143, 34, 14},
      {D::kIdGateway, ControlKind::kIpAddress, QString(), 59, 143, 100, 15},
      {kNoId, ControlKind::kLabel, S("DHCP:"), 23, 162, 22, 8},
      {D::kIdDhcp, ControlKind::kCheckBox, S("On"), 60, 162, 30, 10},
      {kNoId, ControlKind::kGroupBox, S("Video Bitrate"), 183, 95, 108, 82},
      {1049, ControlKind::kLabel, S("FHD:"), 195, 103, 20, 13},
      {D::kIdFHdBitrate, ControlKind::kEdit, QString(), 219, 103, 43, 13, ui::kDigitsOnly},
      {kNoId, ControlKind::kLabel, S("HD:"), 195, 127, 22, 13},
      {D::kIdHdBitrate, ControlKind::kEdit, QString(), 219, 127, 43, 13, ui::kDigitsOnly},
      {kNoId, ControlKind::kLabel, S("SD:"), 195, 151, 22, 13},
      {D::kIdSdBitrate, ControlKind::kEdit, QString(), 219, 151, 43, 13, ui::kDigitsOnly},
      {kNoId, ControlKind::kLabel, S("Kbps"), 271, 103, 16, 13},
      {kNoId, ControlKind::kLabel, S("Kbps"), 271, 127, 16, 13},
      {kNoId, ControlKind::kLabel, S("Kbps"), 271, 151, 16, 13},
      {kNoId, ControlKind::kGroupBox, S("Downscale Setup"), 304, 95, 147, 82},
      {kNoId, ControlKind::kLabel, S("Full HD:"), 313, 114, 28, 13},
      {D::kIdDownscaleFullHd, ControlKind::kComboBox, QString(), 343, 113, 95, 30},
      {kNoId, ControlKind::kLabel, S("HD:"), 313, 146, 28, 13},
      {D::kIdDownscaleHd, ControlKind::kComboBox, QString(), 343, 146, 95, 30},
      {kNoId, ControlKind::kGroupBox, S("Misc Setup"), 14, 183, 354, 119},
      {kNoId, ControlKind::kGroupBox, S("Group ID"), 23, 197, 166, 30},
      {D::kIdGroupId, ControlKind::kEdit, QString(), 57, 207, 101, 12, ui::kDigitsOnly},
      {kNoId, ControlKind::kGroupBox, S("Uart Baudrate"), 212, 197, 145, 30},
      {D::kIdBaudrate, ControlKind::kComboBox, QString(), 221, 207, 123, 12},
      {kNoId, ControlKind::kGroupBox, S("Stream Output Path"), 24, 233, 166, 30},
      {D::kIdOutputPath, ControlKind::kComboBox, QString(), 30, 244, 154, 16},
      {kNoId, ControlKind::kGroupBox, S("Mac Address"), 212, 233, 145, 30},
      {D::kIdMac, ControlKind::kEdit, QString(), 219, 244, 132, 12},
      {1090, ControlKind::kGroupBox, S("Device Name"), 23, 267, 166, 30},
      {D::kIdName, ControlKind::kEdit, QString(), 39, 278, 132, 12},
      {kNoId, ControlKind::kGroupBox, S("Streaming Mode"), 213, 267, 145, 30},
      {D::kIdStreamingMode, ControlKind::kComboBox, QString(), 221, 278, 123, 30},
      {D::kIdUpdate, ControlKind::kButton, S("Update"), 376, 186, 82, 28},
      {D::kIdReboot, ControlKind::kButton, S("Reboot"), 376, 219, 82, 28},
      {D::kIdFirmwareUpgrade, ControlKind::kButton, S("Firmware Upgrade"), 376, 252, 82, 28},
      {D::kIdFactoryReset, ControlKind::kButton, S("Factory Reset"), 376, 285, 82, 28},
  };
  return t;
}

}  // namespace lumetra
