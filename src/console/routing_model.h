// The routing matrix as a table model: receivers as rows, transmitters as columns. A cell is
// marked where the receiver's channel equals the transmitter's. The model keeps one compact
// record per device and computes every cell on demand, so thousands of rows and hundreds of
// columns cost no per-cell storage. Two name filters (receivers, transmitters) hide rows and
// columns without copying them.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "discovery/device_info.h"

namespace lumetra {

class RoutingModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // What a cell shows of the last route asked for in it.
  enum class CellState { kNone, kPending, kDone, kFailed };
  // Extra roles, for the view's tool tips and for tests.
  static constexpr int kRoutedRole = Qt::UserRole + 1;     // bool: the receiver follows this Tx
  static constexpr int kCellStateRole = Qt::UserRole + 2;  // int: CellState

  explicit RoutingModel(QObject* parent = nullptr);

  // Replaces every device (the registry's two lists); routes in flight keep their cell states
  // when their devices are still there.
  void SetDevices(const DeviceArray& rx, const DeviceArray& tx);

  // Shows only the receivers whose name contains `rxText` and the transmitters whose name
  // contains `txText` (case-insensitive, surrounding spaces ignored). An empty filter shows its
  // whole side; a filter that matches nothing shows nothing of its side.
  void SetFilters(const QString& rxText, const QString& txText);
  QString RxFilter() const { return rxFilter_; }
  QString TxFilter() const { return txFilter_; }

  // Row and column of the full lists behind a visible index.
  int RxOf(int row) const { return visibleRx_[static_cast<size_t>(row)]; }
  int TxOf(int column) const { return visibleTx_[static_cast<size_t>(column)]; }
  int RxCount() const { return static_cast<int>(rx_.size()); }
  int TxCount() const { return static_cast<int>(tx_.size()); }
  // Hardware address text of a device of the full lists (twelve hexadecimal digits).
  std::string RxMac(int rx) const { return MacString(rx_[static_cast<size_t>(rx)].mac); }
  std::string TxMac(int tx) const { return MacString(tx_[static_cast<size_t>(tx)].mac); }
  QString RxName(int rx) const { return rx_[static_cast<size_t>(rx)].name; }
  QString TxName(int tx) const { return tx_[static_cast<size_t>(tx)].name; }
  uint16_t TxChannel(int tx) const { return tx_[static_cast<size_t>(tx)].channel; }
  // The channel the row shows the receiver on (a route in flight shows its target).
  uint16_t RxShownChannel(int rx) const { return rx_[static_cast<size_t>(rx)].shown; }
  // Full-list index of the receiver or transmitter with this hardware address text, or -1.
  int RxByMac(const std::string& mac) const;
  // The first transmitter (full-list index) on `channel`, or -1.
  int TxOnChannel(uint16_t channel) const;
  // The visible row of a receiver and column of a transmitter (full-list indexes), or -1.
  int RowOfRx(int rx) const { return rowOfRx_[static_cast<size_t>(rx)]; }
  int ColumnOfTx(int tx) const;

  // A route was asked for: the mark moves to the cell at once and the cell shows it pending.
  void BeginRoute(int rx, int tx);
  // The route's end, by hardware address (the lists may have been replaced meanwhile). On
  // success the receiver is on `channel`; on failure the mark goes back to the channel the
  // receiver had, unless a later route of the same receiver is still in flight.
  void EndRoute(const std::string& rxMac, const std::string& txMac, bool ok, int channel);
  // Forgets every route in flight (their workers were stopped): marks back where the receivers
  // were, pending cells cleared.
  void DropPending();
  // Routes in flight.
  int PendingRoutes() const { return pendingTotal_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;

 private:
  struct Rx {
    QString name;
    uint64_t mac = 0;
    uint16_t confirmed = 0;  // the channel the device last reported or accepted
    uint16_t shown = 0;      // the channel the matrix marks
    int pending = 0;         // routes of this receiver in flight
  };
  struct Tx {
    QString name;
    uint64_t mac = 0;
    uint16_t channel = 0;
  };

  // A hardware address as one number, and back to text.
  static uint64_t MacKey(const MacAddress& mac);
  static std::string MacString(uint64_t key);
  static uint64_t CellKey(int rx, int tx) {
    return (static_cast<uint64_t>(static_cast<uint32_t>(rx)) << 32) | static_cast<uint32_t>(tx);
  }
  CellState StateOf(int rx, int tx) const;
  void ApplyFilter();
  // Repaints the whole row of receiver `rx` when it is visible.
  void RowChanged(int rx);

  std::vector<Rx> rx_;
  std::vector<Tx> tx_;
  std::unordered_map<uint64_t, int> rxByMac_;
  std::unordered_map<uint64_t, int> txByMac_;
  std::vector<int> visibleRx_;
  std::vector<int> visibleTx_;
  // Full-list row -> visible row (-1 hidden), for repainting one receiver's row.
  std::vector<int> rowOfRx_;
  // Only cells that were clicked have a state; keyed by full-list indexes.
  std::unordered_map<uint64_t, CellState> states_;
  QString rxFilter_;
  QString txFilter_;
  int pendingTotal_ = 0;
};

}  // namespace lumetra
