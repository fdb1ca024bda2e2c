// modes: the routing presets of the mode file the console uses (same file, same lock).
// apply scans, then runs the console's Update over the mode's rows.
#include <string>
#include <vector>

#include "cli/commands.h"
#include "cli/json_text.h"
#include "cli/progress_line.h"
#include "cli/session.h"
#include "cli/text_table.h"
#include "discovery/device_text.h"
#include "discovery/registry.h"
#include "link/ipv4.h"
#include "modes/mode_apply.h"
#include "modes/mode_file.h"
#include "operations/scan_run.h"
#include "setup/setup_fields.h"

namespace lumetra::cli {
namespace {

// Takes the same convention as the registry calls here: 1 is the Tx list and 0 the Rx list.
const char* ListName(int tx) {
  return tx ? "tx" : "rx";
}

// The comma depends on the text gathered so far, so {"a", "b"} gives "a,b" and an empty list gives
// an empty table cell.
std::string Joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) out += (out.empty() ? "" : ",") + p;
  return out;
}

// Compares whole names exactly, so names that differ only in case count as different modes.
bool Exists(const ZQ_Xml_Parse& file, const std::string& name) {
  std::vector<std::string> names;
  file.getXmlModeNameList(names);
  return std::find(names.begin(), names.end(), name) != names.end();
}

// A mode file's number as the device record's number; null when the file holds no number
// there (the file is text, written by hand at times).
Json NumberOf(const std::string& text, uint32_t max) {
  const auto n = ParseDecimal(text, max);
  return n ? Json(*n) : Json(nullptr);
}

// The rows as device records: mac, kind, name, channel, deviceId.
Json JsonRows(const std::vector<DeviceRow>& rows, int tx) {
  Json out = Json::array();
  for (const DeviceRow& r : rows) {
    out.push_back(Json{{"mac", r.mac},
                       {"kind", ListName(tx)},
                       {"name", r.name},
                       {"channel", NumberOf(r.group, 65535)},
                       {"deviceId", NumberOf(r.deviceId, 65535)}});
  }
  return out;
}

std::string TableOf(const char* title, const std::vector<DeviceRow>& rows) {
  std::string out = std::string(title) + ": " + std::to_string(rows.size()) + "\n";
  if (rows.empty()) return out;
  TextTable t;
  t.AddRow({"mac", "name", "channel", "deviceId"});
  for (const DeviceRow& r : rows) t.AddRow({r.mac, DisplayText(r.name), r.group, r.deviceId});
  return out + t.Render(2);
}

// A file without modes is no error: the JSON form gives an empty "modes" array, the text form
// prints nothing, and both exit with kExitOk.
int List(const GlobalOptions& options, const ZQ_Xml_Parse& file) {
  std::vector<std::string> names;
  file.getXmlModeNameList(names);
  if (options.json) {
    const Json doc = {{"file", file.path().string()}, {"modes", names}};
    Print(JsonText(doc) + "\n");
  } else {
    std::string out;
    for (const std::string& n : names) out += n + "\n";
    Print(out);
  }
  return kExitOk;
}

int Show(const GlobalOptions& options, const ZQ_Xml_Parse& file, const std::string& name) {
  DeviceRowList tx, rx;
  if (file.loadXmlModeNode(name, tx, rx) != ModeFileResult::kDone) {
    Complain("no mode named \"" + name + "\" in " + file.path().string(), error_code::kNotFound);
    return kExitUsage;
  }
  if (options.json) {
    const Json doc = {
        {"name", name}, {"tx", JsonRows(tx.rows(), 1)}, {"rx", JsonRows(rx.rows(), 0)}};
    Print(JsonText(doc) + "\n");
  } else {
    Print(TableOf("Tx devices", tx.rows()) + TableOf("Rx devices", rx.rows()));
  }
  return kExitOk;
}

int Save(const GlobalOptions& options, const ZQ_Xml_Parse& file, const ModesArgs& a) {
  if (!a.replace && Exists(file, a.name)) {
    Complain("a mode named \"" + a.name + "\" is stored already; --replace stores over it",
             error_code::kUsage);
    return kExitUsage;
  }
  return WithLink(options, [&] {
    ClearAndScan(a.seconds * 1000);
    DeviceArray tx, rx;
    IptvGetDeviceArray(1, &tx);
    IptvGetDeviceArray(0, &rx);
    const DeviceRowList txRows(DeviceRowsOf(tx)), rxRows(DeviceRowsOf(rx));
    const ModeFileResult stored = a.replace ? file.replaceXmlModeNode(a.name, txRows, rxRows)
                                            : file.addXmlModeNode(a.name, txRows, rxRows);
    if (stored != ModeFileResult::kDone) {
      Complain("could not write " + file.path().string() + " (--verbose shows why)",
               error_code::kFile);
      return kExitUsage;
    }
    if (options.json) {
      const Json doc = {{"name", a.name}, {"tx", txRows.RowCount()}, {"rx", rxRows.RowCount()}};
      Print(JsonText(doc) + "\n");
    } else {
      Print("saved mode \"" + a.name + "\": " + std::to_string(txRows.RowCount()) + " Tx, " +
            std::to_string(rxRows.RowCount()) + " Rx\n");
    }
    return kExitOk;
  });
}

