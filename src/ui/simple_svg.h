// Draws SVG documents that keep to plain shapes: rect (with rx, ry), circle, ellipse, line,
// polyline and polygon, each with fill, stroke and stroke-width in #rrggbb or colour names.
// The application's own artwork is drawn this way, so no SVG module is needed.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace lumetra::ui {

// The document scaled from its viewBox (else width and height) to `size`; transparent where
// nothing is drawn. An unreadable document gives a transparent image.
QImage RenderSimpleSvg(const QByteArray& document, const QSize& size);

// The same for a file or Qt resource path; a null pixmap when the file cannot be read.
QPixmap RenderSimpleSvgFile(const QString& path, const QSize& size);

}  // namespace lumetra::ui
