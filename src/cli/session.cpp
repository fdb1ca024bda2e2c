#include "cli/session.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "cli/json_text.h"
#include "cli/progress_line.h"
#include "discovery/device_text.h"
#include "discovery/scan.h"
#include "link/log.h"
#include "link/subnets.h"
#include "operations/session_start.h"

namespace lumetra::cli {
namespace {

bool gJsonErrors = false;
bool gQuiet = false;

}  // namespace

void SetReporting(bool jsonErrors, bool quiet) {
  gJsonErrors = jsonErrors;
  gQuiet = quiet;
  SetProgressLinesShown(!quiet);
}

bool Quiet() {
  return gQuiet;
}

void Complain(std::string_view message, std::string_view code) {
  ClearProgressLine();  // a message takes a line of its own
  if (gJsonErrors) {
    const Json error = {{"error", {{"code", code}, {"message", message}}}};
    const std::string line = JsonText(error) + "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    return;
  }
  const std::string shown = DisplayLines(message);
  std::fprintf(stderr, "lumetractl: %.*s\n", static_cast<int>(shown.size()), shown.data());
}

void Note(std::string_view line) {
  if (gQuiet) return;
  ClearProgressLine();
  const std::string shown = DisplayLines(line);
  std::fprintf(stderr, "%.*s\n", static_cast<int>(shown.size()), shown.data());
}

int Confirm(const GlobalOptions& options, std::string_view what) {
  if (options.yes) return kExitOk;
  if (::isatty(STDIN_FILENO) != 1) {
    Complain(
        std::string(what) + ": needs --yes when standard input is not a terminal; nothing was sent",
        error_code::kNeedsYes);
    return kExitUsage;
  }
  const std::string shown = DisplayText(what);
  std::fprintf(stderr, "lumetractl: %s? [y/N] ", shown.c_str());
  std::fflush(stderr);
  std::string answer;
  for (int ch = std::fgetc(stdin); ch != EOF && ch != '\n'; ch = std::fgetc(stdin)) {
    answer += static_cast<char>(ch);
  }
  while (!answer.empty() && (answer.back() == '\r' || answer.back() == ' ')) answer.pop_back();
  if (answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" || answer == "Yes") {
    return kExitOk;
  }
  Complain("not confirmed; nothing was sent", error_code::kDeclined);
  return kExitDevice;
}

void Print(std::string_view text) {
  const std::string shown = DisplayLines(text);
  std::fwrite(shown.data(), 1, shown.size(), stdout);
}

void InstallLogSink(bool verbose) {
  SetLogSink([verbose](std::string_view text) {
    if (verbose) std::fwrite(text.data(), 1, text.size(), stderr);
  });
}

bool ApplySubnetSettings(const GlobalOptions& options) {
  std::string error;
  auto settings = SubnetSettingsFromOptions(
      options.subnets, options.subnetRate, [](const char* n) { return std::getenv(n); }, &error);
  if (!settings) {
    Complain("bad setting " + error);
    return false;
  }
  SetSubnetSettings(std::move(*settings));
  return true;
}

void FindDeviceByMac(const MacAddress& mac) {
  ScanForDevice(mac, 0);
}

int WithLink(const GlobalOptions& options, const std::function<int()>& body) {
  const Session session(options.link);
  if (const LinkCheck& problems = session.problems(); problems.Any()) {
    const std::string text = LinkProblemsText(problems);
    if (!problems.Refused()) {
      Note("warning: " + text);
    } else {
      Complain(text, problems.replyPorts.empty() ? error_code::kInput : error_code::kPortsTaken);
      return kExitUsage;
    }
  }
  return body();
}

}  // namespace lumetra::cli
