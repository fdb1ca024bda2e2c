// Finding and making controls by their numeric ids.
#pragma once

#include <QComboBox>
#include <QString>
#include <QWidget>
#include <memory>
#include <utility>

namespace lumetra::ui {

// The object name a control with this id carries: the id in decimal.
inline QString ControlName(int id) {
  return QString::number(id);
}

// The id of a control made from a template (its object name), or -1.
int ControlId(const QObject* control);

// The control with the given id on a dialog or page, or nullptr when there is none or it is not a
// T. Direct children come first (templates make every control a direct child), then descendants
// (controls a page has moved into another, such as an in-place editor inside a list).
template <class T = QWidget>
T* item(QWidget* dialog, int id) {
  if (dialog == nullptr) return nullptr;
  const QString name = ControlName(id);
  if (T* direct = dialog->findChild<T*>(name, Qt::FindDirectChildrenOnly)) return direct;
  return dialog->findChild<T*>(name, Qt::FindChildrenRecursively);
}

// Makes an object owned by `parent` (Qt releases children with their parent).
template <class T, class Parent, class... Args>
T* MakeChild(Parent* parent, Args&&... args) {
  auto object = std::make_unique<T>(std::forward<Args>(args)...);
  object->setParent(parent);
  return object.release();
}

// Adds a string to a drop-down list: in alphabetical order (case-insensitive) when the box was
// made with the kSorted style, else at the end. Returns the index of the new item.
int AddString(QComboBox* combo, const QString& text);
// Inserts a string at `index` (-1: at the end), whatever the style. Returns the index.
int InsertString(QComboBox* combo, int index, const QString& text);

}  // namespace lumetra::ui
