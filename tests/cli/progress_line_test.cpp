// The progress line of a long run: drawn in place on a terminal, stepping aside for what is
// printed and for messages, never drawn elsewhere.
#include <gtest/gtest.h>

#include <chrono>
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

// A clock the test moves by hand.
struct ManualClock {
  std::chrono::steady_clock::time_point now{};
  ProgressLine::Clock Get() {
    return [this] { return now; };
  }
};

TEST(ProgressLine, RedrawsInPlaceAndStepsAside) {
  const std::string erase = "\r\x1B[K";
  ManualClock clock;
  Captured terminal;
  {
    ProgressLine line(terminal.file(), true, "import", 3, "devices", clock.Get());
    line.Show(0);
    clock.now += std::chrono::seconds(20);
    line.Show(1);
    const std::string first = erase + "import: 0 of 3 devices, 3 left";
    const std::string second = erase + "import: 1 of 3 devices, 2 left, about 40 s left";
    EXPECT_EQ(terminal.Text(), first + second);
    // A message on standard error clears it first; a cleared line is not cleared again.
    ClearProgressLine();
    ClearProgressLine();
    line.Clear();
    EXPECT_EQ(terminal.Text(), first + second + erase);
    line.Show(3);
  }
  // The last count has nothing left; cleared at the end.
  EXPECT_TRUE(terminal.Text().ends_with(erase + "import: 3 of 3 devices" + erase))
      << terminal.Text();
  ClearProgressLine();  // none is shown any more

  Captured file;
  {
    ProgressLine line(file.file(), false, "import", 3, "devices");
    line.Show(1);
    line.Clear();
  }
  EXPECT_EQ(file.Text(), "");

  // --quiet: no line on a terminal either.
  SetProgressLinesShown(false);
  Captured quiet;
  {
    ProgressLine line(quiet.file(), true, "import", 3, "devices");
    line.Show(1);
  }
  SetProgressLinesShown(true);
  EXPECT_EQ(quiet.Text(), "");
}

// The time left from the rate so far, rounded up to what a person reads.
TEST(ProgressLine, TimeLeftReadsAsSecondsMinutesOrHours) {
  using std::chrono::seconds;
  const struct {
    seconds left;
    const char* text;
  } cases[] = {{seconds(0), "1 s"},          {seconds(59), "59 s"},
               {seconds(60), "1 min"},       {seconds(61), "2 min"},
               {seconds(3599), "1 h 0 min"}, {seconds(3600), "1 h 0 min"},
               {seconds(3661), "1 h 2 min"}, {seconds(86400), "24 h 0 min"}};
  for (const auto& c : cases) EXPECT_EQ(TimeLeftText(c.left), c.text) << c.left.count();

  ManualClock clock;
  Captured terminal;
  ProgressLine line(terminal.file(), true, "upgrade", 100, "devices", clock.Get());
  clock.now += std::chrono::seconds(30);
  line.Show(10);  // 3 s a device, 90 to go
  EXPECT_TRUE(terminal.Text().ends_with("upgrade: 10 of 100 devices, 90 left, about 5 min left"))
      << terminal.Text();
}

}  // namespace
}  // namespace lumetra::cli
