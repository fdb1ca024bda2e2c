// The setup layer under load, offscreen, with simulated devices in the same process:
//   ui_max_stall_ms_setup  longest gap between ticks of a 10 ms event-loop heartbeat while a Tx
//                          setup page polls its device's status and an Rx upgrade dialog sends a
//                          16 MB image to another device, to its final result (goal: at most 50)
//   setup_upgrade_16mb_ms  how long that upgrade took, to its result box
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "bench/metrics.h"
#include "bench/stall_meter.h"
#include "bench/timing.h"
#include "bench/ui_demo_sheet.h"
#include "console/rx_upgrade_dialog.h"
#include "console/tx_setup_page.h"
#include "link/log.h"
#include "ui/dialog_script.h"

using lumetra::bench::Clock;
using lumetra::bench::MsSince;

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  lumetra::SetQuietDumps(true);
  lumetra::SetLogSink([](std::string_view) {});
  QApplication app(argc, argv);

  auto sim = lumetra::bench::StartDevices(1, 1);
  if (!sim) return 1;
  lumetra::bench::DemoSheet demo;
  demo.Scan(QStringLiteral("1"));
  lumetra::DeviceArray tx;
  lumetra::DeviceArray rx;
  lumetra::IptvGetDeviceArray(1, &tx);
  lumetra::IptvGetDeviceArray(0, &rx);
  if (tx.entryCount != 1 || rx.entryCount != 1) {
    std::fprintf(stderr, "setup_ui_bench: the scan found %d Tx, %d Rx\n", tx.entryCount,
                 rx.entryCount);
    return 1;
  }

  const QTemporaryDir folder;
  QFile image(folder.filePath(QStringLiteral("rx_firmware.pkg")));
  if (!folder.isValid() || !image.open(QIODevice::WriteOnly)) return 1;
  image.write(QByteArray(16 * 1024 * 1024, '\x5a'));
  image.close();

  // The Tx page polls once a second, as for an operator.
  lumetra::IPTV_Tx_SetupDlg page;
  page.EnsureCreated();
  page.show();
  if (!page.ChooseDevice(tx.items[0].Mac())) return 1;

  lumetra::CRxUpgradeDialog dialog;
  dialog.setTargetIp(rx.items[0].Ip());
  dialog.show();
  lumetra::ui::DialogScript script;
  bool finished = false;
  QString outcome;
  script
      .Then([&](QDialog& d) {
        static_cast<QFileDialog&>(d).selectFile(image.fileName());
        d.accept();
      })
      .Then([](QDialog& question) {  // upgrade this device with this file?
        lumetra::ui::ClickMessageBoxButton(question, QMessageBox::Yes);
      })
      .Then([&](QDialog& result) {  // "Upgrade Result"
        finished = true;
        if (const auto* box = qobject_cast<QMessageBox*>(&result)) outcome = box->text();
        result.accept();
      });
  lumetra::ui::ClickButton(dialog, lumetra::CRxUpgradeDialog::kIdChoose);

  lumetra::bench::StallMeter heartbeat;
  const Clock::time_point start = Clock::now();
  heartbeat.Start();
  lumetra::ui::ClickButton(dialog, lumetra::CRxUpgradeDialog::kIdUpgrade);
  QEventLoop loop;
  QTimer check;
  QObject::connect(&check, &QTimer::timeout, &loop, [&] {
    if (finished || MsSince(start) > 120000) loop.quit();
  });
  check.start(20);
  loop.exec();
  const double upgradeMs = MsSince(start);
  heartbeat.Stop();
  if (!finished || outcome != QStringLiteral("Firmware Upgrade Is Success!")) {
    std::fprintf(stderr, "setup_ui_bench: the upgrade did not succeed: %s\n", qPrintable(outcome));
    return 1;
  }
  lumetra::bench::Metric("ui_max_stall_ms_setup", heartbeat.MaxGapMs(), "ms");
  lumetra::bench::Metric("setup_upgrade_16mb_ms", upgradeMs, "ms");
  // Let the monitor end its last pass before the dialog goes.
  QEventLoop settle;
  QTimer::singleShot(1000, &settle, &QEventLoop::quit);
  settle.exec();
  return 0;
}
