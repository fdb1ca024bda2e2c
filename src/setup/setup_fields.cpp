#include "setup/setup_fields.h"

#include <algorithm>
#include <string_view>

#include "discovery/device_text.h"
#include "discovery/utf8_text.h"
#include "protocol/command_types.h"
#include "setup/setting_limits.h"

namespace lumetra {
namespace {

enum class ValueKind { kFlag, kNumber, kBaudrate, kIpv4, kMac, kName };

// What a get reads of a number setting: the widest value a device can report.
constexpr uint32_t kByte = 0xFF, kU16 = 0xFFFF, kU32 = 0xFFFFFFFF;

struct FieldDef {
  std::string_view key;
  SetupField field;
  bool tx, rx;
  ValueKind kind;
  uint32_t min = 0, max = 0;  // offered (numbers)
  uint32_t deviceMax = 0;     // what a device can report (numbers, flags, the baud rate)
};

// A field's first key is the name it is reported by: the device record's where it has one
// (cli/device_record.h); the setup record's names still read.
constexpr FieldDef kFields[] = {
    {"dhcp", SetupField::kDhcpEnable, true, true, ValueKind::kFlag, 0, 0, kByte},
    {"dhcpEnable", SetupField::kDhcpEnable, true, true, ValueKind::kFlag, 0, 0, kByte},
    {"streamingMode", SetupField::kStreamingMode, true, true, ValueKind::kFlag, 0, 0, kByte},
    {"ip", SetupField::kIp, true, true, ValueKind::kIpv4},
    {"ipSetup.ip", SetupField::kIp, true, true, ValueKind::kIpv4},
    {"mask", SetupField::kNetmask, true, true, ValueKind::kIpv4},
    {"netmask", SetupField::kNetmask, true, true, ValueKind::kIpv4},
    {"ipSetup.mask", SetupField::kNetmask, true, true, ValueKind::kIpv4},
    {"gateway", SetupField::kGateway, true, true, ValueKind::kIpv4},
    {"ipSetup.gateway", SetupField::kGateway, true, true, ValueKind::kIpv4},
    {"baudrate", SetupField::kBaudrate, true, true, ValueKind::kBaudrate, 0, 0, kU32},
    {"channel", SetupField::kGroupId, true, true, ValueKind::kNumber, kChannelLimit.min,
     kChannelLimit.max, kU16},
    {"groupId", SetupField::kGroupId, true, true, ValueKind::kNumber, kChannelLimit.min,
     kChannelLimit.max, kU16},
    {"fHdKBitrate", SetupField::kFHdKBitrate, true, false, ValueKind::kNumber, kBitrateLimit.min,
     kBitrateLimit.max, kU16},
    {"hdKBitrate", SetupField::kHdKBitrate, true, false, ValueKind::kNumber, kBitrateLimit.min,
     kBitrateLimit.max, kU16},
    {"sdKBitrate", SetupField::kSdKBitrate, true, false, ValueKind::kNumber, kBitrateLimit.min,
     kBitrateLimit.max, kU16},
    {"outputPath", SetupField::kOutputPath, true, false, ValueKind::kNumber, 0, 3, kByte},
    {"downscaleFullHd", SetupField::kDownscaleFullHd, true, false, ValueKind::kNumber, 0, 2, kByte},
    // The HD downscale setting has the modes 1 ("HD") and 2 ("HD -> SD").
    {"downscaleHd", SetupField::kDownscaleHd, true, false, ValueKind::kNumber, 1, 2, kByte},
    {"mac", SetupField::kMacAddress, true, true, ValueKind::kMac},
    {"macAddress", SetupField::kMacAddress, true, true, ValueKind::kMac},
    {"name", SetupField::kDeviceName, true, true, ValueKind::kName},
    {"deviceName", SetupField::kDeviceName, true, true, ValueKind::kName},
    {"screenMode", SetupField::kScreenMode, false, true, ValueKind::kFlag, 0, 0, kByte},
    {"osdMode", SetupField::kOsdMode, false, true, ValueKind::kNumber, 0, 2, kByte},
};

// Fields a page shows but cannot change.
constexpr std::string_view kReadOnly[] = {"txFirmwareVersion", "encoderFirmwareVersion",
                                          "rxFirmwareVersion", "txIp"};

std::optional<FieldValue> ParseValue(const FieldDef& def, std::string_view text, ValueRange range,
                                     std::string* why) {
  const bool anyReported = range == ValueRange::kDevice;
  if (anyReported && (def.kind == ValueKind::kFlag || def.kind == ValueKind::kNumber ||
                      def.kind == ValueKind::kBaudrate)) {
    // Every value the device can report, so that what was read goes back as it was.
    const auto n = ParseDecimal(text, def.deviceMax);
    if (!n) {
      *why = "must be a number from 0 to " + std::to_string(def.deviceMax);
      return std::nullopt;
    }
    if (def.kind == ValueKind::kFlag) return uint32_t{*n != 0 ? 1u : 0u};
    return *n;
  }
  switch (def.kind) {
    case ValueKind::kFlag:
      if (text == "1" || text == "on" || text == "true") return uint32_t{1};
      if (text == "0" || text == "off" || text == "false") return uint32_t{0};
      *why = "must be 0 or 1 (or off, on, false, true)";
      return std::nullopt;
    case ValueKind::kNumber:
      if (auto n = ParseDecimal(text, def.max); n && *n >= def.min) return *n;
      *why = "must be a number from " + std::to_string(def.min) + " to " + std::to_string(def.max);
      return std::nullopt;
    case ValueKind::kBaudrate: {
      const auto n = ParseDecimal(text, 0xFFFFFFFFu);
      if (n && std::find(std::begin(kOfferedBaudrates), std::end(kOfferedBaudrates), *n) !=
                   std::end(kOfferedBaudrates)) {
        return *n;
      }
      *why = "must be one of 115200, 57600, 38400, 28800, 19200, 9600, 4800, 2400";
      return std::nullopt;
    }
    case ValueKind::kIpv4:
      if (auto ip = ParseIpv4(text)) return *ip;
      *why = "must be an IPv4 address a.b.c.d";
      return std::nullopt;
    case ValueKind::kMac:
      if (auto mac = ParseMac(text)) return *mac;
      *why = "must be 12 hexadecimal digits (separators ':' or '-' allowed)";
      return std::nullopt;
    case ValueKind::kName:
      if (text.size() > kDeviceNameSize) {
        *why = "is longer than 32 bytes of UTF-8";
        return std::nullopt;
      }
      if (const std::string refusal = TypedNameRefusal(text); !refusal.empty()) {
        *why = "is refused: " + refusal;
        return std::nullopt;
      }
      return std::string(text);
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint32_t> ParseDecimal(std::string_view text, uint32_t max) {
  if (text.empty() || text.size() > 10) return std::nullopt;
  uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(c - '0');
  }
  if (value > max) return std::nullopt;
  return static_cast<uint32_t>(value);
}

const FieldValue* SetupChange::Find(SetupField field) const {
  for (const auto& [f, value] : items) {
    if (f == field) return &value;
  }
  return nullptr;
}

const char* FieldKey(SetupField field) {
  for (const FieldDef& def : kFields) {
    if (def.field == field) return def.key.data();
  }
  return "?";
}

bool ReadOnlySetupKey(std::string_view key) {
  return std::find(std::begin(kReadOnly), std::end(kReadOnly), key) != std::end(kReadOnly);
}

std::optional<NumberLimit> OfferedNumberRange(std::string_view key) {
  const auto def = std::find_if(std::begin(kFields), std::end(kFields),
                                [&](const FieldDef& s) { return s.key == key; });
  if (def == std::end(kFields) || def->kind != ValueKind::kNumber) return std::nullopt;
  return NumberLimit{def->min, def->max};
}

int64_t ComparedSetupValue(std::string_view key, int64_t reported) {
  const auto def = std::find_if(std::begin(kFields), std::end(kFields),
                                [&](const FieldDef& s) { return s.key == key; });
  if (def != std::end(kFields) && def->kind == ValueKind::kFlag) return reported != 0 ? 1 : 0;
  return reported;
}

std::optional<SetupChange> ParseSetupAssignments(DeviceFamily family,
                                                 const std::vector<std::string>& assignments,
                                                 std::string* error, ValueRange range) {
  const char* familyName = family == DeviceFamily::kTx ? "Tx" : "Rx";
  SetupChange change;
  for (const std::string& assignment : assignments) {
    const auto fail = [&](const std::string& message) {
      if (error) *error = "\"" + DisplayText(assignment) + "\": " + message;
      return std::nullopt;
    };
    const size_t eq = assignment.find('=');
    if (eq == std::string::npos || eq == 0) return fail("expected KEY=VALUE");
    const std::string_view key = std::string_view(assignment).substr(0, eq);
    const std::string_view text = std::string_view(assignment).substr(eq + 1);

    const auto def = std::find_if(std::begin(kFields), std::end(kFields),
                                  [&](const FieldDef& s) { return s.key == key; });
    if (def == std::end(kFields)) {
      if (ReadOnlySetupKey(key)) {
        return fail(std::string(key) + " is read-only");
      }
      if (key == "ipSetup") return fail("set the address record as ip=, mask=, gateway=");
      return fail("unknown setting " + std::string(key));
    }
    if (!(family == DeviceFamily::kTx ? def->tx : def->rx)) {
      return fail(std::string(key) + " is not a " + familyName + " setting");
    }
    if (change.Has(def->field)) return fail(std::string(key) + " is given more than once");
    std::string why;
    auto value = ParseValue(*def, text, range, &why);
    if (!value) return fail(std::string(key) + " " + why);
    change.items.emplace_back(def->field, std::move(*value));
  }
  return change;
}

}  // namespace lumetra
