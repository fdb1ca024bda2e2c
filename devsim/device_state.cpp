/*
 * Converts a device name to and from its fixed-width field; a name that fills the field has no
 * zero byte and reads back whole.
 */
#include "devsim/device_state.h"

#include <algorithm>

namespace lumetra::devsim {

std::array<uint8_t, kNameFieldLength> NameField(const std::string& name) {
  std::array<uint8_t, kNameFieldLength> field{};
  std::copy_n(name.begin(), std::min(name.size(), field.size()), field.begin());
  return field;
}

std::string NameFromField(const uint8_t* field) {
  const uint8_t* end = std::find(field, field + kNameFieldLength, 0);
  return std::string(field, end);
}

}  // namespace lumetra::devsim
