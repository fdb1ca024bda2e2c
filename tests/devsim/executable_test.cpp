// lumetra-devsim as a process: "ready", serving, the stop signals and its refusals.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "link/link.h"
#include "link/log.h"
#include "link/packet_io.h"
#include "protocol/codec.h"
#include "startup/link_startup.h"
#include "support/process_reset.h"

// Runs the simulator program as a child process and judges it by its output, its error text and
// its exit code. The serving test waits for the ready line, queries the devices from this process
// over loopback, then sends a stop signal and collects the exit code. The refusal tests send no
// signal: the child ends by itself, and its pipes are read afterwards. Child kills and reaps what
// is still running in its destructor, so a failed ASSERT leaves no process behind.
extern char** environ;

namespace lumetra::devsim {
namespace {

class Pipe {
 public:
  Pipe() { EXPECT_EQ(::pipe(fds_), 0); }
  ~Pipe() {
    CloseRead();
    CloseWrite();
  }
  int read() const { return fds_[0]; }
  int write() const { return fds_[1]; }
  void CloseRead() { Close(fds_[0]); }
  void CloseWrite() { Close(fds_[1]); }

 private:
  // Takes the descriptor by reference and marks it -1, so a second close does nothing. Child
  // closes the write ends early and the Pipe destructor comes by again; without the mark it could
  // close a number that has since been given to another file.
  static void Close(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  int fds_[2] = {-1, -1};
};

// The simulator as a child process with its standard output and error on pipes; `launcher`
// (a program path and its arguments) runs it when given.
class Child {
 public:
  Child(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
        const std::vector<std::string>& launcher = {}) {
    // The launcher's words come first, then the program, then its arguments. With prlimit as
    // launcher, argv[0] is /usr/bin/prlimit and the simulator's path is the third word.
    std::vector<std::string> argStore = launcher;
    // Copied from a string object: GCC 12 at -O2 wrongly warns of a bounds overrun when a long
    // literal is pushed into the vector directly.
    static const std::string program = LUMETRA_DEVSIM_PATH;
    argStore.push_back(program);
    argStore.insert(argStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // These pointers refer into the strings of argStore, so it must not change or go away before
    // posix_spawn returns. The same holds for envStore below.
    for (auto& a : argStore) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore(extraEnv);
    for (char** e = environ; *e != nullptr; ++e) {
      // Inherited cipher settings are left out so that the caller's environment cannot change a
      // result. The filter does not touch extraEnv, through which a test passes its own
      // LUMETRA_AES_KEY.
      if (std::strncmp(*e, "LUMETRA_AES_", 12) != 0) envStore.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_.write(), 1);
    posix_spawn_file_actions_adddup2(&actions, err_.write(), 2);
    posix_spawn_file_actions_addclose(&actions, out_.read());
    posix_spawn_file_actions_addclose(&actions, err_.read());
    // posix_spawn does not search PATH, so the first word must be a path.
    EXPECT_EQ(posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its write ends: while one is open, a read never sees the end of the
    // output and ReadAll would block even after the child has ended.
    out_.CloseWrite();
    err_.CloseWrite();
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
  }

  // Reads standard output until a newline arrives or the output ends (at most 20 s).
  std::string ReadLine() {
    std::string line;
    char c;
    pollfd p{out_.read(), POLLIN, 0};
    // One byte at a time, so nothing after the newline is consumed and RestOfOutput can still find
    // it.
    while (::poll(&p, 1, 20000) == 1 && ::read(out_.read(), &c, 1) == 1) {
      line.push_back(c);
      if (c == '\n') break;
    }
    return line;
  }
  std::string RestOfOutput() { return ReadAll(out_.read()); }
  std::string ErrorOutput() { return ReadAll(err_.read()); }
  void Signal(int sig) { ::kill(pid_, sig); }
  // The exit code, or -1 when the process did not exit normally.
  int Wait() {
    int status = 0;
    if (::waitpid(pid_, &status, 0) != pid_) return -1;
    // Marks the child as reaped, which keeps the destructor from signalling a process number that
    // may belong to another process by now.
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  // Reads until the write end is closed, so it blocks while the child runs; the tests call it
  // after Wait.
  static std::string ReadAll(int fd) {
    std::string text;
    char buffer[512];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    return text;
  }
  Pipe out_;
  Pipe err_;
  pid_t pid_ = -1;
};

// Query answers within one round of the scan.
int CountQueryAnswers() {
  CommandSet query;
  query.commandId = 254;
  query.value.assign(10, 0);
  query.valueLength = 10;
  CommandStream stream;
  EncodeCommandSet(query, stream);
  DataWrite({255, 255, 255, 255}, false, stream.data.data(), stream.length);
  int answers = 0;
  uint8_t buffer[kReceiveBufferSize];
  // Ends at the first read that brings nothing. The link must have been started before.
  for (int n; (n = DataRead(false, buffer, sizeof buffer)) > 0;) {
    CommandSet item;
    if (AssembleReply(false, buffer, n, 0, item, nullptr) == 1 && item.commandId == 255) ++answers;
  }
  return answers;
}

TEST(Executable, PrintsReadyServesAndEndsOnEitherStopSignal) {
  for (const int sig : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(sig);
    // Two transmitters and one receiver make the three answers expected below.
    Child child({"--tx", "2", "--rx", "1", "--first-ip", "127.0.4.1"}, {});
    ASSERT_EQ(child.ReadLine(), "ready\n");
    // Serving is checked in one pass only; the SIGINT pass is about the signal alone.
    if (sig == SIGTERM) {
      ResetProcessStateForTests();
      SetQuietDumps(true);
      StartLinkWithAddress({127, 0, 0, 1}, {255, 0, 0, 0});
      EXPECT_EQ(CountQueryAnswers(), 3);
      ResetProcessStateForTests();
    }
    child.Signal(sig);
    // Wait gives -1 for a process killed by a signal, so 0 shows that the simulator caught it and
    // left normally.
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(child.RestOfOutput(), "") << "ready is the only line on standard output";
  }
}

struct Refusal {
  const char* name;
  std::vector<std::string> args;
  std::vector<std::string> env;
  const char* mentions;
};

TEST(Executable, RefusesBadArgumentsAndCipherSettingsWithExitCode2) {
  // In the row with too many devices neither count exceeds 10000 alone; their sum, 10001, does.
  const Refusal cases[] = {
      {"not a number", {"--tx", "many"}, {}, "--tx"},
      {"unknown option", {"--bogus"}, {}, "--bogus"},
      {"too many devices", {"--tx", "6000", "--rx", "4001"}, {}, "10000"},
      {"public address", {"--first-ip", "203.0.113.1"}, {}, "127.0.0.0/8"},
      {"key of 31 bytes",
       {},
       {"LUMETRA_AES_KEY=0123456789012345678901234567890"},
       "LUMETRA_AES_KEY"},
      {"IV of 17 bytes", {}, {"LUMETRA_AES_IV=01234567890123456"}, "LUMETRA_AES_IV"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Child child(c.args, c.env);
    EXPECT_EQ(child.Wait(), 2);
    EXPECT_EQ(child.RestOfOutput(), "");
    EXPECT_NE(child.ErrorOutput().find(c.mentions), std::string::npos);
  }
}

TEST(Executable, TooFewOpenFilesForTheDevicesIsSaidBeforeAnyIsStarted) {
  // A hard limit of 256 open files cannot be raised by the simulator; 1000 devices need more.
  Child child({"--tx", "1", "--rx", "999"}, {}, {"/usr/bin/prlimit", "--nofile=256:256"});
  // prlimit replaces itself with the simulator, so this is the simulator's own exit code: 1 here,
  // against 2 for bad arguments.
  EXPECT_EQ(child.Wait(), 1);
  EXPECT_EQ(child.RestOfOutput(), "") << "no ready line";
  // Kept in a variable because reading empties the pipe; a second call would return nothing.
  const std::string error = child.ErrorOutput();
  EXPECT_NE(error.find("1000 devices need about"), std::string::npos) << error;
  EXPECT_NE(error.find("the limit is 256"), std::string::npos) << error;
  EXPECT_NE(error.find("ulimit -n"), std::string::npos) << error;
}

}  // namespace
}  // namespace lumetra::devsim
