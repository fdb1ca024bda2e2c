// Runs the built lumetractl as a child process and collects what it wrote.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace lumetra::cli::testing {

struct ToolRun {
  int exitCode = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

// Runs `program` with `args`; `env` entries (NAME=VALUE) are added to the environment.
ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& env = {});

}  // namespace lumetra::cli::testing
