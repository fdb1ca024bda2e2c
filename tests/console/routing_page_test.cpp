// The routing matrix page against the suite's simulated devices: the matrix after a rescan, a
// click or a key that routes, a route that fails and puts the mark back, Ctrl+Z, the receiver
// and transmitter filters, and the routes in the Activity tab.
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableView>
#include <QTest>
#include <map>

#include "console/activity_model.h"
#include "console/activity_page.h"
#include "console/activity_record.h"
#include "console/device_text.h"
#include "console/my_property_sheet.h"
#include "console/routing_page.h"
#include "discovery/registry.h"
#include "scan_page_fixture.h"
#include "support/temp_folder.h"
#include "ui/gui_test_support.h"

namespace lumetra::testing {
namespace {

using P = RoutingPage;
using State = RoutingModel::CellState;

class RoutingPageTest : public ScanPageTest {
 protected:
  void TearDown() override {
    routing_.reset();
    ScanPageTest::TearDown();
  }

  // A routing page after a one-second Rescan; nullptr (the failure said) when the rescan does
  // not end or finds other devices than the suite's (the tests index them), and the caller
  // stops.
  RoutingPage* ScannedPage() {
    routing_ = std::make_unique<RoutingPage>();
    routing_->EnsureCreated();
    routing_->show();
    routing_->OnSetActive();
    routing_->SetScanSeconds(1);
    auto* rescan = ui::item<QPushButton>(routing_.get(), P::kIdRescan);
    if (rescan == nullptr) {
      ADD_FAILURE() << "the routing page has no Rescan button";
      return nullptr;
    }
    rescan->click();
    EXPECT_FALSE(rescan->isEnabled());
    if (!PumpUntil([&] { return rescan->isEnabled() && routing_->WorkersRunning() == 0; })) {
      ADD_FAILURE() << "the rescan did not end";
      return nullptr;
    }
    if (Model().RxCount() != kRx || Model().TxCount() != kTx) {
      ADD_FAILURE() << "the rescan found " << Model().RxCount() << " receivers and "
                    << Model().TxCount() << " transmitters";
      return nullptr;
    }
    return routing_.get();
  }

  RoutingModel& Model() { return routing_->Model(); }

  QModelIndex Cell(int rx, int tx) {
    RoutingModel& m = Model();
    for (int row = 0; row < m.rowCount(); ++row) {
      if (m.RxOf(row) != rx) continue;
      for (int column = 0; column < m.columnCount(); ++column) {
        if (m.TxOf(column) == tx) return m.index(row, column);
      }
    }
    return {};
  }
  bool Routed(int rx, int tx) { return Cell(rx, tx).data(RoutingModel::kRoutedRole).toBool(); }
  State StateOf(int rx, int tx) {
    return static_cast<State>(Cell(rx, tx).data(RoutingModel::kCellStateRole).toInt());
  }
  // The transmitter (full-list index) marked in receiver `rx`'s row, which must be the only
  // mark there; -1 (the failure said) when there is none or more than one.
  int OnlyMarkedTx(int rx) {
    const std::vector<int> marked = MarkedTx(rx);
    if (marked.size() == 1) return marked[0];
    ADD_FAILURE() << "receiver " << rx << " has " << marked.size() << " marks, not one";
    return -1;
  }
  // The transmitters (full-list indexes) whose cells are marked in receiver `rx`'s row.
  std::vector<int> MarkedTx(int rx) {
    std::vector<int> out;
    for (int tx = 0; tx < Model().TxCount(); ++tx) {
      if (Routed(rx, tx)) out.push_back(tx);
    }
    return out;
  }
  int TxOnChannel(uint16_t channel) {
    for (int tx = 0; tx < Model().TxCount(); ++tx) {
      if (Model().TxChannel(tx) == channel) return tx;
    }
    return -1;
  }
  void Click(int rx, int tx) {
    QTableView* view = routing_->Matrix();
    const QModelIndex index = Cell(rx, tx);
    ASSERT_TRUE(index.isValid());
    view->scrollTo(index);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(index).center());
  }
  // The page as the operator has it: its window active, the matrix with the keyboard focus.
  void FocusMatrix() {
    routing_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(routing_.get()));
    routing_->Matrix()->setFocus();
    ASSERT_TRUE(PumpUntil([&] { return routing_->Matrix()->hasFocus(); }));
  }
  void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(routing_->Matrix(), static_cast<Qt::Key>(key), modifiers);
  }
  // The receiver and transmitter (full-list indexes) of the matrix's current cell.
  std::pair<int, int> Current() {
    const QModelIndex i = routing_->Matrix()->currentIndex();
    if (!i.isValid()) return {-1, -1};
    return {Model().RxOf(i.row()), Model().TxOf(i.column())};
  }
  void SetFilters(const QString& rx, const QString& tx) {
    auto* rxFilter = ui::item<QLineEdit>(routing_.get(), P::kIdRxFilter);
    auto* txFilter = ui::item<QLineEdit>(routing_.get(), P::kIdTxFilter);
    ASSERT_NE(rxFilter, nullptr) << "the routing page has no receiver filter";
    ASSERT_NE(txFilter, nullptr) << "the routing page has no transmitter filter";
    rxFilter->clear();
    txFilter->clear();
    QTest::keyClicks(rxFilter, rx);
    QTest::keyClicks(txFilter, tx);
    ASSERT_TRUE(PumpUntil(
        [&] { return Model().RxFilter() == rx.trimmed() && Model().TxFilter() == tx.trimmed(); }));
  }
  void WaitForRoutes() {
    ASSERT_TRUE(PumpUntil([&] { return Model().PendingRoutes() == 0; }));
  }
  static size_t SimIndex(const std::string& macText) {
    for (size_t i = 0; i < Sim().DeviceCount(); ++i) {
      DeviceInfo info;
      const MacAddress mac = Sim().Device(i).mac;
      std::copy(mac.begin(), mac.end(), info.macAddress);
      if (MacText(info).toStdString() == macText) return i;
    }
    ADD_FAILURE() << "no simulated device " << macText;
    return 0;
  }

  std::unique_ptr<RoutingPage> routing_;
};

