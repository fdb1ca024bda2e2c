// Conversion of dialog units to pixels with the metrics of a dialog's font.
#pragma once

#include <QFont>
#include <QRect>
#include <QSize>

#include "ui/dialog_template.h"

namespace lumetra::ui {

// Base units of one font: x px = dlu * baseX / 4, y px = dlu * baseY / 8 (rounded to nearest).
class DialogUnits {
 public:
  DialogUnits(int baseX, int baseY) : baseX_(baseX), baseY_(baseY) {}
  // Average character width and height of the font.
  static DialogUnits FromFont(const QFont& font);

  int baseX() const { return baseX_; }
  int baseY() const { return baseY_; }

  int ToPixelsX(int dlu) const;
  int ToPixelsY(int dlu) const;
  QRect ToPixels(int x, int y, int w, int h) const;
  QSize ToPixels(int w, int h) const;

 private:
  int baseX_;
  int baseY_;
};

// The QFont of a template's font.
QFont MakeDialogFont(const DialogFont& font);

// The client size of a template in pixels.
QSize TemplateClientSize(const DialogTemplate& t);

// A copy of `base` whose cell height (ascent + descent) is as near `cellHeight` pixels as the
// font allows without exceeding it; everything else of the font stays as it is.
QFont FontWithCellHeight(const QFont& base, int cellHeight);

}  // namespace lumetra::ui
