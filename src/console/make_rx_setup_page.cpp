/*
 * Creates IPTV_Rx_SetupDlg, handed out as a ui::Dialog, not a property page.
 */
#include "console/console_pages.h"
#include "console/rx_setup_page.h"

namespace lumetra {

std::unique_ptr<ui::Dialog> MakeRxSetupPage() {
  return std::make_unique<IPTV_Rx_SetupDlg>();
}

}  // namespace lumetra
