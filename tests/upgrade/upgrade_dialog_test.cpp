// The upgrade dialogs against simulated devices: real widgets offscreen, driven by control id,
// with the file dialog and the message boxes answered from inside their own loops. The monitor
// ticks every 10 ms instead of 500 ms.
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/activity_record.h"
#include "console/rx_upgrade_dialog.h"
#include "console/tx_upgrade_dialog.h"
#include "protocol/codec.h"
#include "support/sim_network.h"
#include "ui/controls.h"
#include "ui/dialog_script.h"
#include "ui/gui_test_support.h"
#include "upgrade/firmware_transfer.h"

namespace lumetra::testing {
namespace {

using Tx = CTxUpgradeDialog;
using Rx = CRxUpgradeDialog;

constexpr auto kTick = std::chrono::milliseconds(10);
constexpr size_t kTxDevice = 0;
constexpr size_t kRxDevice = 2;  // after the two transmitters

Bytes Image(size_t size) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return b;
}

// What the operator sees change: the label's texts (repeats left out) and the bar.
struct Watcher {
  QStringList labels;
  std::vector<int> values;
  int maximum = -1;

  void Attach(UpgradeDialog& d, int barId) {
    d.EnsureCreated();
    QObject::connect(&d, &UpgradeDialog::statusTextChanged, [this](const QString& t) {
      if (labels.isEmpty() || labels.back() != t) labels << t;
    });
    auto* bar = ui::item<QProgressBar>(&d, barId);
    QObject::connect(bar, &QProgressBar::valueChanged, [this, bar](int v) {
      values.push_back(v);
      maximum = bar->maximum();
    });
  }
};

class UpgradeDialogTest : public SmallNetworkTest {
 protected:
  size_t Chunks(size_t device, int32_t id = kCmdFirmwareChunk) {
    size_t n = 0;
    for (const auto& r : Sim().Requests()) n += r.device == device && r.commandId == id ? 1 : 0;
    return n;
  }

  // The file dialog that opens next takes `path`; its filters are checked.
  static ui::DialogScript::Step Choose(const std::string& path, const QStringList& filters) {
    return [path, filters](QDialog& d) {
      auto* files = qobject_cast<QFileDialog*>(&d);
      ASSERT_NE(files, nullptr);
      EXPECT_EQ(files->nameFilters(), filters);
      EXPECT_EQ(files->fileMode(), QFileDialog::ExistingFile);
      files->selectFile(QString::fromStdString(path));
      d.accept();
    };
  }

  // The message box that opens next: its title, text and icon are checked, then OK closes it.
  // It belongs to the upgrade dialog and is modal to it (a box that blocks nothing would itself
  // be blocked by the modal upgrade dialog and take no input).
  static ui::DialogScript::Step Box(const QString& title, const QString& text,
                                    QMessageBox::Icon icon) {
    return [title, text, icon](QDialog& d) {
      auto* box = qobject_cast<QMessageBox*>(&d);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->windowTitle(), title);
      EXPECT_EQ(box->text(), text);
      EXPECT_EQ(box->icon(), icon);
      EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
      EXPECT_NE(qobject_cast<UpgradeDialog*>(box->parentWidget()), nullptr);
      EXPECT_EQ(box->windowModality(), Qt::WindowModal);
      ui::ClickMessageBoxButton(d, QMessageBox::Ok);
    };
  }

  // The question before an upgrade: it names the device and the file with its size, and is
  // answered with `answer`.
  static ui::DialogScript::Step Confirm(const std::string& path, size_t size,
                                        QMessageBox::StandardButton answer = QMessageBox::Yes,
                                        const QString& device = QString()) {
    return [path, size, answer, device](QDialog& d) {
      auto* box = qobject_cast<QMessageBox*>(&d);
      ASSERT_NE(box, nullptr);
      EXPECT_EQ(box->icon(), QMessageBox::Question);
      EXPECT_EQ(box->standardButtons(), QMessageBox::Yes | QMessageBox::No);
      EXPECT_NE(qobject_cast<UpgradeDialog*>(box->parentWidget()), nullptr);
      const std::string text = box->text().toStdString();
      EXPECT_TRUE(box->text().contains(QString::fromStdString(path))) << text;
      EXPECT_TRUE(box->text().contains(QStringLiteral("\n%1 bytes").arg(size))) << text;
      if (!device.isEmpty()) {
        EXPECT_TRUE(box->text().contains(device)) << text;
      }
      ui::ClickMessageBoxButton(d, answer);
    };
  }

