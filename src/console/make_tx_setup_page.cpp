/*
 * Creates IPTV_Tx_SetupDlg for a caller that owns it through ui::Dialog.
 */
#include "console/console_pages.h"
#include "console/tx_setup_page.h"

namespace lumetra {

std::unique_ptr<ui::Dialog> MakeTxSetupPage() {
  return std::make_unique<IPTV_Tx_SetupDlg>();
}

}  // namespace lumetra
