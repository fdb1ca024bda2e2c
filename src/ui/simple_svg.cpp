/*
 * Draws a small subset of SVG into an image, painting basic shapes in document order with the fill
 * and stroke on each element itself. RenderSimpleSvg streams through the XML: the root element
 * sets the transform from document units to pixels, and each later start element goes to
 * DrawShape. Unlisted elements such as groups and paths draw nothing, yet shapes nested in a group
 * are still drawn, without inheriting from it. A parse error ends the reading and keeps what was
 * drawn so far.
 */
#include "ui/simple_svg.h"

#include <QColor>
#include <QFile>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QXmlStreamReader>

namespace lumetra::ui {

namespace {

// The fallback serves missing and unparsable values alike: "10px" is not a plain number and yields
// the fallback, not 10.
double Number(const QXmlStreamAttributes& a, const char* name, double fallback = 0.0) {
  bool ok = false;
  const double v = a.value(QLatin1String(name)).toDouble(&ok);
  return ok ? v : fallback;
}

QPolygonF Points(const QXmlStreamAttributes& a) {
  QString text = a.value(QLatin1String("points")).toString();
  // Commas count as blanks, so "0,0 10,5" splits into four numbers and gives two points. A
  // trailing number without a partner is dropped by the loop.
  text.replace(QLatin1Char(','), QLatin1Char(' '));
  const QStringList parts = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  QPolygonF polygon;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    polygon << QPointF(parts[i].toDouble(), parts[i + 1].toDouble());
  }
  return polygon;
}

// Sets the brush and pen of one shape; a missing fill is black, as SVG has it.
void ApplyPaint(QPainter& painter, const QXmlStreamAttributes& a) {
  const QString fill = a.value(QLatin1String("fill")).toString();
  if (fill == QLatin1String("none")) {
    painter.setBrush(Qt::NoBrush);
  } else {
    painter.setBrush(fill.isEmpty() ? QColor(Qt::black) : QColor(fill));
  }
  const QString stroke = a.value(QLatin1String("stroke")).toString();
  if (stroke.isEmpty() || stroke == QLatin1String("none")) {
    painter.setPen(Qt::NoPen);
  } else {
    QPen pen{QColor(stroke)};
    // The width is in document units, so the painter's transform scales it along with the shape.
    pen.setWidthF(Number(a, "stroke-width", 1.0));
    // Qt's default square cap would carry a line half its width past its end points.
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
  }
}

void DrawShape(QPainter& painter, QStringView name, const QXmlStreamAttributes& a) {
  ApplyPaint(painter, a);
  if (name == QLatin1String("rect")) {
    const QRectF r(Number(a, "x"), Number(a, "y"), Number(a, "width"), Number(a, "height"));
    // Either radius stands in for the other: with only ry="4" both become 4, and with neither both
    // are 0 and the corners stay square.
    const double rx = Number(a, "rx", Number(a, "ry"));
    const double ry = Number(a, "ry", rx);
    if (rx > 0 || ry > 0) {
      painter.drawRoundedRect(r, rx, ry);
    } else {
      painter.drawRect(r);
    }
  } else if (name == QLatin1String("circle")) {
    const double r = Number(a, "r");
    painter.drawEllipse(QPointF(Number(a, "cx"), Number(a, "cy")), r, r);
  } else if (name == QLatin1String("ellipse")) {
    painter.drawEllipse(QPointF(Number(a, "cx"), Number(a, "cy")), Number(a, "rx"),
                        Number(a, "ry"));
  } else if (name == QLatin1String("line")) {
    painter.drawLine(QPointF(Number(a, "x1"), Number(a, "y1")),
                     QPointF(Number(a, "x2"), Number(a, "y2")));
  } else if (name == QLatin1String("polygon")) {
    painter.drawPolygon(Points(a));
  } else if (name == QLatin1String("polyline")) {
    painter.setBrush(Qt::NoBrush);
    painter.drawPolyline(Points(a));
  }
}

}  // namespace

QImage RenderSimpleSvg(const QByteArray& document, const QSize& size) {
  QImage image(size, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QXmlStreamReader xml(document);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  bool inSvg = false;
  while (!xml.atEnd()) {
    if (xml.readNext() != QXmlStreamReader::StartElement) continue;
    const QXmlStreamAttributes a = xml.attributes();
    if (!inSvg) {
      // A document with another root leaves the image fully transparent.
      if (xml.name() != QLatin1String("svg")) break;
      inSvg = true;
      // Used when there is no viewBox of four numbers. If the root gives no size either, the box
      // equals the image and one unit is one pixel.
      QRectF box(0, 0, Number(a, "width", size.width()), Number(a, "height", size.height()));
      const QStringList view =
          a.value(QLatin1String("viewBox")).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
      if (view.size() == 4) {
        box =
            QRectF(view[0].toDouble(), view[1].toDouble(), view[2].toDouble(), view[3].toDouble());
      }
      // Keeps the divisions below from a zero or negative size; the image stays transparent.
      if (box.width() <= 0 || box.height() <= 0) break;
      // The translation is applied to points first, in document units. With viewBox "10 10 24 24"
      // and a 48 by 48 image the scale is 2, so (22, 22) moves to (12, 12) and lands on pixel (24,
      // 24). The axes scale separately, so proportions can change.
      painter.scale(size.width() / box.width(), size.height() / box.height());
      painter.translate(-box.topLeft());
      continue;
    }
    DrawShape(painter, xml.name(), a);
  }
  return image;
}

QPixmap RenderSimpleSvgFile(const QString& path, const QSize& size) {
  QFile file(path);
  // A file that cannot be opened gives a null pixmap, unlike unusable content, which gives a
  // transparent one of the requested size.
  if (!file.open(QIODevice::ReadOnly)) return QPixmap();
  return QPixmap::fromImage(RenderSimpleSvg(file.readAll(), size));
}

}  // namespace lumetra::ui
