#include "console/setting_choice.h"

#include <QVariant>
#include <algorithm>

#include "ui/controls.h"

namespace lumetra {
namespace {

// Marks the added item, and a check box's own text while it shows another.
constexpr int kOtherRole = Qt::UserRole + 41;
constexpr char kOwnText[] = "lumetraOwnText";

// The added item is found by its role, not by its text, so its wording can change freely. The
// result is -1 when the list has none.
int OtherItem(const QComboBox* combo) {
  for (int i = 0; i < combo->count(); ++i) {
    if (combo->itemData(i, kOtherRole).toBool()) return i;
  }
  return -1;
}

QString OtherText(long long value) {
  return QStringLiteral("other (%1)").arg(value);
}

}  // namespace

void ShowChoice(QComboBox* combo, std::optional<int> index, long long value) {
  int other = OtherItem(combo);
  if (index) {
    // The extra item was appended last, so removing it does not shift the items that index counts.
    if (other >= 0) combo->removeItem(other);
    combo->setCurrentIndex(*index);
    return;
  }
  if (other < 0) {
    combo->addItem(OtherText(value));
    other = combo->count() - 1;
    combo->setItemData(other, true, kOtherRole);
  } else {
    combo->setItemText(other, OtherText(value));
  }
  combo->setCurrentIndex(other);
}

std::optional<int> ChosenIndex(const QComboBox* combo) {
  const int index = combo->currentIndex();
  // A list without a selection returns its -1 as it stands; nullopt is kept for the marked item.
  if (index >= 0 && combo->itemData(index, kOtherRole).toBool()) return std::nullopt;
  return index;
}

void ShowFlag(QCheckBox* box, int value) {
  // An invalid property means this is the first call for the box: its own text is saved before it
  // can be overwritten, and the click handler is connected just once.
  if (!box->property(kOwnText).isValid()) {
    box->setProperty(kOwnText, box->text());
    // The operator's click makes it an ordinary check box again.
    QObject::connect(box, &QCheckBox::clicked, box, [box] {
      if (!box->isTristate()) return;
      box->setTristate(false);
      box->setText(box->property(kOwnText).toString());
    });
  }
  const bool known = value == 0 || value == 1;
  box->setTristate(!known);
  box->setText(known ? box->property(kOwnText).toString() : OtherText(value));
  // A value of 2 leaves the box partly checked with the text "other (2)", which ChosenFlag reads
  // back as nullopt.
  box->setCheckState(!known ? Qt::PartiallyChecked : value == 1 ? Qt::Checked : Qt::Unchecked);
  // The template sizes the box for its own text: room for the longer one.
  if (!known) box->resize(std::max(box->width(), box->sizeHint().width()), box->height());
}

std::optional<int> ChosenFlag(const QCheckBox* box) {
  if (box->checkState() == Qt::PartiallyChecked) return std::nullopt;
  return box->isChecked() ? 1 : 0;
}

ChoiceList::ChoiceList(DeviceFamily family, std::string_view key, std::vector<int64_t> order) {
  for (const SetupFieldInfo& info : SetupFieldInfos(family)) {
    if (info.key != key) continue;
    if (order.empty()) {
      items_ = info.choices;
      break;
    }
    for (int64_t value : order) {
      const auto it = std::find_if(info.choices.begin(), info.choices.end(),
                                   [&](const FieldChoice& c) { return c.value == value; });
      if (it != info.choices.end()) items_.push_back(*it);
    }
    break;
  }
}

void ChoiceList::Fill(QComboBox* combo) const {
  for (const FieldChoice& c : items_) ui::InsertString(combo, -1, QString::fromStdString(c.text));
}

void ChoiceList::Show(QComboBox* combo, long long value) const {
  const auto it = std::find_if(items_.begin(), items_.end(),
                               [&](const FieldChoice& c) { return c.value == value; });
  ShowChoice(
      combo,
      it == items_.end() ? std::nullopt : std::optional<int>(static_cast<int>(it - items_.begin())),
      value);
}

std::optional<int64_t> ChoiceList::Chosen(const QComboBox* combo) const {
  const std::optional<int> index = ChosenIndex(combo);
  if (!index) return std::nullopt;
  if (*index >= 0 && *index < static_cast<int>(items_.size())) return items_[*index].value;
  return items_.empty() ? 0 : items_.front().value;
}

}  // namespace lumetra
