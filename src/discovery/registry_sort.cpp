// The registry's order. Each position in turn takes the first record after it that must come
// before it, and again from there, until none is left; the record it held moves to the place
// of the one taken. Records with equal keys are never swapped with each other, so how such
// records end up depends on every swap before: the order of ties is part of the result.
//
// The walk below makes exactly those swaps, but finds each next record to take with a tree of
// key minima instead of comparing against every later record: a pass costs one step per swap
// rather than one per later record. Lists whose swaps run far beyond the usual (say, a list in
// reverse order) finish with the plain comparisons, from the very state reached so far.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "discovery/registry.h"

namespace lumetra {
namespace {

constexpr size_t kNone = std::numeric_limits<size_t>::max();

uint64_t IpKey(const DeviceInfo& d) {
  return uint64_t{d.ipAddress[0]} << 24 | uint64_t{d.ipAddress[1]} << 16 |
         uint64_t{d.ipAddress[2]} << 8 | uint64_t{d.ipAddress[3]};
}

// Transmitters sort by group, then address; every other kind by device id, group, address.
// `a` must move behind `b` exactly when its key is greater.
uint64_t SortKey(const DeviceInfo& d, bool tx) {
  if (tx) return uint64_t{d.groupId} << 32 | IpKey(d);
  return uint64_t{d.deviceId} << 48 | uint64_t{d.groupId} << 32 | IpKey(d);
}

// Minimum key over ranges of positions, and the first position from a given one whose key is
// below a bound.
class MinTree {
 public:
  explicit MinTree(const std::vector<uint64_t>& keys) {
    while (size_ < keys.size()) size_ *= 2;
    node_.assign(2 * size_, std::numeric_limits<uint64_t>::max());
    std::copy(keys.begin(), keys.end(), node_.begin() + static_cast<std::ptrdiff_t>(size_));
    for (size_t n = size_ - 1; n >= 1; --n) node_[n] = std::min(node_[2 * n], node_[2 * n + 1]);
  }

  void Set(size_t position, uint64_t key) {
    size_t n = position + size_;
    node_[n] = key;
    for (n /= 2; n >= 1; n /= 2) node_[n] = std::min(node_[2 * n], node_[2 * n + 1]);
  }

  size_t FirstBelow(size_t from, uint64_t bound) const { return Find(1, 0, size_, from, bound); }

 private:
  size_t Find(size_t n, size_t lo, size_t hi, size_t from, uint64_t bound) const {
    if (hi <= from || node_[n] >= bound) return kNone;
    if (hi - lo == 1) return lo;
    const size_t mid = lo + (hi - lo) / 2;
    const size_t left = Find(2 * n, lo, mid, from, bound);
    return left != kNone ? left : Find(2 * n + 1, mid, hi, from, bound);
  }

  size_t size_ = 1;
  std::vector<uint64_t> node_;
};

// The plain passes, from position `i` with its later records compared from `j` on.
void PlainPasses(std::vector<DeviceInfo>& v, std::vector<uint64_t>& keys, size_t i, size_t j) {
  for (; i < v.size(); ++i, j = i + 1) {
    for (; j < v.size(); ++j) {
      if (keys[i] > keys[j]) {
        std::swap(v[i], v[j]);
        std::swap(keys[i], keys[j]);
      }
    }
  }
}

// The same passes for a list whose comparison depends on each earlier record's own kind.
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
  MinTree tree(keys);
  // A list in random order takes about n * ln(n) swaps; many more and the plain passes win.
  const double n = static_cast<double>(v.size());
  size_t budget = static_cast<size_t>(4 * n * (std::log2(n) + 1));
  for (size_t i = 0; i < v.size(); ++i) {
    for (size_t j = tree.FirstBelow(i + 1, keys[i]); j != kNone;
         j = tree.FirstBelow(j + 1, keys[i])) {
      std::swap(v[i], v[j]);
      std::swap(keys[i], keys[j]);
      tree.Set(i, keys[i]);
      tree.Set(j, keys[j]);
      if (--budget == 0) {
        PlainPasses(v, keys, i, j + 1);
        return;
      }
    }
  }
}

}  // namespace lumetra
