// IPTV_Rx_SetupDlg: the Rx setup page (template 130). One receiver's network, screen and
// on-screen display, serial port, group, MAC address, name and streaming mode, with its live
// link, video lock and HDCP state and the address of the transmitter it shows.
#pragma once

#include "console/setup_page.h"
#include "setup/setup_apply.h"
#include "setup/setup_record.h"

namespace lumetra {

class IPTV_Rx_SetupDlg : public SetupPage {
 public:
  static constexpr int kIdDeviceCombo = 1035;
  static constexpr int kIdNameLabel = 1069;
  static constexpr int kIdRxVersion = 1097;
  static constexpr int kIdIpLabel = 1070;
  static constexpr int kIdTxIpLabel = 1093;
  static constexpr int kIdLanStatus = 1072;
  static constexpr int kIdVideoLock = 1074;
  static constexpr int kIdHdcp = 1076;
  static constexpr int kIdIp = 1078;
  static constexpr int kIdNetmask = 1079;
  static constexpr int kIdGateway = 1080;
  static constexpr int kIdDhcp = 1081;
  static constexpr int kIdScreenMode = 1085;
  static constexpr int kIdOsdMode = 1094;
  static constexpr int kIdBaudrate = 1087;
  static constexpr int kIdMac = 1086;
  static constexpr int kIdGroupId = 1082;
  static constexpr int kIdName = 1091;
  static constexpr int kIdStreamingMode = 1126;
  static constexpr int kIdUpdate = 1077;
  static constexpr int kIdReboot = 1092;
  static constexpr int kIdFirmwareUpgrade = 1111;
  static constexpr int kIdFactoryReset = 1123;

  explicit IPTV_Rx_SetupDlg(QWidget* parent = nullptr);
  ~IPTV_Rx_SetupDlg() override;

  const RxSetupInfo& SetupInfo() const { return setupInfo; }

 protected:
  void InitFamilyControls() override;
  void ClearFamilyFields() override;
  bool ReadDeviceSetup() override;
  bool ReadAndShowFromWorker(const Ipv4& device, const MacAddress& mac) override;
  void ShowFamilyFields() override;
  DeviceName RecordName() const override { return setupInfo.deviceName; }
  std::vector<SetupSetting> PendingSettings() override;
  ApplyOutcome ApplyChanges(DeviceInfo& entry) override;
  QStringList FieldProblems() override;
  bool ConfirmChanges() override;
  std::optional<Ipv4> AddressAfterReboot() override { return StaticAddress(setupInfo); }

 private:
  RxSetupInfo ValuesFromControls();
  // Update sends the setting: the operator changed its control and its value differs.
  bool Sends(SetupSetting s, const RxSetupInfo& wanted) const;

  RxSetupInfo setupInfo;
};

ui::DialogTemplate RxSetupPageTemplate();

}  // namespace lumetra
