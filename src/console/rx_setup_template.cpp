#include "console/rx_setup_page.h"

namespace lumetra {

ui::DialogTemplate RxSetupPageTemplate() {
  using ui::ControlKind;
  using ui::kNoId;
  using D = IPTV_Rx_SetupDlg;
  const auto S = [](const char* text) { return QString::fromUtf8(text); };
  ui::DialogTemplate t;
  t.title = S("Rx Setup Page");
  t.w = 477;
  t.h = 318;
  t.controls = {
      {1024, ControlKind::kGroupBox, S("Rx Device Selection"), 7, 7, 126, 69},
      {D::kIdDeviceCombo, ControlKind::kComboBox, QString(), 17, 36, 103, 30},
      {1026, ControlKind::kGroupBox, S("Rx Device Info"), 138, 7, 332, 69},
      {1027, ControlKind::kLabel, S("Device Name:"), 145, 18, 52, 11},
      {D::kIdNameLabel, ControlKind::kLabel, S("-----"), 200, 18, 109, 11},
      {kNoId, ControlKind::kLabel, S("Rx Version:"), 315, 19, 38, 8},
      {D::kIdRxVersion, ControlKind::kLabel, S("-----"), 373, 19, 89, 10},
      {1028, ControlKind::kLabel, S("Device IP:"), 145, 36, 35, 11},
      {D::kIdIpLabel, ControlKind::kLabel, S("-----"), 200, 36, 67, 10},
      {kNoId, ControlKind::kLabel, S("Tx Device IP:"), 315, 37, 44, 11},
      {D::kIdTxIpLabel, ControlKind::kLabel, S("-----"), 373, 36, 89, 10},
      {1071, ControlKind::kLabel, S("Lan Status:"), 145, 58, 52, 11},
      {D::kIdLanStatus, ControlKind::kLabel, S("-----"), 200, 57, 48, 11},
      {1073, ControlKind::kLabel, S("Video Lock:"), 261, 58, 48, 11},
      {D::kIdVideoLock, ControlKind::kLabel, S("-----"), 311, 57, 48, 11},
      {1075, ControlKind::kLabel, S("HDCP:"), 369, 58, 31, 11},
      {D::kIdHdcp, ControlKind::kLabel, S("-----"), 401, 57, 31, 11},
      {kNoId, ControlKind::kGroupBox, S("Parameter Setup"), 7, 83, 463, 228},
      {kNoId, ControlKind::kGroupBox, S("IP Setup"), 19, 91, 197, 102},
      {kNoId, ControlKind::kLabel, S("IP:"), 46, 109, 34, 12},
      {D::kIdIp, ControlKind::kIpAddress, QString(), 91, 109, 100, 15},
      {kNoId, ControlKind::kLabel, S("Netmask:"), 46, 129, 34, 12},
      {D::kIdNetmask, ControlKind::kIpAddress, QString(), 91, 129, 100, 15},
      {kNoId, ControlKind::kLabel, S("Gateway:"), 46, 149, 34, 12},
      {D::kIdGateway, ControlKind::kIpAddress, QString(), 91, 149, 100, 15},
      {kNoId, ControlKind::kLabel, S("DHCP:"), 46, 169, 34, 12},
      {D::kIdDhcp, ControlKind::kCheckBox, S("On"), 91, 169, 30, 10},
      {kNoId, ControlKind::kGroupBox, S("Display Setup"), 249, 91, 197, 102},
      {kNoId, ControlKind::kGroupBox, S("Screen Mode"), 275, 106, 145, 30},
      {D::kIdScreenMode, ControlKind::kComboBox, QString(), 291, 116, 112, 30},
      {kNoId, ControlKind::kGroupBox, S("OSD Information"), 275, 147, 145, 30},
      {D::kIdOsdMode, ControlKind::kComboBox, QString(), 291, 157, 112, 30},
      {kNoId, ControlKind::kGroupBox, S("Misc Setup"), 19, 192, 356, 110},
      {kNoId, ControlKind::kGroupBox, S("Uart Baudrate"), 25, 201, 145, 30},
      {D::kIdBaudrate, ControlKind::kComboBox, QString(), 41, 212, 112, 30},
      {kNoId, ControlKind::kGroupBox, S("Mac Address"), 184, 201, 175, 30},
      {D::kIdMac, ControlKind::kEdit, QString(), 197, 212, 148, 12},
      {kNoId, ControlKind::kGroupBox, S("Group ID"), 26, 236, 145, 30},
      {D::kIdGroupId, ControlKind::kEdit, QString(), 41, 248, 112, 12},
      {kNoId, ControlKind::kGroupBox, S("Device Name"), 184, 236, 175, 30},
      {D::kIdName, ControlKind::kEdit, QString(), 197, 248, 148, 12},
      {kNoId, ControlKind::kGroupBox, S("Streaming Mode"), 26, 271, 145, 30},
      {D::kIdStreamingMode, ControlKind::kComboBox, QString(), 41, 280, 112, 30},
      {D::kIdUpdate, ControlKind::kButton, S("Update"), 381, 198, 82, 24},
      {D::kIdReboot, ControlKind::kButton, S("Reboot"), 381, 226, 82, 24},
      {D::kIdFirmwareUpgrade, ControlKind::kButton, S("Firmware Upgrade"), 381, 254, 82, 24},
      {D::kIdFactoryReset, ControlKind::kButton, S("Factory Reset"), 381, 282, 82, 24},
  };
  return t;
}

}  // namespace lumetra
