// IPTV_CHANGE_NAME: the dialog in which the operator types a new device name (template 152).
#pragma once

#include <QFont>
#include <QString>

#include "ui/dialog.h"

namespace lumetra {

class IPTV_CHANGE_NAME : public ui::Dialog {
  Q_OBJECT

 public:
  static constexpr int kIdName = 1131;
  // Characters the name box accepts (as the box counts them, not UTF-8 bytes).
  static constexpr int kMaxNameChars = 32;

  explicit IPTV_CHANGE_NAME(QWidget* parent = nullptr);
  // The name shown when the dialog opens.
  void setName(const QString& name) { name_ = name; }
  // After kIdOk: the accepted name; otherwise the preset one.
  QString getName() const { return name_; }

 protected:
  bool OnInitDialog() override;
  // An empty name, and one that TypedNameRefusal refuses, is refused with a warning and the
  // dialog stays open.
  void OnOK() override;

 private:
  QString name_;
  QFont largeFont_;
};

}  // namespace lumetra
