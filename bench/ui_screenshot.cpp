// ui_screenshot OUT.png: the console's sheet after a scan of the demo network (4 Tx, 8 Rx),
// drawn offscreen and saved as a picture.
// ui_screenshot --upgrade OUT.png: the Tx upgrade dialog in the middle of a transfer to a
// simulated transmitter that answers slowly.
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "bench/ui_demo_sheet.h"
#include "link/log.h"
#include "ui/dialog_script.h"
#include "upgrade/tx_upgrade_dialog.h"

namespace {

bool Save(QWidget& widget, const char* path) {
  if (widget.grab().save(QString::fromLocal8Bit(path))) return true;
  std::fprintf(stderr, "ui_screenshot: cannot write %s\n", path);
  return false;
}

int SheetPicture(const char* out) {
  auto sim = lumetra::bench::StartDevices(4, 8);
  if (!sim) return 1;
  lumetra::bench::DemoSheet demo;
  demo.Scan(QStringLiteral("3"));
  QCoreApplication::processEvents();
  return Save(demo.sheet, out) ? 0 : 1;
}

int UpgradePicture(const char* out) {
  using lumetra::CTxUpgradeDialog;
  auto sim = lumetra::bench::StartDevices(1, 0);
  if (!sim) return 1;
  sim->SetFaults(0, {.delayMs = 300});
  lumetra::StartLinkWithAddress({127, 0, 0, 1}, {255, 0, 0, 0});

  const QTemporaryDir folder;
  QFile image(folder.filePath(QStringLiteral("tx_firmware.pkg")));
  if (!folder.isValid() || !image.open(QIODevice::WriteOnly)) return 1;
  image.write(QByteArray(5 * 8192, '\x5a'));
  image.close();

  int result = 1;
  {
    CTxUpgradeDialog dialog;
    dialog.setTargetIp(sim->Device(0).address);
    dialog.setMonitorInterval(std::chrono::milliseconds(50));
    dialog.show();
    lumetra::ui::DialogScript script;
    script.Then([&](QDialog& d) {
      static_cast<QFileDialog&>(d).selectFile(image.fileName());
      d.accept();
    });
    lumetra::ui::ClickButton(dialog, CTxUpgradeDialog::kIdChooseTx);
    lumetra::ui::ClickButton(dialog, CTxUpgradeDialog::kIdUpgradeTx);
    // Two chunks delivered, the third on its way.
    QEventLoop loop;
    QObject::connect(&dialog, &lumetra::UpgradeDialog::statusTextChanged, &loop,
                     [&](const QString& text) {
                       if (text == QStringLiteral("Uploading - (16384 Byte)")) loop.quit();
                     });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::processEvents();
    result = Save(dialog, out) ? 0 : 1;
    // Closing the dialog stops the transfer before its next chunk.
  }
  lumetra::IptvLinkShutdown();
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  const bool upgrade = argc == 3 && std::strcmp(argv[1], "--upgrade") == 0;
  if (argc != 2 && !upgrade) {
    std::fprintf(stderr, "usage: ui_screenshot [--upgrade] OUT.png\n");
    return 2;
  }
  lumetra::SetQuietDumps(true);
  lumetra::SetLogSink([](std::string_view) {});
  QApplication app(argc, argv);
  return upgrade ? UpgradePicture(argv[2]) : SheetPicture(argv[1]);
}
