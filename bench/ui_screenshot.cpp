// ui_screenshot OUT.png [scan|tx-setup|rx-setup]: the console's sheet after a scan of the demo
// network (4 Tx, 8 Rx), or the Tx or Rx setup page with the first device of its list chosen
// and its link status shown, drawn offscreen and saved as a picture.
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPushButton>
#include <cstdio>
#include <cstring>
#include <memory>

#include "bench/ui_demo_sheet.h"
#include "console/rx_setup_page.h"
#include "console/tx_setup_page.h"
#include "discovery/registry.h"
#include "link/log.h"

namespace {

// The setup page of one family with its first device chosen, once its poll has seen the link.
std::unique_ptr<lumetra::SetupPage> SetupPage(bool tx) {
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
  if (list.entryCount == 0 || !page->ChooseDevice(list.items[0].Mac())) return nullptr;
  const int update =
      tx ? lumetra::IPTV_Tx_SetupDlg::kIdUpdate : lumetra::IPTV_Rx_SetupDlg::kIdUpdate;
  QElapsedTimer waited;
  waited.start();
  while (!lumetra::ui::item<QPushButton>(page.get(), update)->isEnabled() &&
         waited.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return page;
}

}  // namespace

int main(int argc, char** argv) {
  const char* what = argc == 3 ? argv[2] : "scan";
  const bool known = std::strcmp(what, "scan") == 0 || std::strcmp(what, "tx-setup") == 0 ||
                     std::strcmp(what, "rx-setup") == 0;
  if (argc < 2 || argc > 3 || !known) {
    std::fprintf(stderr, "usage: ui_screenshot OUT.png [scan|tx-setup|rx-setup]\n");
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
  QPixmap picture;
  std::unique_ptr<lumetra::SetupPage> page;
  if (std::strcmp(what, "scan") == 0) {
    picture = demo.sheet.grab();
  } else {
    page = SetupPage(std::strcmp(what, "tx-setup") == 0);
    if (!page) {
      std::fprintf(stderr, "ui_screenshot: no device to show\n");
      return 1;
    }
    picture = page->grab();
  }
  if (!picture.save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "ui_screenshot: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
