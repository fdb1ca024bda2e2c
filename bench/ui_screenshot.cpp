// ui_screenshot OUT.png [MODE_OUT.png]: the console's sheet after a scan of the demo network
// (4 Tx, 8 Rx), drawn offscreen and saved as a picture; with a second file, the sheet again on
// its mode page, with the demo's example modes in a mode file of this run.
#include <unistd.h>
#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/ui_demo_sheet.h"
#include "devsim/demo_modes.h"
#include "link/log.h"

namespace {

bool Save(QWidget& widget, const char* path) {
  QCoreApplication::processEvents();
  if (widget.grab().save(QString::fromLocal8Bit(path))) return true;
  std::fprintf(stderr, "ui_screenshot: cannot write %s\n", path);
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: ui_screenshot OUT.png [MODE_OUT.png]\n");
    return 2;
  }
  const std::filesystem::path modeFile =
      std::filesystem::temp_directory_path() / ("ui-screenshot-modes-" + std::to_string(getpid()));
  setenv("LUMETRA_MODE_FILE", modeFile.c_str(), 1);
  lumetra::SetQuietDumps(true);
  lumetra::SetLogSink([](std::string_view) {});
  QApplication app(argc, argv);
  auto sim = lumetra::bench::StartDevices(4, 8);
  if (!sim) return 1;
  lumetra::devsim::WriteDemoModes(*sim, modeFile);
  lumetra::bench::DemoSheet demo;
  demo.Scan(QStringLiteral("3"));
  bool ok = Save(demo.sheet, argv[1]);
  if (ok && argc == 3) {
    demo.sheet.SetActivePage(1);
    ok = Save(demo.sheet, argv[2]);
  }
  std::filesystem::remove(modeFile);
  std::filesystem::remove(modeFile.string() + ".lock");
  return ok ? 0 : 1;
}
