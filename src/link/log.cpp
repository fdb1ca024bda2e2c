#include "link/log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace lumetra {
namespace {

constexpr int kLineBufferSize = 384;

std::mutex& SinkMutex() {
  static std::mutex m;
  return m;
}

LogSink& Sink() {
  static LogSink sink;
  return sink;
}

bool QuietFromEnvironment() {
  const char* v = std::getenv("LUMETRA_QUIET_DUMPS");
  return v != nullptr && std::strcmp(v, "1") == 0;
}

std::atomic<bool>& QuietFlag() {
  static std::atomic<bool> quiet{QuietFromEnvironment()};
  return quiet;
}

}  // namespace

void SetLogSink(LogSink sink) {
  std::lock_guard lock(SinkMutex());
  Sink() = std::move(sink);
}

void LogText(std::string_view text) {
  std::lock_guard lock(SinkMutex());
  if (Sink()) {
    Sink()(text);
  } else {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
}

int LogLine(const char* format, ...) {
  char line[kLineBufferSize];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n >= 0) {
    LogText(std::string_view(line, std::min<size_t>(static_cast<size_t>(n), sizeof line - 1)));
  }
  return n;
}

void LogByteDump(std::string_view prefix, std::span<const uint8_t> bytes) {
  if (QuietDumps()) return;
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  text.reserve(prefix.size() + bytes.size() * 5 + 1);
  text.append(prefix);
  for (uint8_t b : bytes) {
    const char item[5] = {'0', 'x', kHex[b >> 4], kHex[b & 0xF], ','};
    text.append(item, sizeof item);
  }
  text.push_back('\n');
  LogText(text);
}

bool QuietDumps() {
  return QuietFlag().load(std::memory_order_relaxed);
}
void SetQuietDumps(bool quiet) {
  QuietFlag().store(quiet, std::memory_order_relaxed);
}

}  // namespace lumetra
