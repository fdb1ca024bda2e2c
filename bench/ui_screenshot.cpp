// ui_screenshot OUT.png: the console's sheet after a scan of the demo network (4 Tx, 8 Rx),
// drawn offscreen and saved as a picture.
#include <QApplication>
#include <QPixmap>
#include <cstdio>

#include "bench/ui_demo_sheet.h"
#include "link/log.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ui_screenshot OUT.png\n");
    return 2;
  }
  lumetra::SetQuietDumps(true);
  lumetra::SetLogSink([](std::string_view) {});
  QApplication app(argc, argv);
  auto sim = lumetra::bench::StartDevices(4, 8);
  if (!sim) return 1;
  lumetra::bench::DemoSheet demo;
  demo.Scan(QStringLiteral("3"));
  QCoreApplication::processEvents();
  if (!demo.sheet.grab().save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "ui_screenshot: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
