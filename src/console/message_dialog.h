// A message box whose message label shows its text in the large font: the common part of
// OK and OKCANCLE.
#pragma once

#include <QFont>
#include <QString>

#include "ui/dialog.h"

namespace lumetra {

class MessageDialog : public ui::Dialog {
  Q_OBJECT

 public:
  // Caption and message, stored for the modal run.
  void setTitle(const QString& title) { title_ = title; }
  void setMessage(const QString& message) { message_ = message; }

 protected:
  MessageDialog(ui::DialogTemplate dialogTemplate, int messageId, QWidget* parent);
  bool OnInitDialog() override;

 private:
  int messageId_;
  QString title_;
  QString message_;
  QFont largeFont_;
};

}  // namespace lumetra
