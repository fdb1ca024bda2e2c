// The mode file: named routing presets, each a snapshot of the Tx and Rx device lists.
//
//   <ROOT ID="12345"><MODE NAME="..."><TX><NODE id=".." name=".." chanel=".." mac=".."/>...
//   </TX><RX>...</RX></MODE>...</ROOT>
//
// A name that XML cannot carry as it is (control characters, bytes that are not UTF-8) is
// written with U+FFFD in their place and, after `mac`, its bytes as `nameHex` (hexadecimal);
// loading gives those bytes back while `name` still shows them. Files without `nameHex` read
// as before, and readers that know only the four attributes ignore it.
//
// written without declaration and without whitespace between elements, in UTF-8. Every
// operation reads the whole file and, where it changes something, writes it whole again:
// to a temporary file renamed over the old one, under an advisory lock held from the read to
// the rename, so the console and a script never lose each other's modes. A file that is not
// well-formed XML is moved aside before a new one is written; deleting leaves it untouched.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "modes/mode_rows.h"

namespace lumetra {

enum class ModeFileResult {
  kDone,
  kNoSuchMode,  // removing: no mode of that name; loading: none, or the file was unreadable
  kFailed,      // the file could not be written (logged)
};

// The reading half of the operations below on the bytes of a mode file already in memory:
// every mode name (getXmlModeNameList), and the rows of the first mode matching `name`
// (loadXmlModeNode). Text that is not well-formed XML gives no names, and kNoSuchMode.
void ModeNamesFromText(std::string_view text, std::vector<std::string>& names);
ModeFileResult LoadModeFromText(std::string_view text, const std::string& name, ModeRows& tx,
                                ModeRows& rx);

class ZQ_Xml_Parse {
 public:
  // The file named by the settings (LUMETRA_MODE_FILE or the default).
  ZQ_Xml_Parse();
  explicit ZQ_Xml_Parse(std::filesystem::path path);

  const std::filesystem::path& path() const { return path_; }

  // Appends every attribute text of every child of the root, in file order (in files the
  // console writes, the mode names).
  void getXmlModeNameList(std::vector<std::string>& names) const;
  // Appends a mode built from the two lists (columns 0 to 3: id, name, chanel, mac). A mode of
  // the same name already stored is not looked for.
  ModeFileResult addXmlModeNode(const std::string& name, const ModeRows& tx,
                                const ModeRows& rx) const;
  // Deletes the first mode matching the name (exact comparison, any attribute).
  ModeFileResult removeXmlModeNode(const std::string& name) const;
  // Adds the rows of the first matching mode to the lists (which are not emptied first).
  ModeFileResult loadXmlModeNode(const std::string& name, ModeRows& tx, ModeRows& rx) const;
  // Deletes the first mode matching the name, if any, and appends the new one, in one
  // read-modify-write.
  ModeFileResult replaceXmlModeNode(const std::string& name, const ModeRows& tx,
                                    const ModeRows& rx) const;

 private:
  ModeFileResult Store(const std::string& name, const ModeRows& tx, const ModeRows& rx,
                       bool replace) const;

  std::filesystem::path path_;
};

}  // namespace lumetra
