// show and set: a setup page's reads and set operations on one device, by its IPv4 address
// (found by a scan when it is named by its MAC), as the page of its own family (found by the
// same scan when neither --tx nor --rx is given).
#include <string>

#include "cli/address_check.h"
#include "cli/commands.h"
#include "cli/device_lookup.h"
#include "cli/json_text.h"
#include "cli/request_outcome.h"
#include "cli/session.h"
#include "cli/setup_show.h"
#include "cli/text_table.h"
#include "operations/setup_read.h"
#include "operations/setup_update.h"
#include "protocol/engine.h"
#include "setup/setup_record.h"

namespace lumetra::cli {
namespace {

const char* FamilyName(DeviceFamily f) {
  return f == DeviceFamily::kTx ? "tx" : "rx";
}

// The address and family the requests go to: as given, or found by a scan.
struct SetupTarget {
  Ipv4 ip{};
  DeviceFamily family = DeviceFamily::kTx;
  bool familyGiven = false;  // by --tx or --rx: a failure may mean it is the wrong one
};

// nullopt with the message on standard error and the exit code in `failed`.
std::optional<SetupTarget> TargetOf(const DeviceRef& device, std::optional<DeviceFamily> family,
                                    int seconds, int* failed) {
  if (const auto* ip = std::get_if<Ipv4>(&device); ip && family)
    return SetupTarget{*ip, *family, true};
  *failed = kExitDevice;
  const auto found = FindByScan(device, seconds);
  if (!found) return std::nullopt;
  if (family && *family != found->family) {
    *failed = kExitUsage;
    Complain(RefText(device) + " is a " + FamilyWord(found->family) + " (leave out --" +
                 FamilyName(*family) + ", or give --" + FamilyName(found->family) + ")",
             error_code::kWrongFamily);
    return std::nullopt;
  }
  return SetupTarget{found->ip, found->family, false};
}

// The failed request on standard error, or that the family given was the wrong one; the
// exit code.
int RequestFailed(const SetupTarget& target, const std::string& request, int seconds) {
  // A device that answered, but not as the page expects, may be of the other family; one
  // that did not answer at all is not asked again.
  if (target.familyGiven && LastRequestResult() != kResultNoReply &&
      ReportWrongFamily(target.ip, target.family, seconds)) {
    return kExitUsage;
  }
  ComplainRequest(request, FormatIpv4(target.ip));
  return kExitDevice;
}

// The separator goes in only once there is text before it, so a request with the fields "a" and
// "b" shows as "a, b" without a trailing separator.
std::string Joined(const std::vector<std::string>& parts, const char* separator) {
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += separator;
    out += p;
  }
  return out;
}

}  // namespace

int RunShow(const GlobalOptions& options, const ShowArgs& args) {
  return WithLink(options, [&] {
    int failed = kExitDevice;
    const auto target = TargetOf(args.device, args.family, args.seconds, &failed);
    if (!target) return failed;
    const operations::SetupRead read = operations::ReadSetup(target->family, target->ip);
    if (!read.Ok()) return RequestFailed(*target, read.outcome.firstFailed, args.seconds);
    const std::vector<ShownField> fields = ShownFields(read.record);
    Print(options.json ? ShowJson(fields) : ShowTable(fields));
    return kExitOk;
  });
}

int RunSet(const GlobalOptions& options, const SetArgs& args) {
  return WithLink(options, [&] {
    int failed = kExitDevice;
    const auto target = TargetOf(args.device, args.family, args.seconds, &failed);
    if (!target) return failed;
    // The two families share request identifiers: a Tx page's set can change a receiver. The
    // family given is checked against the scan before anything is sent (a device the scan
    // does not find is taken as given).
    if (target->familyGiven && ReportWrongFamily(target->ip, target->family, args.seconds)) {
      return kExitUsage;
    }
    SetupChange change = args.change;
    if (!target->familyGiven) {
      // The assignments were read against both families' fields; now against the device's.
      std::string error;
      auto own = ParseSetupAssignments(target->family, args.assignments, &error);
      if (!own) {
        Complain("set: " + error + " (" + FormatIpv4(target->ip) + " is a " +
                     FamilyWord(target->family) + ")",
                 error_code::kUsage);
        return kExitUsage;
      }
      change = std::move(*own);
    }
    // The address record and hardware address pass the address policy before anything is set;
    // the search for the device or the check of its family has scanned already.
    const operations::SetupUpdateOutcome update =
        operations::UpdateSetup(target->family, target->ip, change, args.force, ScannedDevices);
    if (update.refused) {
      Complain(RefusalText(*update.refused), error_code::kAddressRefused);
      return kExitUsage;
    }
    const operations::ApplyResult& result = update.result;
    if (options.json) {
      Json applied = Json::array();
      for (const operations::AppliedRequest& a : result.applied) {
        applied.push_back(Json{{"request", a.request}, {"fields", a.fields}});
      }
      Json doc = {{"ip", FormatIpv4(target->ip)},
                  {"kind", FamilyName(target->family)},
                  {"applied", std::move(applied)}};
      if (result.failedRequest) doc["failed"] = *result.failedRequest;
      Print(JsonText(doc) + "\n");
    } else {
      TextTable t;
      for (const operations::AppliedRequest& a : result.applied) {
        t.AddRow({a.request, Joined(a.fields, ", "), "done"});
      }
      if (result.failedRequest) t.AddRow({*result.failedRequest, "", "failed"});
      Print(t.Render());
    }
    if (result.failedRequest) {
      ComplainRequest(*result.failedRequest, FormatIpv4(target->ip));
      return kExitDevice;
    }
    return kExitOk;
  });
}

}  // namespace lumetra::cli