TEST_F(RoutingPageTest, RescanShowsEveryDeviceAndTheRouteOfEachReceiver) {
  ASSERT_NE(ScannedPage(), nullptr);
  RoutingPage& page = *routing_;
  RoutingModel& m = Model();
  ASSERT_EQ(m.rowCount(), kRx);
  ASSERT_EQ(m.columnCount(), kTx);
  EXPECT_EQ(page.StatusText(), QStringLiteral("8 receivers, 4 transmitters"));
  for (int tx = 0; tx < kTx; ++tx) {
    const devsim::DeviceState d = Sim().Device(SimIndex(m.TxMac(tx)));
    const QString header = m.headerData(tx, Qt::Horizontal).toString();
    EXPECT_TRUE(header.contains(QString::fromStdString(d.name))) << header.toStdString();
    EXPECT_TRUE(header.contains(QStringLiteral("ch %1").arg(d.groupId))) << header.toStdString();
  }
  // Channels 11..14, one per transmitter: each receiver's row has exactly one mark, on the
  // transmitter of the channel the simulated receiver is on.
  for (int rx = 0; rx < kRx; ++rx) {
    const devsim::DeviceState d = Sim().Device(SimIndex(m.RxMac(rx)));
    EXPECT_EQ(m.headerData(rx, Qt::Vertical).toString().toStdString(), d.name);
    EXPECT_EQ(MarkedTx(rx), std::vector<int>{TxOnChannel(d.groupId)}) << d.name;
  }
  // The scan page shows the same scan the next time it is shown.
  CLumetraDlg& scan = NewPage();
  scan.OnSetActive();
  EXPECT_EQ(List(false).GetItemCount(), kRx);
  EXPECT_EQ(List(true).GetItemCount(), kTx);
}

