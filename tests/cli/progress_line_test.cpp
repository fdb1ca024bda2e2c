// The progress line of a long run: drawn in place on a terminal, stepping aside for what is
// printed and for messages, never drawn elsewhere.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "cli/progress_line.h"

namespace lumetra::cli {
namespace {

// What a run wrote into a memory stream.
class Captured {
 public:
  Captured() : file_(open_memstream(&data_, &size_)) {}
  ~Captured() {
    std::fclose(file_);
    std::free(data_);
  }
  Captured(const Captured&) = delete;
  Captured& operator=(const Captured&) = delete;
  std::FILE* file() { return file_; }
  std::string Text() {
    std::fflush(file_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  std::FILE* file_;
};

TEST(ProgressLine, RedrawsInPlaceAndStepsAside) {
  const std::string erase = "\r\x1B[K";
  Captured terminal;
  {
    ProgressLine line(terminal.file(), true, "import", 3, "devices");
    line.Show(0);
    line.Show(1);
    EXPECT_EQ(terminal.Text(), erase + "import: 0 of 3 devices" + erase + "import: 1 of 3 devices");
    // A message on standard error clears it first; a cleared line is not cleared again.
    ClearProgressLine();
    ClearProgressLine();
    line.Clear();
    EXPECT_EQ(terminal.Text(),
              erase + "import: 0 of 3 devices" + erase + "import: 1 of 3 devices" + erase);
    line.Show(2);
  }
  // Cleared at the end.
  EXPECT_TRUE(terminal.Text().ends_with("import: 2 of 3 devices" + erase)) << terminal.Text();
  ClearProgressLine();  // none is shown any more

  Captured file;
  {
    ProgressLine line(file.file(), false, "import", 3, "devices");
    line.Show(1);
    line.Clear();
  }
  EXPECT_EQ(file.Text(), "");
}

}  // namespace
}  // namespace lumetra::cli
