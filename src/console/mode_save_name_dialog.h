// ZQ_MODE_SAVE_NAME: the Save Mode dialog (template 154), which asks for the name a mode is
// stored under and confirms storing over a mode of the same name.
#pragma once

#include <QFont>
#include <QString>

#include "ui/dialog.h"

namespace lumetra {

class ZQ_MODE_SAVE_NAME : public ui::Dialog {
  Q_OBJECT

 public:
  static constexpr int kIdName = 1140;
  static constexpr int kMaxNameChars = 32;

  explicit ZQ_MODE_SAVE_NAME(QWidget* parent = nullptr);

  // Set before the dialog is shown; after kIdOk the accepted name.
  void setModeName(const QString& name) { modeName_ = name; }
  QString modeName() const { return modeName_; }
  // After kIdOk: the operator confirmed storing over the mode of that name. The caller stores
  // the new mode in place of it in one write, so the old one is never lost on its own.
  bool replaceConfirmed() const { return replace_; }

 protected:
  bool OnInitDialog() override;
  // Empty name: two warnings, the dialog stays open. A stored name: confirmation; declined, the
  // dialog stays open for another name.
  void OnOK() override;

 private:
  QString modeName_;
  bool replace_ = false;
  QFont largeFont_;
};

}  // namespace lumetra
