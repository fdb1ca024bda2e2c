#include "console/activity_record.h"

#include <QThread>

namespace lumetra {

ActivityRecord& ActivityRecord::Console() {
  static ActivityRecord record;
  return record;
}

void ActivityRecord::Open(const std::filesystem::path& file) {
  log_.Open(file);
  emit Reloaded();
}

void ActivityRecord::Add(const QString& mac, const QString& device, const QString& what,
                         const QString& result) {
  // The time is the time of the send, not of the hand-off.
  ActivityEntry entry{ActivityTimeNow(), mac.toStdString(), device.toStdString(),
                      what.toStdString(), result.toStdString()};
  if (QThread::currentThread() == thread()) {
    AddHere(entry);
    return;
  }
  QMetaObject::invokeMethod(
      this, [this, entry] { AddHere(entry); }, Qt::QueuedConnection);
}

void ActivityRecord::AddHere(const ActivityEntry& entry) {
  const size_t dropped = log_.Add(entry);
  emit Added(static_cast<int>(dropped));
}

}  // namespace lumetra