  // Chooses `path` with the "..." button `chooseId` of a dialog on screen.
  static void ChooseFile(UpgradeDialog& dialog, int chooseId, const std::string& path,
                         const QStringList& filters) {
    ui::DialogScript choose;
    choose.Then(Choose(path, filters));
    EXPECT_TRUE(ui::ClickButton(dialog, chooseId));
  }
};

const QStringList kTxFilters = {QStringLiteral("Tx FW Files (*.pkg)"),
                                QStringLiteral("All Files (*)")};
const QStringList kEncoderFilters = {QStringLiteral("Encoder FW Files (*.bin)"),
                                     QStringLiteral("All Files (*)")};

// A 10000-byte image to a transmitter, twice in one modal run: the bar spans the image, the
// label shows both chunks and the device upgrading, the result box says success, then the bar
// returns to 0 and the label is cleared. Replies come slowly enough for each state to last
// several ticks.
TEST_F(UpgradeDialogTest, TxUpgradeShowsProgressThenTheResult) {
  Sim().SetFaults(kTxDevice, {.delayMs = 100});
  const Bytes image = Image(10000);
  const std::string path = WriteFile("tx.pkg", image);
  Tx dialog;
  dialog.setTargetIp(Sim().Device(kTxDevice).address);
  dialog.setTargetName(QStringLiteral("Lobby encoder"));
  dialog.setMonitorInterval(kTick);
  const QString device =
      QStringLiteral("Lobby encoder (%1)")
          .arg(QString::fromStdString(FormatIpv4(Sim().Device(kTxDevice).address)));
  Watcher watcher;
  watcher.Attach(dialog, Tx::kIdProgress);

  const QString success = QStringLiteral("Firmware Upgrade Is Success!");
  ui::DialogScript script;
  script
      .Then([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Tx Upgrade"));
        EXPECT_FALSE(ui::item(&d, Tx::kIdUpgradeTx)->isEnabled());
        EXPECT_FALSE(ui::item(&d, Tx::kIdUpgradeEncoder)->isEnabled());
        EXPECT_TRUE(ui::ClickButton(d, Tx::kIdChooseTx));
        EXPECT_EQ(ui::item<QLineEdit>(&d, Tx::kIdTxPath)->text(), QString::fromStdString(path));
        EXPECT_TRUE(ui::item(&d, Tx::kIdUpgradeTx)->isEnabled());
        EXPECT_FALSE(ui::item(&d, Tx::kIdUpgradeEncoder)->isEnabled());
        // Typed text is not the chosen file.
        ui::item<QLineEdit>(&d, Tx::kIdTxPath)->setText(QStringLiteral("/elsewhere.pkg"));
        for (int round = 0; round < 2; ++round) {
          SCOPED_TRACE(round);
          watcher.labels.clear();
          watcher.values.clear();
          EXPECT_TRUE(ui::ClickButton(d, Tx::kIdUpgradeTx));
          EXPECT_TRUE(dialog.IsUpgradeRunning());
          EXPECT_TRUE(PumpUntil([&] { return !dialog.IsUpgradeRunning(); }));
          ASSERT_GE(watcher.labels.size(), 4);
          EXPECT_EQ(watcher.labels[0], QStringLiteral("Uploading - (0 Byte)"));
          EXPECT_EQ(watcher.labels[1], QStringLiteral("Uploading - (8192 Byte)"));
          // "Upgrading" with one more dot each tick, from none.
          for (qsizetype i = 2; i + 1 < watcher.labels.size(); ++i) {
            EXPECT_EQ(watcher.labels[i],
                      QStringLiteral("Upgrading") + QString((i - 2) % 10, QLatin1Char('.')));
          }
          EXPECT_EQ(watcher.labels.back(), QString());
          EXPECT_EQ(watcher.values.back(), 0);
          EXPECT_NE(std::find(watcher.values.begin(), watcher.values.end(), 8192),
                    watcher.values.end());
          EXPECT_EQ(Sim().Device(kTxDevice).upgrade.image, image);
          EXPECT_EQ(Sim().Device(kTxDevice).upgrade.firmwareType, 1);
        }
        d.reject();
      })
      .Then(Choose(path, kTxFilters))
      .Then(Confirm(path, image.size(), QMessageBox::Yes, device))
      .Then(Box(QStringLiteral("Upgrade Result"), success, QMessageBox::Information))
      .Then(Confirm(path, image.size(), QMessageBox::Yes, device))
      .Then(Box(QStringLiteral("Upgrade Result"), success, QMessageBox::Information));
  ActivityRecord::Console().Open({});
  EXPECT_EQ(dialog.DoModal(), ui::kIdCancel);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(script.Unexpected(), 0);
  EXPECT_EQ(watcher.maximum, 10000);
  // Each result is in the activity record (no scan ran: the device shows as its address).
  const auto& entries = ActivityRecord::Console().Log().Entries();
  ASSERT_EQ(entries.size(), 2u);
  for (const ActivityEntry& e : entries) {
    EXPECT_EQ(e.device, FormatIpv4(Sim().Device(kTxDevice).address));
    EXPECT_EQ(e.what, "firmware upgrade with tx.pkg");
    EXPECT_EQ(e.result, success.toStdString());
  }
}

