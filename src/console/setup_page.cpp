/*
 * Runs the setup page shared by transmitters and receivers: it shows one device's settings, sends
 * the operator's changes and polls the device's status. Choosing a row stops the poll, reads and
 * shows the device, then starts the poll again; Update, reboot, reset and upgrade all work on the
 * combo's current row. Status polling, reboot and reset run on worker threads that reach the
 * controls through ui::Invoke, while Update stays on the UI thread. A mutex guards the poll's
 * target, and a generation number lets late results for an earlier target be dropped.
 */
#include "console/setup_page.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <algorithm>
#include <cstring>

#include "console/activity_record.h"
#include "console/address_question.h"
#include "console/device_activity.h"
#include "console/device_text.h"
#include "console/hex_edit.h"
#include "console/ok_dialog.h"
#include "console/rx_upgrade_dialog.h"
#include "console/setup_activity.h"
#include "console/tx_upgrade_dialog.h"
#include "discovery/registry.h"
#include "link/log.h"
#include "modes/device_row.h"
#include "operations/device_restart.h"
#include "operations/device_status.h"
#include "setup/setup_field_info.h"
#include "ui/app_icon.h"
#include "ui/controls.h"
#include "ui/ip_address_edit.h"
#include "ui/message_box.h"

namespace lumetra {
namespace {

constexpr char kNoValue[] = "-----";

QString AddressText(const Ipv4& a) {
  return QString::fromStdString(FormatIpv4(a));
}

}  // namespace

// Accepts both letter cases: '7' gives 7 and 'b' gives 11. Any other character gives 0 and cannot
// be told apart from the digit '0'.
int HexCharToValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

// Expects hex digits without separators, since a colon would take a digit's place and count as 0.
// Short text is padded to 12 characters so the pair lookup stays in range: "a1b2" gives A1 B2
// followed by zero bytes, with A1 worked out as 10 * 16 + 1 = 161.
MacAddress MacFromText(const QString& text) {
  std::string utf8 = WideToUtf8(text);
  utf8.resize(std::max<size_t>(utf8.size(), 12), '\0');
  MacAddress mac{};
  for (size_t k = 0; k < mac.size(); ++k) {
    mac[k] =
        static_cast<uint8_t>(HexCharToValue(utf8[2 * k]) * 16 + HexCharToValue(utf8[2 * k + 1]));
  }
  return mac;
}

QString SettingLabel(SetupSetting setting) {
  // The address record's step is the page's "IP Setup" box.
  if (setting == SetupSetting::kIpSetup) return QStringLiteral("IP Setup");
  return FieldLabel(SettingKey(setting));
}

QString FieldLabel(std::string_view key) {
  return QString::fromStdString(SetupFieldLabel(key));
}

SetupPage::SetupPage(DeviceFamily family, ui::DialogTemplate t, const SetupPageIds& ids,
                     QWidget* parent)
    : ui::Dialog(std::move(t), parent), family_(family), ids_(ids) {}

SetupPage::~SetupPage() {
  // Workers capture this and use its members and controls, so they must have ended before those
  // are destroyed.
  workers_.StopAndJoin();
}

QWidget* SetupPage::CreateControl(const ui::ControlTemplate& c, QWidget* parent) {
  if (c.id == ids_.macEdit) return ui::MakeChild<CHexEdit>(parent);
  return nullptr;
}

bool SetupPage::OnInitDialog() {
  if (family_ == DeviceFamily::kTx) {
    LogLine("OnInitDialog  deviceIndex %d\n", deviceIndex);
    LogLine("DoDataExchange \n");  // the controls are bound here
  }
  setWindowIcon(ui::AppIcon());
  deviceCombo = ui::item<QComboBox>(this, ids_.deviceCombo);
  // Choosing an entry (even the one shown) is the selection's end-OK.
  connect(deviceCombo, &QComboBox::activated, this, [this](int) { OnSelectDevice(); });
  // Has to come before the loops below, which connect just the boxes that exist at that moment.
  InitFamilyControls();
  // What the operator picks or clicks is theirs to send; what the page shows is not.
  for (QComboBox* combo : findChildren<QComboBox*>()) {
    // Choosing a device is not an edit, so the device combo must not enter touched_.
    if (combo == deviceCombo) continue;
    const int id = ui::ControlId(combo);
    // Both activated and clicked are limited to operator actions, so filling the page from a
    // device marks nothing. Text fields need no connection here, because Touched asks them for
    // their own modified flag.
    connect(combo, &QComboBox::activated, this, [this, id](int) { touched_.insert(id); });
  }
  for (QCheckBox* box : findChildren<QCheckBox*>()) {
    const int id = ui::ControlId(box);
    connect(box, &QCheckBox::clicked, this, [this, id] { touched_.insert(id); });
  }
  // Shown or clicked, the DHCP state decides whether the address can be typed.
  if (auto* dhcp = ui::item<QCheckBox>(this, ids_.dhcpCheck)) {
    connect(dhcp, &QCheckBox::stateChanged, this, [this](int) { FollowDhcp(); });
  }
  // An empty list counts as changed in RefreshDeviceList, which makes that call fill the combo and
  // reset the labels.
  deviceList = DeviceArray{};
  // The buttons stay off until the status poll of a chosen device reports its link as up.
  SetActionButtonsEnabled(false);
  RefreshDeviceList();
  return true;
}

void SetupPage::OnCommand(int id) {
  if (id == ids_.update) OnUpdateClicked();
  if (id == ids_.reboot) OnRebootClicked();
  if (id == ids_.upgrade) OnFirmwareUpgradeClicked();
  if (id == ids_.factoryReset) OnFactoryResetClicked();
}

void SetupPage::OnCancel() {
  if (family_ == DeviceFamily::kTx) LogLine("OnCancel \n");
  if (!DropUnsentEdits(QStringLiteral("Close this window"))) return;
  CloseWithoutAsking();
}

// Ends the workers before the base class closes the dialog, because they still write to its labels
// and buttons.
void SetupPage::CloseWithoutAsking() {
  StopDeviceActivity();
  ui::Dialog::OnCancel();
}

// Goes by deviceIndex, the row whose settings are on the page. SelectedEntry goes by the combo's
// row instead; the two differ from the moment the operator picks another row until OnSelectDevice
// has finished or put the old row back.
std::optional<MacAddress> SetupPage::ShownDevice() const {
  if (deviceIndex < 0 || deviceIndex >= deviceList.entryCount) return std::nullopt;
  return deviceList.items[static_cast<size_t>(deviceIndex)].Mac();
}

QStringList SetupPage::UnsentEdits() {
  QStringList names;
  if (deviceIndex < 0) return names;
  for (SetupSetting s : PendingSettings()) names << SettingLabel(s);
  // A field the device cannot hold sends nothing, yet the operator typed it.
  for (const QString& problem : FieldProblems()) names << problem;
  return names;
}

// True means the caller may go on, either because nothing is unsent or because the operator said
// Yes. The edits are not cleared here: touched_ is emptied when ShowDeviceSetup next fills the
// page.
bool SetupPage::DropUnsentEdits(const QString& doing) {
  const QStringList unsent = UnsentEdits();
  if (unsent.isEmpty()) return true;
  // The index is not negative here, because UnsentEdits returns an empty list when no device is
  // shown.
  const DeviceInfo& entry = deviceList.items[static_cast<size_t>(deviceIndex)];
  const bool drop =
      ui::ShowMessageBox(
          this, QMessageBox::Question, windowTitle(),
          QStringLiteral("%1 and drop the changes not sent to %2?\n\n%3\n\nYes drops them; No "
                         "keeps them on the page, to be sent with Update.")
              .arg(doing, DeviceLabel(entry), unsent.join(QLatin1Char('\n'))),
          QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  LogLine("Unsent changes %s\n", drop ? "dropped" : "kept");
  return drop;
}

void SetupPage::FollowDhcp() {
  const auto* dhcp = ui::item<QCheckBox>(this, ids_.dhcpCheck);
  // "other (N)" leaves the address to the operator: the device's mode is not known.
  const bool typed = dhcp == nullptr || dhcp->checkState() != Qt::Checked;
  for (int id : {ids_.ipEdit, ids_.netmaskEdit, ids_.gatewayEdit}) {
    if (QWidget* field = ui::item(this, id)) field->setEnabled(typed);
  }
}

bool SetupPage::RefreshDeviceList() {
  DeviceArray fresh;
  IptvGetDeviceArray(family_ == DeviceFamily::kTx ? 1 : 0, &fresh);
  // A differing count settles the matter before the loop, so the loop indexes both lists only when
  // they are equally long. Entries are compared by position, so the same devices in another order
  // also count as a change.
  bool changed = deviceList.entryCount == 0 || deviceList.entryCount != fresh.entryCount;
  for (int i = 0; !changed && i < fresh.entryCount; ++i) {
    const DeviceInfo& a = deviceList.items[static_cast<size_t>(i)];
    const DeviceInfo& b = fresh.items[static_cast<size_t>(i)];
    changed = std::memcmp(a.name, b.name, sizeof a.name) != 0 ||
              std::memcmp(a.ipAddress, b.ipAddress, sizeof a.ipAddress) != 0 || a.port != b.port;
  }
  if (changed) {
    if (deviceList.entryCount != 0) StopStatusPoll();
    deviceCombo->clear();
    // Replaces the entries, so a DeviceInfo pointer taken earlier no longer stands for the same
    // device. This is why code that waits for an answer calls SelectedEntry again afterwards.
    deviceList = std::move(fresh);
    for (int i = 0; i < deviceList.entryCount; ++i) {
      ui::InsertString(deviceCombo, i, Utf8ToWide(deviceList.items[static_cast<size_t>(i)]));
    }
    SetInitEntryDisplay();
  }
  // After a change deviceIndex is -1 and no poll starts until a device is chosen. With an
  // unchanged list the device shown keeps being polled.
  if (deviceIndex >= 0) StartStatusPoll();
  return true;
}

bool SetupPage::StopDeviceActivity() {
  StopStatusPoll();
  // Reboot and reset workers end here too: an owner hides or closes the page after this.
  // Update runs on the UI thread from start to end, so none is running when this returns.
  workers_.StopAndJoin();
  return true;
}

// True says the device is in the list, not that it is now shown: OnSelectDevice puts the former
// row back during a scan or when the operator keeps unsent edits. It is called directly because
// setCurrentIndex does not emit activated.
bool SetupPage::ChooseDevice(const MacAddress& mac) {
  const int index = IndexOfMac(mac);
  if (index < 0) return false;
  deviceCombo->setCurrentIndex(index);
  OnSelectDevice();
  return true;
}

void SetupPage::SetInitEntryDisplay() {
  if (family_ == DeviceFamily::kTx) LogLine("SetInitEntryDisplay \n");
  for (int id : {ids_.nameLabel, ids_.ipLabel, ids_.txIpLabel, ids_.lanLabel, ids_.lockLabel,
                 ids_.hdcpLabel}) {
    // An id for which the page has no label is passed over, so one list can serve both families.
    if (auto* label = ui::item<QLabel>(this, id)) label->setText(QString::fromUtf8(kNoValue));
  }
  ClearFamilyFields();
  // With -1 any row the operator picks counts as new, row 0 included, and UnsentEdits has nothing
  // to report.
  deviceIndex = -1;
  setWindowTitle(Template().title);
}

void SetupPage::OnSelectDevice() {
  const int sel = deviceCombo->currentIndex();
  if (family_ == DeviceFamily::kTx) {
    LogLine("OnCbnSelendokComboTxDeviceList  selIndex:%d, deviceIndex:%d \n", sel, deviceIndex);
  }
  if (sel == deviceIndex) return;
  if (RefusedDuringScan()) {
    // Puts the combo back on the device still shown. This does not run the handler again, since
    // setCurrentIndex emits no activated; an index of -1 leaves the combo without a selection.
    deviceCombo->setCurrentIndex(deviceIndex);
    return;
  }
  if (deviceIndex >= 0 && !DropUnsentEdits(QStringLiteral("Show another device"))) {
    deviceCombo->setCurrentIndex(deviceIndex);
    return;
  }
  StopStatusPoll();
  ReadDeviceSetup();
  ShowDeviceSetup();
  StartStatusPoll();
  // Moved last. Until here deviceIndex names the former device, which the refusals above and the
  // question about unsent edits depend on.
  deviceIndex = sel;
}

DeviceInfo* SetupPage::SelectedEntry() {
  const int sel = deviceCombo != nullptr ? deviceCombo->currentIndex() : -1;
  if (sel < 0 || sel >= deviceList.entryCount) return nullptr;
  return &deviceList.items[static_cast<size_t>(sel)];
}

int SetupPage::IndexOfMac(const MacAddress& mac) const {
  for (int i = 0; i < deviceList.entryCount; ++i) {
    if (deviceList.items[static_cast<size_t>(i)].Mac() == mac) return i;
  }
  return -1;
}

// Combines the two ways an edit is noted: combo and check boxes by id in touched_, address and
// text fields by their own modified flag. QLineEdit clears that flag on setText, so a value put
// there by the page does not count. An id without a matching control gives false.
bool SetupPage::Touched(int id) const {
  if (touched_.count(id) != 0) return true;
  if (const auto* address = ui::item<ui::IpAddressEdit>(const_cast<SetupPage*>(this), id)) {
    return address->IsModified();
  }
  const auto* edit = ui::item<QLineEdit>(const_cast<SetupPage*>(this), id);
  return edit != nullptr && edit->isModified();
}

bool SetupPage::SettingTouched(SetupSetting s, int control) const {
  if (s != SetupSetting::kIpSetup) return Touched(control);
  // The address record holds three fields, so an edit to any one of them marks the whole setting,
  // and control is not used for it.
  return Touched(ids_.ipEdit) || Touched(ids_.netmaskEdit) || Touched(ids_.gatewayEdit);
}

void SetupPage::CheckNumberField(QStringList& problems, int id, const QString& what,
                                 NumberLimit limit) {
  // A value the operator did not touch is not judged, so something odd reported by the device
  // itself cannot block an Update of other fields.
  if (!Touched(id)) return;
  const QString text = ui::item<QLineEdit>(this, id)->text();
  std::string why;
  if (!ReadLimitedNumber(text.toStdString(), limit, &why)) {
    problems << QStringLiteral("%1 \"%2\" %3.").arg(what, text, QString::fromStdString(why));
  }
}

void SetupPage::CheckAddressField(QStringList& problems, int id, const QString& what) {
  if (!Touched(id)) return;
  const QString problem = ui::item<ui::IpAddressEdit>(this, id)->Problem();
  if (!problem.isEmpty()) problems << QStringLiteral("%1: %2").arg(what, problem);
}

void SetupPage::CheckNameField(QStringList& problems, int id) {
  if (!Touched(id)) return;
  const std::string typed = WideToUtf8(ui::item<QLineEdit>(this, id)->text());
  if (const std::string refusal = TypedNameRefusal(typed); !refusal.empty()) {
    problems << QString::fromStdString(refusal);
    // Stops after the first objection, so one name adds at most one line to the problem list.
    return;
  }
  const std::string why = NameLengthProblem(typed);
  if (!why.empty())
    problems << QStringLiteral("%1 %2.").arg(FieldLabel("name"), QString::fromStdString(why));
}

bool SetupPage::ConfirmAddressChange(const IpSetup& setup, bool dhcp) {
  const DeviceInfo* entry = SelectedEntry();
  // kNextBoot, unlike the IP dialog's kNow: the address change is presented as taking effect at
  // the next start. The lumetra:: prefix is needed because this member hides the free function of
  // the same name.
  return entry != nullptr && lumetra::ConfirmAddressChange(this, DeviceLabel(*entry), setup, dhcp,
                                                           AddressRestart::kNextBoot);
}

void SetupPage::ShowDeviceSetup() {
  DeviceInfo* entry = SelectedEntry();
  if (entry == nullptr) return;
  // Shown values are the device's, until the operator changes them again.
  touched_.clear();
  ShowFamilyFields();
  ui::item<QLabel>(this, ids_.ipLabel)->setText(AddressText(entry->Ip()));
  const DeviceName name = RecordName();
  // Compares and copies the full size of the entry's name array, so DeviceName must hold at least
  // that many bytes.
  if (std::memcmp(entry->name, name.data(), sizeof entry->name) != 0) {
    // The device's own name wins in the page's copy (the registry is not touched here).
    std::memcpy(entry->name, name.data(), sizeof entry->name);
    const int index = static_cast<int>(entry - deviceList.items.data());
    deviceCombo->removeItem(index);
    ui::InsertString(deviceCombo, index, Utf8ToWide(*entry));
    // Removing the row shifted the combo's selection, and SelectedEntry depends on it, so it has
    // to be set back to the same index.
    deviceCombo->setCurrentIndex(index);
  }
  ui::item<QLabel>(this, ids_.nameLabel)->setText(Utf8ToWide(*entry));
  // Several setup windows may be open: each says whose it is.
  setWindowTitle(QStringLiteral("%1 - %2").arg(Template().title, Utf8ToWide(*entry)));
}

void SetupPage::NameWasSet(DeviceInfo& entry, const DeviceName& name) {
  // The page's copy is changed first because that same entry is then handed to the registry.
  std::memcpy(entry.name, name.data(), sizeof entry.name);
  // By hardware address: a scan since the page took its copy may have re-sorted the list.
  IptvUpdateDeviceInfoByMac(family_ == DeviceFamily::kTx ? 1 : 0, &entry);
  const int index = static_cast<int>(&entry - deviceList.items.data());
  deviceCombo->removeItem(index);
  ui::InsertString(deviceCombo, index, Utf8ToWide(entry));
  deviceCombo->setCurrentIndex(index);
}

// --- Update ---------------------------------------------------------------------------------

ApplyOutcome SetupPage::UpdateSent(DeviceInfo& entry, ApplyOutcome outcome,
                                   const DeviceName& name) {
  // Recorded before NameWasSet, while entry still carries the name the device had before this
  // Update.
  RecordSetupUpdate(entry, outcome);
  const auto& sent = outcome.sent;
  if (std::find(sent.begin(), sent.end(), SetupSetting::kDeviceName) != sent.end()) {
    NameWasSet(entry, name);
  }
  return outcome;
}

// A refusal is logged and shown here, so a caller that gets false has nothing left to report.
bool SetupPage::AddressChangeAllowed(const AddressChange& change) {
  const auto refusal = CheckAddressChange(change, ScannedDevices(), false);
  if (!refusal) return true;
  const std::string message = refusal->Message();
  LogLine("Update refused: %s\n", message.c_str());
  OK box;
  box.setTitle(QStringLiteral("warning"));
  box.setMessage(QString::fromStdString(message));
  box.DoModal();
  return false;
}

// True tells the caller to stop, and the operator has been told why. Callers test it last in their
// conditions, so the message does not appear for a click that would have been ignored anyway.
bool SetupPage::RefusedDuringScan() {
  if (!DeviceActivity::Console().Scanning()) return false;
  LogLine("Setup page: a scan is running, nothing is sent\n");
  ui::ShowMessageBox(this, QMessageBox::Information, windowTitle(),
                     QStringLiteral("A scan is running: try again when it is over."));
  return true;
}

void SetupPage::OnUpdateClicked() {
  DeviceInfo* entry = SelectedEntry();
  if (entry == nullptr || busyCount > 0 || RefusedDuringScan()) return;
  const MacAddress mac = entry->Mac();
  const QStringList problems = FieldProblems();
  if (!problems.isEmpty()) {
    // Nothing is narrowed or cut to fit: the operator corrects the fields.
    LogLine("Update refused: %s\n", problems.join(QLatin1Char(' ')).toUtf8().constData());
    ui::ShowMessageBox(this, QMessageBox::Warning, QStringLiteral("Update"),
                       QStringLiteral("Nothing was sent. The device cannot hold:\n\n") +
                           problems.join(QLatin1Char('\n')));
    return;
  }
  if (!ConfirmChanges()) return;
  // The page may have changed its list while the question was open.
  entry = SelectedEntry();
  // The hardware address shows whether the selected row is still the device the operator was asked
  // about. busyCount is tested again because another Update may have begun while the question was
  // open.
  if (entry == nullptr || entry->Mac() != mac || busyCount > 0) return;
  ++busyCount;
  auto* update = ui::item<QPushButton>(this, ids_.update);
  update->setEnabled(false);
  // Taken before anything is sent, because ShowDeviceSetup below clears the marks that tell which
  // settings are pending.
  const std::vector<SetupSetting> pending = PendingSettings();
  // A failing set ends the Update at once: later settings are not sent.
  const ApplyOutcome outcome = ApplyChanges(*entry);
  bool readAgain = false;
  // If nothing was sent and nothing failed, the page is not refilled and the operator's edits stay
  // in place.
  if (!outcome.sent.empty() || outcome.failed) {
    // What the device holds now, whatever went through.
    readAgain = ReadDeviceSetup();
    ShowDeviceSetup();
  }
  update->setEnabled(true);  // EndUpdate
  --busyCount;
  if (outcome.failed) {
    std::vector<SetupSetting> notSent;
    for (SetupSetting s : pending) {
      // The failed setting is not among the sent ones, so it is listed too. With three pending,
      // the first sent and the second failing, the second and third are reported.
      if (std::find(outcome.sent.begin(), outcome.sent.end(), s) == outcome.sent.end()) {
        notSent.push_back(s);
      }
    }
    ReportNotSent(*entry, notSent, *outcome.failed, readAgain);
  }
}

void SetupPage::ReportNotSent(const DeviceInfo& entry, const std::vector<SetupSetting>& notSent,
                              SetupSetting failed, bool readAgain) {
  QStringList names;
  for (SetupSetting s : notSent) names << SettingLabel(s);
  LogLine("Update failed at %s; not sent: %s\n", SetRequestName(family_, failed),
          names.join(QStringLiteral(", ")).toUtf8().constData());
  const QString shown =
      readAgain ? QStringLiteral("The page shows the settings read from the device again.")
                : QStringLiteral(
                      "The device did not answer every request when it was read "
                      "again: a field it did not report keeps what it showed before.");
  ui::ShowMessageBox(
      this, QMessageBox::Warning, QStringLiteral("Update"),
      QStringLiteral("%1 did not confirm %2, so the Update stopped there. Not confirmed or not "
                     "sent:\n\n%3\n\n%4")
          .arg(DeviceLabel(entry), SettingLabel(failed), names.join(QLatin1Char('\n')), shown));
}

// --- Status poll ----------------------------------------------------------------------------

bool SetupPage::StatusPollRunning() const {
  std::lock_guard lock(pollMutex_);
  return pollThreadAlive_;
}

// Points the poll at the combo's current device, with at most one poll thread alive. Each call
// raises the generation, which invalidates a read in progress: if the thread is reading under
// generation 5 and a stop and a start follow, the target is 7 and the result for 5 is dropped.
// Without a selected device the poll becomes inactive.
void SetupPage::StartStatusPoll() {
  const DeviceInfo* entry = SelectedEntry();
  std::lock_guard lock(pollMutex_);
  ++pollGeneration_;
  pollActive_ = entry != nullptr;
  if (!pollActive_) return;
  pollDevice_ = entry->Ip();
  if (pollThreadAlive_) return;  // the running thread takes the new target at its next pass
  // Keeps the result of Start, so if no worker was started a later call tries again.
  pollThreadAlive_ = workers_.Start([this](std::stop_token stop) { StatusPollThread(stop); });
}

// Returns without waiting. A read already under way may still finish on the link, though its
// result is no longer shown; use WaitStatusPollEnded where the link must be quiet.
void SetupPage::StopStatusPoll() {
  std::lock_guard lock(pollMutex_);
  ++pollGeneration_;
  pollActive_ = false;
}

// Call StopStatusPoll first, or the thread keeps finding a target and this loop does not end. It
// runs on the UI thread and has to process events, with user input excluded so that no click is
// handled meanwhile.
void SetupPage::WaitStatusPollEnded() {
  while (StatusPollRunning()) {
    // The thread may be waiting for a hand-off to this thread; it finds its target gone.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 5);
    QThread::msleep(2);
  }
}

bool SetupPage::PollTarget(uint64_t& generation, Ipv4& device) {
  std::lock_guard lock(pollMutex_);
  if (!pollActive_) {
    pollThreadAlive_ = false;  // decided under the lock: a later start makes a new thread
    return false;
  }
  generation = pollGeneration_;
  device = pollDevice_;
  return true;
}

// Asked again on the UI thread just before labels are written, because the target may have changed
// since the worker took it.
bool SetupPage::PollCurrent(uint64_t generation) {
  std::lock_guard lock(pollMutex_);
  return pollActive_ && pollGeneration_ == generation;
}

void SetupPage::StatusPollThread(std::stop_token stop) {
  const bool rx = family_ == DeviceFamily::kRx;
  uint64_t shownGeneration = 0;
  bool first = true;
  int lastLan = 0;
  int lastLock = 0;
  int lastHdcp = 0;
  Ipv4 prevTxIp = {255, 255, 255, 255};
  while (!stop.stop_requested()) {
    uint64_t generation = 0;
    Ipv4 device{};
    if (!PollTarget(generation, device)) return;
    if (first || generation != shownGeneration) {
      // A new target: its labels start from "no link".
      first = false;
      shownGeneration = generation;
      lastLan = lastLock = lastHdcp = 0;
      prevTxIp = {255, 255, 255, 255};
      const bool ran = ui::Invoke(this, [&] {
        if (!PollCurrent(generation)) return;
        ui::item<QLabel>(this, ids_.lanLabel)->setText(QStringLiteral("Link Down"));
        ui::item<QLabel>(this, ids_.lockLabel)->setText(QStringLiteral("Unlock"));
        ui::item<QLabel>(this, ids_.hdcpLabel)->setText(QStringLiteral("Off"));
        if (rx) ui::item<QLabel>(this, ids_.txIpLabel)->setText(QStringLiteral("0.0.0.0"));
        SetActionButtonsEnabled(false);
      });
      if (!ran) break;
    }

    // A scan runs alone on the link (it may restart it): the poll waits it out.
    if (DeviceActivity::Console().Scanning()) {
      if (!ui::SleepFor(stop, unit_.load())) break;
      // Goes back through PollTarget, so a stop or a new target is noticed even while a scan
      // lasts.
      continue;
    }
    // A failed read shows as "no link" (all zero).
    const operations::DeviceStatus status = operations::ReadDeviceStatus(device, rx).status;
    const int lan = status.link;
    const int lock = status.videoLock;
    const int hdcp = status.hdcp;
    const Ipv4 txIp = status.txIp;

    // Only what changed is written; the decisions are made here, the writes on the UI thread.
    const bool lanChanged = lan != lastLan;
    const bool lockChanged = lock != lastLock;
    const bool hdcpChanged = hdcp != lastHdcp;
    // Stored before the UI thread has written anything. If PollCurrent rejects the write, the
    // generation has moved on, and the next pass with a target starts again from zero.
    lastLan = lan;
    lastLock = lock;
    lastHdcp = hdcp;
    // While the link is down the transmitter address keeps its last text.
    const bool txIpChanged = rx && txIp != prevTxIp && lastLan != 0;
    if (txIpChanged) prevTxIp = txIp;
    const bool ran = ui::Invoke(this, [&] {
      if (!PollCurrent(generation)) return;
      if (lanChanged) {
        ui::item<QLabel>(this, ids_.lanLabel)
            ->setText(lan != 0 ? QStringLiteral("Link Up") : QStringLiteral("Link Down"));
      }
      if (lockChanged) {
        ui::item<QLabel>(this, ids_.lockLabel)
            ->setText(lock != 0 ? QStringLiteral("Lock") : QStringLiteral("Unlock"));
      }
      if (hdcpChanged) {
        ui::item<QLabel>(this, ids_.hdcpLabel)
            ->setText(hdcp != 0 ? QStringLiteral("On") : QStringLiteral("Off"));
      }
      if (txIpChanged) ui::item<QLabel>(this, ids_.txIpLabel)->setText(AddressText(txIp));
      // The state of the Update button stands for all four, since SetActionButtonsEnabled switches
      // them together.
      const bool enabled = ui::item<QPushButton>(this, ids_.update)->isEnabled();
      if (enabled && lastLan == 0) SetActionButtonsEnabled(false);
      // Not while a reboot or reset is under way: it starts the poll again when it is over.
      if (!enabled && lastLan == 1 && !actionRunning_) SetActionButtonsEnabled(true);
    });
    if (!ran) break;
    if (!ui::SleepFor(stop, unit_.load())) break;
  }
  // Reached when the loop ends by a stop request or a failed Invoke. PollTarget clears the flag
  // itself on its own way out, so a later start can make a new thread in either case.
  std::lock_guard lock(pollMutex_);
  pollThreadAlive_ = false;
}

void SetupPage::SetActionButtonsEnabled(bool enabled) {
  for (int id : {ids_.update, ids_.reboot, ids_.upgrade, ids_.factoryReset}) {
    ui::item<QPushButton>(this, id)->setEnabled(enabled);
  }
}

// --- Reboot and factory reset ---------------------------------------------------------------

bool SetupPage::StartAction(std::function<void(std::stop_token)> body) {
  bool expected = false;
  // Claims the flag in one atomic step, so a second reboot or reset cannot start while one is
  // running.
  if (!actionRunning_.compare_exchange_strong(expected, true)) return false;
  const bool started = workers_.Start([this, body = std::move(body)](std::stop_token stop) {
    body(stop);
    // Cleared after body has returned. Until then a poll restarted by body leaves the buttons off,
    // even if it already sees the link up.
    actionRunning_ = false;
  });
  // The lambda that would clear the flag does not run when no worker was started, so it is cleared
  // here; otherwise later actions would be refused.
  if (!started) actionRunning_ = false;
  return started;
}

bool SetupPage::SetCaption(int id, const QString& text) {
  return ui::Invoke(this, [&] { ui::item<QPushButton>(this, id)->setText(text); });
}

operations::WaitEnd SetupPage::WaitForDevice(std::stop_token stop, const Ipv4& address, int id,
                                             const QString& caption, int looks) {
  operations::RestartWait wait;
  wait.countdown = kCountdown;
  wait.looks = looks;
  wait.unit = unit_.load();
  // The requested duration is ignored: each step lasts the current unit_, and a stop request can
  // cut it short.
  wait.sleep = [&](std::chrono::milliseconds) { return ui::SleepFor(stop, unit_.load()); };
  wait.progress = [&](operations::WaitStep step, int n) {
    // "Reboot(10)" .. "Reboot(0)", then the caption again.
    if (step == operations::WaitStep::kCountdown) {
      return SetCaption(id, QStringLiteral("%1(%2)").arg(caption).arg(n));
    }
    if (step == operations::WaitStep::kCountdownOver) return SetCaption(id, caption);
    return true;
  };
  return operations::WaitForRestart(address, wait);
}

QString SetupPage::DeviceLabel(const DeviceInfo& entry) {
  return QStringLiteral("%1 (%2)").arg(Utf8ToWide(entry), AddressText(entry.Ip()));
}

// Returns the entry only if the operator said Yes and the same device is still selected. Use the
// returned pointer afterwards and not one taken before the question, since the list may have been
// replaced.
const DeviceInfo* SetupPage::ConfirmFor(const QString& title, const QString& text) {
  const DeviceInfo* entry = SelectedEntry();
  if (entry == nullptr) return nullptr;
  const MacAddress mac = entry->Mac();
  const bool yes = ui::ShowMessageBox(this, QMessageBox::Question, title, text,
                                      QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  if (!yes) LogLine("%s not confirmed: nothing is sent\n", title.toUtf8().constData());
  // The page may have changed its list while the question was open.
  entry = SelectedEntry();
  return yes && entry != nullptr && entry->Mac() == mac ? entry : nullptr;
}

void SetupPage::OnRebootClicked() {
  const DeviceInfo* selected = SelectedEntry();
  if (selected == nullptr || ActionRunning() || RefusedDuringScan()) return;
  const DeviceInfo* entry =
      ConfirmFor(QStringLiteral("Reboot"),
                 QStringLiteral("Reboot %1?\n\nIts video stops until it has started again.")
                     .arg(DeviceLabel(*selected)));
  // Tested again because another action may have started while the question was open.
  if (entry == nullptr || ActionRunning()) return;
  StopStatusPoll();
  // The address the device comes back at is the one shown now, when the operator confirms the
  // reboot, not whatever the field holds once the countdown is over.
  const std::optional<Ipv4> newAddress = AddressAfterReboot();
  SetActionButtonsEnabled(false);
  // Address and hardware address are captured by value, as the list entry may be replaced while
  // the worker runs.
  StartAction([this, device = entry->Ip(), mac = entry->Mac(), newAddress](std::stop_token stop) {
    RebootThread(stop, device, mac, newAddress);
  });
}

void SetupPage::RebootThread(std::stop_token stop, Ipv4 device, MacAddress mac,
                             std::optional<Ipv4> newAddress) {
  const bool sent = operations::SendRestart(operations::Restart::kReboot, family_, device);
  if (!sent) LogLine("reboot is failed\n");
  RecordDeviceChange(mac, QStringLiteral("reboot"), RequestResult(sent));
  // The countdown only: the status poll then looks for the device at its address.
  if (WaitForDevice(stop, device, ids_.reboot, QStringLiteral("Reboot"), 0) ==
      operations::WaitEnd::kStopped) {
    // The workers are being ended, so the page is left alone and the poll is not started again.
    return;
  }
  ui::Invoke(this, [&] {
    // By hardware address: the list may have been refreshed during the countdown.
    const int index = IndexOfMac(mac);
    // A device that has left the list has no entry to correct, but the poll still starts for the
    // current row. The address has to be stored first, because StartStatusPoll takes its target
    // from the list entry.
    if (newAddress && index >= 0) {
      std::copy(newAddress->begin(), newAddress->end(),
                deviceList.items[static_cast<size_t>(index)].ipAddress);
      // The operator may have picked another device during the countdown, and the label belongs to
      // the one now shown.
      if (index == deviceIndex) {
        ui::item<QLabel>(this, ids_.ipLabel)->setText(AddressText(*newAddress));
      }
    }
    StartStatusPoll();
  });
}

void SetupPage::OnFactoryResetClicked() {
  const DeviceInfo* selected = SelectedEntry();
  if (selected == nullptr || ActionRunning() || RefusedDuringScan()) return;
  const DeviceInfo* entry = ConfirmFor(
      QStringLiteral("Factory Reset"),
      QStringLiteral("Reset %1 to its factory settings?\n\nThe device loses its name, its "
                     "channel and every other setting, and may come back at another address.")
          .arg(DeviceLabel(*selected)));
  if (entry == nullptr || ActionRunning()) return;
  StopStatusPoll();
  SetActionButtonsEnabled(false);
  StartAction([this, device = entry->Ip(), mac = entry->Mac()](std::stop_token stop) {
    FactoryResetThread(stop, device, mac);
  });
}

void SetupPage::FactoryResetThread(std::stop_token stop, Ipv4 device, MacAddress mac) {
  const bool sent = operations::SendRestart(operations::Restart::kFactoryReset, family_, device);
  if (!sent) LogLine("factory reset is failed\n");
  RecordDeviceChange(mac, QStringLiteral("factory reset"), RequestResult(sent));
  // A reset device may come back at another address: the wait is bounded (and ends with the
  // page), and a device that does not come back is not re-read.
  const operations::WaitEnd end = WaitForDevice(stop, device, ids_.factoryReset,
                                                QStringLiteral("Factory Reset"), kResetWaitUnits);
  if (end == operations::WaitEnd::kStopped) return;
  // Only a device seen again at its old address is read. In the other case the page keeps the
  // former settings, and the poll started below shows whether there is a link.
  if (end == operations::WaitEnd::kBack) {
    if (!ReadAndShowFromWorker(device, mac)) return;
  } else {
    LogLine("factory reset: no link status from %s, settings not re-read\n",
            FormatIpv4(device).c_str());
  }
  ui::Invoke(this, [this] { StartStatusPoll(); });
}

// --- Firmware upgrade -----------------------------------------------------------------------

void SetupPage::OnFirmwareUpgradeClicked() {
  const DeviceInfo* entry = SelectedEntry();
  if (entry == nullptr || ActionRunning() || RefusedDuringScan()) return;
  // Address and name are copied because the upgrade window can stay open for long, and the list
  // entry may change meanwhile.
  const Ipv4 target = entry->Ip();
  const QString name = Utf8ToWide(*entry);
  // No status query may run beside the transfer.
  StopStatusPoll();
  // Stopping alone would let a status read in progress overlap the transfer; this waits until the
  // poll thread has ended.
  WaitStatusPollEnded();
  OpenUpgradeDialog(target, name);
  StartStatusPoll();
}

// DoModal returns when the window closes, so the caller does not restart the poll before that.
// Target address and name must be set before it is called.
void SetupPage::OpenUpgradeDialog(const Ipv4& target, const QString& name) {
  if (family_ == DeviceFamily::kTx) {
    CTxUpgradeDialog upgradeDlg(this);
    upgradeDlg.setTargetIp(target);
    upgradeDlg.setTargetName(name);
    upgradeDlg.DoModal();
  } else {
    CRxUpgradeDialog upgradeDlg(this);
    upgradeDlg.setTargetIp(target);
    upgradeDlg.setTargetName(name);
    upgradeDlg.DoModal();
  }
}

}  // namespace lumetra
