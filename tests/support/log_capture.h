// Captures the log for the lifetime of the object.
#pragma once

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>

#include "link/log.h"

namespace lumetra::testing {

// The sink holds a pointer to this object, so the object must stay in place and copying is
// deleted. Use one capture at a time: the destructor clears the sink and does not restore an
// earlier one.
class LogCapture {
 public:
  LogCapture() {
    SetLogSink([this](std::string_view t) {
      std::lock_guard lock(mutex_);
      text_.append(t);
    });
  }
  ~LogCapture() { SetLogSink(nullptr); }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::string Text() const {
    std::lock_guard lock(mutex_);
    return text_;
  }
  bool Contains(std::string_view needle) const { return Text().find(needle) != std::string::npos; }
  int Count(std::string_view needle) const {
    const std::string t = Text();
    int n = 0;
    // Advances by one character, so overlapping matches count: "aa" occurs twice in "aaa".
    for (size_t p = t.find(needle); p != std::string::npos; p = t.find(needle, p + 1)) ++n;
    return n;
  }
  void Clear() {
    std::lock_guard lock(mutex_);
    text_.clear();
  }

 private:
  mutable std::mutex mutex_;
  std::string text_;
};

}  // namespace lumetra::testing
