// Diagnostic log of the console: printf-style lines on standard output.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace lumetra {

// Receives every piece of log text. The default sink writes to standard output.
using LogSink = std::function<void(std::string_view)>;

// Installs a sink (tests capture lines this way); an empty function restores standard output.
void SetLogSink(LogSink sink);

// Formats into a 384-byte line buffer and writes the line; returns the formatted length.
// What the arguments bring can never break or forge a line: every control character, DEL,
// C1 control, bidirectional control and byte outside well-formed UTF-8 in the line is written
// as "\xNN" (one per byte), except the line's final line break and those its format begins
// with.
int LogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Writes text of any length, escaped as LogLine escapes (a final line break stays).
void LogText(std::string_view text);

// `text` as the log writes it: escaped as LogLine says, keeping its first `leadingBreaks`
// characters when they are line breaks, and its last when it is one.
std::string LogEscaped(std::string_view text, size_t leadingBreaks = 0);

// Per-byte dump: the prefix, every byte as "0x%02X,", then "\n".
// Left out when LUMETRA_QUIET_DUMPS=1 (or SetQuietDumps(true)).
void LogByteDump(std::string_view prefix, std::span<const uint8_t> bytes);

bool QuietDumps();
void SetQuietDumps(bool quiet);

}  // namespace lumetra
