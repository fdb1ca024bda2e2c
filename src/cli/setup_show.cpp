/*
 * Turns the settings read from a transmitter or receiver into an ordered list of key, value and
 * meaning, and renders that list as JSON or as a table. The two ShownFields overloads decide which
 * fields appear and in what order; the renderers follow that order and branch on the type of each
 * value. JSON carries the values without the meanings, while the table shows both.
 */
#include "cli/setup_show.h"

#include <iterator>

#include "cli/text_table.h"
#include "cli/text_values.h"
#include "discovery/device_text.h"

namespace lumetra::cli {
namespace {

// The page's list text for a code, or "" when the list has no item for it.
template <size_t N>
std::string ListText(const char* const (&texts)[N], int64_t code, int64_t first = 0) {
  // Signed arithmetic lets a code below `first` fail the lower test instead of wrapping: with
  // first = 1, code 1 picks item 0 and code 0 gives -1, hence "".
  const int64_t k = code - first;
  return k >= 0 && k < static_cast<int64_t>(N) ? texts[k] : "";
}

// The position of a text is its code, here 0 to 3, so inserting or reordering items changes what
// the codes mean.
constexpr const char* kOutputPaths[] = {"Loopthrough and Network Output", "Disable Network Output",
                                        "Disable Loopthrough Output", "Disable All Video Output"};
constexpr const char* kFullHdDownscale[] = {"Full HD", "Full HD -> HD", "Full HD -> SD"};
// Item 0 stands for mode 1, so the lookup has to pass first = 1.
constexpr const char* kHdDownscale[] = {"HD", "HD -> SD"};  // modes 1 and 2
constexpr const char* kStreamingModes[] = {"Unicast", "Multicast"};
constexpr const char* kOsdModes[] = {"Info Display Auto Mode", "Info Display On Mode",
                                     "Info Display Off Mode"};

std::string OnOff(int64_t flag) {
  return flag == 1 ? "on" : "off";
}

// A name or version field as the device reported it, for showing.
std::string Text(std::span<const uint8_t> field) {
  return DeviceText::FromField(field).Display();
}

}  // namespace

// The int64_t{...} wrappers bring the differing integer widths to the one numeric alternative of
// the variant, which the renderers test for.
std::vector<ShownField> ShownFields(const TxSetupInfo& s) {
  return {
      {"deviceName", Text(s.deviceName), ""},
      {"dhcpEnable", int64_t{s.dhcpEnable}, OnOff(s.dhcpEnable)},
      {"ipSetup", s.ipSetup, ""},
      {"groupId", int64_t{s.groupId}, ""},
      {"baudrate", int64_t{s.baudrate}, ""},
      {"fHdKBitrate", int64_t{s.fHdKBitrate}, "kbps"},
      {"hdKBitrate", int64_t{s.hdKBitrate}, "kbps"},
      {"sdKBitrate", int64_t{s.sdKBitrate}, "kbps"},
      {"outputPath", int64_t{s.outputPath}, ListText(kOutputPaths, s.outputPath)},
      {"downscaleFullHd", int64_t{s.downscaleFullHd},
       ListText(kFullHdDownscale, s.downscaleFullHd)},
      {"downscaleHd", int64_t{s.downscaleHd}, ListText(kHdDownscale, s.downscaleHd, 1)},
      {"macAddress", FormatMac(s.macAddress), ""},
      {"txFirmwareVersion", Text(s.txFirmwareVersion), ""},
      {"encoderFirmwareVersion", Text(s.encoderFirmwareVersion), ""},
      {"streamingMode", int64_t{s.streamingMode}, ListText(kStreamingModes, s.streamingMode)},
  };
}

// The order is this page's own: deviceName comes after macAddress here but first for a
// transmitter.
std::vector<ShownField> ShownFields(const RxSetupInfo& s) {
  return {
      {"dhcpEnable", int64_t{s.dhcpEnable}, OnOff(s.dhcpEnable)},
      {"ipSetup", s.ipSetup, ""},
      {"groupId", int64_t{s.groupId}, ""},
      {"baudrate", int64_t{s.baudrate}, ""},
      {"screenMode", int64_t{s.screenMode}, s.screenMode != 0 ? "Screen On" : "Screen Off"},
      {"macAddress", FormatMac(s.macAddress), ""},
      {"deviceName", Text(s.deviceName), ""},
      {"txIp", FormatIpv4(s.txIp), ""},
      {"osdMode", int64_t{s.osdMode}, ListText(kOsdModes, s.osdMode)},
      {"rxFirmwareVersion", Text(s.rxFirmwareVersion), ""},
      {"streamingMode", int64_t{s.streamingMode}, ListText(kStreamingModes, s.streamingMode)},
  };
}

Json IpSetupJson(const IpSetup& setup) {
  return {{"ip", FormatIpv4(setup.address)},
          {"mask", FormatIpv4(setup.mask)},
          {"gateway", FormatIpv4(setup.gateway)}};
}

Json ShowJsonObject(const std::vector<ShownField>& fields) {
  // Starts as an object so that an empty list gives {} and not null.
  Json doc = Json::object();
  for (const ShownField& f : fields) {
    if (auto n = std::get_if<int64_t>(&f.value)) {
      doc[f.key] = *n;
    } else if (auto t = std::get_if<std::string>(&f.value)) {
      doc[f.key] = *t;
    } else {
      // Takes whatever is neither number nor string as the address record; std::get would throw
      // for another alternative, so a new one needs its own branch here and in ShowTable.
      doc[f.key] = IpSetupJson(std::get<IpSetup>(f.value));
    }
  }
  return doc;
}

std::string ShowJson(const std::vector<ShownField>& fields) {
  return JsonText(ShowJsonObject(fields)) + "\n";
}

std::string ShowTable(const std::vector<ShownField>& fields) {
  TextTable t;
  for (const ShownField& f : fields) {
    if (auto n = std::get_if<int64_t>(&f.value)) {
      t.AddRow({f.key, std::to_string(*n), f.meaning});
    } else if (auto text = std::get_if<std::string>(&f.value)) {
      t.AddRow({f.key, *text, f.meaning});
    } else {
      // One field becomes three rows, whose keys, such as "ipSetup.mask", are also accepted by
      // ParseSetupAssignments.
      const IpSetup& s = std::get<IpSetup>(f.value);
      t.AddRow({f.key + ".ip", FormatIpv4(s.address), ""});
      t.AddRow({f.key + ".mask", FormatIpv4(s.mask), ""});
      t.AddRow({f.key + ".gateway", FormatIpv4(s.gateway), ""});
    }
  }
  return t.Render();
}

}  // namespace lumetra::cli
