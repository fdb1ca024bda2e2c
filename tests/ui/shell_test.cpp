#include <gtest/gtest.h>

#include <QAction>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <functional>

#include "console/lumetra_app.h"
#include "console/my_property_sheet.h"
#include "console/placeholder_page.h"
#include "link/link.h"
#include "support/temp_folder.h"
#include "ui/controls.h"
#include "ui/dialog_script.h"
#include "ui/gui_test_support.h"

namespace lumetra {
namespace {

using ui::item;

const ConsoleOptions kLoopback{LocalAddress{{127, 0, 0, 1}, {255, 0, 0, 0}}};

// The height of a sheet with the standard buttons and the same two pages.
int StandardSheetHeight() {
  PlaceholderPage scan(QStringLiteral("Device Scan Page"), 487, 292, false);
  PlaceholderPage mode(QStringLiteral("Pre edit mode"), 487, 292, false);
  ui::PropertySheet standard(QStringLiteral("standard"));
  standard.AddPage(&scan);
  standard.AddPage(&mode);
  // Builds the sheet without a modal run, so its height can be read and no script is needed.
  standard.EnsureCreated();
  return standard.height();
}

class ConsoleShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetLinkStateForTests();
    // Start-up reads the activity record: the test's own folder, never the account's.
    ::setenv("XDG_STATE_HOME", folder_.path().c_str(), 1);
  }
  void TearDown() override {
    ResetLinkStateForTests();
    ::unsetenv("XDG_STATE_HOME");
  }

  testing::TempFolder folder_;
};

TEST_F(ConsoleShellTest, SheetShowsTitleTabsAndNoStandardButtons) {
  const int standardHeight = StandardSheetHeight();
  ui::DialogScript script;
  script
      .Then([&](QDialog& dialog) {
        auto* sheet = dynamic_cast<CMyPropertySheet*>(&dialog);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->windowTitle(), QStringLiteral("Corvane Control Center"));
        ASSERT_EQ(sheet->Tabs()->count(), 4);
        EXPECT_EQ(sheet->Tabs()->tabText(0), QStringLiteral("Device Scan Page"));
        EXPECT_EQ(sheet->Tabs()->tabText(1), QStringLiteral("Pre edit mode"));
        EXPECT_EQ(sheet->Tabs()->tabText(2), QStringLiteral("Routing"));
        EXPECT_EQ(sheet->Tabs()->tabText(3), QStringLiteral("Activity"));
        EXPECT_EQ(sheet->Tabs()->currentIndex(), 0);
        for (const int id :
             {ui::kIdOk, ui::kIdCancel, ui::PropertySheet::kIdApply, ui::PropertySheet::kIdHelp}) {
          auto* button = item<QPushButton>(sheet, id);
          ASSERT_NE(button, nullptr) << id;
          EXPECT_FALSE(button->isVisible()) << id;
        }
        const int buttonHeight = item(sheet, ui::kIdCancel)->height();
        EXPECT_GT(buttonHeight, 0);
        EXPECT_EQ(sheet->height(), standardHeight - buttonHeight);

        // The link runs during the modal run, on the address of the command line.
        EXPECT_TRUE(LinkIsOpen());
        EXPECT_EQ(LinkLocalIp(), (Ipv4{127, 0, 0, 1}));
        EXPECT_EQ(LinkBroadcastIp(), (Ipv4{127, 255, 255, 255}));

        // The About item sits in the scan page's context menu.
        QAction* about = sheet->Page(0)->findChild<QAction*>(ui::ControlName(0x0010));
        ASSERT_NE(about, nullptr);
        EXPECT_EQ(about->text(), QStringLiteral("&About Lumetra..."));
        about->trigger();  // the About box takes the next step

        // Enter with the OK button hidden leaves the sheet open; the close box ends it.
        QTest::keyClick(sheet, Qt::Key_Return);
        EXPECT_TRUE(sheet->isVisible());
        sheet->close();
      })
      .Then([](QDialog& about) {
        EXPECT_EQ(about.windowTitle(), QStringLiteral("About Lumetra"));
        ui::ClickButton(about, ui::kIdOk);
      });
  CLumetraApp app(kLoopback);
  EXPECT_FALSE(app.InitInstance());
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(script.Unexpected(), 0);
}

TEST_F(ConsoleShellTest, LinkIsShutDownOnlyWhenTheSheetClosesWithCancel) {
  const struct {
    const char* how;
    std::function<void(ui::PropertySheet&)> end;
    // Expected once InitInstance has returned: the close box counts as Cancel and shuts the link
    // down, a result of OK leaves it open.
    bool linkOpenAfter;
  } cases[] = {
      {"close box", [](ui::PropertySheet& s) { s.close(); }, false},
      // Escape would lose every unsent edit: it does nothing, only the close box closes.
      {"Escape, then the close box",
       [](ui::PropertySheet& s) {
         QTest::keyClick(&s, Qt::Key_Escape);
         // Tried on the page as well as on the sheet, since either may be the one to receive the
         // key.
         QTest::keyClick(s.Tabs()->currentWidget(), Qt::Key_Escape);
         EXPECT_TRUE(s.isVisible());
         s.close();
       },
       false},
      {"result OK", [](ui::PropertySheet& s) { s.EndDialog(ui::kIdOk); }, true},
  };
  for (const auto& c : cases) {
    // Without this, a link left open by one case could pass for the result of the next.
    ResetLinkStateForTests();
    ui::DialogScript script;
    script.Then([&c](QDialog& d) { c.end(dynamic_cast<ui::PropertySheet&>(d)); });
    CLumetraApp app(kLoopback);
    app.InitInstance();
    EXPECT_TRUE(script.Finished()) << c.how;
    EXPECT_EQ(LinkIsOpen(), c.linkOpenAfter) << c.how;
    // A socket number of 0 or more means open, so both reply sockets must agree with the link
    // flag.
    EXPECT_EQ(LinkUdpReplySocket() >= 0, c.linkOpenAfter) << c.how;
    EXPECT_EQ(LinkTcpReplySocket() >= 0, c.linkOpenAfter) << c.how;
  }
}

}  // namespace
}  // namespace lumetra
