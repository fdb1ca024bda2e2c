/*
 * Reads, locks and replaces the mode file through POSIX calls. A writer makes sure the folder
 * exists, since the lock file lies in it too, then holds ModeFileLock from ReadWholeFile to the
 * end of SaveAtomically. The new content goes to a temporary file that is renamed over the old
 * one, so a reader without the lock gets one or the other whole.
 */
#include "modes/mode_file_store.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <system_error>
#include <vector>

namespace lumetra {
namespace {

// Empty until a test sets it, and SaveAtomically then skips it.
std::function<void()>& BeforeRenameHook() {
  static std::function<void()> hook;
  return hook;
}

std::string Reason(const std::string& what, int err) {
  return what + ": " + std::strerror(err);
}

// A file descriptor closed on every way out.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now and reports the result (a delayed write error shows here).
  int Close() {
    const int rc = ::close(fd_);
    // Keeps the destructor from closing the number again, which may by then belong to another
    // file.
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

// write() may take fewer bytes than asked: if 4 of 10 go out, the next turn sends the remaining 6.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

// The lock sits on a separate file because the rename puts a new file in the mode file's place,
// and a lock on the old one would not hold off a process that opens the new one.
ModeFileLock::ModeFileLock(const std::filesystem::path& modeFile) {
  const std::string lockPath = modeFile.string() + ".lock";
  fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0) {
    error_ = Reason("cannot open the lock file " + lockPath, errno);
    return;
  }
  int rc;
  do {
    // Waits until the other holder lets go; a signal only restarts the wait.
    rc = ::flock(fd_, LOCK_EX);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    error_ = Reason("cannot lock " + lockPath, errno);
    ::close(fd_);
    fd_ = -1;
  }
}

ModeFileLock::~ModeFileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing releases the lock
}

FileRead ReadWholeFile(const std::filesystem::path& path, std::string& bytes, std::string& error) {
  bytes.clear();
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    // Kept apart from kFailed because a caller may start a new file when none exists, but must not
    // write over one it could not read.
    if (errno == ENOENT) return FileRead::kMissing;
    error = Reason("cannot open " + path.string(), errno);
    return FileRead::kFailed;
  }
  std::vector<char> buffer(65536);
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      error = Reason("cannot read " + path.string(), errno);
      return FileRead::kFailed;
    }
    bytes.append(buffer.data(), static_cast<size_t>(n));
  }
  return FileRead::kOk;
}

bool EnsureFolder(const std::filesystem::path& file, std::string& error) {
  const std::filesystem::path folder = file.parent_path();
  // A bare file name has no parent and lies in the current folder.
  if (folder.empty()) return true;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = "cannot create the folder " + folder.string() + ": " + ec.message();
    return false;
  }
  return true;
}

bool SaveAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error) {
  // Placed beside the target because rename() cannot cross file systems; mkostemp writes the real
  // name over the X's.
  std::string temp = path.string() + ".tmp-XXXXXX";
  Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
  if (fd.get() < 0) {
    error = Reason("cannot create a temporary file beside " + path.string(), errno);
    return false;
  }
  struct stat old {};
  // mkostemp creates the file with 0600, so the old file's permissions are carried over; the mask
  // drops the file type, 0100640 giving 0640.
  const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  ::fchmod(fd.get(), mode);  // best effort: the content matters more than its permissions
  bool ok = WriteAll(fd.get(), bytes);
  if (!ok) error = Reason("cannot write " + temp, errno);
  // Flushed before the rename, or a crash could leave the new name on incomplete content.
  if (ok && ::fsync(fd.get()) != 0) {
    error = Reason("cannot flush " + temp, errno);
    ok = false;
  }
  // Close() stands first so that it runs after an earlier failure too, whose error text is kept.
  if (fd.Close() != 0 && ok) {
    error = Reason("cannot close " + temp, errno);
    ok = false;
  }
  if (ok && BeforeRenameHook()) BeforeRenameHook()();
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    error = Reason("cannot rename " + temp + " to " + path.string(), errno);
    ok = false;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // Make the rename itself durable (best effort).
  Fd folder(::open(path.parent_path().empty() ? "." : path.parent_path().c_str(),
                   O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() >= 0) ::fsync(folder.get());
  return true;
}

std::filesystem::path MoveAside(const std::filesystem::path& path, std::string& error) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  const std::string base = path.string() + ".unreadable-" + stamp;
  std::filesystem::path target = base;
  // rename() would replace an existing target, so a second file set aside within the same second
  // gets "-1".
  for (int n = 1; std::filesystem::exists(target); ++n) {
    target = base + "-" + std::to_string(n);
  }
  if (::rename(path.c_str(), target.c_str()) != 0) {
    error = Reason("cannot move " + path.string() + " aside", errno);
    return {};
  }
  return target;
}

void SetBeforeRenameHookForTests(std::function<void()> hook) {
  BeforeRenameHook() = std::move(hook);
}

}  // namespace lumetra
