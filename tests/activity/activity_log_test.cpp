// The activity record's file: entries appended as JSON lines and read back by the next run, the
// bound on entries and on the file, a folder that cannot be written, names with control
// characters, and the file's place under the XDG state folder.
#include "activity/activity_log.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "support/temp_folder.h"

namespace lumetra::testing {
namespace {

std::vector<std::string> Lines(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

ActivityEntry Entry(int i) {
  return {"2027-01-02T10:00:00Z", "00:11:22:33:44:" + std::to_string(10 + i % 80),
          "Rx " + std::to_string(i), "route to Tx 1 (channel 11)", "done"};
}

TEST(ActivityLog, EntriesOutlastTheRunInTheFileAndTheFolderIsMade) {
  const TempFolder folder;
  const std::string file = folder.File("state/lumetra/activity.log");
  {
    ActivityLog log;
    log.Open(file);
    EXPECT_TRUE(log.Entries().empty());
    log.Add(Entry(1));
    log.Add({"", "", "", "Update", "2 change(s) sent"});
    EXPECT_EQ(log.Problem(), "");
  }
  const std::vector<std::string> lines = Lines(file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], R"x({"device":"Rx 1","mac":"00:11:22:33:44:11","result":"done",)x"
                      R"x("time":"2027-01-02T10:00:00Z","what":"route to Tx 1 (channel 11)"})x");

  // The next run ("restart") reads both back, oldest first, and appends after them.
  ActivityLog again;
  again.Open(file);
  ASSERT_EQ(again.Entries().size(), 2u);
  EXPECT_EQ(again.Entries()[0], Entry(1));
  EXPECT_EQ(again.Entries()[1].result, "2 change(s) sent");
  // The time of an entry without one is now, in UTC.
  const std::string& time = again.Entries()[1].time;
  ASSERT_EQ(time.size(), 20u) << time;
  EXPECT_EQ(time.substr(0, 2), "20");
  EXPECT_EQ(time[10], 'T');
  EXPECT_EQ(time.back(), 'Z');
  again.Add(Entry(3));
  EXPECT_EQ(Lines(file).size(), 3u);
}

TEST(ActivityLog, LinesThatAreNotEntriesAreSkippedAndSaid) {
  const TempFolder folder;
  const std::string file = folder.File("activity.log");
  {
    std::ofstream out(file, std::ios::binary);
    out << ActivityLine(Entry(1)) << "\n"
        << "not json\n"
        << R"({"time":5,"what":"x"})"
        << "\n"
        << "[1,2]\n"
        << "\n"
        << std::string(20000, 'x') << "\n"
        << ActivityLine(Entry(2)) << "\n"
        << R"({"time":"2027-01-02T10:00:00Z","device":"cut)";  // a line cut by a crash
  }
  const LogCapture log;
  ActivityLog record;
  record.Open(file);
  ASSERT_EQ(record.Entries().size(), 2u);
  EXPECT_EQ(record.Entries()[0], Entry(1));
  EXPECT_EQ(record.Entries()[1], Entry(2));
  EXPECT_TRUE(log.Contains("5 line(s)")) << log.Text();
}

TEST(ActivityLog, KeepsTheNewestEntriesInMemoryAndInABoundedFile) {
  const TempFolder folder;
  const std::string file = folder.File("activity.log");
  constexpr size_t kLimit = 10;
  {
    ActivityLog log(kLimit);
    log.Open(file);
    size_t dropped = 0;
    for (int i = 0; i < 45; ++i) dropped += log.Add(Entry(i));
    EXPECT_EQ(dropped, 35u);
    ASSERT_EQ(log.Entries().size(), kLimit);
    EXPECT_EQ(log.Entries().front(), Entry(35));
    EXPECT_EQ(log.Entries().back(), Entry(44));
    // The file never holds more than twice the limit, and is shortened to the kept entries.
    const size_t lines = Lines(file).size();
    EXPECT_GE(lines, kLimit);
    EXPECT_LE(lines, 2 * kLimit);
  }
  // A file longer than the limit (another program's, or an older run with a larger one): the
  // newest entries are read, and the file is shortened.
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (int i = 0; i < 50; ++i) out << ActivityLine(Entry(i)) << "\n";
  }
  ActivityLog log(kLimit);
  log.Open(file);
  ASSERT_EQ(log.Entries().size(), kLimit);
  EXPECT_EQ(log.Entries().front(), Entry(40));
  EXPECT_EQ(log.Entries().back(), Entry(49));
  const std::vector<std::string> lines = Lines(file);
  ASSERT_EQ(lines.size(), kLimit);
  EXPECT_EQ(lines.front(), ActivityLine(Entry(40)));
  // No temporary file is left beside it (the lock file stays, as the mode file's does).
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(folder.path())) {
    files.push_back(e.path().filename().string());
  }
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"activity.log", "activity.log.lock"}));
}

