// OK: a one-button message box with its message in the large font (template 156).
#pragma once

#include "console/message_dialog.h"

namespace lumetra {

class OK : public MessageDialog {
  Q_OBJECT

 public:
  static constexpr int kIdMessage = 1142;

  explicit OK(QWidget* parent = nullptr);
};

}  // namespace lumetra
