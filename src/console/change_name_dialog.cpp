#include "console/change_name_dialog.h"

#include <QLineEdit>
#include <algorithm>

#include "console/message_font.h"
#include "console/ok_dialog.h"
#include "discovery/device_text.h"
#include "link/log.h"
#include "ui/controls.h"
#include "ui/message_box.h"

namespace lumetra {

namespace {

ui::DialogTemplate ChangeNameTemplate() {
  using ui::ControlKind;
  ui::DialogTemplate t;
  t.title = QStringLiteral("Change Name");
  t.w = 193;
  t.h = 108;
  t.controls = {
      {ui::kIdOk, ControlKind::kDefButton, QStringLiteral("OK"), 41, 66, 50, 14},
      {ui::kIdCancel, ControlKind::kButton, QStringLiteral("Cancel"), 112, 65, 50, 14},
      {IPTV_CHANGE_NAME::kIdName, ControlKind::kEdit, QString(), 35, 25, 127, 20, ui::kCenter},
  };
  return t;
}

}  // namespace

IPTV_CHANGE_NAME::IPTV_CHANGE_NAME(QWidget* parent) : ui::Dialog(ChangeNameTemplate(), parent) {}

bool IPTV_CHANGE_NAME::OnInitDialog() {
  auto* edit = ui::item<QLineEdit>(this, kIdName);
  largeFont_ = MakeMessageFont(edit->font());
  edit->setFont(largeFont_);
  // The limit is for typing: a longer preset name still shows in full (it can only get shorter).
  edit->setMaxLength(std::max<int>(kMaxNameChars, static_cast<int>(name_.size())));
  edit->setText(name_);
  edit->setFocus();
  edit->selectAll();
  return true;
}

void IPTV_CHANGE_NAME::OnOK() {
  const QString text = ui::item<QLineEdit>(this, kIdName)->text();
  // A name of blanks only shows as an empty cell: refused like an empty one.
  if (text.trimmed().isEmpty()) {
    LogLine("name is null!!!!!\n");
    OK okMessage;
    okMessage.setTitle(QStringLiteral("warning"));
    okMessage.setMessage(QStringLiteral("name is null!!!!!"));
    okMessage.DoModal();
    return;
  }
  // A name with a control character, NUL or bidirectional control is refused as a whole
  // (never cut or cleaned): the warning says why and the dialog stays open.
  if (const std::string refusal = TypedNameRefusal(text.toUtf8().toStdString()); !refusal.empty()) {
    LogLine("name refused: %s\n", refusal.c_str());
    ui::ShowMessageBox(this, QMessageBox::Warning, QStringLiteral("warning"),
                       QString::fromStdString(refusal));
    return;
  }
  name_ = text;
  LogLine("---name is %s !!!!!---\n", name_.toUtf8().constData());
  EndDialog(ui::kIdOk);
}

}  // namespace lumetra
