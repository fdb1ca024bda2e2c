#include "scan_page_fixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

#include "console/device_text.h"
#include "discovery/registry.h"
#include "ui/gui_test_support.h"

namespace lumetra::testing {

void ScanPageTest::SetUpTestSuite() {
  StartSuiteNetwork({.tx = kTx, .rx = kRx, .seed = 5, .link = LinkStart::kEachTest});
}

void ScanPageTest::TearDownTestSuite() {
  StopSuiteNetwork();
}

void ScanPageTest::SetUp() {
  SimNetworkTest::SetUp();
  // Distinct channels 11..14 for the transmitters, and receivers showing them.
  for (size_t i = 0; i < Sim().DeviceCount(); ++i) {
    // The remainder repeats the four channels: devices 0..3 get 11..14, device 4 gets 11 again and
    // device 11 gets 14.
    Sim().UpdateDevice(i, [i](devsim::DeviceState& d) {
      d.groupId = static_cast<uint16_t>(11 + i % kTx);
      d.dhcp = false;
    });
  }
}

void ScanPageTest::TearDown() {
  // The page goes first, while the simulated network it works on is still up.
  page_.reset();
  // Latest first: a device named twice gets its first name back.
  for (auto it = originalNames_.rbegin(); it != originalNames_.rend(); ++it) {
    Sim().UpdateDevice(it->first, [&](devsim::DeviceState& d) { d.name = it->second; });
  }
  originalNames_.clear();
  SimNetworkTest::TearDown();
}

void ScanPageTest::NameDevice(size_t sim, const std::string& bytes) {
  // The name is saved before it is overwritten. Naming a device twice saves two entries, the
  // second holding the first test name, hence the reverse order in TearDown.
  originalNames_.emplace_back(sim, Sim().Device(sim).name);
  Sim().UpdateDevice(sim, [&](devsim::DeviceState& d) { d.name = bytes; });
}

CLumetraDlg& ScanPageTest::NewPage() {
  // Replaces any earlier page of the test, so references to that page or its controls end here.
  page_ = std::make_unique<CLumetraDlg>();
  page_->EnsureCreated();
  page_->show();
  page_->OnSetActive();
  return *page_;
}

ui::ReportList& ScanPageTest::List(bool tx) const {
  return *ui::item<ui::ReportList>(page_.get(),
                                   tx ? CLumetraDlg::kIdTxList : CLumetraDlg::kIdRxList);
}

void ScanPageTest::Scan() {
  ui::item<QLineEdit>(page_.get(), CLumetraDlg::kIdScanTime)->setText(QStringLiteral("1"));
  QPushButton* start = Button(CLumetraDlg::kIdStartScan);
  ASSERT_TRUE(start->isEnabled());
  start->click();
  // Waits for the workers as well as the button, so that no scan thread is still running when the
  // caller goes on.
  ASSERT_TRUE(PumpUntil([&] { return start->isEnabled() && page_->ScanWorkersRunning() == 0; }));
}

namespace {

QPoint CellCentre(ui::ReportList& list, int row, int column) {
  // The model row's cell wherever the sort puts it.
  const QModelIndex index = list.ViewIndex(row, column);
  list.scrollTo(index);
  return list.visualRect(index).center();
}

}  // namespace

void ScanPageTest::ClickCell(bool tx, int row, int column) {
  ui::ReportList& list = List(tx);
  QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, CellCentre(list, row, column));
}

void ScanPageTest::DoubleClickCell(bool tx, int row, int column) {
  ui::ReportList& list = List(tx);
  QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, CellCentre(list, row, column));
}

void ScanPageTest::ChooseInEditor(bool tx, int row, int column, const QString& value) {
  ClickCell(tx, row, column);
  auto* editor =
      ui::item<QComboBox>(page_.get(), tx ? CLumetraDlg::kIdTxEditor : CLumetraDlg::kIdRxEditor);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->isVisible());
  const int index = editor->findText(value);
  ASSERT_GE(index, 0) << value.toStdString();
  // As the operator does: pick the item in the open drop-down list.
  editor->view()->setCurrentIndex(editor->model()->index(index, 0));
  QTest::keyClick(editor->view(), Qt::Key_Return);
  // The cell reads empty under the open editor, so callers can compare its text only after this
  // wait.
  ASSERT_TRUE(PumpUntil([&] { return !editor->isVisible(); }));
}

size_t ScanPageTest::TxWithKnownAddress(size_t i) {
  const DeviceArray tx = Registry(1);
  if (tx.entryCount <= static_cast<int>(i)) {
    ADD_FAILURE() << "the scan found " << tx.entryCount << " transmitters, no entry " << i;
    return 0;
  }
  // Registry order need not match the simulator's, so the entry is translated to a simulator index
  // by its MAC.
  const auto found = Sim().FindByMac(tx.items[i].Mac());
  if (!found) {
    ADD_FAILURE() << "transmitter entry " << i << " is no simulated device";
    return 0;
  }
  const size_t index = *found;
  Sim().SetFaults(index, {});
  Sim().UpdateDevice(index, [](devsim::DeviceState& d) {
    d.ip = {192, 168, 1, 50};
    d.mask = {255, 255, 255, 0};
    d.gateway = {192, 168, 1, 1};
    d.dhcp = false;
  });
  return index;
}

// 1 selects the transmitters, 0 the receivers.
DeviceArray ScanPageTest::Registry(int tx) {
  DeviceArray copy;
  IptvGetDeviceArray(tx, &copy);
  return copy;
}

devsim::DeviceState ScanPageTest::SimDevice(const QString& macText) {
  for (size_t i = 0; i < Sim().DeviceCount(); ++i) {
    devsim::DeviceState d = Sim().Device(i);
    DeviceInfo info;
    std::copy(d.mac.begin(), d.mac.end(), info.macAddress);
    // Compares formatted text, so callers can pass a MAC cell of the list as it stands.
    if (MacText(info) == macText) return d;
  }
  ADD_FAILURE() << "no simulated device " << macText.toStdString();
  return {};
}

// Requests pile up in the simulator until ClearRequests, so a test clears them before the action
// it wants to measure.
std::vector<devsim::ReceivedRequest> ScanPageTest::Commands() {
  std::vector<devsim::ReceivedRequest> out;
  for (auto& r : Sim().Requests()) {
    if (r.commandId != kDeviceQueryId) out.push_back(std::move(r));
  }
  return out;
}

}  // namespace lumetra::testing
