#include "console/hex_edit.h"

#include <QInputMethodEvent>
#include <QKeyEvent>

namespace lumetra {

namespace {

// Keys the edit box acts on when they go down, without a character.
bool IsKeyDownKey(int key) {
  switch (key) {
    case Qt::Key_Delete:
    case Qt::Key_Insert:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
      return true;
    default:
      return false;
  }
}

// Keys the dialog handles rather than the edit box.
bool IsDialogKey(int key) {
  return key == Qt::Key_Tab || key == Qt::Key_Backtab || key == Qt::Key_Return ||
         key == Qt::Key_Enter || key == Qt::Key_Escape;
}

}  // namespace

CHexEdit::CHexEdit(QWidget* parent) : QLineEdit(parent) {}

void CHexEdit::keyPressEvent(QKeyEvent* event) {
  if (IsKeyDownKey(event->key()) || IsDialogKey(event->key())) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  if ((event->modifiers() & Qt::AltModifier) != 0) {
    event->ignore();  // Alt with a character belongs to the dialog (mnemonics), not the box
    return;
  }
  const QString text = event->text();
  const bool plain = (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)) == 0;
  if (plain && text.size() == 1 && Mask.contains(text[0])) {
    QLineEdit::keyPressEvent(event);
    return;
  }
  event->accept();  // dropped
}

void CHexEdit::inputMethodEvent(QInputMethodEvent* event) {
  QString kept;
  for (const QChar c : event->commitString()) {
    if (Mask.contains(c)) kept.append(c);
  }
  if (kept == event->commitString()) {
    QLineEdit::inputMethodEvent(event);
    return;
  }
  QInputMethodEvent filtered(event->preeditString(), event->attributes());
  filtered.setCommitString(kept, event->replacementStart(), event->replacementLength());
  QLineEdit::inputMethodEvent(&filtered);
}

}  // namespace lumetra
