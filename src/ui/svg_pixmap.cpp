/*
 * Renders an SVG through a painter onto a transparent premultiplied image of the requested size,
 * which is then converted to a pixmap.
 */
#include "ui/svg_pixmap.h"

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

namespace lumetra::ui {

QPixmap SvgPixmap(const QString& path, const QSize& size) {
  QSvgRenderer renderer(path);
  if (!renderer.isValid() || size.isEmpty()) return {};
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  renderer.render(&painter);
  painter.end();
  return QPixmap::fromImage(image);
}

}  // namespace lumetra::ui
