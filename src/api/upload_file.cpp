/*
 * Puts an upload on disk piece by piece and hands it back as a read-only view. UploadFile::Make
 * claims one of the folder's places by raising its atomic count, Append writes and counts the
 * bytes, Map maps that many, and bytes() shows them. The destructor unmaps, closes and gives the
 * place back. Append must be finished before Map, because the view and the unmapping both use the
 * byte count.
 */
#include "api/upload_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace lumetra::api {
namespace {

// Reads errno, so it must run before another call can change it.
std::string Reason(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

}  // namespace

std::string UploadBaseFolder() {
  for (const char* name : {"RUNTIME_DIRECTORY", "TMPDIR"}) {
    const char* value = std::getenv(name);
    // RUNTIME_DIRECTORY may list several folders, separated by colons: the first is taken.
    if (value != nullptr && value[0] == '/') {
      const std::string text(value);
      // Without a colon find gives npos and substr keeps the whole text; "/run/a:/run/b" gives
      // "/run/a".
      return text.substr(0, text.find(':'));
    }
  }
  return "/tmp";
}

std::shared_ptr<UploadFolder> UploadFolder::Make(const std::string& base, std::string* error) {
  std::string pattern = base + "/lumetrad-upload-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  // mkdtemp makes the folder 0700.
  if (::mkdtemp(buffer.data()) == nullptr) {
    *error = Reason(("cannot make a folder for uploads in " + base).c_str());
    return nullptr;
  }
  return std::make_shared<UploadFolder>(Key{}, buffer.data());
}

UploadFolder::~UploadFolder() {
  ::rmdir(path_.c_str());
}

std::unique_ptr<UploadFile> UploadFile::Make(std::shared_ptr<UploadFolder> folder, size_t maxFiles,
                                             std::string* error, bool* full) {
  *full = false;
  // The place is claimed before the file is opened, so two threads cannot both take the last one.
  // A failed exchange loads the current count into files, and the limit is checked again with it.
  size_t files = folder->files_.load();
  do {
    if (files >= maxFiles) {
      *full = true;
      *error = std::to_string(files) + " uploads are open already";
      return nullptr;
    }
  } while (!folder->files_.compare_exchange_weak(files, files + 1));
  // A file without a name: nothing to remove, nothing another program can open by name.
  int fd = ::open(folder->path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // A file system without unnamed files: a named one, unnamed at once.
    std::string pattern = folder->path() + "/image-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd = ::mkostemp(name.data(), O_CLOEXEC);  // 0600
    if (fd >= 0) ::unlink(name.data());
  }
  if (fd < 0) {
    *error = Reason("cannot make a file for the upload");
    // No UploadFile exists yet whose destructor would give the place back.
    --folder->files_;
    return nullptr;
  }
  return std::make_unique<UploadFile>(Key{}, std::move(folder), fd);
}

UploadFile::~UploadFile() {
  if (map_ != nullptr) ::munmap(map_, static_cast<size_t>(size_));
  if (fd_ >= 0) ::close(fd_);
  --folder_->files_;
}

bool UploadFile::Append(const char* data, size_t size, std::string* error) {
  while (size > 0) {
    // write may take fewer bytes than asked; the rest goes in the next turn.
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      *error = Reason("cannot store the upload");
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
    size_ += static_cast<uint64_t>(n);
  }
  return true;
}

bool UploadFile::Map(std::string* error) {
  // mmap refuses a length of zero, so an empty upload succeeds unmapped and bytes() gives an empty
  // span.
  if (map_ != nullptr || size_ == 0) return true;
  void* map = ::mmap(nullptr, static_cast<size_t>(size_), PROT_READ, MAP_SHARED, fd_, 0);
  if (map == MAP_FAILED) {
    *error = Reason("cannot read the upload back");
    return false;
  }
  map_ = map;
  return true;
}

std::span<const uint8_t> UploadFile::bytes() const {
  if (map_ == nullptr) return {};
  return {static_cast<const uint8_t*>(map_), static_cast<size_t>(size_)};
}

}  // namespace lumetra::api
