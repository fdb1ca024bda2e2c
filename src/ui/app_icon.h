// The application icon (resource 150): our own artwork, assets/lumetra.svg.
#pragma once

#include <QIcon>
#include <QString>

#include "ui/simple_svg.h"

namespace lumetra::ui {

// Resource path of the icon's SVG document.
QString AppIconPath();

// The icon, drawn at the usual icon sizes.
QIcon AppIcon();

}  // namespace lumetra::ui
