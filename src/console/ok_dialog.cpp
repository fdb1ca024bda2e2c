/*
 * Describes the one-button box and leaves its label to MessageDialog, which finds it by the id
 * passed on.
 */
#include "console/ok_dialog.h"

#include "ui/controls.h"

namespace lumetra {

namespace {

ui::DialogTemplate OkTemplate() {
  using ui::ControlKind;
  ui::DialogTemplate t;
  t.title = QStringLiteral("Dialog");
  t.w = 177;
  t.h = 87;
  // The label ends at 17 + 34 = 51, above the button at 61.
  t.controls = {
      {ui::kIdOk, ControlKind::kDefButton, QStringLiteral("OK"), 60, 61, 50, 14},
      {OK::kIdMessage, ControlKind::kLabel, QString(), 6, 17, 164, 34, ui::kCenter},
  };
  return t;
}

}  // namespace

OK::OK(QWidget* parent) : MessageDialog(OkTemplate(), kIdMessage, parent) {}

}  // namespace lumetra
