// Where start-up makes the sheet's four pages and the two setup pages. Each function is defined
// in its own file (make_scan_page.cpp, make_mode_page.cpp, make_routing_page.cpp,
// make_activity_page.cpp, make_tx_setup_page.cpp, make_rx_setup_page.cpp).
#pragma once

#include <memory>

#include "ui/dialog.h"
#include "ui/property_sheet.h"

namespace lumetra {

// CLumetraDlg, the device scan page: tab "Device Scan Page".
std::unique_ptr<ui::PropertyPage> MakeScanPage();
// CLumetraDlg_MODE, the mode editor page: tab "Pre edit mode".
std::unique_ptr<ui::PropertyPage> MakeModePage();
// The routing matrix: tab "Routing", after the two above.
std::unique_ptr<ui::PropertyPage> MakeRoutingPage();
// The activity record: tab "Activity", the last one.
std::unique_ptr<ui::PropertyPage> MakeActivityPage();
// IPTV_Tx_SetupDlg and IPTV_Rx_SetupDlg: constructed with the others and not added to the sheet;
// the operator opens them from the scan page's lists ("Device Setup...", device_setup_command.h).
std::unique_ptr<ui::Dialog> MakeTxSetupPage();
std::unique_ptr<ui::Dialog> MakeRxSetupPage();

}  // namespace lumetra
