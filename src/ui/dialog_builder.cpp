#include "ui/dialog_builder.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <vector>

#include "ui/app_icon.h"
#include "ui/controls.h"
#include "ui/ip_address_edit.h"
#include "ui/report_list.h"
#include "ui/svg_pixmap.h"

namespace lumetra::ui {

namespace {

Qt::Alignment HorizontalAlignment(uint32_t style) {
  if ((style & kCenter) != 0) return Qt::AlignHCenter;
  if ((style & kRight) != 0) return Qt::AlignRight;
  return Qt::AlignLeft;
}

QWidget* MakeStandard(const ControlTemplate& c, QWidget* parent) {
  switch (c.kind) {
    case ControlKind::kLabel:
    case ControlKind::kIcon:
    case ControlKind::kPicture:
      return MakeChild<QLabel>(parent);
    case ControlKind::kGroupBox:
      return MakeChild<QGroupBox>(parent);
    case ControlKind::kEdit:
      if ((c.style & kMultiLine) != 0) return MakeChild<QPlainTextEdit>(parent);
      return MakeChild<QLineEdit>(parent);
    case ControlKind::kButton:
    case ControlKind::kDefButton:
      return MakeChild<QPushButton>(parent);
    case ControlKind::kCheckBox:
      return MakeChild<QCheckBox>(parent);
    case ControlKind::kComboBox:
      return MakeChild<QComboBox>(parent);
    case ControlKind::kListView:
      return MakeChild<ReportList>(parent);
    case ControlKind::kIpAddress:
      return MakeChild<IpAddressEdit>(parent);
    case ControlKind::kProgress:
      return MakeChild<QProgressBar>(parent);
  }
  return MakeChild<QWidget>(parent);
}

QPixmap PictureFor(const ControlTemplate& c, const QSize& size) {
  if (c.text.isEmpty()) return AppIcon().pixmap(size);
  if (c.text.endsWith(QStringLiteral(".svg"))) return SvgPixmap(c.text, size);
  return QPixmap(c.text).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// Text, alignment and style, by what the widget is.
void ApplyContent(QWidget* w, const ControlTemplate& c, const QSize& size) {
  const Qt::Alignment horizontal = HorizontalAlignment(c.style);
  if (auto* label = qobject_cast<QLabel*>(w)) {
    if (c.kind == ControlKind::kIcon || c.kind == ControlKind::kPicture) {
      label->setPixmap(PictureFor(c, size));
      label->setAlignment(Qt::AlignCenter);
    } else {
      // A static text shows its characters as they are, whatever a page later puts in it
      // (device names among them): never as rich text.
      label->setTextFormat(Qt::PlainText);
      label->setText(c.text);
      label->setWordWrap(true);
      label->setAlignment(horizontal | Qt::AlignTop);
    }
  } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
    group->setTitle(c.text);
    // The title sits on the frame's top line, as the templates are laid out for: the frame
    // starts half a text line below the box's top, so it clears the controls placed under it.
    group->setStyleSheet(QStringLiteral(
        "QGroupBox { border: 1px solid palette(mid); border-radius: 2px; margin-top: 0.5em; }"
        "QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left;"
        " left: 6px; padding: 0px 2px; }"));
  } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
    edit->setText(c.text);
    edit->setAlignment(horizontal | Qt::AlignVCenter);
    edit->setReadOnly((c.style & kReadOnly) != 0);
    edit->setFrame((c.style & kNoBorder) == 0);
    if ((c.style & kDigitsOnly) != 0) {
      edit->setValidator(MakeChild<QRegularExpressionValidator>(
          edit, QRegularExpression(QStringLiteral("[0-9]*"))));
    }
  } else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
    text->setPlainText(c.text);
    text->setReadOnly((c.style & kReadOnly) != 0);
    if ((c.style & kNoBorder) != 0) text->setFrameShape(QFrame::NoFrame);
  } else if (auto* button = qobject_cast<QPushButton*>(w)) {
    button->setText(c.text);
    // Only a template's default button answers Enter. Left to itself the toolkit would make the
    // first push button of a dialog the default, so Enter in any field would press it.
    button->setAutoDefault(false);
    button->setDefault(c.kind == ControlKind::kDefButton);
  } else if (auto* check = qobject_cast<QCheckBox*>(w)) {
    check->setText(c.text);
  } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
    combo->setProperty("lumetra.sorted", (c.style & kSorted) != 0);
  } else if (auto* list = qobject_cast<ReportList*>(w)) {
    if ((c.style & kNoBorder) != 0) list->setFrameShape(QFrame::NoFrame);
  } else if (auto* progress = qobject_cast<QProgressBar*>(w)) {
    progress->setRange(0, 100);
    progress->setValue(0);
    progress->setTextVisible(false);
  }
}

}  // namespace

QWidget* BuildControl(QWidget* parent, const ControlTemplate& c, const DialogUnits& units,
                      const ControlFactory& factory) {
  QWidget* w = factory ? factory(c, parent) : nullptr;
  if (w == nullptr) w = MakeStandard(c, parent);
  if (w->parentWidget() != parent) w->setParent(parent);
  if (c.id != kNoId) w->setObjectName(ControlName(c.id));

  QRect rect = units.ToPixels(c.x, c.y, c.w, c.h);
  ApplyContent(w, c, rect.size());
  // A drop-down list's template height includes its open list; the box itself keeps the
  // height of its selection field.
  if (qobject_cast<QComboBox*>(w) != nullptr || c.h == 0) rect.setHeight(w->sizeHint().height());
  if (c.w == 0) rect.setWidth(w->sizeHint().width());
  // A one-line, left-aligned text that the dialog font makes wider than its box would wrap onto
  // a second line that the box cuts off: it stays on one line and its box grows to hold it.
  auto* label = qobject_cast<QLabel*>(w);
  if (label != nullptr && label->pixmap().isNull() &&
      HorizontalAlignment(c.style) == Qt::AlignLeft &&
      rect.height() < 2 * label->fontMetrics().height() &&
      label->fontMetrics().horizontalAdvance(c.text) > rect.width()) {
    label->setWordWrap(false);
    rect.setWidth(label->fontMetrics().horizontalAdvance(c.text) + 1);
  }
  w->setGeometry(rect);
  // Shown unless hidden by style: a control made on a page that is visible already (a tab made
  // when first chosen) is not shown with its parent.
  w->setVisible((c.style & kHidden) == 0);
  if ((c.style & kDisabled) != 0) w->setEnabled(false);
  return w;
}

void BuildDialog(QWidget* host, const DialogTemplate& t, const ControlFactory& factory) {
  const QFont font = MakeDialogFont(t.font);
  host->setFont(font);
  const DialogUnits units = DialogUnits::FromFont(font);
  host->setFixedSize(units.ToPixels(t.w, t.h));

  std::vector<QWidget*> groups;
  for (const ControlTemplate& c : t.controls) {
    QWidget* w = BuildControl(host, c, units, factory);
    if (c.kind == ControlKind::kGroupBox) groups.push_back(w);
  }
  for (auto it = groups.rbegin(); it != groups.rend(); ++it) (*it)->lower();
}

void ConnectCommandButtons(QWidget* host, const DialogTemplate& t,
                           const std::function<void(int)>& onCommand) {
  for (const ControlTemplate& c : t.controls) {
    if (c.id == kNoId) continue;
    if (auto* button = item<QPushButton>(host, c.id)) {
      const int id = c.id;
      QObject::connect(button, &QPushButton::clicked, host, [onCommand, id] { onCommand(id); });
    }
  }
}

}  // namespace lumetra::ui
