/*
 * Presents receivers as rows and transmitters as columns of a table and marks the cells whose
 * channels match. The records sit in rx_ and tx_; maps find them by hardware address, and the
 * visible lists translate filtered rows and columns into record indexes. BeginRoute marks a cell
 * pending and shows the target's channel, EndRoute settles it, and DropPending gives up all open
 * routes. Cell states are keyed by record indexes, so SetDevices has to translate them whenever
 * the lists are replaced.
 */
#include "console/routing_model.h"

#include <QBrush>
#include <QColor>
#include <algorithm>
#include <utility>

#include "console/device_text.h"
#include "ui/plain_text.h"

namespace lumetra {

namespace {

const QString kMark = QStringLiteral("\u25CF");     // ●  the receiver follows this transmitter
const QString kPending = QStringLiteral("\u2026");  // …  route asked for, no answer yet
const QString kFailed = QStringLiteral("\u2717");   // ✗  the last route asked for here failed

QString StateName(RoutingModel::CellState s) {
  switch (s) {
    case RoutingModel::CellState::kPending:
      return QStringLiteral("pending");
    case RoutingModel::CellState::kDone:
      return QStringLiteral("done");
    case RoutingModel::CellState::kFailed:
      return QStringLiteral("failed");
    case RoutingModel::CellState::kNone:
      break;
  }
  return {};
}

}  // namespace

RoutingModel::RoutingModel(QObject* parent) : QAbstractTableModel(parent) {}

uint64_t RoutingModel::MacKey(const MacAddress& mac) {
  uint64_t key = 0;
  // The first byte ends up highest: 02:00:00:00:01:0A becomes 0x02000000010A.
  for (const uint8_t b : mac) key = (key << 8) | b;
  return key;
}

std::string RoutingModel::MacString(uint64_t key) {
  MacAddress mac{};
  // Reverses MacKey from the last byte to the first, taking the low eight bits each time.
  for (size_t i = mac.size(); i-- > 0; key >>= 8) mac[i] = static_cast<uint8_t>(key & 0xFF);
  return FormatMac(mac);
}

void RoutingModel::SetDevices(const DeviceArray& rx, const DeviceArray& tx) {
  beginResetModel();
  // The old lists and maps are kept aside until the end, because the old cell keys hold indexes
  // into them.
  std::vector<Rx> oldRx = std::move(rx_);
  const std::vector<Tx> oldTx = std::move(tx_);
  const std::unordered_map<uint64_t, int> oldRxByMac = std::move(rxByMac_);
  std::unordered_map<uint64_t, CellState> oldStates = std::move(states_);
  // A moved-from container is valid but not guaranteed to be empty, hence the explicit clearing.
  rx_.clear();
  tx_.clear();
  rxByMac_.clear();
  txByMac_.clear();
  states_.clear();
  pendingTotal_ = 0;

  rx_.reserve(static_cast<size_t>(rx.entryCount));
  for (int i = 0; i < rx.entryCount; ++i) {
    const DeviceInfo& d = rx.items[static_cast<size_t>(i)];
    Rx r{Utf8ToWide(d), MacKey(d.Mac()), d.groupId, d.groupId, 0};
    // The index stored is the position push_back will use below. For a repeated address the first
    // record wins and later ones are skipped.
    if (!rxByMac_.emplace(r.mac, static_cast<int>(rx_.size())).second) continue;
    // A route in flight keeps showing its target until it ends.
    if (const auto old = oldRxByMac.find(r.mac); old != oldRxByMac.end()) {
      const Rx& o = oldRx[static_cast<size_t>(old->second)];
      if (o.pending > 0) {
        r.pending = o.pending;
        r.shown = o.shown;
        // The total is rebuilt from the receivers still listed, so routes of vanished ones no
        // longer count.
        pendingTotal_ += o.pending;
      }
    }
    rx_.push_back(std::move(r));
  }
  tx_.reserve(static_cast<size_t>(tx.entryCount));
  for (int i = 0; i < tx.entryCount; ++i) {
    const DeviceInfo& d = tx.items[static_cast<size_t>(i)];
    Tx t{Utf8ToWide(d), MacKey(d.Mac()), d.groupId};
    if (!txByMac_.emplace(t.mac, static_cast<int>(tx_.size())).second) continue;
    tx_.push_back(std::move(t));
  }
  // Cell states follow their devices by hardware address.
  for (const auto& [key, state] : oldStates) {
    // The upper 32 bits hold the receiver's index, the lower 32 the transmitter's:
    // 0x0000000200000005 is receiver 2, transmitter 5.
    const auto oldR = static_cast<size_t>(key >> 32);
    const auto oldT = static_cast<size_t>(key & 0xFFFFFFFFu);
    const auto r = rxByMac_.find(oldRx[oldR].mac);
    const auto t = txByMac_.find(oldTx[oldT].mac);
    // A state is dropped when either device is gone. A receiver's pending count survives the loss
    // of the transmitter, until EndRoute or DropPending.
    if (r != rxByMac_.end() && t != txByMac_.end()) states_[CellKey(r->second, t->second)] = state;
  }
  ApplyFilter();
  endResetModel();
}

void RoutingModel::SetFilters(const QString& rxText, const QString& txText) {
  const QString rx = rxText.trimmed();
  const QString tx = txText.trimmed();
  // Unchanged text returns early, since a model reset makes views lose their selection.
  if (rx == rxFilter_ && tx == txFilter_) return;
  beginResetModel();
  rxFilter_ = rx;
  txFilter_ = tx;
  ApplyFilter();
  endResetModel();
}

void RoutingModel::ApplyFilter() {
  const auto pick = [](const auto& list, const QString& filter, std::vector<int>& out) {
    out.clear();
    out.reserve(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
      if (filter.isEmpty() || list[i].name.contains(filter, Qt::CaseInsensitive)) {
        out.push_back(static_cast<int>(i));
      }
    }
  };
  pick(rx_, rxFilter_, visibleRx_);
  pick(tx_, txFilter_, visibleTx_);
  // This is the inverse of visibleRx_, with -1 for hidden receivers. With four receivers and
  // visibleRx_ = {1, 3} it becomes {-1, 0, -1, 1}.
  rowOfRx_.assign(rx_.size(), -1);
  for (size_t row = 0; row < visibleRx_.size(); ++row) {
    rowOfRx_[static_cast<size_t>(visibleRx_[row])] = static_cast<int>(row);
  }
}

int RoutingModel::RxByMac(const std::string& mac) const {
  const auto key = ParseMac(mac);
  if (!key) return -1;
  const auto it = rxByMac_.find(MacKey(*key));
  return it == rxByMac_.end() ? -1 : it->second;
}

int RoutingModel::TxOnChannel(uint16_t channel) const {
  for (size_t i = 0; i < tx_.size(); ++i) {
    // When several transmitters share a channel, the first in list order is returned.
    if (tx_[i].channel == channel) return static_cast<int>(i);
  }
  return -1;
}

int RoutingModel::ColumnOfTx(int tx) const {
  const auto it = std::find(visibleTx_.begin(), visibleTx_.end(), tx);
  return it == visibleTx_.end() ? -1 : static_cast<int>(it - visibleTx_.begin());
}

void RoutingModel::RowChanged(int rx) {
  const int row = rowOfRx_[static_cast<size_t>(rx)];
  if (row < 0 || visibleTx_.empty()) return;
  // The whole row is announced, because a changed channel can move the mark from one column to
  // another.
  emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

RoutingModel::CellState RoutingModel::StateOf(int rx, int tx) const {
  if (states_.empty()) return CellState::kNone;
  const auto it = states_.find(CellKey(rx, tx));
  return it == states_.end() ? CellState::kNone : it->second;
}

// Both arguments are record indexes, not visible rows or columns, and must be in range.
void RoutingModel::BeginRoute(int rx, int tx) {
  Rx& r = rx_[static_cast<size_t>(rx)];
  // Earlier outcomes of this receiver's cells give way to the new route.
  std::erase_if(states_, [rx](const auto& entry) {
    // Pending cells stay, since a receiver can have several routes open, each counted in its
    // pending field.
    return static_cast<int>(entry.first >> 32) == rx && entry.second != CellState::kPending;
  });
  states_[CellKey(rx, tx)] = CellState::kPending;
  r.shown = tx_[static_cast<size_t>(tx)].channel;
  ++r.pending;
  ++pendingTotal_;
  RowChanged(rx);
}

void RoutingModel::EndRoute(const std::string& rxMac, const std::string& txMac, bool ok,
                            int channel) {
  // The devices are given by address because a new scan may have changed their indexes while the
  // route was running.
  const auto rxKey = ParseMac(rxMac);
  const auto txKey = ParseMac(txMac);
  if (!rxKey || !txKey) return;
  const auto r = rxByMac_.find(MacKey(*rxKey));
  if (r == rxByMac_.end()) return;  // gone with a new scan
  const int rx = r->second;
  Rx& rec = rx_[static_cast<size_t>(rx)];
  // A result can arrive after DropPending has zeroed the counts; the test keeps them from going
  // negative.
  if (rec.pending > 0) {
    --rec.pending;
    --pendingTotal_;
  }
  if (ok && channel >= 0) rec.confirmed = static_cast<uint16_t>(channel);
  // The last target stays shown until all of the receiver's routes have ended. From confirmed
  // channel 3, routes to 5 and then 7 show 7; success on 5 sets confirmed to 5 but still shows 7,
  // and if 7 then fails, the display falls back to 5.
  if (rec.pending == 0) rec.shown = rec.confirmed;
  if (const auto t = txByMac_.find(MacKey(*txKey)); t != txByMac_.end()) {
    states_[CellKey(rx, t->second)] = ok ? CellState::kDone : CellState::kFailed;
  }
  RowChanged(rx);
}

void RoutingModel::DropPending() {
  if (pendingTotal_ == 0) return;
  for (Rx& r : rx_) {
    r.pending = 0;
    // The display returns to the last confirmed channel, while done and failed cells keep their
    // state.
    r.shown = r.confirmed;
  }
  std::erase_if(states_, [](const auto& entry) { return entry.second == CellState::kPending; });
  pendingTotal_ = 0;
  if (!visibleRx_.empty() && !visibleTx_.empty()) {
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
  }
}

int RoutingModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(visibleRx_.size());
}

int RoutingModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(visibleTx_.size());
}

