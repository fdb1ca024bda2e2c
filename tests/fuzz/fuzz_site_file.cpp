// The site file reader of `import`: any bytes as the file. A file it refuses gets a message; a
// file it takes holds no name with a zero byte and no hardware address twice, and what it read
// writes back (as `export` writes) into a file that reads back to the same site.
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

#include "cli/json_text.h"
#include "fuzz_support.h"
#include "site/site_file.h"

using namespace lumetra;
using namespace lumetra::site;
using fuzz::Require;
using lumetra::cli::JsonText;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto site = ReadSiteFile(text, &error);
  if (!site) {
    Require(!error.empty(), "a refused file is refused with a message");
    return 0;
  }

  std::set<MacAddress> macs;
  Json devices = Json::array();
  for (const site::SiteDevice& d : site->devices) {
    Require(macs.insert(d.mac).second, "no hardware address twice");
    Require(d.name.Bytes().find('\0') == std::string::npos, "no zero byte in a name");
    Require(d.deviceId <= 255, "a device id fits its byte");
    // The setup object as export writes it: numbers.
    Json setup = Json::object();
    for (const auto& [key, value] : d.setup) {
      char* end = nullptr;
      const long long n = std::strtoll(value.c_str(), &end, 10);
      Require(!value.empty() && *end == '\0', "setup values are whole numbers");
      setup[key] = n;
    }
    devices.push_back(SiteDeviceJson(d, d.setup.empty() ? nullptr : &setup));
  }

  const std::string written = JsonText(SiteDocument(std::move(devices)), 2);
  const auto back = ReadSiteFile(written, &error);
  Require(back.has_value(), "what was read writes back into a file that reads");
  Require(back->devices.size() == site->devices.size(), "every device comes back");
  for (size_t i = 0; i < site->devices.size(); ++i) {
    const site::SiteDevice& a = site->devices[i];
    const site::SiteDevice& b = back->devices[i];
    Require(a.mac == b.mac && a.kind == b.kind, "identity comes back");
    Require(a.name == b.name, "the name comes back byte for byte");
    Require(a.groupId == b.groupId && a.deviceId == b.deviceId, "list fields come back");
    Require(a.address == b.address && a.setup == b.setup, "settings come back");
    Require(site::CompareDevice(a, b).Empty(), "a device compares unchanged with itself");
  }
  return 0;
}
