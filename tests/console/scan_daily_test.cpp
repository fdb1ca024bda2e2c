// The scan page in daily use: a window that grows, lists that filter and sort and show each
// device's address, a channel editor for any channel, and unsent edits that are marked and
// asked about before anything drops them.
#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <optional>

#include "console/device_setup_command.h"
#include "console/device_text.h"
#include "console/lumetra_app.h"
#include "console/mode_page.h"
#include "console/my_property_sheet.h"
#include "console/scan_page_template.h"
#include "console/setup_page.h"
#include "discovery/registry.h"
#include "link/ipv4.h"
#include "protocol/broadcast_commands.h"
#include "scan_page_fixture.h"
#include "ui/dialog_script.h"
#include "ui/dialog_units.h"
#include "ui/gui_test_support.h"
#include "ui/modal.h"

namespace lumetra::testing {
namespace {

using D = CLumetraDlg;

// The console's sheet with the scan page of the fixture and a mode page, shown.
struct Sheet {
  explicit Sheet(CLumetraDlg& scan) : sheet(QStringLiteral("test sheet")) {
    sheet.AddPage(&scan);
    sheet.AddPage(&modes);
    sheet.show();
  }
  ~Sheet() { sheet.hide(); }
  CLumetraDlg_MODE modes;
  CMyPropertySheet sheet;
};

QRect TemplateRect(int id) {
  const ui::DialogTemplate t = ScanPageTemplate();
  const ui::DialogUnits units = ui::DialogUnits::FromFont(ui::MakeDialogFont(t.font));
  for (const ui::ControlTemplate& c : t.controls) {
    if (c.id == id) {
      return units.ToPixels(c.x, c.y, c.w, c.h);
    }
  }
  return {};
}

// The view's order of a list: the model rows from the top.
std::vector<int> ViewOrder(const ui::ReportList& list) {
  std::vector<int> rows;
  for (int v = 0; v < list.VisibleRowCount(); ++v) {
    for (int r = 0; r < list.GetItemCount(); ++r) {
      if (list.ViewIndex(r, 0).row() == v) rows.push_back(r);
    }
  }
  return rows;
}

TEST_F(ScanPageTest, TheWindowGrowsAndTheListsTakeTheRoom) {
  CLumetraDlg& page = NewPage();
  Scan();
  Sheet s(page);
  ASSERT_TRUE(PumpUntil([&] { return page.isVisible(); }));
  const QSize start = s.sheet.size();
  // At the default size every control stands where the template puts it.
  for (const int id : {D::kIdTxList, D::kIdRxList, D::kIdUpdate, D::kIdFilter, D::kIdTxGroup}) {
    EXPECT_EQ(ui::item(&page, id)->geometry(), TemplateRect(id)) << id;
  }
  // A drop-down box keeps the height of its field.
  EXPECT_EQ(ui::item(&page, D::kIdSelectMode)->pos(), TemplateRect(D::kIdSelectMode).topLeft());
  ui::ReportList& tx = List(true);
  ui::ReportList& rx = List(false);
  const int nameWidth = tx.columnWidth(1);

  const QSize more(400, 300);
  s.sheet.resize(start + more);
  ASSERT_TRUE(PumpUntil([&] { return s.sheet.size() == start + more; }))
      << "the window keeps its size";
  QApplication::processEvents();
  // The lists share the new width and take the whole new height.
  EXPECT_EQ(tx.height(), TemplateRect(D::kIdTxList).height() + more.height());
  EXPECT_EQ(rx.height(), TemplateRect(D::kIdRxList).height() + more.height());
  EXPECT_EQ(tx.width(), TemplateRect(D::kIdTxList).width() + more.width() / 2);
  EXPECT_EQ(rx.x(), TemplateRect(D::kIdRxList).x() + more.width() / 2);
  EXPECT_GT(tx.columnWidth(1), nameWidth);  // the columns follow the list
  // The controls below the lists keep to the bottom, the mode box to the corner.
  EXPECT_EQ(ui::item(&page, D::kIdUpdate)->y(), TemplateRect(D::kIdUpdate).y() + more.height());
  EXPECT_EQ(ui::item(&page, D::kIdSelectMode)->geometry().topLeft(),
            TemplateRect(D::kIdSelectMode).topLeft() + QPoint(more.width(), more.height()));

  // The mode page's lists too.
  s.sheet.SetActivePage(1);
  auto* modeTx = ui::item<ui::ReportList>(&s.modes, CLumetraDlg_MODE::kIdTxList);
  ASSERT_NE(modeTx, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return modeTx->isVisible(); }));
  EXPECT_GE(modeTx->height(), 300 + 200);

