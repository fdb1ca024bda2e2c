#include "ui/app_icon.h"

#include <QPixmap>
#include <QtGlobal>

#include "ui/svg_pixmap.h"

// Registers the resources of the static library (a reference that also keeps them linked in).
static void InitLumetraAssets() {
  Q_INIT_RESOURCE(assets);
}

namespace lumetra::ui {

namespace {
constexpr int kSides[] = {16, 24, 32, 48, 64, 128, 256};
}  // namespace

QString AppIconPath() {
  return QStringLiteral(":/lumetra/lumetra.svg");
}

std::span<const int> AppIconSides() {
  return kSides;
}

QIcon AppIcon() {
  InitLumetraAssets();
  QIcon icon;
  for (const int side : kSides) {
    const QPixmap pixmap = SvgPixmap(AppIconPath(), QSize(side, side));
    if (!pixmap.isNull()) icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace lumetra::ui
