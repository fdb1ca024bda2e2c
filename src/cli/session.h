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

// The stable codes of the errors `--json` reports on standard error.
namespace error_code {
inline constexpr std::string_view kUsage = "usage";                     // bad arguments
inline constexpr std::string_view kInput = "input";                     // a bad file or value
inline constexpr std::string_view kFile = "file";                       // cannot read or write it
inline constexpr std::string_view kPortsTaken = "ports-taken";          // another program has them
inline constexpr std::string_view kNoAnswer = "no-answer";              // a device did not answer
inline constexpr std::string_view kRefused = "refused";                 // a device's error reply
inline constexpr std::string_view kBadReply = "bad-reply";              // a reply that was no use
inline constexpr std::string_view kNotFound = "not-found";              // no such device or mode
inline constexpr std::string_view kWrongFamily = "wrong-family";        // --tx for a receiver, ...
inline constexpr std::string_view kAddressRefused = "address-refused";  // the address policy
inline constexpr std::string_view kNeedsYes = "needs-yes";              // no terminal to ask on
inline constexpr std::string_view kDeclined = "declined";               // the answer was no
inline constexpr std::string_view kInterrupted = "interrupted";         // Ctrl-C
inline constexpr std::string_view kFailed = "failed";                   // a device operation failed
}  // namespace error_code

// How this run reports: errors as JSON lines ({"error":{"code":..,"message":..}}) with
// --json, and notes and progress left out with --quiet. Set once, before any output.
void SetReporting(bool jsonErrors, bool quiet);
bool Quiet();

// "lumetractl: MESSAGE" on standard error, or with --json one line
// {"error":{"code":CODE,"message":MESSAGE}}. A terminal gets no control character from it: all
// but its line breaks are shown as U+FFFD (DisplayLines), as are bidirectional controls and
// ill-formed UTF-8.
void Complain(std::string_view message, std::string_view code = error_code::kFailed);
// A line on standard error that is neither result nor error (progress of a long run, what a
// run did not do); left out with --quiet. Shown as Complain shows its message.
void Note(std::string_view line);
// Text on standard output, shown as Complain shows its message.
void Print(std::string_view text);

// The question before a command that takes a device off the air: "lumetractl: WHAT? [y/N] "
// on standard error, answered on the terminal. kExitOk to go on; kExitUsage (with a message)
// when standard input is no terminal and --yes was not given; kExitDevice when answered no.
int Confirm(const GlobalOptions& options, std::string_view what);

// Routes the diagnostic log: to standard error with `verbose`, else nowhere.
void InstallLogSink(bool verbose);

// Puts the ranges scans search in force: --subnet and --subnet-rate, where given, over
// LUMETRA_SUBNETS and LUMETRA_SUBNET_RATE. false after a message for a bad setting (exit 2).
bool ApplySubnetSettings(const GlobalOptions& options);
// With ranges to search, a short scan first finds where the device named by `mac` is (behind a
// router, its requests by hardware address go to its own address); without, nothing is sent.
void FindDeviceByMac(const MacAddress& mac);

// Starts the session's link on --local/--mask or on the interface the console would choose,
// runs `body`, shuts the link down. Returns body's exit code, or kExitUsage when a reply port
// is taken or the --local address is not this machine's (the link is not used then).
int WithLink(const GlobalOptions& options, const std::function<int()>& body);

}  // namespace lumetra::cli