TEST_F(RoutingPageTest, ClickRoutesTheReceiverAndMovesTheMark) {
  ASSERT_NE(ScannedPage(), nullptr);
  const int rx = 2;
  const int from = OnlyMarkedTx(rx);
  ASSERT_GE(from, 0);
  const int to = (from + 1) % kTx;
  const uint16_t channel = Model().TxChannel(to);
  Click(rx, to);
  // At once: the mark on the new cell, shown pending, before the device has answered.
  EXPECT_EQ(StateOf(rx, to), State::kPending);
  EXPECT_EQ(MarkedTx(rx), std::vector<int>{to});
  WaitForRoutes();
  EXPECT_EQ(StateOf(rx, to), State::kDone);
  EXPECT_EQ(MarkedTx(rx), std::vector<int>{to});
  EXPECT_EQ(Sim().Device(SimIndex(Model().RxMac(rx))).groupId, channel);
  EXPECT_TRUE(routing_->StatusText().contains(QStringLiteral("channel %1").arg(channel)))
      << routing_->StatusText().toStdString();
  // The registry has the new channel: the matrix filled again keeps the mark.
  routing_->Refresh();
  EXPECT_EQ(MarkedTx(rx), std::vector<int>{to});
  // Other receivers did not move.
  for (int other = 0; other < kRx; ++other) {
    if (other == rx) continue;
    const devsim::DeviceState d = Sim().Device(SimIndex(Model().RxMac(other)));
    EXPECT_EQ(MarkedTx(other), std::vector<int>{TxOnChannel(d.groupId)});
  }
}

TEST_F(RoutingPageTest, FailedRouteRevertsTheMarkWithTheReason) {
  ASSERT_NE(ScannedPage(), nullptr);
  const int rx = 5;
  const int from = OnlyMarkedTx(rx);
  ASSERT_GE(from, 0);
  const int to = (from + 2) % kTx;
  const size_t device = SimIndex(Model().RxMac(rx));
  const uint16_t before = Sim().Device(device).groupId;
  Sim().SetFaults(device, {.silent = true});
  const ::lumetra::testing::ScopedReplyTiming shortWait(::lumetra::testing::ShortReplyTiming());
  Click(rx, to);
  EXPECT_EQ(MarkedTx(rx), std::vector<int>{to});
  WaitForRoutes();
  EXPECT_EQ(StateOf(rx, to), State::kFailed);
  EXPECT_EQ(MarkedTx(rx), std::vector<int>{from});
  EXPECT_EQ(Sim().Device(device).groupId, before);
  const QString status = routing_->StatusText();
  EXPECT_TRUE(status.contains(QStringLiteral("failed"))) << status.toStdString();
  EXPECT_TRUE(status.contains(QStringLiteral("silent"))) << status.toStdString();
  auto* label = ui::item<QLabel>(routing_.get(), P::kIdStatus);
  ASSERT_NE(label, nullptr) << "the routing page has no status line";
  EXPECT_EQ(label->text(), status);
}

TEST_F(RoutingPageTest, ClickDuringRescanRoutesNothing) {
  ASSERT_NE(ScannedPage(), nullptr);
  const int from = OnlyMarkedTx(0);
  ASSERT_GE(from, 0);
  const int to = (from + 1) % kTx;
  const size_t device = SimIndex(Model().RxMac(0));
  const uint16_t before = Sim().Device(device).groupId;
  auto* rescan = ui::item<QPushButton>(routing_.get(), P::kIdRescan);
  ASSERT_NE(rescan, nullptr);
  rescan->click();
  Click(0, to);
  EXPECT_EQ(Model().PendingRoutes(), 0);
  EXPECT_EQ(MarkedTx(0), std::vector<int>{from});
  EXPECT_TRUE(routing_->StatusText().startsWith(QStringLiteral("Scanning")));
  ASSERT_TRUE(PumpUntil([&] { return rescan->isEnabled() && routing_->WorkersRunning() == 0; }));
  EXPECT_EQ(Sim().Device(device).groupId, before);
}

