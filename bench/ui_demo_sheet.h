// The console's sheet as start-up builds it (scan page first), on simulated devices in the
// same process, for the screenshot tool and the UI benchmark.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <memory>
#include <string>

#include "bench/quiet_simulator.h"
#include "console/console_pages.h"
#include "console/my_property_sheet.h"
#include "console/scan_page.h"
#include "devsim/simulator.h"
#include "discovery/registry.h"
#include "link/link.h"
#include "startup/link_startup.h"
#include "ui/controls.h"

namespace lumetra::bench {

struct DemoSheet {
  std::unique_ptr<ui::PropertyPage> scanDlg = MakeScanPage();
  std::unique_ptr<ui::PropertyPage> scanDlgMode = MakeModePage();
  std::unique_ptr<ui::PropertyPage> routingDlg = MakeRoutingPage();
  std::unique_ptr<ui::PropertyPage> activityDlg = MakeActivityPage();
  CMyPropertySheet sheet{QStringLiteral("Corvane Control Center tool 3.0")};

  // Starts the link on 127.0.0.1/8 and shows the sheet with its first page.
  DemoSheet() {
    sheet.AddPage(scanDlg.get());
    sheet.AddPage(scanDlgMode.get());
    sheet.AddPage(routingDlg.get());
    sheet.AddPage(activityDlg.get());
    StartLinkWithAddress({127, 0, 0, 1}, {255, 0, 0, 0});
    IptvCreateDeviceInfoDb();
    sheet.SetTitle(QStringLiteral("Corvane Control Center"));
    sheet.show();
  }
  ~DemoSheet() { IptvLinkShutdown(); }
  DemoSheet(const DemoSheet&) = delete;
  DemoSheet& operator=(const DemoSheet&) = delete;

  CLumetraDlg& Page() { return static_cast<CLumetraDlg&>(*scanDlg); }

  // Start Scan with the given scan time; runs the event loop until the scan is over.
  void Scan(const QString& seconds) {
    ui::item<QLineEdit>(&Page(), CLumetraDlg::kIdScanTime)->setText(seconds);
    auto* start = ui::item<QPushButton>(&Page(), CLumetraDlg::kIdStartScan);
    start->click();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (start->isEnabled() && Page().ScanWorkersRunning() == 0) loop.quit();
    });
    poll.start(20);
    loop.exec();
  }
};

// Simulated devices on 127.0.1.x; nullptr (message on stderr) when they cannot start.
inline std::unique_ptr<devsim::Simulator> StartDevices(int tx, int rx) {
  return StartQuietSimulator(QuietConfig(tx, rx));
}

}  // namespace lumetra::bench
