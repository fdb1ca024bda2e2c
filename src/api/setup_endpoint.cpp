/*
 * Changes a device's setup from a JSON body and reports what became of each field. CheckedFields
 * first tests the body against the fields of the device's family, with nothing asked of the
 * device. The job then reads the record, drops the fields that already hold the given value, sends
 * the rest and reads the record again to confirm them. SameValue decides both comparisons, and one
 * answer object gathers the field states along the way. The record read last also updates the
 * device lists. SetupFieldsJson describes the fields to clients, and OrderedReply keeps the field
 * order in the text sent.
 */
#include "api/setup_endpoint.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "api/address_refusal_reply.h"
#include "api/device_endpoints.h"
#include "api/device_service.h"
#include "api/device_snapshot.h"
#include "api/echo_text.h"
#include "api/listed_changes.h"
#include "operations/setup_read.h"
#include "operations/setup_update.h"
#include "protocol/engine.h"
#include "setup/address_policy.h"
#include "setup/setup_field_info.h"
#include "setup/setup_fields.h"
#include "setup/setup_shown.h"

namespace lumetra::api {
namespace {

using nlohmann::json;
using ojson = nlohmann::ordered_json;  // the record's fields keep the setup page's order

constexpr char kKindKey[] = "kind";

// A field of the request as it was checked before the device was asked anything.
struct GivenField {
  std::string key;
  // Kept as sent beside the text form, because SameValue compares the JSON first and converts only
  // when that differs.
  json value;
  // CheckedFields fills this in for read-only fields too, but it is parsed and sent only for
  // settable ones.
  std::string assignment;      // KEY=VALUE for the setup fields' check (settable fields)
  bool readOnly = false;       // taken only when it equals the device's value
  std::string outsideOffered;  // set: a value a device may report but the page does not offer;
                               // taken only when it equals the device's value
};

std::vector<ShownField> FieldShapes(DeviceFamily family) {
  // Default-made records serve for their keys and value types alone; the values in them mean
  // nothing here.
  return family == DeviceFamily::kTx ? ShownFields(TxSetupInfo{}) : ShownFields(RxSetupInfo{});
}

// The pointer aims into `shapes`, so the vector has to outlive its use.
const ShownField* ShapeOf(const std::vector<ShownField>& shapes, std::string_view key) {
  const auto it =
      std::find_if(shapes.begin(), shapes.end(), [&](const ShownField& f) { return f.key == key; });
  return it == shapes.end() ? nullptr : &*it;
}

// The value as the setup fields' check reads it, when it has the type the record gives the
// field: a whole number, a boolean, or text.
std::optional<std::string> ValueText(const ShownField& shape, const json& value) {
  // The JSON parser stores whole numbers from 0 up as unsigned, so 5 passes while -5, 5.0 and "5"
  // give nullopt.
  if (std::holds_alternative<int64_t>(shape.value)) {
    if (value.is_number_unsigned()) return std::to_string(value.get<uint64_t>());
    return std::nullopt;
  }
  if (std::holds_alternative<bool>(shape.value)) {
    if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
    return std::nullopt;
  }
  if (value.is_string()) return value.get<std::string>();
  return std::nullopt;
}

const char* TypeWord(const ShownField& shape) {
  if (std::holds_alternative<int64_t>(shape.value)) return "a whole number";
  if (std::holds_alternative<bool>(shape.value)) return "true or false";
  return "text";
}

ApiReply FieldRefusal(std::string_view code, const std::string& key, std::string message) {
  ApiReply reply = ErrorReply(kHttpBadRequest, code, std::move(message));
  reply.body["field"] = key;
  return reply;
}

// The parser's message without the assignment it quotes first ("\"k=v\": k must be ...").
std::string CheckMessage(const std::string& error) {
  // In "k=v": k must be 1, with its quotes, the mark is found at index 4, and skipping its three
  // characters leaves "k must be 1". An error without the mark is kept whole.
  const size_t cut = error.find("\": ");
  return cut == std::string::npos ? error : error.substr(cut + 3);
}

// Runs one assignment through the setup parser and gives its single value. A result with no item
// or several counts as failure, and `error` is then set if the caller passed one. `range` chooses
// between the values the page offers and the wider set a device may report.
std::optional<FieldValue> Parsed(DeviceFamily family, const std::string& assignment,
                                 ValueRange range, std::string* error = nullptr) {
  std::string why;
  const auto change = ParseSetupAssignments(family, {assignment}, &why, range);
  if (!change || change->items.size() != 1) {
    if (error) *error = CheckMessage(why);
    return std::nullopt;
  }
  return change->items.front().second;
}

// Whether the given value is the device's: the same JSON, or the same setting once both are
// read as a device may report them (an address written otherwise, a flag as nonzero).
bool SameValue(DeviceFamily family, const ShownField& shape, const std::string& key,
               const json& given, const json& current) {
  if (given == current) return true;
  // These keys are not settable, so there is no parsed form to fall back on and only equal JSON
  // counts as the same.
  if (ReadOnlySetupKey(key) || key == kKindKey) return false;
  const auto a = ValueText(shape, given), b = ValueText(shape, current);
  if (!a || !b) return false;
  // The device range is used for both sides, since the current value may be one the page does not
  // offer; with the narrower range it would fail to parse and look changed.
  const auto x = Parsed(family, key + "=" + *a, ValueRange::kDevice);
  const auto y = Parsed(family, key + "=" + *b, ValueRange::kDevice);
  return x && y && *x == *y;
}

// Checks the body's fields for the device's family; nullopt with the refusal in `error`.
std::optional<std::vector<GivenField>> CheckedFields(DeviceFamily family, const json& body,
                                                     ApiReply& error) {
  const char* kind = family == DeviceFamily::kTx ? "tx" : "rx";
  const std::vector<ShownField> shapes = FieldShapes(family);
  if (body.empty()) {
    error = ErrorReply(kHttpBadRequest, "nothing_to_change",
                       "no setup field given: the body names fields as GET .../setup gives them");
    return std::nullopt;
  }
  std::vector<GivenField> fields;
  // The body's keys come in sorted order, not in the order sent, so with several bad fields the
  // refusal names the first by key.
  for (const auto& [key, value] : body.items()) {
    const ShownField* shape = ShapeOf(shapes, key);
    if (!shape) {
      // Looks the key up among the other family's fields, only to word the refusal: a receiver's
      // field sent to a transmitter is told apart from a misspelt one.
      const bool otherFamily =
          ShapeOf(FieldShapes(family == DeviceFamily::kTx ? DeviceFamily::kRx : DeviceFamily::kTx),
                  key) != nullptr;
      error = FieldRefusal("unknown_field", key,
                           otherFamily ? QuotedEcho(key) + " is not a setup field of a " + kind
                                       : "unknown setup field " + QuotedEcho(key));
      return std::nullopt;
    }
    // null, arrays and objects have no text form for any field, so they end here as bad_value.
    const auto text = ValueText(*shape, value);
    if (!text) {
      error = FieldRefusal("bad_value", key, QuotedEcho(key) + " must be " + TypeWord(*shape));
      return std::nullopt;
    }
    GivenField f{key, value, key + "=" + *text, false, {}};
    if (key == kKindKey) {
      if (*text != kind) {
        error = FieldRefusal("bad_value", key,
                             std::string("the device is a ") + kind + "; its kind does not change");
        return std::nullopt;
      }
      f.readOnly = true;
    } else if (ReadOnlySetupKey(key)) {
      // Not parsed or refused yet: whether the value is allowed depends on the device's own, which
      // is known only once the job has read the record.
      f.readOnly = true;
    } else {
      std::string why;
      // Two tries: a value the page offers passes outright, and one that only a device may report
      // is kept with the first try's message. PatchDeviceSetup gives that message if the value
      // turns out to be a change.
      if (!Parsed(family, f.assignment, ValueRange::kOffered, &why)) {
        // A value a device may report (sent back as GET gave it) passes while it is unchanged.
        if (!Parsed(family, f.assignment, ValueRange::kDevice)) {
          error = FieldRefusal("bad_value", key, why);
          return std::nullopt;
        }
        f.outsideOffered = why;
      }
    }
    fields.push_back(std::move(f));
  }
  return fields;
}

ojson RecordJson(const operations::SetupRead& read) {
  return read.Ok() ? ShowJsonObject(ShownFields(read.record)) : ojson(nullptr);
}

// The name, channel and hardware address of the record read again, for the lists (a new
// hardware address is another device there: the old one is gone, the new one appeared).
void ListRecord(DeviceService& service, const MacAddress& mac, const operations::SetupRead& read) {
  // After a failed read there is no record to take values from, so the lists stay as they are.
  if (!read.Ok()) return;
  std::visit(
      [&](const auto& record) {
        PublishDeviceEdit(service, mac, [&](DeviceInfo& d) {
          std::copy(record.deviceName.begin(), record.deviceName.end(), d.name);
          d.groupId = record.groupId;
          // A record with an all-zero hardware address leaves the listed one in place, so the
          // entry keeps its identity.
          if (record.macAddress != MacAddress{}) {
            std::copy(record.macAddress.begin(), record.macAddress.end(), d.macAddress);
          }
        });
      },
      read.record);
}

}  // namespace

ApiReply OrderedReply(int status, const ojson& body) {
  ApiReply reply;
  reply.status = status;
  // The text is made here so that the insertion order of `body` is what goes out. With `replace`,
  // bytes that are not valid UTF-8, as a device name may hold, become U+FFFD; the default handler
  // would throw.
  reply.text = std::make_shared<const std::string>(
      body.dump(-1, ' ', false, ojson::error_handler_t::replace));
  return reply;
}

ojson SetupFieldsJson(DeviceFamily family) {
  // Indexed by the numeric value of info.type, so the order here must follow that enum.
  static constexpr const char* kTypes[] = {"integer", "boolean", "text"};
  ojson list = ojson::array();
  for (const SetupFieldInfo& info : SetupFieldInfos(family)) {
    ojson f = {{"name", info.key},
               {"label", info.label},
               {"type", kTypes[static_cast<int>(info.type)]},
               {"readOnly", info.readOnly}};
    // From here on a key is added only when the field has such a property; a client must take a
    // missing key as "does not apply".
    if (!info.format.empty()) f["format"] = info.format;
    if (!info.choices.empty()) {
      f["choices"] = ojson::array();
      for (const FieldChoice& c : info.choices) {
        f["choices"].push_back({{"value", c.value}, {"text", c.text}});
      }
    }
    if (info.limit) {
      f["min"] = info.limit->min;
      f["max"] = info.limit->max;
    }
    if (info.maxBytes) f["maxBytes"] = *info.maxBytes;
    if (!info.unit.empty()) f["unit"] = info.unit;
    list.push_back(std::move(f));
  }
  return list;
}

ApiReply PatchDeviceSetup(DeviceService& service, std::string_view text, const json& body,
                          bool force) {
  const auto snapshot = service.Snapshot();
  const ListedLookup found = Listed(*snapshot, text);
  if (!found.mac) return found.error;
  const auto& mac = found.mac;
  const DeviceInfo* device = found.device;
  // Any kind other than kKindTx is handled as a receiver.
  const DeviceFamily family = device->kind == kKindTx ? DeviceFamily::kTx : DeviceFamily::kRx;
  ApiReply error;
  auto checked = CheckedFields(family, body, error);
  if (!checked) return error;
  const Ipv4 ip = device->Ip();
  // The job gets copies of the address, family and checked fields, not `device`, which belongs to
  // the lookup above. Only `service` is held by reference and must outlive the job.
  return service.RunDeviceJob(
      [&service, family, ip, mac = *mac, force, given = std::move(*checked)]() -> ApiReply {
        const std::string where = DevicePlace(mac, ip);
        ojson answer = {{"mac", FormatMac(mac)},
                        {"kind", family == DeviceFamily::kTx ? "tx" : "rx"},
                        {"fields", ojson::object()},
                        {"setup", nullptr}};
        // Each field starts as "not sent" and moves to "unchanged", "sent" or "failed", so a
        // return at any point below reports truthfully how far the work got.
        for (const GivenField& f : given) answer["fields"][f.key] = "not sent";
        // Takes status, error and code from the common failure reply but puts them in `answer`, so
        // the client still sees the state of each field.
        const auto failed = [&](std::string_view what) {
          const ApiReply reply = DeviceRequestFailure(what, where);
          answer["error"] = reply.body["error"];
          answer["code"] = reply.body["code"];
          return OrderedReply(reply.status, answer);
        };
        const auto fieldIs = [&](const std::string& key, const char* state) {
          return answer["fields"][key] == state;
        };

        const operations::SetupRead read = operations::ReadSetup(family, ip);
        if (!read.Ok()) return failed(read.outcome.firstFailed);
        answer["setup"] = RecordJson(read);
        const std::vector<ShownField> shapes = FieldShapes(family);
        std::vector<std::string> assignments;
        for (const GivenField& f : given) {
          // Compared with the record just read, not with the lists, which may be older. Nothing is
          // sent inside this loop, so a refusal for a later field leaves the device untouched.
          if (SameValue(family, *ShapeOf(shapes, f.key), f.key, f.value,
                        json(answer["setup"][f.key]))) {
            answer["fields"][f.key] = "unchanged";
            continue;
          }
          if (f.readOnly) {
            return FieldRefusal("bad_value", f.key,
                                QuotedEcho(f.key) + " is read-only; nothing was sent");
          }
          if (!f.outsideOffered.empty()) return FieldRefusal("bad_value", f.key, f.outsideOffered);
          assignments.push_back(f.assignment);
        }
        // When every given field already holds its value, the answer is 200 without a write, so
        // repeating a request does no harm.
        if (assignments.empty()) return OrderedReply(kHttpOk, answer);
        std::string why;
        const auto change = ParseSetupAssignments(family, assignments, &why);
        if (!change) return ErrorReply(kHttpBadRequest, "bad_value", why);  // checked above

        // The address record and hardware address pass the address policy first.
        const operations::SetupUpdateOutcome update =
            operations::UpdateSetup(family, ip, *change, force, ScannedDevices);
        if (update.readFailed) return failed(*update.result.failedRequest);
        if (const auto& refusal = update.refused) {
          return AddressRefusalReply(*refusal);
        }
        const operations::ApplyResult& result = update.result;
        // Taken before the record is read again, because that read makes requests of its own and
        // would replace the last result.
        const bool silent = result.failedRequest && LastRequestResult() == kResultNoReply;
        // If the first of three requests is taken and the second refused, their fields become
        // "sent" and "failed", and those of the third stay "not sent".
        for (const operations::AppliedRequest& a : result.applied) {
          for (const std::string& key : a.fields) answer["fields"][key] = "sent";
        }
        for (const std::string& key : result.failedFields) answer["fields"][key] = "failed";

        // What the device holds now (a silent one is not asked again): a field it took but
        // does not hold failed.
        bool confirmed = false;
        if (!silent) {
          const operations::SetupRead again = operations::ReadSetup(family, ip);
          answer["setup"] = RecordJson(again);
          // When this read fails, the fields stay "sent" but nothing confirms them, so the answer
          // becomes an error further down.
          confirmed = again.Ok();
          for (const GivenField& f : given) {
            // Only fields marked "sent" are compared; those that failed or were not reached keep
            // their state.
            if (!again.Ok() || !fieldIs(f.key, "sent")) continue;
            if (!SameValue(family, *ShapeOf(shapes, f.key), f.key, f.value,
                           json(answer["setup"][f.key]))) {
              answer["fields"][f.key] = "failed";
              confirmed = false;
            }
          }
          ListRecord(service, mac, again);
        } else {
          // The record read at the start may no longer be true after a partial write, so it is
          // withdrawn rather than shown as current.
          answer["setup"] = nullptr;
        }
        // Both are needed: a refused request gives 502 even when the fields sent before it are
        // confirmed.
        if (!result.failedRequest && confirmed) return OrderedReply(kHttpOk, answer);
        if (silent) {
          answer["error"] = "no answer to " + *result.failedRequest + " from " + where +
                            "; the fields after it were not sent (see \"fields\")";
          answer["code"] = "device_silent";
          return OrderedReply(kHttpGatewayTimeout, answer);
        }
        // The refused request is named first if there is one; otherwise a null record means the
        // second read failed, and a present one means a value did not hold.
        answer["error"] =
            result.failedRequest
                ? *result.failedRequest + " was refused by " + where +
                      "; the fields after it were not sent (see \"fields\")"
                : std::string(answer["setup"].is_null()
                                  ? "the record could not be read again to confirm the values"
                                  : "the device does not hold some of the values sent") +
                      " (see \"fields\")";
        answer["code"] = "setup_failed";
        return OrderedReply(kHttpBadGateway, answer);
      },
      DeviceQueue::Fit::kAlone);
}

}  // namespace lumetra::api
