// The mode file: its exact bytes, names that XML must escape or cannot carry, files that do
// not parse, saves cut short, files edited by hand, two writers at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "discovery/device_text.h"
#include "modes/mode_file.h"
#include "modes/mode_file_path.h"
#include "modes/mode_file_store.h"
#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace lumetra {
namespace {

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> Names(const ZQ_Xml_Parse& file) {
  std::vector<std::string> names;
  file.getXmlModeNameList(names);
  return names;
}

struct Lists {
  DeviceRowList tx, rx;
};

Lists Load(const ZQ_Xml_Parse& file, const std::string& name) {
  Lists l;
  file.loadXmlModeNode(name, l.tx, l.rx);
  return l;
}

class ModeFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = tempFolder_.path();
    path_ = folder_ / "sub" / "XMLTEST.XML";
  }
  void TearDown() override { SetBeforeRenameHookForTests(nullptr); }
  // Every file of the mode file's folder but the lock file.
  std::vector<fs::path> FolderFiles() const {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(path_.parent_path())) {
      if (e.path().extension() != ".lock") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  const testing::TempFolder tempFolder_;
  fs::path folder_;
  fs::path path_;
  testing::LogCapture log_;
};

const DeviceRowList kStudioTx({{"1", "Camera & Desk", "3", "02A0B0000001"},
                               {"2", "Bühne", "4", "02A0B0000002"}});
const DeviceRowList kStudioRx({{"7", "Wall <left>", "3", "02A0B0000101"}});

TEST_F(ModeFileTest, StoresExactlyTheConsoleFormatAndReadsItBack) {
  const ZQ_Xml_Parse file(path_);
  EXPECT_TRUE(Names(file).empty());
  EXPECT_TRUE(log_.Contains("XMLTEST faild!!"));

  // The folder is made on the first store.
  ASSERT_EQ(file.addXmlModeNode("Studio A", kStudioTx, kStudioRx), ModeFileResult::kDone);
  ASSERT_EQ(file.addXmlModeNode("Empty", DeviceRowList(), DeviceRowList()), ModeFileResult::kDone);
  const std::string fixture = ReadBytes(fs::path(MODE_TEST_DATA) / "two_modes.xml");
  ASSERT_FALSE(fixture.empty());
  EXPECT_EQ(ReadBytes(path_), fixture);
  EXPECT_EQ(FolderFiles(), std::vector<fs::path>{path_});  // no temporary file left

  // The same fixture, written elsewhere, reads back row by row.
  const fs::path copy = folder_ / "copy.xml";
  WriteBytes(copy, fixture);
  const ZQ_Xml_Parse other(copy);
  EXPECT_EQ(Names(other), (std::vector<std::string>{"Studio A", "Empty"}));
  const Lists studio = Load(other, "Studio A");
  EXPECT_EQ(studio.tx.rows(), kStudioTx.rows());
  EXPECT_EQ(studio.rx.rows(), kStudioRx.rows());
  const Lists empty = Load(other, "Empty");
  EXPECT_EQ(empty.tx.RowCount(), 0);
  EXPECT_EQ(empty.rx.RowCount(), 0);

  // Deleting keeps the order of the rest; an unknown name changes nothing.
  ASSERT_EQ(file.addXmlModeNode("Last", kStudioTx, DeviceRowList()), ModeFileResult::kDone);
  EXPECT_EQ(file.removeXmlModeNode("Studio A"), ModeFileResult::kDone);
  EXPECT_EQ(Names(file), (std::vector<std::string>{"Empty", "Last"}));
  const std::string before = ReadBytes(path_);
  EXPECT_EQ(file.removeXmlModeNode("studio a"), ModeFileResult::kNoSuchMode);
  EXPECT_EQ(ReadBytes(path_), before);
}

