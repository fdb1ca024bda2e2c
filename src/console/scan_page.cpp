#include "console/scan_page.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHideEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStringList>
#include <string>
#include <unordered_map>

#include "console/about_command.h"
#include "console/device_activity.h"
#include "console/device_list_update.h"
#include "console/device_setup_command.h"
#include "console/device_text.h"
#include "console/mode_box.h"
#include "console/scan_page_template.h"
#include "console/setup_ip_dialog.h"
#include "console/subnets_dialog.h"
#include "discovery/registry.h"
#include "link/ipv4.h"
#include "link/link.h"
#include "modes/mode_apply.h"
#include "modes/mode_file.h"
#include "ui/app_icon.h"
#include "ui/busy_cursor.h"
#include "ui/controls.h"
#include "ui/ip_address_edit.h"
#include "ui/message_box.h"
#include "ui/report_list.h"

namespace lumetra {

CLumetraDlg::CLumetraDlg(QWidget* parent) : ui::PropertyPage(ScanPageTemplate(), parent) {}

CLumetraDlg::~CLumetraDlg() {
  // Workers first (they hand operations to this page); the panes then cut their editors off,
  // whose close-up would otherwise reach them while the controls are being destroyed.
  workers_.StopAndJoin();
}

bool CLumetraDlg::OnInitDialog() {
  AddAboutCommand(this);
  setWindowIcon(ui::AppIcon());

  tx_.pane.Attach(this);
  rx_.pane.Attach(this);
  tx_.pane.SetPeer(&rx_.pane);
  rx_.pane.SetPeer(&tx_.pane);
  tx_.counter = ui::item<QGroupBox>(this, kIdTxGroup);
  rx_.counter = ui::item<QGroupBox>(this, kIdRxGroup);
  tx_.names = ui::item<QPlainTextEdit>(this, kIdTxNames);
  rx_.names = ui::item<QPlainTextEdit>(this, kIdRxNames);
  progress_ = ui::item<QProgressBar>(this, kIdProgress);
  modeCombo_ = ui::item<QComboBox>(this, kIdSelectMode);
  statusTimer_.setSingleShot(true);
  statusTimer_.setInterval(kStatusShownMs);
  connect(&statusTimer_, &QTimer::timeout, this, [this] { progress_->setTextVisible(false); });
  // A choice in the Select Mode box (the drop-down closed on an entry) loads that mode.
  connect(modeCombo_, &QComboBox::activated, this, [this] { OnSelectMode(); });
  for (ListSide* side : {&tx_, &rx_}) {
    // column 3: the hardware address
    AddDeviceSetupCommand(this, &side->pane.list(), side->tx, 3);
  }

  auto* filter = ui::item<QLineEdit>(this, kIdFilter);
  filter->setPlaceholderText(QStringLiteral("name, MAC, IP or channel"));
  filter->setClearButtonEnabled(true);
  connect(filter, &QLineEdit::textChanged, this, [this](const QString& text) {
    for (ListSide* side : {&tx_, &rx_}) {
      side->pane.CancelEdit();
      side->pane.list().SetFilterText(text.trimmed());
    }
    ShowCounters();
  });

  // The lists take the room of a larger window; the controls below them keep to the bottom.
  SetStretch({
      {kIdScanGroup, 0, 0, 1, 0},
      {kIdProgress, 0, 0, 1, 0},
      {kIdFilterLabel, 1, 0, 0, 0},
      {kIdFilter, 1, 0, 0, 0},
      {kIdTxGroup, 0, 0, 0.5, 1},
      {kIdTxList, 0, 0, 0.5, 1},
      {kIdRxGroup, 0.5, 0, 0.5, 1},
      {kIdRxList, 0.5, 0, 0.5, 1},
      {kIdTxSetup, 0, 1, 0, 0},
      {kIdRxSetup, 0, 1, 0, 0},
      {kIdUpdate, 0.5, 1, 0, 0},
      {kIdSelectModeLabel, 1, 1, 0, 0},
      {kIdSelectMode, 1, 1, 0, 0},
  });

  auto* scanTime = ui::item<QLineEdit>(this, kIdScanTime);
  // At most 999 seconds: a typo cannot start a scan that never ends.
  scanTime->setMaxLength(3);
  scanTime->setText(QStringLiteral("3"));
  Ipv4 localIp{};
  Ipv4 subnetMask{};
  IptvGetLocalIp(localIp);
  IptvGetSubnetMask(subnetMask);
  ui::item<ui::IpAddressEdit>(this, kIdIpAddress)->SetAddress(localIp);
  ui::item<ui::IpAddressEdit>(this, kIdSubnetMask)->SetAddress(subnetMask);
  return true;
}

bool CLumetraDlg::OnSetActive() {
  ResetCountersAndNames();
  initCListCtrl();
  ShowCounters();
  loadedMode_.clear();
  initCmbModeList(QString());
  if (scanWhenShown_) {
    scanWhenShown_ = false;
    // Once the window is up, as if the operator had clicked Start Scan.
    QTimer::singleShot(0, this, [this] {
      if (auto* start = ui::item<QPushButton>(this, kIdStartScan); start && start->isEnabled()) {
        OnBnClickedStartScan();
      }
    });
  }
  return true;
}

bool CLumetraDlg::OnKillActive() {
  return ConfirmDropEdits(QStringLiteral("Leaving this page"));
}

bool CLumetraDlg::OnQueryCancel() {
  return ConfirmDropEdits(QStringLiteral("Closing the window"));
}

int CLumetraDlg::EditedRowCount() const {
  return tx_.pane.EditedRowCount() + rx_.pane.EditedRowCount();
}

bool CLumetraDlg::ConfirmDropEdits(const QString& action) {
  const int edited = EditedRowCount();
  if (edited == 0) return true;
  const QString text = QStringLiteral(
                           "%1 device(s) have changes that Update has not sent.\n\n%2 drops them. "
                           "Drop the changes?")
                           .arg(edited)
                           .arg(action);
  return ui::ShowMessageBox(this, QMessageBox::Question, QStringLiteral("Unsent changes"), text,
                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void CLumetraDlg::OnSize() {
  tx_.pane.FitColumns();
  rx_.pane.FitColumns();
}

void CLumetraDlg::initCmbModeList(const QString& name) {
  FillModeBox(*modeCombo_, name);
}

void CLumetraDlg::OnSelectMode() {
  const QString selectMode = modeCombo_->currentText();
  if (selectMode.isEmpty()) return;
  const auto noChoice = [this] { modeCombo_->setCurrentIndex(-1); };
  DeviceArray rxDevices;
  DeviceArray txDevices;
  IptvGetDeviceArray(0, &rxDevices);
  IptvGetDeviceArray(1, &txDevices);
  if (rxDevices.entryCount == 0 && txDevices.entryCount == 0) {
    // A mode is applied to scanned devices: without any, Update could only say "nothing
    // changed".
    ui::ShowMessageBox(this, QMessageBox::Information, QStringLiteral("Select Mode"),
                       QStringLiteral("There are no scanned devices to apply the mode \"%1\" "
                                      "to. Start a scan first, then choose the mode.")
                           .arg(selectMode));
    noChoice();
    return;
  }
  if (!ConfirmDropEdits(QStringLiteral("Loading the mode"))) {
    noChoice();
    return;
  }
  // Nothing is sent: Update sends what differs from the devices.
  initListColumns();
  ReportListRows tx(tx_.pane.list()), rx(rx_.pane.list());
  ZQ_Xml_Parse().loadXmlModeNode(selectMode.toStdString(), tx, rx);
  loadedMode_ = selectMode;
  MarkDifferences();
  ShowCounters();
}

void CLumetraDlg::MarkDifferences() {
  const ModeApplyReport report =
      ApplyModeRows(RowsOf(tx_.pane.list()), RowsOf(rx_.pane.list()), true);
  for (const ModeRowReport& r : report.rows) {
    ui::ReportListModel& rows = (r.tx ? tx_ : rx_).pane.list().Rows();
    // What differs, values the device cannot hold (refused at Update) included.
    std::vector<std::string> fields = r.changed;
    fields.insert(fields.end(), r.failed.begin(), r.failed.end());
    for (const std::string& field : fields) {
      for (const UpdateField f :
           {UpdateField::kName, UpdateField::kGroupId, UpdateField::kDeviceId}) {
        if (field == UpdateFieldName(f)) rows.SetMarked(r.row, ColumnOf(f), true);
      }
    }
  }
  // The addresses of the listed devices, from the scan (a mode stores none).
  for (ListSide* side : {&tx_, &rx_}) {
    DeviceArray devices;
    IptvGetDeviceArray(side->tx ? 1 : 0, &devices);
    std::unordered_map<std::string, QString> addressOf;
    for (int i = 0; i < devices.entryCount; ++i) {
      const DeviceInfo& d = devices.items[static_cast<size_t>(i)];
      addressOf.emplace(MacText(d).toStdString(), QString::fromStdString(FormatIpv4(d.Ip())));
    }
    ui::ReportList& list = side->pane.list();
    for (int row = 0; row < list.GetItemCount(); ++row) {
      const auto found = addressOf.find(list.GetItemText(row, 3).toStdString());
      if (found != addressOf.end()) {
        list.SetItemText(row, DeviceListPane::kAddressColumn, found->second);
      }
    }
  }
}

bool CLumetraDlg::ConfirmModeChanges() {
  const std::vector<DeviceRow> txRows = RowsOf(tx_.pane.list());
  const std::vector<DeviceRow> rxRows = RowsOf(rx_.pane.list());
  // The comparison `lumetractl modes apply --dry-run` reports, sending nothing.
  const ModeApplyReport report = ApplyModeRows(txRows, rxRows, true);
  constexpr int kShownRows = 15;
  QStringList lines;
  QStringList refused;
  int changed = 0;
  for (const ModeRowReport& r : report.rows) {
    const QString device =
        QStringLiteral("%1 %2 (%3)")
            .arg(r.tx ? QStringLiteral("Tx") : QStringLiteral("Rx"),
                 (r.tx ? tx_ : rx_).pane.list().GetItemText(r.row, 1),
                 QString::fromStdString((r.tx ? txRows : rxRows)[static_cast<size_t>(r.row)].mac));
    for (const std::string& why : r.refused) {
      refused << QStringLiteral("%1: %2").arg(device, QString::fromStdString(why));
    }
    if (r.changed.empty()) continue;
    ++changed;
    if (changed > kShownRows) continue;
    QStringList fields;
    for (const std::string& f : r.changed) fields << QString::fromStdString(f);
    lines << QStringLiteral("%1: %2").arg(device, fields.join(QStringLiteral(", ")));
  }
  if (changed == 0 && refused.empty()) return true;
  if (changed > kShownRows) lines << QStringLiteral("... and %1 more").arg(changed - kShownRows);
  if (refused.size() > kShownRows) {
    const qsizetype more = refused.size() - kShownRows;
    refused.erase(refused.begin() + kShownRows, refused.end());
    refused << QStringLiteral("... and %1 more").arg(more);
  }
  // Values the device cannot hold are named: Update sends the rest and reports them failed.
  const QString notSent = refused.empty()
                              ? QString()
                              : QStringLiteral("\n\nNot sent (the device cannot hold them):\n%1")
                                    .arg(refused.join(QStringLiteral("\n")));
  const QString text =
      QStringLiteral(
          "The mode \"%1\" would change %2 device(s):\n\n%3%4\n\nSend "
          "these changes?")
          .arg(loadedMode_, QString::number(changed), lines.join(QStringLiteral("\n")), notSent);
  return ui::ShowMessageBox(this, QMessageBox::Question, QStringLiteral("Apply Mode"), text,
                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void CLumetraDlg::OnCommand(int id) {
  switch (id) {
    case kIdStartScan:
      OnBnClickedStartScan();
      break;
    case kIdTxSetup:
      OnSetup(1);
      break;
    case kIdRxSetup:
      OnSetup(0);
      break;
    case kIdUpdate:
      OnUpdate();
      break;
    case kIdSubnets:
      SubnetsDialog(this).DoModal();
      // The lists show their Subnet column while ranges are searched.
      tx_.pane.FitColumns();
      rx_.pane.FitColumns();
      break;
    default:
      break;
  }
}

void CLumetraDlg::hideEvent(QHideEvent* event) {
  ui::PropertyPage::hideEvent(event);
  // Hidden with its window (not by a change of tab): the sheet is closing. A scan stops here,
  // before the link is shut down, and the page is left ready for another one.
  if (window()->isVisible() || workers_.Running() == 0) return;
  workers_.StopAndJoin();
  SetScanButtonsEnabled(true);
  progress_->setValue(0);
}

void CLumetraDlg::OnSetup(int listKind) {
  IPTV_SETUP_IP setupIp;
  setupIp.setListKind(listKind);
  setupIp.DoModal();
}

void CLumetraDlg::OnUpdate() {
  // A scan of the routing page is rebuilding the registry the update compares against.
  if (DeviceActivity::Console().Scanning()) {
    ShowStatus(QStringLiteral("A scan is running: update when it is over"));
    return;
  }
  if (!loadedMode_.isEmpty() && !ConfirmModeChanges()) {
    ShowStatus(QStringLiteral("Update: nothing sent"));
    return;
  }
  tx_.pane.CancelEdit();
  rx_.pane.CancelEdit();
  UpdateOutcome outcome;
  {
    const ui::BusyCursor busy;
    outcome = UpdateDeviceLists(tx_.pane.list(), rx_.pane.list());
  }
  // What was sent is no longer pending; what failed stays marked.
  tx_.pane.list().Rows().ClearMarks();
  rx_.pane.list().Rows().ClearMarks();
  for (const ListCell& cell : outcome.failedCells) {
    (cell.tx ? tx_ : rx_).pane.list().Rows().SetMarked(cell.row, cell.column, true);
  }
  loadedMode_.clear();
  QString text;
  if (outcome.sent == 0 && outcome.failed == 0) {
    text = QStringLiteral("Update: nothing changed");
  } else if (outcome.failed == 0) {
    text = QStringLiteral("Update: %1 change(s) sent").arg(outcome.sent);
  } else {
    text = QStringLiteral("Update: %1 sent, %2 failed (see the log)")
               .arg(outcome.sent)
               .arg(outcome.failed);
  }
  ShowStatus(text);
}

void CLumetraDlg::ShowStatus(const QString& text) {
  // The result shows in the progress bar for a few seconds, unless a scan takes the bar over.
  progress_->setFormat(text);
  progress_->setTextVisible(true);
  statusTimer_.start();
}

}  // namespace lumetra
