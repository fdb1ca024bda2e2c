// IPv4 address control: four decimal fields separated by dots, each of which may be blank. A
// field keeps what was typed in it; a number above 255 is marked and refused (Problem), never
// changed into another one. A dotted address pasted or typed into it fills the four fields as
// written.
#pragma once

#include <QFrame>
#include <array>

#include "link/ipv4.h"

class QLineEdit;

namespace lumetra::ui {

class IpAddressEdit : public QFrame {
  Q_OBJECT

 public:
  explicit IpAddressEdit(QWidget* parent = nullptr);

  // Fills all four fields.
  void SetAddress(const Ipv4& address);
  // The four bytes; a blank field, or one above 255, counts as 0.
  Ipv4 Address() const;
  // Writes the four bytes (as Address) and returns how many fields hold a number 0-255: an
  // address with a field above 255 is never complete.
  int GetAddress(Ipv4& out) const;
  // Why the typed address cannot be sent ("300 is not a valid entry: ..."), or "" when every
  // field is blank or 0-255.
  QString Problem() const;
  // The operator changed a field since the address was last set or cleared.
  bool IsModified() const { return modified_; }
  // True when every field is blank.
  bool IsBlank() const;
  // Makes every field blank.
  void ClearAddress();
  // The field i (0..3), for keyboard tests.
  QLineEdit* Field(int i) const { return fields_[static_cast<size_t>(i)]; }

 signals:
  void addressChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  int IndexOf(const QObject* field) const;
  void FocusField(int index);
  void OnFieldEdited(size_t index, const QString& text);
  // Fills the four fields from a dotted address; false (nothing changed) when it is none.
  bool FillFromText(const QString& text);
  void MarkField(size_t index);

  std::array<QLineEdit*, 4> fields_{};
  std::array<QString, 4> lastText_{};  // each field's text before its latest edit
  // The field was entered by typing its predecessor's third digit: a dot typed next is that
  // field's separator, not a request to move on once more.
  int enteredByDigits_ = -1;
  bool modified_ = false;
};

}  // namespace lumetra::ui
