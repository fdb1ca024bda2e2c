/*
 * Runs queued steps against dialogs as they open: the observer member passes an opened dialog to
 * OnOpened, which takes the front step and calls it with that dialog.
 */
#include "ui/dialog_script.h"

#include <QAbstractButton>

#include "ui/controls.h"

namespace lumetra::ui {

DialogScript::DialogScript() : observer_([this](QDialog& dialog) { OnOpened(dialog); }) {}

DialogScript& DialogScript::Then(Step step) {
  steps_.push_back(std::move(step));
  return *this;
}

void DialogScript::OnOpened(QDialog& dialog) {
  ++opened_;
  if (steps_.empty()) {
    ++unexpected_;
    dialog.done(kIdCancel);
    return;
  }
  // The step leaves the queue before it runs, because it may open another dialog and re-enter
  // OnOpened, which must then find the following step at the front.
  Step step = std::move(steps_.front());
  steps_.pop_front();
  step(dialog);
}

bool ClickButton(QDialog& dialog, int id) {
  auto* button = item<QAbstractButton>(&dialog, id);
  if (button == nullptr || !button->isEnabled()) return false;
  button->click();
  return true;
}

bool ClickMessageBoxButton(QDialog& dialog, QMessageBox::StandardButton which) {
  auto* box = qobject_cast<QMessageBox*>(&dialog);
  QAbstractButton* button = box != nullptr ? box->button(which) : nullptr;
  if (button == nullptr) return false;
  button->click();
  return true;
}

}  // namespace lumetra::ui
