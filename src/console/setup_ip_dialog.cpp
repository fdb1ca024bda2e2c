/*
 * Lets the operator read and change the address record and DHCP state of one device picked from a
 * list. Opening the dialog copies the device list and reads the first entry; picking another row
 * reads that one, and a failed read leaves Update disabled. Update compares the fields with the
 * values last read, passes both to operations::UpdateAddress and keeps what was sent as the new
 * current values. The combo row, deviceIndex and the position in deviceList are one number
 * throughout, so the list must stay as loaded while the dialog is open.
 */
#include "console/setup_ip_dialog.h"

#include <optional>

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>

#include "console/activity_record.h"
#include "console/address_question.h"
#include "console/device_text.h"
#include "console/ok_cancel_dialog.h"
#include "console/ok_dialog.h"
#include "discovery/registry.h"
#include "link/link.h"
#include "link/log.h"
#include "operations/address_update.h"
#include "operations/device_restart.h"
#include "setup/address_policy.h"
#include "ui/busy_cursor.h"
#include "ui/controls.h"
#include "ui/ip_address_edit.h"

namespace lumetra {

namespace {

// The reboot pause after an address change: 4 x 500 ms.
constexpr int kRebootPauses = 4;
constexpr int kRebootPauseMs = 500;

ui::DialogTemplate SetupIpTemplate() {
  using ui::ControlKind;
  using ui::kNoId;
  ui::DialogTemplate t;
  t.title = QStringLiteral("Setup Ip");
  t.w = 247;
  t.h = 197;
  // A row holds id, kind, caption, x, y, width and height, then optional flags. Group boxes and
  // labels carry kNoId because no code looks them up again.
  t.controls = {
      {kNoId, ControlKind::kGroupBox, QStringLiteral("Device Selection"), 30, 7, 188, 40},
      {IPTV_SETUP_IP::kIdDeviceCombo, ControlKind::kComboBox, QString(), 70, 20, 120, 21},
      {kNoId, ControlKind::kGroupBox, QStringLiteral("IP Setup"), 29, 49, 189, 118},
      {kNoId, ControlKind::kLabel, QStringLiteral("IP:"), 41, 66, 38, 8},
      {IPTV_SETUP_IP::kIdIp, ControlKind::kIpAddress, QString(), 85, 66, 100, 15},
      {kNoId, ControlKind::kLabel, QStringLiteral("Netmask:"), 41, 95, 42, 8},
      {IPTV_SETUP_IP::kIdNetmask, ControlKind::kIpAddress, QString(), 85, 95, 100, 15},
      {kNoId, ControlKind::kLabel, QStringLiteral("Gateway:"), 41, 122, 41, 8},
      {IPTV_SETUP_IP::kIdGateway, ControlKind::kIpAddress, QString(), 85, 122, 100, 15},
      {kNoId, ControlKind::kLabel, QStringLiteral("DHCP:"), 41, 147, 22, 8},
      {IPTV_SETUP_IP::kIdDhcp, ControlKind::kCheckBox, QStringLiteral("On"), 85, 147, 25, 10},
      {IPTV_SETUP_IP::kIdUpdate, ControlKind::kButton, QStringLiteral("Update"), 93, 172, 50, 14},
      {IPTV_SETUP_IP::kIdFactoryReset, ControlKind::kButton, QStringLiteral("Factory Reset"), 167,
       172, 50, 14, ui::kHidden},
  };
  return t;
}

}  // namespace

IPTV_SETUP_IP::IPTV_SETUP_IP(QWidget* parent) : ui::Dialog(SetupIpTemplate(), parent) {}

IPTV_SETUP_IP::~IPTV_SETUP_IP() {
  IptvFreeDeviceArray(deviceList);
}

// Indexes without a check, so the list must not be empty. OnInitDialog ensures that by disabling
// both buttons that lead here when there are no entries.
MacAddress IPTV_SETUP_IP::DeviceMac() const {
  return deviceList.items[static_cast<size_t>(deviceIndex)].Mac();
}

void IPTV_SETUP_IP::EnableAddressFields(bool enable) {
  for (const int id : {kIdIp, kIdNetmask, kIdGateway}) ui::item(this, id)->setEnabled(enable);
}

bool IPTV_SETUP_IP::OnInitDialog() {
  deviceCombo = ui::item<QComboBox>(this, kIdDeviceCombo);
  connect(deviceCombo, &QComboBox::activated, this, [this] { OnCbnSelendokComboDeviceList(); });
  // The clicked signal comes from the operator and not from setChecked, so ShowDeviceNetwork has
  // to set the state of the address fields itself.
  connect(ui::item<QCheckBox>(this, kIdDhcp), &QCheckBox::clicked, this,
          [this] { OnBnClickedCheckDhcp(); });

  IptvGetDeviceArray(listKind, &deviceList);
  deviceCombo->clear();
  for (int i = 0; i < deviceList.entryCount; ++i) {
    ui::InsertString(deviceCombo, i, Utf8ToWide(deviceList.items[static_cast<size_t>(i)]));
  }
  if (deviceList.entryCount == 0) {
    ui::item(this, kIdUpdate)->setEnabled(false);
    ui::item(this, kIdFactoryReset)->setEnabled(false);
    return true;
  }
  deviceCombo->setCurrentIndex(0);
  // Called directly because setCurrentIndex does not emit activated, the signal that the selection
  // handler listens to.
  ShowDeviceNetwork(0);
  deviceIndex = 0;
  return true;
}

void IPTV_SETUP_IP::OnCommand(int id) {
  if (id == kIdUpdate) {
    OnBnClickedButtonUpdate();
  } else if (id == kIdFactoryReset) {
    OnBnClickedButtonFactoryReset();
  } else {
    ui::Dialog::OnCommand(id);
  }
}

void IPTV_SETUP_IP::OnCbnSelendokComboDeviceList() {
  const int sel = deviceCombo->currentIndex();
  LogLine("OnCbnSelendokComboDeviceList selIndex:%d \n", sel);
  // Picking the row already shown returns here without a new read, so values typed but not yet
  // sent stay in the fields.
  if (sel == deviceIndex || sel < 0 || sel >= deviceList.entryCount) return;
  deviceIndex = sel;
  ShowDeviceNetwork(sel);
}

void IPTV_SETUP_IP::ShowDeviceNetwork(int index) {
  ui::item(this, kIdFactoryReset)->setEnabled(true);
  LogLine("tDeviceArray count:%d ,index:%d\n", deviceList.entryCount, index);
  LogLine("ShowDeviceNetwork count:%d ,index:%d\n", deviceList.entryCount, index);

  // Lives to the end of the method, so the busy cursor covers the read and is removed on the
  // failure return as well.
  const ui::BusyCursor busy;
  const MacAddress mac = deviceList.items[static_cast<size_t>(index)].Mac();
  // Both reads must succeed before the fields show this device: after a failure they would
  // still show the previous device's settings, and Update would write those here.
  operations::AddressRecord record;
  const bool read = operations::ReadAddressRecord(mac, record);
  if (read) {
    // Copied on success alone. After a failure ipSetup and dhcpEnable still belong to the last
    // device that was read, and the disabled Update button keeps them from being compared with
    // this one.
    ipSetup = record.ipSetup;
    dhcpEnable = record.dhcpEnable;
  }
  ui::item(this, kIdUpdate)->setEnabled(read);
  if (!read) {
    LogLine("ShowDeviceNetwork read failed, index:%d\n", index);
    for (const int id : {kIdIp, kIdNetmask, kIdGateway}) {
      ui::item<ui::IpAddressEdit>(this, id)->ClearAddress();
    }
    ui::item<QCheckBox>(this, kIdDhcp)->setChecked(false);
    EnableAddressFields(false);
    return;
  }
  ui::item<ui::IpAddressEdit>(this, kIdIp)->SetAddress(ipSetup.address);
  ui::item<ui::IpAddressEdit>(this, kIdNetmask)->SetAddress(ipSetup.mask);
  ui::item<ui::IpAddressEdit>(this, kIdGateway)->SetAddress(ipSetup.gateway);
  ui::item<QCheckBox>(this, kIdDhcp)->setChecked(dhcpEnable != 0);
  // Exactly 1 locks the address fields, while any value but 0 ticks the box. A device reporting 2
  // is therefore shown as ticked with its fields still editable.
  EnableAddressFields(dhcpEnable != 1);
}

void IPTV_SETUP_IP::OnBnClickedCheckDhcp() {
  EnableAddressFields(!ui::item<QCheckBox>(this, kIdDhcp)->isChecked());
}

void IPTV_SETUP_IP::OnBnClickedButtonUpdate() {
  auto* update = ui::item<QPushButton>(this, kIdUpdate);
  // Each way out below enables the button again: RefuseUpdate does it for the two refusals, the
  // last line for the rest.
  update->setEnabled(false);
  const MacAddress mac = DeviceMac();

  IpSetup newIpSetup;
  const QString incomplete = ReadAddressFields(newIpSetup);
  // Fields that DHCP has disabled and that still show the device's own setup send nothing.
  const bool addressInUse = ui::item(this, kIdIp)->isEnabled() || newIpSetup != ipSetup;
  const int value = ui::item<QCheckBox>(this, kIdDhcp)->isChecked() ? 1 : 0;
  if (addressInUse && !incomplete.isEmpty()) {
    // A half-typed address would reboot the device onto it: nothing is sent.
    RefuseUpdate(incomplete);
    return;
  }

  // The address policy against the devices of the last scan, the question, then the requests.
  std::optional<ui::BusyCursor> busy;
  operations::AddressUpdate change;
  change.mac = mac;
  change.current = {ipSetup, dhcpEnable};
  change.wanted = {newIpSetup, value};
  change.scan = [] { return ScannedDevices(); };
  change.proceed = [&] {
    // The question is about the address record alone. If the operator changes nothing but the DHCP
    // box, newIpSetup equals ipSetup and the update goes on without asking.
    if (newIpSetup != ipSetup && !ConfirmNewAddress(newIpSetup)) return false;
    busy.emplace();
    return true;
  };
  change.onStep = [&](const operations::AddressStepResult& step) {
    RecordDeviceChange(mac, StepText(step.step, newIpSetup, value), RequestResult(step.ok));
  };
  const operations::AddressUpdateOutcome outcome = operations::UpdateAddress(change);
  if (outcome.refused) {
    RefuseUpdate(QString::fromStdString(outcome.refused->Message()));
    return;
  }
  // What the device holds now: undoing this change later is a change again.
  if (outcome.Sent(operations::AddressStep::kRecord)) ipSetup = newIpSetup;
  if (outcome.Sent(operations::AddressStep::kDhcp)) dhcpEnable = value;
  if (outcome.Rebooted()) {
    // Holds the method for 4 x 500 = 2000 ms, so the success message and the enabled button come
    // after the pause.
    for (int i = 0; i < kRebootPauses; ++i) PauseMs(kRebootPauseMs);
  }

  // A failure is in the log; success is reported only when every request succeeded.
  if (!outcome.cancelled && !outcome.AnyFailed()) ShowWarning(QStringLiteral("Update Success!"));
  update->setEnabled(true);
}

bool IPTV_SETUP_IP::ConfirmNewAddress(const IpSetup& record) {
  const DeviceInfo& device = deviceList.items[static_cast<size_t>(deviceIndex)];
  const QString name = QStringLiteral("%1 (%2)").arg(
      Utf8ToWide(device), QString::fromStdString(FormatIpv4(device.Ip())));
  const bool dhcp = ui::item<QCheckBox>(this, kIdDhcp)->isChecked();
  // kNow, because the steps of this Update include a reboot onto the new address.
  return ConfirmAddressChange(this, name, record, dhcp, AddressRestart::kNow);
}

// Callers just return afterwards: the button that OnBnClickedButtonUpdate disabled is enabled
// again here, once the operator has closed the message.
void IPTV_SETUP_IP::RefuseUpdate(const QString& refusal) {
  LogLine("Update refused: %s\n", refusal.toUtf8().constData());
  ShowWarning(refusal);
  ui::item(this, kIdUpdate)->setEnabled(true);
}

QString IPTV_SETUP_IP::StepText(operations::AddressStep step, const IpSetup& record, int dhcp) {
  switch (step) {
    case operations::AddressStep::kRecord:
      return QStringLiteral("Setup IP: address %1")
          .arg(QString::fromStdString(FormatIpv4(record.address)));
    case operations::AddressStep::kDhcp:
      return QStringLiteral("Setup IP: DHCP %1").arg(dhcp != 0 ? "on" : "off");
    case operations::AddressStep::kReboot:
      return QStringLiteral("Setup IP: reboot onto the new address");
  }
  // Reached only for a value outside the three cases. With no default label, compilers can warn
  // when a new step is added to the enumeration and not handled here.
  return QString();
}

// Stops at the first field with a problem, so out may be partly written. With a full IP and three
// numbers in Netmask, address is set, the Netmask text is returned and Gateway is not looked at.
// Use out as a whole only when the result is empty.
QString IPTV_SETUP_IP::ReadAddressFields(IpSetup& out) {
  const struct {
    int id;
    const char* name;
    Ipv4 IpSetup::*field;
  } fields[] = {{kIdIp, "IP", &IpSetup::address},
                {kIdNetmask, "Netmask", &IpSetup::mask},
                {kIdGateway, "Gateway", &IpSetup::gateway}};
  for (const auto& f : fields) {
    const auto* edit = ui::item<ui::IpAddressEdit>(this, f.id);
    if (const QString octet = edit->Problem(); !octet.isEmpty()) {
      return QStringLiteral("%1 address: %2").arg(QLatin1String(f.name), octet);
    }
    const int filled = edit->GetAddress(out.*f.field);
    if (filled != 4) {
      return QStringLiteral("%1 address is incomplete: fill in all four numbers.")
          .arg(QLatin1String(f.name));
    }
  }
  return QString();
}

void IPTV_SETUP_IP::ShowWarning(const QString& text) {
  OK okMessage;
  okMessage.setTitle(QStringLiteral("warning"));
  okMessage.setMessage(text);
  okMessage.DoModal();
}

void IPTV_SETUP_IP::OnBnClickedButtonFactoryReset() {
  OKCANCLE okCancleMessage;
  okCancleMessage.setTitle(QStringLiteral("warning"));
  okCancleMessage.setMessage(QStringLiteral("are you sure Factory Reset"));
  if (okCancleMessage.DoModal() == ui::kIdOk) {
    LogLine("okCancleMessage ok\n");
    // Addressed by hardware address, like the Update requests. The dialog closes whatever the
    // result, which goes into the activity record.
    const bool sent = operations::SendRestart(operations::Restart::kFactoryReset, DeviceMac());
    RecordDeviceChange(DeviceMac(), QStringLiteral("Setup IP: factory reset"), RequestResult(sent));
    EndDialog(ui::kIdOk);
  } else {
    LogLine("okCancleMessage cancle\n");
  }
}

}  // namespace lumetra
