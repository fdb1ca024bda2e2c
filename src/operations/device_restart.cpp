#include "operations/device_restart.h"

#include <thread>

#include "operations/device_status.h"
#include "protocol/broadcast_commands.h"
#include "protocol/engine.h"
#include "protocol/unicast_common.h"

namespace lumetra::operations {
const char* RestartText(Restart what) {
  return what == Restart::kReboot ? "reboot" : "factory reset";
}

const char* RestartRequestName(Restart what) {
  return what == Restart::kReboot ? "IptvRxSetDeviceReboot" : "IptvRxSetDeviceFactoryReset";
}

bool SendRestart(Restart what, DeviceFamily family, const Ipv4& device) {
  const bool tx = family == DeviceFamily::kTx;
  if (what == Restart::kReboot)
    return (tx ? IptvTxSetReboot(device) : IptvRxSetReboot(device)) == 0;
  return (tx ? IptvTxSetFactoryReset(device) : IptvRxSetFactoryReset(device)) == 0;
}

bool SendRestart(Restart what, const MacAddress& mac) {
  ClearLastRequestResult();
  const int r = what == Restart::kReboot ? IptvRxSetDeviceReboot(kEveryone, mac)
                                         : IptvRxSetDeviceFactoryReset(kEveryone, mac);
  return r == 0;
}

WaitEnd WaitForRestart(const Ipv4& address, const RestartWait& wait) {
  const auto sleep = [&] {
    if (wait.sleep) return wait.sleep(wait.unit);
    std::this_thread::sleep_for(wait.unit);
    return true;
  };
  const auto tell = [&](WaitStep step, int n) { return !wait.progress || wait.progress(step, n); };
  for (int n = wait.countdown; n >= 0; --n) {
    if (!tell(WaitStep::kCountdown, n) || !sleep()) return WaitEnd::kStopped;
  }
  if (!tell(WaitStep::kCountdownOver, 0)) return WaitEnd::kStopped;
  if (wait.looks <= 0) return WaitEnd::kCounted;
  for (int looked = 0; looked < wait.looks; ++looked) {
    if (!tell(WaitStep::kLook, looked)) return WaitEnd::kStopped;
    if (wait.look ? wait.look() : LinkUp(address)) return WaitEnd::kBack;
    if (!sleep()) return WaitEnd::kStopped;
  }
  return WaitEnd::kNotBack;
}

}  // namespace lumetra::operations
