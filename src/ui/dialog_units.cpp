/*
 * Turns dialog units into pixels from a font's average character width and height, and finds the
 * largest font that fits a given cell height.
 */
#include "ui/dialog_units.h"

#include <QFontMetrics>
#include <QString>

namespace lumetra::ui {

namespace {

// Rounded a * b / c for non-negative a and positive c, as MulDiv rounds.
int MulDivRounded(int a, int b, int c) {
  const long long p = static_cast<long long>(a) * b;
  // Adding half the divisor before the truncating division rounds halves away from zero. With a
  // base of 6 and divisor 4, 3 units give (18 + 2) / 4 = 5, and -3 units give -5.
  const long long r = p >= 0 ? (p + c / 2) / c : -((-p + c / 2) / c);
  return static_cast<int>(r);
}

}  // namespace

DialogUnits DialogUnits::FromFont(const QFont& font) {
  const QFontMetrics metrics(font);
  int avg = metrics.averageCharWidth();
  if (avg <= 0) {
    // Fonts without an average width in their tables: measure the alphabet.
    const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz");
    // Adding 26, half of the 52 letters, rounds the mean to the nearest pixel.
    avg = (metrics.horizontalAdvance(alphabet) + 26) / 52;
  }
  return DialogUnits(avg > 0 ? avg : 1, metrics.height() > 0 ? metrics.height() : 1);
}

int DialogUnits::ToPixelsX(int dlu) const {
  return MulDivRounded(dlu, baseX_, 4);
}
int DialogUnits::ToPixelsY(int dlu) const {
  return MulDivRounded(dlu, baseY_, 8);
}

QRect DialogUnits::ToPixels(int x, int y, int w, int h) const {
  return QRect(ToPixelsX(x), ToPixelsY(y), ToPixelsX(w), ToPixelsY(h));
}

QSize DialogUnits::ToPixels(int w, int h) const {
  return QSize(ToPixelsX(w), ToPixelsY(h));
}

QFont MakeDialogFont(const DialogFont& font) {
  QFont f(font.family);
  f.setPointSize(font.pointSize);
  return f;
}

QSize TemplateClientSize(const DialogTemplate& t) {
  return DialogUnits::FromFont(MakeDialogFont(t.font)).ToPixels(t.w, t.h);
}

QFont FontWithCellHeight(const QFont& base, int cellHeight) {
  QFont best = base;
  // The search goes upward from here and stops at the first size that is too tall. This 1-pixel
  // font is the result when nothing fits or cellHeight is below 1.
  best.setPixelSize(1);
  for (int px = 1; px <= cellHeight; ++px) {
    QFont candidate = base;
    candidate.setPixelSize(px);
    const int h = QFontMetrics(candidate).height();
    if (h > cellHeight) break;
    best = candidate;
  }
  return best;
}

}  // namespace lumetra::ui
