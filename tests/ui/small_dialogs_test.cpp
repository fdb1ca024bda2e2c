/*
 * Runs the message, confirmation, name and About dialogs modally and checks their texts, fonts and
 * results. Since a modal run blocks its caller, what the user would do is queued in a DialogScript
 * first and carried out from inside the run; RunAnswered wraps this for a dialog that needs a
 * single step. The ways to answer are kept as function values, so one table can try button, key
 * and close box on a dialog. The name tests also read getName after the run, to see which text the
 * dialog kept.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <functional>

#include "console/about_command.h"
#include "console/about_dlg.h"
#include "console/change_name_dialog.h"
#include "console/message_font.h"
#include "console/ok_cancel_dialog.h"
#include "console/ok_dialog.h"
#include "support/log_capture.h"
#include "ui/controls.h"
#include "ui/dialog_script.h"
#include "ui/gui_test_support.h"

namespace lumetra {
namespace {

using ui::ClickButton;
using ui::DialogScript;
using ui::item;
using ui::kIdCancel;
using ui::kIdOk;

using Answer = std::function<void(QDialog&)>;

const Answer kClickOk = [](QDialog& d) { ClickButton(d, kIdOk); };
const Answer kClickCancel = [](QDialog& d) { ClickButton(d, kIdCancel); };
// Sent to the dialog and not to a button, so the dialog itself has to turn the key into its
// default answer.
const Answer kEnter = [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Return); };
const Answer kEscape = [](QDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); };
const Answer kCloseBox = [](QDialog& d) { d.close(); };

// The answer must close the dialog, or DoModal does not return. The script check catches a dialog
// that never opened and so never took its step.
template <class Dialog>
int RunAnswered(Dialog& dialog, const Answer& answer) {
  DialogScript script;
  script.Then(answer);
  const int result = dialog.DoModal();
  EXPECT_TRUE(script.Finished());
  return result;
}

TEST(MessageFontTest, CellHeightIs23WhateverTheBaseFont) {
  for (const int points : {6, 8, 14, 30}) {
    QFont base(QStringLiteral("DejaVu Sans"));
    base.setPointSize(points);
    // Only the 14 point base is bold, so the comparison of bold below sees both values.
    base.setBold(points == 14);
    const QFont large = MakeMessageFont(base);
    const int height = QFontMetrics(large).height();
    // The height is ascent plus descent, so the limit applies to the whole text line and not to
    // the pixel size that was set.
    EXPECT_LE(height, kMessageFontCellHeight) << points;
    // The largest size that fits: one pixel more would pass 23.
    QFont bigger = large;
    bigger.setPixelSize(large.pixelSize() + 1);
    EXPECT_GT(QFontMetrics(bigger).height(), kMessageFontCellHeight) << points;
    EXPECT_EQ(large.family(), base.family());
    EXPECT_EQ(large.bold(), base.bold());
  }
}

TEST(OkDialogTest, ShowsCaptionAndMessageInTheLargeFont) {
  OK okMessage;
  okMessage.setTitle(QStringLiteral("warning"));
  okMessage.setMessage(QStringLiteral("Update Success!"));
  const int result = RunAnswered(okMessage, [](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("warning"));
    auto* message = item<QLabel>(&d, OK::kIdMessage);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), QStringLiteral("Update Success!"));
    // The alignment may hold a vertical flag too, so the horizontal one is tested by itself.
    EXPECT_TRUE(message->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(message->font(), MakeMessageFont(d.font()));
    EXPECT_EQ(item(&d, kIdCancel), nullptr);
    ClickButton(d, kIdOk);
  });
  EXPECT_EQ(result, kIdOk);
}

// This dialog has no Cancel button, yet Escape and the close box give kIdCancel, so a caller can
// tell them from OK.
TEST(OkDialogTest, Results) {
  const struct {
    const char* what;
    Answer answer;
    int result;
  } cases[] = {
      {"OK", kClickOk, kIdOk},
      {"Enter", kEnter, kIdOk},
      {"Escape", kEscape, kIdCancel},
      {"close box", kCloseBox, kIdCancel},
  };
  for (const auto& c : cases) {
    OK okMessage;
    EXPECT_EQ(RunAnswered(okMessage, c.answer), c.result) << c.what;
  }
}

TEST(OkCancelDialogTest, Results) {
  const struct {
    const char* what;
    Answer answer;
    int result;
  } cases[] = {
      {"OK", kClickOk, kIdOk},
      {"Enter", kEnter, kIdOk},
      {"Cancel", kClickCancel, kIdCancel},
      {"Escape", kEscape, kIdCancel},
      {"close box", kCloseBox, kIdCancel},
  };
  for (const auto& c : cases) {
    OKCANCLE okCancleMessage;
    okCancleMessage.setTitle(QStringLiteral("warning"));
    okCancleMessage.setMessage(QStringLiteral("are you sure Factory Reset"));
    EXPECT_EQ(RunAnswered(okCancleMessage,
                          [&c](QDialog& d) {
                            EXPECT_EQ(d.windowTitle(), QStringLiteral("warning"));
                            EXPECT_EQ(item<QLabel>(&d, OKCANCLE::kIdMessage)->text(),
                                      QStringLiteral("are you sure Factory Reset"));
                            // Comes last because it closes the dialog whose texts are read above.
                            c.answer(d);
                          }),
              c.result)
        << c.what;
  }
}

// Callers use the result unchecked, so d must be the name dialog and not the warning it opens.
QLineEdit* NameEdit(QDialog& d) {
  return item<QLineEdit>(&d, IPTV_CHANGE_NAME::kIdName);
}

TEST(ChangeNameDialogTest, OpensWithThePresetNameSelectedAndTypingReplacesIt) {
  IPTV_CHANGE_NAME dialog;
  dialog.setName(QStringLiteral("Lobby TX"));
  const int result = RunAnswered(dialog, [](QDialog& d) {
    QLineEdit* edit = NameEdit(d);
    EXPECT_EQ(edit->text(), QStringLiteral("Lobby TX"));
    EXPECT_EQ(edit->selectedText(), QStringLiteral("Lobby TX"));
    EXPECT_EQ(edit->font(), MakeMessageFont(d.font()));
    // The edit is not cleared first: only the selected preset makes the typing replace "Lobby TX"
    // instead of adding to it.
    QTest::keyClicks(edit, QStringLiteral("Hall"));
    EXPECT_EQ(edit->text(), QStringLiteral("Hall"));
    QTest::keyClick(edit, Qt::Key_Return);
  });
  EXPECT_EQ(result, kIdOk);
  EXPECT_EQ(dialog.getName(), QStringLiteral("Hall"));
}

TEST(ChangeNameDialogTest, RefusesAnEmptyNameAndStaysOpen) {
  testing::LogCapture log;
  IPTV_CHANGE_NAME dialog;
  dialog.setName(QStringLiteral("Old"));
  DialogScript script;
  bool stayedOpen = false;
  script
      .Then([&](QDialog& d) {
        NameEdit(d)->clear();
        ClickButton(d, kIdOk);  // opens the warning (next step), then returns here
        // Reached when the second step has closed the warning; false would mean that the refused
        // OK had closed the name dialog as well.
        stayedOpen = d.isVisible();
        QTest::keyClicks(NameEdit(d), QStringLiteral("Stage Rx"));
        ClickButton(d, kIdOk);
      })
      .Then([](QDialog& warning) {
        EXPECT_EQ(warning.windowTitle(), QStringLiteral("warning"));
        EXPECT_EQ(item<QLabel>(&warning, OK::kIdMessage)->text(),
                  QStringLiteral("name is null!!!!!"));
        ClickButton(warning, kIdOk);
      });
  EXPECT_EQ(dialog.DoModal(), kIdOk);
  EXPECT_TRUE(stayedOpen);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(script.Unexpected(), 0);
  EXPECT_EQ(dialog.getName(), QStringLiteral("Stage Rx"));
  // OK is clicked twice but only the first click finds the edit empty, so this line is logged once
  // and the accepted name once after it.
  EXPECT_EQ(log.Count("name is null!!!!!\n"), 1);
  EXPECT_TRUE(log.Contains("---name is Stage Rx !!!!!---\n"));
}

TEST(ChangeNameDialogTest, CancelKeepsThePresetName) {
  IPTV_CHANGE_NAME dialog;
  dialog.setName(QStringLiteral("Old"));
  const int result = RunAnswered(dialog, [](QDialog& d) {
    // The preset is selected, so the edit now reads "New"; Cancel must not carry that over into
    // the name.
    QTest::keyClicks(NameEdit(d), QStringLiteral("New"));
    ClickButton(d, kIdCancel);
  });
  EXPECT_EQ(result, kIdCancel);
  EXPECT_EQ(dialog.getName(), QStringLiteral("Old"));
}

TEST(ChangeNameDialogTest, TakesAtMost32Characters) {
  IPTV_CHANGE_NAME dialog;
  // These 40 characters take 80 bytes in UTF-8. The first 32, or 64 bytes, must be kept; a limit
  // of 32 bytes would stop after 16.
  const QString typed = QString(40, QChar(u'\u00e9'));  // 2 UTF-8 bytes each: counted as 1
  RunAnswered(dialog, [&](QDialog& d) {
    // Typed key by key, so the limit has to hold while the text grows: the last 8 characters find
    // the edit full.
    lumetra::testing::TypeText(NameEdit(d), typed);
    EXPECT_EQ(NameEdit(d)->text().size(), IPTV_CHANGE_NAME::kMaxNameChars);
    ClickButton(d, kIdOk);
  });
  EXPECT_EQ(dialog.getName(), typed.left(32));
}

TEST(AboutTest, ContextMenuItemOpensTheAboutBox) {
  QWidget page;
  AddAboutCommand(&page);
  const QList<QAction*> actions = page.actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_TRUE(actions[0]->isSeparator());
  EXPECT_EQ(actions[1]->text(), QStringLiteral("&About Lumetra..."));
  EXPECT_EQ(ui::ControlId(actions[1]), kIdmAboutBox);
  // With this policy Qt builds the context menu from the widget's own actions in list order, so
  // the separator comes just above the About item.
  EXPECT_EQ(page.contextMenuPolicy(), Qt::ActionsContextMenu);

  DialogScript script;
  script.Then([](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("About Lumetra"));
    auto* icon = item<QLabel>(&d, CAboutDlg::kIdIcon);
    ASSERT_NE(icon, nullptr);
    // A null pixmap would mean that the icon could not be loaded, although its label exists.
    EXPECT_FALSE(icon->pixmap().isNull());
    QStringList texts;
    // The version texts are looked up among all labels, so the check does not depend on their ids
    // or order.
    for (QLabel* label : d.findChildren<QLabel*>()) texts << label->text();
    EXPECT_TRUE(texts.contains(QStringLiteral("Lumetra, Version 2.0")));
    EXPECT_TRUE(texts.contains(CAboutDlg::VersionLine()));
    ClickButton(d, kIdOk);
  });
  // Blocks until the About box has closed, so the script can be checked right after it.
  actions[1]->trigger();
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(script.Unexpected(), 0);
}

}  // namespace
}  // namespace lumetra
