// IPv4 address control: four decimal fields 0-255 separated by dots, each of which may be blank.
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
  // The four bytes; a blank field counts as 0.
  Ipv4 Address() const;
  // Writes the four bytes (blank fields as 0) and returns how many fields are not blank.
  int GetAddress(Ipv4& out) const;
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

  std::array<QLineEdit*, 4> fields_{};
};

}  // namespace lumetra::ui
