// The mode file reader over pugixml: the mode name list and the loading of one mode's rows, on
// file contents of any form (a mode file is shared and may be edited by hand or replaced).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "modes/mode_file.h"
#include "modes/mode_rows.h"

using namespace lumetra;
using fuzz::Require;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string asked = in.ConsumeRandomLengthString(40);
  const std::string text = in.ConsumeRemainingBytesAsString();

  std::vector<std::string> names;
  ModeNamesFromText(text, names);

  DeviceRowList tx, rx;
  const ModeFileResult asking = LoadModeFromText(text, asked, tx, rx);
  Require(asking != ModeFileResult::kFailed, "reading never reports a write failure");
  if (asking == ModeFileResult::kNoSuchMode) {
    Require(tx.RowCount() == 0 && rx.RowCount() == 0, "no rows from a missing mode");
  }
  // Every name listed belongs to a mode that can be loaded.
  if (!names.empty()) {
    DeviceRowList tx2, rx2;
    Require(LoadModeFromText(text, names.front(), tx2, rx2) == ModeFileResult::kDone,
            "a listed name loads");
  }
  return 0;
}
