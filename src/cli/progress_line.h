// A count of the work done, kept on one line of a terminal and redrawn in place ("import: 12
// of 2000 devices"), that steps aside for the lines the run prints and for messages on
// standard error (Complain clears it first). Nothing is drawn when the stream is not a
// terminal, so files and pipes get the printed lines alone.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

namespace lumetra::cli {

class ProgressLine {
 public:
  // `shown`: whether `out` is a terminal (the tool passes isatty of standard error).
  ProgressLine(std::FILE* out, bool shown, std::string label, size_t total, std::string unit);
  ~ProgressLine();  // clears the line
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // Clears the line, so that other output starts at the left margin on a line of its own.
  void Clear();
  // Draws "<label>: <done> of <total> <unit>".
  void Show(size_t done);

 private:
  std::FILE* out_;
  bool shown_;
  std::string label_;
  size_t total_;
  std::string unit_;
  bool drawn_ = false;
};

// Clears the progress line being shown, if any (one at a time).
void ClearProgressLine();

// True when standard error is a terminal.
bool StandardErrorIsTerminal();

}  // namespace lumetra::cli
