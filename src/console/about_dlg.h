// CAboutDlg: the About box (template 100).
#pragma once

#include "ui/dialog.h"

namespace lumetra {

class CAboutDlg : public ui::Dialog {
  Q_OBJECT

 public:
  static constexpr int kIdIcon = 1125;

  explicit CAboutDlg(QWidget* parent = nullptr);

  // The second text line: the console's build version.
  static QString VersionLine();
};

}  // namespace lumetra
