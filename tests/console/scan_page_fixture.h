// Simulated devices for the whole suite, the link on 127.0.0.1/8 and a scan page per test,
// with helpers that drive the page's controls by id.
#pragma once

#include <gtest/gtest.h>

#include <QPushButton>
#include <QString>
#include <memory>
#include <vector>

#include "console/scan_page.h"
#include "devsim/simulator.h"
#include "discovery/device_info.h"
#include "support/log_capture.h"
#include "ui/controls.h"
#include "ui/report_list.h"

namespace lumetra::testing {

class ScanPageTest : public ::testing::Test {
 public:
  static constexpr int kTx = 4;
  static constexpr int kRx = 8;
  static constexpr Ipv4 kConsoleIp = {127, 0, 0, 1};
  static constexpr Ipv4 kConsoleMask = {255, 0, 0, 0};

  static void SetUpTestSuite();
  static void TearDownTestSuite();

 protected:
  void SetUp() override;
  void TearDown() override;

  // A new page on the link as it stands (its address fields show the link's address).
  CLumetraDlg& NewPage();
  CLumetraDlg& Page() { return *page_; }
  ui::ReportList& List(bool tx) const;
  QPushButton* Button(int id) const { return ui::item<QPushButton>(page_.get(), id); }

  // Start Scan with a one-second scan time; returns when the scan is over.
  void Scan();
  // Clicks or double-clicks one cell of a list as the mouse does.
  void ClickCell(bool tx, int row, int column);
  void DoubleClickCell(bool tx, int row, int column);
  // Opens the combo editor on a cell and chooses `value` in it (it must be offered).
  void ChooseInEditor(bool tx, int row, int column, const QString& value);

  static DeviceArray Registry(int tx);
  static devsim::Simulator& Sim() { return *sim_; }
  static devsim::DeviceState SimDevice(const QString& macText);
  // The requests the devices took in, without the scans' queries.
  static std::vector<devsim::ReceivedRequest> Commands();

  LogCapture log_;

 private:
  static inline std::unique_ptr<devsim::Simulator> sim_;
  std::unique_ptr<CLumetraDlg> page_;
};

}  // namespace lumetra::testing
