// Where start-up makes the sheet's two pages and the two setup pages. Each function is defined
// in its own file (make_scan_page.cpp, make_mode_page.cpp, make_tx_setup_page.cpp,
// make_rx_setup_page.cpp); the page classes take the placeholders' places there.
#pragma once

#include <memory>

#include "ui/dialog.h"
#include "ui/property_sheet.h"

namespace lumetra {

// CLumetraDlg, the device scan page: tab "Device Scan Page".
std::unique_ptr<ui::PropertyPage> MakeScanPage();
// CLumetraDlg_MODE, the mode editor page: tab "Pre edit mode".
std::unique_ptr<ui::PropertyPage> MakeModePage();
// IPTV_Tx_SetupDlg and IPTV_Rx_SetupDlg: constructed with the others, never added or shown.
std::unique_ptr<ui::Dialog> MakeTxSetupPage();
std::unique_ptr<ui::Dialog> MakeRxSetupPage();

}  // namespace lumetra
