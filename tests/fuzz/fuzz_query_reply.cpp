// The device query reply reader: reply values of any length (and a stated length that may
// disagree with them) decoded into device records, entered into the registry, sorted, and
// their name fields turned into text, as a scan and the scan page do.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <span>
#include <vector>

#include "discovery/device_info.h"
#include "discovery/device_text.h"
#include "discovery/registry.h"
#include "discovery/utf8_text.h"
#include "fuzz_support.h"

using namespace lumetra;
using fuzz::Require;

namespace {

void CheckList(int tx) {
  DeviceArray list;
  IptvGetDeviceArray(tx, &list);
  Require(list.entryCount == static_cast<int>(list.items.size()), "count matches the records");
  for (const DeviceInfo& d : list.items) {
    Require(d.kind == (tx ? kKindTx : kKindRx), "a record sits in its kind's list");
    const std::string name = d.Name().Display();
    Require(IsValidUtf8(name), "a shown name is well-formed UTF-8");
    Require(DisplayText(name) == name, "a shown name holds nothing an output must replace");
    Require(CodePointCount(name) <= Utf16Length(name), "UTF-16 length covers every code point");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::QuietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  ResetRegistryForTests();
  int replies = 0;
  while (in.remaining_bytes() > 0 && replies++ < 16) {
    CommandSet item;
    item.commandId = kDeviceQueryReplyId;
    item.status = kStatusComplete;
    item.hasValue = true;
    const bool statedLengthDiffers = in.ConsumeBool();
    const int32_t stated = in.ConsumeIntegral<int32_t>();
    item.value = in.ConsumeBytes<uint8_t>(in.ConsumeIntegralInRange<size_t>(0, 64));
    item.valueLength = statedLengthDiffers ? stated : static_cast<int32_t>(item.value.size());

    DeviceInfo record;
    const bool decoded = DecodeQueryReply(item.value, item.valueLength, record);
    Require(decoded == (item.valueLength >= kQueryReplyBytesRead &&
                        item.value.size() >= static_cast<size_t>(kQueryReplyBytesRead)),
            "decoded exactly when the bytes read are there");
    IptvAddDeviceInfo(item);
  }
  SortRegistryLists();
  CheckList(0);
  CheckList(1);
  return 0;
}
