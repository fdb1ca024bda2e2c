#include "devsim/cli.h"

#include <charconv>

#include "devsim/device_factory.h"

namespace lumetra::devsim {
namespace {

template <typename T>
bool ParseNumber(const std::string& text, T max, T& out) {
  T v{};
  const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || ptr != text.data() + text.size() || text.empty() || v > max)
    return false;
  out = v;
  return true;
}

}  // namespace

std::optional<SimulatorConfig> ParseArguments(const std::vector<std::string>& args,
                                              std::string* error) {
  auto fail = [error](const std::string& message) -> std::optional<SimulatorConfig> {
    if (error) *error = message;
    return std::nullopt;
  };
  SimulatorConfig config;
  for (size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    bool hasValue = false;
    if (const size_t eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name = name.substr(0, eq);
      hasValue = true;
    }
    if (name != "--tx" && name != "--rx" && name != "--first-ip" && name != "--seed") {
      return fail("unknown argument \"" + args[i] + "\"");
    }
    if (!hasValue) {
      if (i + 1 >= args.size()) return fail(name + " needs a value");
      value = args[++i];
    }
    if (name == "--tx" || name == "--rx") {
      unsigned n = 0;
      if (!ParseNumber(value, static_cast<unsigned>(kMaxDevices), n)) {
        return fail(name + " must be a number from 0 to " + std::to_string(kMaxDevices) +
                    " (got \"" + value + "\")");
      }
      (name == "--tx" ? config.txCount : config.rxCount) = static_cast<int>(n);
    } else if (name == "--first-ip") {
      const auto ip = ParseIpv4(value);
      if (!ip) return fail("--first-ip must be an address A.B.C.D (got \"" + value + "\")");
      config.firstIp = *ip;
    } else {
      uint32_t seed = 0;
      if (!ParseNumber(value, UINT32_MAX, seed)) {
        return fail("--seed must be a number from 0 to 4294967295 (got \"" + value + "\")");
      }
      config.seed = seed;
    }
  }
  const int total = config.txCount + config.rxCount;
  if (total < 1 || total > kMaxDevices) {
    return fail("--tx and --rx must make 1 to " + std::to_string(kMaxDevices) +
                " devices in all (got " + std::to_string(total) + ")");
  }
  std::string why;
  if (!DeviceAddresses(config.firstIp, static_cast<size_t>(total), &why)) return fail(why);
  return config;
}

}  // namespace lumetra::devsim
