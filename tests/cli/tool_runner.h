// Runs the built lumetractl as a child process and collects what it wrote.
#pragma once

#include <functional>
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
// `whileRunning`, when given, is called with the child's process id once it has started (to
// send it a signal, for instance); the run then waits for the child to end.
ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& env = {},
                   const std::function<void(int pid)>& whileRunning = {});

// What the child has written to standard output so far.
using OutputSoFar = std::function<std::string()>;

// RunProgram with `whileRunning` also given a reader of the child's output so far (to see
// that it prints as it goes, or to act at a point of its output).
ToolRun RunProgramWatched(const std::string& program, const std::vector<std::string>& args,
                          const std::vector<std::string>& env,
                          const std::function<void(int pid, const OutputSoFar& out)>& whileRunning);

// RunProgram with standard input on a terminal (a pseudo-terminal this run opens) on which
// `typed` has been typed; standard output and error still go to files.
ToolRun RunProgramOnTerminal(const std::string& program, const std::vector<std::string>& args,
                             const std::string& typed);

}  // namespace lumetra::cli::testing
