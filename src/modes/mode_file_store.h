// The file operations under the mode file: the advisory lock held for a read-modify-write,
// reading the bytes, the atomic save and moving an unreadable file aside.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace lumetra {

// An exclusive advisory lock (flock) on "<mode file>.lock" in the same folder, held while the
// object lives. The lock file is separate because a save renames a new file over the mode
// file, and a lock on the old file would not exclude a writer that opened the new one.
class ModeFileLock {
 public:
  explicit ModeFileLock(const std::filesystem::path& modeFile);
  ~ModeFileLock();
  ModeFileLock(const ModeFileLock&) = delete;
  ModeFileLock& operator=(const ModeFileLock&) = delete;

  bool Held() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

enum class FileRead { kOk, kMissing, kFailed };
// The whole file; kFailed with a reason when it exists but cannot be read.
FileRead ReadWholeFile(const std::filesystem::path& path, std::string& bytes, std::string& error);

// Creates the file's folder (and its parents) when missing.
bool EnsureFolder(const std::filesystem::path& file, std::string& error);

// Writes `bytes` to a temporary file in the same folder, flushes it to disk and renames it
// over `path`, so the old content stays whole until the new one is complete. A new file gets
// the old file's permissions, or 0644.
bool SaveAtomically(const std::filesystem::path& path, std::string_view bytes, std::string& error);

// Renames `path` to "<path>.unreadable-<UTC time>" (with "-N" added when that name exists);
// the new name, or empty with `error` set.
std::filesystem::path MoveAside(const std::filesystem::path& path, std::string& error);

// Test seam: called after the temporary file is complete, before it is renamed.
void SetBeforeRenameHookForTests(std::function<void()> hook);

}  // namespace lumetra
