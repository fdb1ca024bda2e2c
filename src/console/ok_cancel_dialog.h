// OKCANCLE: a confirmation box with OK and Cancel and its message in the large font
// (template 155).
#pragma once

#include "console/message_dialog.h"

namespace lumetra {

class OKCANCLE : public MessageDialog {
  Q_OBJECT

 public:
  static constexpr int kIdMessage = 1141;

  explicit OKCANCLE(QWidget* parent = nullptr);
};

}  // namespace lumetra
