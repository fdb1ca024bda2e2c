// The application icon (resource 150): our own artwork, assets/lumetra.svg.
#pragma once

#include <QIcon>
#include <QString>
#include <span>

namespace lumetra::ui {

// Resource path of the icon's SVG document.
QString AppIconPath();

// The square sizes, in pixels, the icon is drawn at.
std::span<const int> AppIconSides();

// The icon, drawn at each of those sizes.
QIcon AppIcon();

}  // namespace lumetra::ui
