// What the Tx and Rx setup pages share: the device choice, the status poll, reboot with its
// countdown, factory reset, the Firmware Upgrade button and the Update frame. The family pages
// add their fields, their reads and their Update values.
//
// Workers never touch a control themselves: every control operation is handed to the UI
// thread, and no hand-off is made while a device request (and so the link lock) is in progress.
#pragma once

#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <stop_token>
#include <string_view>
#include <vector>

#include "discovery/device_info.h"
#include "operations/device_restart.h"
#include "protocol/command_types.h"
#include "setup/address_policy.h"
#include "setup/setting_limits.h"
#include "setup/setup_apply.h"
#include "setup/setup_record.h"
#include "ui/dialog.h"
#include "ui/invoke.h"
#include "ui/worker_group.h"

class QComboBox;

namespace lumetra {

// The control ids a family's template gives the shared controls.
struct SetupPageIds {
  int deviceCombo = 0;
  int nameLabel = 0;  // registry name of the device
  int ipLabel = 0;    // device address
  int lanLabel = 0;
  int lockLabel = 0;
  int hdcpLabel = 0;
  int txIpLabel = 0;  // Rx only: address of the transmitter received; 0 = none
  int macEdit = 0;
  int ipEdit = 0;  // the address record's three controls
  int netmaskEdit = 0;
  int gatewayEdit = 0;
  int dhcpCheck = 0;  // ticked: the address record's controls are disabled
  int update = 0;
  int reboot = 0;
  int upgrade = 0;
  int factoryReset = 0;
};

// '0'-'9', 'A'-'F', 'a'-'f' as their values; any other character 0.
int HexCharToValue(char c);
// The hardware address typed in a MAC edit: byte k from the UTF-8 characters 2k and 2k + 1;
// missing characters count as 0.
MacAddress MacFromText(const QString& text);
// The name of a setting as the setup pages label it ("Group ID", "Device Name", ...).
QString SettingLabel(SetupSetting setting);
// The setup pages' label of a setup record key ("Netmask" for "mask").
QString FieldLabel(std::string_view key);

class SetupPage : public ui::Dialog {
 public:
  static constexpr std::chrono::milliseconds kDefaultTimeUnit{1000};
  // Seconds of countdown after a reboot or factory reset request (eleven captions, n = 10 .. 0).
  static constexpr int kCountdown = operations::kRestartCountdown;
  // How many time units a factory reset waits for the device to report its link up again.
  static constexpr int kResetWaitUnits = operations::kResetLooks;

  SetupPage(DeviceFamily family, ui::DialogTemplate t, const SetupPageIds& ids,
            QWidget* parent = nullptr);
  ~SetupPage() override;

  // Takes a fresh copy of the registry's list when it changed (the shown device is then
  // forgotten) and restarts the status poll of a shown device. Owners call it when the
  // registry has changed.
  virtual bool RefreshDeviceList();
  // Stops the status poll and any reboot or reset worker and joins them. Owners call it
  // before they hide the page.
  virtual bool StopDeviceActivity();

  // Chooses the device with this hardware address as choosing it in the list does; false
  // when the page's list has none.
  bool ChooseDevice(const MacAddress& mac);
  // The hardware address of the device the page shows; nullopt while it shows none.
  std::optional<MacAddress> ShownDevice() const;
  // The fields the operator changed that no Update has sent yet, by their labels, in the
  // Update order (a field the device cannot hold counts too). Empty: nothing would be lost.
  QStringList UnsentEdits();
  // Closes the page without asking about unsent edits, its workers stopped and joined (the
  // owner closes).
  void CloseWithoutAsking();

  // The unit of countdowns, polls and waits: 1000 ms; tests shorten it.
  void SetTimeUnit(std::chrono::milliseconds unit) { unit_ = unit; }
  std::chrono::milliseconds TimeUnit() const { return unit_; }
  int DeviceIndex() const { return deviceIndex; }
  // A status poll thread is running (there is never more than one).
  bool StatusPollRunning() const;
  // Status poll, reboot and reset threads that have not finished (tests wait on it).
  int WorkersRunning() const { return workers_.Running(); }
  // A reboot or factory-reset thread is running.
  bool ActionRunning() const { return actionRunning_; }

 protected:
  bool OnInitDialog() override;
  // Enter neither closes the page nor presses a button.
  void OnOK() override {}
  // Escape and the close box: with unsent edits the operator is asked first (No: the page stays
  // as it is).
  void OnCancel() override;
  void OnCommand(int id) override;
  QWidget* CreateControl(const ui::ControlTemplate& c, QWidget* parent) override;

