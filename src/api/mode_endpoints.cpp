/*
 * Answers read, store and delete requests for stored modes, turning the mode file's result into an
 * HTTP status. Storing takes its rows from the device service's current snapshot and so needs a
 * completed scan, while reading and deleting need only the file. Names reach the file as given but
 * go into answers through DisplayText.
 */
#include "api/mode_endpoints.h"

#include <algorithm>
#include <vector>

#include "api/device_service.h"
#include "api/device_snapshot.h"
#include "discovery/device_text.h"
#include "modes/device_row.h"
#include "modes/mode_file.h"

namespace lumetra::api {
namespace {

using nlohmann::json;

// The row's group is what the API calls the channel.
json RowsJson(const DeviceRowList& rows) {
  json out = json::array();
  for (const DeviceRow& r : rows.rows()) {
    out.push_back({{"mac", r.mac},
                   {"name", DisplayText(r.name)},
                   {"channel", DecimalValue(r.group)},
                   {"deviceId", DecimalValue(r.deviceId)}});
  }
  return out;
}

bool Stored(const ZQ_Xml_Parse& file, const std::string& name) {
  std::vector<std::string> names;
  file.getXmlModeNameList(names);
  return std::find(names.begin(), names.end(), name) != names.end();
}

ApiReply NoSuchMode(const std::string& name) {
  return ErrorReply(kHttpNotFound, "no_such_mode", "no mode named \"" + DisplayText(name) + "\"");
}

}  // namespace

ApiReply ModeReply(const std::string& name) {
  const ZQ_Xml_Parse file;
  DeviceRowList tx, rx;
  if (file.loadXmlModeNode(name, tx, rx) != ModeFileResult::kDone) return NoSuchMode(name);
  return {kHttpOk, {{"mode", DisplayText(name)}, {"tx", RowsJson(tx)}, {"rx", RowsJson(rx)}}};
}

ApiReply StoreMode(const DeviceService& service, const std::string& name) {
  if (name.empty()) return ErrorReply(kHttpBadRequest, "bad_mode_name", "a mode needs a name");
  // The problem text is empty for an acceptable name; otherwise it completes the sentence begun
  // with the name.
  if (const std::string problem = TypedTextProblem(name); !problem.empty()) {
    return ErrorReply(kHttpBadRequest, "bad_mode_name",
                      "Mode name \"" + DisplayText(name) + "\" " + problem);
  }
  // One snapshot is held throughout, so the rows, the counts and the generation in the answer
  // agree even if a scan ends meanwhile.
  const auto snapshot = service.Snapshot();
  // Generation 0 is the state before the first scan; going on would replace a stored mode with
  // empty lists.
  if (snapshot->generation() == 0) {
    return ErrorReply(kHttpConflict, "no_lists", "no scan has completed yet: nothing to store");
  }
  std::vector<DeviceRow> txRows, rxRows;
  for (const DeviceInfo& d : snapshot->tx()) txRows.push_back(DeviceRowOf(d));
  for (const DeviceInfo& d : snapshot->rx()) rxRows.push_back(DeviceRowOf(d));
  const ZQ_Xml_Parse file;
  // Asked before the write, because afterwards the name is in the file either way.
  const bool replaced = Stored(file, name);
  if (file.replaceXmlModeNode(name, DeviceRowList(txRows), DeviceRowList(rxRows)) !=
      ModeFileResult::kDone) {
    return ErrorReply(kHttpInternalError, "mode_file_failed",
                      "the mode file " + file.path().string() + " could not be written");
  }
  return {kHttpOk,
          {{"mode", DisplayText(name)},
           {"tx", txRows.size()},
           {"rx", rxRows.size()},
           {"generation", snapshot->generation()},
           {"replaced", replaced}}};
}

ApiReply DeleteMode(const std::string& name) {
  const ZQ_Xml_Parse file;
  switch (file.removeXmlModeNode(name)) {
    case ModeFileResult::kDone:
      return {kHttpOk, {{"mode", DisplayText(name)}, {"deleted", true}}};
    case ModeFileResult::kNoSuchMode:
      return NoSuchMode(name);
    // Leaves the switch for the 500 below; the other results have returned.
    case ModeFileResult::kFailed:
      break;
  }
  return ErrorReply(kHttpInternalError, "mode_file_failed",
                    "the mode file " + file.path().string() + " could not be written");
}

}  // namespace lumetra::api
