#include "ui/app_icon.h"

#include <QPixmap>
#include <QtGlobal>

// Registers the resources of the static library (a reference that also keeps them linked in).
static void InitLumetraAssets() {
  Q_INIT_RESOURCE(assets);
}

namespace lumetra::ui {

QString AppIconPath() {
  return QStringLiteral(":/lumetra/lumetra.svg");
}

QIcon AppIcon() {
  InitLumetraAssets();
  QIcon icon;
  for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
    const QPixmap pixmap = RenderSimpleSvgFile(AppIconPath(), QSize(side, side));
    if (!pixmap.isNull()) icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace lumetra::ui
