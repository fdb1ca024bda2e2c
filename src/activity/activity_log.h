// The activity record: every change the console sent to a device (when, which device, what,
// how it ended), kept in a file of JSON lines so that it outlasts the run. The file is
// $XDG_STATE_HOME/lumetra/activity.log (else ~/.local/state/lumetra/activity.log); it holds at
// most a bounded number of entries, the oldest giving way. A file that cannot be written is
// logged once and the record goes on in memory.
#pragma once

#include <cstddef>
#include <deque>
#include <filesystem>
#include <string>

#include "modes/mode_file_path.h"

namespace lumetra {

struct ActivityEntry {
  std::string time;    // UTC, "2027-01-02T11:24:31Z"
  std::string mac;     // hardware address, as the lists show it; "" for a line about several
  std::string device;  // the device's name as display text
  std::string what;    // what was sent, in a few words
  std::string result;  // how it ended

  bool operator==(const ActivityEntry&) const = default;
};

// The file in force, from `lookup` (XDG_STATE_HOME, HOME) or the process environment.
std::filesystem::path ActivityLogPathFrom(const ModeEnvLookup& lookup);
std::filesystem::path ActivityLogPath();

// The current time as an entry records it.
std::string ActivityTimeNow();

// One entry as its file line (without the line break), and back: nullopt-like false for a line
// that is not an entry.
std::string ActivityLine(const ActivityEntry& entry);
bool ParseActivityLine(const std::string& line, ActivityEntry& entry);

// Not thread-safe: one thread adds and reads (the console's UI thread). Several consoles may
// share the file: each entry is one append under an advisory lock ("<file>.lock"), and when the
// file grows past twice the limit it is written again with its newest entries as it stands,
// the other consoles' included.
class ActivityLog {
 public:
  static constexpr size_t kDefaultLimit = 5000;
  // Longest text kept of a field; longer texts are cut at a character boundary.
  static constexpr size_t kFieldLimit = 512;

  explicit ActivityLog(size_t limit = kDefaultLimit);

  // Reads the last `limit` entries of `file` (lines that are not entries are skipped and
  // counted in the log); later entries are appended to it. A missing file is an empty record.
  void Open(std::filesystem::path file);

  // Adds an entry (its time set now when empty). Every text is stored as display text, cut to
  // kFieldLimit bytes. Returns how many of the oldest entries gave way (0 or 1).
  size_t Add(ActivityEntry entry);

  // Oldest first.
  const std::deque<ActivityEntry>& Entries() const { return entries_; }
  const std::filesystem::path& File() const { return file_; }
  // Why the file is not kept, or "" while it is (or no file was opened).
  const std::string& Problem() const { return problem_; }
  size_t Limit() const { return limit_; }

 private:
  void Append(const std::string& line);
  void Rewrite();
  void Fail(const std::string& what);

  size_t limit_;
  std::deque<ActivityEntry> entries_;
  std::filesystem::path file_;
  // Lines in the file (read and appended); above twice the limit it is written again shorter.
  size_t fileLines_ = 0;
  std::string problem_;
};

}  // namespace lumetra
