#include "activity/activity_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "discovery/device_text.h"
#include "link/log.h"
#include "modes/mode_file_store.h"

namespace lumetra {
namespace {

constexpr char kFileName[] = "activity.log";
// A line longer than this is not one of ours: skipped on reading.
constexpr size_t kLongestLine = 16 * 1024;
// Of a file larger than this only the end is read (the record keeps the newest entries).
constexpr std::streamoff kLongestRead = 64 * 1024 * 1024;

bool Set(const char* value) {
  return value != nullptr && *value != '\0';
}

// Display text of `text`, at most `limit` bytes, cut before a character that does not fit.
std::string SafeField(std::string_view text, size_t limit) {
  std::string shown = DisplayText(text);
  if (shown.size() <= limit) return shown;
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(shown[end]) & 0xC0) == 0x80) --end;
  shown.resize(end);
  return shown;
}

ActivityEntry Safe(ActivityEntry e) {
  for (std::string* field : {&e.time, &e.mac, &e.device, &e.what, &e.result}) {
    *field = SafeField(*field, ActivityLog::kFieldLimit);
  }
  return e;
}

// A file descriptor closed when it goes out of scope.
struct Fd {
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  int fd;
};

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// The last `limit` entries of `file`, oldest first; `lines` counts the lines read and `skipped`
// those that are not entries. A missing file holds none.
std::deque<ActivityEntry> ReadEntries(const std::filesystem::path& file, size_t limit,
                                      size_t& lines, size_t& skipped) {
  std::deque<ActivityEntry> entries;
  lines = skipped = 0;
  std::ifstream in(file, std::ios::binary);
  if (!in) return entries;
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  std::string line;
  if (size > kLongestRead) {
    in.seekg(size - kLongestRead);
    std::getline(in, line);  // the rest of a line cut by the seek
  } else {
    in.seekg(0);
  }
  while (std::getline(in, line)) {
    ++lines;
    if (line.empty()) continue;
    ActivityEntry entry;
    if (line.size() > kLongestLine || !ParseActivityLine(line, entry)) {
      ++skipped;
      continue;
    }
    entries.push_back(std::move(entry));
    if (entries.size() > limit) entries.pop_front();
  }
  return entries;
}

}  // namespace

std::filesystem::path ActivityLogPathFrom(const ModeEnvLookup& lookup) {
  // A relative XDG_STATE_HOME is invalid and is ignored, as the base-directory rules say.
  if (const char* state = lookup("XDG_STATE_HOME"); Set(state) && state[0] == '/') {
    return std::filesystem::path(state) / "lumetra" / kFileName;
  }
  return HomeFolderFrom(lookup) / ".local" / "state" / "lumetra" / kFileName;
}

std::filesystem::path ActivityLogPath() {
  return ActivityLogPathFrom([](const char* name) { return std::getenv(name); });
}

std::string ActivityTimeNow() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string ActivityLine(const ActivityEntry& e) {
  const nlohmann::json line = {{"time", e.time},
                               {"mac", e.mac},
                               {"device", e.device},
                               {"what", e.what},
                               {"result", e.result}};
  // Control characters come out escaped, so an entry is always exactly one line.
  return line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool ParseActivityLine(const std::string& line, ActivityEntry& entry) {
  const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
  if (!j.is_object()) return false;
  const auto text = [&j](const char* key, std::string& out) {
    const auto it = j.find(key);
    if (it == j.end()) return true;
    if (!it->is_string()) return false;
    out = it->get<std::string>();
    return true;
  };
  ActivityEntry e;
  if (!j.contains("time") || !text("time", e.time) || !text("mac", e.mac) ||
      !text("device", e.device) || !text("what", e.what) || !text("result", e.result)) {
    return false;
  }
  // A file edited by hand shows as safely as one the console wrote.
  entry = Safe(std::move(e));
  return true;
}

ActivityLog::ActivityLog(size_t limit) : limit_(limit == 0 ? 1 : limit) {}

void ActivityLog::Open(std::filesystem::path file) {
  file_ = std::move(file);
  entries_.clear();
  fileLines_ = 0;
  problem_.clear();
  // A missing file is made by the first entry.
  size_t skipped = 0;
  entries_ = ReadEntries(file_, limit_, fileLines_, skipped);
  if (skipped > 0) {
    LogLine("activity record: %zu line(s) of %s are not entries and were skipped\n", skipped,
            file_.string().c_str());
  }
  if (fileLines_ > 2 * limit_) Rewrite();
}

size_t ActivityLog::Add(ActivityEntry entry) {
  if (entry.time.empty()) entry.time = ActivityTimeNow();
  entries_.push_back(Safe(std::move(entry)));
  size_t dropped = 0;
  if (entries_.size() > limit_) {
    entries_.pop_front();
    dropped = 1;
  }
  if (file_.empty()) return dropped;
  Append(ActivityLine(entries_.back()) + "\n");
  if (fileLines_ > 2 * limit_) Rewrite();
  return dropped;
}

void ActivityLog::Append(const std::string& line) {
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  if (ec) {
    errno = ec.value();
    Fail("cannot make the folder " + file_.parent_path().string());
    return;
  }
  // One write of the whole line onto the end: another writer's lines never interleave with it.
  // The lock keeps it out of another console's rewrite, which would otherwise drop it.
  const ModeFileLock lock(file_);
  const Fd f(::open(file_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
  if (f.fd < 0 || !WriteAll(f.fd, line)) {
    Fail("cannot write " + file_.string());
    return;
  }
  ++fileLines_;
  if (!problem_.empty()) {
    problem_.clear();
    LogLine("activity record: %s is written again\n", file_.string().c_str());
  }
}

void ActivityLog::Rewrite() {
  // The newest entries of the file as it is now (another console's included, read under the
  // lock that its appends take), to a new file that then takes the old one's place: a failure
  // halfway leaves the old file as it was.
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  const ModeFileLock lock(file_);
  size_t lines = 0;
  size_t skipped = 0;
  const std::deque<ActivityEntry> kept = ReadEntries(file_, limit_, lines, skipped);
  std::filesystem::path temp = file_;
  temp += ".new-" + std::to_string(::getpid());
  std::string text;
  for (const ActivityEntry& e : kept) text += ActivityLine(e) + "\n";
  bool ok = false;
  {
    const Fd f(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ok = f.fd >= 0 && WriteAll(f.fd, text) && ::fsync(f.fd) == 0;
  }
  if (ok && ::rename(temp.c_str(), file_.c_str()) == 0) {
    fileLines_ = kept.size();
    if (!problem_.empty()) {
      problem_.clear();
      LogLine("activity record: %s is written again\n", file_.string().c_str());
    }
    return;
  }
  const int err = errno;
  std::filesystem::remove(temp, ec);
  errno = err;
  Fail("cannot write " + file_.string());
}

void ActivityLog::Fail(const std::string& what) {
  const bool first = problem_.empty();
  problem_ = what + ": " + std::strerror(errno);
  // Said once; the record goes on in memory.
  if (first) LogLine("activity record: %s; entries are kept for this run only\n", problem_.c_str());
}

}  // namespace lumetra
