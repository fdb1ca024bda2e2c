// Three network namespaces made by the test, none of them the test's own: the console's, a
// router's and the devices', joined by veth pairs with forwarding on in the router:
//
//   console 10.77.1.2/24 -- 10.77.1.1 router 10.77.9.1 -- 10.77.9.2 devices
//
// The devices' namespace holds a whole range (DeviceRange(), for example 10.78.0.0/20) as its
// own addresses, so simulated devices serve there behind the router. Every address lives only
// inside these namespaces, which vanish with the object: no packet leaves them.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "link/ipv4.h"
#include "link/subnets.h"

extern char** environ;

namespace lumetra::testing {

inline constexpr Ipv4 kRoutedConsoleIp = {10, 77, 1, 2};
inline constexpr Ipv4 kRoutedConsoleMask = {255, 255, 255, 0};

class RoutedNetwork {
 public:
  // The namespaces with `devices` routed behind the router; nullptr with the reason in
  // `whyNot` when this machine does not let the test make them (no rights, no `ip`).
  static std::unique_ptr<RoutedNetwork> Create(const Ipv4Range& devices, std::string* whyNot) {
    auto net = std::unique_ptr<RoutedNetwork>(new RoutedNetwork(devices));
    for (Holder* h : {&net->console_, &net->router_, &net->devices_}) {
      if (!net->StartHolder(*h, whyNot)) return nullptr;
    }
    const std::string range = FormatSubnet(devices);
    const std::string c = std::to_string(net->console_.pid);
    const std::string d = std::to_string(net->devices_.pid);
    const bool ok =
        net->Script(net->router_,
                    "ip link set lo up\n"
                    "ip link add r0 type veth peer name c0 netns " +
                        c +
                        "\n"
                        "ip link add r1 type veth peer name d0 netns " +
                        d +
                        "\n"
                        "ip addr add 10.77.1.1/24 dev r0\n"
                        "ip addr add 10.77.9.1/24 dev r1\n"
                        "ip link set r0 up\n"
                        "ip link set r1 up\n"
                        "echo 1 > /proc/sys/net/ipv4/ip_forward\n"
                        "ip route add " +
                        range + " via 10.77.9.2\n",
                    whyNot) &&
        net->Script(net->console_,
                    "ip link set lo up\n"
                    "ip addr add 10.77.1.2/24 dev c0\n"
                    "ip link set c0 up\n"
                    "ip route add " +
                        range + " via 10.77.1.1\n",
                    whyNot) &&
        net->Script(net->devices_,
                    "ip link set lo up\n"
                    "ip addr add 10.77.9.2/24 dev d0\n"
                    "ip link set d0 up\n"
                    // The whole range is this namespace's own: a device serves on any of it.
                    "ip route add local " +
                        range +
                        " dev lo\n"
                        "ip route add 10.77.1.0/24 via 10.77.9.1\n",
                    whyNot);
    if (!ok) return nullptr;
    return net;
  }

  ~RoutedNetwork() {
    for (Holder* h : {&console_, &router_, &devices_}) StopHolder(*h);
  }
  RoutedNetwork(const RoutedNetwork&) = delete;
  RoutedNetwork& operator=(const RoutedNetwork&) = delete;

  const Ipv4Range& DeviceRange() const { return range_; }

  // `program` and `args` as a command line that runs them in the console's namespace.
  std::vector<std::string> InConsole(const std::string& program,
                                     const std::vector<std::string>& args) const {
    std::vector<std::string> all = {"-t", std::to_string(console_.pid), "-n", "--", program};
    all.insert(all.end(), args.begin(), args.end());
    return all;
  }

  // Runs `f` on a thread of this process moved into the devices' namespace (sockets it opens
  // and threads it starts stay there), and waits for it. False when the move failed.
  bool InDevices(const std::function<void()>& f) const { return RunIn(devices_, f); }
  // The same in the console's namespace.
  bool InConsoleThread(const std::function<void()>& f) const { return RunIn(console_, f); }

 private:
  struct Holder {
    pid_t pid = -1;
    int stdinFd = -1;  // the holder lives until this is closed
  };

  explicit RoutedNetwork(const Ipv4Range& range) : range_(range) {}

  static std::string Readlink(const std::string& path) {
    char buf[128] = {};
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
  }

  // `unshare -n cat`: a process in a new network namespace that lives until its input closes.
  bool StartHolder(Holder& h, std::string* whyNot) {
    int in[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return Fail(whyNot, "no pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const char* argv[] = {"unshare", "-n", "cat", nullptr};
    const int rc = ::posix_spawnp(&h.pid, "unshare", &actions, nullptr,
                                  const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    h.stdinFd = in[1];
    if (rc != 0) {
      h.pid = -1;
      return Fail(whyNot, std::string("unshare could not be started: ") + std::strerror(rc));
    }
    // Ready once its namespace is no longer ours (or it has ended: no rights).
    const std::string ours = Readlink("/proc/self/ns/net");
    for (int i = 0; i < 500; ++i) {
      int status = 0;
      if (::waitpid(h.pid, &status, WNOHANG) == h.pid) {
        h.pid = -1;
        return Fail(whyNot, "network namespaces cannot be created here (unshare -n failed)");
      }
      const std::string theirs = Readlink("/proc/" + std::to_string(h.pid) + "/ns/net");
      if (!theirs.empty() && theirs != ours) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return Fail(whyNot, "unshare -n did not start a namespace in time");
  }

  static void StopHolder(Holder& h) {
    if (h.stdinFd >= 0) ::close(h.stdinFd);
    if (h.pid > 0) {
      ::kill(h.pid, SIGTERM);
      int status = 0;
      ::waitpid(h.pid, &status, 0);
    }
    h = Holder{};
  }

  // Runs a shell script in the holder's namespace; false with its error output in `whyNot`.
  bool Script(const Holder& h, const std::string& script, std::string* whyNot) const {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern =
        std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/lumetra-netns-XXXXXX";
    char* errPath = pattern.data();
    const int errFd = ::mkstemp(errPath);
    if (errFd < 0) return Fail(whyNot, "no temporary file");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, errFd, 1);
    posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    const std::string pid = std::to_string(h.pid);
    const std::string body = "set -e\n" + script;
    const char* argv[] = {"nsenter", "-t", pid.c_str(), "-n", "sh", "-c", body.c_str(), nullptr};
    pid_t child = -1;
    const int rc = ::posix_spawnp(&child, "nsenter", &actions, nullptr,
                                  const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    if (rc == 0) ::waitpid(child, &status, 0);
    std::string output(4096, '\0');
    const ssize_t n = ::pread(errFd, output.data(), output.size(), 0);
    output.resize(n > 0 ? static_cast<size_t>(n) : 0);
    ::close(errFd);
    ::unlink(errPath);
    if (rc != 0)
      return Fail(whyNot, std::string("nsenter could not be started: ") + std::strerror(rc));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      return Fail(whyNot, "the namespaces could not be set up (is iproute2 installed?): " + output);
    }
    return true;
  }

  static bool RunIn(const Holder& h, const std::function<void()>& f) {
    bool moved = false;
    std::thread t([&] {
      const std::string path = "/proc/" + std::to_string(h.pid) + "/ns/net";
      const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return;
      moved = ::setns(fd, CLONE_NEWNET) == 0;
      ::close(fd);
      if (moved) f();
    });
    t.join();
    return moved;
  }

  static bool Fail(std::string* whyNot, std::string why) {
    if (whyNot) *whyNot = std::move(why);
    return false;
  }

  Ipv4Range range_;
  Holder console_, router_, devices_;
};

}  // namespace lumetra::testing
