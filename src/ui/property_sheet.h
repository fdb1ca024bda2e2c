// Property pages and the tabbed sheet that shows them, with the sheet's standard buttons
// OK (1), Cancel (2), Apply (12321) and Help (9).
#pragma once

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

#include "ui/dialog.h"
#include "ui/dialog_builder.h"
#include "ui/dialog_template.h"

class QTabWidget;

namespace lumetra::ui {

// How a control of a page follows the page's size: of the room the page has beyond its
// template size, it moves by moveX and moveY and grows by growX and growY (fractions, 0 to 1).
// At the template size every control stands where its template puts it.
struct ControlStretch {
  int id = kNoId;
  double moveX = 0;
  double moveY = 0;
  double growX = 0;
  double growY = 0;
};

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
  // OnKillActive returning false keeps the page active (the tab does not change);
  // OnQueryCancel returning false keeps the sheet open when it is closed.
  virtual bool OnSetActive() { return true; }
  virtual bool OnKillActive() { return true; }
  virtual bool OnQueryCancel() { return true; }
  virtual void OnOK() {}

  QSize sizeHint() const override { return minimumSize(); }
  // The room a sheet has beyond its default size, which its pages' stretched controls take.
  // A page outside a sheet takes what it has beyond its template size.
  void SetRoom(QSize room);

 protected:
  virtual QWidget* CreateControl(const ControlTemplate& c, QWidget* parent);
  virtual bool OnInitDialog() { return true; }
  // A push button of the template was clicked.
  virtual void OnCommand(int id);
  // The controls that follow the page's size (see ControlStretch); set in OnInitDialog.
  void SetStretch(std::vector<ControlStretch> stretch);
  // After the page's controls have followed a change of its size.
  virtual void OnSize() {}
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PlaceStretched();

  DialogTemplate template_;
  bool created_ = false;
  bool initialized_ = false;  // OnInitDialog has run
  struct Stretched {
    ControlStretch how;
    QPointer<QWidget> control;
    QRect base;  // at the template size
  };
  std::vector<Stretched> stretched_;
  std::optional<QSize> room_;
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
  // The close box and Cancel: every created page's OnQueryCancel first; one that refuses keeps
  // the sheet open.
  void OnCancel() override;
  // The sheet's size at which the tabs and buttons stand where OnInitDialog put them; its
  // smallest size. The sheet can grow: the tabs take the room, the buttons stay at the corner.
  void SetDefaultSize(QSize size);
  void resizeEvent(QResizeEvent* event) override;

 private:
  void OnTabChanged(int index);
  void PlaceTabs();

  int startPage_;
  QSize defaultSize_;
  QRect tabsBase_;
  std::vector<std::pair<QPointer<QWidget>, QPoint>> buttonsBase_;
  bool revertingTab_ = false;
  std::vector<QPointer<PropertyPage>> pages_;
  QTabWidget* tabs_ = nullptr;
  int activeIndex_ = -1;
};

}  // namespace lumetra::ui
