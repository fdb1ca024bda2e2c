/*
 * Shows property pages in a tabbed dialog and builds a page's controls no later than its first
 * activation. Pages can be added and a start page chosen before the sheet is initialised;
 * OnInitDialog then creates the tabs and buttons and activates the first page through
 * OnTabChanged, which later page changes also go through. OK and Apply reach only pages whose
 * controls exist, so a page nobody opened is not asked to store anything.
 */
#include "ui/property_sheet.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>

#include "ui/controls.h"
#include "ui/dialog_units.h"

namespace lumetra::ui {

namespace {

DialogTemplate SheetTemplate(const QString& caption) {
  DialogTemplate t;
  t.title = caption;
  return t;
}

}  // namespace

PropertyPage::PropertyPage(DialogTemplate t, QWidget* parent)
    : QWidget(parent), template_(std::move(t)) {
  setFont(MakeDialogFont(template_.font));
  setFixedSize(TemplateClientSize(template_));
}

void PropertyPage::EnsureCreated() {
  if (created_) return;
  // Set before building, so a nested call from CreateControl or OnInitDialog returns at once
  // instead of building the controls twice.
  created_ = true;
  BuildDialog(this, template_, [this](const ControlTemplate& c, QWidget* parent) {
    return CreateControl(c, parent);
  });
  ConnectCommandButtons(this, template_, [this](int id) { OnCommand(id); });
  OnInitDialog();
}

QWidget* PropertyPage::CreateControl(const ControlTemplate&, QWidget*) {
  return nullptr;
}

void PropertyPage::OnCommand(int) {}

PropertySheet::PropertySheet(const QString& caption, QWidget* parent, int startPage)
    : Dialog(SheetTemplate(caption), parent), startPage_(startPage) {}

PropertySheet::~PropertySheet() {
  // Adding a page to the tab widget made it a Qt descendant of the sheet, to be deleted with it;
  // detaching leaves it to its owner. Pages already deleted read as null.
  for (const QPointer<PropertyPage>& page : pages_) {
    if (page) page->setParent(nullptr);
  }
}

void PropertySheet::AddPage(PropertyPage* page) {
  pages_.emplace_back(page);
  if (tabs_ != nullptr) tabs_->addTab(page, page->Caption());
}

PropertyPage* PropertySheet::Page(int index) const {
  if (index < 0 || index >= PageCount()) return nullptr;
  return pages_[static_cast<size_t>(index)];
}

PropertyPage* PropertySheet::ActivePage() const {
  return Page(activeIndex_);
}

bool PropertySheet::SetActivePage(int index) {
  if (Page(index) == nullptr) return false;
  // Without tabs the index is only remembered; OnInitDialog activates it later.
  if (tabs_ == nullptr) {
    startPage_ = index;
    return true;
  }
  if (tabs_->currentIndex() == index) {
    // setCurrentIndex emits nothing for the tab that is already current, so the change is passed
    // on directly; OnTabChanged ignores it if that page is active.
    OnTabChanged(index);
  } else {
    tabs_->setCurrentIndex(index);
  }
  return true;
}

void PropertySheet::OnTabChanged(int index) {
  if (index == activeIndex_) return;
  if (PropertyPage* old = ActivePage()) old->OnKillActive();
  activeIndex_ = index;
  if (PropertyPage* page = Page(index)) {
    page->EnsureCreated();
    page->OnSetActive();
  }
}

bool PropertySheet::OnInitDialog() {
  const DialogUnits units = DialogUnits::FromFont(font());
  tabs_ = MakeChild<QTabWidget>(this);
  tabs_->setObjectName(ControlName(kIdTabControl));
  for (const QPointer<PropertyPage>& page : pages_) {
    if (page) tabs_->addTab(page, page->Caption());
  }
  const int marginX = units.ToPixelsX(7);
  const int marginY = units.ToPixelsY(7);
  const QSize tabsSize = tabs_->sizeHint();
  tabs_->setGeometry(marginX, marginY, tabsSize.width(), tabsSize.height());

  // OK, Cancel, Apply, Help: right-aligned under the tabs.
  const QSize buttonSize = units.ToPixels(50, 14);
  const int gap = units.ToPixelsX(4);
  // QRect::bottom() is the last row inside the rectangle, hence the + 1 (top 11 and height 200
  // give 210, and the space below starts at 211).
  const int buttonTop = tabs_->geometry().bottom() + 1 + marginY;
  const struct {
    int id;
    const char* text;
  } buttons[] = {{kIdOk, "OK"}, {kIdCancel, "Cancel"}, {kIdApply, "&Apply"}, {kIdHelp, "Help"}};
  // Four buttons and three gaps end flush with the tabs: with a right edge of 400, width 75 and
  // gap 6, x starts at 82 and the last button spans 325 to 400.
  int x = tabs_->geometry().right() + 1 - 4 * buttonSize.width() - 3 * gap;
  for (const auto& b : buttons) {
    auto* button = MakeChild<QPushButton>(this, QString::fromLatin1(b.text));
    button->setObjectName(ControlName(b.id));
    button->setGeometry(QRect(QPoint(x, buttonTop), buttonSize));
    button->setAutoDefault(false);
    button->setDefault(b.id == kIdOk);
    // Apply starts disabled, and OnCommand ignores it until it is enabled.
    button->setEnabled(b.id != kIdApply);
    const int id = b.id;
    connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
    x += buttonSize.width() + gap;
  }
  setFixedSize(tabs_->geometry().right() + 1 + marginX, buttonTop + buttonSize.height() + marginY);

  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });
  const int first = Page(startPage_) != nullptr ? startPage_ : 0;
  // Start page 2 is activated here through the signal, and the direct call below then returns
  // early. For page 0, already current since the tabs were filled, no signal comes and the direct
  // call does the work.
  tabs_->setCurrentIndex(first);
  OnTabChanged(first);
  return true;
}

void PropertySheet::keyPressEvent(QKeyEvent* event) {
  // Escape would close the whole sheet and lose every unsent edit of its pages; only the close
  // box (or a visible Cancel button) closes it.
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  Dialog::keyPressEvent(event);
}

void PropertySheet::OnOK() {
  for (const QPointer<PropertyPage>& page : pages_) {
    if (page && page->IsCreated()) page->OnOK();
  }
  EndDialog(kIdOk);
}

void PropertySheet::OnCommand(int id) {
  auto* button = item<QPushButton>(this, id);
  // isVisibleTo asks whether the button itself is hidden within the sheet, so the answer holds
  // even while the sheet is not on screen. Cancel below does not depend on it.
  const bool usable = button != nullptr && button->isVisibleTo(this) && button->isEnabled();
  if (id == kIdCancel) {
    OnCancel();
  } else if (id == kIdOk && usable) {
    OnOK();
  } else if (id == kIdApply && usable) {
    for (const QPointer<PropertyPage>& page : pages_) {
      if (page && page->IsCreated()) page->OnOK();
    }
  }
}

}  // namespace lumetra::ui
