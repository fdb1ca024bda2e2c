// The question asked before a device's address settings are changed.
#pragma once

#include <QString>
#include <QWidget>

#include "link/ipv4.h"
#include "protocol/command_types.h"

namespace lumetra {

enum class AddressRestart {
  kNow,       // the console restarts the device right after the change
  kNextBoot,  // the device takes them when it next restarts
};

// Asks, modally over `owner`, whether `device` ("name (address)") is to get these address
// settings, saying when the device restarts with them; true for Yes.
bool ConfirmAddressChange(QWidget* owner, const QString& device, const IpSetup& setup, bool dhcp,
                          AddressRestart restart);

}  // namespace lumetra