  // The family's part of OnInitDialog: list items and text limits.
  virtual void InitFamilyControls() = 0;
  // The family's part of SetInitEntryDisplay.
  virtual void ClearFamilyFields() = 0;
  // ReadDeviceSetup: reads the selected entry's settings into the family's record (a failing
  // get leaves its field as it was); false when a get failed. UI thread.
  virtual bool ReadDeviceSetup() = 0;
  // Worker: reads the settings of the device at `device` into a copy of the record, then, on
  // the UI thread, stores and shows them while that device (`mac`) is still the selected one.
  // False when the page is closing.
  virtual bool ReadAndShowFromWorker(const Ipv4& device, const MacAddress& mac) = 0;
  // The family's part of ShowDeviceSetup, and the name the device reported.
  virtual void ShowFamilyFields() = 0;
  virtual DeviceName RecordName() const = 0;
  // The settings an Update would send now, in the Update order: each one whose control the
  // operator changed and whose value then differs from the record.
  virtual std::vector<SetupSetting> PendingSettings() = 0;
  // The family's Update steps for the selected entry: the pending settings are sent, in order,
  // until one fails. A name that was set goes through NameWasSet.
  virtual ApplyOutcome ApplyChanges(DeviceInfo& entry) = 0;
  // What the device cannot hold among the fields the operator changed, one line per field;
  // Update then sends nothing.
  virtual QStringList FieldProblems() = 0;
  // Checks the address policy and asks what must be asked before the changes are sent (new
  // address settings); false after a refusal or for No.
  virtual bool ConfirmChanges() = 0;
  // The address the device will have after a reboot: the static address it reported when
  // its DHCP is off; nullopt (DHCP on or unknown) keeps the entry's own.
  template <class Info>
  static std::optional<Ipv4> StaticAddress(const Info& record) {
    if (record.dhcpEnable != 0) return std::nullopt;
    return record.ipSetup.address;
  }
  virtual std::optional<Ipv4> AddressAfterReboot() = 0;

  // For the family pages.
  // The address policy on the address record and hardware address an Update would send,
  // against the last scan. false after a refusal was shown to the operator: send nothing.
  template <class Info>
  bool AddressChangeAllowed(const DeviceInfo& entry, const Info& now, const Info& wanted) {
    AddressChange change =
        RecordChange(entry.Mac(), now.ipSetup, now.dhcpEnable, wanted.ipSetup, wanted.dhcpEnable);
    if (wanted.macAddress != now.macAddress) change.newMac = wanted.macAddress;
    return AddressChangeAllowed(change);
  }
  bool AddressChangeAllowed(const AddressChange& change);
  // ConfirmChanges of a family: the address policy refuses first; then, when the Update sends
  // new address settings (`sends` tells for a setting), the operator is asked.
  template <class Info, class Sends>
  bool ConfirmFamilyChanges(const Info& now, const Info& wanted, Sends sends) {
    const DeviceInfo* entry = SelectedEntry();
    if (entry == nullptr || !AddressChangeAllowed(*entry, now, wanted)) return false;
    if (!sends(SetupSetting::kIpSetup) && !sends(SetupSetting::kDhcpEnable)) return true;
    return ConfirmAddressChange(wanted.ipSetup, wanted.dhcpEnable == 1);
  }
  // The settings of the Update order for which `sends` is true (PendingSettings of a family).
  template <class Sends>
  std::vector<SetupSetting> PendingIn(Sends sends) const {
    std::vector<SetupSetting> pending;
    for (SetupSetting s : UpdateOrder(family_)) {
      if (sends(s)) pending.push_back(s);
    }
    return pending;
  }
  void ShowDeviceSetup();
  template <class Info, class Read>
  bool ReadAndShow(Info& record, const Ipv4& device, const MacAddress& mac, Read read) {
    std::optional<Info> copy = ui::InvokeValue(this, [&] { return record; });
    if (!copy) return false;
    read(device, *copy);
    return ui::Invoke(this, [&] {
      const DeviceInfo* entry = SelectedEntry();
      if (entry == nullptr || entry->Mac() != mac) return;
      record = *copy;
      ShowDeviceSetup();
    });
  }
  DeviceInfo* SelectedEntry();
  // The operator changed the control (typed, picked, clicked) since the device's settings
  // were last shown.
  bool Touched(int id) const;
  // Whether the operator changed the control of setting `s` (`control`; the address record:
  // any of its three).
  bool SettingTouched(SetupSetting s, int control) const;
  // Adds a line to `problems` when the changed field `id` holds what the device cannot.
  void CheckNumberField(QStringList& problems, int id, const QString& what, NumberLimit limit);
  void CheckAddressField(QStringList& problems, int id, const QString& what);
  void CheckNameField(QStringList& problems, int id);
  // Asks before new address settings are sent; true for Yes.
  bool ConfirmAddressChange(const IpSetup& setup, bool dhcp);
  // After a successful set of the name: the page's copy, the registry entry with the same
  // hardware address and the combo item take the new name.
  void NameWasSet(DeviceInfo& entry, const DeviceName& name);
  // After a family's Update steps (ApplyChanges): the outcome goes to the activity record, and
  // a name among the settings sent (`name`) through NameWasSet. Returns the outcome.
  ApplyOutcome UpdateSent(DeviceInfo& entry, ApplyOutcome outcome, const DeviceName& name);
  DeviceFamily Family() const { return family_; }
  const SetupPageIds& Ids() const { return ids_; }

