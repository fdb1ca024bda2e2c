#include "console/device_setup_command.h"

#include <QMenu>
#include <memory>

#include "console/rx_setup_page.h"
#include "console/tx_setup_page.h"
#include "ui/controls.h"
#include "ui/report_list.h"

namespace lumetra {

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
                     if (chosen != setup || row < 0) return;
                     OpenDeviceSetup(page, tx, MacFromText(list->GetItemText(row, macColumn)));
                   });
}

void OpenDeviceSetup(QWidget* parent, bool tx, const MacAddress& mac) {
  std::unique_ptr<SetupPage> page;
  if (tx) {
    page = std::make_unique<IPTV_Tx_SetupDlg>(parent);
  } else {
    page = std::make_unique<IPTV_Rx_SetupDlg>(parent);
  }
  page->EnsureCreated();
  page->ChooseDevice(mac);
  page->DoModal();
}

}  // namespace lumetra
