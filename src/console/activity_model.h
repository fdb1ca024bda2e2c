// The activity record as a table model, newest entry first: Time, Device, Address, What,
// Result. Cells are computed when the view asks, so only the rows in sight cost anything.
#pragma once

#include <QAbstractTableModel>

namespace lumetra {

struct ActivityEntry;
class ActivityRecord;

class ActivityModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  enum Column { kTime, kDevice, kAddress, kWhat, kResult, kColumns };

  explicit ActivityModel(ActivityRecord& record, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  const ActivityEntry& EntryAt(int row) const;
  void OnAdded(int dropped);
  void OnReloaded();

  ActivityRecord& record_;
  // The rows the view knows of (the record may be one step ahead while they change).
  int rows_ = 0;
};

}  // namespace lumetra