  // Back to the default size: the template positions again.
  s.sheet.SetActivePage(0);
  s.sheet.resize(start);
  ASSERT_TRUE(PumpUntil([&] { return s.sheet.size() == start; }));
  QApplication::processEvents();
  EXPECT_EQ(tx.geometry(), TemplateRect(D::kIdTxList));
  EXPECT_EQ(rx.geometry(), TemplateRect(D::kIdRxList));
  EXPECT_EQ(s.sheet.minimumSize(), start);
}

TEST_F(ScanPageTest, FilterNarrowsBothListsAndUpdateStillReachesTheRightDevice) {
  // One receiver on a channel no other text of the lists holds.
  for (size_t i = 0; i < Sim().DeviceCount(); ++i) {
    if (Sim().Device(i).kind != devsim::kKindTx) {
      Sim().UpdateDevice(i, [](devsim::DeviceState& d) { d.groupId = 4321; });
      break;
    }
  }
  CLumetraDlg& page = NewPage();
  Scan();
  ui::ReportList& tx = List(true);
  ui::ReportList& rx = List(false);
  ASSERT_EQ(rx.GetItemCount(), kRx);
  // Every row shows its device's address from the scan.
  const DeviceArray rxDevices = Registry(0);
  for (int r = 0; r < rx.GetItemCount(); ++r) {
    EXPECT_EQ(rx.GetItemText(r, DeviceListPane::kAddressColumn),
              QString::fromStdString(FormatIpv4(rxDevices.items[static_cast<size_t>(r)].Ip())));
  }
  auto* filter = ui::item<QLineEdit>(&page, D::kIdFilter);
  ASSERT_NE(filter, nullptr);

  const int target = 5;
  const QString mac = rx.GetItemText(target, 3);
  const QString address = rx.GetItemText(target, DeviceListPane::kAddressColumn);
  const struct {
    const char* what;
    QString text;
    int txShown;
    int rxShown;
  } cases[] = {
      {"hardware address, lower case", mac.toLower(), 0, 1},
      {"IP address", address + QStringLiteral(" "), 0, 1},
      {"nothing", QStringLiteral("no such device"), 0, 0},
      {"channel", QStringLiteral("4321"), 0, 1},
      {"empty", QString(), kTx, kRx},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    filter->clear();
    QTest::keyClicks(filter, c.text);
    EXPECT_EQ(tx.VisibleRowCount(), c.txShown);
    EXPECT_EQ(rx.VisibleRowCount(), c.rxShown);
    // The counters count the devices, and say how many the filter shows.
    const QString rxTitle = ui::item<QGroupBox>(&page, D::kIdRxGroup)->title();
    EXPECT_EQ(rxTitle, c.rxShown == kRx
                           ? QStringLiteral("Rx Device: %1").arg(kRx)
                           : QStringLiteral("Rx Device: %1 (%2 shown)").arg(kRx).arg(c.rxShown));
  }

  // Filtered to one receiver: its channel changed in the only row shown, and Update sends it to
  // that device, which the list holds as model row `target`.
  filter->setText(mac);
  ASSERT_EQ(rx.VisibleRowCount(), 1);
  const QString value =
      rx.GetItemText(target, 2) == QStringLiteral("7") ? QStringLiteral("8") : QStringLiteral("7");
  ChooseInEditor(false, target, 2, value);
  EXPECT_EQ(rx.GetItemText(target, 2), value);
  Sim().ClearRequests();
  Button(D::kIdUpdate)->click();
  const auto sent = Commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].commandId, kCmdBroadcastSetGroupId);
  EXPECT_EQ(std::optional<size_t>(sent[0].device), Sim().FindByMac(SimDevice(mac).mac));
  EXPECT_EQ(SimDevice(mac).groupId, value.toInt());
}

