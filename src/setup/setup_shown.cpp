/*
 * Flattens a transmitter's or receiver's setup record into a list of key, value and meaning, and
 * turns such a list into a JSON object. Both record overloads use the same helpers for device text
 * and the address; the variant overload passes on whichever record it holds. The order of the list
 * carries through to the JSON, and the type held in each value decides its JSON type.
 */
#include "setup/setup_shown.h"

#include <span>

#include "discovery/device_text.h"
#include "link/ipv4.h"
#include "setup/setup_field_info.h"

namespace lumetra {
namespace {

// A name or version field as the device reported it, for showing.
std::string Text(std::span<const uint8_t> field) {
  return DeviceText::FromField(field).Display();
}

// The address record as the device record's members.
void AddAddress(std::vector<ShownField>& fields, const IpSetup& setup) {
  // These keys must match kRecordMembers in site_file.cpp: SiteSetupJson drops the address members
  // by exact name, so one spelt otherwise would end up in the setup object.
  fields.push_back({"ip", FormatIpv4(setup.address), ""});
  fields.push_back({"mask", FormatIpv4(setup.mask), ""});
  fields.push_back({"gateway", FormatIpv4(setup.gateway), ""});
}

}  // namespace

std::vector<ShownField> ShownFields(const TxSetupInfo& s) {
  std::vector<ShownField> out = {
      {"kind", std::string("tx"), ""},
      {"name", Text(s.deviceName), ""},
      {"dhcp", s.dhcpEnable == 1, ""},
  };
  AddAddress(out, s.ipSetup);
  // Coded settings stay numbers, with their text only in the meaning, because ImportableSetup
  // picks up int64_t values alone. The braces in int64_t{...} accept only widening conversions.
  const std::vector<ShownField> rest = {
      {"channel", int64_t{s.groupId}, ""},
      {"baudrate", int64_t{s.baudrate}, ""},
      {"fHdKBitrate", int64_t{s.fHdKBitrate}, "kbps"},
      {"hdKBitrate", int64_t{s.hdKBitrate}, "kbps"},
      {"sdKBitrate", int64_t{s.sdKBitrate}, "kbps"},
      {"outputPath", int64_t{s.outputPath}, CodedValueText("outputPath", s.outputPath)},
      {"downscaleFullHd", int64_t{s.downscaleFullHd},
       CodedValueText("downscaleFullHd", s.downscaleFullHd)},
      {"downscaleHd", int64_t{s.downscaleHd}, CodedValueText("downscaleHd", s.downscaleHd)},
      {"mac", FormatMac(s.macAddress), ""},
      {"txFirmwareVersion", Text(s.txFirmwareVersion), ""},
      {"encoderFirmwareVersion", Text(s.encoderFirmwareVersion), ""},
      {"streamingMode", int64_t{s.streamingMode}, CodedValueText("streamingMode", s.streamingMode)},
  };
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

std::vector<ShownField> ShownFields(const RxSetupInfo& s) {
  std::vector<ShownField> out = {
      {"kind", std::string("rx"), ""},
      {"dhcp", s.dhcpEnable == 1, ""},
  };
  AddAddress(out, s.ipSetup);
  const std::vector<ShownField> rest = {
      {"channel", int64_t{s.groupId}, ""},
      {"baudrate", int64_t{s.baudrate}, ""},
      {"screenMode", int64_t{s.screenMode}, CodedValueText("screenMode", s.screenMode)},
      {"mac", FormatMac(s.macAddress), ""},
      {"name", Text(s.deviceName), ""},
      {"txIp", FormatIpv4(s.txIp), ""},
      {"osdMode", int64_t{s.osdMode}, CodedValueText("osdMode", s.osdMode)},
      {"rxFirmwareVersion", Text(s.rxFirmwareVersion), ""},
      {"streamingMode", int64_t{s.streamingMode}, CodedValueText("streamingMode", s.streamingMode)},
  };
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}

std::vector<ShownField> ShownFields(const std::variant<TxSetupInfo, RxSetupInfo>& info) {
  // Each alternative needs an overload of its own: without one, the record would convert back to
  // the variant and this call would recurse.
  return std::visit([](const auto& record) { return ShownFields(record); }, info);
}

nlohmann::ordered_json ShowJsonObject(const std::vector<ShownField>& fields) {
  // Starting from object() makes an empty list give {} and not null.
  nlohmann::ordered_json doc = nlohmann::ordered_json::object();
  for (const ShownField& f : fields) {
    if (auto n = std::get_if<int64_t>(&f.value)) {
      doc[f.key] = *n;
    } else if (auto t = std::get_if<std::string>(&f.value)) {
      doc[f.key] = *t;
    } else {
      // Only bool is left here; a further alternative in the value needs its own branch, or
      // std::get throws.
      doc[f.key] = std::get<bool>(f.value);
    }
  }
  return doc;
}

}  // namespace lumetra
