#include "site/site_file.h"

#include <algorithm>
#include <array>
#include <initializer_list>
#include <tuple>

#include "discovery/device_text.h"
#include "protocol/command_types.h"
#include "setup/setting_limits.h"
#include "setup/setup_fields.h"

namespace lumetra::site {
namespace {

// Setup fields that an import leaves alone: those the list fields and the address settings
// cover (sent the way the scan page and the Setup IP dialog send them), the hardware address
// (the key the devices are matched by) and what a page only shows.
// (The setup record's names: files before schema 3 held them. Since then the setup object
// leaves out the members the device carries itself, and a file that gives one there is
// refused rather than read one way or the other.)
constexpr std::array<std::string_view, 9> kNotImported = {
    "deviceName", "groupId",           "dhcpEnable",        "ipSetup",
    "macAddress", "txFirmwareVersion", "rxFirmwareVersion", "encoderFirmwareVersion",
    "txIp"};

// The device record's members of `show`: the device's own members of the site file.
constexpr std::array<std::string_view, 8> kRecordMembers = {"kind", "name", "channel", "dhcp",
                                                            "ip",   "mask", "gateway", "mac"};

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";  // U+FFFD

bool Imported(std::string_view key) {
  return std::find(kNotImported.begin(), kNotImported.end(), key) == kNotImported.end();
}

bool RecordMember(std::string_view key) {
  return std::find(kRecordMembers.begin(), kRecordMembers.end(), key) != kRecordMembers.end();
}

// "where.name", or "name" at the top of the file.
std::string Path(const std::string& where, std::string_view name) {
  const std::string shown = DisplayText(name);
  return where.empty() ? shown : where + "." + shown;
}

// Collects the first fault with the path of the member at fault.
class Reader {
 public:
  explicit Reader(std::string* error) : error_(error) {}
  bool Fail(const std::string& where, const std::string& what) {
    *error_ = where + ": " + what;
    return false;
  }

  const Json* Member(const Json& object, const std::string& where, const char* name,
                     bool required) {
    const auto it = object.find(name);
    if (it == object.end() || (!required && it->is_null())) {
      if (required) Fail(where, std::string("the member \"") + name + "\" is missing");
      return nullptr;
    }
    return &*it;
  }

  std::optional<std::string> String(const Json& object, const std::string& where,
                                    const char* name) {
    const Json* v = Member(object, where, name, true);
    if (v == nullptr) return std::nullopt;
    if (!v->is_string()) {
      Fail(where + "." + name, "must be a string");
      return std::nullopt;
    }
    return v->get<std::string>();
  }

  // The member by its name, or by the name files of older schemas gave it; one of them.
  const Json* Renamed(const Json& object, const std::string& where, const char* name,
                      const char* oldName, bool required) {
    const bool hasNew = object.contains(name), hasOld = object.contains(oldName);
    if (hasNew && hasOld) {
      Fail(where, std::string("give \"") + name + "\" or \"" + oldName +
                      "\" (its name before schema 3), not both");
      return nullptr;
    }
    if (!hasNew && !hasOld && required) {
      Fail(where, std::string("the member \"") + name + "\" is missing");
      return nullptr;
    }
    return Member(object, where, hasOld ? oldName : name, required);
  }

  std::optional<uint16_t> Number(const Json& object, const std::string& where, const char* name,
                                 int64_t max, const char* oldName = nullptr) {
    const Json* v =
        oldName ? Renamed(object, where, name, oldName, true) : Member(object, where, name, true);
    if (v == nullptr) return std::nullopt;
    if (oldName && !object.contains(name)) name = oldName;
    if (!v->is_number_integer() || v->get<int64_t>() < 0 || v->get<int64_t>() > max) {
      Fail(where + "." + name, "must be a whole number from 0 to " + std::to_string(max));
      return std::nullopt;
    }
    return static_cast<uint16_t>(v->get<int64_t>());
  }

