/*
 * Builds an address entry from four line edits and keeps their text, marking and focus in step.
 * Operator edits arrive in OnFieldEdited, which keeps a plain number or passes dotted text to
 * FillFromText. Key presses reach eventFilter before the field and there move the focus or paste a
 * whole address. SetAddress and ClearAddress write the fields from code and reset the modified
 * flag. A refused dotted entry is rolled back from lastText_, and enteredByDigits_ carries an
 * automatic advance over to the next key.
 */
#include "ui/ip_address_edit.h"

#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QToolTip>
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
    // Up to three digits, or a dotted address on its way in (pasted through the field's own
    // menu); the latter fills all four fields at once.
    field->setMaxLength(15);
    // The pattern limits length, not value: 999 passes, stays in the field and is marked by
    // MarkField.
    field->setValidator(MakeChild<QRegularExpressionValidator>(
        field, QRegularExpression(QStringLiteral("[0-9]{0,3}|[0-9]{0,3}(\\.[0-9]{0,3}){1,3}"))));
    field->installEventFilter(this);
    // textEdited is emitted for operator edits but not for setText, so SetAddress and the rollback
    // do not re-enter OnFieldEdited.
    connect(field, &QLineEdit::textEdited, this,
            [this, i](const QString& text) { OnFieldEdited(i, text); });
    layout->addWidget(field, 1);
    fields_[i] = field;
  }
  setFocusProxy(fields_[0]);
}

void IpAddressEdit::OnFieldEdited(size_t index, const QString& text) {
  QLineEdit* field = fields_[index];
  if (text.contains(QLatin1Char('.'))) {
    // A dotted address pasted into the field: all four fields as written, or nothing.
    if (!FillFromText(text)) {
      // lastText_ has not taken the dotted text, so it still holds the field as it stood before
      // this edit.
      field->setText(lastText_[index]);
      QToolTip::showText(field->mapToGlobal(QPoint(0, field->height())),
                         QStringLiteral("%1 is not an IPv4 address.").arg(text), field);
    }
    return;
  }
  lastText_[index] = text;
  modified_ = true;
  MarkField(index);
  enteredByDigits_ = -1;
  // Typing 192 in field 0 focuses field 1 and records 1 as entered by digits. If field 1 already
  // holds text, a dot typed next would otherwise skip on to field 2. The last field has no
  // successor, so nothing is recorded there.
  if (text.size() == 3 && index + 1 < fields_.size()) {
    FocusField(static_cast<int>(index) + 1);
    enteredByDigits_ = static_cast<int>(index) + 1;
  }
  emit addressChanged();
}

bool IpAddressEdit::FillFromText(const QString& text) {
  const auto address = ParseIpv4(text.trimmed().toStdString());
  if (!address) return false;
  SetAddress(*address);
  // Set after SetAddress, which clears the flag, because this fill comes from the operator.
  modified_ = true;
  FocusField(3);
  return true;
}

void IpAddressEdit::MarkField(size_t index) {
  QLineEdit* field = fields_[index];
  const bool bad = !field->text().isEmpty() && field->text().toInt() > 255;
  QPalette palette = field->palette();
  // The normal colour is taken from the control's own palette, as the field's palette may still
  // hold the red of an earlier bad number.
  palette.setColor(QPalette::Text, bad ? QColor(Qt::red) : this->palette().color(QPalette::Text));
  field->setPalette(palette);
  field->setToolTip(bad ? QStringLiteral("%1 is not a valid entry: an address field holds a "
                                         "number from 0 to 255.")
                              .arg(field->text())
                        : QString());
}

QString IpAddressEdit::Problem() const {
  for (const QLineEdit* field : fields_) {
    // The message is the tool tip left by MarkField, so MarkField must run after each change of a
    // field's text. With several bad fields, the leftmost one is reported.
    if (!field->text().isEmpty() && field->text().toInt() > 255) return field->toolTip();
  }
  return QString();
}

void IpAddressEdit::SetAddress(const Ipv4& address) {
  for (size_t i = 0; i < fields_.size(); ++i) {
    fields_[i]->setText(QString::number(address[i]));
    lastText_[i] = fields_[i]->text();
    MarkField(i);
  }
  // Reset before the signal, so that a listener already sees the control as unmodified.
  modified_ = false;
  enteredByDigits_ = -1;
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
    const int value = text.isEmpty() ? 0 : text.toInt();
    const bool valid = !text.isEmpty() && value <= 255;
    out[i] = static_cast<uint8_t>(valid ? value : 0);
    if (valid) ++filled;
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
  for (size_t i = 0; i < fields_.size(); ++i) {
    fields_[i]->clear();
    lastText_[i].clear();
    MarkField(i);
  }
  modified_ = false;
  enteredByDigits_ = -1;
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
  // With the old content selected, the next digit typed replaces it.
  field->selectAll();
}

bool IpAddressEdit::eventFilter(QObject* watched, QEvent* event) {
  const int index = IndexOf(watched);
  if (index >= 0 && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const QLineEdit* field = fields_[static_cast<size_t>(index)];
    // A pasted dotted address fills all four fields; anything else pastes into the field.
    if (key->matches(QKeySequence::Paste) && FillFromText(QGuiApplication::clipboard()->text())) {
      // Consumed, so that the field does not paste the same text again.
      return true;
    }
    const bool separator = key->key() == Qt::Key_Period || key->key() == Qt::Key_Space;
    const bool modifierOnly = key->key() == Qt::Key_Shift || key->key() == Qt::Key_Control ||
                              key->key() == Qt::Key_Alt || key->key() == Qt::Key_Meta;
    // Read before the next statement clears the mark, which lasts for one key after the advance.
    // Bare modifiers do not use it up, so holding Shift to reach a separator still works.
    const bool afterThirdDigit = enteredByDigits_ == index;
    if (!modifierOnly) enteredByDigits_ = -1;
    if (separator) {
      // A dot or a blank moves on to the next field, unless the third digit of the previous
      // field has just done so: "255.0.255.0" typed goes to the four fields as written.
      if (!afterThirdDigit && index < 3 && !field->text().isEmpty()) FocusField(index + 1);
      // Consumed even when the focus stays, so a typed dot or blank does not get into the field.
      return true;
    }
    // Backspace in an empty field, or Left at its start, goes back one field.
    if (index > 0 && field->cursorPosition() == 0 && !field->hasSelectedText() &&
        (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Left)) {
      QLineEdit* previous = fields_[static_cast<size_t>(index - 1)];
      previous->setFocus();
      // With the cursor at the end, a further Backspace deletes the previous field's last digit.
      previous->setCursorPosition(static_cast<int>(previous->text().size()));
      return key->key() == Qt::Key_Left || field->text().isEmpty();
    }
    if (key->key() == Qt::Key_Right && index < 3 &&
        field->cursorPosition() == field->text().size()) {
      // FocusField is not used here because it selects the text; the cursor should pass from one
      // field into the next as in a single line.
      fields_[static_cast<size_t>(index + 1)]->setFocus();
      fields_[static_cast<size_t>(index + 1)]->setCursorPosition(0);
      return true;
    }
  }
  return QFrame::eventFilter(watched, event);
}

void IpAddressEdit::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) {
    // The frame fills its background with this role, so a disabled control takes the window colour
    // instead of the one for editable text.
    setBackgroundRole(isEnabled() ? QPalette::Base : QPalette::Window);
  }
  QFrame::changeEvent(event);
}

}  // namespace lumetra::ui
