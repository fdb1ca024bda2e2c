// The Device Setup command: right-clicking a row of the scan page's Tx or Rx list offers
// "Device Setup...", which opens that family's setup page in its own window with the row's
// device chosen. The page's own context menu items (About) follow it in the same menu.
#pragma once

#include <QWidget>

#include "link/ipv4.h"

namespace lumetra {

namespace ui {
class ReportList;
}

inline constexpr int kIdmDeviceSetup = 0x0020;
inline constexpr char kDeviceSetupMenuText[] = "Device Setup...";

// Gives `list` (a list of the page `page`; `tx`: the Tx list) its context menu. The row's
// device is found by the hardware address in column `macColumn`.
void AddDeviceSetupCommand(QWidget* page, ui::ReportList* list, bool tx, int macColumn);

// Opens the Tx (Rx) setup page modally over `parent` with the device of this hardware address
// chosen; closing it stops and joins its workers.
void OpenDeviceSetup(QWidget* parent, bool tx, const MacAddress& mac);

}  // namespace lumetra
