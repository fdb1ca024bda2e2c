// The device registry: the Tx and Rx lists found by the scan, under `DeviceInfoDbMutex`.
#pragma once

#include <mutex>

#include "discovery/device_info.h"

namespace lumetra {

// The most records a list holds; answers beyond it are dropped (logged once).
inline constexpr size_t kRegistryCapacity = 65536;

std::mutex& DeviceInfoDbMutex();

void IptvCreateDeviceInfoDb();
// Enters one query reply into the registry (exact duplicates are not added, nor records beyond
// kRegistryCapacity); true when it added a record.
bool IptvAddDeviceInfo(const CommandSet& reply);
// Sorts one list in place in the registry's order.
void IptvSortDeviceArray(DeviceArray& list);
// Copies the Tx list (tx = 1) or the Rx list (tx = 0) into `out` (null is ignored).
void IptvGetDeviceArray(int tx, DeviceArray* out);
void IptvFreeDeviceArray(DeviceArray& list);
// Empties a registry list; takes no lock (only while no scan runs).
void IptvClearDeviceArray(int tx);
// Overwrites the record at `index` of a registry list (null record or bad index: nothing).
void IptvUpdateDeviceInfo(int tx, int index, const DeviceInfo* record);
// Overwrites the record of a registry list that has the same hardware address, wherever a
// later scan has put it; returns its index, or -1 (nothing written) when there is none.
int IptvUpdateDeviceInfoByMac(int tx, const DeviceInfo* record);
// The same for the record that has hardware address `mac`, which `record` may change (a device
// given another hardware address).
int IptvUpdateDeviceInfoByMac(int tx, const MacAddress& mac, const DeviceInfo* record);
// Sets the group identifier of every record of a registry list with hardware address `mac`
// (the rest of each record stays as the latest scan left it); returns the first one's index,
// or -1 (nothing written) when there is none.
int IptvUpdateGroupIdByMac(int tx, const MacAddress& mac, uint16_t groupId);

// True when either registry list holds a record with hardware address `mac`.
bool RegistryHoldsMac(const MacAddress& mac);

// Sorts both registry lists under the registry lock.
void SortRegistryLists();

// Empties both lists (tests).
void ResetRegistryForTests();

}  // namespace lumetra
