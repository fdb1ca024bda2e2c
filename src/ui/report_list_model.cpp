#include "ui/report_list_model.h"

#include <QBrush>
#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <iterator>

namespace lumetra::ui {

namespace {
constexpr int kMarkColumns = 32;
uint32_t MarkBit(int column) {
  return column >= 0 && column < kMarkColumns ? 1u << column : 0u;
}

const QColor kMarkColour(0x00, 0x40, 0xb0);
// What a mark changes in the cells of its row.
const QList<int> kMarkRoles = {Qt::FontRole, Qt::ForegroundRole, Qt::BackgroundRole,
                               Qt::DecorationRole};

// The mark of a row with unsent changes: a dot in the colour of its changed cells.
QPixmap RowMark() {
  QPixmap dot(8, 8);
  dot.fill(Qt::transparent);
  QPainter painter(&dot);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::white, 1));
  painter.setBrush(kMarkColour);
  painter.drawEllipse(QRectF(0.5, 0.5, 7, 7));
  return dot;
}
}  // namespace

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
  if (role == Qt::FontRole && Marked(index.row(), index.column())) {
    QFont bold;
    bold.setBold(true);
    return bold;
  }
  if (role == Qt::ForegroundRole && Marked(index.row(), index.column())) {
    return QBrush(kMarkColour);
  }
  if (role == Qt::DecorationRole && index.column() == rowMarkColumn_ && RowMarked(index.row())) {
    static const QPixmap mark = RowMark();
    return mark;
  }
  if (role == Qt::BackgroundRole && RowMarked(index.row())) return QBrush(QColor(0xff, 0xf1, 0xb8));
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
  marks_.insert(marks_.begin() + row, 0u);
  endInsertRows();
  return row;
}

void ReportListModel::InsertRows(int row, std::vector<ReportRow> rows) {
  if (rows.empty()) return;
  row = std::clamp(row, 0, rowCount());
  for (ReportRow& texts : rows) FitRow(texts);
  beginInsertRows(QModelIndex(), row, row + static_cast<int>(rows.size()) - 1);
  marks_.insert(marks_.begin() + row, rows.size(), 0u);
  if (rows_.empty()) {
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
  if (marks_[static_cast<size_t>(row)] != 0) --markedRows_;
  marks_.erase(marks_.begin() + row);
  endRemoveRows();
}

void ReportListModel::Clear() {
  if (rows_.empty()) return;
  // One removal rather than a reset: the view keeps its column widths and hidden columns.
  beginRemoveRows(QModelIndex(), 0, rowCount() - 1);
  rows_.clear();
  rows_.shrink_to_fit();
  marks_.clear();
  marks_.shrink_to_fit();
  markedRows_ = 0;
  endRemoveRows();
}

void ReportListModel::SetMarked(int row, int column, bool marked) {
  if (row < 0 || row >= rowCount() || MarkBit(column) == 0) return;
  uint32_t& bits = marks_[static_cast<size_t>(row)];
  const uint32_t before = bits;
  bits = marked ? bits | MarkBit(column) : bits & ~MarkBit(column);
  if (bits == before) return;
  if (before == 0) ++markedRows_;
  if (bits == 0) --markedRows_;
  // The whole row: its tint and its mark change with its first or last marked cell.
  emit dataChanged(index(row, 0), index(row, std::max(columnCount() - 1, 0)), kMarkRoles);
}

bool ReportListModel::Marked(int row, int column) const {
  return row >= 0 && row < rowCount() && (marks_[static_cast<size_t>(row)] & MarkBit(column)) != 0;
}

bool ReportListModel::RowMarked(int row) const {
  return row >= 0 && row < rowCount() && marks_[static_cast<size_t>(row)] != 0;
}

int ReportListModel::MarkedRowCount() const {
  return markedRows_;
}

void ReportListModel::ClearMarks() {
  if (markedRows_ == 0) return;
  std::fill(marks_.begin(), marks_.end(), 0u);
  markedRows_ = 0;
  if (rowCount() > 0 && columnCount() > 0) {
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), kMarkRoles);
  }
}

}  // namespace lumetra::ui
