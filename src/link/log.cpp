/*
 * Turns formatted lines, free text and byte dumps into log text and passes it to one replaceable
 * sink. LogLine and LogText escape their text first, while LogByteDump builds its own hex; all
 * three end in Write. Write and SetLogSink share a mutex, so a sink is never swapped during a call
 * and pieces from different threads do not mix. The quiet flag is a separate atomic that affects
 * dumps only.
 */
#include "link/log.h"

#include <algorithm>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "link/utf8_scan.h"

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
  // The environment is read once, at first use; after that only SetQuietDumps changes the flag.
  static std::atomic<bool> quiet{QuietFromEnvironment()};
  return quiet;
}

// Hands finished log text to the sink.
void Write(std::string_view text) {
  // The sink runs with this non-recursive mutex held, so it must not log or call SetLogSink
  // itself.
  std::lock_guard lock(SinkMutex());
  if (Sink()) {
    Sink()(text);
  } else {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
}

size_t LeadingBreaks(std::string_view text) {
  const size_t n = text.find_first_not_of('\n');
  return n == std::string_view::npos ? text.size() : n;
}

}  // namespace

void SetLogSink(LogSink sink) {
  std::lock_guard lock(SinkMutex());
  Sink() = std::move(sink);
}

std::string LogEscaped(std::string_view text, size_t leadingBreaks) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const size_t kept = std::min(leadingBreaks, LeadingBreaks(text));
  // The size test keeps a break from being counted twice: for "\n" with leadingBreaks 1, kept is 1
  // and keepFinal false. Otherwise the length on the next line would wrap below zero.
  const bool keepFinal = text.size() > kept && text.back() == '\n';
  const std::string_view body = text.substr(kept, text.size() - kept - (keepFinal ? 1 : 0));
  std::string out(text.substr(0, kept));
  out.reserve(text.size());
  ForEachTextPiece(
      body, [&](std::string_view piece) { out.append(piece); },
      [&](std::string_view unit) {
        for (const char c : unit) {
          // Unsigned before the shift, since a negative char would index outside kHex.
          const auto b = static_cast<uint8_t>(c);
          const char item[4] = {'\\', 'x', kHex[b >> 4], kHex[b & 0xF]};
          out.append(item, sizeof item);
        }
      });
  if (keepFinal) out.push_back('\n');
  return out;
}

void LogText(std::string_view text) {
  Write(LogEscaped(text));
}

int LogLine(const char* format, ...) {
  char line[kLineBufferSize];
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  if (n >= 0) {
    // vsnprintf returns the length the whole line would have had: for 500 characters n is 500, but
    // only 383 are in the buffer.
    const std::string_view text(line, std::min<size_t>(static_cast<size_t>(n), sizeof line - 1));
    // Line breaks the format starts with are its own and stay.
    Write(LogEscaped(text, LeadingBreaks(format)));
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
  Write(text);  // nothing in it to escape
}

bool QuietDumps() {
  return QuietFlag().load(std::memory_order_relaxed);
}
void SetQuietDumps(bool quiet) {
  QuietFlag().store(quiet, std::memory_order_relaxed);
}

}  // namespace lumetra
