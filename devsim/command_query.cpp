// The device query (254): every device answers with its 52-byte record (reply 255).
#include <algorithm>

#include "devsim/command_parts.h"

namespace lumetra::devsim {
namespace {

constexpr size_t kRecordLength = 52;

// Appends the fields in wire order; their sizes are added up by the assertion in HandleQuery,
// which has to change along with them. The faults can alter the name, the kind and the length.
std::vector<uint8_t> QueryRecord(const DeviceState& s, const DeviceFaults& faults,
                                 int queryNumber) {
  std::string name = s.name;
  if (faults.nameChangesEachQuery) name += " (" + std::to_string(queryNumber) + ")";
  std::vector<uint8_t> r = TextField(name, kNameFieldLength);
  r.insert(r.end(), s.address.begin(), s.address.end());
  const auto port = U16(s.port);
  r.insert(r.end(), port.begin(), port.end());
  const auto group = U16(s.groupId);
  r.insert(r.end(), group.begin(), group.end());
  // A negative reportedKind means the true kind.
  r.push_back(faults.reportedKind >= 0 ? static_cast<uint8_t>(faults.reportedKind) : s.kind);
  r.push_back(s.info1);
  r.push_back(s.info2);
  r.push_back(s.info3);
  r.insert(r.end(), s.mac.begin(), s.mac.end());
  r.push_back(static_cast<uint8_t>(s.deviceId));
  r.push_back(0);
  // A length of 40 cuts the last 12 bytes off, one of 60 adds 8 zeros. The clamp keeps a negative
  // number from becoming a huge size_t.
  const int wanted = std::clamp(faults.queryReplyLength, 0, kMaxItemValue);
  r.resize(static_cast<size_t>(wanted), 0);
  return r;
}

}  // namespace

bool HandleQuery(CommandContext& ctx, const RequestItem& request,
                 std::optional<ReplyItem>& answer) {
  if (request.commandId != kQueryCommand) return false;
  static_assert(kNameFieldLength + 4 + 2 + 2 + 1 + 3 + 6 + 1 + 1 == kRecordLength);
  // Raised before the record is built, so the first query is number 1.
  const int number = ++ctx.state.queriesAnswered;
  answer = Plain(request, QueryRecord(ctx.state, ctx.faults, number));
  return true;
}

}  // namespace lumetra::devsim
