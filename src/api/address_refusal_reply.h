// The answer to an address change the address policy refused: the error with the field, the
// value, the rule it broke and whether "force" lets it pass.
#pragma once

#include <string>
#include <string_view>

#include "api/api_reply.h"
#include "setup/address_policy.h"

namespace lumetra::api {

// `after` follows the policy's message ("; nothing was sent").
inline ApiReply AddressRefusalReply(const AddressRefusal& refusal, int status = kHttpBadRequest,
                                    std::string_view code = "address_refused",
                                    std::string_view after = {}) {
  ApiReply reply = ErrorReply(status, code, refusal.Message() + std::string(after));
  reply.body["field"] = refusal.field;
  reply.body["value"] = refusal.value;
  reply.body["rule"] = refusal.rule;
  reply.body["forceable"] = refusal.forceable;
  return reply;
}

}  // namespace lumetra::api
