#include "cli/progress_line.h"

#include <unistd.h>

#include <atomic>

namespace lumetra::cli {

namespace {

// The line being shown, for ClearProgressLine.
std::atomic<ProgressLine*> gShown{nullptr};

}  // namespace

ProgressLine::ProgressLine(std::FILE* out, bool shown, std::string label, size_t total,
                           std::string unit)
    : out_(out), shown_(shown), label_(std::move(label)), total_(total), unit_(std::move(unit)) {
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
  std::fprintf(out_, "\r\x1B[K%s: %zu of %zu %s", label_.c_str(), done, total_, unit_.c_str());
  std::fflush(out_);
  drawn_ = true;
}

void ClearProgressLine() {
  if (ProgressLine* line = gShown.load()) line->Clear();
}

bool StandardErrorIsTerminal() {
  return ::isatty(STDERR_FILENO) == 1;
}

}  // namespace lumetra::cli
