#include "console/cell_combo_editor.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "ui/controls.h"

namespace lumetra {

namespace {

bool EditsTheField(const QKeyEvent& key) {
  if (key.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier)) return false;
  return (key.key() >= Qt::Key_0 && key.key() <= Qt::Key_9) || key.key() == Qt::Key_Backspace ||
         key.key() == Qt::Key_Delete;
}

}  // namespace

CellComboEditor::CellComboEditor(QWidget* parent) : QComboBox(parent) {
  // A list of about 15 rows, not one as high as the screen (the style sheet makes the style
  // honour the row count).
  setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
  setMaxVisibleItems(15);
  setEditable(true);
  setInsertPolicy(QComboBox::NoInsert);
  // No completion: "1" typed stays 1, it does not become the first offered value that starts
  // with 1.
  setCompleter(nullptr);
  SetMaximum(99);
  // A pick in the list.
  connect(this, &QComboBox::activated, this, [this] { Finish(true); });
  connect(lineEdit(), &QLineEdit::returnPressed, this, [this] {
    if (lineEdit()->hasAcceptableInput()) Finish(true);
  });
}

void CellComboEditor::SetMaximum(int max) {
  // Up to five digits; the range itself is checked where the value is taken, with a message.
  const int digits = static_cast<int>(QString::number(max).size());
  const QRegularExpression pattern(QStringLiteral("[0-9]{1,%1}").arg(digits));
  // One validator for the editor's life, whatever the column it is opened on.
  if (digits_ == nullptr) {
    digits_ = ui::MakeChild<QRegularExpressionValidator>(lineEdit(), pattern);
    lineEdit()->setValidator(digits_);
  } else {
    digits_->setRegularExpression(pattern);
  }
  lineEdit()->setMaxLength(digits);
}

void CellComboEditor::Open(const QString& text) {
  show();
  raise();
  setFocus();
  const int match = findText(text, Qt::MatchExactly);
  setCurrentIndex(match);
  setEditText(text);
  lineEdit()->selectAll();
  showPopup();
}

void CellComboEditor::showPopup() {
  QComboBox::showPopup();
  // Digits typed while the list is open go to the field: the list closes and the typing goes on.
  view()->installEventFilter(this);
}

bool CellComboEditor::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view() && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
    // Escape in the open list gives the whole edit up.
    hidePopup();
    Finish(false);
    return true;
  }
  if (watched == view() && event->type() == QEvent::KeyPress &&
      EditsTheField(*static_cast<QKeyEvent*>(event))) {
    hidePopup();
    lineEdit()->setFocus();
    // The first digit typed replaces the value the editor opened with.
    lineEdit()->selectAll();
    const auto* key = static_cast<QKeyEvent*>(event);
    QKeyEvent copy(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
    QApplication::sendEvent(lineEdit(), &copy);
    return true;
  }
  return QComboBox::eventFilter(watched, event);
}

void CellComboEditor::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    Finish(false);
    return;
  }
  QComboBox::keyPressEvent(event);
  // Enter ends the edit here: it must not reach the list under the editor, whose Enter opens
  // the name dialog.
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) event->accept();
}

void CellComboEditor::focusOutEvent(QFocusEvent* event) {
  QComboBox::focusOutEvent(event);
  // The list or another window (a message) taking the focus is part of the edit; the focus
  // going to another control ends it.
  const Qt::FocusReason reason = event->reason();
  if (reason != Qt::PopupFocusReason && reason != Qt::ActiveWindowFocusReason &&
      !view()->isVisible()) {
    Finish(false);
  }
}

void CellComboEditor::Finish(bool accepted) {
  if (finishQueued_) return;
  finishQueued_ = true;
  QMetaObject::invokeMethod(
      this,
      [this, accepted] {
        finishQueued_ = false;
        if (isVisible()) emit finished(accepted);
      },
      Qt::QueuedConnection);
}

}  // namespace lumetra
