// Reboot and factory reset of one device, and the wait for it to come back: the setup pages
// send them to the device's address, lumetractl and lumetrad by hardware address to everyone.
// The wait counts a number of time units down (a restarting device does not answer), then
// looks for the device's link at the address it will have, a unit apart, until it is up or
// the looks are used up. Every unit can be stopped; the clock is the caller's to give.
#pragma once

#include <chrono>
#include <functional>

#include "link/ipv4.h"
#include "protocol/command_types.h"
#include "setup/setup_record.h"

namespace lumetra::operations {

enum class Restart { kReboot, kFactoryReset };

// "reboot", "factory reset": for logs and messages.
const char* RestartText(Restart what);
// The request by hardware address: "IptvRxSetDeviceReboot", "IptvRxSetDeviceFactoryReset".
const char* RestartRequestName(Restart what);

// To the device at `device`, a device of `family` (IptvTxSetReboot, IptvRxSetFactoryReset,
// ...). True when the device took it.
bool SendRestart(Restart what, DeviceFamily family, const Ipv4& device);
// By hardware address, broadcast to every device; the engine's last result is cleared first.
bool SendRestart(Restart what, const MacAddress& mac);

// The steps of a wait, as the progress callback is told of them.
enum class WaitStep {
  kCountdown,      // n = countdown .. 0, each before its unit
  kCountdownOver,  // once, after the last unit of the countdown (n = 0)
  kLook,           // before each look, n = the looks done so far
};

// The setup pages' wait: ten units counted down; a factory reset then looks up to 120 times.
inline constexpr int kRestartCountdown = 10;
inline constexpr int kResetLooks = 120;

struct RestartWait {
  int countdown = kRestartCountdown;  // units counted down first (countdown + 1 steps)
  int looks = 0;                      // link looks at most after the countdown; 0: none
  std::chrono::milliseconds unit{1000};
  // Waits one unit; false when the wait was stopped. Empty: sleeps the unit.
  std::function<bool(std::chrono::milliseconds)> sleep;
  // Told of each step; false stops the wait.
  std::function<bool(WaitStep step, int n)> progress;
  // One look; true when the device is back. Empty: its link status at the wait's address is up.
  std::function<bool()> look;
};

enum class WaitEnd {
  kCounted,  // the countdown is over and no look was asked for
  kBack,     // a look found the device's link up
  kNotBack,  // every look was made and none found it
  kStopped,  // the sleep or the progress callback stopped it
};

// Waits for the device that restarts at `address` (where it will answer once back).
WaitEnd WaitForRestart(const Ipv4& address, const RestartWait& wait);

}  // namespace lumetra::operations
