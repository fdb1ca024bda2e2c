// What every command run shares: exit codes, messages, the log sink and the device link.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "cli/cli_args.h"
#include "link/ipv4.h"

namespace lumetra::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitDevice = 1;  // a device did not answer or refused
inline constexpr int kExitUsage = 2;   // bad arguments or input, reply ports taken

// Requests by hardware address go to every device; the link turns this into the directed
// broadcast address.
inline constexpr Ipv4 kEveryone = {255, 255, 255, 255};

// "lumetractl: MESSAGE" on standard error. A terminal gets no control character from it: all
// but its line breaks are shown as U+FFFD (DisplayLines), as are bidirectional controls and
// ill-formed UTF-8.
void Complain(std::string_view message);
// Text on standard output, shown as Complain shows its message.
void Print(std::string_view text);

// Routes the diagnostic log: to standard error with `verbose`, else nowhere.
void InstallLogSink(bool verbose);

// Checks that the reply ports 9011 (TCP) and 9012 (UDP) can be bound as the link binds them
// (address reuse on). false with a message naming the port when one is taken.
bool ReplyPortsFree(std::string* error);

// Puts the ranges scans search in force: --subnet and --subnet-rate, where given, over
// LUMETRA_SUBNETS and LUMETRA_SUBNET_RATE. false after a message for a bad setting (exit 2).
bool ApplySubnetSettings(const GlobalOptions& options);
// With ranges to search, a short scan first finds where the device named by `mac` is (behind a
// router, its requests by hardware address go to its own address); without, nothing is sent.
void FindDeviceByMac(const MacAddress& mac);

// Starts the link (after the port check) on --local/--mask or on the interface the console
// would choose, runs `body`, shuts the link down. Returns body's exit code, or kExitUsage
// when a reply port is taken.
int WithLink(const GlobalOptions& options, const std::function<int()>& body);

}  // namespace lumetra::cli
