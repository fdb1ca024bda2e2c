#include "devsim/device_factory.h"

#include <map>
#include <random>
#include <utility>

namespace lumetra::devsim {
namespace {

constexpr const char* kRooms[] = {"Lobby",     "Conference", "Boardroom", "Studio",
                                  "Classroom", "Auditorium", "Lab",       "Reception",
                                  "Training",  "Cafeteria",  "Control",   "Gallery"};

// Draws without relying on the library's distributions, so a seed gives the same
// network everywhere.
class Draw {
 public:
  explicit Draw(uint32_t seed) : rng_(seed) {}
  // n must not be 0. The standard fixes the output sequence of mt19937, and a plain remainder
  // keeps it independent of the library.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }
  uint8_t Byte() { return static_cast<uint8_t>(rng_()); }

 private:
  std::mt19937 rng_;
};

TxBlock PatternBlock(Draw& draw) {
  TxBlock b{};
  for (auto& x : b) x = draw.Byte();
  return b;
}

}  // namespace

bool IsLoopbackAddress(const Ipv4& address) {
  return address[0] == 127;
}

std::optional<std::pair<Ipv4, int>> DeviceAddressBlock(const Ipv4& address) {
  if (address[0] == 127) return std::pair{Ipv4{127, 0, 0, 0}, 8};
  if (address[0] == 10) return std::pair{Ipv4{10, 0, 0, 0}, 8};
  if (address[0] == 172 && (address[1] & 0xF0) == 16) return std::pair{Ipv4{172, 16, 0, 0}, 12};
  if (address[0] == 192 && address[1] == 168) return std::pair{Ipv4{192, 168, 0, 0}, 16};
  return std::nullopt;
}

std::optional<std::vector<Ipv4>> DeviceAddresses(const Ipv4& first, size_t count,
                                                 std::string* error) {
  const auto block = DeviceAddressBlock(first);
  if (!block) {
    if (error)
      *error =
          "the first device address must lie in 127.0.0.0/8 or a private range (10.0.0.0/8, "
          "172.16.0.0/12, 192.168.0.0/16) (got " +
          FormatIpv4(first) + ")";
    return std::nullopt;
  }
  std::vector<Ipv4> out;
  out.reserve(count);
  uint32_t a = ToHostOrder(first);
  const uint32_t last = ToHostOrder(block->first) + (uint32_t{1} << (32 - block->second)) - 2;
  while (out.size() < count) {
    if (a > last) {
      if (error) *error = "the device addresses would run past " + FormatIpv4(FromHostOrder(last));
      return std::nullopt;
    }
    const uint8_t low = static_cast<uint8_t>(a & 0xFF);
    if (low != 0 && low != 255) out.push_back(FromHostOrder(a));
    ++a;
  }
  return out;
}

// addresses must hold at least txCount + rxCount entries, because entry k is read without a check.
std::vector<DeviceState> MakeFactoryStates(int txCount, int rxCount,
                                           const std::vector<Ipv4>& addresses, uint32_t seed) {
  Draw draw(seed);
  const uint8_t macHigh1 = draw.Byte();
  const uint8_t macHigh2 = draw.Byte();
  const uint32_t macMix =
      draw.Byte() | (uint32_t{draw.Byte()} << 8) | (uint32_t{draw.Byte()} << 16);
  std::map<std::pair<std::string, uint8_t>, int> roomCounters;

  std::vector<DeviceState> devices;
  const int total = txCount + rxCount;
  devices.reserve(static_cast<size_t>(total));
  for (int k = 0; k < total; ++k) {
    const bool tx = k < txCount;
    const int indexInKind = tx ? k : k - txCount;
    DeviceState d;
    d.kind = tx ? kKindTx : kKindRx;
    const std::string room = kRooms[draw.Below(std::size(kRooms))];
    // Counted for each room and kind separately, so "Lobby Tx 1" and "Lobby Rx 1" can both exist
    // while two transmitters in the Lobby become 1 and 2.
    const int number = ++roomCounters[{room, d.kind}];
    d.name = room + (tx ? " Tx " : " Rx ") + std::to_string(number);

    d.address = addresses[static_cast<size_t>(k)];
    d.ip = d.address;
    d.mask = {255, 0, 0, 0};
    d.gateway = {127, 0, 0, 1};
    // An odd multiplier is a bijection modulo 2^24, so the low three bytes are unique.
    const uint32_t low = (static_cast<uint32_t>(k + 1) * 0x9E3779B1u + macMix) & 0xFFFFFF;
    // The first byte 0x02 sets the locally administered bit and leaves the multicast bit clear.
    d.mac = {0x02,
             macHigh1,
             macHigh2,
             static_cast<uint8_t>(low >> 16),
             static_cast<uint8_t>(low >> 8),
             static_cast<uint8_t>(low)};
    // Identifiers run from 1 to 250 and start again: index 249 gives 250, index 250 gives 1. Both
    // kinds count from 1, so an identifier alone does not single out a device.
    d.deviceId = static_cast<uint16_t>(indexInKind % 250 + 1);
    // Transmitters own channels 1, 2, ...; a receiver watches one of them.
    if (tx) {
      d.groupId = static_cast<uint16_t>(indexInKind + 1);
    } else {
      d.groupId = static_cast<uint16_t>(txCount > 0 ? draw.Below(static_cast<uint32_t>(txCount)) + 1
                                                    : draw.Below(16) + 1);
    }
    d.info1 = 1;
    d.info2 = static_cast<uint8_t>(2 + draw.Below(2));
    d.info3 = static_cast<uint8_t>(draw.Below(10));
    d.dhcp = false;
    d.hdcp = draw.Below(2) == 1;
    // A receiver has a picture to lock to only when the network has a transmitter.
    d.videoLocked = tx || txCount > 0;
    d.multicast = draw.Below(2) == 1;

    const std::string build = std::to_string(1000 + draw.Below(900));
    if (tx) {
      d.bitrates = {12000, 8000, 4000};
      // Built from info2 and info3 so that the version text agrees with those numbers; a change to
      // one must reach the other.
      d.txVersion =
          "TX 2." + std::to_string(d.info2) + "." + std::to_string(d.info3) + " build " + build;
      d.encoderVersion = "ENC 1.9." + std::to_string(draw.Below(10));
      d.blockListHead = {0x00, 0x00, 0x00, 0x01};
      d.blockList = {PatternBlock(draw), PatternBlock(draw)};
    } else {
      d.rxVersion =
          "RX 2." + std::to_string(d.info2) + "." + std::to_string(d.info3) + " build " + build;
      d.param259 = 1;
    }
    for (auto& b : d.param11) b = draw.Byte();
    for (auto& b : d.param43) b = draw.Byte();
    devices.push_back(std::move(d));
  }
  return devices;
}

}  // namespace lumetra::devsim
