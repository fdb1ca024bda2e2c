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
  std::ifstream in(file_, std::ios::binary);
  if (!in) return;  // none yet: made by the first entry
  in.seekg(0, std::ios::end);
  const std::streamoff size = in.tellg();
  std::string line;
  if (size > kLongestRead) {
    in.seekg(size - kLongestRead);
    std::getline(in, line);  // the rest of a line cut by the seek
  } else {
    in.seekg(0);
  }
  size_t skipped = 0;
  while (std::getline(in, line)) {
    ++fileLines_;
    if (line.empty()) continue;
    ActivityEntry entry;
    if (line.size() > kLongestLine || !ParseActivityLine(line, entry)) {
      ++skipped;
      continue;
    }
    entries_.push_back(std::move(entry));
    if (entries_.size() > limit_) entries_.pop_front();
  }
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
  if (fileLines_ + 1 > 2 * limit_) {
    Rewrite();
  } else {
    Append(ActivityLine(entries_.back()) + "\n");
  }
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
  // The entries kept, to a new file that then takes the old one's place: a failure halfway
  // leaves the old file as it was.
  std::error_code ec;
  std::filesystem::create_directories(file_.parent_path(), ec);
  std::filesystem::path temp = file_;
  temp += ".new-" + std::to_string(::getpid());
  std::string text;
  for (const ActivityEntry& e : entries_) text += ActivityLine(e) + "\n";
  bool ok = false;
  {
    const Fd f(::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ok = f.fd >= 0 && WriteAll(f.fd, text) && ::fsync(f.fd) == 0;
  }
  if (ok && ::rename(temp.c_str(), file_.c_str()) == 0) {
    fileLines_ = entries_.size();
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
