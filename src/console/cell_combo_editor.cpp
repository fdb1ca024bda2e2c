#include "console/cell_combo_editor.h"

#include <QAbstractItemView>
#include <QEvent>

namespace lumetra {

CellComboEditor::CellComboEditor(QWidget* parent) : QComboBox(parent) {
  // A list of about 15 rows, not one as high as the screen (the style sheet makes the style
  // honour the row count).
  setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
  setMaxVisibleItems(15);
  connect(this, &QComboBox::activated, this, [this] { chosen_ = true; });
}

void CellComboEditor::showPopup() {
  chosen_ = false;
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
          if (isVisible()) emit closeUp(chosen_);
        },
        Qt::QueuedConnection);
  }
  return QComboBox::eventFilter(watched, event);
}

}  // namespace lumetra
