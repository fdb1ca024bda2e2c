#include "upgrade/firmware_image.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace lumetra {
namespace {

struct FileCloser {
  // unique_ptr skips its deleter when it holds null, so a failed fopen never reaches fclose.
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

std::string Quoted(const std::string& path) {
  return "\"" + path + "\"";
}

std::string CannotRead(const std::string& path, int error) {
  return "cannot read " + Quoted(path) + ": " + std::strerror(error);
}

// Opens the file and checks its kind and size; nullptr with the reason otherwise.
File OpenImage(const std::string& path, uint64_t* size, std::string* error) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    *error = "cannot open " + Quoted(path) + ": " + std::strerror(errno);
    return nullptr;
  }
  struct stat info {};
  if (::fstat(::fileno(file.get()), &info) != 0) {
    *error = CannotRead(path, errno);
    return nullptr;
  }
  if (S_ISDIR(info.st_mode)) {
    *error = CannotRead(path, EISDIR);
    return nullptr;
  }
  // Devices and pipes have no size to check here; reading them is checked as it goes.
  *size = S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size) : 0;
  if (S_ISREG(info.st_mode)) {
    if (const std::string problem = FirmwareImageSizeProblem(*size); !problem.empty()) {
      *error = Quoted(path) + " " + problem;
      return nullptr;
    }
  }
  return file;
}

}  // namespace

std::string FirmwareImageSizeProblem(uint64_t size) {
  if (size == 0) return "is empty";
  if (size > kMaxFirmwareImageSize) return "is too large for a firmware image (2 GB or more)";
  return "";
}

std::string CheckFirmwareImage(const std::string& path) {
  std::string error;
  uint64_t size = 0;
  // The returned handle is a temporary, closed at the end of this statement; error stays empty on
  // success.
  OpenImage(path, &size, &error);
  return error;
}

std::optional<std::vector<uint8_t>> ReadFirmwareImage(const std::string& path, std::string* error) {
  uint64_t size = 0;
  const File file = OpenImage(path, &size, error);
  if (!file) return std::nullopt;
  std::vector<uint8_t> image;
  try {
    image.reserve(static_cast<size_t>(size));
    uint8_t buffer[65536];
    for (;;) {
      const size_t n = std::fread(buffer, 1, sizeof buffer, file.get());
      image.insert(image.end(), buffer, buffer + n);
      if (image.size() > kMaxFirmwareImageSize) {
        *error = Quoted(path) + " " + FirmwareImageSizeProblem(image.size());
        return std::nullopt;
      }
      if (n < sizeof buffer) break;
    }
  } catch (const std::bad_alloc&) {
    *error = Quoted(path) + " cannot be held in memory";
    return std::nullopt;
  }
  if (std::ferror(file.get())) {
    *error = CannotRead(path, errno);
    return std::nullopt;
  }
  if (image.empty()) {
    *error = Quoted(path) + " " + FirmwareImageSizeProblem(0);
    return std::nullopt;
  }
  return image;
}

}  // namespace lumetra