// A scan takes every reply on the reply port and empties the registry: the two pages never
// scan at once, and no route starts during the other page's scan.
TEST_F(RoutingPageTest, ScanPageAndRoutingPageDoNotScanAtOnce) {
  NewPage();
  ASSERT_NE(ScannedPage(), nullptr);
  auto* rescan = ui::item<QPushButton>(routing_.get(), P::kIdRescan);
  QPushButton* start = Button(CLumetraDlg::kIdStartScan);
  auto* progress = ui::item<QProgressBar>(&Page(), CLumetraDlg::kIdProgress);
  ASSERT_NE(start, nullptr) << "the scan page has no Start Scan button";
  ASSERT_NE(progress, nullptr) << "the scan page has no progress bar";

  // The scan page scans: Rescan and routes are refused.
  ui::item<QLineEdit>(&Page(), CLumetraDlg::kIdScanTime)->setText(QStringLiteral("1"));
  start->click();
  ASSERT_FALSE(start->isEnabled());
  rescan->click();
  EXPECT_EQ(routing_->WorkersRunning(), 0);
  EXPECT_TRUE(rescan->isEnabled());
  EXPECT_EQ(routing_->StatusText(),
            QStringLiteral("The scan page is scanning: rescan when it is over"));
  const int marked = OnlyMarkedTx(0);
  ASSERT_GE(marked, 0);
  Click(0, (marked + 1) % kTx);
  EXPECT_EQ(Model().PendingRoutes(), 0);
  EXPECT_TRUE(routing_->StatusText().startsWith(QStringLiteral("Scanning")));
  ASSERT_TRUE(PumpUntil([&] { return start->isEnabled() && Page().ScanWorkersRunning() == 0; }));
  EXPECT_EQ(List(false).GetItemCount(), kRx);

  // The routing page scans: Start Scan and Update are refused, the lists stay as they are.
  rescan->click();
  ASSERT_FALSE(rescan->isEnabled());
  start->click();
  EXPECT_EQ(Page().ScanWorkersRunning(), 0);
  EXPECT_TRUE(start->isEnabled());
  EXPECT_EQ(progress->format(), QStringLiteral("The routing page is busy: scan when it is over"));
  Button(CLumetraDlg::kIdUpdate)->click();
  EXPECT_EQ(progress->format(), QStringLiteral("A scan is running: update when it is over"));
  EXPECT_EQ(List(false).GetItemCount(), kRx);
  ASSERT_TRUE(PumpUntil([&] { return rescan->isEnabled() && routing_->WorkersRunning() == 0; }));

  // Both idle again: the scan page scans.
  Scan();
  EXPECT_EQ(List(true).GetItemCount(), kTx);
}

TEST_F(RoutingPageTest, ReceiverAndTransmitterFiltersNarrowRowsAndColumnsApart) {
  ASSERT_NE(ScannedPage(), nullptr);
  RoutingModel& m = Model();
  const QString rxName = m.RxName(3);
  const QString txName = m.TxName(1);
  const auto count = [&](const auto& name, int n, const QString& t) {
    int matches = 0;
    for (int i = 0; i < n; ++i) matches += name(i).contains(t, Qt::CaseInsensitive);
    return matches;
  };
  const auto countRx = [&](const QString& t) {
    return count([&](int i) { return m.RxName(i); }, m.RxCount(), t);
  };
  const auto countTx = [&](const QString& t) {
    return count([&](int i) { return m.TxName(i); }, m.TxCount(), t);
  };
  ASSERT_EQ(countTx(txName), 1) << "the suite's transmitter names are distinct";
  const struct {
    QString rx, tx;
    int rows, columns;
  } cases[] = {
      {rxName.toLower(), QString(), countRx(rxName), kTx},  // a receiver against every Tx
      {QString(), txName.toUpper(), kRx, 1},                // a transmitter for every Rx
      {rxName, txName, countRx(rxName), 1},                 // one cell
      {QStringLiteral(" rX "), QString(), countRx(QStringLiteral("rx")), kTx},
      // A filter that matches nothing shows nothing of its side, never everything.
      {QStringLiteral("no such name"), QString(), 0, kTx},
      {QString(), QStringLiteral("no such name"), kRx, 0},
      {QStringLiteral("no such name"), QStringLiteral("no such name"), 0, 0},
      // A transmitter's name in the receiver filter matches no receiver.
      {txName, QString(), countRx(txName), kTx},
      {QString(), QString(), kRx, kTx},
  };
  ASSERT_EQ(countRx(txName), 0) << "a transmitter name that a receiver shares";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rx.toStdString() + " / " + c.tx.toStdString());
    SetFilters(c.rx, c.tx);
    EXPECT_EQ(m.rowCount(), c.rows);
    EXPECT_EQ(m.columnCount(), c.columns);
    for (int row = 0; row < m.rowCount(); ++row) {
      EXPECT_TRUE(m.RxName(m.RxOf(row)).contains(c.rx.trimmed(), Qt::CaseInsensitive));
    }
    for (int column = 0; column < m.columnCount(); ++column) {
      EXPECT_TRUE(m.TxName(m.TxOf(column)).contains(c.tx.trimmed(), Qt::CaseInsensitive));
    }
    // The view draws what the model shows: no cell at all when one side is empty.
    EXPECT_EQ(routing_->Matrix()->model()->rowCount(), c.rows);
  }
  // A click in a filtered matrix routes the device under the cursor.
  SetFilters(QString(), txName);
  Click(0, 1);
  WaitForRoutes();
  EXPECT_EQ(Sim().Device(SimIndex(m.RxMac(0))).groupId, m.TxChannel(1));
}

