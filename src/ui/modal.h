// Modal runs of dialogs, and the seam through which tests see (and answer) every dialog that
// opens without waiting on a clock.
#pragma once

#include <QDialog>
#include <functional>

namespace lumetra::ui {

// Results of a modal run, as the dialogs end them.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

// Called on the UI thread for each dialog that opens through RunModal or ShowMessageBox, once
// the dialog is shown (for a modal run: from inside its loop).
using DialogObserver = std::function<void(QDialog&)>;

// Installs an observer for its lifetime; the newest observer alone sees the dialogs.
// UI thread only.
class ScopedDialogObserver {
 public:
  explicit ScopedDialogObserver(DialogObserver observer);
  ~ScopedDialogObserver();
  ScopedDialogObserver(const ScopedDialogObserver&) = delete;
  ScopedDialogObserver& operator=(const ScopedDialogObserver&) = delete;

 private:
  DialogObserver previous_;
};

// Hands a dialog that has just been shown to the observer (from the event loop).
void NotifyDialogOpened(QDialog& dialog);

// Runs the dialog modally and returns its result (kIdOk, kIdCancel or what ended it).
int RunModal(QDialog& dialog);

}  // namespace lumetra::ui
