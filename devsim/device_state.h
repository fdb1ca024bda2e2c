// What one simulated device remembers: every setting the command catalogues read and
// write, its counters and its firmware upgrade.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "link/ipv4.h"

namespace lumetra::devsim {

inline constexpr uint8_t kKindRx = 0;
inline constexpr uint8_t kKindTx = 1;
inline constexpr size_t kNameFieldLength = 32;
inline constexpr size_t kVersionFieldLength = 32;
inline constexpr size_t kTxBlockLength = 128;

using TxBlock = std::array<uint8_t, kTxBlockLength>;

enum class UpgradePhase {
  kNoImage,    // nothing received since start, reboot or reset
  kReceiving,  // chunks of an image are arriving
  kUpgrading,  // the image is complete; the device reports "in progress", then the outcome
};

struct UpgradeState {
  UpgradePhase phase = UpgradePhase::kNoImage;
  uint8_t firmwareType = 0;
  uint32_t imageSize = 0;      // size named by the first chunk
  std::vector<uint8_t> image;  // bytes received so far, in order
  int chunksSeen = 0;          // chunks that arrived in this transfer, refused ones included
  int statusAnswers = 0;       // status queries answered in this transfer
  std::chrono::steady_clock::time_point completedAt{};
};

struct DeviceState {
  std::string name;  // up to 32 bytes of UTF-8
  // The address the device serves on and reports to a query. Fixed while the simulator runs.
  Ipv4 address{};
  // The static address setup that commands 3/25 and 92/94 store and report.
  Ipv4 ip{};
  Ipv4 mask{};
  Ipv4 gateway{};
  bool dhcp = false;
  // A DHCP byte other than 0 and 1 that the unicast get reports in place of `dhcp` (-1: none);
  // a unicast set replaces it.
  int oddDhcp = -1;
  uint16_t port = 9001;
  uint16_t groupId = 0;
  uint8_t kind = kKindRx;
  uint8_t info1 = 0, info2 = 0, info3 = 0;
  MacAddress mac{};
  uint16_t deviceId = 0;

  uint32_t baudrate = 115200;
  bool lanUp = true;
  bool hdcp = false;
  bool videoLocked = false;
  bool multicast = false;

  // Transmitter settings.
  std::array<uint16_t, 3> bitrates{};  // kbps of the Full HD, HD and SD streams
  uint8_t outputPath = 0;
  uint8_t downscaleFullHd = 0;
  uint8_t downscaleHd = 1;
  std::string txVersion;
  std::string encoderVersion;
  std::array<uint8_t, 4> blockListHead{};
  std::vector<TxBlock> blockList;  // at most 255 are reported

  // Receiver settings.
  bool screenOn = true;
  // A screen mode byte other than 0 and 1 reported in place of `screenOn` (-1: none); a set
  // replaces it.
  int oddScreenMode = -1;
  uint8_t osdMode = 0;
  Ipv4 txIp{};  // reported when no transmitter of the simulator shares the group
  std::string rxVersion;
  uint8_t param259 = 0;

  // Settings no console page uses.
  std::array<uint8_t, 16> param11{};  // set by 11; 41 reports its first 12 bytes
  std::array<uint8_t, 16> param43{};  // set by 43, reported by 45
  uint8_t param51 = 0;                // set by 51, reported by 53 at byte 1
  uint16_t param108 = 0;
  int param104Count = 0;
  std::vector<uint8_t> blob;  // 498 / 500

  int rebootCount = 0;
  int factoryResetCount = 0;
  int queriesAnswered = 0;
  UpgradeState upgrade;
};

// The 32-byte name field: UTF-8 bytes padded with zero bytes (cut at 32).
std::array<uint8_t, kNameFieldLength> NameField(const std::string& name);
// A name as a device stores it: the bytes up to the first zero byte (all 32 when none).
std::string NameFromField(const uint8_t* field);

}  // namespace lumetra::devsim
