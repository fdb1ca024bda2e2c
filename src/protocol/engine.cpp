#include "protocol/engine.h"

#include <chrono>
#include <mutex>

#include "link/link.h"
#include "link/log.h"
#include "link/packet_io.h"

namespace lumetra {
namespace {

constexpr int kReceiveAttempts = 2;

thread_local int tLastRequestResult = kResultNone;
thread_local std::function<void(const CommandSet&)>* tForeignReplies = nullptr;

// The UDP datagrams already waiting, each a whole reply, handed to the thread's taker; the
// others dropped as DiscardPendingReplies drops them.
void HandPendingReplies() {
  uint8_t buffer[kReceiveBufferSize];
  for (;;) {
    const int n =
        DataReadUntil(false, buffer, sizeof buffer, nullptr, std::chrono::steady_clock::now());
    if (n <= 0) break;
    ResetReplyAssembly(false);
    CommandSet item;
    if (AssembleReply(false, buffer, n, 0, item, nullptr) == 1 && item.status == kStatusComplete) {
      (*tForeignReplies)(item);
    }
  }
  ResetReplyAssembly(false);
}

void ClearReply(CommandSet& reply) {
  reply = CommandSet{};
}

int Exchange(const Ipv4& target, const CommandSet& request, CommandSet& reply, int32_t expectedId,
             bool tcp) {
  int result = -1;
  tLastRequestResult = kResultNone;
  std::lock_guard lock(DataIo());
  CommandStream stream;
  if (EncodeCommandSet(request, stream) != 0) return result;
  // A reply left over from an earlier request (a device answering twice, or late) would
  // otherwise be taken as this request's answer when it carries the same identifier.
  if (!tcp && tForeignReplies != nullptr) {
    HandPendingReplies();
  } else {
    DiscardPendingReplies(tcp);
  }
  DataWrite(target, tcp, stream.data.data(), stream.length);
  FreeCommandStream(stream);

  // A TCP reply is accepted only from the device the request went to.
  const Ipv4 peer = DataWriteDestination(target, tcp);
  int check;
  for (;;) {
    ReceiveReply(reply, tcp, tcp ? &peer : nullptr);
    check = CheckReply(reply, expectedId);
    if (check != kResultOtherItem) break;
    if (!tcp && tForeignReplies != nullptr && reply.status == kStatusComplete) {
      (*tForeignReplies)(reply);
    }
    ClearReply(reply);
  }
  tLastRequestResult = check;
  if (check != kResultOk) {
    LogLine("command result: %d\n", check);
    reply.value.clear();
    reply.hasValue = false;
  } else {
    result = 0;
  }
  return result;
}

}  // namespace

int CheckReply(const CommandSet& reply, int32_t expectedId) {
  switch (reply.commandId) {
    case kNoReply:
      return kResultNoReply;
    case kDeviceError:
      return kResultDeviceError;
    case kHeaderError:
      return kResultHeaderError;
    default:
      return reply.commandId == expectedId ? kResultOk : kResultOtherItem;
  }
}

void ReceiveReply(CommandSet& reply, bool tcp, const Ipv4* expectedTcpPeer) {
  uint8_t buffer[kReceiveBufferSize];
  const ReplyTiming timing = CurrentReplyTiming();
  int counter = kReceiveAttempts + 1;
  int emptyAttempts = 0;
  for (;;) {
    if (--counter == 0) break;
    // A stray or unusable packet is skipped within the attempt's wait (one second by default);
    // only a wait that sees nothing usable counts as an empty attempt.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(timing.waitMs);
    const int n = DataReadUntil(tcp, buffer, sizeof buffer, expectedTcpPeer, deadline);
    if (n != 0) {
      if (AssembleReply(tcp, buffer, n, emptyAttempts * timing.attemptPauseMs, reply, nullptr) ==
          1) {
        break;
      }
      emptyAttempts = 0;
    } else {
      ++emptyAttempts;
    }
    PauseMs(timing.attemptPauseMs);
  }
  if (counter == 0) reply.commandId = kNoReply;
  ResetReplyAssembly(tcp);
}

ForeignReplyScope::ForeignReplyScope(std::function<void(const CommandSet&)> taker)
    : previous_(tForeignReplies), taker_(std::move(taker)) {
  tForeignReplies = &taker_;
}

ForeignReplyScope::~ForeignReplyScope() {
  tForeignReplies = previous_;
}

int LastRequestResult() {
  return tLastRequestResult;
}

void ClearLastRequestResult() {
  tLastRequestResult = kResultNone;
}

int SendCommand(const Ipv4& device, const CommandSet& request, CommandSet& reply,
                int32_t expectedId) {
  return Exchange(device, request, reply, expectedId, true);
}

int SendBroadcastCommand(const Ipv4& target, const CommandSet& request, CommandSet& reply,
                         int32_t expectedId, bool tcp) {
  return Exchange(target, request, reply, expectedId, tcp);
}

}  // namespace lumetra
