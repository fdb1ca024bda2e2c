// Start Scan on a network larger than one hand-off of rows: while the scan runs, new rows go to
// each list in blocks (so the event loop is never held by thousands of rows at once), every
// device once, and the final lists are the registry's.
#include <QAbstractItemModel>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "console/device_text.h"
#include "console/scan_page.h"
#include "discovery/registry.h"
#include "support/sim_network.h"
#include "ui/controls.h"
#include "ui/gui_test_support.h"
#include "ui/report_list.h"

namespace lumetra::testing {
namespace {

using D = CLumetraDlg;

class LargeScanPageTest : public SimNetworkTest {
 protected:
  static constexpr int kTx = 1100;
  static constexpr int kRx = 2500;
  NetworkOptions Options() const override { return {.tx = kTx, .rx = kRx, .seed = 9}; }
};

// The row insertions a list's model makes, grouped by the emptyings between them.
struct InsertionLog {
  std::vector<std::vector<int>> phases{{}};
  explicit InsertionLog(QAbstractItemModel* model) {
    QObject::connect(model, &QAbstractItemModel::rowsInserted, model,
                     [this](const QModelIndex&, int first, int last) {
                       phases.back().push_back(last - first + 1);
                     });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, model,
                     [this] { phases.emplace_back(); });
    QObject::connect(model, &QAbstractItemModel::modelReset, model,
                     [this] { phases.emplace_back(); });
  }
};

// The devices a registry list holds now.
int RegistryCount(bool tx) {
  DeviceArray copy;
  IptvGetDeviceArray(tx ? 1 : 0, &copy);
  return copy.entryCount;
}

// The count a list's counter shows ("Tx Device: 12" is 12); -1 when it shows none.
int CounterValue(const QGroupBox& counter) {
  const QString title = counter.title();
  bool ok = false;
  const int n = title.mid(title.lastIndexOf(QLatin1Char(' ')) + 1).toInt(&ok);
  return ok ? n : -1;
}

TEST_F(LargeScanPageTest, RowsArriveInBlocksDuringTheScanAndTheFinalListsAreTheRegistrys) {
  D page;
  page.EnsureCreated();
  page.show();
  page.OnSetActive();
  auto* txList = ui::item<ui::ReportList>(&page, D::kIdTxList);
  auto* rxList = ui::item<ui::ReportList>(&page, D::kIdRxList);
  InsertionLog txLog(txList->model());
  InsertionLog rxLog(rxList->model());
  auto* txCounter = ui::item<QGroupBox>(&page, D::kIdTxGroup);
  auto* rxCounter = ui::item<QGroupBox>(&page, D::kIdRxGroup);
  ASSERT_NE(txCounter, nullptr) << "the scan page has no Tx counter";
  ASSERT_NE(rxCounter, nullptr) << "the scan page has no Rx counter";

  // While the scan runs, neither list shows more devices than the registry holds at that moment,
  // by its rows or by its counter (the registry only grows during a scan): a hand-off past its
  // count would show, and read, devices that are not there. The first overshoot found, at a
  // hand-off or between events, ends the wait.
  std::string overshoot;
  const auto checkShown = [&](bool tx) {
    if (!overshoot.empty()) return;
    const int rows = (tx ? txList : rxList)->GetItemCount();
    const int counted = CounterValue(tx ? *txCounter : *rxCounter);
    const int held = RegistryCount(tx);
    if (rows > held || counted > held) {
      overshoot = std::string(tx ? "Tx" : "Rx") + ": " + std::to_string(rows) + " rows, counter " +
                  std::to_string(counted) + ", while the registry holds " + std::to_string(held);
    }
  };
  const QObject checks;  // the connections end with it, before what they use
  QObject::connect(txList->model(), &QAbstractItemModel::rowsInserted, &checks,
                   [&] { checkShown(true); });
  QObject::connect(rxList->model(), &QAbstractItemModel::rowsInserted, &checks,
                   [&] { checkShown(false); });

  // Three query rounds: the monitor shows rows at least twice before the scan ends.
  ui::item<QLineEdit>(&page, D::kIdScanTime)->setText(QStringLiteral("2"));
  auto* start = ui::item<QPushButton>(&page, D::kIdStartScan);
  start->click();
  // Between events the lists are checked every 50 ms: each check copies the registry under its
  // lock, and checking in a tight loop would hold up the scan that fills it.
  auto nextCheck = std::chrono::steady_clock::now();
  ASSERT_TRUE(PumpUntil([&] {
    if (std::chrono::steady_clock::now() >= nextCheck) {
      checkShown(true);
      checkShown(false);
      nextCheck = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    }
    return !overshoot.empty() || (start->isEnabled() && page.ScanWorkersRunning() == 0);
  }));
  ASSERT_EQ(overshoot, "") << "more shown than found";

  struct Side {
    bool tx;
    int count;
    const InsertionLog& log;
    int namesId;
  };
  for (const Side& side :
       {Side{true, kTx, txLog, D::kIdTxNames}, Side{false, kRx, rxLog, D::kIdRxNames}}) {
    SCOPED_TRACE(side.tx ? "Tx" : "Rx");
    // Phases with rows: the monitor's while the scan ran, then the final rebuild.
    std::vector<std::vector<int>> filled;
    for (const auto& phase : side.log.phases) {
      if (!phase.empty()) filled.push_back(phase);
    }
    ASSERT_EQ(filled.size(), 2u);
    int shownDuringScan = 0;
    for (const int block : filled[0]) {
      EXPECT_LE(block, 1000);
      shownDuringScan += block;
    }
    EXPECT_EQ(shownDuringScan, side.count);
    EXPECT_GE(filled[0].size(), static_cast<size_t>((side.count + 999) / 1000));
    EXPECT_EQ(filled[1], std::vector<int>{side.count});

    // The names box got each device's name once, as the blocks went in.
    const QStringList names = ui::item<QPlainTextEdit>(&page, side.namesId)
                                  ->toPlainText()
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const DeviceArray registry = [&] {
      DeviceArray copy;
      IptvGetDeviceArray(side.tx ? 1 : 0, &copy);
      return copy;
    }();
    ASSERT_EQ(registry.entryCount, side.count);
    std::map<QString, int> expected;
    for (const DeviceInfo& d : registry.items) ++expected[Utf8ToWide(d)];
    std::map<QString, int> got;
    for (const QString& line : names) ++got[line.trimmed()];
    EXPECT_EQ(got, expected);

    // Row i is registry entry i.
    ui::ReportList& list = side.tx ? *txList : *rxList;
    ASSERT_EQ(list.GetItemCount(), side.count);
    for (int i = 0; i < side.count; i += 97) {
      EXPECT_EQ(list.GetItemText(i, 3), MacText(registry.items[static_cast<size_t>(i)])) << i;
    }
  }
}

}  // namespace
}  // namespace lumetra::testing
