// Answers the dialogs that open, in order, from inside their own loops: for tests that drive
// modal dialogs without waiting on a clock.
#pragma once

#include <QDialog>
#include <QMessageBox>
#include <deque>
#include <functional>

#include "ui/modal.h"

namespace lumetra::ui {

class DialogScript {
 public:
  using Step = std::function<void(QDialog&)>;

  DialogScript();
  // The next dialog that opens is handed to `step`. Steps run on the UI thread while their
  // dialog is open; a step may open further dialogs (they take the following steps).
  DialogScript& Then(Step step);

  // Dialogs that opened while the script was installed.
  int Opened() const { return opened_; }
  // Dialogs that found no step left: each was closed with kIdCancel at once.
  int Unexpected() const { return unexpected_; }
  // Every step has been used.
  bool Finished() const { return steps_.empty(); }

 private:
  void OnOpened(QDialog& dialog);

  std::deque<Step> steps_;
  int opened_ = 0;
  int unexpected_ = 0;
  ScopedDialogObserver observer_;
};

// Clicks the push button with the given control id; false when there is none or it is disabled.
bool ClickButton(QDialog& dialog, int id);
// Clicks a standard button of a message box; false when the dialog has no such button.
bool ClickMessageBoxButton(QDialog& dialog, QMessageBox::StandardButton button);

}  // namespace lumetra::ui
