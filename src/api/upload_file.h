// Uploaded firmware images on their way to the devices: each one a file without a name in a
// folder of lumetrad's own (0700, under $RUNTIME_DIRECTORY, else $TMPDIR, else /tmp), written
// as the body arrives and then read through a read-only mapping, so the image is in memory once
// at most. A file is gone when its last holder lets go (and with the process, whatever ends
// it); the folder when lumetrad lets go of it and of every file.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace lumetra::api {

// Where upload folders go: the service manager's runtime folder, else the temporary one. Read
// once when the server starts (the environment is not read from request threads).
std::string UploadBaseFolder();

class UploadFolder {
  struct Key {};  // only Make constructs

 public:
  UploadFolder(Key, std::string path) : path_(std::move(path)) {}
  // A new private folder in `base`; nullptr with the reason in `error` when none can be made.
  static std::shared_ptr<UploadFolder> Make(const std::string& base, std::string* error);
  ~UploadFolder();  // removes the folder (empty: its files have no names)
  UploadFolder(const UploadFolder&) = delete;
  UploadFolder& operator=(const UploadFolder&) = delete;

  const std::string& path() const { return path_; }
  // Files in the folder now.
  size_t files() const { return files_; }

 private:
  friend class UploadFile;
  std::string path_;
  std::atomic<size_t> files_{0};
};

class UploadFile {
  struct Key {};  // only Make constructs

 public:
  UploadFile(Key, std::shared_ptr<UploadFolder> folder, int fd)
      : folder_(std::move(folder)), fd_(fd) {}
  // An empty file in `folder` (0600) when it holds fewer than `maxFiles`; nullptr with the
  // reason in `error` (and `full` set when it holds as many already).
  static std::unique_ptr<UploadFile> Make(std::shared_ptr<UploadFolder> folder, size_t maxFiles,
                                          std::string* error, bool* full);
  ~UploadFile();
  UploadFile(const UploadFile&) = delete;
  UploadFile& operator=(const UploadFile&) = delete;

  // Appends; false (with errno's text in `error`) when the disk takes no more.
  bool Append(const char* data, size_t size, std::string* error);
  uint64_t size() const { return size_; }
  // After the last Append: the contents, mapped read-only; false with the reason.
  bool Map(std::string* error);
  // The mapped contents (empty before Map).
  std::span<const uint8_t> bytes() const;

 private:
  std::shared_ptr<UploadFolder> folder_;  // outlived by no file in it
  int fd_ = -1;
  uint64_t size_ = 0;
  void* map_ = nullptr;
};

}  // namespace lumetra::api
