// The registry's order. Each position in turn takes every later record that must come before
// it, one after the other, in place of the record it held; equal records are never swapped.
// The result is sorted by key, and where several different records share a key, their order
// is whatever those swaps leave: that order is part of the result too.
//
// When no key is shared by two different records, every sort by key gives that same list, so
// an ordinary sort makes it. Otherwise the swaps are made as before, on the keys and positions
// alone rather than on whole records.
#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

#include "discovery/registry.h"

namespace lumetra {
namespace {

uint64_t IpKey(const DeviceInfo& d) {
  return uint64_t{d.ipAddress[0]} << 24 | uint64_t{d.ipAddress[1]} << 16 |
         uint64_t{d.ipAddress[2]} << 8 | uint64_t{d.ipAddress[3]};
}

// Transmitters sort by group, then address; every other kind by device id, group, address.
// A record must move behind another exactly when its key is greater.
uint64_t SortKey(const DeviceInfo& d, bool tx) {
  if (tx) return uint64_t{d.groupId} << 32 | IpKey(d);
  return uint64_t{d.deviceId} << 48 | uint64_t{d.groupId} << 32 | IpKey(d);
}

// The pairwise swaps on keys, carrying each key's record index along.
void SwapPasses(std::vector<uint64_t>& keys, std::vector<size_t>& order) {
  for (size_t i = 0; i < keys.size(); ++i) {
    uint64_t key = keys[i];
    size_t index = order[i];
    for (size_t j = i + 1; j < keys.size(); ++j) {
      if (key > keys[j]) {
        std::swap(key, keys[j]);
        std::swap(index, order[j]);
      }
    }
    keys[i] = key;
    order[i] = index;
  }
}

// The same swaps for a list whose comparison depends on each earlier record's own kind.
void MixedPasses(std::vector<DeviceInfo>& v) {
  for (size_t i = 0; i < v.size(); ++i) {
    for (size_t j = i + 1; j < v.size(); ++j) {
      const bool tx = v[i].kind == kKindTx;
      if (SortKey(v[i], tx) > SortKey(v[j], tx)) std::swap(v[i], v[j]);
    }
  }
}

}  // namespace

void IptvSortDeviceArray(DeviceArray& list) {
  auto& v = list.items;
  if (v.size() < 2) return;
  const bool tx = v.front().kind == kKindTx;
  if (std::any_of(v.begin(), v.end(),
                  [tx](const DeviceInfo& d) { return (d.kind == kKindTx) != tx; })) {
    MixedPasses(v);
    return;
  }
  std::vector<uint64_t> keys(v.size());
  std::transform(v.begin(), v.end(), keys.begin(),
                 [tx](const DeviceInfo& d) { return SortKey(d, tx); });
  std::vector<size_t> order(v.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::sort(order.begin(), order.end(),
            [&keys](size_t a, size_t b) { return keys[a] != keys[b] ? keys[a] < keys[b] : a < b; });
  bool tiesDiffer = false;
  for (size_t k = 1; k < order.size() && !tiesDiffer; ++k) {
    tiesDiffer = keys[order[k]] == keys[order[k - 1]] && !(v[order[k]] == v[order[k - 1]]);
  }
  if (tiesDiffer) {
    std::iota(order.begin(), order.end(), size_t{0});
    SwapPasses(keys, order);
  }
  std::vector<DeviceInfo> sorted;
  sorted.reserve(v.size());
  for (const size_t index : order) sorted.push_back(v[index]);
  v = std::move(sorted);
}

}  // namespace lumetra
