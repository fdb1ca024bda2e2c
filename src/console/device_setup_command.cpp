/*
 * Opens setup windows for the devices of a list and looks after them until the sheet closes. A
 * choice in the list's context menu leads to the row's hardware address, and that either raises
 * the visible window of the same family and device or makes a new one. No separate list of open
 * windows is kept: they are found as direct children of the top-level window. The first opening
 * also puts a guard on that window, which asks about unsent edits on close and closes the setup
 * windows once the dialog has finished.
 */
#include "console/device_setup_command.h"

#include <QDialog>
#include <QMenu>
#include <QMessageBox>
#include <memory>

#include "console/rx_setup_page.h"
#include "console/tx_setup_page.h"
#include "link/log.h"
#include "ui/controls.h"
#include "ui/message_box.h"
#include "ui/report_list.h"

namespace lumetra {
namespace {

// Property set on the owner once it has its guard; a second guard would ask the close question
// again.
constexpr char kWindowsHooked[] = "lumetra.setupWindowsHooked";

bool IsFamily(const SetupPage* page, bool tx) {
  return tx ? dynamic_cast<const IPTV_Tx_SetupDlg*>(page) != nullptr
            : dynamic_cast<const IPTV_Rx_SetupDlg*>(page) != nullptr;
}

// The sheet asks before its close drops a setup window's unsent edits, and closes every setup
// window when it closes.
class SetupWindowsGuard : public QObject {
 public:
  explicit SetupWindowsGuard(QWidget* owner) : QObject(owner), owner_(owner) {
    owner->installEventFilter(this);
    if (auto* dialog = qobject_cast<QDialog*>(owner)) {
      connect(dialog, &QDialog::finished, this, [owner] { CloseSetupWindows(owner); });
    }
  }

 protected:
  // The tests run left to right, so the question comes up only for a close event of the owner
  // itself. Without ignore() the event would still count as accepted and the sheet would close
  // although the filter stopped it.
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only the close box closes the sheet (Escape does nothing there).
    if (watched != owner_ || event->type() != QEvent::Close || DropEditsOfAll()) return false;
    event->ignore();
    return true;  // the sheet stays open
  }

 private:
  // True when the close may go on, at once if no visible window has unsent edits. Nothing is
  // dropped here; the windows are closed later, on the dialog's finished signal.
  bool DropEditsOfAll() {
    QStringList unsent;
    for (SetupPage* page : SetupWindows(owner_)) {
      if (page->isVisible() && !page->UnsentEdits().isEmpty()) unsent << page->windowTitle();
    }
    if (unsent.isEmpty()) return true;
    const bool drop =
        ui::ShowMessageBox(owner_, QMessageBox::Question, owner_->windowTitle(),
                           QStringLiteral("Close the console and drop the changes not sent "
                                          "from these windows?\n\n%1\n\nNo keeps them open.")
                               .arg(unsent.join(QLatin1Char('\n'))),
                           QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
    LogLine("Unsent setup changes %s at close\n", drop ? "dropped" : "kept");
    return drop;
  }

  QWidget* owner_;
};

}  // namespace

void AddDeviceSetupCommand(QWidget* page, ui::ReportList* list, bool tx, int macColumn) {
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(list, &QWidget::customContextMenuRequested, page,
                   [page, list, tx, macColumn](const QPoint& viewportPos) {
                     // The model row: the list may be sorted or filtered.
                     const int row = list->RowAtViewport(viewportPos);
                     QMenu menu(list);
                     QAction* setup = menu.addAction(QString::fromUtf8(kDeviceSetupMenuText));
                     setup->setObjectName(ui::ControlName(kIdmDeviceSetup));
                     setup->setEnabled(row >= 0);
                     menu.addActions(page->actions());
                     const QAction* chosen = menu.exec(list->viewport()->mapToGlobal(viewportPos));
                     // The page's own actions share this menu and act through their own triggers,
                     // so just the setup entry is handled here.
                     if (chosen != setup || row < 0) return;
                     OpenDeviceSetup(page, tx, MacFromText(list->GetItemText(row, macColumn)));
                   });
}

std::vector<SetupPage*> SetupWindows(QWidget* parent) {
  std::vector<SetupPage*> pages;
  for (SetupPage* page : parent->window()->findChildren<SetupPage*>(Qt::FindDirectChildrenOnly)) {
    pages.push_back(page);
  }
  return pages;
}

SetupPage* OpenDeviceSetup(QWidget* parent, bool tx, const MacAddress& mac) {
  QWidget* owner = parent->window();
  for (SetupPage* page : SetupWindows(owner)) {
    // A closed window stays a child until its deferred deletion runs, so hidden ones are passed
    // over and a new window is made.
    if (!IsFamily(page, tx) || page->ShownDevice() != mac || !page->isVisible()) continue;
    page->raise();
    page->activateWindow();
    return page;
  }
  if (!owner->property(kWindowsHooked).toBool()) {
    owner->setProperty(kWindowsHooked, true);
    ui::MakeChild<SetupWindowsGuard>(owner, owner);
  }
  // An ordinary window of the sheet (its child, so the sheet's modal run does not block it),
  // deleted once it has closed.
  std::unique_ptr<SetupPage> made;
  if (tx) {
    made = std::make_unique<IPTV_Tx_SetupDlg>(owner);
  } else {
    made = std::make_unique<IPTV_Rx_SetupDlg>(owner);
  }
  SetupPage* page = made.release();  // owned by `owner` from here
  page->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                       Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
  // The window deletes itself on close, so a caller must not keep the returned pointer beyond
  // that.
  page->setAttribute(Qt::WA_DeleteOnClose);
  page->EnsureCreated();
  page->ChooseDevice(mac);
  page->show();
  page->raise();
  page->activateWindow();
  return page;
}

void CloseSetupWindows(QWidget* parent) {
  // SetupWindows returns its own vector of pointers, so closing a window does not disturb the
  // loop.
  for (SetupPage* page : SetupWindows(parent)) page->CloseWithoutAsking();
}

}  // namespace lumetra
