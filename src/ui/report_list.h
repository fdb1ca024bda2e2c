// Report-style list view: rows of per-cell texts under fixed columns, with click notifications
// that name the row and column (-1 outside any row). The texts live in a ReportListModel; the
// view draws only the rows in sight, through a sorting and filtering proxy. Every row number of
// this class is a row of the model (the order rows were inserted in), whatever the view's sort
// order or filter: a row keeps its number while the operator sorts or filters.
#pragma once

#include <QString>
#include <QTableView>
#include <vector>

class QSortFilterProxyModel;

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

  // Column headers sort the rows on a click (numbers by value, texts ignoring case); a second
  // click reverses the order. Off by default.
  void SetSortable(bool sortable);
  // Shows only the rows with a cell (any column, hidden ones too) that contains `text`, ignoring
  // case; an empty text shows every row.
  void SetFilterText(const QString& text);
  // Rows the filter lets through.
  int VisibleRowCount() const;
  // The view's index of a model row's cell; invalid when the filter hides the row.
  QModelIndex ViewIndex(int row, int column) const;
  // The model row at a point of the viewport, -1 outside any row.
  int RowAtViewport(const QPoint& viewportPos) const;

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
  // A click (press and release on the same cell) or double-click of the left button; row -1
  // (and column -1) outside any row. A click is reported on the release, so whatever it opens
  // is not met by the release of the same click.
  void itemClicked(int row, int column);
  void itemDoubleClicked(int row, int column);
  // F2, F4, Return, Enter or Space on the current row (the key is Qt's key code).
  void keyCommand(int row, int key);

 protected:
  // Tooltips: the full text of a cell that its column cuts off.
  bool viewportEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  // The model cell of a view index: {-1, -1} for an invalid one.
  std::pair<int, int> SourceCell(const QModelIndex& viewIndex) const;

  ReportListModel* model_;        // a child of the view
  QSortFilterProxyModel* proxy_;  // a child of the view, between the model and the view
  // The cell under the left button's press; the release that follows on the same cell clicks.
  std::pair<int, int> pressed_{-1, -1};
  bool pressPending_ = false;
};

}  // namespace lumetra::ui
