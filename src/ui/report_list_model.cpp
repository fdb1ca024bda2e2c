/*
 * Stores column titles, alignments and cell texts, and announces each change to attached views
 * through Qt's model notifications. A row may be shorter than the column count, its missing cells
 * reading as empty, but never longer: FitRow trims incoming rows, SetText grows a row only up to
 * an existing column, and column changes shift only stored cells. A begin call must come before
 * its change and name exactly the affected range, or the views fall out of step with the data.
 */
#include "ui/report_list_model.h"

#include <algorithm>
#include <iterator>

namespace lumetra::ui {

ReportListModel::ReportListModel(QObject* parent) : QAbstractTableModel(parent) {}

int ReportListModel::rowCount(const QModelIndex& parent) const {
  // A valid parent is a cell, and cells of a flat table have no children.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ReportListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant ReportListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (role == Qt::DisplayRole) return Text(index.row(), index.column());
  if (role == Qt::TextAlignmentRole && index.column() < columnCount()) {
    // Cells take their column's alignment, centred vertically.
    return QVariant::fromValue(columns_[static_cast<size_t>(index.column())].alignment |
                               Qt::AlignVCenter);
  }
  return {};
}

QVariant ReportListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) return {};
  const Column& c = columns_[static_cast<size_t>(section)];
  if (role == Qt::DisplayRole) return c.title;
  if (role == Qt::TextAlignmentRole) return QVariant::fromValue(c.alignment | Qt::AlignVCenter);
  return {};
}

Qt::ItemFlags ReportListModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

int ReportListModel::InsertColumn(int column, const QString& title, Qt::Alignment alignment) {
  column = std::clamp(column, 0, columnCount());
  beginInsertColumns(QModelIndex(), column, column);
  columns_.insert(columns_.begin() + column, Column{title, alignment});
  for (ReportRow& row : rows_) {
    // Inserting at 1 turns A, B, C into A, empty, B, C. A row holding only A is left alone, since
    // its missing cell already reads as empty.
    if (static_cast<int>(row.size()) > column) row.insert(row.begin() + column, QString());
  }
  endInsertColumns();
  return column;
}

void ReportListModel::RemoveColumn(int column) {
  if (column < 0 || column >= columnCount()) return;
  beginRemoveColumns(QModelIndex(), column, column);
  columns_.erase(columns_.begin() + column);
  for (ReportRow& row : rows_) {
    // A row too short to reach the removed column has no cell to drop.
    if (static_cast<int>(row.size()) > column) row.erase(row.begin() + column);
  }
  endRemoveColumns();
}

void ReportListModel::FitRow(ReportRow& texts) const {
  // Surplus texts are dropped. Text checks a column only against the row's own length, so they
  // would otherwise be readable past the last column.
  if (texts.size() > columns_.size()) texts.resize(columns_.size());
}

int ReportListModel::InsertRow(int row, ReportRow texts) {
  row = std::clamp(row, 0, rowCount());
  FitRow(texts);
  beginInsertRows(QModelIndex(), row, row);
  rows_.insert(rows_.begin() + row, std::move(texts));
  endInsertRows();
  return row;
}

void ReportListModel::InsertRows(int row, std::vector<ReportRow> rows) {
  // An empty batch has no valid range to announce: the last row would come before the first.
  if (rows.empty()) return;
  row = std::clamp(row, 0, rowCount());
  for (ReportRow& texts : rows) FitRow(texts);
  // The range is inclusive: three rows inserted at 5 are announced as 5 to 7.
  beginInsertRows(QModelIndex(), row, row + static_cast<int>(rows.size()) - 1);
  if (rows_.empty()) {
    // With no rows yet, clamping has made the position 0, so the whole vector can be taken over
    // instead of moving row by row.
    rows_ = std::move(rows);
  } else {
    rows_.insert(rows_.begin() + row, std::make_move_iterator(rows.begin()),
                 std::make_move_iterator(rows.end()));
  }
  endInsertRows();
}

void ReportListModel::SetText(int row, int column, const QString& text) {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
  ReportRow& texts = rows_[static_cast<size_t>(row)];
  // Setting column 3 in a row with one cell grows it to four, leaving columns 1 and 2 empty.
  if (static_cast<int>(texts.size()) <= column) texts.resize(static_cast<size_t>(column) + 1);
  texts[static_cast<size_t>(column)] = text;
  const QModelIndex cell = index(row, column);
  emit dataChanged(cell, cell, {Qt::DisplayRole});
}

QString ReportListModel::Text(int row, int column) const {
  if (row < 0 || row >= rowCount() || column < 0) return {};
  const ReportRow& texts = rows_[static_cast<size_t>(row)];
  return column < static_cast<int>(texts.size()) ? texts[static_cast<size_t>(column)] : QString();
}

void ReportListModel::RemoveRow(int row) {
  if (row < 0 || row >= rowCount()) return;
  beginRemoveRows(QModelIndex(), row, row);
  rows_.erase(rows_.begin() + row);
  endRemoveRows();
}

void ReportListModel::Clear() {
  // With no rows the range would run from 0 to -1, which is not a valid removal.
  if (rows_.empty()) return;
  // One removal rather than a reset: the view keeps its column widths and hidden columns.
  beginRemoveRows(QModelIndex(), 0, rowCount() - 1);
  rows_.clear();
  // clear() keeps the vector's capacity; this asks for the memory of a long list to be given back.
  rows_.shrink_to_fit();
  endRemoveRows();
}

}  // namespace lumetra::ui
