// The About command: on Linux there is no window menu an application can extend, so the item
// goes into the page's context menu instead.
#pragma once

#include <QWidget>

namespace lumetra {

inline constexpr int kIdmAboutBox = 0x0010;
// String 101.
inline constexpr char kAboutMenuText[] = "&About Lumetra...";

// Appends a separator and the item "&About Lumetra..." (command 0x0010, object name "16") to the
// widget's context menu; the item opens the About box modally. An empty item text would leave
// the menu unchanged.
void AddAboutCommand(QWidget* page);

}  // namespace lumetra
