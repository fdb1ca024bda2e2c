#include "discovery/registry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "support/log_capture.h"
#include "support/process_reset.h"

namespace lumetra {
namespace {

DeviceInfo Record(uint8_t kind, uint16_t deviceId, uint16_t groupId, Ipv4 ip,
                  const char* name = "d") {
  DeviceInfo d;
  std::strncpy(d.name, name, sizeof d.name);
  std::copy(ip.begin(), ip.end(), d.ipAddress);
  d.kind = kind;
  d.deviceId = deviceId;
  d.groupId = groupId;
  return d;
}

// A query reply value carrying the record.
CommandSet Reply(const DeviceInfo& d, int length = kQueryReplyLength) {
  CommandSet r;
  r.commandId = kDeviceQueryReplyId;
  r.value.assign(static_cast<size_t>(length), 0);
  std::vector<uint8_t> full(kQueryReplyLength, 0);
  std::memcpy(full.data(), d.name, 32);
  std::memcpy(full.data() + 32, d.ipAddress, 4);
  WriteU16(full.data() + 36, d.port);
  WriteU16(full.data() + 38, d.groupId);
  full[40] = d.kind;
  full[41] = d.info1;
  full[42] = d.info2;
  full[43] = d.info3;
  std::memcpy(full.data() + 44, d.macAddress, 6);
  full[50] = static_cast<uint8_t>(d.deviceId);
  std::copy_n(full.begin(), std::min(length, kQueryReplyLength), r.value.begin());
  r.valueLength = length;
  r.hasValue = true;
  return r;
}

std::vector<std::pair<uint16_t, Ipv4>> TxKeys(const DeviceArray& a) {
  std::vector<std::pair<uint16_t, Ipv4>> keys;
  for (const auto& d : a.items) keys.emplace_back(d.groupId, d.Ip());
  return keys;
}

// The registry's order as first written: every later record that must come before position
// i is swapped into it, one comparison per pair. The sort must leave exactly this order.
bool RefIpGreater(const DeviceInfo& a, const DeviceInfo& b) {
  for (size_t i = 0; i < 4; ++i) {
    if (a.ipAddress[i] != b.ipAddress[i]) return a.ipAddress[i] > b.ipAddress[i];
  }
  return false;
}

bool RefMustMoveBehind(const DeviceInfo& a, const DeviceInfo& b) {
  if (a.kind == kKindTx) {
    if (a.groupId != b.groupId) return a.groupId > b.groupId;
    return RefIpGreater(a, b);
  }
  if (a.deviceId != b.deviceId) return a.deviceId > b.deviceId;
  if (a.groupId != b.groupId) return a.groupId > b.groupId;
  return RefIpGreater(a, b);
}

void ReferenceSort(std::vector<DeviceInfo>& v) {
  for (size_t i = 0; i < v.size(); ++i) {
    for (size_t j = i + 1; j < v.size(); ++j) {
      if (RefMustMoveBehind(v[i], v[j])) std::swap(v[i], v[j]);
    }
  }
}

class Registry : public ::testing::Test {
 protected:
  void SetUp() override { ResetProcessStateForTests(); }
  void TearDown() override { ResetProcessStateForTests(); }
};

TEST_F(Registry, SortsTransmittersByGroupThenAddress) {
  DeviceArray list;
  list.items = {Record(1, 0, 5, {192, 168, 1, 3}), Record(1, 0, 2, {192, 168, 1, 20}),
                Record(1, 0, 2, {192, 168, 1, 10})};
  IptvSortDeviceArray(list);
  EXPECT_EQ(TxKeys(list),
            (std::vector<std::pair<uint16_t, Ipv4>>{
                {2, {192, 168, 1, 10}}, {2, {192, 168, 1, 20}}, {5, {192, 168, 1, 3}}}));
}

TEST_F(Registry, SortsReceiversByDeviceIdGroupThenAddress) {
  DeviceArray list;
  list.items = {Record(0, 3, 1, {10, 0, 0, 1}), Record(0, 1, 9, {10, 0, 0, 2}),
                Record(0, 1, 2, {10, 0, 0, 3}), Record(0, 1, 2, {9, 0, 0, 200})};
  IptvSortDeviceArray(list);
  std::vector<Ipv4> order;
  for (const auto& d : list.items) order.push_back(d.Ip());
  EXPECT_EQ(order,
            (std::vector<Ipv4>{{9, 0, 0, 200}, {10, 0, 0, 3}, {10, 0, 0, 2}, {10, 0, 0, 1}}));
}

TEST_F(Registry, EqualKeysKeepTheOrderTheSwapsLeave) {
  // Records equal in every key are never swapped with each other; a smaller record is
  // swapped into the front each time one is found, which moves the displaced record back.
  DeviceArray list;
  list.items = {Record(1, 0, 5, {1, 1, 1, 1}, "a"), Record(1, 0, 5, {1, 1, 1, 1}, "b"),
                Record(1, 0, 3, {1, 1, 1, 1}, "c"), Record(1, 0, 1, {1, 1, 1, 1}, "d")};
  IptvSortDeviceArray(list);
  std::string names;
  for (const auto& d : list.items) names += d.name;
  // i=0: a>c -> c,b,a,d; c>d -> d,b,a,c. i=1: b>c -> d,c,a,b. i=2: a vs b equal -> kept.
  EXPECT_EQ(names, "dcab");
}

TEST_F(Registry, SortLeavesTheSameOrderAsPairwiseSwapsOnRandomLists) {
  // Keys drawn from small ranges make many ties between records that differ only in name; the
  // order of those ties is what a faster sort most easily gets wrong.
  enum class Arrange { kShuffled, kAscending, kDescending };
  struct Case {
    const char* what;
    int kinds;  // 1: all Tx, 0: all Rx, 2: both kinds mixed
    size_t size;
    int keyRange;  // values per key field
    Arrange arrange;
    bool sameNames = false;  // equal keys then make identical records
  };
  const Case cases[] = {
      {"tx, many ties", 1, 300, 3, Arrange::kShuffled},
      {"rx, many ties", 0, 300, 3, Arrange::kShuffled},
      {"rx, few ties", 0, 2000, 200, Arrange::kShuffled},
      {"tx, all distinct", 1, 1500, 256, Arrange::kShuffled},
      {"both kinds", 2, 200, 4, Arrange::kShuffled},
      {"rx, ascending", 0, 500, 5, Arrange::kAscending},
      {"tx, descending (swaps beyond the usual)", 1, 1500, 40, Arrange::kDescending},
      {"rx, descending with ties", 0, 1200, 6, Arrange::kDescending},
      {"one record", 0, 1, 3, Arrange::kShuffled},
      {"two equal keys", 1, 2, 1, Arrange::kShuffled},
      {"tx, ties only between identical records", 1, 500, 4, Arrange::kShuffled, true},
      {"rx, ties only between identical records", 0, 500, 3, Arrange::kDescending, true},
  };
  std::mt19937 random(1215);
  for (const Case& c : cases) {
    for (int round = 0; round < 4; ++round) {
      std::uniform_int_distribution<int> key(0, c.keyRange - 1);
      std::vector<DeviceInfo> records;
      for (size_t i = 0; i < c.size; ++i) {
        const uint8_t kind = c.kinds == 2 ? static_cast<uint8_t>(1 + (random() % 2))
                                          : static_cast<uint8_t>(c.kinds == 1 ? 1 : 2);
        records.push_back(
            Record(kind, static_cast<uint16_t>(key(random)), static_cast<uint16_t>(key(random)),
                   {10, 0, static_cast<uint8_t>(key(random)), static_cast<uint8_t>(key(random))}));
        if (!c.sameNames) {
          std::snprintf(records.back().name, sizeof records.back().name, "n%zu", i);
        }
      }
      const auto byKey = [](const DeviceInfo& a, const DeviceInfo& b) {
        return RefMustMoveBehind(b, a);
      };
      if (c.arrange == Arrange::kAscending) std::stable_sort(records.begin(), records.end(), byKey);
      if (c.arrange == Arrange::kDescending) {
        std::stable_sort(records.begin(), records.end(), byKey);
        std::reverse(records.begin(), records.end());
      }
      std::vector<DeviceInfo> expected = records;
      ReferenceSort(expected);
      DeviceArray list;
      list.items = records;
      list.entryCount = static_cast<int>(records.size());
      IptvSortDeviceArray(list);
      ASSERT_EQ(list.items.size(), expected.size()) << c.what;
      for (size_t i = 0; i < expected.size(); ++i) {
        ASSERT_TRUE(list.items[i] == expected[i])
            << c.what << ", round " << round << ", position " << i << ": " << list.items[i].name
            << " instead of " << expected[i].name;
      }
    }
  }
}

TEST_F(Registry, AddsWholeRecordsOnceAndIgnoresOtherKindsAndShortReplies) {
  testing::LogCapture log;
  const DeviceInfo tx = Record(1, 4, 7, {127, 0, 1, 1}, "Tx");
  IptvAddDeviceInfo(Reply(tx));
  IptvAddDeviceInfo(Reply(tx));  // same answer again
  DeviceInfo renamed = tx;
  std::strncpy(renamed.name, "Tx renamed", sizeof renamed.name);
  IptvAddDeviceInfo(Reply(renamed));  // a changed answer is a new entry
  DeviceInfo otherId = tx;
  otherId.deviceId = 5;  // the record's last field alone differs: not the same answer
  IptvAddDeviceInfo(Reply(otherId));
  IptvAddDeviceInfo(Reply(Record(2, 1, 1, {127, 0, 1, 9})));      // kind 2
  IptvAddDeviceInfo(Reply(Record(0, 1, 1, {127, 0, 1, 8}), 40));  // too short
  IptvAddDeviceInfo(Reply(Record(0, 1, 1, {127, 0, 1, 7}), 51));  // the last byte is not read
  DeviceArray txList, rxList;
  IptvGetDeviceArray(1, &txList);
  IptvGetDeviceArray(0, &rxList);
  ASSERT_EQ(txList.entryCount, 3);
  EXPECT_EQ(txList.items[0], tx);
  EXPECT_EQ(txList.items[2], otherId);
  EXPECT_EQ(rxList.entryCount, 1);
  EXPECT_TRUE(log.Contains("query reply of 40 bytes is too short"));
}

TEST_F(Registry, ThirtyTwoByteNameAndHardwareAddressAreKept) {
  DeviceInfo d = Record(0, 9, 3, {127, 0, 1, 2});
  std::memset(d.name, 'N', 32);
  const uint8_t mac[6] = {0x02, 0x11, 0x22, 0x33, 0x44, 0x55};
  std::memcpy(d.macAddress, mac, 6);
  d.port = 9001;
  d.info1 = 1;
  d.info2 = 2;
  d.info3 = 3;
  IptvAddDeviceInfo(Reply(d));
  DeviceArray rx;
  IptvGetDeviceArray(0, &rx);
  ASSERT_EQ(rx.entryCount, 1);
  EXPECT_EQ(rx.items[0], d);
}

TEST_F(Registry, CopiesAndUpdatesStayInBounds) {
  testing::LogCapture log;
  DeviceArray copy;
  copy.items = {Record(1, 0, 0, {1, 2, 3, 4})};  // the caller's own content
  IptvGetDeviceArray(1, &copy);
  EXPECT_EQ(copy.entryCount, 0);
  EXPECT_EQ(copy.items.size(), 1u);  // left as the caller set it
  IptvGetDeviceArray(1, nullptr);

  IptvAddDeviceInfo(Reply(Record(1, 0, 1, {127, 0, 1, 1})));
  DeviceInfo changed = Record(1, 0, 9, {127, 0, 1, 1});
  IptvUpdateDeviceInfo(1, 1, &changed);  // index == entryCount
  IptvUpdateDeviceInfo(1, -1, &changed);
  IptvUpdateDeviceInfo(1, 0, nullptr);
  EXPECT_EQ(log.Count("IptvUpdateDeviceInfo"), 0);
  IptvUpdateDeviceInfo(1, 0, &changed);
  EXPECT_TRUE(log.Contains("IptvUpdateDeviceInfo tx:1, index:0 \n"));
  IptvGetDeviceArray(1, &copy);
  ASSERT_EQ(copy.entryCount, 1);
  EXPECT_EQ(copy.items[0].groupId, 9);

  // The copy is independent of the registry.
  copy.items[0].groupId = 77;
  DeviceArray again;
  IptvGetDeviceArray(1, &again);
  EXPECT_EQ(again.items[0].groupId, 9);
  IptvClearDeviceArray(1);
  IptvGetDeviceArray(1, &again);
  EXPECT_EQ(again.entryCount, 0);
  IptvFreeDeviceArray(again);
  EXPECT_TRUE(again.items.empty());
}

// The duplicate check follows the list through every change: a record overwritten by an
// update, a group change or a clear may be added again; its new form is a duplicate.
TEST_F(Registry, DuplicateCheckFollowsUpdatesAndClears) {
  const auto count = [](int tx) {
    DeviceArray a;
    IptvGetDeviceArray(tx, &a);
    return a.entryCount;
  };
  DeviceInfo first = Record(1, 0, 1, {127, 0, 1, 1}, "first");
  first.macAddress[5] = 1;
  EXPECT_TRUE(IptvAddDeviceInfo(Reply(first)));
  EXPECT_FALSE(IptvAddDeviceInfo(Reply(first)));  // a repeated answer adds nothing
  DeviceInfo edited = first;
  std::strncpy(edited.name, "edited", sizeof edited.name);
  IptvUpdateDeviceInfo(1, 0, &edited);
  IptvAddDeviceInfo(Reply(edited));  // what the list now holds
  EXPECT_EQ(count(1), 1);
  IptvAddDeviceInfo(Reply(first));  // the old form is gone from the list
  EXPECT_EQ(count(1), 2);

  IptvUpdateGroupIdByMac(1, first.Mac(), 30);  // both records carry this address
  IptvAddDeviceInfo(Reply(first));
  EXPECT_EQ(count(1), 3);
  first.groupId = 30;
  IptvAddDeviceInfo(Reply(first));
  EXPECT_EQ(count(1), 3);

  IptvClearDeviceArray(1);
  IptvAddDeviceInfo(Reply(first));
  EXPECT_EQ(count(1), 1);
}

// A flood of distinct answers stops at the list's capacity, logged once; the other list and
// the records already in are untouched.
TEST_F(Registry, ListsStopAtTheirCapacity) {
  testing::LogCapture log;
  DeviceInfo d = Record(0, 0, 0, {127, 0, 1, 1});
  const size_t flood = kRegistryCapacity + 100;
  for (size_t i = 0; i < flood; ++i) {
    std::memcpy(d.macAddress, &i, sizeof(uint32_t));
    IptvAddDeviceInfo(Reply(d));
  }
  IptvAddDeviceInfo(Reply(Record(1, 0, 0, {127, 0, 1, 2})));
  DeviceArray rx, tx;
  IptvGetDeviceArray(0, &rx);
  IptvGetDeviceArray(1, &tx);
  EXPECT_EQ(rx.items.size(), kRegistryCapacity);
  EXPECT_EQ(rx.entryCount, static_cast<int>(kRegistryCapacity));
  EXPECT_EQ(rx.items[0].macAddress[0], 0);
  EXPECT_EQ(tx.entryCount, 1);
  EXPECT_EQ(log.Count("device registry full at 65536 Rx devices"), 1);
}

// Every record with the hardware address gets the group identifier, the rest of each record
// and the other records stay; an unknown address writes nothing.
TEST_F(Registry, GroupIdByHardwareAddressChangesOnlyThoseRecords) {
  DeviceInfo a = Record(0, 1, 5, {127, 0, 1, 3}, "a");
  DeviceInfo b = Record(0, 2, 5, {127, 0, 1, 4}, "b");
  DeviceInfo renamed = Record(0, 3, 6, {127, 0, 1, 3}, "a2");  // a's address, another round
  a.macAddress[5] = renamed.macAddress[5] = 1;
  b.macAddress[5] = 2;
  for (const DeviceInfo& d : {a, b, renamed}) IptvAddDeviceInfo(Reply(d));

  EXPECT_EQ(IptvUpdateGroupIdByMac(0, a.Mac(), 40), 0);
  EXPECT_EQ(IptvUpdateGroupIdByMac(0, MacAddress{9, 9, 9, 9, 9, 9}, 41), -1);
  EXPECT_EQ(IptvUpdateGroupIdByMac(1, a.Mac(), 42), -1);  // not in the Tx list
  DeviceArray rx;
  IptvGetDeviceArray(0, &rx);
  ASSERT_EQ(rx.entryCount, 3);
  a.groupId = renamed.groupId = 40;
  EXPECT_EQ(rx.items[0], a);
  EXPECT_EQ(rx.items[1], b);
  EXPECT_EQ(rx.items[2], renamed);
}

TEST(QueryValue, NamesAKindOnlyForZeroAndOne) {
  EXPECT_EQ(QueryValue({0}), (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(QueryValue({1}), (std::vector<uint8_t>{1, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(QueryValue({2}), std::vector<uint8_t>(10, 0));
  EXPECT_EQ(QueryValue({-1}), std::vector<uint8_t>(10, 0));
}

}  // namespace
}  // namespace lumetra
