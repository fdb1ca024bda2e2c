// The Device Setup command: right-clicking a row of the scan page's Tx or Rx list offers
// "Device Setup...", which opens that family's setup page in its own window with the row's
// device chosen. The page's own context menu items (About) follow it in the same menu.
//
// Setup windows are ordinary windows of the sheet, one per device, several at once; the sheet
// stays usable beside them. Closing the sheet closes them (asking first when one holds unsent
// edits), their workers stopped and joined.
#pragma once

#include <QWidget>
#include <vector>

#include "link/ipv4.h"

namespace lumetra {

class SetupPage;

namespace ui {
class ReportList;
}

inline constexpr int kIdmDeviceSetup = 0x0020;
inline constexpr char kDeviceSetupMenuText[] = "Device Setup...";

// Gives `list` (a list of the page `page`; `tx`: the Tx list) its context menu. The row's
// device is found by the hardware address in column `macColumn`.
void AddDeviceSetupCommand(QWidget* page, ui::ReportList* list, bool tx, int macColumn);

// Opens the Tx (Rx) setup page as a window of `parent`'s window with the device of this
// hardware address chosen, and returns it without waiting. A window of that family already
// showing the device is raised instead. Closing the window stops and joins its workers and
// deletes it.
SetupPage* OpenDeviceSetup(QWidget* parent, bool tx, const MacAddress& mac);
// The setup windows open over `parent`'s window.
std::vector<SetupPage*> SetupWindows(QWidget* parent);
// Closes them without asking, each one's workers stopped and joined.
void CloseSetupWindows(QWidget* parent);

}  // namespace lumetra
