#include "console/scan_page_template.h"

#include "console/scan_page.h"

namespace lumetra {

ui::DialogTemplate ScanPageTemplate() {
  using ui::ControlKind;
  using ui::kNoId;
  using D = CLumetraDlg;
  ui::DialogTemplate t;
  t.title = QStringLiteral("Device Scan Page");
  t.w = 487;
  t.h = 292;
  t.controls = {
      {D::kIdScanGroup, ControlKind::kGroupBox, QStringLiteral("Scan Setup"), 7, 4, 473, 58},
      {kNoId, ControlKind::kLabel, QStringLiteral("Scan Time:"), 13, 23},
      {D::kIdScanTime, ControlKind::kEdit, QString(), 59, 21, 29, 13,
       ui::kDigitsOnly | ui::kCenter},
      {kNoId, ControlKind::kLabel, QStringLiteral("Seconds"), 100, 23, 0, 0, ui::kCenter},
      {kNoId, ControlKind::kLabel, QStringLiteral("IP Address:"), 192, 14},
      {D::kIdIpAddress, ControlKind::kIpAddress, QString(), 239, 11, 100, 15},
      {kNoId, ControlKind::kLabel, QStringLiteral("Subnet Mask:"), 187, 29},
      {D::kIdSubnetMask, ControlKind::kIpAddress, QString(), 239, 28, 100, 15},
      {D::kIdStartScan, ControlKind::kButton, QStringLiteral("Start Scan"), 371, 11, 64, 14},
      {D::kIdSubnets, ControlKind::kButton, QStringLiteral("Subnets..."), 371, 28, 64, 14},
      // Picture 161: the application's artwork, hidden.
      {kNoId, ControlKind::kPicture, QString(), 379, 5, 100, 58, ui::kHidden},
      {D::kIdProgress, ControlKind::kProgress, QString(), 15, 48, 290, 9},
      // Narrows both lists to the rows with a cell that holds the text.
      {D::kIdFilterLabel, ControlKind::kLabel, QStringLiteral("Filter:"), 313, 48},
      {D::kIdFilter, ControlKind::kEdit, QString(), 339, 45, 132, 13},
      {D::kIdTxGroup, ControlKind::kGroupBox, QStringLiteral("Tx Device: 0"), 7, 66, 229, 194},
      {D::kIdTxList, ControlKind::kListView, QString(), 15, 77, 214, 179},
      {D::kIdRxGroup, ControlKind::kGroupBox, QStringLiteral("Rx Device: 0"), 252, 66, 228, 193},
      {D::kIdRxList, ControlKind::kListView, QString(), 258, 77, 214, 178},
      // Names of the devices as they arrive, one per line; never shown.
      {D::kIdTxNames, ControlKind::kEdit, QString(), 47, 191, 88, 16,
       ui::kMultiLine | ui::kReadOnly | ui::kHidden},
      {D::kIdRxNames, ControlKind::kEdit, QString(), 302, 185, 79, 23,
       ui::kMultiLine | ui::kReadOnly | ui::kHidden},
      {D::kIdTxSetup, ControlKind::kButton, QStringLiteral("tx_setup"), 19, 265, 50, 14},
      {D::kIdRxSetup, ControlKind::kButton, QStringLiteral("rx_setup"), 73, 265, 50, 14},
      {D::kIdUpdate, ControlKind::kButton, QStringLiteral("Update"), 213, 265, 50, 14},
      {D::kIdSelectModeLabel, ControlKind::kLabel, QStringLiteral("Select Mode:"), 310, 268},
      {D::kIdSelectMode, ControlKind::kComboBox, QString(), 373, 266, 72, 30, ui::kSorted},
  };
  return t;
}

}  // namespace lumetra
