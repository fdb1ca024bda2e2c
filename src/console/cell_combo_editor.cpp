#include "console/cell_combo_editor.h"

#include <QAbstractItemView>
#include <QEvent>

namespace lumetra {

CellComboEditor::CellComboEditor(QWidget* parent) : QComboBox(parent) {}

void CellComboEditor::showPopup() {
  QComboBox::showPopup();
  // The drop-down list lives in its own popup window; every way of closing it hides that window.
  if (QWidget* popup = view()->window(); popup != nullptr && popup != window()) {
    popup->installEventFilter(this);
  }
}

bool CellComboEditor::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Hide && !closeUpQueued_) {
    // The combo box applies a chosen item only after hiding its list: report afterwards.
    closeUpQueued_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
          closeUpQueued_ = false;
          if (isVisible()) emit closeUp();
        },
        Qt::QueuedConnection);
  }
  return QComboBox::eventFilter(watched, event);
}

}  // namespace lumetra
