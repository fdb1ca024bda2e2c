// What every harness shares: a silent log (libFuzzer runs millions of inputs) and a check that
// stops the run when a parser's result breaks a rule it promises.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "link/log.h"

namespace lumetra::fuzz {

inline void QuietLog() {
  SetLogSink([](std::string_view) {});
  SetQuietDumps(true);
}

// Aborts (a crash libFuzzer records with its input) when `ok` is false.
inline void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "broken rule: %s\n", what);
  std::abort();
}

}  // namespace lumetra::fuzz
