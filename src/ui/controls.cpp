/*
 * Reads a control's numeric id back from its object name and places new entries in drop-down
 * lists, sorted or not.
 */
#include "ui/controls.h"

namespace lumetra::ui {

int ControlId(const QObject* control) {
  if (control == nullptr) return -1;
  bool ok = false;
  const int id = control->objectName().toInt(&ok);
  return ok ? id : -1;
}

int AddString(QComboBox* combo, const QString& text) {
  if (!combo->property("lumetra.sorted").toBool()) {
    combo->addItem(text);
    return combo->count() - 1;
  }
  // Equal texts are passed over, so "b" added to "A", "B", "C" goes in at index 2.
  int index = 0;
  while (index < combo->count() &&
         QString::compare(combo->itemText(index), text, Qt::CaseInsensitive) <= 0) {
    ++index;
  }
  combo->insertItem(index, text);
  return index;
}

int InsertString(QComboBox* combo, int index, const QString& text) {
  if (index < 0 || index > combo->count()) index = combo->count();
  combo->insertItem(index, text);
  return index;
}

}  // namespace lumetra::ui