TEST_F(ScanPageTest, HeadersSortTheRowsAndEditsStillGoToTheirDevices) {
  NameTransmittersOutOfOrder();
  NewPage();
  Scan();
  ui::ReportList& tx = List(true);
  ASSERT_EQ(tx.GetItemCount(), kTx);
  const std::vector<int> scanOrder = ViewOrder(tx);
  ASSERT_EQ(scanOrder, (std::vector<int>{0, 1, 2, 3}));

  // A click on the Name header: by name, case ignored; a second click: the other way round.
  QHeaderView* header = tx.horizontalHeader();
  const auto clickHeader = [&](int section) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
  };
  clickHeader(1);
  std::vector<QString> shown;
  for (const int r : ViewOrder(tx)) shown.push_back(tx.GetItemText(r, 1));
  EXPECT_EQ(shown, (std::vector<QString>{"Alpha", "Bravo", "charlie", "delta"}));
  clickHeader(1);
  shown.clear();
  for (const int r : ViewOrder(tx)) shown.push_back(tx.GetItemText(r, 1));
  EXPECT_EQ(shown, (std::vector<QString>{"delta", "charlie", "Bravo", "Alpha"}));

  // The top row as shown, edited by a click on it, is the device Update sends to.
  const int top = ViewOrder(tx).front();
  const QString mac = tx.GetItemText(top, 3);
  EXPECT_EQ(tx.GetItemText(top, 1), QStringLiteral("delta"));
  ChooseInEditor(true, top, 2, QStringLiteral("9"));
  Sim().ClearRequests();
  Button(D::kIdUpdate)->click();
  const auto sent = Commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::optional<size_t>(sent[0].device), Sim().FindByMac(SimDevice(mac).mac));
  EXPECT_EQ(SimDevice(mac).groupId, 9);
  EXPECT_EQ(SimDevice(mac).name, "delta");

  // The channel column sorts by value: 9 comes before 11..14 although "9" > "1".
  clickHeader(2);
  EXPECT_EQ(tx.GetItemText(ViewOrder(tx).front(), 2), QStringLiteral("9"));
}

TEST_F(ScanPageTest, DeviceSetupFromASortedListOpensTheDeviceUnderTheMouse) {
  NameTransmittersOutOfOrder();
  NewPage();
  Scan();
  ui::ReportList& tx = List(true);
  tx.sortByColumn(1, Qt::AscendingOrder);
  const int top = ViewOrder(tx).front();
  ASSERT_NE(top, 0) << "the sort left the first row on top";
  const QString mac = tx.GetItemText(top, 3);
  QTimer::singleShot(0, [] {
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr) << "no context menu opened";
    auto* setup = menu->findChild<QAction*>(ui::ControlName(kIdmDeviceSetup));
    if (setup == nullptr) menu->close();
    ASSERT_NE(setup, nullptr);
    menu->setActiveAction(setup);
    QTest::keyClick(menu, Qt::Key_Return);
    if (menu->isVisible()) menu->close();
  });
  // A right-click on the top row as shown.
  emit tx.customContextMenuRequested(tx.visualRect(tx.model()->index(0, 1)).center());
  // The setup page opens as a window of its own, on the device of the row as shown.
  const std::vector<SetupPage*> windows = SetupWindows(&Page());
  ASSERT_EQ(windows.size(), 1u);
  const std::optional<MacAddress> shown = windows[0]->ShownDevice();
  ASSERT_TRUE(shown.has_value());
  const DeviceArray registry = Registry(1);
  const auto entry = std::find_if(registry.items.begin(), registry.items.end(),
                                  [&](const DeviceInfo& d) { return MacText(d) == mac; });
  ASSERT_NE(entry, registry.items.end());
  EXPECT_EQ(*shown, entry->Mac());
  CloseSetupWindows(&Page());
}

