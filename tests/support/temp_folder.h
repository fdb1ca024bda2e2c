// A folder of a test's own for the files it writes. GoogleTest's temporary folder may be shared
// by every program on the machine, so fixed file names directly in it could meet another run's
// files; the folder here has a unique name and goes, with everything in it, at the end of its
// scope.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

namespace lumetra::testing {

class TempFolder {
 public:
  // A new folder under ::testing::TempDir(). A folder that cannot be made throws, which
  // GoogleTest reports as the failure of the test (nothing is then written anywhere else).
  TempFolder() {
    std::string pattern = ::testing::TempDir();
    if (pattern.empty() || pattern.back() != '/') pattern += '/';
    pattern += "lumetra-XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr) {
      throw std::runtime_error("cannot make a folder like " + pattern + ": " +
                               std::strerror(errno));
    }
    path_ = name.data();
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  // The path of `name` in the folder (one slash between, as a file dialog gives it back).
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

}  // namespace lumetra::testing
