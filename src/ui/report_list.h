// Report-style list view: rows of per-cell texts under fixed columns, with click notifications
// that name the row and column (-1 outside any row). The texts live in a ReportListModel; the
// view draws only the rows in sight.
#pragma once

#include <QString>
#include <QTableView>
#include <vector>

#include "ui/report_list_model.h"

namespace lumetra::ui {

class ReportList : public QTableView {
  Q_OBJECT

 public:
  explicit ReportList(QWidget* parent = nullptr);

  // Columns. A width of 0 makes a column that is present but not visible.
  int InsertColumn(int column, const QString& title, Qt::Alignment alignment, int width);
  void DeleteColumn(int column);
  int ColumnCount() const { return model_->columnCount(); }

  // Rows. InsertItem puts a new row at `row` (clamped to the row count) with `text` in column 0
  // and returns its index.
  int InsertItem(int row, const QString& text);
  void SetItemText(int row, int column, const QString& text);
  QString GetItemText(int row, int column) const;
  int GetItemCount() const { return model_->rowCount(); }
  void DeleteItem(int row);
  void DeleteAllItems();
  // Inserts many rows at `row` (clamped to the row count) in one step, texts column by column.
  void InsertItems(int row, std::vector<ReportRow> rows);
  // The row with the keyboard focus, -1 when none.
  int CurrentRow() const;
  ReportListModel& Rows() const { return *model_; }

  // Height of every row in pixels.
  void SetRowHeight(int pixels);
  // Width of the area that shows the cells, in pixels, less the vertical scroll bar's width
  // (whether or not it is shown).
  int ClientWidth() const;
  // Rectangle of one cell in the coordinates of the list widget itself (for controls made
  // children of the list and placed over a cell).
  QRect CellRect(int row, int column) const;
  // The row and column at a point of the list widget; -1, -1 outside any row.
  std::pair<int, int> HitTest(const QPoint& listPoint) const;

 signals:
  // A click or double-click of the left button; row -1 (and column -1) outside any row.
  void itemClicked(int row, int column);
  void itemDoubleClicked(int row, int column);
  // F2, F4, Return, Enter or Space on the current row (the key is Qt's key code).
  void keyCommand(int row, int key);

 protected:
  // Tooltips: the full text of a cell that its column cuts off.
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  ReportListModel* model_;  // a child of the view
};

}  // namespace lumetra::ui