TEST_F(UpgradeDialogTest, EncoderImageAloneEnablesOnlyItsButtonAndGoesAsType2) {
  const Bytes image = Image(100);
  const std::string path = WriteFile("encoder.bin", image);
  Tx dialog;
  dialog.setTargetIp(Sim().Device(kTxDevice).address);
  dialog.setMonitorInterval(kTick);
  dialog.show();
  ui::DialogScript script;
  script.Then(Choose(path, kEncoderFilters))
      .Then(Confirm(path, image.size()))
      .Then(Box(QStringLiteral("Upgrade Result"), QStringLiteral("Firmware Upgrade Is Success!"),
                QMessageBox::Information));
  EXPECT_TRUE(ui::ClickButton(dialog, Tx::kIdChooseEncoder));
  EXPECT_FALSE(ui::item(&dialog, Tx::kIdUpgradeTx)->isEnabled());
  EXPECT_TRUE(ui::ClickButton(dialog, Tx::kIdUpgradeEncoder));
  EXPECT_TRUE(PumpUntil([&] { return !dialog.IsUpgradeRunning(); }));
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(Sim().Device(kTxDevice).upgrade.firmwareType, 2);
  EXPECT_EQ(Sim().Device(kTxDevice).upgrade.image, image);
}

// Every final status of a receiver's upgrade ends in one "Upgrade Result" box, a code the
// dialog has no message for included; all in one dialog, one upgrade after the other.
TEST_F(UpgradeDialogTest, RxFinalStatusesEndInTheirResultBox) {
  const std::string path = WriteFile("rx.pkg", Image(3000));
  const struct {
    devsim::DeviceFaults faults;
    const char* text;
    QMessageBox::Icon icon;
  } cases[] = {
      {{}, "Firmware Upgrade Is Success!", QMessageBox::Information},
      {{.upgradeFails = true}, "Firmware Upgrade Is Failed!", QMessageBox::Critical},
      {{.replyIdOverride = 0xFFFE}, "Firmware Upload Is Failed!", QMessageBox::Critical},
      {{.statusAnswersBeforeSilence = 0}, "No Response From Target System!", QMessageBox::Critical},
      {{.refuseChunkIndex = 0, .refuseCode = 240}, "Invalid Firmware Type!", QMessageBox::Critical},
      {{.refuseChunkIndex = 0, .refuseCode = 241}, "Invalid Firmware Size!", QMessageBox::Critical},
      {{.refuseChunkIndex = 0, .refuseCode = 242}, "Wrong Upload Position!", QMessageBox::Critical},
      {{.refuseChunkIndex = 0, .refuseCode = 243}, "Invalid Write Size!", QMessageBox::Critical},
      {{.refuseChunkIndex = 0, .refuseCode = 255},
       "Target Device Memory Allocation Is Failed!",
       QMessageBox::Critical},
      // A refusal code without a message, and one that looks like "in progress".
      {{.refuseChunkIndex = 0, .refuseCode = 7},
       "Unknown Upgrade Result (code 7)",
       QMessageBox::Critical},
      {{.refuseChunkIndex = 0, .refuseCode = 1},
       "Unknown Upgrade Result (code 1)",
       QMessageBox::Critical},
  };
  // The device answers at once or not at all (the status query it leaves unanswered).
  const ::lumetra::testing::ScopedReplyTiming shortWait(::lumetra::testing::ShortReplyTiming());
  Rx dialog;
  dialog.setTargetIp(Sim().Device(kRxDevice).address);
  dialog.setMonitorInterval(kTick);
  dialog.show();
  ChooseFile(dialog, Rx::kIdChoose, path, kTxFilters);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Sim().SetFaults(kRxDevice, c.faults);
    ui::DialogScript script;
    script.Then(Confirm(path, 3000))
        .Then(Box(QStringLiteral("Upgrade Result"), QString::fromLatin1(c.text), c.icon));
    EXPECT_TRUE(ui::ClickButton(dialog, Rx::kIdUpgrade));
    EXPECT_TRUE(PumpUntil([&] { return !dialog.IsUpgradeRunning(); }));
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(script.Unexpected(), 0);
    EXPECT_EQ(ui::item<QProgressBar>(&dialog, Rx::kIdProgress)->value(), 0);
  }
}

