// ui_screenshot WHAT OUT.png: one picture of the console, drawn offscreen against simulated
// devices in this process (on loopback) and saved as a PNG. WHAT is one of
//   scan        the sheet after a scan of the demo network (4 Tx, 8 Rx)
//   mode        the sheet on its mode page, with the demo's example modes
//   routing     the sheet on its routing page, one receiver just routed by a click
//   activity    the sheet on its Activity tab after two routes and a Ctrl+Z
//   tx-setup    the Tx setup page with the first transmitter chosen and its link status shown
//   rx-setup    the same for the first receiver
//   tx-upgrade  the Tx upgrade dialog in the middle of a transfer to a slow transmitter
//   tx-setup-other      the Tx setup page for a transmitter reporting values its lists have
//                       no item for (baud 14400, HD downscale 0, DHCP 2) and channel 12345
//   tx-reboot-question  the question the Tx setup page's Reboot button asks
//   subnets     the Subnets dialog with two ranges listed
// UI_SCREENSHOT_GROW=WxH draws the sheet that many pixels wider and taller than its default size.
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/ui_demo_sheet.h"
#include "console/routing_page.h"
#include "console/rx_setup_page.h"
#include "console/subnets_dialog.h"
#include "console/tx_setup_page.h"
#include "console/tx_upgrade_dialog.h"
#include "devsim/demo_modes.h"
#include "discovery/registry.h"
#include "link/link.h"
#include "link/log.h"
#include "link/subnets.h"
#include "startup/link_startup.h"
#include "ui/dialog_script.h"

