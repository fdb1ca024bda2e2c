#include "console/scan_page.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHideEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>

#include "console/about_command.h"
#include "console/device_activity.h"
#include "console/device_list_update.h"
#include "console/device_setup_command.h"
#include "console/mode_box.h"
#include "console/scan_page_template.h"
#include "console/setup_ip_dialog.h"
#include "console/subnets_dialog.h"
#include "link/link.h"
#include "modes/mode_file.h"
#include "ui/app_icon.h"
#include "ui/busy_cursor.h"
#include "ui/controls.h"
#include "ui/ip_address_edit.h"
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
  initCmbModeList(QString());
  return true;
}

void CLumetraDlg::initCmbModeList(const QString& name) {
  FillModeBox(*modeCombo_, name);
}

void CLumetraDlg::OnSelectMode() {
  const QString selectMode = modeCombo_->currentText();
  if (selectMode.isEmpty()) return;
  // Nothing is sent: Update sends what differs from the devices.
  initListColumns();
  ReportListRows tx(tx_.pane.list()), rx(rx_.pane.list());
  ZQ_Xml_Parse().loadXmlModeNode(selectMode.toStdString(), tx, rx);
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
  UpdateOutcome outcome;
  {
    const ui::BusyCursor busy;
    outcome = UpdateDeviceLists(tx_.pane.list(), rx_.pane.list());
  }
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
