// OKCANCLE: a confirmation box with OK and Cancel and its message in the large font
// (template 155).
#pragma once

#include <QFont>
#include <QString>

#include "ui/dialog.h"

namespace lumetra {

class OKCANCLE : public ui::Dialog {
  Q_OBJECT

 public:
  static constexpr int kIdMessage = 1141;

  explicit OKCANCLE(QWidget* parent = nullptr);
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
