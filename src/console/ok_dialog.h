// OK: a one-button message box with its message in the large font (template 156).
#pragma once

#include <QFont>
#include <QString>

#include "ui/dialog.h"

namespace lumetra {

class OK : public ui::Dialog {
  Q_OBJECT

 public:
  static constexpr int kIdMessage = 1142;

  explicit OK(QWidget* parent = nullptr);
  // Caption and message, stored for the modal run.
  void setTitle(const QString& title) { title_ = title; }
  void setMessage(const QString& message) { message_ = message; }

 protected:
  bool OnInitDialog() override;

 private:
  QString title_;
  QString message_;
  QFont largeFont_;
};

}  // namespace lumetra
