// The rows and columns of a report list as a table model: one text per cell, one title and
// alignment per column. Rows are added one at a time or many at once (a single insertion the
// view handles in one step), so a list of thousands of rows costs the view only what it shows.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <cstdint>
#include <vector>

namespace lumetra::ui {

// The texts of one row, column by column (missing trailing cells read as empty).
using ReportRow = std::vector<QString>;

class ReportListModel final : public QAbstractTableModel {
  Q_OBJECT

 public:
  explicit ReportListModel(QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // A new column at `column` (clamped to the column count); returns its index.
  int InsertColumn(int column, const QString& title, Qt::Alignment alignment);
  void RemoveColumn(int column);

  // A new row at `row` (clamped to the row count) holding `row`'s texts; returns its index.
  int InsertRow(int row, ReportRow texts);
  // Inserts all `rows` at `row` (clamped to the row count) in one insertion.
  void InsertRows(int row, std::vector<ReportRow> rows);
  void SetText(int row, int column, const QString& text);
  // Empty outside the rows and columns.
  QString Text(int row, int column) const;
  void RemoveRow(int row);
  void Clear();

  // Cells an operator changed that are not sent yet. A marked cell shows bold and coloured, its
  // whole row tinted; the marks follow their rows through insertions and removals.
  void SetMarked(int row, int column, bool marked);
  bool Marked(int row, int column) const;
  bool RowMarked(int row) const;
  int MarkedRowCount() const;
  void ClearMarks();
  // The column whose cell shows a marked row's mark (a dot before the text, seen also while the
  // row is selected); -1, the default: none.
  void SetRowMarkColumn(int column) { rowMarkColumn_ = column; }

 private:
  struct Column {
    QString title;
    Qt::Alignment alignment;
  };
  void FitRow(ReportRow& texts) const;

  std::vector<Column> columns_;
  std::vector<ReportRow> rows_;
  // Per row, a bit per marked column (columns 0 to 31).
  std::vector<uint32_t> marks_;
  int markedRows_ = 0;
  int rowMarkColumn_ = -1;
};

}  // namespace lumetra::ui
