/*
 * Compares the rows of both lists with copies of the registry's device arrays and broadcasts one
 * set command for each field that differs. UpdateDeviceLists takes the copies, UpdateList pairs
 * rows with entries by hardware-address text, and one function per device family does the
 * comparing and sending. A successful send changes the copied entry and hands it back through
 * IptvUpdateDeviceInfo; a failed one leaves the old value in place, so that field still differs
 * from its row at the next Update.
 */
#include "console/device_list_update.h"

#include <cstring>

#include "console/device_text.h"
#include "discovery/registry.h"
#include "link/log.h"
#include "protocol/broadcast_commands.h"
#include "ui/report_list.h"

namespace lumetra {

namespace {

// The texts of one list row.
struct RowTexts {
  QString mac;
  QString name;
  QString group;
  QString deviceId;
};

// The values follow the member order of RowTexts, which is columns 3, 1, 2, 0. All four are
// QString, so reordering the members without this list would swap texts and still compile.
RowTexts ReadRow(const ui::ReportList& list, int row) {
  return {list.GetItemText(row, 3), list.GetItemText(row, 1), list.GetItemText(row, 2),
          list.GetItemText(row, 0)};
}

// Log text of a cell (the log takes UTF-8).
QByteArray Log(const QString& text) {
  // The array returned lives until the end of the calling statement, so constData() may be passed
  // straight to LogLine but not kept.
  return text.toUtf8();
}

// Every command goes to the broadcast address and names its device by hardware address.
const Ipv4 pTargetIp = {255, 255, 255, 255};

// Sends what differs between one row and the registry entry `j` (in `copy`), name first, then
// group identifier, then device identifier; each success is written back with the changes of
// the row made so far.
void UpdateTxEntry(const RowTexts& row, DeviceArray& copy, int j, UpdateOutcome& outcome) {
  DeviceInfo& entry = copy.items[static_cast<size_t>(j)];
  const MacAddress mac = entry.Mac();
  // The name is compared in its display form, the same text the list rows are made from, so an
  // unedited row compares equal even where the raw bytes differ from what is shown.
  const QString deviceName = Utf8ToWide(entry);
  const QString groupIdString = QString::number(entry.groupId);
  const QString deviceIdString = QString::number(entry.deviceId);
  LogLine("000000 i :%d, strTxNameItem:%s change\n", j, Log(row.name).constData());

  if (row.name != deviceName) {
    LogLine("111111 i :%d, strTxNameItem:%s change\n", j, Log(row.name).constData());
    const DeviceName newDeviceName = NameFieldFromUtf8(WideToUtf8(row.name));
    if (IptvTxSetDeviceName(pTargetIp, newDeviceName, mac) < 0) {
      LogLine("IptvTxSetDeviceName error!!!\n");
      ++outcome.failed;
    } else {
      ++outcome.sent;
      // The copy takes the field that was sent, not the cell's text, so the registry holds what
      // the device was told.
      std::memcpy(entry.name, newDeviceName.data(), sizeof entry.name);
      IptvUpdateDeviceInfo(1, j, &entry);
    }
  }
  // Texts are compared, not numbers: an entry with group 7 gives "7", so a cell reading "07"
  // counts as changed and is sent.
  if (row.group != groupIdString) {
    LogLine("i :%d, strTxChanelItem:%s change\n", j, Log(row.group).constData());
    const auto value = static_cast<uint16_t>(DecimalValue(row.group));
    if (IptvTxSetGroupId(pTargetIp, value, mac) < 0) {
      LogLine("IptvTxSetGroupId error!!!\n");
      ++outcome.failed;
    } else {
      ++outcome.sent;
      entry.groupId = value;
      IptvUpdateDeviceInfo(1, j, &entry);
    }
  }
  if (row.deviceId != deviceIdString) {
    LogLine("i :%d, strTxDeviceIdItem:%s change\n", j, Log(row.deviceId).constData());
    const auto value = static_cast<uint16_t>(DecimalValue(row.deviceId));
    if (IptvTxSetDeviceId(pTargetIp, value, mac) < 0) {
      LogLine("IptvTxSetDeviceId error!!!\n");
      ++outcome.failed;
    } else {
      ++outcome.sent;
      entry.deviceId = value;
      IptvUpdateDeviceInfo(1, j, &entry);
    }
  }
}

// The receiver counterpart of UpdateTxEntry, with the same three comparisons in the same order. It
// uses the IptvRx commands and writes back with 0 as the first argument, where transmitters use 1;
// mixing them up would address the other family's array.
void UpdateRxEntry(const RowTexts& row, DeviceArray& copy, int j, UpdateOutcome& outcome) {
  DeviceInfo& entry = copy.items[static_cast<size_t>(j)];
  const MacAddress mac = entry.Mac();
  const QString deviceName = Utf8ToWide(entry);
  const QString groupIdString = QString::number(entry.groupId);
  const QString deviceIdString = QString::number(entry.deviceId);

  if (row.name != deviceName) {
    LogLine("i :%d, strRxNameItem:%s change\n", j, Log(row.name).constData());
    const std::string utf8 = WideToUtf8(row.name);
    LogLine("new name len:%d, name:%s \n", static_cast<int>(utf8.size()), utf8.c_str());
    const DeviceName newDeviceName = NameFieldFromUtf8(utf8);
    if (IptvRxSetDeviceName(pTargetIp, newDeviceName, mac) < 0) {
      LogLine("IptvRxSetDeviceName error!!!\n");
      ++outcome.failed;
    } else {
      ++outcome.sent;
      std::memcpy(entry.name, newDeviceName.data(), sizeof entry.name);
      IptvUpdateDeviceInfo(0, j, &entry);
    }
  }
  if (row.group != groupIdString) {
    LogLine("i :%d, strRxChanelItem:%s change\n", j, Log(row.group).constData());
    const auto value = static_cast<uint16_t>(DecimalValue(row.group));
    if (IptvRxSetGroupId(pTargetIp, value, mac) < 0) {
      LogLine("IptvRxSetGroupId error!!!\n");
      ++outcome.failed;
    } else {
      ++outcome.sent;
      entry.groupId = value;
      IptvUpdateDeviceInfo(0, j, &entry);
    }
  }
  if (row.deviceId != deviceIdString) {
    LogLine("i :%d, strRxDeviceIdItem:%s change\n", j, Log(row.deviceId).constData());
    const auto value = static_cast<uint16_t>(DecimalValue(row.deviceId));
    if (IptvRxSetDeviceId(pTargetIp, value, mac) < 0) {
      LogLine("IptvRxSetDeviceId error!!!\n");
      ++outcome.failed;
    } else {
      ++outcome.sent;
      entry.deviceId = value;
      IptvUpdateDeviceInfo(0, j, &entry);
    }
  }
}

// Every entry of the copy with the row's hardware address is compared (the search does not
// stop at the first); a row that matches none is skipped.
void UpdateList(const ui::ReportList& list, DeviceArray& copy,
                void (*updateEntry)(const RowTexts&, DeviceArray&, int, UpdateOutcome&),
                UpdateOutcome& outcome) {
  for (int i = 0; i < list.GetItemCount(); ++i) {
    const RowTexts row = ReadRow(list, i);
    // With two entries of the same address, a changed name is sent twice and adds 2 to the
    // outcome. An empty copy sends nothing.
    for (int j = 0; j < copy.entryCount; ++j) {
      if (MacText(copy.items[static_cast<size_t>(j)]) == row.mac)
        updateEntry(row, copy, j, outcome);
    }
  }
}

}  // namespace

UpdateOutcome UpdateDeviceLists(const ui::ReportList& txList, const ui::ReportList& rxList) {
  UpdateOutcome outcome;
  DeviceArray rx;
  DeviceArray tx;
  // Both copies are taken before anything is sent, and both lists add to the same outcome: one row
  // with a new name and a new group, both sent, gives sent 2 and failed 0.
  IptvGetDeviceArray(0, &rx);
  IptvGetDeviceArray(1, &tx);
  UpdateList(txList, tx, UpdateTxEntry, outcome);
  UpdateList(rxList, rx, UpdateRxEntry, outcome);
  IptvFreeDeviceArray(rx);
  IptvFreeDeviceArray(tx);
  return outcome;
}

}  // namespace lumetra