QVariant RoutingModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  const int rx = RxOf(index.row());
  const int tx = TxOf(index.column());
  // Only channels are compared, so a receiver is marked under each transmitter that shares its
  // channel.
  const bool routed = rx_[static_cast<size_t>(rx)].shown == tx_[static_cast<size_t>(tx)].channel;
  switch (role) {
    case Qt::DisplayRole: {
      const CellState s = StateOf(rx, tx);
      // Pending hides the mark, and the mark hides a failure. A failed cell that still matches
      // shows the mark on the failure colour.
      if (s == CellState::kPending) return kPending;
      if (routed) return kMark;
      if (s == CellState::kFailed) return kFailed;
      return {};
    }
    case Qt::TextAlignmentRole:
      return QVariant::fromValue(Qt::AlignCenter);
    case Qt::BackgroundRole:
      switch (StateOf(rx, tx)) {
        case CellState::kPending:
          return QBrush(QColor(0xFF, 0xF1, 0xB8));
        case CellState::kDone:
          return QBrush(QColor(0xCD, 0xEF, 0xC8));
        case CellState::kFailed:
          return QBrush(QColor(0xF8, 0xC9, 0xC4));
        case CellState::kNone:
          break;
      }
      return {};
    case Qt::ToolTipRole: {
      QString tip = rx_[static_cast<size_t>(rx)].name + QStringLiteral(" \u2192 ") +
                    tx_[static_cast<size_t>(tx)].name;
      const QString state = StateName(StateOf(rx, tx));
      if (!state.isEmpty()) tip += QStringLiteral(": ") + state;
      return ui::PlainToolTip(tip);
    }
    case kRoutedRole:
      return routed;
    case kCellStateRole:
      return static_cast<int>(StateOf(rx, tx));
    default:
      return {};
  }
}

QVariant RoutingModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (section < 0) return {};
  if (orientation == Qt::Horizontal) {
    // The range is checked before the section is turned into a record index.
    if (section >= columnCount()) return {};
    const Tx& t = tx_[static_cast<size_t>(TxOf(section))];
    if (role == Qt::DisplayRole) {
      return t.name + QStringLiteral("\nch ") + QString::number(t.channel);
    }
    if (role == Qt::ToolTipRole) return QString::fromStdString(MacString(t.mac));
    return {};
  }
  if (section >= rowCount()) return {};
  const Rx& r = rx_[static_cast<size_t>(RxOf(section))];
  if (role == Qt::DisplayRole) return r.name;
  if (role == Qt::ToolTipRole) {
    return QString::fromStdString(MacString(r.mac)) + QStringLiteral(", ch ") +
           QString::number(r.confirmed);
  }
  return {};
}

}  // namespace lumetra
