/*
 * Gathers entries about changes sent to devices in one process-wide log and announces them by
 * signal. The free functions look up a device's name in the registry and call Add, which stamps
 * the time and either appends at once or posts the append to the record's thread. Open has no such
 * hand-over, so call it on that thread.
 */
#include "console/activity_record.h"

#include <QCoreApplication>
#include <QThread>

#include "console/device_text.h"
#include "discovery/registry.h"
#include "ui/invoke.h"

namespace lumetra {

ActivityRecord& ActivityRecord::Console() {
  // Entries handed over from workers are added on the UI thread, whichever thread asks first.
  static ActivityRecord& record = []() -> ActivityRecord& {
    // A function-local static is built once even if several threads ask together. The thread that
    // builds it also moves it, as moveToThread demands; without an application object it stays
    // with that thread.
    static ActivityRecord made;
    if (const QCoreApplication* app = QCoreApplication::instance()) {
      made.moveToThread(app->thread());
    }
    return made;
  }();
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
  // On the record's own thread the entry is in the log when Add returns; from a worker it arrives
  // later, as a copy.
  if (QThread::currentThread() == thread()) {
    AddHere(entry);
    return;
  }
  ui::Post(this, [this, entry] { AddHere(entry); });
}

// The signal follows the change, so its receivers read the new log.
void ActivityRecord::AddHere(const ActivityEntry& entry) {
  const size_t dropped = log_.Add(entry);
  emit Added(static_cast<int>(dropped));
}

namespace {

// The first device of list `tx` that `match` takes; false when none does.
template <class Match>
bool FindListed(int tx, const Match& match, QString& mac, QString& name) {
  // Without a match mac and name keep what the caller put in them. The loop ends through found,
  // not a return, so that the array is freed on every normal path.
  DeviceArray list;
  IptvGetDeviceArray(tx, &list);
  bool found = false;
  for (int i = 0; i < list.entryCount && !found; ++i) {
    const DeviceInfo& d = list.items[static_cast<size_t>(i)];
    if (!match(d)) continue;
    mac = MacText(d);
    name = Utf8ToWide(d);
    found = true;
  }
  IptvFreeDeviceArray(list);
  return found;
}

}  // namespace

void RecordDeviceChange(const MacAddress& mac, const QString& what, const QString& result) {
  QString macText = QString::fromStdString(FormatMac(mac));
  QString name;
  const auto same = [&mac](const DeviceInfo& d) { return d.Mac() == mac; };
  // The Tx list is tried before the Rx list. If neither has the device, the entry keeps the
  // formatted address and an empty name.
  if (!FindListed(1, same, macText, name)) FindListed(0, same, macText, name);
  ActivityRecord::Console().Add(macText, name, what, result);
}

void RecordDeviceChangeAt(const Ipv4& ip, int tx, const QString& what, const QString& result) {
  QString macText;
  // An unlisted device is recorded under its IP address, with no hardware address.
  QString name = QString::fromStdString(FormatIpv4(ip));
  FindListed(
      tx, [&ip](const DeviceInfo& d) { return d.Ip() == ip; }, macText, name);
  ActivityRecord::Console().Add(macText, name, what, result);
}

QString RequestResult(bool sent) {
  return sent ? QStringLiteral("sent") : QStringLiteral("failed (see the log)");
}

}  // namespace lumetra