TEST_F(ModeFileTest, AwkwardNamesSurviveARoundTrip) {
  const ZQ_Xml_Parse file(path_);
  struct Case {
    std::string name;      // stored as
    std::string readBack;  // listed and loaded as
  };
  const std::vector<Case> cases = {
      {"A & B", "A & B"},
      {"<script>", "<script>"},
      {"say \"hi\" 'there'", "say \"hi\" 'there'"},
      {"Bühne 東京 🎬", "Bühne 東京 🎬"},
      {"tab\there\nline", "tab\there\nline"},
      {"Mode", "Mode"},
      {"mode", "mode"},  // differs only in case: a mode of its own
      {std::string("bell\x07") + "end\x1f",
       "bell\xEF\xBF\xBD"
       "end\xEF\xBF\xBD"},
      {"bad \xC3 byte", "bad \xEF\xBF\xBD byte"},
  };
  for (const Case& c : cases) {
    const DeviceRowList tx({{"1", c.name, "2", "02A0B0000001"}});
    ASSERT_EQ(file.addXmlModeNode(c.name, tx, DeviceRowList()), ModeFileResult::kDone) << c.name;
  }
  // Control characters are replaced, never written as references a strict reader refuses.
  // (Only tab, line feed and carriage return may be written as references.)
  const std::string bytes = ReadBytes(path_);
  for (size_t p = bytes.find("&#"); p != std::string::npos; p = bytes.find("&#", p + 1)) {
    const std::string ref = bytes.substr(p, 5);
    EXPECT_TRUE(ref == "&#09;" || ref == "&#10;" || ref == "&#13;") << ref;
  }
  EXPECT_TRUE(log_.Contains("U+0007 U+001F"));
  EXPECT_TRUE(log_.Contains("byte 0xC3"));

  std::vector<std::string> expected;
  for (const Case& c : cases) expected.push_back(c.readBack);
  EXPECT_EQ(Names(file), expected);
  for (const Case& c : cases) {
    const Lists l = Load(file, c.readBack);
    ASSERT_EQ(l.tx.RowCount(), 1) << c.readBack;
    // A device name comes back as its own bytes (kept beside the name as nameHex).
    EXPECT_EQ(l.tx.CellText(0, 1), c.name);
  }

  // A name stored twice is listed twice; loading and deleting act on the first.
  ASSERT_EQ(file.addXmlModeNode("Mode", DeviceRowList(), DeviceRowList()), ModeFileResult::kDone);
  std::vector<std::string> names = Names(file);
  EXPECT_EQ(std::count(names.begin(), names.end(), "Mode"), 2);
  EXPECT_EQ(Load(file, "Mode").tx.RowCount(), 1);
  EXPECT_EQ(file.removeXmlModeNode("Mode"), ModeFileResult::kDone);
  EXPECT_EQ(Load(file, "Mode").tx.RowCount(), 0);
  EXPECT_EQ(Load(file, "mode").tx.RowCount(), 1);

  // Replacing removes the first of the name and appends the new one at the end.
  ASSERT_EQ(file.replaceXmlModeNode("A & B", kStudioTx, kStudioRx), ModeFileResult::kDone);
  names = Names(file);
  EXPECT_EQ(names.back(), "A & B");
  EXPECT_EQ(std::count(names.begin(), names.end(), "A & B"), 1);
  EXPECT_EQ(Load(file, "A & B").tx.rows(), kStudioTx.rows());
}

TEST_F(ModeFileTest, AFileThatDoesNotParseIsMovedAsideNeverLost) {
  fs::create_directories(path_.parent_path());
  const std::string broken = "<ROOT ID=\"12345\"><MODE NAME=\"old\"><TX><NODE id=\"1\"";
  WriteBytes(path_, broken);
  const ZQ_Xml_Parse file(path_);

  EXPECT_TRUE(Names(file).empty());
  EXPECT_EQ(Load(file, "old").tx.RowCount(), 0);
  EXPECT_EQ(file.removeXmlModeNode("old"), ModeFileResult::kNoSuchMode);
  EXPECT_EQ(ReadBytes(path_), broken);  // deleting leaves it byte for byte
  EXPECT_EQ(FolderFiles().size(), 1u);

  log_.Clear();
  ASSERT_EQ(file.addXmlModeNode("new", kStudioTx, kStudioRx), ModeFileResult::kDone);
  EXPECT_EQ(Names(file), std::vector<std::string>{"new"});
  const std::vector<fs::path> files = FolderFiles();
  ASSERT_EQ(files.size(), 2u);
  const fs::path aside = files[0] == path_ ? files[1] : files[0];
  EXPECT_EQ(aside.filename().string().rfind("XMLTEST.XML.unreadable-", 0), 0u) << aside;
  EXPECT_EQ(ReadBytes(aside), broken);
  EXPECT_TRUE(log_.Contains("moved to " + aside.string()));
}

