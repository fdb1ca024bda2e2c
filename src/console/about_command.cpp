/*
 * Puts the About item into a widget's context menu, behind a separator.
 */
#include "console/about_command.h"

#include <QAction>

#include "console/about_dlg.h"
#include "ui/controls.h"

namespace lumetra {

void AddAboutCommand(QWidget* page) {
  const QString text = QString::fromUtf8(kAboutMenuText);
  if (text.isEmpty()) return;
  // With this policy Qt builds the context menu from the widget's own actions, so adding them is
  // enough.
  page->setContextMenuPolicy(Qt::ActionsContextMenu);
  auto* separator = ui::MakeChild<QAction>(page);
  separator->setSeparator(true);
  page->addAction(separator);
  auto* about = ui::MakeChild<QAction>(page, text);
  about->setObjectName(ui::ControlName(kIdmAboutBox));
  // Having `page` as context ends the connection with it.
  QObject::connect(about, &QAction::triggered, page, [] {
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
  });
  page->addAction(about);
}

}  // namespace lumetra
