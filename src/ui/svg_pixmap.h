// SVG artwork drawn by QtSvg at a given size.
#pragma once

#include <QPixmap>
#include <QSize>
#include <QString>

namespace lumetra::ui {

// The document in the file or Qt resource `path`, scaled to `size`, transparent where nothing
// is drawn; a null pixmap when the file cannot be read or is no SVG.
QPixmap SvgPixmap(const QString& path, const QSize& size);

}  // namespace lumetra::ui
