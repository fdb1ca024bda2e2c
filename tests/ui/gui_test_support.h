// Helpers for GUI tests. The time limits only stop a broken test from hanging; no result
// depends on them.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QKeyEvent>
#include <QString>
#include <QTextDocument>
#include <QWidget>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <thread>

#include "ui/modal.h"

// Readable QString values in test failure messages.
inline void PrintTo(const QString& s, std::ostream* os) {
  *os << '"' << s.toStdString() << '"';
}

namespace lumetra::testing {

// How long a wait may take before a test counts it as hung: 30 s, times the slowdown of the
// build the test runs in (LUMETRA_TEST_SLOWDOWN, set by ctest: 3 under ASan, 4 under TSan), so
// an instrumented build under load is not taken for a hang.
inline std::chrono::seconds HangGuard() {
  const char* slowdown = std::getenv("LUMETRA_TEST_SLOWDOWN");
  const int factor = slowdown != nullptr ? std::atoi(slowdown) : 1;
  return std::chrono::seconds(30) * (factor > 1 ? factor : 1);
}

// A tooltip as Qt draws it: through its rich-text engine when Qt::mightBeRichText takes the
// string for HTML (markup then vanishes and an image shows as U+FFFC), else as it stands.
inline QString AsToolTipShows(const QString& tip) {
  if (!Qt::mightBeRichText(tip)) return tip;
  QTextDocument document;
  document.setHtml(tip);
  return document.toPlainText();
}

// Handles events until `done` holds; false if it never does.
template <class Pred>
bool PumpUntil(Pred done) {
  const auto deadline = std::chrono::steady_clock::now() + HangGuard();
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Waits for another thread without handling events (the UI thread stays busy meanwhile).
template <class Pred>
bool SpinUntil(Pred done) {
  const auto deadline = std::chrono::steady_clock::now() + HangGuard();
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

// A dialog step that may stop at a failed ASSERT_* before it has closed its dialog: the dialog
// is closed after it, or its modal run (and the test) would wait for ever.
inline std::function<void(QDialog&)> Closing(std::function<void(QDialog&)> step) {
  return [step = std::move(step)](QDialog& dialog) {
    step(dialog);
    if (dialog.isVisible()) dialog.done(ui::kIdCancel);
  };
}

// Types any characters (QTest's key clicks know ASCII only).
inline void TypeText(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

}  // namespace lumetra::testing