  // Fails at the first member of `object` that is not one of `known`: a misspelt member would
  // otherwise be dropped without a word, and what it was meant to set left as it is.
  bool OnlyKnown(const Json& object, const std::string& where,
                 std::initializer_list<std::string_view> known) {
    for (const auto& [name, value] : object.items()) {
      if (std::find(known.begin(), known.end(), name) != known.end()) continue;
      std::string list;
      for (const std::string_view k : known) list += (list.empty() ? "" : ", ") + std::string(k);
      return Fail(Path(where, name), "unknown member (this release reads " + list + ")");
    }
    return true;
  }

  std::optional<Ipv4> Address(const Json& object, const std::string& where, const char* name,
                              const char* oldName = nullptr) {
    if (oldName) {
      if (!Renamed(object, where, name, oldName, true)) return std::nullopt;
      if (!object.contains(name)) name = oldName;
    }
    const auto text = String(object, where, name);
    if (!text) return std::nullopt;
    const auto ip = ParseIpv4(*text);
    if (!ip) Fail(where + "." + name, "not an IPv4 address: \"" + *text + "\"");
    return ip;
  }

 private:
  std::string* error_;
};

std::optional<AddressSettings> ReadAddress(Reader& r, const Json& a, const std::string& where) {
  if (!a.is_object()) {
    r.Fail(where, "must be an object (or null)");
    return std::nullopt;
  }
  if (!r.OnlyKnown(a, where, {"ip", "mask", "netmask", "gateway", "dhcp"})) return std::nullopt;
  AddressSettings s;
  for (const auto& [name, oldName, slot] :
       {std::tuple{"ip", static_cast<const char*>(nullptr), &s.ip},
        std::tuple{"mask", "netmask", &s.netmask},
        std::tuple{"gateway", static_cast<const char*>(nullptr), &s.gateway}}) {
    const auto ip = r.Address(a, where, name, oldName);
    if (!ip) return std::nullopt;
    *slot = *ip;
  }
  const Json* dhcp = r.Member(a, where, "dhcp", true);
  if (dhcp == nullptr) return std::nullopt;
  if (!dhcp->is_boolean()) {
    r.Fail(where + ".dhcp", "must be true or false");
    return std::nullopt;
  }
  s.dhcp = dhcp->get<bool>();
  return s;
}

// The importable members of a setup object as checked text; the others are skipped.
std::optional<SetupFields> ReadSetup(Reader& r, const Json& setup, DeviceFamily kind,
                                     const std::string& where) {
  if (!setup.is_object()) {
    r.Fail(where, "must be an object (or null)");
    return std::nullopt;
  }
  SetupFields out;
  for (const auto& [key, value] : setup.items()) {
    if (!Imported(key)) continue;
    const std::string at = where + "." + key;
    std::string text;
    if (value.is_number_integer()) {
      text = std::to_string(value.get<int64_t>());
    } else if (value.is_string()) {
      text = value.get<std::string>();
    } else {
      r.Fail(at, "must be a number or a string");
      return std::nullopt;
    }
    std::string why;
    // Any value a device can report: what was read from it goes back as it was.
    const auto change = ParseSetupAssignments(kind, {key + "=" + text}, &why, ValueRange::kDevice);
    if (!change) {
      r.Fail(at, why);
      return std::nullopt;
    }
    const auto& [field, parsed] = change->items.front();
    const uint32_t* number = std::get_if<uint32_t>(&parsed);
    if (number == nullptr || field == SetupField::kDhcpEnable || field == SetupField::kGroupId) {
      r.Fail(at, "set by the device's own members (name, channel, deviceId, address)");
      return std::nullopt;
    }
    // Compared in one spelling, that of ImportableSetup.
    out.emplace_back(key, std::to_string(ComparedSetupValue(key, *number)));
  }
  return out;
}

// The name of a device: the bytes "nameHex" spells (a device's own, written back as they are)
// while "name" shows them, or else the text of "name", which must be a name an operator could
// type. Nothing is cut or changed: a name that cannot be sent whole is refused.
std::optional<DeviceText> ReadName(Reader& r, const Json& d, const std::string& where,
                                   const std::string& mac) {
  const auto name = r.String(d, where, "name");
  if (!name) return std::nullopt;
  const std::string at = where + ".name";
  const std::string device = " (" + mac + ")";
  if (const Json* hex = r.Member(d, where, "nameHex", false)) {
    const std::string hexAt = where + ".nameHex";
    if (!hex->is_string()) {
      r.Fail(hexAt, "must be a string of hexadecimal digits");
      return std::nullopt;
    }
    const auto bytes = DeviceText::FromHex(hex->get<std::string>());
    if (!bytes) {
      r.Fail(hexAt + device, "must be hexadecimal digits, two for each byte");
      return std::nullopt;
    }
    if (bytes->Bytes().size() > kDeviceNameSize) {
      r.Fail(hexAt + device, "holds more than 32 bytes");
      return std::nullopt;
    }
    if (bytes->Bytes().find('\0') != std::string::npos) {
      r.Fail(hexAt + device, "holds a zero byte, which would end the name there");
      return std::nullopt;
    }
    if (!bytes->ShownAs(*name)) {
      r.Fail(at + device, "\"" + DisplayText(*name) + "\" is not what nameHex holds (shown as \"" +
                              bytes->Display() +
                              "\"): change both, or leave nameHex out to give the name as text");
      return std::nullopt;
    }
    return bytes;
  }
  if (const std::string problem = TypedTextProblem(*name); !problem.empty()) {
    r.Fail(at + device, "the name " + problem +
                            ": refused, not cut or changed (a device's own bytes go in nameHex)");
    return std::nullopt;
  }
  // A longer name may be how an older release wrote a name it could not show (U+FFFD, three
  // bytes, in place of single bytes): it stands for the device's name as it is if it fits 32
  // bytes with each U+FFFD counted as one, and the import refuses it only when it would have to
  // be sent.
  size_t replaced = 0;
  for (size_t pos = name->find(kReplacementCharacter); pos != std::string::npos;
       pos = name->find(kReplacementCharacter, pos + kReplacementCharacter.size())) {
    ++replaced;
  }
  if (name->size() - 2 * replaced > kDeviceNameSize) {
    r.Fail(at + device, "must be UTF-8 of at most 32 bytes");
    return std::nullopt;
  }
  return DeviceText(*name);
}

std::optional<SiteDevice> ReadDevice(Reader& r, const Json& d, const std::string& where) {
  if (!d.is_object()) {
    r.Fail(where, "must be an object");
    return std::nullopt;
  }
  if (!r.OnlyKnown(d, where,
                   {"mac", "kind", "name", "nameHex", "channel", "groupId", "deviceId", "address",
                    "setup"})) {
    return std::nullopt;
  }
  SiteDevice out;
  const auto mac = r.String(d, where, "mac");
  if (!mac) return std::nullopt;
  const auto parsed = ParseMac(*mac);
  if (!parsed) {
    r.Fail(where + ".mac", "not a hardware address: \"" + *mac + "\"");
    return std::nullopt;
  }
  out.mac = *parsed;
  const auto kind = r.String(d, where, "kind");
  if (!kind) return std::nullopt;
  if (*kind != "tx" && *kind != "rx") {
    r.Fail(where + ".kind", "must be \"tx\" or \"rx\"");
    return std::nullopt;
  }
  out.kind = *kind == "tx" ? DeviceFamily::kTx : DeviceFamily::kRx;
  auto name = ReadName(r, d, where, *mac);
  if (!name) return std::nullopt;
  out.name = std::move(*name);
  const auto group = r.Number(d, where, "channel", kChannelLimit.max, "groupId");
  const auto id = group ? r.Number(d, where, "deviceId", kDeviceIdLimit.max) : std::nullopt;
  if (!id) return std::nullopt;
  out.groupId = *group;
  out.deviceId = *id;
  if (const Json* a = r.Member(d, where, "address", false)) {
    out.address = ReadAddress(r, *a, where + ".address");
    if (!out.address) return std::nullopt;
  }
  if (const Json* s = r.Member(d, where, "setup", false)) {
    auto setup = ReadSetup(r, *s, out.kind, where + ".setup");
    if (!setup) return std::nullopt;
    out.setup = std::move(*setup);
  }
  return out;
}

}  // namespace

Json SiteDeviceJson(const SiteDevice& d, const Json* setup) {
  Json out = {{"mac", FormatMac(d.mac)}, {"kind", KindName(d.kind)}, {"name", d.name.Display()}};
  // A name that does not show as it is keeps its bytes beside the text.
  if (!d.name.IsPlain()) out["nameHex"] = d.name.Hex();
  out["channel"] = d.groupId;
  out["deviceId"] = d.deviceId;
  if (d.address) {
    out["address"] = {{"ip", FormatIpv4(d.address->ip)},
                      {"mask", FormatIpv4(d.address->netmask)},
                      {"gateway", FormatIpv4(d.address->gateway)},
                      {"dhcp", d.address->dhcp}};
  } else {
    out["address"] = nullptr;
  }
  if (setup != nullptr) out["setup"] = *setup;
  return out;
}

Json SiteDocument(Json devices) {
  // The device record's names ("channel", "mask") came with schema 3: an older release
  // refuses the file as a newer one's rather than as one with members missing.
  return {{"schema", kSchemaVersion}, {"devices", std::move(devices)}};
}

std::optional<Site> ReadSiteFile(std::string_view text, std::string* error) {
  Json doc;
  try {
    doc = Json::parse(text);
  } catch (const Json::exception& e) {
    // Syntax, and numbers no double can hold (1e999), which the parser throws out_of_range for.
    *error = std::string("not a JSON document: ") + e.what();
    return std::nullopt;
  }
  Reader r(error);
  if (!doc.is_object()) {
    r.Fail("the file", "must be a JSON object with \"schema\" and \"devices\"");
    return std::nullopt;
  }
  const Json* schema = r.Member(doc, "the file", "schema", true);
  if (schema == nullptr) return std::nullopt;
  if (!schema->is_number_integer() || schema->get<int64_t>() < 1) {
    r.Fail("schema", "must be a whole number from 1 on");
    return std::nullopt;
  }
  if (schema->get<int64_t>() > kSchemaVersion) {
    r.Fail("schema", std::to_string(schema->get<int64_t>()) +
                         ": written by a newer release (this one reads schemas 1 to " +
                         std::to_string(kSchemaVersion) + ")");
    return std::nullopt;
  }
  // After the schema: a newer release's members are reported as such.
  if (!r.OnlyKnown(doc, "", {"schema", "devices"})) return std::nullopt;
  const Json* devices = r.Member(doc, "the file", "devices", true);
  if (devices == nullptr) return std::nullopt;
  if (!devices->is_array()) {
    r.Fail("devices", "must be an array");
    return std::nullopt;
  }
  Site out;
  for (size_t i = 0; i < devices->size(); ++i) {
    const std::string where = "devices[" + std::to_string(i) + "]";
    auto d = ReadDevice(r, (*devices)[i], where);
    if (!d) return std::nullopt;
    if (out.Find(d->mac) != nullptr) {
      r.Fail(where + ".mac", FormatMac(d->mac) + " appears twice");
      return std::nullopt;
    }
    out.devices.push_back(std::move(*d));
  }
  return out;
}

bool DeviceMemberKey(std::string_view key) {
  return RecordMember(key);
}

bool ImportedSetupKey(std::string_view key) {
  return Imported(key);
}

Json SiteSetupJson(const std::vector<ShownField>& fields) {
  std::vector<ShownField> rest;
  for (const ShownField& f : fields) {
    if (!DeviceMemberKey(f.key)) rest.push_back(f);
  }
  return ShowJsonObject(rest);
}

SetupFields ImportableSetup(const std::vector<ShownField>& fields) {
  SetupFields out;
  for (const ShownField& f : fields) {
    if (!ImportedSetupKey(f.key) || DeviceMemberKey(f.key)) continue;
    if (const auto* n = std::get_if<int64_t>(&f.value)) {
      out.emplace_back(f.key, std::to_string(ComparedSetupValue(f.key, *n)));
    }
  }
  return out;
}

}  // namespace lumetra::site
