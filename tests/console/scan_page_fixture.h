// Simulated devices for the whole suite, the link on 127.0.0.1/8 and a scan page per test,
// with helpers that drive the page's controls by id.
#pragma once

#include <gtest/gtest.h>

#include <QDialog>
#include <QPushButton>
#include <QString>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/scan_page.h"
#include "discovery/device_info.h"
#include "support/sim_network.h"
#include "ui/controls.h"
#include "ui/ip_address_edit.h"
#include "ui/report_list.h"

namespace lumetra::testing {

class ScanPageTest : public SimNetworkTest {
 public:
  static constexpr int kTx = 4;
  static constexpr int kRx = 8;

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
  // Clicks or double-clicks one cell of a list as the mouse does (`row` is a model row).
  void ClickCell(bool tx, int row, int column);
  void DoubleClickCell(bool tx, int row, int column);
  // Opens the combo editor on a cell and chooses `value` in it (it must be offered).
  void ChooseInEditor(bool tx, int row, int column, const QString& value);

  // Transmitter `i` of the registry (by its simulator index), without faults and with the
  // address setup 192.168.1.50/24, gateway 192.168.1.1, DHCP off. When the registry has no
  // such entry, a failure and the safe index 0, with nothing changed.
  static size_t TxWithKnownAddress(size_t i);
  // An address field of a dialog, by control id.
  static ui::IpAddressEdit* AddressField(QDialog& d, int id) {
    return ui::item<ui::IpAddressEdit>(&d, id);
  }

  // Gives simulated device `sim` the name `bytes` (any bytes) until the test ends.
  void NameDevice(size_t sim, const std::string& bytes);
  // The transmitters named in an order of their own ("delta", "Alpha", "charlie", "Bravo"):
  // the scan's order is not the names' order.
  void NameTransmittersOutOfOrder() {
    const char* names[] = {"delta", "Alpha", "charlie", "Bravo"};
    for (size_t i = 0; i < Sim().DeviceCount(); ++i) {
      if (Sim().Device(i).kind == devsim::kKindTx) NameDevice(i, names[i % 4]);
    }
  }

  static DeviceArray Registry(int tx);
  static devsim::DeviceState SimDevice(const QString& macText);
  // The requests the devices took in, without the scans' queries.
  static std::vector<devsim::ReceivedRequest> Commands();

 private:
  std::unique_ptr<CLumetraDlg> page_;
  std::vector<std::pair<size_t, std::string>> originalNames_;  // restored by TearDown
};

}  // namespace lumetra::testing
