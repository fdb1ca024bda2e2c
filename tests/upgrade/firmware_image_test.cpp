// Reading a firmware image file: what is refused, and with which reason.
#include "upgrade/firmware_image.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace lumetra {
namespace {

// A file in the test's temporary folder of `size` bytes (sparse beyond what is written),
// removed at the end.
class TempImage {
 public:
  TempImage(const std::string& name, const std::string& bytes, uint64_t size)
      : path_(::testing::TempDir() + "/" + name) {
    std::ofstream(path_, std::ios::binary) << bytes;
    if (size > bytes.size()) {
      EXPECT_EQ(::truncate(path_.c_str(), static_cast<off_t>(size)), 0);
    }
  }
  ~TempImage() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

TEST(FirmwareImage, RefusesWhatCannotBeSentAndReadsTheRest) {
  const TempImage good("good.pkg", "\x01\x02\x03", 3);
  const TempImage empty("empty.pkg", "", 0);
  const TempImage huge("huge.pkg", "x", uint64_t{1} << 31);  // sparse: nothing is read
  const TempImage largest("largest.pkg", "x", kMaxFirmwareImageSize);
  const std::string missing = ::testing::TempDir() + "/missing.pkg";
  const struct {
    std::string path;
    std::string reason;  // empty: usable
  } cases[] = {
      {good.path(), ""},
      {largest.path(), ""},
      {empty.path(), "\"" + empty.path() + "\" is empty"},
      {huge.path(), "\"" + huge.path() + "\" is too large for a firmware image (2 GB or more)"},
      {missing, "cannot open \"" + missing + "\": No such file or directory"},
      {::testing::TempDir(), "cannot read \"" + ::testing::TempDir() + "\": Is a directory"},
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
