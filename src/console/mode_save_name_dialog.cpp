/*
 * Asks for a mode name and accepts it once it is not empty and is either unused or confirmed for
 * replacement. The caller sets the current name, runs the dialog and, after kIdOk, reads the name
 * and the replace flag. The mode file is only read here; storing is left to the caller.
 */
#include "console/mode_save_name_dialog.h"

#include <QApplication>
#include <QLineEdit>
#include <algorithm>
#include <string>
#include <vector>

#include "console/message_font.h"
#include "console/ok_cancel_dialog.h"
#include "console/ok_dialog.h"
#include "link/log.h"
#include "modes/mode_file.h"
#include "ui/controls.h"
#include "ui/message_box.h"

namespace lumetra {

namespace {

ui::DialogTemplate SaveNameTemplate() {
  using ui::ControlKind;
  ui::DialogTemplate t;
  t.title = QStringLiteral("Save Mode");
  t.w = 193;
  t.h = 108;
  t.controls = {
      {ui::kIdOk, ControlKind::kDefButton, QStringLiteral("OK"), 41, 66, 50, 14},
      {ui::kIdCancel, ControlKind::kButton, QStringLiteral("Cancel"), 112, 65, 50, 14},
      {ZQ_MODE_SAVE_NAME::kIdName, ControlKind::kEdit, QString(), 35, 25, 127, 20, ui::kCenter},
  };
  return t;
}

}  // namespace

ZQ_MODE_SAVE_NAME::ZQ_MODE_SAVE_NAME(QWidget* parent) : ui::Dialog(SaveNameTemplate(), parent) {}

bool ZQ_MODE_SAVE_NAME::OnInitDialog() {
  auto* edit = ui::item<QLineEdit>(this, kIdName);
  largeFont_ = MakeMessageFont(edit->font());
  edit->setFont(largeFont_);
  // A new name takes up to kMaxNameChars; a longer current name (stored by a script) shows in
  // full, so OK stores the mode under that same name.
  edit->setMaxLength(std::max(kMaxNameChars, static_cast<int>(modeName_.size())));
  // The limit has to be set before the text, because QLineEdit cuts text to the limit in force. A
  // current name of 40 characters gives max(32, 40) = 40 and stays whole.
  edit->setText(modeName_);
  edit->setFocus();
  edit->selectAll();
  return true;
}

void ZQ_MODE_SAVE_NAME::OnOK() {
  const QString text = ui::item<QLineEdit>(this, kIdName)->text();
  if (text.isEmpty()) {
    LogLine("name is null!!!!!\n");
    OK okMessage;
    okMessage.setTitle(QStringLiteral("warning"));
    okMessage.setMessage(QStringLiteral("name is null!!!!!"));
    okMessage.DoModal();
    ui::ShowMessageBox(this, QMessageBox::Warning, QApplication::applicationDisplayName(),
                       QStringLiteral("name is null!!!!!"));
    return;
  }
  std::vector<std::string> names;
  // The names are read anew at each OK, so the check also sees modes stored since the dialog
  // opened.
  ZQ_Xml_Parse().getXmlModeNameList(names);
  LogLine("initCmbModeList modeSize:%d \n", static_cast<int>(names.size()));
  // The comparison is exact: names differing in case or in a trailing space count as different
  // modes.
  if (std::find(names.begin(), names.end(), text.toStdString()) == names.end()) {
    modeName_ = text;
    // Both accepting paths set the flag, so it always belongs to the name accepted with it.
    replace_ = false;
    EndDialog(ui::kIdOk);
  } else {
    OKCANCLE okCancleMessage;
    okCancleMessage.setTitle(QStringLiteral("warning"));
    okCancleMessage.setMessage(QStringLiteral("are you sure change ") + text);
    if (okCancleMessage.DoModal() == ui::kIdOk) {
      LogLine("okCancleMessage ok\n");
      modeName_ = text;
      replace_ = true;
      EndDialog(ui::kIdOk);
    } else {
      LogLine("okCancleMessage cancle\n");
    }
  }
  LogLine("ZQ_MODE_SAVE_NAME end\n");
}

}  // namespace lumetra
