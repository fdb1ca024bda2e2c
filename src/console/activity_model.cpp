/*
 * Shows the activity record to a Qt view in reverse order without copying an entry: row 0 is the
 * log's last one. The model keeps just a row count, which follows the record's Added and Reloaded
 * signals inside the begin/end calls Qt requires. Cell texts are read from the log on demand, so
 * the record must outlive the model.
 */
#include "console/activity_model.h"

#include <QDateTime>

#include "console/activity_record.h"
#include "ui/plain_text.h"

namespace lumetra {

namespace {

QString Text(const std::string& utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

// An entry's UTC time in the local time of the machine.
QString LocalTime(const std::string& iso) {
  // Text that does not parse is shown as stored. The conversion shifts the hour only when the text
  // carries a zone, such as a trailing Z; without one Qt takes it as local time already.
  const QDateTime t = QDateTime::fromString(Text(iso), Qt::ISODate);
  if (!t.isValid()) return Text(iso);
  return t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

ActivityModel::ActivityModel(ActivityRecord& record, QObject* parent)
    : QAbstractTableModel(parent), record_(record) {
  rows_ = static_cast<int>(record_.Log().Entries().size());
  connect(&record_, &ActivityRecord::Added, this, &ActivityModel::OnAdded);
  connect(&record_, &ActivityRecord::Reloaded, this, &ActivityModel::OnReloaded);
}

// With 5 entries, row 0 gives index 4 and row 4 gives index 0. The row must be below the log's
// size, or the unsigned subtraction wraps round.
const ActivityEntry& ActivityModel::EntryAt(int row) const {
  const auto& entries = record_.Log().Entries();
  return entries[entries.size() - 1 - static_cast<size_t>(row)];
}

// The log has already changed when this runs. With 100 known rows and 1 dropped, row 99 goes, then
// a new row 0 brings the count back to 100.
void ActivityModel::OnAdded(int dropped) {
  // The oldest entries are the last rows.
  if (dropped > 0 && rows_ > 0) {
    const int first = std::max(0, rows_ - dropped);
    beginRemoveRows({}, first, rows_ - 1);
    rows_ = first;
    endRemoveRows();
  }
  beginInsertRows({}, 0, 0);
  ++rows_;
  endInsertRows();
}

void ActivityModel::OnReloaded() {
  beginResetModel();
  rows_ = static_cast<int>(record_.Log().Entries().size());
  endResetModel();
}

int ActivityModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : rows_;
}

int ActivityModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant ActivityModel::data(const QModelIndex& index, int role) const {
  // Both limits count: between a change of the log and its signal, rows_ can exceed the number of
  // entries.
  if (!index.isValid() || index.row() >= rows_ ||
      static_cast<size_t>(index.row()) >= record_.Log().Entries().size()) {
    return {};
  }
  const ActivityEntry& e = EntryAt(index.row());
  QString text;
  switch (index.column()) {
    case kTime:
      text = LocalTime(e.time);
      break;
    case kDevice:
      text = Text(e.device);
      break;
    case kAddress:
      text = Text(e.mac);
      break;
    case kWhat:
      text = Text(e.what);
      break;
    case kResult:
      text = Text(e.result);
      break;
    default:
      return {};
  }
  if (role == Qt::DisplayRole) return text;
  // The whole text of a cell the column cuts short.
  if (role == Qt::ToolTipRole && !text.isEmpty()) return ui::PlainToolTip(text);
  return {};
}

QVariant ActivityModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    case kTime:
      return QStringLiteral("Time");
    case kDevice:
      return QStringLiteral("Device");
    case kAddress:
      return QStringLiteral("Address");
    case kWhat:
      return QStringLiteral("What");
    case kResult:
      return QStringLiteral("Result");
    default:
      return {};
  }
}

}  // namespace lumetra
