#include "ui/property_sheet.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabWidget>
#include <algorithm>
#include <cmath>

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
  // The template size is the smallest; a growing sheet gives its pages more.
  setMinimumSize(TemplateClientSize(template_));
}

void PropertyPage::EnsureCreated() {
  if (created_) return;
  created_ = true;
  BuildDialog(this, template_, [this](const ControlTemplate& c, QWidget* parent) {
    return CreateControl(c, parent);
  });
  // The builder fixes a dialog's size; a page grows with its sheet.
  setMinimumSize(TemplateClientSize(template_));
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  ConnectCommandButtons(this, template_, [this](int id) { OnCommand(id); });
  OnInitDialog();
  initialized_ = true;
}

QWidget* PropertyPage::CreateControl(const ControlTemplate&, QWidget*) {
  return nullptr;
}

void PropertyPage::OnCommand(int) {}

void PropertyPage::SetStretch(std::vector<ControlStretch> stretch) {
  stretched_.clear();
  for (const ControlStretch& how : stretch) {
    // Called while the controls stand where the template puts them.
    if (QWidget* control = item(this, how.id))
      stretched_.push_back({how, control, control->geometry()});
  }
  PlaceStretched();
}

void PropertyPage::SetRoom(QSize room) {
  room_ = room;
  if (!initialized_) return;
  PlaceStretched();
  OnSize();
}

void PropertyPage::PlaceStretched() {
  const QSize room = room_ ? *room_ : size() - TemplateClientSize(template_);
  const int dx = std::max(room.width(), 0);
  const int dy = std::max(room.height(), 0);
  for (const Stretched& s : stretched_) {
    if (!s.control) continue;
    const auto part = [](double share, int extra) {
      return static_cast<int>(std::lround(share * extra));
    };
    QRect at = s.base.translated(part(s.how.moveX, dx), part(s.how.moveY, dy));
    at.setSize(at.size() + QSize(part(s.how.growX, dx), part(s.how.growY, dy)));
    s.control->setGeometry(at);
  }
}

void PropertyPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!initialized_) return;
  PlaceStretched();
  OnSize();
}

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
  if (index == activeIndex_ || revertingTab_) return;
  if (PropertyPage* old = ActivePage(); old != nullptr && !old->OnKillActive()) {
    // The page stays: its tab is chosen again.
    revertingTab_ = true;
    tabs_->setCurrentIndex(activeIndex_);
    revertingTab_ = false;
    return;
  }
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
  const int buttonTop = tabs_->geometry().bottom() + 1 + marginY;
  const struct {
    int id;
    const char* text;
  } buttons[] = {{kIdOk, "OK"}, {kIdCancel, "Cancel"}, {kIdApply, "&Apply"}, {kIdHelp, "Help"}};
  int x = tabs_->geometry().right() + 1 - 4 * buttonSize.width() - 3 * gap;
  for (const auto& b : buttons) {
    auto* button = MakeChild<QPushButton>(this, QString::fromLatin1(b.text));
    button->setObjectName(ControlName(b.id));
    button->setGeometry(QRect(QPoint(x, buttonTop), buttonSize));
    button->setAutoDefault(false);
    button->setDefault(b.id == kIdOk);
    button->setEnabled(b.id != kIdApply);
    const int id = b.id;
    connect(button, &QPushButton::clicked, this, [this, id] { OnCommand(id); });
    buttonsBase_.emplace_back(button, button->pos());
    x += buttonSize.width() + gap;
  }
  tabsBase_ = tabs_->geometry();
  SetDefaultSize(
      QSize(tabs_->geometry().right() + 1 + marginX, buttonTop + buttonSize.height() + marginY));

  connect(tabs_, &QTabWidget::currentChanged, this, [this](int index) { OnTabChanged(index); });
  const int first = Page(startPage_) != nullptr ? startPage_ : 0;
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

void PropertySheet::SetDefaultSize(QSize size) {
  defaultSize_ = size;
  setMinimumSize(size);
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  resize(size);
  PlaceTabs();
}

void PropertySheet::PlaceTabs() {
  if (tabs_ == nullptr || !defaultSize_.isValid()) return;
  const int dx = std::max(width() - defaultSize_.width(), 0);
  const int dy = std::max(height() - defaultSize_.height(), 0);
  for (const QPointer<PropertyPage>& page : pages_) {
    if (page) page->SetRoom(QSize(dx, dy));
  }
  tabs_->setGeometry(tabsBase_.adjusted(0, 0, dx, dy));
  for (const auto& [button, base] : buttonsBase_) {
    if (button) button->move(base + QPoint(dx, dy));
  }
}

void PropertySheet::resizeEvent(QResizeEvent* event) {
  Dialog::resizeEvent(event);
  PlaceTabs();
}

void PropertySheet::OnCancel() {
  for (const QPointer<PropertyPage>& page : pages_) {
    if (page && page->IsCreated() && !page->OnQueryCancel()) return;
  }
  Dialog::OnCancel();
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