TEST_F(ModeFileTest, ASaveCutShortOrRefusedLeavesTheOldFileWhole) {
  const ZQ_Xml_Parse file(path_);
  ASSERT_EQ(file.addXmlModeNode("kept", kStudioTx, kStudioRx), ModeFileResult::kDone);
  const std::string before = ReadBytes(path_);

  // The writer dies after writing its temporary file, before the rename.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    SetBeforeRenameHookForTests([] { ::_exit(0); });
    file.addXmlModeNode("lost", kStudioTx, kStudioRx);
    ::_exit(1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadBytes(path_), before);
  EXPECT_EQ(Names(file), std::vector<std::string>{"kept"});

  // A folder that cannot be made (a file stands where it should be): a clear failure.
  WriteBytes(folder_ / "plain", "x");
  const ZQ_Xml_Parse blocked(folder_ / "plain" / "XMLTEST.XML");
  log_.Clear();
  EXPECT_EQ(blocked.addXmlModeNode("m", kStudioTx, kStudioRx), ModeFileResult::kFailed);
  EXPECT_TRUE(log_.Contains("mode file: save failed")) << log_.Text();
  EXPECT_EQ(ReadBytes(folder_ / "plain"), "x");
}

TEST_F(ModeFileTest, AHandEditedFileIsRead) {
  fs::create_directories(path_.parent_path());
  WriteBytes(path_,
             "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
             "<!-- presets for the hall -->\n"
             "<ROOT ID=\"12345\">\n"
             "  <MODE NAME=\"hall\">\n"
             "    <TX>\n"
             "      <!-- the stage camera -->\n"
             "      <NODE mac=\"02A0B0000001\" chanel=\"5\" id=\"1\" name=\"Stage\"/>\n"
             "      <NODE name=\"no id, skipped\" chanel=\"6\"/>\n"
             "      <NOTE text=\"not a node\"/>\n"
             "      <NODE id=\"2\" name=\"Lectern\"/>\n"
             "    </TX>\n"
             "  </MODE>\n"
             "  <MODE NAME=\"rx only\"><RX><NODE id=\"9\" chanel=\"5\" mac=\"02A0B0000109\"/></RX>"
             "</MODE>\n"
             "</ROOT>\n");
  const ZQ_Xml_Parse file(path_);
  EXPECT_EQ(Names(file), (std::vector<std::string>{"hall", "rx only"}));
  const Lists hall = Load(file, "hall");
  EXPECT_EQ(hall.tx.rows(), (std::vector<DeviceRow>{{"1", "Stage", "5", "02A0B0000001"},
                                                    {"2", "Lectern", "", ""}}));
  EXPECT_EQ(hall.rx.RowCount(), 0);  // no RX: an empty side
  const Lists rxOnly = Load(file, "rx only");
  EXPECT_EQ(rxOnly.tx.RowCount(), 0);
  EXPECT_EQ(rxOnly.rx.rows(), (std::vector<DeviceRow>{{"9", "", "5", "02A0B0000109"}}));

  // Storing into it keeps its modes (and its comments) and writes the console's format.
  ASSERT_EQ(file.addXmlModeNode("added", kStudioTx, kStudioRx), ModeFileResult::kDone);
  EXPECT_EQ(Names(file), (std::vector<std::string>{"hall", "rx only", "added"}));
  EXPECT_EQ(Load(file, "hall").tx.rows(), hall.tx.rows());
  const std::string written = ReadBytes(path_);
  EXPECT_EQ(
      written.rfind("<!-- presets for the hall --><ROOT ID=\"12345\"><MODE NAME=\"hall\">", 0), 0u)
      << written;
  EXPECT_EQ(written.find('\n'), std::string::npos);
}

