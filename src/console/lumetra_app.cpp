#include "console/lumetra_app.h"

#include <QApplication>
#include <QString>

#include "activity/activity_log.h"
#include "console/activity_record.h"
#include "console/console_pages.h"
#include "console/link_check.h"
#include "console/my_property_sheet.h"
#include "console/scan_page.h"
#include "link/cipher_settings.h"
#include "link/link.h"
#include "operations/session_start.h"
#include "ui/app_icon.h"

namespace lumetra {

CLumetraApp::CLumetraApp(ConsoleOptions options) : options_(std::move(options)) {}

void CLumetraApp::StartLink() const {
  // Its problems are shown below, once the sheet is up (WarnAboutLinkProblems).
  StartSession(options_.local);
}

bool CLumetraApp::InitInstance() {
  // A bad key or IV setting ends the program here with exit code 2.
  RequireCipherSettings();
  // The settings key is set, and nothing is ever stored under it.
  QCoreApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
  QApplication::setWindowIcon(ui::AppIcon());

  // What earlier runs sent, before any page can add to it.
  ActivityRecord::Console().Open(ActivityLogPath());

  // The objects of the run, destroyed in reverse order when start-up returns.
  std::unique_ptr<ui::PropertyPage> scanDlg = MakeScanPage();
  if (options_.scanAtStart) {
    if (auto* scanPage = dynamic_cast<CLumetraDlg*>(scanDlg.get())) scanPage->ScanWhenFirstShown();
  }
  std::unique_ptr<ui::PropertyPage> scanDlgMode = MakeModePage();
  std::unique_ptr<ui::PropertyPage> routingDlg = MakeRoutingPage();
  std::unique_ptr<ui::PropertyPage> activityDlg = MakeActivityPage();
  std::unique_ptr<ui::Dialog> txSetupDlg = MakeTxSetupPage();
  std::unique_ptr<ui::Dialog> rxSetupDlg = MakeRxSetupPage();
  CMyPropertySheet propertySheetDlg(QStringLiteral("Corvane Control Center tool 3.0"));
  propertySheetDlg.AddPage(scanDlg.get());
  propertySheetDlg.AddPage(scanDlgMode.get());
  propertySheetDlg.AddPage(routingDlg.get());
  propertySheetDlg.AddPage(activityDlg.get());

  // Interface choice (or the address given on the command line), link start, broadcast
  // address, reply reset and the registry lock, before the first scan.
  StartLink();

  // Reply ports held by another program, or an address not this machine's: said now, since
  // every scan would otherwise come back empty without a word.
  WarnAboutLinkProblems(&propertySheetDlg);

  const QString titleString = QStringLiteral("Corvane Control Center");
  propertySheetDlg.SetTitle(titleString);

  const int result = propertySheetDlg.DoModal();
  if (result == ui::kIdCancel) EndSession();
  return false;
}

}  // namespace lumetra
