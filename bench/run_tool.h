// Runs one of the project's programs as a whole process, as a shell would.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace lumetra::bench {

struct ToolRun {
  int exitCode = -1;  // -1 when it could not run or did not exit normally
  std::string out;    // its standard output, when asked for
};

// Runs `path` with `args` and the extra environment variables `env` (name, value).
// Standard output is captured when `captureOut`, else thrown away; standard error is
// thrown away unless `keepErr`.
ToolRun RunTool(const std::string& path, const std::vector<std::string>& args,
                const std::vector<std::pair<std::string, std::string>>& env = {},
                bool captureOut = false, bool keepErr = false);

}  // namespace lumetra::bench
