/*
 * Runs a program as a child process with a modified environment and collects its exit code and, on
 * request, its standard output. The parent builds the argument and environment arrays, forks,
 * drains the pipe and only then reaps the child.
 */
#include "bench/run_tool.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string_view>

#include "link/socket.h"

extern char** environ;

namespace lumetra::bench {

ToolRun RunTool(const std::string& path, const std::vector<std::string>& args,
                const std::vector<std::pair<std::string, std::string>>& env, bool captureOut,
                bool keepErr) {
  ToolRun result;
  int fds[2] = {-1, -1};
  // Close-on-exec keeps the pipe's own descriptors out of the new program; the copy dup2 makes on
  // descriptor 1 stays open.
  if (captureOut && ::pipe2(fds, O_CLOEXEC) != 0) return result;
  Socket readEnd(fds[0]);
  Socket writeEnd(fds[1]);
  // Everything the child needs is prepared before the fork.
  std::vector<std::string> store = {path};
  store.insert(store.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // These pointers reach into the strings of store, which must not change from here on.
  for (std::string& a : store) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore;
  for (const auto& [name, value] : env) envStore.push_back(name + "=" + value);
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    bool replaced = false;
    for (const auto& [name, value] : env) {
      // The '=' check compares whole names: overriding PATH drops "PATH=/bin" but keeps
      // "PATH_X=1".
      replaced = replaced || (entry.size() > name.size() && entry.substr(0, name.size()) == name &&
                              entry[name.size()] == '=');
    }
    if (!replaced) envStore.emplace_back(entry);
  }
  std::vector<char*> envp;
  for (std::string& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Only async-signal-safe calls between fork and exec: the process may have other threads.
  const pid_t child = ::fork();
  if (child == 0) {
    const int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(captureOut ? fds[1] : devnull, 1);
    if (!keepErr) ::dup2(devnull, 2);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  // While the parent holds a write end, the read loop below would never see the end of the output.
  writeEnd.Reset();
  if (child < 0) return result;
  if (captureOut) {
    char buffer[65536];
    for (;;) {
      const ssize_t n = ::read(readEnd.fd(), buffer, sizeof buffer);
      if (n > 0) {
        result.out.append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        break;
      }
    }
  }
  // Waiting comes after draining, since a child blocked on a full pipe would never exit.
  int status = 0;
  // A child killed by a signal leaves exitCode at its initial value; a failed exec gives 127.
  if (::waitpid(child, &status, 0) == child && WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  }
  return result;
}

}  // namespace lumetra::bench