TEST_F(RoutingPageTest, ArrowKeysMoveAndSpaceOrEnterRoutesTheCurrentCell) {
  ASSERT_NE(ScannedPage(), nullptr);
  FocusMatrix();
  // The focus alone makes a cell current, so the first key works.
  ASSERT_EQ(Current(), std::make_pair(Model().RxOf(0), Model().TxOf(0)));
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
  } routeKeys[] = {
      {Qt::Key_Space, Qt::NoModifier},
      {Qt::Key_Return, Qt::NoModifier},
      {Qt::Key_Enter, Qt::KeypadModifier},
  };
  int row = 0;
  for (const auto& k : routeKeys) {
    SCOPED_TRACE(QKeySequence(k.key).toString().toStdString());
    // Down to the next receiver, then right (or left at the end) off the cell it follows.
    Key(Qt::Key_Down);
    ++row;
    ASSERT_EQ(Current().first, Model().RxOf(row));
    const int rx = Current().first;
    const int from = OnlyMarkedTx(rx);
    ASSERT_GE(from, 0);
    if (Current().second == from) {
      const int column = routing_->Matrix()->currentIndex().column();
      Key(column + 1 < kTx ? Qt::Key_Right : Qt::Key_Left);
      ASSERT_EQ(routing_->Matrix()->currentIndex().column(),
                column + 1 < kTx ? column + 1 : column - 1);
    }
    const int to = Current().second;
    ASSERT_NE(to, from);
    Key(k.key, k.modifiers);
    EXPECT_EQ(StateOf(rx, to), State::kPending);
    WaitForRoutes();
    EXPECT_EQ(StateOf(rx, to), State::kDone);
    EXPECT_EQ(MarkedTx(rx), std::vector<int>{to});
    EXPECT_EQ(Sim().Device(SimIndex(Model().RxMac(rx))).groupId, Model().TxChannel(to));
    // The current cell stays where it was.
    EXPECT_EQ(Current(), std::make_pair(rx, to));
  }
  // Keys with Ctrl or Alt route nothing.
  Sim().ClearRequests();
  Key(Qt::Key_Space, Qt::ControlModifier);
  Key(Qt::Key_Return, Qt::AltModifier);
  EXPECT_EQ(Model().PendingRoutes(), 0);
  EXPECT_TRUE(Commands().empty());
  // The current cell follows its devices when the matrix is filled again.
  const auto before = Current();
  routing_->Refresh();
  EXPECT_EQ(Current(), before);
}

