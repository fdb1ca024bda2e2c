#include "cli/progress_line.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace lumetra::cli {

namespace {

// The line being shown, for ClearProgressLine.
std::atomic<ProgressLine*> gShown{nullptr};
std::atomic<bool> gLinesShown{true};

}  // namespace

ProgressLine::ProgressLine(std::FILE* out, bool shown, std::string label, size_t total,
                           std::string unit, Clock clock)
    : out_(out),
      shown_(shown && gLinesShown.load()),
      label_(std::move(label)),
      total_(total),
      unit_(std::move(unit)),
      clock_(std::move(clock)),
      start_(clock_()) {
  if (shown_) gShown.store(this);
}

ProgressLine::~ProgressLine() {
  Clear();
  ProgressLine* self = this;
  gShown.compare_exchange_strong(self, nullptr);
}

void ProgressLine::Clear() {
  if (!drawn_) return;
  // Back to the left margin, then erase to the end of the line.
  std::fputs("\r\x1B[K", out_);
  std::fflush(out_);
  drawn_ = false;
}

void ProgressLine::Show(size_t done) {
  if (!shown_) return;
  std::string text =
      label_ + ": " + std::to_string(done) + " of " + std::to_string(total_) + " " + unit_;
  if (done < total_) {
    text += ", " + std::to_string(total_ - done) + " left";
    if (done > 0) {
      const auto elapsed = clock_() - start_;
      const auto left = elapsed * static_cast<int64_t>(total_ - done) / static_cast<int64_t>(done);
      text += ", about " + TimeLeftText(std::chrono::ceil<std::chrono::seconds>(left)) + " left";
    }
  }
  std::fprintf(out_, "\r\x1B[K%s", text.c_str());
  std::fflush(out_);
  drawn_ = true;
}

std::string TimeLeftText(std::chrono::seconds left) {
  const int64_t s = std::max<int64_t>(left.count(), 1);
  if (s < 60) return std::to_string(s) + " s";
  const int64_t minutes = (s + 59) / 60;
  if (minutes < 60) return std::to_string(minutes) + " min";
  return std::to_string(minutes / 60) + " h " + std::to_string(minutes % 60) + " min";
}

void SetProgressLinesShown(bool shown) {
  gLinesShown.store(shown);
}

void ClearProgressLine() {
  if (ProgressLine* line = gShown.load()) line->Clear();
}

bool StandardErrorIsTerminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace lumetra::cli
