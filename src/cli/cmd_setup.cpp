// show and set: a setup page's reads and set operations on one device, by its IPv4 address.
#include <string>

#include "cli/address_check.h"
#include "cli/commands.h"
#include "cli/json_text.h"
#include "cli/request_outcome.h"
#include "cli/session.h"
#include "cli/setup_apply_command.h"
#include "cli/setup_show.h"
#include "cli/text_table.h"
#include "setup/setup_record.h"

namespace lumetra::cli {
namespace {

const char* FamilyName(DeviceFamily f) {
  return f == DeviceFamily::kTx ? "tx" : "rx";
}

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
    // A record half filled from a device that stopped answering would mislead: the reading
    // stops at the first failing get.
    const BeforeRequest before = [](std::string_view) { BeginRequest(); };
    std::vector<ShownField> fields;
    ReadOutcome read;
    if (args.family == DeviceFamily::kTx) {
      TxSetupInfo info;
      read = ReadTxSetup(args.device, info, ReadPolicy::kStopAtFirstFailure, before);
      if (read.Ok()) fields = ShownFields(info);
    } else {
      RxSetupInfo info;
      read = ReadRxSetup(args.device, info, ReadPolicy::kStopAtFirstFailure, before);
      if (read.Ok()) fields = ShownFields(info);
    }
    if (!read.Ok()) {
      Complain(RequestFailure(read.firstFailed, FormatIpv4(args.device)));
      return kExitDevice;
    }
    Print(options.json ? ShowJson(fields) : ShowTable(fields));
    return kExitOk;
  });
}

int RunSet(const GlobalOptions& options, const SetArgs& args) {
  return WithLink(options, [&] {
    // The address record and hardware address pass the address policy before anything is set.
    const AddressBefore before = ReadAddressBefore(args.family, args.device, args.change);
    ApplyResult result;
    if (before.failedRequest) {
      result.failedRequest = before.failedRequest;
    } else {
      const AddressChange planned = PlannedAddressChange(args.device, args.change, before.record);
      if (!AddressChangeAllowed(planned, args.force, args.seconds)) return kExitUsage;
      result = ApplySetupChange(args.family, args.device, args.change, before.record);
    }
    if (options.json) {
      Json applied = Json::array();
      for (const AppliedRequest& a : result.applied) {
        applied.push_back(Json{{"request", a.request}, {"fields", a.fields}});
      }
      Json doc = {{"ip", FormatIpv4(args.device)},
                  {"family", FamilyName(args.family)},
                  {"applied", std::move(applied)}};
      if (result.failedRequest) doc["failed"] = *result.failedRequest;
      Print(JsonText(doc) + "\n");
    } else {
      TextTable t;
      for (const AppliedRequest& a : result.applied) {
        t.AddRow({a.request, Joined(a.fields, ", "), "done"});
      }
      if (result.failedRequest) t.AddRow({*result.failedRequest, "", "failed"});
      Print(t.Render());
    }
    if (result.failedRequest) {
      Complain(RequestFailure(*result.failedRequest, FormatIpv4(args.device)));
      return kExitDevice;
    }
    return kExitOk;
  });
}

}  // namespace lumetra::cli
