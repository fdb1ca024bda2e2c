/*
 * Works out how a wanted site differs from the devices found now. CompareSites pairs devices by
 * hardware address through Site::Find and hands each pair to CompareDevice, which groups the
 * differing fields by the way they are sent. The comparison points into both sites, so they must
 * outlive it with their device lists unchanged.
 */
#include "site/site_snapshot.h"

#include <algorithm>

namespace lumetra::site {

const SiteDevice* Site::Find(const MacAddress& mac) const {
  // The first match wins; ReadSiteFile calls this before adding each device, to refuse a repeated
  // address.
  const auto it = std::find_if(devices.begin(), devices.end(),
                               [&](const SiteDevice& d) { return d.mac == mac; });
  return it == devices.end() ? nullptr : &*it;
}

const char* KindName(DeviceFamily kind) {
  return kind == DeviceFamily::kTx ? "tx" : "rx";
}

DeviceChanges CompareDevice(const SiteDevice& found, const SiteDevice& wanted) {
  DeviceChanges out;
  const auto compare = [](std::vector<FieldChange>& into, const char* field, std::string before,
                          std::string after) {
    if (before != after) into.push_back({field, std::move(before), std::move(after)});
  };
  if (!found.name.ShownAs(wanted.name.Bytes())) {
    std::string before = found.name.Display(), after = wanted.name.Display();
    // Names that show alike are told apart by their bytes.
    if (before == after) {
      before += " (bytes " + found.name.Hex() + ")";
      after += " (bytes " + wanted.name.Hex() + ")";
    }
    out.list.push_back({"name", std::move(before), std::move(after)});
  }
  compare(out.list, "channel", std::to_string(found.groupId), std::to_string(wanted.groupId));
  compare(out.list, "deviceId", std::to_string(found.deviceId), std::to_string(wanted.deviceId));

  for (const auto& entry : wanted.setup) {
    // Plain names, not a structured binding: clang 14 cannot capture those in a lambda.
    const std::string& key = entry.first;
    const std::string& value = entry.second;
    // An empty list means the setup was not read; going on would report every wanted field as
    // changed from "".
    if (found.setup.empty()) break;
    const auto it = std::find_if(found.setup.begin(), found.setup.end(),
                                 [&](const auto& f) { return f.first == key; });
    const std::string before = it == found.setup.end() ? std::string() : it->second;
    // Values compare as text, so "05" and "5" would differ; ReadSetup and ImportableSetup both
    // write numbers through ComparedSetupValue and std::to_string. Fields only the found device
    // has are not reported.
    if (before != value) out.setup.push_back({key, before, value});
  }

  if (found.address && wanted.address) {
    const AddressSettings& a = *found.address;
    const AddressSettings& b = *wanted.address;
    compare(out.address, "ip", FormatIpv4(a.ip), FormatIpv4(b.ip));
    compare(out.address, "mask", FormatIpv4(a.netmask), FormatIpv4(b.netmask));
    compare(out.address, "gateway", FormatIpv4(a.gateway), FormatIpv4(b.gateway));
    compare(out.address, "dhcp", a.dhcp ? "on" : "off", b.dhcp ? "on" : "off");
  }
  return out;
}

SiteComparison CompareSites(const Site& found, const Site& wanted) {
  SiteComparison out;
  for (const SiteDevice& w : wanted.devices) {
    if (const SiteDevice* f = found.Find(w.mac)) {
      // A pair is listed even when its changes are empty.
      out.matched.push_back({f, &w, CompareDevice(*f, w)});
    } else {
      out.missing.push_back(&w);
    }
  }
  // The loop above sees wanted devices only. With A and B wanted and B and C found, B is matched,
  // A missing, and this pass adds C as extra.
  for (const SiteDevice& f : found.devices) {
    if (wanted.Find(f.mac) == nullptr) out.extra.push_back(&f);
  }
  return out;
}

}  // namespace lumetra::site