TEST_F(RoutingPageTest, CtrlZRoutesTheLastRoutedReceiversBackOneAtATime) {
  ASSERT_NE(ScannedPage(), nullptr);
  FocusMatrix();
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(routing_->StatusText(), QStringLiteral("Nothing to undo"));

  // Receiver a routed twice, then receiver b once.
  const int a = 1, b = 4;
  const int a0 = OnlyMarkedTx(a), b0 = OnlyMarkedTx(b);
  ASSERT_GE(a0, 0);
  ASSERT_GE(b0, 0);
  const int a1 = (a0 + 1) % kTx, a2 = (a0 + 2) % kTx, b1 = (b0 + 3) % kTx;
  for (const auto& [rx, tx] : {std::pair{a, a1}, std::pair{a, a2}, std::pair{b, b1}}) {
    Click(rx, tx);
    WaitForRoutes();
    ASSERT_EQ(MarkedTx(rx), std::vector<int>{tx});
  }
  EXPECT_EQ(routing_->UndoSteps(), 3u);
  FocusMatrix();
  const size_t bSim = SimIndex(Model().RxMac(b));
  const size_t aSim = SimIndex(Model().RxMac(a));
  const struct {
    int rx;
    size_t sim;
    int back;
  } steps[] = {{b, bSim, b0}, {a, aSim, a1}, {a, aSim, a0}};
  for (const auto& step : steps) {
    Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(routing_->StatusText().startsWith(QStringLiteral("Undo: routing ")))
        << routing_->StatusText().toStdString();
    WaitForRoutes();
    EXPECT_EQ(MarkedTx(step.rx), std::vector<int>{step.back});
    EXPECT_EQ(Sim().Device(step.sim).groupId, Model().TxChannel(step.back));
    const QString status = routing_->StatusText();
    EXPECT_EQ(status, QStringLiteral("Undone: %1 follows %2 (channel %3)")
                          .arg(Model().RxName(step.rx), Model().TxName(step.back))
                          .arg(Model().TxChannel(step.back)));
  }
  // Every step taken back; a step back is not itself undone.
  EXPECT_EQ(routing_->UndoSteps(), 0u);
  Key(Qt::Key_Z, Qt::ControlModifier);
  EXPECT_EQ(routing_->StatusText(), QStringLiteral("Nothing to undo"));
  EXPECT_EQ(Model().PendingRoutes(), 0);

  // A step back that fails stays to be tried again.
  Click(a, a1);
  WaitForRoutes();
  Sim().SetFaults(aSim, {.silent = true});
  {
    const ::lumetra::testing::ScopedReplyTiming shortWait(::lumetra::testing::ShortReplyTiming());
    Key(Qt::Key_Z, Qt::ControlModifier);
    WaitForRoutes();
  }
  EXPECT_TRUE(routing_->StatusText().startsWith(QStringLiteral("Undo of ")))
      << routing_->StatusText().toStdString();
  EXPECT_EQ(MarkedTx(a), std::vector<int>{a1});
  EXPECT_EQ(routing_->UndoSteps(), 1u);
  Sim().SetFaults(aSim, {});
  Key(Qt::Key_Z, Qt::ControlModifier);
  WaitForRoutes();
  EXPECT_EQ(MarkedTx(a), std::vector<int>{a0});
  EXPECT_EQ(Sim().Device(aSim).groupId, Model().TxChannel(a0));
}

