/*
 * Lays out and runs the page on which device lists are arranged and kept as named modes.
 * Activation fills both lists from the registry and resets the name to NEW_MODE; choosing a stored
 * mode empties the lists and loads them from the mode file instead. Saving hands the rows of both
 * lists to the mode file under the name the save dialog returns. DEL MODE is switched on by
 * choosing or saving a mode, and off again on activation and after a deletion.
 */
#include "console/mode_page.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "console/device_text.h"
#include "console/mode_box.h"
#include "console/mode_save_name_dialog.h"
#include "console/ok_cancel_dialog.h"
#include "console/ok_dialog.h"
#include "discovery/registry.h"
#include "link/log.h"
#include "modes/mode_file.h"
#include "ui/app_icon.h"
#include "ui/controls.h"
#include "ui/report_list.h"

namespace lumetra {

namespace {

// The same text is the initial value of currentModeName_ in the class, so the two have to be
// changed together.
const QString kNewMode = QStringLiteral("NEW_MODE");

// The ten ids used here appear again in the SetStretch table of OnInitDialog; a control added here
// needs an entry there if it is to follow the window's size.
ui::DialogTemplate ModePageTemplate() {
  using ui::ControlKind;
  using D = CLumetraDlg_MODE;
  ui::DialogTemplate t;
  t.title = QStringLiteral("Pre edit mode");
  t.w = 487;
  t.h = 292;
  t.controls = {
      {D::kIdTxGroup, ControlKind::kGroupBox, QStringLiteral("Tx Device"), 7, 4, 229, 252},
      {D::kIdTxList, ControlKind::kListView, QString(), 15, 16, 214, 235},
      {D::kIdRxGroup, ControlKind::kGroupBox, QStringLiteral("Rx Device"), 252, 4, 228, 252},
      {D::kIdRxList, ControlKind::kListView, QString(), 258, 16, 214, 235},
      {D::kIdModeNameLabel, ControlKind::kLabel, QStringLiteral("Current Mode Name:"), 9, 268},
      {D::kIdModeName, ControlKind::kLabel, QString(), 88, 268, 76, 10},
      {D::kIdSaveMode, ControlKind::kButton, QStringLiteral("SAVE MODE"), 170, 265, 56, 14},
      {D::kIdDelMode, ControlKind::kButton, QStringLiteral("DEL MODE"), 232, 265, 56, 14},
      {D::kIdSelectModeLabel, ControlKind::kLabel, QStringLiteral("Select Mode:"), 310, 268},
      {D::kIdSelectMode, ControlKind::kComboBox, QString(), 373, 266, 100, 30},
  };
  return t;
}

void LogListedDevice(const char* list, int count, int i, const DeviceInfo& d) {
  // The temporary byte array lives until the end of the full call, so the pointer passed to
  // LogLine stays valid while it runs.
  LogLine(" %s  MAC is : %s \n", list, MacText(d).toLatin1().constData());
  LogLine("initCListCtrl %s.entryCount:%d, i:%d, name:%s \n", list, count, i, NameBytes(d).c_str());
  LogLine("DeviceIp: %u.%u.%u.%u\n", d.ipAddress[0], d.ipAddress[1], d.ipAddress[2],
          d.ipAddress[3]);
}

}  // namespace

CLumetraDlg_MODE::CLumetraDlg_MODE(QWidget* parent)
    : ui::PropertyPage(ModePageTemplate(), parent) {}

bool CLumetraDlg_MODE::OnInitDialog() {
  setWindowIcon(ui::AppIcon());
  LogLine("mode OnInitDialog\n");
  tx_.Attach(this);
  rx_.Attach(this);
  tx_.SetPeer(&rx_);
  rx_.SetPeer(&tx_);
  // EnterPage and the command handlers use these three pointers without a null test, so this
  // method has to run before them.
  modeCombo_ = ui::item<QComboBox>(this, kIdSelectMode);
  modeNameLabel_ = ui::item<QLabel>(this, kIdModeName);
  delMode_ = ui::item<QPushButton>(this, kIdDelMode);
  // A choice in the Select Mode box (the drop-down closed on an entry) loads that mode.
  connect(modeCombo_, &QComboBox::activated, this, [this] { OnSelectMode(); });
  // The lists take the room of a larger window; the controls below them keep to the bottom.
  SetStretch({
      {kIdTxGroup, 0, 0, 0.5, 1},
      {kIdTxList, 0, 0, 0.5, 1},
      {kIdRxGroup, 0.5, 0, 0.5, 1},
      {kIdRxList, 0.5, 0, 0.5, 1},
      {kIdModeNameLabel, 0, 1, 0, 0},
      {kIdModeName, 0, 1, 0, 0},
      {kIdSaveMode, 0, 1, 0, 0},
      {kIdDelMode, 0, 1, 0, 0},
      {kIdSelectModeLabel, 1, 1, 0, 0},
      {kIdSelectMode, 1, 1, 0, 0},
  });
  return true;
}

void CLumetraDlg_MODE::OnSize() {
  tx_.FitColumns();
  rx_.FitColumns();
}

bool CLumetraDlg_MODE::OnSetActive() {
  EnterPage();
  return true;
}

// The name is reset before the box is refilled, because the box selects the entry equal to it.
// With NEW_MODE nothing is selected, unless a mode was stored under exactly that name. Rows
// arranged but not saved are replaced by the registry's.
void CLumetraDlg_MODE::EnterPage() {
  initCListCtrl();
  ShowModeName(kNewMode);
  delMode_->setEnabled(false);
  initCmbModeList(currentModeName_);
}

void CLumetraDlg_MODE::ShowModeName(const QString& name) {
  currentModeName_ = name;
  modeNameLabel_->setText(name);
}

void CLumetraDlg_MODE::MakeListColumns() {
  for (DeviceListPane* pane : {&tx_, &rx_}) {
    pane->ClearRows();
    pane->MakeColumns();
  }
}

void CLumetraDlg_MODE::initCListCtrl() {
  MakeListColumns();
  DeviceArray rx;
  DeviceArray tx;
  // The first argument picks the family: 0 for receivers, 1 for transmitters.
  IptvGetDeviceArray(0, &rx);
  IptvGetDeviceArray(1, &tx);
  rx_.InsertRows(0, DeviceListPane::RowTexts(rx, 0));
  for (int i = 0; i < rx.entryCount; ++i) {
    LogListedDevice("tRxArray", rx.entryCount, i, rx.items[static_cast<size_t>(i)]);
  }
  tx_.InsertRows(0, DeviceListPane::RowTexts(tx, 0));
  for (int i = 0; i < tx.entryCount; ++i) {
    LogListedDevice("tTxArray", tx.entryCount, i, tx.items[static_cast<size_t>(i)]);
  }
  // The arrays are given back last, since the logging loops above still read their items.
  IptvFreeDeviceArray(rx);
  IptvFreeDeviceArray(tx);
}

void CLumetraDlg_MODE::initCmbModeList(const QString& name) {
  FillModeBox(*modeCombo_, name);
}

void CLumetraDlg_MODE::OnCommand(int id) {
  if (id == kIdSaveMode) OnSaveMode();
  if (id == kIdDelMode) OnDelMode();
}

void CLumetraDlg_MODE::OnSaveMode() {
  ZQ_MODE_SAVE_NAME saveName;
  saveName.setModeName(currentModeName_);
  if (saveName.DoModal() != ui::kIdOk) return;
  const QString name = saveName.modeName();
  const ReportListRows txRows(tx_.list()), rxRows(rx_.list());
  const ZQ_Xml_Parse file;
  // The dialog has only settled the name; the file is written here. A name not yet stored is
  // added, a confirmed one takes the place of the stored mode.
  const ModeFileResult stored = saveName.replaceConfirmed()
                                    ? file.replaceXmlModeNode(name.toStdString(), txRows, rxRows)
                                    : file.addXmlModeNode(name.toStdString(), txRows, rxRows);
  if (stored != ModeFileResult::kDone) {
    // The lists stay as they are, so the operator can try again.
    OK okMessage;
    okMessage.setTitle(QStringLiteral("warning"));
    okMessage.setMessage(QStringLiteral("mode not saved: ") +
                         QString::fromStdString(file.path().string()));
    okMessage.DoModal();
    initCmbModeList(currentModeName_);
    return;
  }
  // Name and button change only after kDone, so a failed save leaves both as they were.
  ShowModeName(name);
  delMode_->setEnabled(true);
  initCmbModeList(currentModeName_);
  LogLine("mode name , name is %s \n", currentModeName_.toUtf8().constData());
}

void CLumetraDlg_MODE::OnDelMode() {
  OKCANCLE okCancleMessage;
  okCancleMessage.setTitle(QStringLiteral("warning"));
  okCancleMessage.setMessage(QStringLiteral("are you sure delete ") + currentModeName_);
  if (okCancleMessage.DoModal() != ui::kIdOk) {
    LogLine("del mod cancle\n");
    return;
  }
  ZQ_Xml_Parse().removeXmlModeNode(currentModeName_.toStdString());
  // Starting over as on activation removes the deleted mode's rows from view, and the box is
  // refilled after the removal rather than before it.
  EnterPage();
}

void CLumetraDlg_MODE::OnSelectMode() {
  const QString selectMode = modeCombo_->currentText();
  if (selectMode.isEmpty()) return;
  ShowModeName(selectMode);
  delMode_->setEnabled(true);
  // The old rows are cleared first, so that the loaded mode does not mix with the devices shown
  // before.
  MakeListColumns();
  ReportListRows tx(tx_.list()), rx(rx_.list());
  // Both row adapters have the same type, so the compiler would not notice Tx and Rx being
  // swapped. Saving passes them in this order too.
  ZQ_Xml_Parse().loadXmlModeNode(selectMode.toStdString(), tx, rx);
}

}  // namespace lumetra