// Two consoles on one file, taking turns: when one writes the file again shorter it keeps the
// newest entries of the file, the other's included, so the file always ends with the last
// entries written by either, none missing between.
TEST(ActivityLog, TwoConsolesOnOneFileLoseNoneOfTheNewestEntries) {
  const TempFolder folder;
  const std::string file = folder.File("state/activity.log");
  constexpr size_t kLimit = 4;
  ActivityLog a(kLimit);
  ActivityLog b(kLimit);
  a.Open(file);
  b.Open(file);
  std::vector<std::string> written;
  for (int i = 0; i < 40; ++i) {
    ActivityEntry e = Entry(i);
    e.device = (i % 2 == 0 ? "A " : "B ") + std::to_string(i);
    (i % 2 == 0 ? a : b).Add(e);
    written.push_back(ActivityLine(e));
    // The file is the tail of everything written, in order, with nothing missing.
    const std::vector<std::string> lines = Lines(file);
    ASSERT_FALSE(lines.empty());
    ASSERT_LE(lines.size(), written.size());
    EXPECT_TRUE(std::equal(lines.begin(), lines.end(), written.end() - lines.size()))
        << "after entry " << i << ", the file holds " << lines.size() << " lines";
    EXPECT_GE(lines.size(), std::min<size_t>(written.size(), kLimit)) << i;
    EXPECT_LE(lines.size(), 4 * kLimit + 2) << "the file stays bounded";
  }
  EXPECT_EQ(a.Problem(), "");
  EXPECT_EQ(b.Problem(), "");
}

