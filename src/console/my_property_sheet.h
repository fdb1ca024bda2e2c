// CMyPropertySheet: the console's sheet, which shows only its tabs and pages.
#pragma once

#include "ui/property_sheet.h"

namespace lumetra {

class CMyPropertySheet : public ui::PropertySheet {
  Q_OBJECT

 public:
  explicit CMyPropertySheet(const QString& caption, QWidget* parent = nullptr, int startPage = 0);

 protected:
  // Hides Help, OK, Cancel and Apply and shortens the window by the height of the Cancel
  // button (its default and smallest size; it can grow). The sheet is then closed with its close
  // box (result kIdCancel).
  bool OnInitDialog() override;
};

}  // namespace lumetra
