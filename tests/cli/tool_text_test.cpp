// Device names that would reach a terminal's controls (escape sequences, BEL, backspace,
// CR/LF, C1, bidirectional overrides, ill-formed UTF-8, markup): every command shows them as
// display text, and typed names that hold such characters are refused before anything is sent.
#include <nlohmann/json.hpp>

#include <sstream>

#include "discovery/utf8_text.h"
#include "support/temp_folder.h"
#include "tool_fixture.h"

namespace lumetra::cli::testing {
namespace {

using nlohmann::json;

const std::string kR = "\xEF\xBF\xBD";  // U+FFFD

struct Hostile {
  std::string bytes;  // the device's name
  std::string shown;  // what every output shows
};
// One per simulated device: Tx 0 and 1, then Rx 2 to 4.
const Hostile kNames[] = {
    {"\x1B[2J\x1B]0;owned\x07", kR + "[2J" + kR + "]0;owned" + kR},    // clear screen, OSC title
    {"<img src=x onerror=alert(1)>", "<img src=x onerror=alert(1)>"},  // markup stays text
    {"Split\r\nRow\b\bX", "Split" + kR + kR + "Row" + kR + kR + "X"},  // CR/LF, backspace
    {"rtl\xE2\x80\xAE"
     "cba\xC2\x9B"
     "1m",
     "rtl" + kR + "cba" + kR + "1m"},           // U+202E, C1 CSI
    {"Bad\xFF\xC0\x7F", "Bad" + kR + kR + kR},  // ill-formed, DEL
};

// What a terminal must never get, or "" when `text` is clean: a control character other than
// the line break, DEL, a C1 control, a bidirectional control, ill-formed UTF-8.
std::string TerminalProblem(const std::string& text) {
  if (!IsValidUtf8(text)) return "ill-formed UTF-8";
  for (size_t i = 0; i < text.size(); ++i) {
    const auto b = static_cast<uint8_t>(text[i]);
    if ((b < 0x20 && b != '\n') || b == 0x7F) return "control byte " + std::to_string(b);
    const std::string_view rest = std::string_view(text).substr(i);
    if (b == 0xC2 && rest.size() > 1 && static_cast<uint8_t>(rest[1]) < 0xA0) return "C1 control";
    for (const char* bidi :
         {"\xE2\x80\xAA", "\xE2\x80\xAB", "\xE2\x80\xAC", "\xE2\x80\xAD", "\xE2\x80\xAE",
          "\xE2\x81\xA6", "\xE2\x81\xA7", "\xE2\x81\xA8", "\xE2\x81\xA9"}) {
      if (rest.starts_with(bidi)) return "bidirectional control";
    }
  }
  return "";
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class DeviceTextToolTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    for (size_t i = 0; i < std::size(kNames); ++i) {
      Sim().UpdateDevice(i, [&](devsim::DeviceState& s) { s.name = kNames[i].bytes; });
    }
    Sim().ClearRequests();
  }
  // The one line of a table that names device i's hardware address.
  static std::string LineOf(const std::string& table, size_t i) {
    std::string found;
    for (const std::string& line : Lines(table)) {
      if (line.find(Mac(i)) != std::string::npos) {
        EXPECT_TRUE(found.empty()) << "two lines for " << Mac(i) << ":\n" << table;
        found = line;
      }
    }
    return found;
  }
  static void ExpectClean(const ToolRun& run, const std::string& what) {
    EXPECT_EQ(TerminalProblem(run.out), "") << what << " out:\n" << run.out;
    EXPECT_EQ(TerminalProblem(run.err), "") << what << " err:\n" << run.err;
  }
};

TEST_F(DeviceTextToolTest, ScanShowsEachNameAsDisplayTextOnItsOwnRow) {
  const ToolRun table = Run({"scan", "--time", "0"});
  ASSERT_EQ(table.exitCode, 0) << table.err;
  ExpectClean(table, "scan");
  // Two titles, two headers, one row per device: no name split a row.
  EXPECT_EQ(Lines(table.out).size(), 4u + kTx + kRx) << table.out;
  for (size_t i = 0; i < std::size(kNames); ++i) {
    EXPECT_NE(LineOf(table.out, i).find("  " + kNames[i].shown + "  "), std::string::npos)
        << i << ":\n"
        << table.out;
  }

  const ToolRun doc = Run({"--json", "scan", "--time", "0"});
  ASSERT_EQ(doc.exitCode, 0) << doc.err;
  ExpectClean(doc, "scan --json");
  const json parsed = json::parse(doc.out);
  size_t seen = 0;
  for (const char* list : {"tx", "rx"}) {
    for (const json& d : parsed[list]) {
      const auto i = Sim().FindByMac(*ParseMac(d["mac"].get<std::string>()));
      ASSERT_TRUE(i.has_value());
      EXPECT_EQ(d["name"], kNames[*i].shown) << *i;
      ++seen;
    }
  }
  EXPECT_EQ(seen, std::size(kNames));
}

TEST_F(DeviceTextToolTest, ShowAndRouteShowDisplayText) {
  for (size_t i : {0u, 3u}) {
    const char* family = i < size_t{kTx} ? "--tx" : "--rx";
    const ToolRun table = Run({"show", Ip(i), family});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    ExpectClean(table, "show");
    bool named = false;
    for (const std::string& line : Lines(table.out)) {
      if (line.starts_with("name ")) named = line.ends_with(kNames[i].shown);
    }
    EXPECT_TRUE(named) << table.out;
    const ToolRun doc = Run({"--json", "show", Ip(i), family});
    ASSERT_EQ(doc.exitCode, 0) << doc.err;
    ExpectClean(doc, "show --json");
    EXPECT_EQ(json::parse(doc.out)["name"], kNames[i].shown);
  }

  // A transmitter is found by the name the lists show.
  const ToolRun routed = Run({"route", Mac(2), kNames[1].shown, "--time", "0"});
  EXPECT_EQ(routed.exitCode, 0) << routed.err;
  EXPECT_EQ(Device(2).groupId, Device(1).groupId);
  // A typed name that matches nothing is echoed as display text.
  const ToolRun missing = Run({"route", Mac(2), "no\x1B[2J\a", "--time", "0"});
  EXPECT_EQ(missing.exitCode, 1);
  ExpectClean(missing, "route");
  EXPECT_NE(missing.err.find("no transmitter named \"no" + kR + "[2J" + kR + "\""),
            std::string::npos)
      << missing.err;
  const ToolRun missingJson = Run({"--json", "route", Mac(2), "no\x1B[2J", "--time", "0"});
  ExpectClean(missingJson, "route --json");
  // JSON escapes what the operator typed; the detail names it as display text.
  EXPECT_EQ(json::parse(missingJson.out)["tx"], "no\x1B[2J");
  EXPECT_EQ(json::parse(missingJson.out)["detail"], "no transmitter named \"no" + kR + "[2J\"");
}

TEST_F(DeviceTextToolTest, TypedNamesWithControlsAreRefusedAndNothingIsSent) {
  struct Case {
    std::string typed;
    std::string message;
  };
  const Case cases[] = {
      {"a\x1B[2J", "Name \"a" + kR + "[2J\" holds a control character"},
      {"two\nlines", "Name \"two" + kR + "lines\" holds a control character"},
      {"bell\a", "Name \"bell" + kR + "\" holds a control character"},
      {"x\xC2\x85", "Name \"x" + kR + "\" holds a control character"},
      {"r\xE2\x80\xAEl", "Name \"r" + kR + "l\" holds a bidirectional control character"},
      {"\xFFname", "Name \"" + kR + "name\" is not valid UTF-8"},
  };
  for (const Case& c : cases) {
    for (const bool viaSet : {false, true}) {
      const ToolRun run = viaSet ? Run({"set", Ip(0), "--tx", "deviceName=" + c.typed})
                                 : Run({"name", Mac(0), c.typed});
      EXPECT_EQ(run.exitCode, 2) << run.err;
      EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
      ExpectClean(run, viaSet ? "set" : "name");
    }
  }
  EXPECT_TRUE(Sim().Requests().empty());
  EXPECT_EQ(Device(0).name, kNames[0].bytes);

  // A plain name still goes out as typed.
  const ToolRun ok = Run({"name", Mac(0), "Caf\xC3\xA9 <b>"});
  EXPECT_EQ(ok.exitCode, 0) << ok.err;
  EXPECT_EQ(Device(0).name, "Caf\xC3\xA9 <b>");
}

TEST_F(DeviceTextToolTest, ModesAndImportShowDisplayTextAndLeaveTheNamesAlone) {
  const ::lumetra::testing::TempFolder folder;
  const std::string modes = "LUMETRA_MODE_FILE=" + folder.File("modes.xml");
  ASSERT_EQ(Run({"modes", "save", "hostile", "--time", "0"}, {modes}).exitCode, 0);
  const ToolRun shown = Run({"modes", "show", "hostile"}, {modes});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  ExpectClean(shown, "modes show");
  const ToolRun dry = Run({"modes", "apply", "hostile", "--dry-run", "--time", "0"}, {modes});
  ASSERT_EQ(dry.exitCode, 0) << dry.err;
  ExpectClean(dry, "modes apply --dry-run");
  for (size_t i = 0; i < std::size(kNames); ++i) {
    const std::string line = LineOf(dry.out, i);
    EXPECT_NE(line.find(kNames[i].shown), std::string::npos) << dry.out;
    // The row shows the name as the lists do: nothing to change.
    EXPECT_NE(line.find("unchanged"), std::string::npos) << dry.out;
  }
  // Applied for real, nothing is renamed: the devices keep their own bytes.
  ASSERT_EQ(Run({"modes", "apply", "hostile", "--time", "0"}, {modes}).exitCode, 0);
  for (size_t i = 0; i < std::size(kNames); ++i) EXPECT_EQ(Device(i).name, kNames[i].bytes) << i;

  const ToolRun exported = Run({"export", "--time", "0"});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  ExpectClean(exported, "export");
  json site = json::parse(exported.out);
  for (json& d : site["devices"]) {
    if (ParseMac(d["mac"].get<std::string>()) == Device(2).mac) {
      d["name"] = "Plain";
      d.erase("nameHex");  // the name given as text
    }
  }
  const std::string text = site.dump(2);
  const std::string file = WriteFile("site.json", std::vector<uint8_t>(text.begin(), text.end()));
  const ToolRun import = Run({"import", file, "--dry-run", "--time", "0"});
  EXPECT_EQ(import.exitCode, 0) << import.err;
  ExpectClean(import, "import --dry-run");
  EXPECT_NE(import.out.find("name: \"" + kNames[2].shown + "\" -> \"Plain\""), std::string::npos)
      << import.out;
  EXPECT_NE(import.out.find("1 to change, 4 unchanged"), std::string::npos) << import.out;
}

}  // namespace
}  // namespace lumetra::cli::testing
