// The operations of the API over the device link and the registry. Every exchange with the
// devices (scan, route, mode apply, status) runs under one mutex, so however many HTTP threads
// call in, only one device request is on its way at a time. Listing reads the registry kept
// from the last scan and sends nothing.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "api/api_reply.h"

namespace lumetra::api {

inline constexpr int kMaxScanSeconds = 60;

class DeviceService {
 public:
  // Empties the registry and fills it from query rounds of `seconds` (1 to kMaxScanSeconds):
  // {"tx": N, "rx": N}.
  ApiReply Scan(int seconds);
  // {"devices": [{"mac","kind","name","ip","port","channel","deviceId"}...]}, Tx first.
  ApiReply Devices() const;
  // {"routes": [{"rx","rxName","channel","tx","txName"}...]}: each receiver and the first
  // transmitter on its channel (tx and txName null when none is).
  ApiReply Routes() const;
  // Routes receiver `rx` (hardware address) to `tx` (hardware address, name or channel).
  ApiReply RouteReceiver(std::string_view rx, std::string_view tx);
  // {"modes": [names]} from the mode file.
  ApiReply Modes() const;
  // Runs the Update over the stored mode's rows against the registry, after a fresh scan of
  // `scanSeconds` when that is above 0.
  ApiReply ApplyMode(const std::string& name, int scanSeconds);
  // Link, video lock and HDCP mode of the listed device with this hardware address.
  ApiReply Status(std::string_view mac);

 private:
  ApiReply ScanHeld(int seconds);  // Scan with the mutex held

  std::mutex deviceMutex_;  // held around every exchange with the devices
};

}  // namespace lumetra::api