TEST_F(RoutingPageTest, RoutesAndUpdatesAppearInTheActivityTab) {
  const TempFolder folder;
  const std::string file = folder.File("state/lumetra/activity.log");
  ActivityRecord::Console().Open(file);
  ActivityPage activity;
  activity.EnsureCreated();
  activity.show();
  ActivityModel* shown = activity.Model();
  ASSERT_NE(shown, nullptr);
  ASSERT_EQ(shown->rowCount(), 0);
  const auto cell = [&](int row, int column) {
    return shown->index(row, column).data().toString();
  };

  // Names that look like placeholders stay as they are in every text.
  for (size_t tx = 0; tx < size_t{kTx}; ++tx) NameDevice(tx, "Tx %1%3 " + std::to_string(tx));
  ASSERT_NE(ScannedPage(), nullptr);
  const int rx = 6;
  const int to = (OnlyMarkedTx(rx) + 1) % kTx;
  Click(rx, to);
  WaitForRoutes();
  EXPECT_EQ(routing_->StatusText(), Model().RxName(rx) + QStringLiteral(" follows ") +
                                        Model().TxName(to) + QStringLiteral(" (channel ") +
                                        QString::number(Model().TxChannel(to)) +
                                        QStringLiteral(")"));
  ASSERT_EQ(shown->rowCount(), 1);
  EXPECT_EQ(cell(0, ActivityModel::kDevice), Model().RxName(rx));
  EXPECT_EQ(cell(0, ActivityModel::kAddress), QString::fromStdString(Model().RxMac(rx)));
  EXPECT_EQ(cell(0, ActivityModel::kWhat),
            QStringLiteral("route to ") + Model().TxName(to) + QStringLiteral(" (channel ") +
                QString::number(Model().TxChannel(to)) + QStringLiteral(")"));
  ASSERT_TRUE(Model().TxName(to).startsWith(QStringLiteral("Tx %1%3")));
  EXPECT_EQ(cell(0, ActivityModel::kResult), QStringLiteral("done"));
  EXPECT_FALSE(cell(0, ActivityModel::kTime).isEmpty());

  // A failed route says why.
  const int other = 2;
  const size_t otherSim = SimIndex(Model().RxMac(other));
  Sim().SetFaults(otherSim, {.silent = true});
  {
    const ::lumetra::testing::ScopedReplyTiming shortWait(::lumetra::testing::ShortReplyTiming());
    Click(other, (OnlyMarkedTx(other) + 1) % kTx);
    WaitForRoutes();
  }
  Sim().SetFaults(otherSim, {});
  ASSERT_EQ(shown->rowCount(), 2);
  EXPECT_EQ(cell(0, ActivityModel::kDevice), Model().RxName(other));
  EXPECT_TRUE(cell(0, ActivityModel::kResult).startsWith(QStringLiteral("failed (silent")))
      << cell(0, ActivityModel::kResult).toStdString();

  // The scan page's Update: one line per device sent to, then the result line it shows.
  CLumetraDlg& scan = NewPage();
  scan.OnSetActive();
  ui::ReportList& rxList = List(false);
  const QString mac = rxList.GetItemText(0, 3);
  const QString name = rxList.GetItemText(0, 1);
  const QString channel = rxList.GetItemText(0, 2) == QStringLiteral("11") ? QStringLiteral("12")
                                                                           : QStringLiteral("11");
  ChooseInEditor(false, 0, 2, channel);
  Button(CLumetraDlg::kIdUpdate)->click();
  ASSERT_EQ(shown->rowCount(), 4);
  EXPECT_EQ(cell(1, ActivityModel::kAddress), mac);
  EXPECT_EQ(cell(1, ActivityModel::kDevice), name);
  EXPECT_EQ(cell(1, ActivityModel::kWhat), QStringLiteral("Update: channel ") + channel);
  EXPECT_EQ(cell(1, ActivityModel::kResult), QStringLiteral("sent"));
  EXPECT_EQ(cell(0, ActivityModel::kWhat), QStringLiteral("Update"));
  EXPECT_EQ(cell(0, ActivityModel::kResult), QStringLiteral("1 change(s) sent"));
  // The tab's status line says where the record is kept.
  auto* status = ui::item<QLabel>(&activity, ActivityPage::kIdStatus);
  ASSERT_NE(status, nullptr);
  EXPECT_TRUE(status->text().contains(QString::fromStdString(file)))
      << status->text().toStdString();

  // The next run reads the same four entries back, newest first.
  ActivityRecord::Console().Open(file);
  ASSERT_EQ(shown->rowCount(), 4);
  EXPECT_EQ(cell(0, ActivityModel::kResult), QStringLiteral("1 change(s) sent"));
  EXPECT_EQ(cell(3, ActivityModel::kResult), QStringLiteral("done"));
  // Left in memory only for the tests after this one.
  ActivityRecord::Console().Open({});
}

TEST_F(RoutingPageTest, NamesShowAsTextInHeadersTooltipsAndTheStatusLine) {
  const QString r = QStringLiteral("\uFFFD");
  NameDevice(0, "<img src=x>\x1B[2J");                   // a transmitter
  NameDevice(kTx + 1, "<b>rx</b>\r\n\xE2\x80\xAE\xFF");  // a receiver on channel 12
  const QString txShown = QStringLiteral("<img src=x>") + r + QStringLiteral("[2J");
  const QString rxShown = QStringLiteral("<b>rx</b>") + r + r + r + r;
  ASSERT_NE(ScannedPage(), nullptr);
  int tx = -1, rx = -1;
  for (int t = 0; t < Model().TxCount(); ++t) {
    if (SimIndex(Model().TxMac(t)) == 0) tx = t;
  }
  for (int x = 0; x < Model().RxCount(); ++x) {
    if (SimIndex(Model().RxMac(x)) == size_t{kTx} + 1) rx = x;
  }
  ASSERT_GE(tx, 0);
  ASSERT_GE(rx, 0);
  EXPECT_EQ(Model().TxName(tx), txShown);
  EXPECT_EQ(Model().RxName(rx), rxShown);
  const QModelIndex cell = Cell(rx, tx);
  ASSERT_TRUE(cell.isValid());
  EXPECT_EQ(Model().headerData(cell.row(), Qt::Vertical).toString(), rxShown);
  EXPECT_TRUE(Model().headerData(cell.column(), Qt::Horizontal).toString().startsWith(txShown));
  // The cell's tooltip is drawn as the names' text, markup and all.
  const QString tip = rxShown + QStringLiteral(" \u2192 ") + txShown;
  ASSERT_FALSE(Routed(rx, tx)) << "the receiver is on another channel";
  EXPECT_EQ(AsToolTipShows(cell.data(Qt::ToolTipRole).toString()), tip);
  Click(rx, tx);
  WaitForRoutes();
  ASSERT_EQ(StateOf(rx, tx), State::kDone);
  EXPECT_EQ(AsToolTipShows(Cell(rx, tx).data(Qt::ToolTipRole).toString()),
            tip + QStringLiteral(": done"));
  // The status line names both as text.
  auto* status = ui::item<QLabel>(routing_.get(), P::kIdStatus);
  ASSERT_NE(status, nullptr);
  EXPECT_EQ(status->textFormat(), Qt::PlainText);
  EXPECT_TRUE(status->text().startsWith(rxShown + QStringLiteral(" follows ") + txShown))
      << status->text().toStdString();
}

