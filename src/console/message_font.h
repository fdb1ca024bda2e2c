// The large font of the message and name dialogs: the control's own font with a cell height of
// 23 pixels.
#pragma once

#include <QFont>

#include "ui/dialog_units.h"

namespace lumetra {

inline constexpr int kMessageFontCellHeight = 23;

inline QFont MakeMessageFont(const QFont& controlFont) {
  return ui::FontWithCellHeight(controlFont, kMessageFontCellHeight);
}

}  // namespace lumetra