// The file chosen is checked at once, and read again when the upgrade starts: an empty or
// unreadable image never starts an upgrade, and the operator is told why.
TEST_F(UpgradeDialogTest, UnusableImageDoesNotStart) {
  const std::string empty = WriteFile("empty.pkg", {});
  const std::string good = WriteFile("good.pkg", Image(100));
  Rx dialog;
  dialog.setTargetIp(Sim().Device(kRxDevice).address);
  dialog.setMonitorInterval(kTick);
  dialog.show();
  ui::DialogScript script;
  script.Then(Choose(empty, kTxFilters))
      .Then(Box(QStringLiteral("Rx Upgrade"),
                QStringLiteral("This file cannot be used as a firmware image: \"") +
                    QString::fromStdString(empty) + QStringLiteral("\" is empty"),
                QMessageBox::Warning))
      .Then(Choose(good, kTxFilters))
      .Then(Box(QStringLiteral("Rx Upgrade"),
                QStringLiteral("The upgrade did not start: \"") + QString::fromStdString(good) +
                    QStringLiteral("\" is empty"),
                QMessageBox::Warning));
  EXPECT_TRUE(ui::ClickButton(dialog, Rx::kIdChoose));
  EXPECT_FALSE(ui::item(&dialog, Rx::kIdUpgrade)->isEnabled());
  EXPECT_TRUE(ui::ClickButton(dialog, Rx::kIdChoose));
  ASSERT_TRUE(ui::item(&dialog, Rx::kIdUpgrade)->isEnabled());
  std::ofstream(good, std::ios::trunc).close();  // emptied after it was chosen
  EXPECT_TRUE(ui::ClickButton(dialog, Rx::kIdUpgrade));
  EXPECT_TRUE(PumpUntil([&] { return !dialog.IsUpgradeRunning(); }));
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(Sim().Requests().empty());
  EXPECT_EQ(ui::item<QLabel>(&dialog, Rx::kIdStatus)->text(), QString());
}

