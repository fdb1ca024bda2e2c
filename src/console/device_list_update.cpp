/*
 * Sends the edits of the two device lists and records what came of them. The rows are read once as
 * plain texts and handed to the shared list update, which reports each field through an observer.
 * The observer counts the results, groups them by device and turns each failure into a list cell.
 * When the update has returned, the groups and the registry copies taken before it become entries
 * of the activity record, and the counts go back to the caller.
 */
#include "console/device_list_update.h"

#include <QStringList>

#include "console/activity_record.h"
#include "console/device_text.h"
#include "discovery/device_text.h"
#include "discovery/registry.h"
#include "modes/list_update.h"
#include "ui/report_list.h"

namespace lumetra {

namespace {

// What Update sent to one device (a registry entry), for the activity record.
struct DeviceChanges {
  int tx = 0;
  // Index into the registry copy of the family `tx` selects (1 Tx, 0 Rx), not a list row.
  int entry = 0;
  QStringList sent;
  QStringList failed;
};

QString FieldText(UpdateField field, const DeviceRow& row) {
  switch (field) {
    case UpdateField::kName:
      return QStringLiteral("name \"%1\"").arg(QString::fromStdString(DisplayText(row.name)));
    case UpdateField::kGroupId:
      return QStringLiteral("channel %1").arg(QString::fromStdString(row.group));
    case UpdateField::kDeviceId:
      return QStringLiteral("device id %1").arg(QString::fromStdString(row.deviceId));
  }
  return {};
}

// One entry per device that was sent something, then the line the page shows.
void RecordUpdate(const std::vector<DeviceChanges>& changes, const DeviceArray& rx,
                  const DeviceArray& tx, const UpdateOutcome& outcome) {
  ActivityRecord& record = ActivityRecord::Console();
  for (const DeviceChanges& c : changes) {
    const DeviceArray& list = c.tx != 0 ? tx : rx;
    // An entry the earlier copy does not hold gets no record of its own, though its requests still
    // count in the closing line.
    if (c.entry < 0 || c.entry >= list.entryCount) continue;
    const DeviceInfo& d = list.items[static_cast<size_t>(c.entry)];
    QString result = c.failed.isEmpty() ? QStringLiteral("sent")
                                        : QStringLiteral("failed: ") + c.failed.join(", ");
    if (!c.failed.isEmpty() && !c.sent.isEmpty()) {
      // Channel 5 sent and name "A" refused reads: sent channel 5; failed: name "A". Both texts go
      // into one arg call, so a "%2" inside a device name is not taken for a placeholder.
      result = QStringLiteral("sent %1; failed: %2").arg(c.sent.join(", "), c.failed.join(", "));
    }
    QStringList all = c.sent;
    all += c.failed;
    record.Add(MacText(d), Utf8ToWide(d), QStringLiteral("Update: ") + all.join(", "), result);
  }
  if (outcome.sent == 0 && outcome.failed == 0) return;
  record.Add({}, {}, QStringLiteral("Update"),
             outcome.failed == 0 ? QStringLiteral("%1 change(s) sent").arg(outcome.sent)
                                 : QStringLiteral("%1 sent, %2 failed (see the log)")
                                       .arg(outcome.sent)
                                       .arg(outcome.failed));
}

}  // namespace

std::vector<DeviceRow> RowsOf(const ui::ReportList& list) {
  std::vector<DeviceRow> rows;
  rows.reserve(static_cast<size_t>(list.GetItemCount()));
  for (int i = 0; i < list.GetItemCount(); ++i) {
    rows.push_back({list.GetItemText(i, 0).toStdString(), list.GetItemText(i, 1).toStdString(),
                    list.GetItemText(i, 2).toStdString(), list.GetItemText(i, 3).toStdString()});
  }
  return rows;
}

// Has to agree with the order in which RowsOf reads the columns: a failed kGroupId in Tx row 3 is
// reported as cell {1, 3, 2}.
int ColumnOf(UpdateField field) {
  switch (field) {
    case UpdateField::kName:
      return 1;
    case UpdateField::kGroupId:
      return 2;
    case UpdateField::kDeviceId:
      return 0;
  }
  return 0;
}

UpdateOutcome UpdateDeviceLists(const ui::ReportList& txList, const ui::ReportList& rxList) {
  // The devices as they were before the update, for the names the activity record shows: the
  // update's own copies are taken from the same registry, so the entry indexes agree.
  DeviceArray rxBefore;
  DeviceArray txBefore;
  IptvGetDeviceArray(0, &rxBefore);
  IptvGetDeviceArray(1, &txBefore);
  const std::vector<DeviceRow> txRows = RowsOf(txList);
  const std::vector<DeviceRow> rxRows = RowsOf(rxList);
  UpdateOutcome outcome;
  std::vector<DeviceChanges> changes;  // in the order the devices were sent to
  ListUpdateOptions options;
  options.observer.field = [&](int tx, int row, int entry, UpdateField field, FieldOutcome result) {
    // Leaving here keeps devices that were sent nothing out of `changes`, so they get no record.
    if (result == FieldOutcome::kNotSent) return;
    const DeviceRow& r = (tx != 0 ? txRows : rxRows)[static_cast<size_t>(row)];
    // A device's fields are sent one after another.
    if (changes.empty() || changes.back().tx != tx || changes.back().entry != entry) {
      changes.push_back({tx, entry, {}, {}});
    }
    DeviceChanges& c = changes.back();
    if (result == FieldOutcome::kSent) {
      ++outcome.sent;
      c.sent.push_back(FieldText(field, r));
    } else {
      ++outcome.failed;
      c.failed.push_back(FieldText(field, r));
      outcome.failedCells.push_back({tx, row, ColumnOf(field)});
    }
  };
  UpdateDeviceLists(txRows, rxRows, options);
  // Reads names and hardware addresses from the copies, so it has to run before they are freed.
  RecordUpdate(changes, rxBefore, txBefore, outcome);
  IptvFreeDeviceArray(rxBefore);
  IptvFreeDeviceArray(txBefore);
  return outcome;
}

}  // namespace lumetra
