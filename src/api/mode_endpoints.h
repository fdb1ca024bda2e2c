// The stored modes one by one: read, store the devices as they are now, delete. The mode file
// is the console's (the same file, format and lock), so the console and lumetrad never lose
// each other's modes.
#pragma once

#include <string>

#include "api/api_reply.h"

namespace lumetra::api {

class DeviceService;

// {"mode", "tx": [rows], "rx": [rows]}, a row {"mac", "name", "channel", "deviceId"}; 404
// no_such_mode.
ApiReply ModeReply(const std::string& name);
// Stores the lists as they are now as mode `name`, in place of one of that name: {"mode",
// "tx", "rx" (row counts), "generation", "replaced"}. 400 bad_mode_name for an empty name or
// one with control characters; 409 no_lists before the first scan.
ApiReply StoreMode(const DeviceService& service, const std::string& name);
// 200 {"mode", "deleted": true}; 404 no_such_mode.
ApiReply DeleteMode(const std::string& name);

}  // namespace lumetra::api
