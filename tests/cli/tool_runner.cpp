/*
 * Starts a program with posix_spawn, waits for it to end, and returns its exit status with
 * everything it wrote. The public functions all lead to one Spawn and differ in the standard
 * input, added environment and callback they hand over. Standard output and error go to temporary
 * files instead of pipes, so the child cannot block on a full pipe while a callback runs, and its
 * output can be read at any moment without consuming it. Small owning classes hold the files,
 * spawn actions and terminal, and release them on leaving scope.
 */
#include "tool_runner.h"

#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace lumetra::cli::testing {
namespace {

// A temporary file that is removed again.
class TempFile {
 public:
  TempFile() {
    const char* dir = std::getenv("TMPDIR");
    path_ = std::string(dir ? dir : "/tmp") + "/lumetractl-test-XXXXXX";
    // mkstemp writes the chosen name over the XXXXXX in place, so path_ holds the real name
    // afterwards. The descriptor is not kept, since the child and Read open the file by its path.
    const int fd = ::mkstemp(path_.data());
    if (fd < 0) throw std::runtime_error("mkstemp failed");
    ::close(fd);
  }
  ~TempFile() { ::unlink(path_.c_str()); }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return path_; }
  // Opens the file anew on each call and reads from the start, so a call during the run returns
  // all the output written up to then.
  std::string Read() const {
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::string path_;
};

class FileActions {
 public:
  FileActions() { ::posix_spawn_file_actions_init(&a_); }
  ~FileActions() { ::posix_spawn_file_actions_destroy(&a_); }
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  posix_spawn_file_actions_t* get() { return &a_; }

 private:
  posix_spawn_file_actions_t a_;
};

// A pseudo-terminal pair, closed again.
class Terminal {
 public:
  // When openpty fails the constructor throws, and the destructor does not run for a half-built
  // object, so the -1 values are not passed to close.
  Terminal() {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) {
      throw std::runtime_error("openpty failed");
    }
  }
  ~Terminal() {
    ::close(master_);
    ::close(slave_);
  }
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;
  int master() const { return master_; }
  int slave() const { return slave_; }

 private:
  int master_ = -1, slave_ = -1;
};

// Declared here because the public functions call it before its definition. Both unnamed
// namespaces in this file are the same one, so this names the function defined at the end.
ToolRun Spawn(const std::string& program, const std::vector<std::string>& args,
              const std::vector<std::string>& env, const Terminal* terminal,
              const std::function<void(int pid, const OutputSoFar& out)>& whileRunning);

}  // namespace

ToolRun RunProgramOnTerminal(const std::string& program, const std::vector<std::string>& args,
                             const std::string& typed) {
  // Lives until Spawn returns, which is after the child has ended. Closing the master side earlier
  // would hang up the child's terminal.
  const Terminal terminal;
  // What was typed waits in the terminal's input until the program reads it.
  if (::write(terminal.master(), typed.data(), typed.size()) !=
      static_cast<ssize_t>(typed.size())) {
    throw std::runtime_error("cannot type on the terminal");
  }
  return Spawn(program, args, {}, &terminal, {});
}

ToolRun RunProgram(const std::string& program, const std::vector<std::string>& args,
                   const std::vector<std::string>& env,
                   const std::function<void(int pid)>& whileRunning) {
  // An empty callback has to stay empty. Wrapped in the lambda below it would look set, and
  // calling it would throw std::bad_function_call.
  if (!whileRunning) return RunProgramWatched(program, args, env, {});
  return RunProgramWatched(program, args, env,
                           [&](int pid, const OutputSoFar&) { whileRunning(pid); });
}

ToolRun RunProgramWatched(
    const std::string& program, const std::vector<std::string>& args,
    const std::vector<std::string>& env,
    const std::function<void(int pid, const OutputSoFar& out)>& whileRunning) {
  return Spawn(program, args, env, nullptr, whileRunning);
}

namespace {

ToolRun Spawn(const std::string& program, const std::vector<std::string>& args,
              const std::vector<std::string>& env, const Terminal* terminal,
              const std::function<void(int pid, const OutputSoFar& out)>& whileRunning) {
  TempFile out, err;
  FileActions actions;
  // On a terminal the child gets the slave side as its input and drops its copy of the master.
  // Otherwise /dev/null gives end of file at once, so a program that asks a question cannot wait
  // on the test's own input.
  if (terminal != nullptr) {
    ::posix_spawn_file_actions_adddup2(actions.get(), terminal->slave(), STDIN_FILENO);
    ::posix_spawn_file_actions_addclose(actions.get(), terminal->master());
  } else {
    ::posix_spawn_file_actions_addopen(actions.get(), STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  }
  ::posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, out.path().c_str(),
                                     O_WRONLY | O_TRUNC, 0);
  ::posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, err.path().c_str(),
                                     O_WRONLY | O_TRUNC, 0);

  std::vector<std::string> argvStrings{program};
  argvStrings.insert(argvStrings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers lead into argvStrings, which must be complete by now: adding a string later
  // could move the others.
  for (std::string& s : argvStrings) argv.push_back(s.data());
  argv.push_back(nullptr);

  std::vector<std::string> envStrings;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry(*e);
    // The name keeps its '=', so an inherited "TMP=/x" is not taken as replaced by a new
    // "TMPDIR=/y". Replaced entries are left out, because with duplicates it would be up to the
    // child which one counts.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const std::string& o : env) replaced = replaced || o.rfind(name, 0) == 0;
    if (!replaced) envStrings.push_back(entry);
  }
  envStrings.insert(envStrings.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (std::string& s : envStrings) envp.push_back(s.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  // posix_spawn returns an error number and does not search PATH, so program must be a usable
  // path.
  if (::posix_spawn(&pid, program.c_str(), actions.get(), nullptr, argv.data(), envp.data()) != 0) {
    throw std::runtime_error("cannot start " + program);
  }
  // The child has not been waited for yet, so its process id stays reserved even if it has already
  // ended, and a signal from the callback cannot reach another process.
  if (whileRunning) whileRunning(pid, [&out] { return out.Read(); });
  int status = 0;
  // A signal handled in this process can interrupt the wait, which is then simply repeated.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ToolRun run;
  // A child that exits with 2 gives 2; one ended by a signal has no exit status and gives -1. The
  // files are read only after the wait, when the child can write no more.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = out.Read();
  run.err = err.Read();
  return run;
}

}  // namespace

}  // namespace lumetra::cli::testing