// While a transfer runs, a second press does nothing and closing is refused with a message;
// when the dialog is destroyed all the same, the transfer stops before its next chunk and both
// threads are gone before the dialog is.
TEST_F(UpgradeDialogTest, RunningUpgradeKeepsTheDialogAndStopsWithIt) {
  Sim().SetFaults(kTxDevice, {.delayMs = 100});
  const std::string path = WriteFile("big.pkg", Image(10 * 8192));
  auto dialog = std::make_unique<Tx>();
  dialog->setTargetIp(Sim().Device(kTxDevice).address);
  dialog->setMonitorInterval(kTick);
  dialog->show();
  ui::DialogScript script;
  script.Then(Choose(path, kTxFilters))
      .Then(Confirm(path, 10 * 8192))
      .Then(Box(QStringLiteral("Tx Upgrade"),
                QStringLiteral("A firmware upgrade is running. Press Stop to end it, or close "
                               "this window when the upgrade result has been shown."),
                QMessageBox::Warning));
  EXPECT_TRUE(ui::ClickButton(*dialog, Tx::kIdChooseTx));
  EXPECT_TRUE(ui::ClickButton(*dialog, Tx::kIdUpgradeTx));
  ASSERT_TRUE(PumpUntil([&] { return Chunks(kTxDevice) >= 1; }));
  EXPECT_TRUE(ui::ClickButton(*dialog, Tx::kIdUpgradeTx));  // ignored
  dialog->close();                                          // the close box: refused
  EXPECT_TRUE(dialog->isVisible());
  EXPECT_TRUE(dialog->IsUpgradeRunning());
  EXPECT_TRUE(script.Finished());

  dialog.reset();
  const size_t sent = Chunks(kTxDevice);
  EXPECT_LT(sent, 10u);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(Chunks(kTxDevice), sent) << "nothing is sent once the dialog is gone";
  EXPECT_EQ(Chunks(kTxDevice, kCmdUpgradeStatus), 0u);
  size_t starts = 0;  // chunks at position 0: one transfer only
  for (const auto& r : Sim().Requests()) {
    starts += r.commandId == kCmdFirmwareChunk && ReadU32(&r.value[5]) == 0 ? 1 : 0;
  }
  EXPECT_EQ(starts, 1u);
}

// "No" to the question before an upgrade sends nothing and leaves the dialog idle.
TEST_F(UpgradeDialogTest, NoToTheQuestionSendsNothing) {
  const std::string path = WriteFile("declined.pkg", Image(500));
  Rx dialog;
  dialog.setTargetIp(Sim().Device(kRxDevice).address);
  dialog.setMonitorInterval(kTick);
  dialog.show();
  ui::DialogScript script;
  script.Then(Choose(path, kTxFilters)).Then(Confirm(path, 500, QMessageBox::No));
  EXPECT_TRUE(ui::ClickButton(dialog, Rx::kIdChoose));
  EXPECT_TRUE(ui::ClickButton(dialog, Rx::kIdUpgrade));
  EXPECT_TRUE(script.Finished());
  EXPECT_FALSE(dialog.IsUpgradeRunning());
  EXPECT_FALSE(ui::item(&dialog, Rx::kIdStop)->isEnabled());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(Sim().Requests().empty());
}

