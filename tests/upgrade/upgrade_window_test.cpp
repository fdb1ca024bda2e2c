// The upgrade dialog under a real X server (Xvfb), as an operator meets it: the dialog runs
// modally over its owner window, and every box it opens on the way (the question before the
// upgrade, the result) must take the keys pressed in it. Keys go through the X server
// (xdotool) when it is installed, else through Qt's window-system path; both are dropped for a
// window that a modal window blocks, which the offscreen tests, answering boxes from inside
// their loops, cannot see.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <functional>
#include <memory>
#include <string>

#include "console/tx_upgrade_dialog.h"
#include "support/sim_network.h"
#include "support/x_display.h"
#include "ui/controls.h"
#include "ui/dialog_script.h"
#include "ui/gui_test_support.h"
#include "upgrade/firmware_transfer.h"

namespace lumetra::testing {
namespace {

std::unique_ptr<XDisplay>& Display() {
  static std::unique_ptr<XDisplay> display;
  return display;
}
std::string& NoDisplayReason() {
  static std::string why;
  return why;
}

using Tx = CTxUpgradeDialog;

// Presses `key` in `dialog` once it is the active modal window, through the window system.
// What it pressed is counted in `pressed`.
void PressWhenActive(QDialog& dialog, Qt::Key key, const char* xdotoolKey, int& pressed) {
  QPointer<QDialog> target(&dialog);
  auto* timer = ui::MakeChild<QTimer>(&dialog);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [target, timer, key, xdotoolKey, &pressed] {
    if (!target || QApplication::activeModalWidget() != target) return;
    if (!target->isActiveWindow()) {
      // Without a window manager nobody gives the focus back to a window when the box over it
      // closes: ask for it, as a window manager would give it.
      target->activateWindow();
      return;
    }
    timer->stop();
    ++pressed;
    static const std::string xdotool = FindProgram("xdotool");
    if (!xdotool.empty()) {
      EXPECT_EQ(RunProgram({xdotool, "key", "--clearmodifiers", xdotoolKey}), 0);
    } else {
      QTest::keyClick(target->windowHandle(), key);
    }
  });
  timer->start();
}

class UpgradeWindowTest : public SmallNetworkTest {
 protected:
  void SetUp() override {
    if (!Display()) {
      if (FindProgram("Xvfb").empty()) GTEST_SKIP() << NoDisplayReason();
      FAIL() << "no X display: " << NoDisplayReason();
    }
    SmallNetworkTest::SetUp();
  }
};

// Choose an image, confirm with Enter in the question, let the upgrade run to its result, close
// the result box with Enter and the dialog with Escape. A box that does not take the keys
// leaves the worker waiting and the dialog refusing to close: the guard then closes everything
// and the test fails.
TEST_F(UpgradeWindowTest, ResultBoxAndDialogCloseWithKeys) {
  const std::string path = WriteFile("window.pkg", Bytes(20000, 0x5A));
  QWidget owner;  // the setup page the dialog belongs to
  owner.setWindowTitle(QStringLiteral("Tx Setup Page"));
  owner.resize(400, 300);
  owner.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));

  Tx dialog(&owner);
  dialog.setTargetIp(Sim().Device(0).address);
  dialog.setTargetName(QStringLiteral("Window test"));
  dialog.setMonitorInterval(std::chrono::milliseconds(10));

  int pressed = 0;
  QString question;
  QString result;
  ui::DialogScript script;
  script
      .Then([&](QDialog& d) {
        EXPECT_TRUE(ui::ClickButton(d, Tx::kIdChooseTx));
        EXPECT_TRUE(ui::ClickButton(d, Tx::kIdUpgradeTx));  // the question runs in here
        // Escape closes the dialog once the upgrade has ended; while it runs the dialog stays.
        auto* closer = ui::MakeChild<QTimer>(&d);
        closer->setInterval(10);
        QObject::connect(closer, &QTimer::timeout, [&dialog, &pressed, closer] {
          if (dialog.IsUpgradeRunning()) return;
          closer->stop();
          PressWhenActive(dialog, Qt::Key_Escape, "Escape", pressed);
        });
        closer->start();
      })
      .Then([&](QDialog& d) {
        auto* files = qobject_cast<QFileDialog*>(&d);
        ASSERT_NE(files, nullptr);
        files->selectFile(QString::fromStdString(path));
        d.accept();
      })
      .Then([&](QDialog& d) {
        question = qobject_cast<QMessageBox*>(&d) ? qobject_cast<QMessageBox*>(&d)->text() : "";
        PressWhenActive(d, Qt::Key_Return, "Return", pressed);  // Yes is the default button
      })
      .Then([&](QDialog& d) {
        result = qobject_cast<QMessageBox*>(&d) ? qobject_cast<QMessageBox*>(&d)->text() : "";
        PressWhenActive(d, Qt::Key_Return, "Return", pressed);
      });

  // Only a broken test or a box that takes no input gets here: everything is closed, so that
  // the modal runs end and the failure is reported.
  bool guardFired = false;
  QTimer guard;
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [&] {
    guardFired = true;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* box = qobject_cast<QMessageBox*>(w); box != nullptr && box->isVisible()) {
        box->done(QMessageBox::Cancel);
      }
    }
    dialog.done(ui::kIdCancel);
  });
  guard.start(std::chrono::duration_cast<std::chrono::milliseconds>(HangGuard()));

  EXPECT_EQ(dialog.DoModal(), ui::kIdCancel);
  EXPECT_FALSE(guardFired) << "a box or the dialog did not take the keys pressed in it";
  // The last box closed through the window system: wait for the monitor to end with it.
  EXPECT_TRUE(PumpUntil([&] { return !dialog.IsUpgradeRunning(); }));
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(script.Unexpected(), 0);
  EXPECT_EQ(pressed, 3);
  EXPECT_TRUE(question.contains(QStringLiteral("Window test"))) << question.toStdString();
  EXPECT_EQ(result, QStringLiteral("Firmware Upgrade Is Success!"));
  EXPECT_EQ(Sim().Device(0).upgrade.image, Bytes(20000, 0x5A));
  EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace lumetra::testing

// Starts the X server before the application: Qt picks its platform once.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  auto& display = lumetra::testing::Display();
  display = lumetra::testing::XDisplay::Start(&lumetra::testing::NoDisplayReason());
  if (display) {
    ::setenv("DISPLAY", display->Name().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  }
  int result = 0;
  {
    QApplication app(argc, argv);
    result = RUN_ALL_TESTS();
  }
  display.reset();
  return result;
}
