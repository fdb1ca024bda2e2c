// Reading a firmware image file: what is refused, and with which reason.
#include "upgrade/firmware_image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "support/temp_folder.h"

namespace lumetra {
namespace {

using testing::TempFolder;

// A file of `size` bytes (sparse beyond what is written) in the test's folder, which removes it.
class TempImage {
 public:
  TempImage(const TempFolder& folder, const std::string& name, const std::string& bytes,
            uint64_t size)
      : path_(folder.File(name)) {
    std::ofstream(path_, std::ios::binary) << bytes;
    if (size > bytes.size()) {
      EXPECT_EQ(::truncate(path_.c_str(), static_cast<off_t>(size)), 0);
    }
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(FirmwareImage, RefusesWhatCannotBeSentAndReadsTheRest) {
  const TempFolder folder;
  const TempImage good(folder, "good.pkg", "\x01\x02\x03", 3);
  const TempImage empty(folder, "empty.pkg", "", 0);
  const TempImage huge(folder, "huge.pkg", "x", uint64_t{1} << 31);  // sparse: nothing is read
  const TempImage largest(folder, "largest.pkg", "x", kMaxFirmwareImageSize);
  const std::string missing = folder.File("missing.pkg");
  const struct {
    std::string path;
    std::string reason;  // empty: usable
  } cases[] = {
      {good.path(), ""},
      {largest.path(), ""},
      {empty.path(), "\"" + empty.path() + "\" is empty"},
      {huge.path(), "\"" + huge.path() + "\" is too large for a firmware image (2 GB or more)"},
      {missing, "cannot open \"" + missing + "\": No such file or directory"},
      {folder.path(), "cannot read \"" + folder.path() + "\": Is a directory"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckFirmwareImage(c.path), c.reason) << c.path;
    if (c.path == largest.path()) continue;  // 2 GB are not read in a unit test
    std::string error;
    const auto image = ReadFirmwareImage(c.path, &error);
    EXPECT_EQ(image.has_value(), c.reason.empty()) << c.path;
    EXPECT_EQ(error, c.reason) << c.path;
  }
  std::string error;
  EXPECT_EQ(ReadFirmwareImage(good.path(), &error), (std::vector<uint8_t>{1, 2, 3}));
}

}  // namespace
}  // namespace lumetra
