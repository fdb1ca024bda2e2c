/*
 * Drives CHexEdit with key events and a menu paste and compares its text after each step, first as
 * a bare widget and then inside a modal dialog. Typing is filtered to hex digits, while a paste
 * from the context menu goes in as it stands. MacDialog swaps the control into a dialog template,
 * to show that the filter still works there and that Enter gets past the edit to the default
 * button.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QTest>
#include <memory>

#include "console/hex_edit.h"
#include "ui/controls.h"
#include "ui/dialog.h"
#include "ui/dialog_script.h"
#include "ui/gui_test_support.h"

namespace lumetra {
namespace {

class HexEditTest : public ::testing::Test {
 protected:
  CHexEdit edit_;
};

TEST_F(HexEditTest, TypedCharactersOutsideTheMaskAreDropped) {
  // Of these four keys x and G are dropped, which leaves 01.
  QTest::keyClicks(&edit_, QStringLiteral("0x1G"));
  EXPECT_EQ(edit_.text(), QStringLiteral("01"));
  QTest::keyClicks(&edit_, QStringLiteral("aF9 -z"));
  EXPECT_EQ(edit_.text(), QStringLiteral("01aF9"));  // lower case stays lower case
}

TEST_F(HexEditTest, BackspaceDoesNothingWhileDeleteAndArrowsWork) {
  QTest::keyClicks(&edit_, QStringLiteral("ABC"));
  QTest::keyClick(&edit_, Qt::Key_Backspace);
  EXPECT_EQ(edit_.text(), QStringLiteral("ABC"));
  QTest::keyClick(&edit_, Qt::Key_Home);
  QTest::keyClick(&edit_, Qt::Key_Delete);
  EXPECT_EQ(edit_.text(), QStringLiteral("BC"));
  QTest::keyClick(&edit_, Qt::Key_Right);
  // After Delete the cursor stands before B; Right moves it between B and C, where the d goes in.
  QTest::keyClicks(&edit_, QStringLiteral("d"));
  EXPECT_EQ(edit_.text(), QStringLiteral("BdC"));
}

TEST_F(HexEditTest, ClipboardShortcutsDoNothingButTheContextMenuPastesUnfiltered) {
  QGuiApplication::clipboard()->setText(QStringLiteral("zz:99"));
  QTest::keyClicks(&edit_, QStringLiteral("12"));
  QTest::keyClick(&edit_, Qt::Key_V, Qt::ControlModifier);
  QTest::keyClick(&edit_, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(&edit_, Qt::Key_X, Qt::ControlModifier);
  // Ctrl+V would have added zz:99, and Ctrl+A with Ctrl+X would have emptied the edit.
  EXPECT_EQ(edit_.text(), QStringLiteral("12"));

  std::unique_ptr<QMenu> menu(edit_.createStandardContextMenu());
  QAction* paste = nullptr;
  for (QAction* action : menu->actions()) {
    // Matched by its start, as Qt may append the shortcut to the text.
    if (action->text().startsWith(QStringLiteral("&Paste"))) paste = action;
  }
  ASSERT_NE(paste, nullptr);
  ASSERT_TRUE(paste->isEnabled());
  paste->trigger();
  EXPECT_EQ(edit_.text(), QStringLiteral("12zz:99"));
}

// A dialog with a CHexEdit in place of a plain edit box, as the setup pages have it.
class MacDialog : public ui::Dialog {
 public:
  MacDialog() : ui::Dialog(Template()) {}

 protected:
  QWidget* CreateControl(const ui::ControlTemplate& c, QWidget* parent) override {
    // Null leaves a control, here the OK button, to ui::Dialog.
    return c.id == 1066 ? ui::MakeChild<CHexEdit>(parent) : nullptr;
  }

 private:
  static ui::DialogTemplate Template() {
    ui::DialogTemplate t;
    t.title = QStringLiteral("Mac");
    t.w = 150;
    t.h = 60;
    t.controls = {{ui::kIdOk, ui::ControlKind::kDefButton, QStringLiteral("OK"), 10, 40, 50, 14},
                  {1066, ui::ControlKind::kEdit, QString(), 10, 10, 132, 12}};
    return t;
  }
};

TEST(HexEditInDialogTest, FiltersTypingAndLetsEnterReachTheDialog) {
  MacDialog dialog;
  ui::DialogScript script;
  script.Then([](QDialog& d) {
    auto* edit = ui::item<CHexEdit>(&d, 1066);
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, QStringLiteral("00:11:22"));
    EXPECT_EQ(edit->text(), QStringLiteral("001122"));
    // Nothing else in this step closes the dialog, so DoModal returns kIdOk only if the edit
    // passes Return on.
    QTest::keyClick(edit, Qt::Key_Return);
  });
  EXPECT_EQ(dialog.DoModal(), ui::kIdOk);
  EXPECT_TRUE(script.Finished());
}

}  // namespace
}  // namespace lumetra
