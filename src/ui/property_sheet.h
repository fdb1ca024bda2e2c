// Property pages and the tabbed sheet that shows them, with the sheet's standard buttons
// OK (1), Cancel (2), Apply (12321) and Help (9).
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

#include "ui/dialog.h"
#include "ui/dialog_builder.h"
#include "ui/dialog_template.h"

class QTabWidget;

namespace lumetra::ui {

// One page of a sheet, built from its template. The page object exists before its controls:
// they are made (and OnInitDialog run) the first time the page is shown.
class PropertyPage : public QWidget {
  Q_OBJECT

 public:
  explicit PropertyPage(DialogTemplate t, QWidget* parent = nullptr);

  const DialogTemplate& Template() const { return template_; }
  // The tab text: the template's caption.
  QString Caption() const { return template_.title; }
  void EnsureCreated();
  bool IsCreated() const { return created_; }

  // The sheet calls these: each time the page becomes active, before it stops being active,
  // and for the sheet's OK. The defaults do nothing and return true.
  virtual bool OnSetActive() { return true; }
  virtual bool OnKillActive() { return true; }
  virtual void OnOK() {}

  QSize sizeHint() const override { return minimumSize(); }

 protected:
  virtual QWidget* CreateControl(const ControlTemplate& c, QWidget* parent);
  virtual bool OnInitDialog() { return true; }
  // A push button of the template was clicked.
  virtual void OnCommand(int id);

 private:
  DialogTemplate template_;
  bool created_ = false;
};

class PropertySheet : public Dialog {
  Q_OBJECT

 public:
  static constexpr int kIdApply = 12321;
  static constexpr int kIdHelp = 9;
  static constexpr int kIdTabControl = 12320;

  PropertySheet(const QString& caption, QWidget* parent = nullptr, int startPage = 0);
  // Gives the pages back: the sheet never owns them.
  ~PropertySheet() override;

  void AddPage(PropertyPage* page);
  int PageCount() const { return static_cast<int>(pages_.size()); }
  PropertyPage* Page(int index) const;
  PropertyPage* ActivePage() const;
  bool SetActivePage(int index);
  // The window title, as it stands (no prefix is added).
  void SetTitle(const QString& title) { setWindowTitle(title); }
  QTabWidget* Tabs() const { return tabs_; }

 protected:
  // Creates the tab control with the pages, the standard buttons below it, sizes the sheet and
  // activates the first page.
  bool OnInitDialog() override;
  // OK: every created page's OnOK, then the run ends with kIdOk.
  void OnOK() override;
  // Commands 1 and Apply act only through visible buttons; Enter in a sheet whose OK button is
  // hidden does nothing.
  void OnCommand(int id) override;
  // Escape does nothing; every other key as in any dialog.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void OnTabChanged(int index);

  int startPage_;
  std::vector<QPointer<PropertyPage>> pages_;
  QTabWidget* tabs_ = nullptr;
  int activeIndex_ = -1;
};

}  // namespace lumetra::ui