int Delete(const GlobalOptions& options, const ZQ_Xml_Parse& file, const std::string& name) {
  switch (file.removeXmlModeNode(name)) {
    case ModeFileResult::kDone:
      break;
    case ModeFileResult::kNoSuchMode:
      Complain("no mode named \"" + name + "\" in " + file.path().string(), error_code::kNotFound);
      return kExitUsage;
    case ModeFileResult::kFailed:
      Complain("could not write " + file.path().string() + " (--verbose shows why)",
               error_code::kFile);
      return kExitUsage;
  }
  if (options.json) {
    const Json doc = {{"deleted", name}};
    Print(JsonText(doc) + "\n");
  } else {
    Print("deleted mode \"" + name + "\"\n");
  }
  return kExitOk;
}

int Apply(const GlobalOptions& options, const ZQ_Xml_Parse& file, const ModesArgs& a) {
  DeviceRowList txMode, rxMode;
  if (file.loadXmlModeNode(a.name, txMode, rxMode) != ModeFileResult::kDone) {
    Complain("no mode named \"" + a.name + "\" in " + file.path().string(), error_code::kNotFound);
    return kExitUsage;
  }
  return WithLink(options, [&] {
    ClearAndScan(a.seconds * 1000);
    ModeApplyReport report;
    {
      ProgressLine progress(stderr, StandardErrorIsTerminal(), "modes apply",
                            txMode.rows().size() + rxMode.rows().size(), "devices");
      report = ApplyModeRows(txMode.rows(), rxMode.rows(), a.dryRun,
                             [&](size_t done) { progress.Show(done); });
    }
    size_t changed = 0, unchanged = 0, failed = 0, absent = 0;
    for (const ModeRowReport& r : report.rows) {
      const std::string result = r.Result();
      (result == "changed"     ? changed
       : result == "unchanged" ? unchanged
       : result == "failed"    ? failed
                               : absent)++;
    }
    const auto rowOf = [&](const ModeRowReport& r) -> const DeviceRow& {
      return (r.tx ? txMode : rxMode).rows()[static_cast<size_t>(r.row)];
    };
    if (options.json) {
      Json devices = Json::array();
      for (const ModeRowReport& r : report.rows) {
        Json device{{"list", ListName(r.tx)}, {"mac", rowOf(r).mac},  {"name", rowOf(r).name},
                    {"result", r.Result()},   {"changed", r.changed}, {"failed", r.failed}};
        // Values of the mode the device cannot hold, not sent.
        if (!r.refused.empty()) device["refused"] = r.refused;
        devices.push_back(std::move(device));
      }
      const Json doc = {{"mode", a.name},
                        {"dryRun", a.dryRun},
                        {"devices", std::move(devices)},
                        {a.dryRun ? "toChange" : "changed", changed},
                        {"unchanged", unchanged},
                        {"failed", failed},
                        {"absent", absent}};
      Print(JsonText(doc) + "\n");
    } else {
      TextTable t;
      t.AddRow({"list", "mac", "name", "result", a.dryRun ? "would change" : "changed", "failed"});
      for (const ModeRowReport& r : report.rows) {
        t.AddRow({ListName(r.tx), rowOf(r).mac, DisplayText(rowOf(r).name), r.Result(),
                  Joined(r.changed), Joined(r.failed)});
      }
      // Values of the mode the device cannot hold are named, with the device.
      for (const ModeRowReport& r : report.rows) {
        for (const std::string& why : r.refused) {
          Complain(std::string(ListName(r.tx)) + " " + rowOf(r).mac + " (" +
                       DisplayText(rowOf(r).name) + "): " + why + "; not sent",
                   error_code::kInput);
        }
      }
      Print((a.dryRun && !Quiet() ? "dry run: nothing was sent\n" : std::string()) + t.Render() +
            std::to_string(changed) + (a.dryRun ? " to change, " : " changed, ") +
            std::to_string(unchanged) + " unchanged, " + std::to_string(failed) + " failed, " +
            std::to_string(absent) + " absent\n");
    }
    return report.AnyFailed() ? kExitDevice : kExitOk;
  });
}

}  // namespace

// One file object serves whichever action is chosen. List, show and delete need only that file,
// while save and apply also open the link and scan.
int RunModes(const GlobalOptions& options, const ModesArgs& args) {
  const ZQ_Xml_Parse file;
  switch (args.action) {
    case ModesAction::kList:
      return List(options, file);
    case ModesAction::kShow:
      return Show(options, file, args.name);
    case ModesAction::kSave:
      return Save(options, file, args);
    case ModesAction::kDelete:
      return Delete(options, file, args.name);
    case ModesAction::kApply:
      return Apply(options, file, args);
  }
  // Reached only when args.action holds none of the values handled above; the switch has no
  // default case.
  return kExitUsage;
}

}  // namespace lumetra::cli