TEST_F(ScanPageTest, ChannelEditorShowsAndSendsAnyChannelIntact) {
  // A receiver on channel 390, out of the list's 0-99.
  std::optional<size_t> sim;
  for (size_t i = 0; i < Sim().DeviceCount() && !sim; ++i) {
    if (Sim().Device(i).kind != devsim::kKindTx) sim = i;
  }
  ASSERT_TRUE(sim);
  Sim().UpdateDevice(*sim, [](devsim::DeviceState& d) { d.groupId = 390; });
  NewPage();
  Scan();
  ui::ReportList& rx = List(false);
  int row = -1;
  for (int r = 0; r < rx.GetItemCount(); ++r) {
    if (rx.GetItemText(r, 2) == QStringLiteral("390")) row = r;
  }
  ASSERT_GE(row, 0) << "no row shows channel 390";
  const QString mac = rx.GetItemText(row, 3);

  ClickCell(false, row, 2);
  auto* editor = ui::item<QComboBox>(&Page(), D::kIdRxEditor);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->currentText(), QStringLiteral("390"));
  EXPECT_EQ(editor->itemText(0), QStringLiteral("11"));  // the channels in use come first
  EXPECT_GE(editor->findText(QStringLiteral("390")), 0);

  // Out of range: refused with a message, the editor stays for a correction.
  {
    ui::DialogScript script;
    QString said;
    script.Then(Closing([&](QDialog& d) {
      if (auto* box = qobject_cast<QMessageBox*>(&d)) said = box->text();
      ui::ClickMessageBoxButton(d, QMessageBox::Ok);
    }));
    // The first digit in the open list, the rest in the field it moves to.
    QTest::keyClick(editor->view(), Qt::Key_7);
    EXPECT_FALSE(editor->view()->isVisible());
    QTest::keyClicks(editor->lineEdit(), QStringLiteral("0000"));
    EXPECT_EQ(editor->currentText(), QStringLiteral("70000"));
    QTest::keyClick(editor->lineEdit(), Qt::Key_Return);
    ASSERT_TRUE(PumpUntil([&] { return script.Finished(); }));
    EXPECT_EQ(said, QStringLiteral("The channel must be a number from 0 to 65535."));
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(rx.GetItemText(row, 2), QStringLiteral("390"));
  }
  // 12345 typed and Enter.
  editor->lineEdit()->selectAll();
  QTest::keyClicks(editor->lineEdit(), QStringLiteral("12345"));
  QTest::keyClick(editor->lineEdit(), Qt::Key_Return);
  ASSERT_TRUE(PumpUntil([&] { return !editor->isVisible(); }));
  EXPECT_EQ(rx.GetItemText(row, 2), QStringLiteral("12345"));
  EXPECT_TRUE(rx.Rows().Marked(row, 2));

  Sim().ClearRequests();
  Button(D::kIdUpdate)->click();
  const auto sent = Commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].commandId, kCmdBroadcastSetGroupId);
  const devsim::DeviceState device = SimDevice(mac);
  std::vector<uint8_t> expected(device.mac.begin(), device.mac.end());
  expected.insert(expected.end(), {0x30, 0x39});  // 12345
  EXPECT_EQ(sent[0].value, expected);
  EXPECT_EQ(device.groupId, 12345);
  EXPECT_FALSE(rx.Rows().Marked(row, 2));  // sent
}

