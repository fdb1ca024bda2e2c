// What each field of a setup record is, as the setup pages present it: its label, the type of
// its value, the values the page offers (a list with the page's texts, or a range) and whether
// the page only shows it. One table for every front end that builds a setup form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "setup/setting_limits.h"
#include "setup/setup_record.h"

namespace lumetra {

enum class FieldType { kInteger, kBoolean, kText };

struct FieldChoice {
  int64_t value = 0;
  std::string text;  // the page's list text
};

struct SetupFieldInfo {
  std::string key;    // the name in the setup record (ShownFields)
  std::string label;  // the setup page's label
  FieldType type = FieldType::kText;
  std::string format;                // "ipv4", "mac", "name" for text fields; "" otherwise
  std::vector<FieldChoice> choices;  // the page's list, when it offers one
  std::optional<NumberLimit> limit;  // the page's range for a number typed in
  std::optional<size_t> maxBytes;    // text fields the device holds in a fixed field
  std::string unit;                  // "kbps"
  bool readOnly = false;             // shown, never changed
};

// The family's fields in the order of ShownFields.
std::vector<SetupFieldInfo> SetupFieldInfos(DeviceFamily family);

// The setup pages' label of a record key ("Group ID" for "channel"); the key itself when the
// pages have none.
std::string SetupFieldLabel(std::string_view key);

// The page's list text for a coded value of a field ("Multicast"), or "" when the field has no
// such list or the list has no item for the code.
std::string CodedValueText(std::string_view key, int64_t code);

}  // namespace lumetra