 private:
  void SetInitEntryDisplay();
  void OnSelectDevice();
  // With unsent edits, asks whether to drop them (`doing`: what would drop them, for the
  // question); true for Yes or when there are none.
  bool DropUnsentEdits(const QString& doing);
  // After a failed Update: says which settings were not sent (the page has read the device
  // again).
  void ReportNotSent(const DeviceInfo& entry, const std::vector<SetupSetting>& notSent,
                     SetupSetting failed, bool readAgain);
  // While a scan of the sheet runs, nothing is sent to a device (a scan runs alone on the link):
  // says so and returns true.
  bool RefusedDuringScan();
  // The address record's controls follow the DHCP box: disabled while it is ticked.
  void FollowDhcp();
  void OnUpdateClicked();
  void OnRebootClicked();
  void OnFactoryResetClicked();
  void OnFirmwareUpgradeClicked();
  // Opens the family's firmware upgrade dialog modally for the device at `target`.
  void OpenUpgradeDialog(const Ipv4& target, const QString& name);
  // "name (address)" of a device, for questions.
  static QString DeviceLabel(const DeviceInfo& entry);
  // Asks a Yes/No question about the selected device; its entry when the answer is Yes and the
  // same device is still selected, else nullptr.
  const DeviceInfo* ConfirmFor(const QString& title, const QString& text);

  // The status poll: one thread at most, which polls the device the latest start named. A
  // start names the selected entry (and starts the thread when none runs); a stop names none,
  // and the thread ends at its next pass. Neither waits, so both can run anywhere.
  void StartStatusPoll();
  void StopStatusPoll();
  // UI thread: waits, handling events, until the poll thread has ended.
  void WaitStatusPollEnded();
  void StatusPollThread(std::stop_token stop);
  // The poll's target and generation (a new one for every start and stop); false: none.
  bool PollTarget(uint64_t& generation, Ipv4& device);
  bool PollCurrent(uint64_t generation);

  void RebootThread(std::stop_token stop, Ipv4 device, MacAddress mac,
                    std::optional<Ipv4> newAddress);
  void FactoryResetThread(std::stop_token stop, Ipv4 device, MacAddress mac);
  // Starts a reboot or reset thread; false when one runs already.
  bool StartAction(std::function<void(std::stop_token)> body);
  // Worker: the caption of one button.
  bool SetCaption(int id, const QString& text);
  // Worker: the wait after a reboot or reset, with "caption(n)" for n = kCountdown .. 0 on a
  // button, one unit apart, then the caption again; then up to `looks` looks for the device's
  // link at `address`, a unit apart.
  operations::WaitEnd WaitForDevice(std::stop_token stop, const Ipv4& address, int id,
                                    const QString& caption, int looks);
  void SetActionButtonsEnabled(bool enabled);
  int IndexOfMac(const MacAddress& mac) const;

  const DeviceFamily family_;
  const SetupPageIds ids_;
  QComboBox* deviceCombo = nullptr;
  DeviceArray deviceList;
  int deviceIndex = -1;
  int busyCount = 0;       // Update runs in progress (UI thread only)
  std::set<int> touched_;  // lists and check boxes the operator changed (UI thread only)
  std::atomic<std::chrono::milliseconds> unit_{kDefaultTimeUnit};  // read by the workers

  mutable std::mutex pollMutex_;
  bool pollActive_ = false;  // a start named a device that no stop has cleared since
  Ipv4 pollDevice_{};
  uint64_t pollGeneration_ = 0;
  bool pollThreadAlive_ = false;  // the poll thread runs and has not decided to end
  std::atomic<bool> actionRunning_{false};

  // Declared last: torn down first, while the controls the workers use still exist.
  ui::WorkerGroup workers_{this};
};

}  // namespace lumetra
