// Lists and check boxes that show a device's setting even when none of their items is its
// value: such a value is shown as an added item "other (N)" (a check box: partly checked, with
// that text) and is read back unchanged, so Update never overwrites it unless the operator
// picks a value of their own.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "setup/setup_field_info.h"

namespace lumetra {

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

// A setup page's list of coded values: the items and texts of the core's field table.
class ChoiceList {
 public:
  // The field's items in the table's order, or in `order` (their values) where the page shows
  // them in an order of its own. A value of `order` the table does not list is left out.
  ChoiceList(DeviceFamily family, std::string_view key, std::vector<int64_t> order = {});

  // Appends the items' texts to the list.
  void Fill(QComboBox* combo) const;
  // Selects the item of `value`, else the "other (value)" item.
  void Show(QComboBox* combo, long long value) const;
  // The chosen item's value; nullopt while the list shows "other (N)"; the first item's value
  // while nothing is selected.
  std::optional<int64_t> Chosen(const QComboBox* combo) const;

 private:
  std::vector<FieldChoice> items_;
};

}  // namespace lumetra
