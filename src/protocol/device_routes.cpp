#include "protocol/device_routes.h"

#include <map>
#include <mutex>

namespace lumetra {
namespace {

std::mutex gRoutesMutex;
std::map<MacAddress, Ipv4> gRoutes;

}  // namespace

void NoteDeviceAddress(const MacAddress& mac, const Ipv4& address, bool routed) {
  std::lock_guard lock(gRoutesMutex);
  if (routed) {
    gRoutes[mac] = address;
  } else {
    gRoutes.erase(mac);
  }
}

std::optional<Ipv4> RoutedDeviceAddress(const MacAddress& mac) {
  std::lock_guard lock(gRoutesMutex);
  const auto it = gRoutes.find(mac);
  if (it == gRoutes.end()) return std::nullopt;
  return it->second;
}

Ipv4 ByMacDestination(const Ipv4& target, const MacAddress& mac) {
  if (target[0] != 255) return target;
  return RoutedDeviceAddress(mac).value_or(target);
}

void ForgetDeviceRoutes() {
  std::lock_guard lock(gRoutesMutex);
  gRoutes.clear();
}

}  // namespace lumetra