TEST_F(ScanPageTest, APlainClickOpensTheChannelListAndItsReleaseLeavesItOpen) {
  CLumetraDlg& page = NewPage();
  Scan();
  ui::ReportList& rx = List(false);
  page.activateWindow();
  QWindow* window = page.windowHandle();
  ASSERT_NE(window, nullptr);
  const QModelIndex cell = rx.ViewIndex(1, 2);
  const QPoint at = rx.viewport()->mapTo(&page, rx.visualRect(cell).center());
  // Through the window, as the window system delivers a click: the release goes to whatever
  // has the mouse then (the open list, if the press opened it).
  QTest::mousePress(window, Qt::LeftButton, {}, at);
  QApplication::processEvents();
  QTest::mouseRelease(window, Qt::LeftButton, {}, at);
  auto* editor = ui::item<QComboBox>(&page, D::kIdRxEditor);
  ASSERT_NE(editor, nullptr) << "the click opened no editor";
  ASSERT_TRUE(PumpUntil([&] { return editor->isVisible() && editor->view()->isVisible(); }));
  // Still open a while later: the release did not close it.
  for (int i = 0; i < 10; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_TRUE(editor->view()->isVisible());
  EXPECT_EQ(rx.GetItemText(1, 2), editor->currentText());
  QTest::keyClick(editor->view(), Qt::Key_Escape);
  ASSERT_TRUE(PumpUntil([&] { return !editor->isVisible(); }));
}

// A Yes/No question answered with `button`; its text kept in `text`.
ui::DialogScript::Step Answer(QMessageBox::StandardButton button, QString* text) {
  return Closing([button, text](QDialog& d) {
    if (auto* box = qobject_cast<QMessageBox*>(&d); box && text) *text = box->text();
    ui::ClickMessageBoxButton(d, button);
  });
}

TEST_F(ScanPageTest, UnsentEditsAreMarkedAndNothingDropsThemWithoutAsking) {
  CLumetraDlg& page = NewPage();
  Scan();
  Sheet s(page);
  auto* tabs = s.sheet.Tabs();
  ASSERT_EQ(tabs->currentIndex(), 0);
  ui::ReportList& rx = List(false);

  // No edits: a tab switch asks nothing.
  {
    ui::DialogScript script;
    tabs->setCurrentIndex(1);
    tabs->setCurrentIndex(0);
    EXPECT_EQ(script.Opened(), 0);
    EXPECT_EQ(tabs->currentIndex(), 0);
  }
  const QString before = rx.GetItemText(3, 2);
  const QString value = before == QStringLiteral("7") ? QStringLiteral("8") : QStringLiteral("7");
  ChooseInEditor(false, 3, 2, value);
  // The edit is marked: the cell bold, the row tinted.
  EXPECT_EQ(page.EditedRowCount(), 1);
  EXPECT_TRUE(rx.Rows().Marked(3, 2));
  EXPECT_TRUE(rx.ViewIndex(3, 2).data(Qt::FontRole).value<QFont>().bold());
  EXPECT_TRUE(rx.ViewIndex(3, 1).data(Qt::BackgroundRole).isValid());
  EXPECT_FALSE(rx.ViewIndex(2, 1).data(Qt::BackgroundRole).isValid());
  EXPECT_TRUE(rx.ViewIndex(3, 1).data(Qt::DecorationRole).isValid());  // the row's mark
  EXPECT_FALSE(rx.ViewIndex(2, 1).data(Qt::DecorationRole).isValid());

  const auto kept = [&] {
    EXPECT_EQ(rx.GetItemText(3, 2), value);
    EXPECT_EQ(page.EditedRowCount(), 1);
  };
  // Each way of dropping the edit asks; No keeps the page and the edit.
  {
    SCOPED_TRACE("tab switch");
    QString asked;
    ui::DialogScript script;
    script.Then(Answer(QMessageBox::No, &asked));
    tabs->setCurrentIndex(1);
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(asked.contains(QStringLiteral("1 device(s)"))) << asked.toStdString();
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(s.sheet.ActivePage(), &page);
    kept();
  }
  {
    SCOPED_TRACE("Start Scan");
    ui::DialogScript script;
    script.Then(Answer(QMessageBox::No, nullptr));
    Sim().ClearRequests();
    Button(D::kIdStartScan)->click();
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(page.ScanWorkersRunning(), 0);
    EXPECT_TRUE(Sim().Requests().empty()) << "a scan was started";
    kept();
  }
  {
    SCOPED_TRACE("closing the window");
    ui::DialogScript script;
    script.Then(Answer(QMessageBox::No, nullptr));
    s.sheet.close();
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(s.sheet.isVisible());
    kept();
  }
  // Yes drops: the tab changes and, back on the page, the lists show the devices as they are.
  {
    ui::DialogScript script;
    script.Then(Answer(QMessageBox::Yes, nullptr));
    tabs->setCurrentIndex(1);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(tabs->currentIndex(), 1);
  }
  tabs->setCurrentIndex(0);
  EXPECT_EQ(rx.GetItemText(3, 2), before);
  EXPECT_EQ(page.EditedRowCount(), 0);
  EXPECT_TRUE(Commands().empty());
}

TEST_F(ScanPageTest, WithScanAtStartTheConsoleOpensOnTheScannedDevices) {
  ResetLinkStateForTests();
  IptvClearDeviceArray(0);
  IptvClearDeviceArray(1);
  int txRows = -1;
  int rxRows = -1;
  ui::DialogScript script;
  script.Then(Closing([&](QDialog& dialog) {
    auto* sheet = dynamic_cast<CMyPropertySheet*>(&dialog);
    ASSERT_NE(sheet, nullptr) << "not the console's sheet";
    auto* page = dynamic_cast<CLumetraDlg*>(sheet->Page(0));
    ASSERT_NE(page, nullptr);
    auto* tx = ui::item<ui::ReportList>(page, D::kIdTxList);
    auto* rx = ui::item<ui::ReportList>(page, D::kIdRxList);
    // Nothing clicked: the scan runs by itself and its devices are listed as they answer (the
    // registry was emptied; the close below stops the scan, its seconds are not waited out).
    EXPECT_TRUE(PumpUntil([&] { return tx->GetItemCount() == kTx && rx->GetItemCount() == kRx; }));
    txRows = tx->GetItemCount();
    rxRows = rx->GetItemCount();
    sheet->close();
  }));
  ConsoleOptions options{LocalAddress{kConsoleIp, kConsoleMask}};
  options.scanAtStart = true;
  CLumetraApp app(options);
  app.InitInstance();
  ASSERT_TRUE(script.Finished());
  EXPECT_EQ(txRows, kTx);
  EXPECT_EQ(rxRows, kRx);
}

}  // namespace
}  // namespace lumetra::testing
