// Start Scan: the lists, counters and buttons; the scan address and mask; closing during a scan.
#include <QGroupBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QTabWidget>
#include <set>

#include "console/device_text.h"
#include "console/lumetra_app.h"
#include "console/my_property_sheet.h"
#include "discovery/registry.h"
#include "link/link.h"
#include "scan_page_fixture.h"
#include "startup/link_startup.h"
#include "ui/dialog_script.h"
#include "ui/gui_test_support.h"
#include "ui/ip_address_edit.h"

namespace lumetra::testing {
namespace {

using D = CLumetraDlg;

QString Title(CLumetraDlg& page, int id) {
  return ui::item<QGroupBox>(&page, id)->title();
}

TEST_F(ScanPageTest, ScanFillsBothListsAndCountersAndRestoresTheButtons) {
  CLumetraDlg& page = NewPage();
  QPushButton* start = Button(D::kIdStartScan);
  ui::item<QLineEdit>(&page, D::kIdScanTime)->setText(QStringLiteral("1"));
  start->click();
  for (const int id : {D::kIdStartScan, D::kIdUpdate, D::kIdTxSetup, D::kIdRxSetup}) {
    EXPECT_FALSE(Button(id)->isEnabled()) << id;
  }
  ASSERT_TRUE(PumpUntil([&] { return start->isEnabled() && page.ScanWorkersRunning() == 0; }));
  for (const int id : {D::kIdUpdate, D::kIdTxSetup, D::kIdRxSetup}) {
    EXPECT_TRUE(Button(id)->isEnabled()) << id;
  }
  EXPECT_EQ(ui::item<QProgressBar>(&page, D::kIdProgress)->value(), 0);
  EXPECT_EQ(Title(page, D::kIdTxGroup), QStringLiteral("Tx Device: 4"));
  EXPECT_EQ(Title(page, D::kIdRxGroup), QStringLiteral("Rx Device: 8"));

  // Row i is registry entry i, once each: the monitor's rows never outlive the final rebuild.
  for (const bool tx : {true, false}) {
    const DeviceArray registry = Registry(tx ? 1 : 0);
    ui::ReportList& list = List(tx);
    ASSERT_EQ(registry.entryCount, tx ? kTx : kRx);
    ASSERT_EQ(list.GetItemCount(), registry.entryCount);
    std::set<QString> macs;
    for (int i = 0; i < list.GetItemCount(); ++i) {
      const DeviceInfo& d = registry.items[static_cast<size_t>(i)];
      EXPECT_EQ(list.GetItemText(i, 0), QString::number(d.deviceId));
      EXPECT_EQ(list.GetItemText(i, 1), Utf8ToWide(d));
      EXPECT_EQ(list.GetItemText(i, 2), QString::number(d.groupId));
      EXPECT_EQ(list.GetItemText(i, 3), MacText(d));
      EXPECT_EQ(Utf8ToWide(d).toStdString(), SimDevice(MacText(d)).name);
      macs.insert(list.GetItemText(i, 3));
    }
    EXPECT_EQ(static_cast<int>(macs.size()), list.GetItemCount());
  }

  // Activating the tab again (back from another tab): the rows and their counts stay.
  page.OnSetActive();
  EXPECT_EQ(Title(page, D::kIdTxGroup), QStringLiteral("Tx Device: %1").arg(kTx));
  EXPECT_EQ(Title(page, D::kIdRxGroup), QStringLiteral("Rx Device: %1").arg(kRx));
  EXPECT_EQ(List(true).GetItemCount(), kTx);
  EXPECT_EQ(List(false).GetItemCount(), kRx);
}

TEST_F(ScanPageTest, EnteredAddressAndMaskDecideLinkRestartAndBroadcast) {
  // The link starts on 127.0.0.1/16; all addresses stay on loopback.
  const Ipv4 mask16 = {255, 255, 0, 0};
  const struct {
    const char* what;
    Ipv4 ip, mask;
    bool restarted;
    Ipv4 broadcast;
  } cases[] = {
      {"unchanged", kConsoleIp, mask16, false, {127, 0, 255, 255}},
      {"mask only", kConsoleIp, kConsoleMask, false, {127, 255, 255, 255}},
      {"address only", {127, 1, 0, 1}, mask16, true, {127, 1, 255, 255}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ResetLinkStateForTests();
    StartLinkWithAddress(kConsoleIp, mask16);
    CLumetraDlg& page = NewPage();
    ui::item<ui::IpAddressEdit>(&page, D::kIdIpAddress)->SetAddress(c.ip);
    ui::item<ui::IpAddressEdit>(&page, D::kIdSubnetMask)->SetAddress(c.mask);
    log_.Clear();
    Scan();
    EXPECT_EQ(log_.Count("UDP Socket Bind done"), c.restarted ? 1 : 0);
    EXPECT_EQ(log_.Contains("mDeviceBroadcastIp:"), c.ip != kConsoleIp || c.mask != mask16);
    EXPECT_EQ(LinkLocalIp(), c.ip);
    EXPECT_EQ(LinkSubnetMask(), c.mask);
    EXPECT_EQ(LinkBroadcastIp(), c.broadcast);
    // The scan went out on the new settings and found everyone.
    EXPECT_EQ(List(true).GetItemCount(), kTx);
    EXPECT_EQ(List(false).GetItemCount(), kRx);
  }
}

TEST_F(ScanPageTest, ClosingTheSheetDuringAScanStopsItAtOnce) {
  ResetLinkStateForTests();
  int queriesWhenClosed = -1;
  ui::DialogScript script;
  script.Then(Closing([&](QDialog& dialog) {
    auto* sheet = dynamic_cast<CMyPropertySheet*>(&dialog);
    ASSERT_NE(sheet, nullptr) << "not the console's sheet: " << dialog.windowTitle().toStdString();
    ASSERT_EQ(sheet->Tabs()->tabText(0), QStringLiteral("Device Scan Page"));
    auto* page = dynamic_cast<CLumetraDlg*>(sheet->Page(0));
    ASSERT_NE(page, nullptr) << "the first tab is not the scan page";
    // A 30-second scan: 31 query rounds if it were waited out.
    ui::item<QLineEdit>(page, D::kIdScanTime)->setText(QStringLiteral("30"));
    ui::item<QPushButton>(page, D::kIdStartScan)->click();
    ASSERT_TRUE(PumpUntil([] { return !Sim().Requests().empty(); })) << "the scan sent nothing";
    sheet->close();
    // The workers are joined before the modal run ends, and the page is ready to scan again.
    EXPECT_EQ(page->ScanWorkersRunning(), 0);
    EXPECT_TRUE(ui::item<QPushButton>(page, D::kIdStartScan)->isEnabled());
    queriesWhenClosed = static_cast<int>(Sim().Requests().size());
  }));
  CLumetraApp app(ConsoleOptions{LocalAddress{kConsoleIp, kConsoleMask}});
  app.InitInstance();
  ASSERT_TRUE(script.Finished());
  EXPECT_FALSE(LinkIsOpen());
  // At most the query round that was running when the sheet closed, to each device.
  EXPECT_GE(queriesWhenClosed, 1);
  EXPECT_LE(queriesWhenClosed, 2 * (kTx + kRx));
}

}  // namespace
}  // namespace lumetra::testing
