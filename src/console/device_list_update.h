// Update of the scan page: every name, group identifier and device identifier in the two lists
// that differs from the discovered device with the same hardware address is sent to that device,
// and each success is written back to the registry.
#pragma once

namespace lumetra {

namespace ui {
class ReportList;
}

// How many requests an Update sent successfully and how many failed.
struct UpdateOutcome {
  int sent = 0;
  int failed = 0;
};

// Rows: column 0 device identifier, 1 name, 2 group identifier, 3 hardware address text.
// Failures are logged; the lists are left as they are.
UpdateOutcome UpdateDeviceLists(const ui::ReportList& txList, const ui::ReportList& rxList);

}  // namespace lumetra
