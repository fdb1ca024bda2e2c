// The site file of an export and an import: a JSON document with a schema version and one
// member per device. Reading checks everything (types, hardware and IPv4 addresses, ranges,
// setup fields, names, members it does not know) so that an import can refuse a bad file
// before anything is sent. Values are those a device can report, not only those the setup
// pages offer, so that what was exported goes back as it was; a name that does not show as it
// is ("name" holds its display form) keeps its bytes in "nameHex".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "setup/setup_shown.h"
#include "site/site_snapshot.h"

namespace lumetra::site {

// Members stay in the order they are added.
using Json = nlohmann::ordered_json;

// {"mac","kind","name",["nameHex",]"groupId","deviceId","address":{...} or null} and, when
// `setup` is given, "setup": that object.
Json SiteDeviceJson(const SiteDevice& device, const Json* setup);
// {"schema": the oldest version that carries the devices, "devices": [...]}
Json SiteDocument(Json devices);

// The site a file describes; nullopt with a message naming the member at fault.
std::optional<Site> ReadSiteFile(std::string_view text, std::string* error);

// Whether a setup field (by the name `show` gives it) is one of the device's own members of the
// file (kind, name, channel, address members, mac), which the setup object leaves out.
bool DeviceMemberKey(std::string_view key);

// Whether an import compares and sends a setup field: not one that the list fields or the
// address settings cover, nor the hardware address, nor what a page only shows.
bool ImportedSetupKey(std::string_view key);

// The setup object of a device in the site file: the shown fields without those of the device
// record, which the device's own members carry.
Json SiteSetupJson(const std::vector<ShownField>& fields);

// The setup fields an import compares and sends, from what a page read: those that neither
// the list fields nor the address settings cover, and that a page can change (flags as 0 or 1).
SetupFields ImportableSetup(const std::vector<ShownField>& fields);

}  // namespace lumetra::site
