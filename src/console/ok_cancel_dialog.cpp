/*
 * Describes the two-button box and leaves the text and font of its label to MessageDialog.
 */
#include "console/ok_cancel_dialog.h"

#include "ui/controls.h"

namespace lumetra {

namespace {

ui::DialogTemplate OkCancelTemplate() {
  using ui::ControlKind;
  ui::DialogTemplate t;
  t.title = QStringLiteral("Dialog");
  t.w = 177;
  t.h = 87;
  // The label starts empty and is found by the id that the constructor passes on; it ends at 13 +
  // 43 = 56, above the buttons at 61.
  t.controls = {
      {ui::kIdOk, ControlKind::kDefButton, QStringLiteral("OK"), 37, 61, 50, 14},
      {ui::kIdCancel, ControlKind::kButton, QStringLiteral("Cancel"), 100, 61, 50, 14},
      {OKCANCLE::kIdMessage, ControlKind::kLabel, QString(), 6, 13, 164, 43, ui::kCenter},
  };
  return t;
}

}  // namespace

OKCANCLE::OKCANCLE(QWidget* parent) : MessageDialog(OkCancelTemplate(), kIdMessage, parent) {}

}  // namespace lumetra