TEST_F(RoutingPageTest, TheMatrixAndTheRecordTakeTheRoomOfAGrownWindow) {
  RoutingPage routing;
  ActivityPage activity;
  CMyPropertySheet sheet(QStringLiteral("test sheet"));
  sheet.AddPage(&routing);
  sheet.AddPage(&activity);
  sheet.show();
  ASSERT_TRUE(PumpUntil([&] { return routing.isVisible(); }));
  const QSize start = sheet.size();
  const int ids[] = {P::kIdMatrix, P::kIdStatus, P::kIdRescan, P::kIdRxFilter};
  std::map<int, QRect> before;
  for (const int id : ids) before[id] = ui::item(&routing, id)->geometry();
  const int viewportHeight = ui::item<QTableView>(&routing, P::kIdMatrix)->viewport()->height();

  const QSize more(400, 300);
  sheet.resize(start + more);
  ASSERT_TRUE(PumpUntil([&] { return sheet.size() == start + more; }));
  QApplication::processEvents();
  // The matrix takes all the new room; the result line keeps to the bottom and grows across;
  // Rescan keeps to the right; the filters stay where they are.
  const QRect matrix = ui::item(&routing, P::kIdMatrix)->geometry();
  EXPECT_EQ(matrix.topLeft(), before[P::kIdMatrix].topLeft());
  EXPECT_EQ(matrix.size(), before[P::kIdMatrix].size() + more);
  // The cells in sight: the view's viewport is what grows.
  EXPECT_EQ(ui::item<QTableView>(&routing, P::kIdMatrix)->viewport()->height(),
            viewportHeight + more.height());
  const QRect status = ui::item(&routing, P::kIdStatus)->geometry();
  EXPECT_EQ(status.topLeft(), before[P::kIdStatus].topLeft() + QPoint(0, more.height()));
  EXPECT_EQ(status.width(), before[P::kIdStatus].width() + more.width());
  EXPECT_EQ(ui::item(&routing, P::kIdRescan)->geometry(),
            before[P::kIdRescan].translated(more.width(), 0));
  EXPECT_EQ(ui::item(&routing, P::kIdRxFilter)->geometry(), before[P::kIdRxFilter]);

  // The Activity tab's record too.
  sheet.SetActivePage(1);
  auto* table = ui::item(&activity, ActivityPage::kIdTable);
  ASSERT_NE(table, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return table->isVisible(); }));
  QApplication::processEvents();
  const QSize tableAt = table->size();
  const QWidget* activityStatus = ui::item(&activity, ActivityPage::kIdStatus);

  // Back to the default size: the template positions again.
  sheet.SetActivePage(0);
  sheet.resize(start);
  ASSERT_TRUE(PumpUntil([&] { return sheet.size() == start; }));
  QApplication::processEvents();
  for (const int id : ids) EXPECT_EQ(ui::item(&routing, id)->geometry(), before[id]) << id;
  sheet.SetActivePage(1);
  QApplication::processEvents();
  EXPECT_EQ(tableAt, table->size() + more);
  EXPECT_LT(table->geometry().bottom(), activityStatus->geometry().top());
  sheet.hide();
}

}  // namespace
}  // namespace lumetra::testing
