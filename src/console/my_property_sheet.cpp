/*
 * Strips the sheet of its button row once the base class has set the sheet up.
 */
#include "console/my_property_sheet.h"

#include <QPushButton>

#include "ui/controls.h"

namespace lumetra {

CMyPropertySheet::CMyPropertySheet(const QString& caption, QWidget* parent, int startPage)
    : ui::PropertySheet(caption, parent, startPage) {}

bool CMyPropertySheet::OnInitDialog() {
  ui::PropertySheet::OnInitDialog();
  for (const int id : {kIdHelp, ui::kIdOk, ui::kIdCancel, kIdApply}) {
    if (auto* button = ui::item<QPushButton>(this, id)) button->hide();
  }
  // The buttons are hidden, not deleted, so the height of Cancel can still be read here.
  if (const auto* cancel = ui::item<QPushButton>(this, ui::kIdCancel)) {
    SetDefaultSize(QSize(width(), height() - cancel->height()));
  }
  return true;
}

}  // namespace lumetra
