// The sheet's pages and the Subnets dialog at the dialog font: texts fit their controls, no two
// controls overlap, and the list headers fit their columns, at the default size and in a grown
// window. ctest runs it at 1x and again at QT_SCALE_FACTOR=2.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPlainTextEdit>
#include <cstdlib>
#include <memory>

#include "console/console_pages.h"
#include "console/device_list_pane.h"
#include "console/mode_page.h"
#include "console/my_property_sheet.h"
#include "console/routing_page.h"
#include "console/scan_page.h"
#include "console/subnets_dialog.h"
#include "layout_checks.h"
#include "link/subnets.h"
#include "support/temp_folder.h"
#include "ui/dialog_script.h"
#include "ui/gui_test_support.h"
#include "ui/report_list.h"

namespace lumetra::testing {
namespace {

struct Sheet {
  std::unique_ptr<ui::PropertyPage> pages[4] = {MakeScanPage(), MakeModePage(), MakeRoutingPage(),
                                                MakeActivityPage()};
  CMyPropertySheet sheet{QStringLiteral("test sheet")};
  Sheet() {
    for (auto& page : pages) sheet.AddPage(page.get());
    sheet.show();
  }
  ~Sheet() { sheet.hide(); }
  // Shows page `index` and waits until it is drawn at the sheet's size.
  ui::PropertyPage& Show(int index) {
    sheet.SetActivePage(index);
    ui::PropertyPage& page = *pages[index];
    EXPECT_TRUE(PumpUntil([&] { return page.isVisible(); }));
    QApplication::processEvents();
    return page;
  }
};

void ExpectPageLaidOut(ui::PropertyPage& page) {
  SCOPED_TRACE(page.Caption().toStdString());
  ExpectTextsFit(page);
  ExpectNoOverlap(page);
  for (QTableView* view : page.findChildren<QTableView*>()) {
    if (view->isVisible()) ExpectHeadersFit(*view);
  }
}

TEST(SheetLayoutTest, EveryPageFitsAtTheDefaultSizeAndInAGrownWindow) {
  Sheet s;
  const QSize start = s.sheet.size();
  for (const QSize more : {QSize(0, 0), QSize(500, 300)}) {
    SCOPED_TRACE(::testing::Message() << "grown by " << more.width() << "x" << more.height());
    s.sheet.resize(start + more);
    ASSERT_TRUE(PumpUntil([&] { return s.sheet.size() == start + more; }));
    for (int i = 0; i < 4; ++i) ExpectPageLaidOut(s.Show(i));
  }
}

// The Subnet column is shown while ranges behind routers are searched or a listed device is
// outside the console's subnet, and then holds its mark; the headers fit either way, also on
// the column the list is sorted by.
TEST(SheetLayoutTest, TheSubnetColumnShowsWhenItHasSomethingToSay) {
  const auto subnetShown = [](const ui::ReportList& list) {
    return !list.isColumnHidden(DeviceListPane::kSubnetColumn) &&
           list.columnWidth(DeviceListPane::kSubnetColumn) > 0;
  };
  const auto markFits = [](const ui::ReportList& list) {
    const int margin = 2 * list.style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 2;
    return list.fontMetrics().horizontalAdvance(QStringLiteral("remote")) + margin <=
           list.columnWidth(DeviceListPane::kSubnetColumn);
  };
  {
    Sheet s;
    ui::PropertyPage& page = s.Show(0);
    auto* tx = ui::item<ui::ReportList>(&page, CLumetraDlg::kIdTxList);
    auto* rx = ui::item<ui::ReportList>(&page, CLumetraDlg::kIdRxList);
    ASSERT_NE(tx, nullptr);
    ASSERT_NE(rx, nullptr);
    EXPECT_FALSE(subnetShown(*tx));
    EXPECT_FALSE(subnetShown(*rx));
    // A receiver found outside the subnet.
    rx->Rows().InsertRow(0, {QStringLiteral("7"), QStringLiteral("Far Rx 1"), QStringLiteral("3"),
                             QStringLiteral("00:11:22:33:44:55"), QStringLiteral("10.9.1.20"),
                             QStringLiteral("remote")});
    QApplication::processEvents();
    EXPECT_TRUE(subnetShown(*rx));
    EXPECT_TRUE(markFits(*rx));
    EXPECT_FALSE(subnetShown(*tx));
    ExpectHeadersFit(*rx);
    // Sorted by the channel: that header holds the sort mark too.
    rx->horizontalHeader()->setSortIndicator(2, Qt::DescendingOrder);
    QApplication::processEvents();
    ExpectHeadersFit(*rx);
    rx->DeleteAllItems();
    QApplication::processEvents();
    EXPECT_FALSE(subnetShown(*rx)) << "emptied, the list has no device outside the subnet";
  }
  SetSubnetSettings({{*ParseSubnet("10.9.1.0/24", nullptr)}, 800});
  {
    Sheet s;
    ui::PropertyPage& page = s.Show(0);
    for (const int id : {CLumetraDlg::kIdTxList, CLumetraDlg::kIdRxList}) {
      auto* list = ui::item<ui::ReportList>(&page, id);
      ASSERT_NE(list, nullptr);
      EXPECT_TRUE(subnetShown(*list)) << id;
      EXPECT_TRUE(markFits(*list)) << id;
      ExpectHeadersFit(*list);
    }
  }
  SetSubnetSettings({});
}

// Ranges put in force through the scan page's Subnets dialog show the Subnet column at once.
TEST(SheetLayoutTest, RangesFromTheSubnetsDialogShowTheSubnetColumn) {
  const TempFolder folder;
  ::setenv("XDG_CONFIG_HOME", folder.path().c_str(), 1);
  SetSubnetSettings({});
  {
    Sheet s;
    ui::PropertyPage& page = s.Show(0);
    auto* rx = ui::item<ui::ReportList>(&page, CLumetraDlg::kIdRxList);
    ASSERT_NE(rx, nullptr);
    ASSERT_TRUE(rx->isColumnHidden(DeviceListPane::kSubnetColumn));
    ui::DialogScript script;
    script.Then([](QDialog& d) {
      ui::item<QPlainTextEdit>(&d, SubnetsDialog::kIdRanges)->setPlainText("10.9.1.0/24");
      ui::ClickButton(d, ui::kIdOk);
    });
    ui::item<QPushButton>(&page, CLumetraDlg::kIdSubnets)->click();
    EXPECT_TRUE(script.Finished());
    ASSERT_EQ(ActiveSubnetSettings().ranges.size(), 1u);
    for (const int id : {CLumetraDlg::kIdTxList, CLumetraDlg::kIdRxList}) {
      auto* list = ui::item<ui::ReportList>(&page, id);
      EXPECT_FALSE(list->isColumnHidden(DeviceListPane::kSubnetColumn)) << id;
      EXPECT_GT(list->columnWidth(DeviceListPane::kSubnetColumn), 0) << id;
      ExpectHeadersFit(*list);
    }
  }
  SetSubnetSettings({});
  ::unsetenv("XDG_CONFIG_HOME");
}

TEST(SheetLayoutTest, SubnetsDialogFits) {
  SubnetsDialog dialog;
  dialog.EnsureCreated();
  dialog.show();
  ExpectTextsFit(dialog);
  ExpectNoOverlap(dialog);
}

}  // namespace
}  // namespace lumetra::testing
