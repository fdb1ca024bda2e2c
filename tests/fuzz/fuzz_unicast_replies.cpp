// Every reader of a unicast (and broadcast) reply value: the block list, the blob, and the data
// layouts the getters read (the setup records are filled from these), each run on the same
// hostile value.
#include <algorithm>
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "discovery/device_text.h"
#include "discovery/utf8_text.h"
#include "fuzz_support.h"
#include "protocol/codec.h"
#include "protocol/command_request.h"
#include "protocol/command_types.h"
#include "protocol/unicast_common.h"
#include "protocol/unicast_tx.h"

using namespace lumetra;
using fuzz::Require;

namespace {

// The layouts the getters read: where the data starts and how many bytes they take.
struct Layout {
  ReplyForm form;
  size_t size;
};
constexpr Layout kLayouts[] = {
    {ReplyForm::kPlain, 1},           // streaming mode, information display
    {ReplyForm::kPlain, 4},           // Rx: address of its transmitter
    {ReplyForm::kPlain, 12},          // parameter 41
    {ReplyForm::kPlain, 16},          // parameter 45
    {ReplyForm::kPlain, 32},          // names, Rx firmware version
    {ReplyForm::kPlain, 64},          // Tx and encoder firmware versions
    {ReplyForm::kStatusSkipped, 1},   // flags, modes, device identifier
    {ReplyForm::kStatusSkipped, 2},   // group, bitrates, downscale
    {ReplyForm::kStatusSkipped, 4},   // baud rate
    {ReplyForm::kStatusSkipped, 6},   // hardware address
    {ReplyForm::kStatusChecked, 12},  // address record (unicast and broadcast)
};

void CheckLayout(std::span<const uint8_t> value, const Layout& layout) {
  constexpr uint8_t kUntouched = 0xA5;
  std::array<uint8_t, 64> out;
  out.fill(kUntouched);
  const std::span<uint8_t> field(out.data(), layout.size);
  const size_t offset = layout.form == ReplyForm::kPlain ? 0 : 1;
  const bool fits = value.size() >= offset + layout.size &&
                    (layout.form != ReplyForm::kStatusChecked || value[0] == 0);
  const int r = ReadReplyData(value, layout.form, field);
  Require((r == 0) == fits, "read exactly when the layout is there");
  if (r != 0) {
    Require(std::all_of(out.begin(), out.end(), [](uint8_t b) { return b == kUntouched; }),
            "a failed read leaves the output untouched");
    return;
  }
  Require(std::equal(field.begin(), field.end(), value.begin() + static_cast<long>(offset)),
          "the data bytes are copied");
  Require(std::all_of(out.begin() + static_cast<long>(layout.size), out.end(),
                      [](uint8_t b) { return b == kUntouched; }),
          "nothing written past the field");
  if (layout.size == kIpSetupSize) {
    const IpSetup setup = IpSetupFromBytes(field.data());
    std::array<uint8_t, kIpSetupSize> back = IpSetupBytes(setup);
    Require(std::equal(back.begin(), back.end(), field.begin()), "address record round trip");
  }
  if (layout.size % kDeviceNameSize == 0) {
    for (size_t at = 0; at < layout.size; at += kDeviceNameSize) {
      const std::string shown = DeviceText::FromField(field.subspan(at, kDeviceNameSize)).Display();
      Require(IsValidUtf8(shown), "a text field shows as well-formed UTF-8");
      Require(DisplayText(shown) == shown, "a shown text field holds nothing to replace");
    }
  }
}

void CheckBlockList(std::span<const uint8_t> value) {
  TxBlockList list;
  list.extraCount = -7;
  const int r = ReadTxBlockList(value, list);
  if (r != 0) {
    Require(list.extraCount == -7, "a failed block list read keeps the count");
    return;
  }
  Require(list.extraCount >= 0 && list.extraCount <= kTxMaxExtraBlocks, "at most four extras");
  Require(value.size() >= 6 + kTxBlockSize * static_cast<size_t>(1 + list.extraCount),
          "every block read lies inside the value");
  Require(value[0] == 0 && value[5] != 0, "status 0 and a block count");
}

void CheckBlob(std::span<const uint8_t> value) {
  std::vector<uint8_t> blob(3, 0xEE);
  const int r = ReadBlobReply(value, blob);
  if (r != 0) {
    Require(blob.empty(), "a failed blob read clears the blob");
    return;
  }
  Require(value.size() >= 4, "a length field");
  const uint32_t length = ReadU32(value.data());
  Require(blob.size() == length && value.size() - 4 >= length, "the blob lies inside the value");
  Require(std::equal(blob.begin(), blob.end(), value.begin() + 4), "the blob bytes are copied");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A reply value is at most 65534 bytes (the item's 16-bit length holds the checksum byte too).
  if (size > static_cast<size_t>(kMaxValueLength)) return 0;
  const std::vector<uint8_t> value(data, data + size);  // its own allocation, for ASan
  for (const Layout& layout : kLayouts) CheckLayout(value, layout);
  CheckBlockList(value);
  CheckBlob(value);
  return 0;
}