namespace {

bool Save(QWidget& widget, const char* path) {
  QCoreApplication::processEvents();
  if (widget.grab().save(QString::fromLocal8Bit(path))) return true;
  std::fprintf(stderr, "ui_screenshot: cannot write %s\n", path);
  return false;
}

void WaitForRoutes(lumetra::RoutingPage& page) {
  QElapsedTimer waited;
  waited.start();
  while (page.Model().PendingRoutes() > 0 && waited.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
}

// The routing page with receiver `row` routed to the next transmitter, as a click does.
void RouteReceiver(lumetra::RoutingPage& page, int row = 0) {
  lumetra::RoutingModel& model = page.Model();
  if (model.rowCount() <= row || model.columnCount() < 2) return;
  int column = 0;
  while (column < model.columnCount() &&
         !model.index(row, column).data(lumetra::RoutingModel::kRoutedRole).toBool()) {
    ++column;
  }
  const QModelIndex target = model.index(row, (column + 1) % model.columnCount());
  emit page.Matrix()->clicked(target);
  // The cell the keyboard would route next is the one just routed.
  page.Matrix()->setCurrentIndex(target);
  page.Matrix()->setFocus();
  WaitForRoutes(page);
}

// The sheet after a scan of the demo network, on page `page` (0 scan, 1 mode, 2 routing,
// 3 activity).
int SheetPicture(const char* out, int page) {
  const std::filesystem::path modeFile =
      std::filesystem::temp_directory_path() / ("ui-screenshot-modes-" + std::to_string(getpid()));
  setenv("LUMETRA_MODE_FILE", modeFile.c_str(), 1);
  auto sim = lumetra::bench::StartDevices(4, 8);
  if (!sim) return 1;
  lumetra::devsim::WriteDemoModes(*sim, modeFile);
  int result = 1;
  {
    lumetra::bench::DemoSheet demo;
    demo.Scan(QStringLiteral("3"));
    if (const char* grow = std::getenv("UI_SCREENSHOT_GROW")) {
      int w = 0;
      int h = 0;
      if (std::sscanf(grow, "%dx%d", &w, &h) == 2) {
        demo.sheet.resize(demo.sheet.size() + QSize(w, h));
        QCoreApplication::processEvents();
      }
    }
    demo.sheet.SetActivePage(page);
    auto& routing = static_cast<lumetra::RoutingPage&>(*demo.routingDlg);
    if (page == 2) RouteReceiver(routing);
    if (page == 3) {
      demo.sheet.SetActivePage(2);
      RouteReceiver(routing, 0);
      RouteReceiver(routing, 3);
      routing.Undo();
      WaitForRoutes(routing);
      demo.sheet.SetActivePage(3);
    }
    result = Save(demo.sheet, out) ? 0 : 1;
  }
  std::filesystem::remove(modeFile);
  std::filesystem::remove(modeFile.string() + ".lock");
  return result;
}

enum class SetupShot {
  kPage,      // the page as it shows a device
  kOther,     // a transmitter reporting values the lists have no item for
  kQuestion,  // the question the Reboot button asks
};

// The setup page of one family with its first device chosen, once its poll has seen the link.
int SetupPicture(const char* out, bool tx, SetupShot shot = SetupShot::kPage) {
  auto sim = lumetra::bench::StartDevices(4, 8);
  if (!sim) return 1;
  if (shot == SetupShot::kOther) {
    for (size_t i = 0; i < sim->DeviceCount(); ++i) {
      sim->UpdateDevice(i, [](lumetra::devsim::DeviceState& d) {
        d.baudrate = 14400;
        d.downscaleHd = 0;
        d.oddDhcp = 2;
        d.groupId = 12345;
      });
    }
  }
  lumetra::bench::DemoSheet demo;
  demo.Scan(QStringLiteral("3"));
  std::unique_ptr<lumetra::SetupPage> page;
  if (tx) {
    page = std::make_unique<lumetra::IPTV_Tx_SetupDlg>();
  } else {
    page = std::make_unique<lumetra::IPTV_Rx_SetupDlg>();
  }
  page->SetTimeUnit(std::chrono::milliseconds(50));
  page->EnsureCreated();
  page->show();
  lumetra::DeviceArray list;
  lumetra::IptvGetDeviceArray(tx ? 1 : 0, &list);
  if (list.entryCount == 0 || !page->ChooseDevice(list.items[0].Mac())) {
    std::fprintf(stderr, "ui_screenshot: no device to show\n");
    return 1;
  }
  const int update =
      tx ? lumetra::IPTV_Tx_SetupDlg::kIdUpdate : lumetra::IPTV_Rx_SetupDlg::kIdUpdate;
  QElapsedTimer waited;
  waited.start();
  while (!lumetra::ui::item<QPushButton>(page.get(), update)->isEnabled() &&
         waited.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  if (shot == SetupShot::kQuestion) {
    bool saved = false;
    lumetra::ui::DialogScript script;
    script.Then([&](QDialog& question) {
      saved = Save(question, out);
      lumetra::ui::ClickMessageBoxButton(question, QMessageBox::No);
    });
    lumetra::ui::ClickButton(
        *page, tx ? lumetra::IPTV_Tx_SetupDlg::kIdReboot : lumetra::IPTV_Rx_SetupDlg::kIdReboot);
    return saved ? 0 : 1;
  }
  return Save(*page, out) ? 0 : 1;
}

// The Tx upgrade dialog with two chunks delivered and the third on its way.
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
    script
        .Then([&](QDialog& d) {
          static_cast<QFileDialog&>(d).selectFile(image.fileName());
          d.accept();
        })
        .Then([](QDialog& question) {
          lumetra::ui::ClickMessageBoxButton(question, QMessageBox::Yes);
        });
    lumetra::ui::ClickButton(dialog, CTxUpgradeDialog::kIdChooseTx);
    lumetra::ui::ClickButton(dialog, CTxUpgradeDialog::kIdUpgradeTx);
    QEventLoop loop;
    QObject::connect(&dialog, &lumetra::UpgradeDialog::statusTextChanged, &loop,
                     [&](const QString& text) {
                       if (text == QStringLiteral("Uploading - (16384 Byte)")) loop.quit();
                     });
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    result = Save(dialog, out) ? 0 : 1;
    // Closing the dialog stops the transfer before its next chunk.
  }
  lumetra::IptvLinkShutdown();
  return result;
}

// The Subnets dialog with two ranges in force.
int SubnetsPicture(const char* out) {
  lumetra::SubnetSettings settings;
  for (const char* range : {"10.20.0.0/20", "192.168.40.0/24"}) {
    settings.ranges.push_back(*lumetra::ParseSubnet(range, nullptr));
  }
  lumetra::SetSubnetSettings(settings);
  lumetra::SubnetsDialog dialog;
  dialog.EnsureCreated();
  dialog.show();
  const bool saved = Save(dialog, out);
  lumetra::SetSubnetSettings({});
  return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const char* what = argc == 3 ? argv[1] : "";
  const auto is = [what](const char* name) { return std::strcmp(what, name) == 0; };
  if (argc != 3 || !(is("scan") || is("mode") || is("routing") || is("activity") ||
                     is("tx-setup") || is("rx-setup") || is("tx-upgrade") || is("tx-setup-other") ||
                     is("tx-reboot-question") || is("subnets"))) {
    std::fprintf(stderr,
                 "usage: ui_screenshot scan|mode|routing|activity|tx-setup|rx-setup|tx-upgrade|"
                 "tx-setup-other|tx-reboot-question|subnets OUT.png\n");
    return 2;
  }
  const char* out = argv[2];
  lumetra::SetQuietDumps(true);
  lumetra::SetLogSink([](std::string_view) {});
  QApplication app(argc, argv);
  if (is("scan")) return SheetPicture(out, 0);
  if (is("mode")) return SheetPicture(out, 1);
  if (is("routing")) return SheetPicture(out, 2);
  if (is("activity")) return SheetPicture(out, 3);
  if (is("tx-upgrade")) return UpgradePicture(out);
  if (is("subnets")) return SubnetsPicture(out);
  if (is("tx-setup-other")) return SetupPicture(out, true, SetupShot::kOther);
  if (is("tx-reboot-question")) return SetupPicture(out, true, SetupShot::kQuestion);
  return SetupPicture(out, is("tx-setup"));
}
