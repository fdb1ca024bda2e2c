/*
 * Builds a template's controls on first use, not in the constructor, where the virtual
 * CreateControl and OnInitDialog would not yet reach a derived class. DoModal and setVisible both
 * go through EnsureCreated. Button clicks and plain Enter lead to OnCommand, which picks OnOK or
 * OnCancel by id.
 */
#include "ui/dialog.h"

#include <QKeyEvent>
#include <QPushButton>

#include "ui/controls.h"

namespace lumetra::ui {

Dialog::Dialog(DialogTemplate t, QWidget* parent) : QDialog(parent), template_(std::move(t)) {
  setWindowTitle(template_.title);
  setFont(MakeDialogFont(template_.font));
}

int Dialog::DoModal() {
  EnsureCreated();
  return RunModal(*this);
}

void Dialog::EnsureCreated() {
  if (created_) return;
  // Set before building, so a nested call from OnInitDialog returns at once instead of building
  // twice.
  created_ = true;
  BuildDialog(this, template_, [this](const ControlTemplate& c, QWidget* parent) {
    return CreateControl(c, parent);
  });
  ConnectCommandButtons(this, template_, [this](int id) { OnCommand(id); });
  OnInitDialog();
}

void Dialog::setVisible(bool visible) {
  if (visible) EnsureCreated();
  QDialog::setVisible(visible);
}

QWidget* Dialog::CreateControl(const ControlTemplate&, QWidget*) {
  return nullptr;
}

void Dialog::OnCommand(int id) {
  if (id == kIdOk) OnOK();
  if (id == kIdCancel) OnCancel();
}

void Dialog::keyPressEvent(QKeyEvent* event) {
  const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  // Enter on the number pad carries this flag; masking it lets both keys count as plain Enter.
  const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
  if (!enter || modifiers != Qt::NoModifier) {
    QDialog::keyPressEvent(event);
    return;
  }
  // Enter presses the default button; a dialog without one gets command 1 (OK).
  event->accept();
  const auto buttons = findChildren<QPushButton*>();
  for (QPushButton* button : buttons) {
    if (button->isDefault() && button->isVisibleTo(this)) {
      // A disabled default button swallows Enter; OK is not run in its place.
      if (button->isEnabled()) button->click();
      return;
    }
  }
  OnCommand(kIdOk);
}

}  // namespace lumetra::ui
