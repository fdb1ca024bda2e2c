// A count of the work done, kept on one line of a terminal and redrawn in place ("import: 12
// of 2000 devices, 1988 left, about 9 min left"), that steps aside for the lines the run prints and
// for messages on standard error (Complain clears it first). Nothing is drawn when the stream is
// not a terminal, so files and pipes get the printed lines alone.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace lumetra::cli {

class ProgressLine {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // `shown`: whether `out` is a terminal (the tool passes isatty of standard error). The time
  // left is guessed from the time the items done so far took since construction (`clock`).
  ProgressLine(std::FILE* out, bool shown, std::string label, size_t total, std::string unit,
               Clock clock = std::chrono::steady_clock::now);
  ~ProgressLine();  // clears the line
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Clears the line, so that other output starts at the left margin on a line of its own.
  void Clear();
  // Draws "<label>: <done> of <total> <unit>, <left> left, about <time> left" (the time once
  // something is done; "<label>: <total> of <total> <unit>" at the end).
  void Show(size_t done);

 private:
  std::FILE* out_;
  bool shown_;
  std::string label_;
  size_t total_;
  std::string unit_;
  Clock clock_;
  std::chrono::steady_clock::time_point start_;
  bool drawn_ = false;
};

// "40 s", "3 min", "2 h 5 min": a time left, rounded up.
std::string TimeLeftText(std::chrono::seconds left);

// Whether progress lines are drawn at all (off with --quiet).
void SetProgressLinesShown(bool shown);

// Clears the progress line being shown, if any (one at a time).
void ClearProgressLine();

// True when standard error is a terminal.
bool StandardErrorIsTerminal();

}  // namespace lumetra::cli
