/*
 * Checks how worker threads hand operations to the UI thread and wait for the outcome, through
 * Invoke alone, through a WorkerGroup and through ShowMessageBox. The test body runs on the UI
 * thread and so decides when a hand-off can proceed: PumpUntil handles events and lets a queued
 * operation run, while SpinUntil handles none and keeps the worker blocked. The teardown tests use
 * this to destroy the context at a known moment and then read what the waiting call returned.
 * Results cross threads in atomics; where one starts at -1, that means no answer yet.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ui/controls.h"
#include "ui/dialog_script.h"
#include "ui/gui_test_support.h"
#include "ui/invoke.h"
#include "ui/message_box.h"
#include "ui/worker_group.h"

namespace lumetra::ui {
namespace {

using lumetra::testing::PumpUntil;
using lumetra::testing::SpinUntil;

TEST(InvokeTest, WorkerHandsTheOperationToTheUiThreadAndWaits) {
  QLabel label;
  QThread* const uiThread = QThread::currentThread();
  std::atomic<bool> ranOnUiThread{false};
  std::atomic<bool> textSeenAfterReturn{false};
  std::atomic<bool> returned{false};
  // Declared after everything it captures: its destructor joins first, so the worker cannot touch
  // a label or flag that is already gone.
  std::jthread worker([&] {
    const bool ok = Invoke(&label, [&] {
      ranOnUiThread = QThread::currentThread() == uiThread;
      label.setText(QStringLiteral("Tx Device: 3"));
    });
    // The operation has completed by the time Invoke returns.
    textSeenAfterReturn = ok && label.text() == QStringLiteral("Tx Device: 3");
    // Stored last, so both results above are in place once the UI thread sees it.
    returned = true;
  });
  // Handling events is what runs the queued operation; a plain join here would leave the two
  // threads waiting for each other.
  ASSERT_TRUE(PumpUntil([&] { return returned.load(); }));
  EXPECT_TRUE(ranOnUiThread);
  EXPECT_TRUE(textSeenAfterReturn);
}

TEST(InvokeTest, OnTheUiThreadRunsAtOnce) {
  QObject context;
  bool ran = false;
  // No event is handled between this call and the check, so an operation that was merely queued
  // would leave ran false.
  EXPECT_TRUE(Invoke(&context, [&] { ran = true; }));
  EXPECT_TRUE(ran);
  EXPECT_EQ(InvokeValue(&context, [] { return 42; }), 42);
  // A null context makes the call fail without running the operation, which would have set ran
  // back to false.
  EXPECT_FALSE(Invoke(nullptr, [&] { ran = false; }));
  EXPECT_TRUE(ran);
}

TEST(InvokeTest, ValueFromAWorker) {
  QLabel label(QStringLiteral("3"));
  // Not atomic: the worker writes it before it sets done, and the UI thread reads it only after
  // the join.
  std::optional<QString> text;
  std::atomic<bool> done{false};
  std::jthread worker([&] {
    text = InvokeValue(&label, [&] { return label.text(); });
    done = true;
  });
  ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
  worker.join();
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, QStringLiteral("3"));
}

TEST(InvokeTest, DeletedContextReleasesTheWaitingWorker) {
  auto context = std::make_unique<QObject>();
  QObject* const raw = context.get();
  std::atomic<bool> ran{false};
  std::atomic<int> result{-1};
  std::jthread worker([&] { result = Invoke(raw, [&] { ran = true; }) ? 1 : 0; });
  // The count shows that the operation is queued and the worker is waiting. PumpUntil would not do
  // here: it could run the operation before the context is deleted.
  ASSERT_TRUE(SpinUntil([&] { return PendingHandOffs(raw) == 1; }));
  context.reset();  // its queued operation goes with it
  worker.join();
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(ran);
}

TEST(InvokeTest, ClosedContextFailsAtOnceUntilReopened) {
  QObject context;
  CloseHandOffs(&context);
  EXPECT_TRUE(HandOffsClosed(&context));
  std::atomic<int> result{-1};
  // The temporary thread is joined at once, with no events handled, so the call has to fail by
  // itself; one that waited for the UI thread would never return.
  std::jthread([&] { result = Invoke(&context, [] {}) ? 1 : 0; }).join();
  EXPECT_EQ(result, 0);
  ReopenHandOffs(&context);
  EXPECT_FALSE(HandOffsClosed(&context));
  // After reopening, the same call waits for the UI thread again, so this time events must be
  // handled until it reports success.
  std::jthread worker([&] { result = Invoke(&context, [] {}) ? 1 : 0; });
  ASSERT_TRUE(PumpUntil([&] { return result.load() == 1; }));
}

// A page whose worker keeps writing a label through Invoke; the group is its last member.
class BusyPage : public QWidget {
 public:
  BusyPage() : label_(MakeChild<QLabel>(this)) {}
  void StartCounting(std::atomic<int>& writes, std::atomic<bool>& ended) {
    // Both references belong to the caller and must outlive the worker.
    workers_.Start([this, &writes, &ended](std::stop_token token) {
      int n = 0;
      // The loop has two ways out: a stop request seen between two writes, or a failed Invoke. The
      // second is needed because a worker that is blocked in Invoke cannot look at its token.
      while (!token.stop_requested() &&
             Invoke(this, [this, n] { label_->setText(QString::number(n)); })) {
        ++n;
        ++writes;
      }
      ended = true;
    });
  }
  WorkerGroup& Workers() { return workers_; }

 private:
  QLabel* label_;
  // Members go in reverse order and before the QWidget base, which deletes the label as its child.
  // The group therefore ends its workers while the page and the label still exist.
  WorkerGroup workers_{this};
};

TEST(WorkerGroupTest, TeardownReleasesAWorkerBlockedInInvoke) {
  auto page = std::make_unique<BusyPage>();
  std::atomic<bool> ran{false};
  std::atomic<int> result{-1};
  page->Workers().Start(
      [&, p = page.get()](std::stop_token) { result = Invoke(p, [&] { ran = true; }) ? 1 : 0; });
  // The UI thread is not handling events: the worker stays blocked in Invoke.
  ASSERT_TRUE(SpinUntil([&] { return PendingHandOffs(page.get()) == 1; }));
  // No join follows, so the checks below hold only if destroying the page waits until the worker
  // has stored its result.
  page.reset();
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(ran);
}

TEST(WorkerGroupTest, TeardownOfAPageWhoseWorkerWritesContinuously) {
  std::atomic<int> writes{0};
  std::atomic<bool> ended{false};
  auto page = std::make_unique<BusyPage>();
  page->StartCounting(writes, ended);
  // Five finished writes show that the loop is running. Whether the worker is then inside a
  // hand-off or between two is left open; teardown has to cope with both.
  ASSERT_TRUE(PumpUntil([&] { return writes.load() >= 5; }));
  page.reset();
  EXPECT_TRUE(ended);
}

TEST(WorkerGroupTest, StopAndJoinLeavesTheGroupUsable) {
  QObject context;
  WorkerGroup workers(&context);
  std::atomic<bool> sleptFully{true};
  workers.Start([&](std::stop_token token) {
    // Left to run out, the sleep would take an hour and return true; false means that it was cut
    // short.
    sleptFully = SleepFor(token, std::chrono::hours(1));  // ended by the stop request
  });
  workers.StopAndJoin();
  EXPECT_FALSE(sleptFully);
  EXPECT_EQ(workers.Running(), 0);
  // Stopping the group must not leave its context closed to hand-offs, or the Invoke below would
  // fail at once.
  EXPECT_FALSE(HandOffsClosed(&context));
  std::atomic<int> result{-1};
  ASSERT_TRUE(workers.Start([&](std::stop_token) { result = Invoke(&context, [] {}) ? 1 : 0; }));
  ASSERT_TRUE(PumpUntil([&] { return result.load() == 1; }));
}

TEST(MessageBoxTest, WorkerWaitsForABoxAnsweredOnTheUiThread) {
  QWidget context;
  std::mutex mutex;
  std::vector<std::string> order;
  // Called from both the UI thread and the worker, hence the lock.
  auto record = [&](const char* what) {
    std::lock_guard lock(mutex);
    order.emplace_back(what);
  };
  DialogScript script;
  script.Then([&](QDialog& dialog) {
    auto* box = qobject_cast<QMessageBox*>(&dialog);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(QThread::currentThread(), QApplication::instance()->thread());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Upgrade Result"));
    EXPECT_EQ(box->text(), QStringLiteral("Firmware Upgrade Is Success!"));
    EXPECT_EQ(box->icon(), QMessageBox::Information);
    EXPECT_EQ(box->parent(), &context);  // the window the worker belongs to owns it
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    // Recorded before the click, because the click releases the worker, whose own entry could
    // otherwise come first.
    record("answered");
    ClickMessageBoxButton(dialog, QMessageBox::Ok);
  });
  std::atomic<int> button{-1};
  std::jthread worker([&] {
    button = ShowMessageBox(&context, QMessageBox::Information, QStringLiteral("Upgrade Result"),
                            QStringLiteral("Firmware Upgrade Is Success!"));
    record("returned");
  });
  ASSERT_TRUE(PumpUntil([&] { return button.load() != -1; }));
  // The worker sets button before it records "returned", so the wait above is not enough: order
  // may be read only after the join.
  worker.join();
  EXPECT_EQ(button, QMessageBox::Ok);
  EXPECT_EQ(order, (std::vector<std::string>{"answered", "returned"}));
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(script.Unexpected(), 0);
}

// A worker's box while the window it belongs to runs a modal dialog (an upgrade over its
// setup page): the box, not the dialog, takes the keys the window system hands over. A box
// that blocked nothing would itself be blocked by the modal dialog: shown, deaf, never closed.
TEST(MessageBoxTest, AWorkersBoxOverAModalDialogTakesKeys) {
  QWidget owner;
  owner.show();
  QDialog dialog(&owner);
  std::atomic<int> button{-1};
  // Lives outside the step that starts it. A thread local to that step would be joined when the
  // step ends, blocking the UI thread that has to show the box.
  std::jthread worker;
  bool boxClosedByKey = false;
  DialogScript script;
  script
      .Then([&](QDialog& d) {
        worker = std::jthread([&button, &d] {
          button = ShowMessageBox(&d, QMessageBox::Information, QStringLiteral("Upgrade Result"),
                                  QStringLiteral("Firmware Upgrade Is Success!"));
        });
      })
      .Then([&](QDialog& box) {
        EXPECT_EQ(QApplication::activeModalWidget(), &box);
        // A closed box may be deleted while the key is handled.
        const QPointer<QDialog> alive(&box);
        // Sent to the window rather than the widget, so the key is subject to modal blocking and a
        // blocked box would not get it.
        QTest::keyClick(box.windowHandle(), Qt::Key_Return);  // as the window system does
        // A null pointer means that the box was deleted while it handled the key, which counts as
        // closed.
        boxClosedByKey = alive == nullptr || !alive->isVisible();
        if (!boxClosedByKey) alive->done(QMessageBox::Cancel);  // or the worker waits for ever
      });
  // Runs only once RunModal handles events, so the timer starts with the dialog already open.
  QTimer::singleShot(0, &dialog, [&] {
    // Closes the dialog once the worker has its answer.
    auto* poll = MakeChild<QTimer>(&dialog);
    QObject::connect(poll, &QTimer::timeout, [&] {
      if (button.load() != -1) dialog.done(kIdCancel);
    });
    poll->start(5);
  });
  RunModal(dialog);
  worker.join();
  EXPECT_TRUE(boxClosedByKey) << "the box took no key";
  EXPECT_EQ(button.load(), QMessageBox::Ok);
  EXPECT_TRUE(script.Finished());
}

TEST(MessageBoxTest, OnTheUiThreadTheBoxRunsModally) {
  // A plain QObject, so there is no window to own the box; it must still open and block.
  QObject context;
  DialogScript script;
  script.Then([](QDialog& dialog) {
    EXPECT_TRUE(dialog.isModal());
    ClickMessageBoxButton(dialog, QMessageBox::Ok);
  });
  EXPECT_EQ(ShowMessageBox(&context, QMessageBox::Critical, QStringLiteral("Upgrade Result"),
                           QStringLiteral("Firmware Upgrade Is Failed!")),
            QMessageBox::Ok);
  EXPECT_EQ(script.Opened(), 1);
}

TEST(MessageBoxTest, TeardownClosesTheBoxAWorkerWaitsFor) {
  auto page = std::make_unique<BusyPage>();
  QPointer<QDialog> shown;
  DialogScript script;
  script.Then([&](QDialog& dialog) { shown = &dialog; });  // left open
  std::atomic<int> button{-1};
  page->Workers().Start([&, p = page.get()](std::stop_token) {
    button = ShowMessageBox(p, QMessageBox::Critical, QStringLiteral("Upgrade Result"),
                            QStringLiteral("No Response From Target System!"));
  });
  // Waits until the box is visible, so the worker is inside ShowMessageBox when the page goes.
  ASSERT_TRUE(PumpUntil([&] { return !shown.isNull() && shown->isVisible(); }));
  page.reset();
  // NoButton is the answer of a box closed without a choice; the starting -1 would mean that the
  // call had not returned.
  EXPECT_EQ(button, QMessageBox::NoButton);
  // A box released with deleteLater exists until this event is delivered, and no event loop is
  // running here to do it.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(shown.isNull());
}

}  // namespace
}  // namespace lumetra::ui
