#include "console/subnet_file.h"

#include <cstdlib>
#include <sstream>

#include "link/log.h"
#include "modes/mode_file_path.h"
#include "modes/mode_file_store.h"

namespace lumetra {
namespace {

constexpr char kFileName[] = "subnets.conf";

bool Set(const char* value) {
  return value != nullptr && *value != '\0';
}

std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

std::filesystem::path SubnetFilePathFrom(const SubnetEnvLookup& lookup) {
  // A relative XDG_CONFIG_HOME is invalid and is ignored, as the base-directory rules say.
  if (const char* config = lookup("XDG_CONFIG_HOME"); Set(config) && config[0] == '/') {
    return std::filesystem::path(config) / "lumetra" / kFileName;
  }
  return HomeFolderFrom(lookup) / ".config" / "lumetra" / kFileName;
}

std::filesystem::path SubnetFilePath() {
  return SubnetFilePathFrom([](const char* name) { return std::getenv(name); });
}

std::string SubnetFileText(const SubnetSettings& settings) {
  std::string out =
      "# Address ranges behind routers that the console's scan also searches by unicast,\n"
      "# and the unicast queries it sends per second.\n";
  for (const Ipv4Range& r : settings.ranges) out += "subnet " + FormatSubnet(r) + "\n";
  out += "rate " + std::to_string(settings.queryRate) + "\n";
  return out;
}

std::optional<SubnetSettings> ParseSubnetFile(const std::string& text, std::string* error) {
  SubnetSettings settings;
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    line = Trim(line);
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find_first_of(" \t");
    const std::string key = line.substr(0, space);
    const std::string value = space == std::string::npos ? "" : Trim(line.substr(space));
    std::string why;
    if (key == "subnet") {
      const auto range = ParseSubnet(value, &why);
      if (range) {
        settings.ranges.push_back(*range);
        continue;
      }
    } else if (key == "rate") {
      const auto rate = ParseSubnetQueryRate(value, &why);
      if (rate) {
        settings.queryRate = *rate;
        continue;
      }
    } else {
      why = "not \"subnet A.B.C.D/N\" or \"rate N\"";
    }
    if (error) *error = "line " + std::to_string(number) + ": " + why;
    return std::nullopt;
  }
  return settings;
}

std::optional<SubnetSettings> ReadSubnetFile(const std::filesystem::path& path,
                                             std::string* error) {
  std::string text;
  std::string why;
  switch (ReadWholeFile(path, text, why)) {
    case FileRead::kMissing:
      return SubnetSettings{};
    case FileRead::kFailed:
      if (error) *error = why;
      return std::nullopt;
    case FileRead::kOk:
      break;
  }
  auto settings = ParseSubnetFile(text, &why);
  if (!settings && error) *error = path.string() + ": " + why;
  return settings;
}

bool WriteSubnetFile(const std::filesystem::path& path, const SubnetSettings& settings,
                     std::string* error) {
  std::string why;
  if (EnsureFolder(path, why) && SaveAtomically(path, SubnetFileText(settings), why)) return true;
  if (error) *error = why;
  return false;
}

bool LoadConsoleSubnets(std::string* error) {
  const auto env = [](const char* n) { return std::getenv(n); };
  std::string why;
  const auto fromEnvironment = SubnetSettingsFromEnvironment(env, &why);
  if (!fromEnvironment) {
    if (error) *error = "bad setting " + why;
    return false;
  }
  auto settings = ReadSubnetFile(SubnetFilePath(), &why);
  if (!settings) {
    LogLine("subnets file %s; no ranges are searched\n", why.c_str());
    settings = SubnetSettings{};
  }
  if (Set(env("LUMETRA_SUBNETS"))) settings->ranges = fromEnvironment->ranges;
  if (Set(env("LUMETRA_SUBNET_RATE"))) settings->queryRate = fromEnvironment->queryRate;
  SetSubnetSettings(std::move(*settings));
  return true;
}

}  // namespace lumetra
