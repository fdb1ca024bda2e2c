// The console's activity record: every change it sent to a device, with time, device, what and
// result (activity/activity_log.h keeps the entries and their file). The pages add entries where
// they send; the Activity tab shows them. Entries are added on the UI thread; a worker's entry
// is handed to it.
#pragma once

#include <QObject>
#include <QString>
#include <filesystem>

#include "activity/activity_log.h"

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

}  // namespace lumetra
