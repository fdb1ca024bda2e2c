// IPTV_Tx_SetupDlg: the Tx setup page (template 129). One transmitter's network, bitrates,
// downscaling, output path, serial port, group, MAC address, name and streaming mode, with its
// live link, video lock and HDCP state.
#pragma once

#include "console/setup_page.h"
#include "setup/setup_apply.h"
#include "setup/setup_record.h"

namespace lumetra {

class IPTV_Tx_SetupDlg : public SetupPage {
 public:
  static constexpr int kIdDeviceCombo = 1034;
  static constexpr int kIdNameLabel = 1067;
  static constexpr int kIdIpLabel = 1057;
  static constexpr int kIdTxVersion = 1095;
  static constexpr int kIdEncoderVersion = 1096;
  static constexpr int kIdLanStatus = 1065;
  static constexpr int kIdVideoLock = 1061;
  static constexpr int kIdHdcp = 1063;
  static constexpr int kIdIp = 1037;
  static constexpr int kIdNetmask = 1038;
  static constexpr int kIdGateway = 1039;
  static constexpr int kIdDhcp = 1042;
  static constexpr int kIdFHdBitrate = 1043;
  static constexpr int kIdHdBitrate = 1044;
  static constexpr int kIdSdBitrate = 1045;
  static constexpr int kIdDownscaleFullHd = 1046;
  static constexpr int kIdDownscaleHd = 1047;
  static constexpr int kIdGroupId = 1068;
  static constexpr int kIdBaudrate = 1054;
  static constexpr int kIdOutputPath = 1050;
  static constexpr int kIdMac = 1066;
  static constexpr int kIdName = 1089;
  static constexpr int kIdStreamingMode = 1094;
  static constexpr int kIdUpdate = 1055;
  static constexpr int kIdReboot = 1088;
  static constexpr int kIdFirmwareUpgrade = 1102;
  static constexpr int kIdFactoryReset = 1124;

  explicit IPTV_Tx_SetupDlg(QWidget* parent = nullptr);
  ~IPTV_Tx_SetupDlg() override;

  const TxSetupInfo& SetupInfo() const { return setupInfo; }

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
  // The settings as the controls give them, in a copy of the record.
  TxSetupInfo ValuesFromControls();
  // Update sends the setting: the operator changed its control and its value differs.
  bool Sends(SetupSetting s, const TxSetupInfo& wanted) const;

  TxSetupInfo setupInfo;
};

ui::DialogTemplate TxSetupPageTemplate();

}  // namespace lumetra
