#include "console/scan_page.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHideEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>

#include "console/about_command.h"
#include "console/cell_combo_editor.h"
#include "console/device_list_update.h"
#include "console/scan_page_template.h"
#include "console/setup_ip_dialog.h"
#include "link/link.h"
#include "ui/app_icon.h"
#include "ui/busy_cursor.h"
#include "ui/controls.h"
#include "ui/ip_address_edit.h"
#include "ui/report_list.h"

namespace lumetra {

CLumetraDlg::CLumetraDlg(QWidget* parent) : ui::PropertyPage(ScanPageTemplate(), parent) {
  tx_.tx = true;
}

CLumetraDlg::~CLumetraDlg() {
  // Workers first (they hand operations to this page), then the editors are cut off, whose
  // close-up would otherwise reach this page while its controls are being destroyed.
  workers_.StopAndJoin();
  for (ListSide* side : {&tx_, &rx_}) {
    if (side->editor) QObject::disconnect(side->editor, nullptr, this, nullptr);
  }
}

bool CLumetraDlg::OnInitDialog() {
  AddAboutCommand(this);
  setWindowIcon(ui::AppIcon());

  tx_.list = ui::item<ui::ReportList>(this, kIdTxList);
  rx_.list = ui::item<ui::ReportList>(this, kIdRxList);
  tx_.counter = ui::item<QGroupBox>(this, kIdTxGroup);
  rx_.counter = ui::item<QGroupBox>(this, kIdRxGroup);
  tx_.names = ui::item<QPlainTextEdit>(this, kIdTxNames);
  rx_.names = ui::item<QPlainTextEdit>(this, kIdRxNames);
  progress_ = ui::item<QProgressBar>(this, kIdProgress);
  modeCombo_ = ui::item<QComboBox>(this, kIdSelectMode);
  statusTimer_.setSingleShot(true);
  statusTimer_.setInterval(kStatusShownMs);
  connect(&statusTimer_, &QTimer::timeout, this, [this] { progress_->setTextVisible(false); });
  for (ListSide* side : {&tx_, &rx_}) {
    connect(side->list, &ui::ReportList::itemClicked, this,
            [this, side](int row, int column) { OnListClick(*side, row, column); });
    connect(side->list, &ui::ReportList::itemDoubleClicked, this,
            [this, side](int row, int column) { OnListDoubleClick(*side, row, column); });
    connect(side->list, &ui::ReportList::keyCommand, this,
            [this, side](int row, int key) { OnListKey(*side, row, key); });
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

void CLumetraDlg::initCmbModeList(const QString& /*name*/) {
  // The stored modes come from the mode file, which this page does not read yet: the box is
  // emptied and stays empty, so there is nothing to select.
  modeCombo_->clear();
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
  UpdateOutcome outcome;
  {
    const ui::BusyCursor busy;
    outcome = UpdateDeviceLists(*tx_.list, *rx_.list);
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
