/*
 * Turns the simulator's device states into table rows, splits them into transmitters and
 * receivers, and adds two routings of those rows to a mode file. Without a transmitter it leaves
 * the file alone and reports success.
 */
#include "devsim/demo_modes.h"

#include <algorithm>
#include <string>
#include <vector>

#include "modes/mode_file.h"

namespace lumetra::devsim {
namespace {

DeviceRow RowOf(const DeviceState& s) {
  DeviceInfo d;
  std::copy(s.mac.begin(), s.mac.end(), d.macAddress);
  return {std::to_string(s.deviceId), s.name, std::to_string(s.groupId), MacHex(d)};
}

}  // namespace

bool WriteDemoModes(const Simulator& simulator, const std::filesystem::path& path) {
  std::vector<DeviceRow> tx, rx;
  std::vector<uint16_t> channels;
  for (size_t i = 0; i < simulator.DeviceCount(); ++i) {
    const DeviceState s = simulator.Device(i);
    if (s.kind == kKindTx) {
      tx.push_back(RowOf(s));
      channels.push_back(s.groupId);
    } else {
      rx.push_back(RowOf(s));
    }
  }
  if (channels.empty()) return true;  // nothing to route to

  std::vector<DeviceRow> allOnFirst = rx, takingTurns = rx;
  for (size_t i = 0; i < rx.size(); ++i) {
    allOnFirst[i].group = std::to_string(channels.front());
    // The index wraps round: with channels 1, 2 and 3, receivers 0 to 4 get 1, 2, 3, 1, 2.
    takingTurns[i].group = std::to_string(channels[i % channels.size()]);
  }
  const ZQ_Xml_Parse file(path);
  std::vector<std::string> names;
  file.getXmlModeNameList(names);
  const auto store = [&](const std::string& name, const std::vector<DeviceRow>& rows) {
    // A mode that is already there counts as success and keeps its rows.
    if (std::find(names.begin(), names.end(), name) != names.end()) return true;
    return file.addXmlModeNode(name, DeviceRowList(tx), DeviceRowList(rows)) ==
           ModeFileResult::kDone;
  };
  // Both results are taken before they are combined, so a failed first store does not skip the
  // second.
  const bool first = store("Demo: all on first Tx", allOnFirst);
  const bool second = store("Demo: Rx take turns", takingTurns);
  return first && second;
}

}  // namespace lumetra::devsim
