// CHexEdit: an edit box that takes typed hexadecimal digits only.
#pragma once

#include <QLineEdit>
#include <QString>

namespace lumetra {

class CHexEdit : public QLineEdit {
  Q_OBJECT

 public:
  // The characters that typing may enter.
  static inline const QString Mask = QStringLiteral("0123456789AaBbCcDdEeFf");

  explicit CHexEdit(QWidget* parent = nullptr);

 protected:
  // Every typed character outside Mask is dropped, control characters included (Backspace and
  // the control-key clipboard shortcuts do nothing). Keys that act without a character (Delete,
  // arrows, Home, End, ...) and the dialog keys (Tab, Enter, Escape) work as usual. Pasting
  // through the context menu is not filtered, nothing is upper-cased and the length is free.
  void keyPressEvent(QKeyEvent* event) override;
  void inputMethodEvent(QInputMethodEvent* event) override;
};

}  // namespace lumetra
