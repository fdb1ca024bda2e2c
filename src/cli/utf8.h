// UTF-8 checks and repairs for text that comes from devices or the command line (the core's
// helpers, under the tool's namespace).
#pragma once

#include "discovery/utf8_text.h"

namespace lumetra::cli {

using lumetra::CodePointCount;
using lumetra::IsValidUtf8;
using lumetra::RepairUtf8;

}  // namespace lumetra::cli
