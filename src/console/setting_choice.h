// Lists and check boxes that show a device's setting even when none of their items is its
// value: such a value is shown as an added item "other (N)" (a check box: partly checked, with
// that text) and is read back unchanged, so Update never overwrites it unless the operator
// picks a value of their own.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <optional>

namespace lumetra {

// A value 0..count-1 as its list index; nullopt for any other.
std::optional<int> ChoiceIndex(long long value, int count);
// Selects `index` when the list can show the device's value, else the "other (value)" item
// (added at the end when needed). The item is removed again when a known value is shown.
void ShowChoice(QComboBox* combo, std::optional<int> index, long long value);
// The index of the item the list shows; nullopt while it shows "other (N)".
std::optional<int> ChosenIndex(const QComboBox* combo);

// Checks the box for 1, unchecks it for 0; any other value shows it partly checked with the
// text "other (value)" until the operator clicks it.
void ShowFlag(QCheckBox* box, int value);
// 1 or 0 as the box shows it; nullopt while it shows "other (N)".
std::optional<int> ChosenFlag(const QCheckBox* box);

}  // namespace lumetra
