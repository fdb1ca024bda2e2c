/*
 * Describes the About box as a table of controls and hands it to the base dialog, which needs no
 * further code here.
 */
#include "console/about_dlg.h"

#include "lumetra_version.h"

namespace lumetra {

namespace {

ui::DialogTemplate AboutTemplate() {
  using ui::ControlKind;
  ui::DialogTemplate t;
  t.title = QStringLiteral("About Lumetra");
  t.w = 170;
  t.h = 62;
  // Both text lines start at 42, clear of the icon, which ends at 14 + 20 = 34.
  t.controls = {
      // The application icon (an empty text names it).
      {CAboutDlg::kIdIcon, ControlKind::kIcon, QString(), 14, 14, 20, 20},
      {ui::kNoId, ControlKind::kLabel, QStringLiteral("Lumetra, Version 2.0"), 42, 14, 114, 8},
      {ui::kNoId, ControlKind::kLabel, CAboutDlg::VersionLine(), 42, 26, 114, 8},
      {ui::kIdOk, ControlKind::kDefButton, QStringLiteral("OK"), 113, 41, 50, 14},
  };
  return t;
}

}  // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : ui::Dialog(AboutTemplate(), parent) {}

// The length is passed along, so kVersion needs no terminating zero.
QString CAboutDlg::VersionLine() {
  return QStringLiteral("Console build ") +
         QString::fromUtf8(kVersion.data(), static_cast<qsizetype>(kVersion.size()));
}

}  // namespace lumetra
