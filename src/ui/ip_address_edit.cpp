#include "ui/ip_address_edit.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <algorithm>
#include <memory>

#include "ui/controls.h"

namespace lumetra::ui {

IpAddressEdit::IpAddressEdit(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  setLayout(std::make_unique<QHBoxLayout>().release());  // the widget owns its layout
  auto* layout = static_cast<QHBoxLayout*>(this->layout());
  layout->setContentsMargins(2, 0, 2, 0);
  layout->setSpacing(0);
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (i > 0) {
      auto* dot = MakeChild<QLabel>(this, QStringLiteral("."));
      dot->setAlignment(Qt::AlignCenter);
      layout->addWidget(dot);
    }
    QLineEdit* field = MakeChild<QLineEdit>(this);
    field->setFrame(false);
    field->setAlignment(Qt::AlignCenter);
    field->setMaxLength(3);
    field->setValidator(MakeChild<QRegularExpressionValidator>(
        field, QRegularExpression(QStringLiteral("[0-9]{0,3}"))));
    field->installEventFilter(this);
    connect(field, &QLineEdit::textEdited, this, [this, i, field](const QString& text) {
      // A number above 255 becomes 255, as the address control has it.
      if (text.toInt() > 255) field->setText(QStringLiteral("255"));
      if (text.size() == 3 && i + 1 < fields_.size()) FocusField(static_cast<int>(i) + 1);
      emit addressChanged();
    });
    layout->addWidget(field, 1);
    fields_[i] = field;
  }
  setFocusProxy(fields_[0]);
}

void IpAddressEdit::SetAddress(const Ipv4& address) {
  for (size_t i = 0; i < fields_.size(); ++i) fields_[i]->setText(QString::number(address[i]));
  emit addressChanged();
}

Ipv4 IpAddressEdit::Address() const {
  Ipv4 out{};
  GetAddress(out);
  return out;
}

int IpAddressEdit::GetAddress(Ipv4& out) const {
  int filled = 0;
  for (size_t i = 0; i < fields_.size(); ++i) {
    const QString text = fields_[i]->text();
    out[i] = static_cast<uint8_t>(text.isEmpty() ? 0 : std::min(text.toInt(), 255));
    if (!text.isEmpty()) ++filled;
  }
  return filled;
}

bool IpAddressEdit::IsBlank() const {
  for (const QLineEdit* field : fields_) {
    if (!field->text().isEmpty()) return false;
  }
  return true;
}

void IpAddressEdit::ClearAddress() {
  for (QLineEdit* field : fields_) field->clear();
  emit addressChanged();
}

int IpAddressEdit::IndexOf(const QObject* field) const {
  for (size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i] == field) return static_cast<int>(i);
  }
  return -1;
}

void IpAddressEdit::FocusField(int index) {
  QLineEdit* field = fields_[static_cast<size_t>(index)];
  field->setFocus();
  field->selectAll();
}

bool IpAddressEdit::eventFilter(QObject* watched, QEvent* event) {
  const int index = IndexOf(watched);
  if (index >= 0 && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const QLineEdit* field = fields_[static_cast<size_t>(index)];
    // A pasted dotted address fills all four fields; anything else pastes into the field.
    if (key->matches(QKeySequence::Paste)) {
      const QString text = QGuiApplication::clipboard()->text().trimmed();
      if (const auto address = ParseIpv4(text.toStdString())) {
        SetAddress(*address);
        FocusField(3);
        return true;
      }
    }
    // A dot or a blank moves on to the next field.
    if ((key->key() == Qt::Key_Period || key->key() == Qt::Key_Space) && index < 3) {
      if (!field->text().isEmpty()) FocusField(index + 1);
      return true;
    }
    // Backspace in an empty field, or Left at its start, goes back one field.
    if (index > 0 && field->cursorPosition() == 0 && !field->hasSelectedText() &&
        (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Left)) {
      QLineEdit* previous = fields_[static_cast<size_t>(index - 1)];
      previous->setFocus();
      previous->setCursorPosition(static_cast<int>(previous->text().size()));
      return key->key() == Qt::Key_Left || field->text().isEmpty();
    }
    if (key->key() == Qt::Key_Right && index < 3 &&
        field->cursorPosition() == field->text().size()) {
      fields_[static_cast<size_t>(index + 1)]->setFocus();
      fields_[static_cast<size_t>(index + 1)]->setCursorPosition(0);
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

void IpAddressEdit::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    setBackgroundRole(isEnabled() ? QPalette::Base : QPalette::Window);
  }
  QFrame::changeEvent(event);
}

}  // namespace lumetra::ui
