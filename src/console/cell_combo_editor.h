// The drop-down editor the scan page and the mode page move over a number cell of a list: an
// editable box that offers values in its list and takes any number of its range typed.
#pragma once

#include <QComboBox>
#include <QRegularExpressionValidator>

namespace lumetra {

class CellComboEditor : public QComboBox {
  Q_OBJECT

 public:
  explicit CellComboEditor(QWidget* parent = nullptr);

  // Typed values are digits only, `max` at most (the list may offer anything).
  void SetMaximum(int max);
  // Shows the editor with `text` in its field and its list open.
  void Open(const QString& text);
  void showPopup() override;

 signals:
  // The edit is over while the editor is shown: `accepted` when the operator picked an item of
  // the list or pressed Enter on a typed value (text() is the value), false when it was given up
  // (Escape, or the focus went elsewhere). Closing the list alone ends nothing: the operator may
  // then type.
  void finished(bool accepted);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  // Queued, so that the box has applied a chosen item and hidden its list first.
  void Finish(bool accepted);

  bool finishQueued_ = false;
  QRegularExpressionValidator* digits_ = nullptr;  // a child of the field
};

}  // namespace lumetra
