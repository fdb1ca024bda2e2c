// lumetractl: the command-line tool over the console's core (no user interface).
#include <cstdio>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "cli/cli_args.h"
#include "cli/commands.h"
#include "cli/session.h"
#include "link/cipher_settings.h"

namespace {

// Whether --json stands among the options (for an error in arguments that could not be read).
bool AsksForJson(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    if (a == "--") return false;
    if (a == "--json") return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace lumetra::cli;
  const std::vector<std::string> args(argv + 1, argv + argc);
  const ParsedArguments parsed = ParseArguments(args);
  if (!parsed.invocation) {
    const bool json = AsksForJson(args);
    SetReporting(json, false);
    Complain(parsed.error, error_code::kUsage);
    if (!json) {
      const std::string help =
          parsed.command.empty() ? "lumetractl help" : "lumetractl help " + parsed.command;
      std::fprintf(stderr, "Try '%s'.\n", help.c_str());
    }
    return kExitUsage;
  }
  const Invocation& inv = *parsed.invocation;
  SetReporting(inv.global.json, inv.global.quiet);
  if (const auto* help = std::get_if<HelpArgs>(&inv.command)) {
    Print(help->command.empty() ? Usage() : CommandUsage(help->command));
    return kExitOk;
  }
  if (std::holds_alternative<CompletionArgs>(inv.command)) {
    Print(BashCompletion());
    return kExitOk;
  }
  if (std::holds_alternative<VersionArgs>(inv.command)) {
    Print(VersionLine());
    return kExitOk;
  }

  // Nothing reaches standard output but the command's result.
  InstallLogSink(inv.global.verbose);
  // A bad key or IV setting ends the program here with exit code 2.
  lumetra::RequireCipherSettings();
  // So does a bad LUMETRA_SUBNETS or LUMETRA_SUBNET_RATE.
  if (!ApplySubnetSettings(inv.global)) return kExitUsage;

  const GlobalOptions& g = inv.global;
  // A device taken off the air only when the operator said so.
  if (std::string what; NeedsConfirmation(inv.command, &what)) {
    if (const int code = Confirm(g, what); code != kExitOk) return code;
  }
  return std::visit(
      [&](const auto& c) -> int {
        using T = std::decay_t<decltype(c)>;
        if constexpr (std::is_same_v<T, HelpArgs> || std::is_same_v<T, VersionArgs> ||
                      std::is_same_v<T, CompletionArgs>) {
          return kExitOk;
        } else if constexpr (std::is_same_v<T, ScanArgs>) {
          return RunScan(g, c);
        } else if constexpr (std::is_same_v<T, NameArgs>) {
          return RunName(g, c);
        } else if constexpr (std::is_same_v<T, GroupArgs>) {
          return RunGroup(g, c);
        } else if constexpr (std::is_same_v<T, IdArgs>) {
          return RunId(g, c);
        } else if constexpr (std::is_same_v<T, IpArgs>) {
          return RunIp(g, c);
        } else if constexpr (std::is_same_v<T, RebootArgs>) {
          return RunReboot(g, c);
        } else if constexpr (std::is_same_v<T, FactoryResetArgs>) {
          return RunFactoryReset(g, c);
        } else if constexpr (std::is_same_v<T, ShowArgs>) {
          return RunShow(g, c);
        } else if constexpr (std::is_same_v<T, SetArgs>) {
          return RunSet(g, c);
        } else if constexpr (std::is_same_v<T, UpgradeArgs>) {
          return RunUpgrade(g, c);
        } else if constexpr (std::is_same_v<T, ModesArgs>) {
          return RunModes(g, c);
        } else if constexpr (std::is_same_v<T, RouteArgs>) {
          return RunRoute(g, c);
        } else if constexpr (std::is_same_v<T, ExportArgs>) {
          return RunExport(g, c);
        } else {
          static_assert(std::is_same_v<T, ImportArgs>);
          return RunImport(g, c);
        }
      },
      inv.command);
}
