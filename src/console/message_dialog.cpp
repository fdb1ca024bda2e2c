/*
 * Copies the stored title and message into the window when the dialog initialises, so both must be
 * set before that; a later setter call changes only the stored strings.
 */
#include "console/message_dialog.h"

#include <QLabel>

#include "console/message_font.h"
#include "ui/controls.h"

namespace lumetra {

MessageDialog::MessageDialog(ui::DialogTemplate dialogTemplate, int messageId, QWidget* parent)
    : ui::Dialog(std::move(dialogTemplate), parent), messageId_(messageId) {}

bool MessageDialog::OnInitDialog() {
  setWindowTitle(title_);
  auto* message = ui::item<QLabel>(this, messageId_);
  message->setText(message_);
  largeFont_ = MakeMessageFont(message->font());
  message->setFont(largeFont_);
  return true;
}

}  // namespace lumetra