// "Stop" is there while a transfer or its status watch runs: it ends the upgrade before the
// next chunk or status query, the result box says so, and the dialog closes afterwards. A
// device that reports "in progress" for ever is stopped the same way, or, left alone, given
// up at the watch limit.
TEST_F(UpgradeDialogTest, StopEndsTheUpgradeAndTheDialogCloses) {
  enum class When { kDuringChunks, kDuringWatch, kWatchLimit };
  const struct {
    const char* what;
    When when;
    devsim::DeviceFaults faults;
    const char* result;
  } cases[] = {
      {"stopped while chunks go",
       When::kDuringChunks,
       {.delayMs = 100},
       "Firmware Upgrade Is Stopped!"},
      {"stopped while a device reports in progress for ever",
       When::kDuringWatch,
       {.upgradeNeverEnds = true},
       "Firmware Upgrade Is Stopped!"},
      {"a device in progress for ever is given up at the limit",
       When::kWatchLimit,
       {.upgradeNeverEnds = true},
       "Firmware Upgrade Did Not Finish In Time!"},
  };
  const std::string path = WriteFile("stop.pkg", Image(10 * 8192));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Sim().ClearRequests();
    Sim().SetFaults(kTxDevice, c.faults);
    Tx dialog;
    dialog.setTargetIp(Sim().Device(kTxDevice).address);
    dialog.setMonitorInterval(kTick);
    dialog.setWatchLimit(c.when == When::kWatchLimit ? std::chrono::milliseconds(300)
                                                     : std::chrono::minutes(10));
    dialog.show();
    auto* stop = ui::item<QPushButton>(&dialog, Tx::kIdStop);
    ASSERT_NE(stop, nullptr) << "the upgrade dialog has no Stop button";
    EXPECT_EQ(stop->text(), QStringLiteral("Stop"));
    EXPECT_FALSE(stop->isEnabled());
    ui::DialogScript script;
    script.Then(Choose(path, kTxFilters))
        .Then(Confirm(path, 10 * 8192))
        .Then(Box(QStringLiteral("Upgrade Result"), QString::fromLatin1(c.result),
                  QMessageBox::Critical));
    EXPECT_TRUE(ui::ClickButton(dialog, Tx::kIdChooseTx));
    EXPECT_TRUE(ui::ClickButton(dialog, Tx::kIdUpgradeTx));
    EXPECT_TRUE(stop->isEnabled());
    if (c.when == When::kDuringChunks) {
      ASSERT_TRUE(PumpUntil([&] { return Chunks(kTxDevice) >= 1; }));
    } else {
      ASSERT_TRUE(PumpUntil([&] { return Chunks(kTxDevice, kCmdUpgradeStatus) >= 2; }));
    }
    if (c.when != When::kWatchLimit) {
      EXPECT_TRUE(ui::ClickButton(dialog, Tx::kIdStop));
      EXPECT_FALSE(stop->isEnabled());
      EXPECT_EQ(ui::item<QLabel>(&dialog, Tx::kIdStatus)->text(), QStringLiteral("Stopping..."));
    }
    ASSERT_TRUE(PumpUntil([&] { return !dialog.IsUpgradeRunning(); }));
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(script.Unexpected(), 0);
    EXPECT_FALSE(stop->isEnabled());
    const size_t chunks = Chunks(kTxDevice);
    const size_t queries = Chunks(kTxDevice, kCmdUpgradeStatus);
    if (c.when == When::kDuringChunks) {
      EXPECT_LT(chunks, 10u);
      EXPECT_EQ(queries, 0u);
    }
    dialog.close();
    EXPECT_FALSE(dialog.isVisible());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Chunks(kTxDevice), chunks) << "nothing is sent once the upgrade has ended";
    EXPECT_EQ(Chunks(kTxDevice, kCmdUpgradeStatus), queries);
  }
  Sim().SetFaults(kTxDevice, {});
}

// Enter never starts an upgrade, whichever button has the focus.
TEST_F(UpgradeDialogTest, EnterDoesNotStartAnUpgrade) {
  const std::string path = WriteFile("enter.pkg", Image(100));
  Rx dialog;
  dialog.setTargetIp(Sim().Device(kRxDevice).address);
  dialog.show();
  ChooseFile(dialog, Rx::kIdChoose, path, kTxFilters);
  auto* upgrade = ui::item<QPushButton>(&dialog, Rx::kIdUpgrade);
  upgrade->setFocus();
  QTest::keyClick(upgrade, Qt::Key_Return);
  EXPECT_FALSE(dialog.IsUpgradeRunning());
  EXPECT_TRUE(Sim().Requests().empty());
}

// Enter in the path field or on the dialog closes nothing (the dialog stays open with its
// file); Escape still closes it.
TEST_F(UpgradeDialogTest, EnterDoesNotCloseTheDialog) {
  const std::string path = WriteFile("stay.pkg", Image(100));
  Tx dialog;
  dialog.setTargetIp(Sim().Device(kTxDevice).address);
  dialog.show();
  ChooseFile(dialog, Tx::kIdChooseTx, path, kTxFilters);
  auto* field = ui::item<QLineEdit>(&dialog, Tx::kIdTxPath);
  ASSERT_NE(field, nullptr);
  EXPECT_TRUE(field->isReadOnly()) << "a typed path would not be the file sent";
  for (QWidget* target : {static_cast<QWidget*>(field), static_cast<QWidget*>(&dialog)}) {
    target->setFocus();
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_TRUE(dialog.isVisible());
  }
  EXPECT_EQ(field->text(), QString::fromStdString(path));
  EXPECT_FALSE(dialog.IsUpgradeRunning());
  EXPECT_TRUE(Sim().Requests().empty());
  QTest::keyClick(dialog.windowHandle(), Qt::Key_Escape);
  EXPECT_FALSE(dialog.isVisible());
}

}  // namespace
}  // namespace lumetra::testing
