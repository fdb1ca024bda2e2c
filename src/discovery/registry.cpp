#include "discovery/registry.h"

#include <new>
#include <string>
#include <unordered_map>
#include <utility>

#include "link/log.h"

namespace lumetra {
namespace {

// How many of each record a list holds, by the record's bytes: the duplicate check of a new
// record costs the same however long the list is.
using RecordCounts = std::unordered_map<std::string, int>;

// The raw bytes can serve as a key because DeviceInfo has no gaps, so equal records have equal
// bytes.
std::string RecordKey(const DeviceInfo& record) {
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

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
RecordCounts& Counts(int tx) {
  static RecordCounts txCounts, rxCounts;
  return tx ? txCounts : rxCounts;
}

// Keeps Counts(tx) in step when a record of the list is overwritten.
void Replace(int tx, DeviceInfo& entry, const DeviceInfo& record) {
  // Updates can make two entries identical, which is why records are counted: at a count of 2,
  // overwriting one leaves 1 and the other is still known. The old key must be taken before entry
  // changes. The caller holds the lock.
  RecordCounts& counts = Counts(tx);
  const auto old = counts.find(RecordKey(entry));
  if (old != counts.end() && --old->second == 0) counts.erase(old);
  entry = record;
  ++counts[RecordKey(entry)];
}

// Whether a list has logged that it is full since it was last emptied.
bool& FullLogged(int tx) {
  static bool txLogged = false, rxLogged = false;
  return tx ? txLogged : rxLogged;
}

void Clear(int tx) {
  IptvFreeDeviceArray(List(tx));
  FullLogged(tx) = false;
  RecordCounts().swap(Counts(tx));
}

}  // namespace

std::mutex& DeviceInfoDbMutex() {
  static std::mutex registryLock;
  return registryLock;
}

// The first call constructs the mutex; the lists are created when first used.
void IptvCreateDeviceInfoDb() {
  (void)DeviceInfoDbMutex();
}

bool IptvAddDeviceInfo(const CommandSet& reply) {
  DeviceInfo record;
  if (!DecodeQueryReply(reply.value, reply.valueLength, record)) {
    LogLine("query reply of %d bytes is too short, skipped\n", reply.valueLength);
    return false;
  }
  std::lock_guard lock(DeviceInfoDbMutex());
  if (record.kind != kKindRx && record.kind != kKindTx) return false;
  const int tx = record.kind == kKindTx;
  DeviceArray& list = List(tx);
  RecordCounts& counts = Counts(tx);
  const std::string key = RecordKey(record);
  // Duplicates are judged by the whole record: a known device that answers with a new name or
  // group ID is added as a further entry.
  if (counts.contains(key)) return false;
  if (list.items.size() >= kRegistryCapacity) {
    // Logged once when the list fills, not for every answer after it.
    if (!std::exchange(FullLogged(tx), true)) {
      LogLine("device registry full at %zu %s devices, further devices not added\n",
              kRegistryCapacity, tx ? "Tx" : "Rx");
    }
    return false;
  }
  try {
    list.items.push_back(record);
    counts.emplace(key, 1);
  } catch (const std::bad_alloc&) {
    // entryCount still has the old size here, so a longer list means that push_back worked and
    // emplace failed; the record is taken out again to match the counts.
    if (list.items.size() > static_cast<size_t>(list.entryCount)) list.items.pop_back();
    LogLine("device registry full, device not added\n");
    return false;
  }
  list.entryCount = static_cast<int>(list.items.size());
  return true;
}

// Copies under the lock, so the caller can walk its copy without holding it.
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
  Clear(tx);
}

void IptvUpdateDeviceInfo(int tx, int index, const DeviceInfo* record) {
  if (record == nullptr) return;
  std::lock_guard lock(DeviceInfoDbMutex());
  DeviceArray& list = List(tx);
  if (index < 0 || index >= list.entryCount) return;
  LogLine("IptvUpdateDeviceInfo tx:%d, index:%d \n", tx, index);
  Replace(tx, list.items[static_cast<size_t>(index)], *record);
}

int IptvUpdateDeviceInfoByMac(int tx, const DeviceInfo* record) {
  if (record == nullptr) return -1;
  return IptvUpdateDeviceInfoByMac(tx, record->Mac(), record);
}

int IptvUpdateDeviceInfoByMac(int tx, const MacAddress& mac, const DeviceInfo* record) {
  if (record == nullptr) return -1;
  std::lock_guard lock(DeviceInfoDbMutex());
  DeviceArray& list = List(tx);
  for (int index = 0; index < list.entryCount; ++index) {
    DeviceInfo& entry = list.items[static_cast<size_t>(index)];
    if (entry.Mac() != mac) continue;
    LogLine("IptvUpdateDeviceInfo tx:%d, index:%d \n", tx, index);
    Replace(tx, entry, *record);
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
    // The change is made in a copy because Replace needs the entry's old bytes to find its count.
    DeviceInfo changed = entry;
    changed.groupId = groupId;
    Replace(tx, entry, changed);
    if (first < 0) first = index;
  }
  return first;
}

void SortRegistryLists() {
  std::lock_guard lock(DeviceInfoDbMutex());
  // The counts go by content and not by position, so they need no update, but indexes obtained
  // earlier may now point to other devices.
  IptvSortDeviceArray(tTxArray());
  IptvSortDeviceArray(tRxArray());
}

void ResetRegistryForTests() {
  std::lock_guard lock(DeviceInfoDbMutex());
  Clear(1);
  Clear(0);
}

bool RegistryHoldsMac(const MacAddress& mac) {
  std::lock_guard lock(DeviceInfoDbMutex());
  for (const int tx : {1, 0}) {
    for (const DeviceInfo& d : List(tx).items) {
      if (d.Mac() == mac) return true;
    }
  }
  return false;
}

}  // namespace lumetra
