// A dialog built from a template, with the modal results and command routing of the console's
// dialogs: button 1 and Enter run OnOK, button 2, Escape and the close box run OnCancel.
#pragma once

#include <QDialog>

#include "ui/dialog_builder.h"
#include "ui/dialog_template.h"
#include "ui/modal.h"

namespace lumetra::ui {

class Dialog : public QDialog {
  Q_OBJECT

 public:
  explicit Dialog(DialogTemplate t, QWidget* parent = nullptr);

  // Runs the dialog modally; returns kIdOk, kIdCancel or the result given to EndDialog.
  int DoModal();
  // Ends the modal run (or hides a modeless dialog) with this result.
  void EndDialog(int result) { done(result); }

  // Makes the controls and runs OnInitDialog, once; showing the dialog does it first.
  void EnsureCreated();
  bool IsCreated() const { return created_; }
  const DialogTemplate& Template() const { return template_; }

  void setVisible(bool visible) override;
  void accept() override { OnOK(); }
  void reject() override { OnCancel(); }

 protected:
  // The widget for one control in place of the standard one (nullptr: standard).
  virtual QWidget* CreateControl(const ControlTemplate& c, QWidget* parent);
  // After the controls exist, before the dialog is first shown.
  virtual bool OnInitDialog() { return true; }
  virtual void OnOK() { EndDialog(kIdOk); }
  virtual void OnCancel() { EndDialog(kIdCancel); }
  // A push button of the template was clicked (or Enter without a default button: id 1).
  virtual void OnCommand(int id);

  void keyPressEvent(QKeyEvent* event) override;

 private:
  DialogTemplate template_;
  bool created_ = false;
};

}  // namespace lumetra::ui
