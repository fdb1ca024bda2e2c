#include "modes/mode_file.h"

#include <pugixml.hpp>
#include <sstream>
#include <string_view>

#include "discovery/device_text.h"
#include "link/log.h"
#include "modes/mode_file_path.h"
#include "modes/mode_file_store.h"
#include "modes/xml_text.h"

namespace lumetra {
namespace {

// Comments are kept so that a hand-edited file keeps them when a mode is added or deleted;
// whitespace between elements is dropped. The encoding is found from a byte-order mark or
// the declaration, UTF-8 otherwise.
constexpr unsigned kParseFlags = pugi::parse_default | pugi::parse_comments;
// No declaration, no indentation, no BOM: the console's own format.
constexpr unsigned kSaveFlags = pugi::format_raw | pugi::format_no_declaration;

constexpr const char* kNodeAttributes[] = {"id", "name", "chanel", "mac"};
// The bytes of a name that `name` cannot carry as they are, as hexadecimal digits.
constexpr const char* kNameHexAttribute = "nameHex";

enum class LoadState { kOk, kMissing, kUnreadable, kMalformed };

struct Loaded {
  LoadState state = LoadState::kMissing;
  pugi::xml_document doc;
};

const char* PathText(const std::filesystem::path& path) {
  return path.c_str();
}

// Parses the bytes of a mode file; false (`doc` empty) when they are not well-formed XML
// with a root element.
bool Parse(std::string_view bytes, pugi::xml_document& doc, pugi::xml_parse_result& result) {
  result = doc.load_buffer(bytes.data(), bytes.size(), kParseFlags, pugi::encoding_auto);
  if (!result || !doc.document_element()) {
    doc.reset();
    return false;
  }
  return true;
}

// Loads the file; every failure logs "XMLTEST faild!!" with the reason.
LoadState Load(const std::filesystem::path& path, pugi::xml_document& doc) {
  std::string bytes, error;
  switch (ReadWholeFile(path, bytes, error)) {
    case FileRead::kMissing:
      LogLine("XMLTEST faild!!");
      LogLine(" %s: no such file\n", PathText(path));
      return LoadState::kMissing;
    case FileRead::kFailed:
      LogLine("XMLTEST faild!!");
      LogLine(" %s\n", error.c_str());
      return LoadState::kUnreadable;
    case FileRead::kOk:
      break;
  }
  pugi::xml_parse_result result;
  if (!Parse(bytes, doc, result)) {
    LogLine("XMLTEST faild!!");
    LogLine(" %s: not well-formed XML (%s at byte %lld)\n", PathText(path), result.description(),
            static_cast<long long>(result.offset));
    return LoadState::kMalformed;
  }
  return LoadState::kOk;
}

std::string_view LocalName(const pugi::xml_node& node) {
  const std::string_view name = node.name();
  const size_t colon = name.find(':');
  return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The first child element of the root with an attribute whose text is `name`.
pugi::xml_node FindMode(const pugi::xml_document& doc, const std::string& name) {
  for (pugi::xml_node child : doc.document_element().children()) {
    if (child.type() != pugi::node_element) continue;
    for (pugi::xml_attribute a : child.attributes()) {
      if (name == a.value()) return child;
    }
  }
  return {};
}

// Sets an attribute to text XML can carry; logs what had to be replaced.
void SetSafe(pugi::xml_node element, const char* attribute, const std::string& text) {
  const XmlSafeText safe = MakeXmlSafe(text);
  if (!safe.replaced.empty()) {
    LogLine("mode file: %s \"%s\": replaced %s by U+FFFD (XML cannot carry them)\n", attribute,
            safe.text.c_str(), safe.replaced.c_str());
  }
  element.append_attribute(attribute).set_value(safe.text.c_str());
}

void AppendSide(pugi::xml_node mode, const char* side, const ModeRows& rows) {
  pugi::xml_node element = mode.append_child(side);
  const int columns = std::min(rows.ColumnCount(), 4);
  for (int i = 0; i < rows.RowCount(); ++i) {
    pugi::xml_node node = element.append_child("NODE");
    for (int j = 0; j < columns; ++j) SetSafe(node, kNodeAttributes[j], rows.CellText(i, j));
    // A device's name (at most 32 bytes) that XML cannot carry as it is (a control character,
    // bytes that are not UTF-8) is also kept as its bytes, so that loading it gives the
    // device's own name back. Readers that know only the four attributes ignore this one.
    if (columns > 1) {
      const std::string name = rows.CellText(i, 1);
      if (name.size() <= kDeviceNameSize && !MakeXmlSafe(name).replaced.empty()) {
        node.append_attribute(kNameHexAttribute).set_value(DeviceText(name).Hex().c_str());
      }
    }
  }
}

// The name's bytes from `nameHex` when they are a device's name (at most 32 bytes) and what the
// `name` attribute shows (a name edited by hand without its bytes counts as typed), else the
// `name` attribute.
std::string LoadedName(const pugi::xml_node& node) {
  const char* shown = node.attribute("name").value();
  const pugi::xml_attribute hex = node.attribute(kNameHexAttribute);
  if (!hex) return shown;
  const auto bytes = DeviceText::FromHex(hex.value());
  if (bytes && bytes->Bytes().size() <= kDeviceNameSize && bytes->ShownAs(shown)) {
    return bytes->Bytes();
  }
  LogLine("mode file: nameHex \"%s\" does not match name \"%s\"; the name is used\n", hex.value(),
          shown);
  return shown;
}

// Rows of one side: each NODE element with an `id` is a row; anything else is skipped.
void LoadSide(const pugi::xml_node& side, ModeRows& rows) {
  if (!side) return;
  int k = rows.RowCount();
  for (pugi::xml_node node : side.children()) {
    if (node.type() != pugi::node_element || LocalName(node) != "NODE") continue;
    const pugi::xml_attribute id = node.attribute("id");
    if (!id) continue;
    rows.InsertRow(k, id.value());
    for (pugi::xml_attribute a : node.attributes()) {
      const std::string_view n = a.name();
      if (n == "name") rows.SetCellText(k, 1, LoadedName(node));
      if (n == "chanel") rows.SetCellText(k, 2, a.value());
      if (n == "mac") rows.SetCellText(k, 3, a.value());
    }
    ++k;
  }
}

void AppendNames(const pugi::xml_document& doc, std::vector<std::string>& names) {
  for (pugi::xml_node child : doc.document_element().children()) {
    if (child.type() != pugi::node_element) continue;
    for (pugi::xml_attribute a : child.attributes()) names.emplace_back(a.value());
  }
}

ModeFileResult LoadMode(const pugi::xml_document& doc, const std::string& name, ModeRows& tx,
                        ModeRows& rx) {
  const pugi::xml_node mode = FindMode(doc, name);
  if (!mode) return ModeFileResult::kNoSuchMode;
  pugi::xml_node txSide, rxSide;
  for (pugi::xml_node child : mode.children()) {
    if (child.type() != pugi::node_element) continue;
    if (LocalName(child) == "TX") txSide = child;  // a later one replaces an earlier one
    if (LocalName(child) == "RX") rxSide = child;
  }
  LoadSide(txSide, tx);
  LoadSide(rxSide, rx);
  return ModeFileResult::kDone;
}

bool Save(const pugi::xml_document& doc, const std::filesystem::path& path) {
  std::ostringstream out;
  doc.save(out, "", kSaveFlags, pugi::encoding_utf8);
  std::string error;
  if (!SaveAtomically(path, out.str(), error)) {
    LogLine("mode file: save failed, %s; the file is unchanged\n", error.c_str());
    return false;
  }
  return true;
}

}  // namespace

void ModeNamesFromText(std::string_view text, std::vector<std::string>& names) {
  pugi::xml_document doc;
  pugi::xml_parse_result result;
  if (Parse(text, doc, result)) AppendNames(doc, names);
}

ModeFileResult LoadModeFromText(std::string_view text, const std::string& name, ModeRows& tx,
                                ModeRows& rx) {
  pugi::xml_document doc;
  pugi::xml_parse_result result;
  if (!Parse(text, doc, result)) return ModeFileResult::kNoSuchMode;
  return LoadMode(doc, name, tx, rx);
}

ZQ_Xml_Parse::ZQ_Xml_Parse() : path_(ModeFilePath()) {}

ZQ_Xml_Parse::ZQ_Xml_Parse(std::filesystem::path path) : path_(std::move(path)) {}

void ZQ_Xml_Parse::getXmlModeNameList(std::vector<std::string>& names) const {
  pugi::xml_document doc;
  if (Load(path_, doc) != LoadState::kOk) return;
  AppendNames(doc, names);
}

ModeFileResult ZQ_Xml_Parse::addXmlModeNode(const std::string& name, const ModeRows& tx,
                                            const ModeRows& rx) const {
  return Store(name, tx, rx, false);
}

ModeFileResult ZQ_Xml_Parse::replaceXmlModeNode(const std::string& name, const ModeRows& tx,
                                                const ModeRows& rx) const {
  return Store(name, tx, rx, true);
}

ModeFileResult ZQ_Xml_Parse::Store(const std::string& name, const ModeRows& tx, const ModeRows& rx,
                                   bool replace) const {
  std::string error;
  if (!EnsureFolder(path_, error)) {
    LogLine("mode file: save failed, %s\n", error.c_str());
    return ModeFileResult::kFailed;
  }
  const ModeFileLock lock(path_);
  if (!lock.Held()) {
    LogLine("mode file: save failed, %s\n", lock.error().c_str());
    return ModeFileResult::kFailed;
  }
  pugi::xml_document doc;
  switch (Load(path_, doc)) {
    case LoadState::kOk:
      break;
    case LoadState::kUnreadable:
      // It exists but cannot be read: writing over it could lose modes nobody has seen.
      LogLine("mode file: save failed, %s could not be read; it is left as it is\n",
              PathText(path_));
      return ModeFileResult::kFailed;
    case LoadState::kMalformed: {
      const std::filesystem::path aside = MoveAside(path_, error);
      if (aside.empty()) {
        LogLine("mode file: save failed, %s\n", error.c_str());
        return ModeFileResult::kFailed;
      }
      LogLine("mode file: %s could not be read as XML and was moved to %s\n", PathText(path_),
              PathText(aside));
      [[fallthrough]];
    }
    case LoadState::kMissing: {
      pugi::xml_node root = doc.append_child("ROOT");
      root.append_attribute("ID").set_value("12345");
      break;
    }
  }
  pugi::xml_node root = doc.document_element();
  if (replace) {
    if (pugi::xml_node old = FindMode(doc, name)) root.remove_child(old);
  }
  pugi::xml_node mode = root.append_child("MODE");
  SetSafe(mode, "NAME", name);
  AppendSide(mode, "TX", tx);
  AppendSide(mode, "RX", rx);
  return Save(doc, path_) ? ModeFileResult::kDone : ModeFileResult::kFailed;
}

ModeFileResult ZQ_Xml_Parse::removeXmlModeNode(const std::string& name) const {
  LogLine("removeXmlModeNode\n");
  std::error_code ec;
  if (!std::filesystem::exists(path_, ec) && !ec) {
    LogLine("XMLTEST faild!!");
    LogLine(" %s: no such file\n", PathText(path_));
    return ModeFileResult::kNoSuchMode;  // nothing to delete; no folder or lock file made
  }
  const ModeFileLock lock(path_);
  if (!lock.Held()) {
    LogLine("mode file: delete failed, %s\n", lock.error().c_str());
    return ModeFileResult::kFailed;
  }
  pugi::xml_document doc;
  if (Load(path_, doc) != LoadState::kOk) return ModeFileResult::kNoSuchMode;
  pugi::xml_node mode = FindMode(doc, name);
  // Nothing removed: the file is left exactly as it is.
  if (!mode) return ModeFileResult::kNoSuchMode;
  doc.document_element().remove_child(mode);
  return Save(doc, path_) ? ModeFileResult::kDone : ModeFileResult::kFailed;
}

ModeFileResult ZQ_Xml_Parse::loadXmlModeNode(const std::string& name, ModeRows& tx,
                                             ModeRows& rx) const {
  pugi::xml_document doc;
  if (Load(path_, doc) != LoadState::kOk) return ModeFileResult::kNoSuchMode;
  return LoadMode(doc, name, tx, rx);
}

}  // namespace lumetra