// A device name that XML cannot carry as it is: `name` shows it with U+FFFD, `nameHex` after
// `mac` keeps its bytes, and loading gives the bytes back. Names XML carries get no nameHex;
// a name edited by hand (or a nameHex that is not hexadecimal) leaves the name as written.
TEST_F(ModeFileTest, DeviceNamesKeepTheirBytes) {
  const ZQ_Xml_Parse file(path_);
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  const struct {
    std::string bytes;
    std::string attributes;  // of the NODE, as written
  } cases[] = {
      {"Plain & <b>", "id=\"1\" name=\"Plain &amp; &lt;b>\" chanel=\"2\" mac=\"02A0B0000001\""},
      {"tab\there", "id=\"1\" name=\"tab&#09;here\" chanel=\"2\" mac=\"02A0B0000001\""},
      {"Cam\x01\x1B[2J", "id=\"1\" name=\"Cam" + r + r +
                             "[2J\" chanel=\"2\" mac=\"02A0B0000001\" "
                             "nameHex=\"43616D011B5B324A\""},
      {"\xFF\xFE x",
       "id=\"1\" name=\"" + r + r + " x\" chanel=\"2\" mac=\"02A0B0000001\" nameHex=\"FFFE2078\""},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(file.replaceXmlModeNode("m", DeviceRowList({{"1", c.bytes, "2", "02A0B0000001"}}),
                                      DeviceRowList()),
              ModeFileResult::kDone);
    const std::string written = ReadBytes(path_);
    EXPECT_NE(written.find("<NODE " + c.attributes + "/>"), std::string::npos) << written;
    EXPECT_EQ(Load(file, "m").tx.rows(),
              (std::vector<DeviceRow>{{"1", c.bytes, "2", "02A0B0000001"}}))
        << ::testing::PrintToString(c.bytes);
  }

  const auto loaded = [&](const std::string& node) {
    WriteBytes(path_,
               "<ROOT ID=\"12345\"><MODE NAME=\"m\"><TX>" + node + "</TX><RX/></MODE></ROOT>");
    return Load(file, "m").tx.CellText(0, 1);
  };
  EXPECT_EQ(loaded("<NODE id=\"1\" name=\"Cam" + r + "\" nameHex=\"43616d01\"/>"), "Cam\x01");
  // Edited by hand: the name as written.
  EXPECT_EQ(loaded("<NODE id=\"1\" name=\"Stage\" nameHex=\"43616D01\"/>"), "Stage");
  EXPECT_EQ(loaded("<NODE id=\"1\" name=\"Cam" + r + "\" nameHex=\"43616D0\"/>"), "Cam" + r);
  // Longer than a device's name: the name as written.
  const std::string long33 = std::string(33, 'A') + "\x01";
  EXPECT_EQ(loaded("<NODE id=\"1\" name=\"" + std::string(33, 'A') + r + "\" nameHex=\"" +
                   DeviceText(long33).Hex() + "\"/>"),
            std::string(33, 'A') + r);
  // Written before names kept their bytes: the name as written.
  EXPECT_EQ(loaded("<NODE id=\"1\" name=\"Cam" + r + "\"/>"), "Cam" + r);
}

TEST_F(ModeFileTest, TwoWritersAtOnceLoseNothing) {
  const ZQ_Xml_Parse file(path_);
  constexpr int kWriters = 4;
  constexpr int kModesEach = 15;
  std::vector<pid_t> children;
  for (int w = 0; w < kWriters; ++w) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int m = 0; m < kModesEach; ++m) {
        const std::string name = "w" + std::to_string(w) + "-" + std::to_string(m);
        if (file.addXmlModeNode(name, kStudioTx, kStudioRx) != ModeFileResult::kDone) ::_exit(1);
      }
      ::_exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(Names(file).size(), static_cast<size_t>(kWriters * kModesEach));
}

TEST(ModeFilePath, SettingThenDataHomeThenHome) {
  const auto from = [](std::map<std::string, std::string> env) {
    return ModeFilePathFrom([env](const char* name) -> const char* {
      auto it = env.find(name);
      return it == env.end() ? nullptr : it->second.c_str();
    });
  };
  EXPECT_EQ(from({{"LUMETRA_MODE_FILE", "/x/m.xml"}, {"XDG_DATA_HOME", "/d"}, {"HOME", "/h"}}),
            "/x/m.xml");
  EXPECT_EQ(from({{"XDG_DATA_HOME", "/d"}, {"HOME", "/h"}}), "/d/lumetra/XMLTEST.XML");
  EXPECT_EQ(from({{"LUMETRA_MODE_FILE", ""}, {"XDG_DATA_HOME", "rel"}, {"HOME", "/h"}}),
            "/h/.local/share/lumetra/XMLTEST.XML");
}

}  // namespace
}  // namespace lumetra
