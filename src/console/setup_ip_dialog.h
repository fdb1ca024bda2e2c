// IPTV_SETUP_IP: address settings of one device of the Tx or Rx list (template 162). Every
// request is a broadcast command naming the device by its hardware address.
#pragma once

#include "discovery/device_info.h"
#include "operations/address_update.h"
#include "protocol/command_types.h"
#include "ui/dialog.h"

class QComboBox;

namespace lumetra {

class IPTV_SETUP_IP : public ui::Dialog {
  Q_OBJECT

 public:
  static constexpr int kIdDeviceCombo = 1094;
  static constexpr int kIdIp = 1146;
  static constexpr int kIdNetmask = 1147;
  static constexpr int kIdGateway = 1148;
  static constexpr int kIdUpdate = 1151;
  static constexpr int kIdDhcp = 1152;
  static constexpr int kIdFactoryReset = 1154;

  explicit IPTV_SETUP_IP(QWidget* parent = nullptr);
  ~IPTV_SETUP_IP() override;

  // 1: the Tx list, 0: the Rx list. Set before the dialog is shown.
  void setListKind(int kind) { listKind = kind; }

 protected:
  bool OnInitDialog() override;
  // Enter does not close the dialog.
  void OnOK() override {}
  void OnCommand(int id) override;

 private:
  void OnCbnSelendokComboDeviceList();
  void ShowDeviceNetwork(int index);
  void OnBnClickedCheckDhcp();
  void OnBnClickedButtonUpdate();
  void OnBnClickedButtonFactoryReset();
  void EnableAddressFields(bool enable);
  // The three address fields; an empty text when all three are filled in, else the reason to
  // show the operator. Whether the setup is usable is the address policy's to say.
  QString ReadAddressFields(IpSetup& out);
  static void ShowWarning(const QString& text);
  // The operator's question before a new address record is sent.
  bool ConfirmNewAddress(const IpSetup& record);
  // Shows and logs why Update sent nothing.
  void RefuseUpdate(const QString& refusal);
  // The activity record's line for one request of the Update.
  static QString StepText(operations::AddressStep step, const IpSetup& record, int dhcp);
  MacAddress DeviceMac() const;

  QComboBox* deviceCombo = nullptr;
  DeviceArray deviceList;
  IpSetup ipSetup{};
  int dhcpEnable = 0;
  int deviceIndex = 0;
  int listKind = 0;
};

}  // namespace lumetra
