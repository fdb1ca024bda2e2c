#include "discovery/registry.h"

#include <new>

#include "link/log.h"

namespace lumetra {
namespace {

constexpr size_t kGrowthStep = 16;

DeviceArray& tTxArray() {
  static DeviceArray list;
  return list;
}
DeviceArray& tRxArray() {
  static DeviceArray list;
  return list;
}
DeviceArray& List(int tx) {
  return tx ? tTxArray() : tRxArray();
}

}  // namespace

std::mutex& DeviceInfoDbMutex() {
  static std::mutex registryLock;
  return registryLock;
}

void IptvCreateDeviceInfoDb() {
  (void)DeviceInfoDbMutex();
}

void IptvAddDeviceInfo(const CommandSet& reply) {
  DeviceInfo record;
  if (!DecodeQueryReply(reply.value, reply.valueLength, record)) {
    LogLine("query reply of %d bytes is too short, skipped\n", reply.valueLength);
    return;
  }
  std::lock_guard lock(DeviceInfoDbMutex());
  if (record.kind != kKindRx && record.kind != kKindTx) return;
  DeviceArray& list = List(record.kind == kKindTx);
  for (const DeviceInfo& existing : list.items) {
    if (existing == record) return;
  }
  try {
    if (list.items.size() % kGrowthStep == 0) list.items.reserve(list.items.size() + kGrowthStep);
    list.items.push_back(record);
  } catch (const std::bad_alloc&) {
    LogLine("device registry full, device not added\n");
    return;
  }
  list.entryCount = static_cast<int>(list.items.size());
}

void IptvGetDeviceArray(int tx, DeviceArray* out) {
  if (out == nullptr) return;
  std::lock_guard lock(DeviceInfoDbMutex());
  const DeviceArray& list = List(tx);
  if (!list.items.empty()) out->items = list.items;
  out->entryCount = list.entryCount;
}

void IptvFreeDeviceArray(DeviceArray& list) {
  list.items.clear();
  list.items.shrink_to_fit();
  list.entryCount = 0;
}

void IptvClearDeviceArray(int tx) {
  IptvFreeDeviceArray(List(tx));
}

void IptvUpdateDeviceInfo(int tx, int index, const DeviceInfo* record) {
  if (record == nullptr) return;
  std::lock_guard lock(DeviceInfoDbMutex());
  DeviceArray& list = List(tx);
  if (index < 0 || index >= list.entryCount) return;
  LogLine("IptvUpdateDeviceInfo tx:%d, index:%d \n", tx, index);
  list.items[static_cast<size_t>(index)] = *record;
}

int IptvUpdateDeviceInfoByMac(int tx, const DeviceInfo* record) {
  if (record == nullptr) return -1;
  std::lock_guard lock(DeviceInfoDbMutex());
  DeviceArray& list = List(tx);
  for (int index = 0; index < list.entryCount; ++index) {
    DeviceInfo& entry = list.items[static_cast<size_t>(index)];
    if (entry.Mac() != record->Mac()) continue;
    LogLine("IptvUpdateDeviceInfo tx:%d, index:%d \n", tx, index);
    entry = *record;
    return index;
  }
  return -1;
}

int IptvUpdateGroupIdByMac(int tx, const MacAddress& mac, uint16_t groupId) {
  std::lock_guard lock(DeviceInfoDbMutex());
  DeviceArray& list = List(tx);
  int first = -1;
  for (int index = 0; index < list.entryCount; ++index) {
    DeviceInfo& entry = list.items[static_cast<size_t>(index)];
    if (entry.Mac() != mac) continue;
    LogLine("IptvUpdateDeviceInfo tx:%d, index:%d \n", tx, index);
    entry.groupId = groupId;
    if (first < 0) first = index;
  }
  return first;
}

void SortRegistryLists() {
  std::lock_guard lock(DeviceInfoDbMutex());
  IptvSortDeviceArray(tTxArray());
  IptvSortDeviceArray(tRxArray());
}

void ResetRegistryForTests() {
  std::lock_guard lock(DeviceInfoDbMutex());
  IptvFreeDeviceArray(tTxArray());
  IptvFreeDeviceArray(tRxArray());
}

}  // namespace lumetra
