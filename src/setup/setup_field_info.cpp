#include "setup/setup_field_info.h"

#include <algorithm>
#include <iterator>
#include <variant>

#include "protocol/command_types.h"
#include "setup/setup_fields.h"
#include "setup/setup_shown.h"

namespace lumetra {
namespace {

// A list of the setup pages by code: the first item's code, then one text per code. A flag's
// list reads every nonzero code as its second item.
struct CodedList {
  std::string_view key;
  int64_t first;
  bool flag;
  std::vector<std::string_view> texts;
};

const std::vector<CodedList>& CodedLists() {
  static const std::vector<CodedList> lists = {
      {"outputPath",
       0,
       false,
       {"Loopthrough and Network Output", "Disable Network Output", "Disable Loopthrough Output",
        "Disable All Video Output"}},
      {"downscaleFullHd", 0, false, {"Full HD", "Full HD -> HD", "Full HD -> SD"}},
      {"downscaleHd", 1, false, {"HD", "HD -> SD"}},  // modes 1 and 2
      {"streamingMode", 0, false, {"Unicast", "Multicast"}},
      {"screenMode", 0, true, {"Screen Off", "Screen On"}},
      {"osdMode",
       0,
       false,
       {"Info Display Auto Mode", "Info Display On Mode", "Info Display Off Mode"}},
  };
  return lists;
}

const CodedList* CodedListOf(std::string_view key) {
  const auto& lists = CodedLists();
  const auto it =
      std::find_if(lists.begin(), lists.end(), [&](const CodedList& l) { return l.key == key; });
  return it == lists.end() ? nullptr : &*it;
}

struct Presentation {
  std::string_view key, label, unit;
};

// The setup pages' labels (the address members as the address section names them).
constexpr Presentation kPresented[] = {
    {"kind", "Kind", ""},
    {"name", "Device Name", ""},
    {"dhcp", "DHCP", ""},
    {"ip", "IP", ""},
    {"mask", "Netmask", ""},
    {"gateway", "Gateway", ""},
    {"channel", "Group ID", ""},
    {"baudrate", "Uart Baudrate", ""},
    {"fHdKBitrate", "FHD bitrate", "kbps"},
    {"hdKBitrate", "HD bitrate", "kbps"},
    {"sdKBitrate", "SD bitrate", "kbps"},
    {"outputPath", "Stream Output Path", ""},
    {"downscaleFullHd", "Full HD downscale", ""},
    {"downscaleHd", "HD downscale", ""},
    {"mac", "Mac Address", ""},
    {"txFirmwareVersion", "Tx Version", ""},
    {"encoderFirmwareVersion", "Encoder Version", ""},
    {"rxFirmwareVersion", "Rx Version", ""},
    {"streamingMode", "Streaming Mode", ""},
    {"screenMode", "Screen Mode", ""},
    {"txIp", "Tx Device IP", ""},
    {"osdMode", "OSD Information", ""},
};

}  // namespace

std::string SetupFieldLabel(std::string_view key) {
  const auto p = std::find_if(std::begin(kPresented), std::end(kPresented),
                              [&](const Presentation& x) { return x.key == key; });
  return p != std::end(kPresented) ? std::string(p->label) : std::string(key);
}

std::string CodedValueText(std::string_view key, int64_t code) {
  const CodedList* list = CodedListOf(key);
  if (!list) return "";
  const int64_t k = list->flag ? (code != 0 ? 1 : 0) : code - list->first;
  return k >= 0 && k < static_cast<int64_t>(list->texts.size()) ? std::string(list->texts[k]) : "";
}

std::vector<SetupFieldInfo> SetupFieldInfos(DeviceFamily family) {
  const std::vector<ShownField> shapes =
      family == DeviceFamily::kTx ? ShownFields(TxSetupInfo{}) : ShownFields(RxSetupInfo{});
  std::vector<SetupFieldInfo> out;
  for (const ShownField& shape : shapes) {
    SetupFieldInfo info;
    info.key = shape.key;
    const auto p = std::find_if(std::begin(kPresented), std::end(kPresented),
                                [&](const Presentation& x) { return x.key == shape.key; });
    info.label = SetupFieldLabel(shape.key);
    if (p != std::end(kPresented)) info.unit = p->unit;
    info.readOnly = shape.key == "kind" || ReadOnlySetupKey(shape.key);
    if (std::holds_alternative<int64_t>(shape.value)) {
      info.type = FieldType::kInteger;
      if (const CodedList* list = CodedListOf(shape.key)) {
        for (size_t k = 0; k < list->texts.size(); ++k) {
          info.choices.push_back(
              {list->first + static_cast<int64_t>(k), std::string(list->texts[k])});
        }
      } else if (shape.key == "baudrate") {
        for (uint32_t b : kOfferedBaudrates) info.choices.push_back({b, std::to_string(b)});
      } else {
        info.limit = OfferedNumberRange(shape.key);
      }
    } else if (std::holds_alternative<bool>(shape.value)) {
      info.type = FieldType::kBoolean;
    } else {
      info.type = FieldType::kText;
      if (shape.key == "ip" || shape.key == "mask" || shape.key == "gateway" ||
          shape.key == "txIp") {
        info.format = "ipv4";
      } else if (shape.key == "mac") {
        info.format = "mac";
      } else if (shape.key == "name") {
        info.format = "name";
        info.maxBytes = kDeviceNameSize;
      }
    }
    out.push_back(std::move(info));
  }
  return out;
}

}  // namespace lumetra
