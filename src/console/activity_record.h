// The console's activity record: every change it sent to a device, with time, device, what and
// result (activity/activity_log.h keeps the entries and their file). The pages add entries where
// they send; the Activity tab shows them. Entries are added on the UI thread; a worker's entry
// is handed to it.
#pragma once

#include <QObject>
#include <QString>
#include <filesystem>

#include "activity/activity_log.h"
#include "link/ipv4.h"

namespace lumetra {

class ActivityRecord : public QObject {
  Q_OBJECT

 public:
  // The console's one record (first asked for on the UI thread, at start-up). Until Open it
  // keeps its entries in memory only.
  static ActivityRecord& Console();

  // Reads the file's entries and appends later ones to it.
  void Open(const std::filesystem::path& file);

  // From any thread. `mac`: the device's hardware address text ("" for a line about several
  // devices); `device`: its name as shown.
  void Add(const QString& mac, const QString& device, const QString& what, const QString& result);

  const ActivityLog& Log() const { return log_; }

 signals:
  // An entry was added at the end; `dropped` of the oldest gave way first.
  void Added(int dropped);
  // Every entry changed (a file was opened).
  void Reloaded();

 private:
  ActivityRecord() = default;
  void AddHere(const ActivityEntry& entry);

  ActivityLog log_;
};

// An entry for the listed device with hardware address `mac`, or (…At) with address `ip` in the
// Tx (`tx` 1) or Rx (0) list: the registry gives its name. From any thread.
void RecordDeviceChange(const MacAddress& mac, const QString& what, const QString& result);
void RecordDeviceChangeAt(const Ipv4& ip, int tx, const QString& what, const QString& result);

// "sent", or "failed (see the log)".
QString RequestResult(bool sent);

}  // namespace lumetra