// Two processes adding at once, with rewrites going on: every line of the file is a whole
// entry, and each writer's entries in it are its newest, in order, none missing between.
TEST(ActivityLog, TwoProcessesAddingAtOnceLeaveOnlyWholeEntries) {
  const TempFolder folder;
  const std::string file = folder.File("activity.log");
  constexpr int kEach = 400;
  constexpr size_t kLimit = 50;
  std::vector<pid_t> children;
  for (const char* writer : {"A", "B"}) {
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ActivityLog log(kLimit);
      log.Open(file);
      for (int i = 0; i < kEach; ++i) {
        ActivityEntry e = Entry(i);
        e.device = std::string(writer) + " " + std::to_string(i);
        e.what = std::string(200, 'w');  // long lines: a torn write would show
        log.Add(e);
      }
      std::_Exit(log.Problem().empty() ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (const pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::vector<std::string> lines = Lines(file);
  ASSERT_GE(lines.size(), kLimit);
  std::map<std::string, std::vector<int>> seen;
  for (const std::string& line : lines) {
    ActivityEntry e;
    ASSERT_TRUE(ParseActivityLine(line, e)) << line.substr(0, 120);
    const size_t space = e.device.find(' ');
    ASSERT_NE(space, std::string::npos) << e.device;
    seen[e.device.substr(0, space)].push_back(std::stoi(e.device.substr(space + 1)));
  }
  for (const auto& [writer, numbers] : seen) {
    for (size_t k = 1; k < numbers.size(); ++k) {
      EXPECT_EQ(numbers[k], numbers[k - 1] + 1) << writer << " lost entries between";
    }
  }
  // The last entry of the file is some writer's last one.
  ActivityEntry last;
  ASSERT_TRUE(ParseActivityLine(lines.back(), last));
  EXPECT_TRUE(last.device == "A " + std::to_string(kEach - 1) ||
              last.device == "B " + std::to_string(kEach - 1))
      << last.device;
}

TEST(ActivityLog, AFolderThatCannotBeWrittenIsSaidOnceAndTheRecordGoesOn) {
  const TempFolder folder;
  // A plain file where the folder should be: no account, root included, can make it.
  std::ofstream(folder.File("state")) << "a file";
  const std::string file = folder.File("state/lumetra/activity.log");
  const LogCapture captured;
  ActivityLog log;
  log.Open(file);
  log.Add(Entry(1));
  log.Add(Entry(2));
  EXPECT_NE(log.Problem(), "");
  EXPECT_NE(log.Problem().find(folder.File("state")), std::string::npos) << log.Problem();
  EXPECT_EQ(captured.Count("activity record: cannot"), 1) << captured.Text();
  ASSERT_EQ(log.Entries().size(), 2u);
  EXPECT_EQ(log.Entries()[1], Entry(2));
}

TEST(ActivityLog, NamesWithControlCharactersAreStoredAsDisplayTextOnOneLine) {
  const TempFolder folder;
  const std::string file = folder.File("activity.log");
  const std::string r = "\xEF\xBF\xBD";  // U+FFFD
  const std::string longName(600, 'n');
  const std::string kept(ActivityLog::kFieldLimit, 'n');
  const std::string almost(ActivityLog::kFieldLimit - 1, 'n');
  const std::string accent = "\xC3\xA9";
  struct Case {
    std::string given, stored;
  };
  std::vector<Case> cases = {
      {"Rx\n{\"time\":\"forged\"}", "Rx" + r + "{\"time\":\"forged\"}"},
      {"a\rb\x1B[2J", "a" + r + "b" + r + "[2J"},
      {"\xE2\x80\xAE"
       "evil\xFF",
       r + "evil" + r},
      {"caf\xC3\xA9 \"quoted\" \\", "caf\xC3\xA9 \"quoted\" \\"},
  };
  cases.push_back({longName, kept});
  // A long name is cut before a character, never inside one.
  cases.push_back({almost + accent, almost});
  {
    ActivityLog log;
    log.Open(file);
    for (const auto& c : cases) log.Add({"", "00:11:22:33:44:55", c.given, "rename", "done"});
  }
  const std::vector<std::string> lines = Lines(file);
  ASSERT_EQ(lines.size(), cases.size());
  ActivityLog again;
  again.Open(file);
  ASSERT_EQ(again.Entries().size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(again.Entries()[i].device, cases[i].stored) << i;
    for (const char c : lines[i]) EXPECT_GE(static_cast<unsigned char>(c), 0x20) << i;
  }
}

TEST(ActivityLog, FileIsUnderTheXdgStateFolder) {
  const struct {
    std::map<std::string, std::string> env;
    std::string path;
  } cases[] = {
      {{{"XDG_STATE_HOME", "/s"}, {"HOME", "/h"}}, "/s/lumetra/activity.log"},
      {{{"XDG_STATE_HOME", "relative"}, {"HOME", "/h"}}, "/h/.local/state/lumetra/activity.log"},
      {{{"XDG_STATE_HOME", ""}, {"HOME", "/h"}}, "/h/.local/state/lumetra/activity.log"},
      {{{"HOME", "/h"}}, "/h/.local/state/lumetra/activity.log"},
  };
  for (const auto& c : cases) {
    const auto lookup = [&c](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(ActivityLogPathFrom(lookup), c.path);
  }
}

}  // namespace
}  // namespace lumetra::testing
