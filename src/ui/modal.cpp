/*
 * Runs dialogs modally and announces them through one shared observer slot; scoped observers swap
 * themselves in and put the previous one back, so they must end in reverse order of creation.
 */
#include "ui/modal.h"

#include <QPointer>
#include <QTimer>

namespace lumetra::ui {

namespace {

DialogObserver& CurrentObserver() {
  static DialogObserver observer;
  return observer;
}

}  // namespace

ScopedDialogObserver::ScopedDialogObserver(DialogObserver observer)
    : previous_(std::exchange(CurrentObserver(), std::move(observer))) {}

ScopedDialogObserver::~ScopedDialogObserver() {
  CurrentObserver() = std::move(previous_);
}

void NotifyDialogOpened(QDialog& dialog) {
  if (!CurrentObserver()) return;
  QPointer<QDialog> guard(&dialog);
  QTimer::singleShot(0, &dialog, [guard] {
    if (guard && CurrentObserver()) CurrentObserver()(*guard);
  });
}

int RunModal(QDialog& dialog) {
  // Queued before exec() blocks, so the zero timer fires inside the dialog's own loop.
  NotifyDialogOpened(dialog);
  return dialog.exec();
}

}  // namespace lumetra::ui
