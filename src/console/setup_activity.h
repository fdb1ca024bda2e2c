// The activity entry of a setup page's Update: which settings were sent to the device and which
// one failed (nothing after it was sent).
#pragma once

#include <QString>

#include "discovery/device_info.h"
#include "setup/setup_apply.h"

namespace lumetra {

// The setting as the record names it ("channel", "Full HD bitrate", ...).
QString SetupSettingText(SetupSetting setting);

// Adds the entry, unless nothing was sent or tried.
void RecordSetupUpdate(const DeviceInfo& device, const ApplyOutcome& outcome);

}  // namespace lumetra
