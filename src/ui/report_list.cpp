#include "ui/report_list.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <algorithm>
#include <memory>

namespace lumetra::ui {

namespace {
// Room the style keeps around a cell's text (both sides together).
constexpr int kTextMargin = 8;
}  // namespace

ReportList::ReportList(QWidget* parent) : QTableWidget(parent) {
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setShowGrid(true);
  setWordWrap(false);
  verticalHeader()->hide();
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setStretchLastSection(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setMinimumSectionSize(0);
}

int ReportList::InsertColumn(int column, const QString& title, Qt::Alignment alignment, int width) {
  column = std::clamp(column, 0, columnCount());
  insertColumn(column);
  auto header = std::make_unique<QTableWidgetItem>(title);
  header->setTextAlignment(alignment | Qt::AlignVCenter);
  setHorizontalHeaderItem(column, header.release());  // the list owns its header items
  setColumnWidth(column, width);
  setColumnHidden(column, width == 0);
  return column;
}

void ReportList::DeleteColumn(int column) {
  if (column >= 0 && column < columnCount()) removeColumn(column);
}

int ReportList::InsertItem(int row, const QString& text) {
  row = std::clamp(row, 0, rowCount());
  insertRow(row);
  if (columnCount() > 0) SetItemText(row, 0, text);
  return row;
}

void ReportList::SetItemText(int row, int column, const QString& text) {
  if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount()) return;
  if (QTableWidgetItem* cell = item(row, column)) {
    cell->setText(text);
    return;
  }
  auto cell = std::make_unique<QTableWidgetItem>(text);
  if (const QTableWidgetItem* header = horizontalHeaderItem(column)) {
    cell->setTextAlignment(Qt::Alignment(header->textAlignment()));
  }
  cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  setItem(row, column, cell.release());  // the list owns its cells
}

QString ReportList::GetItemText(int row, int column) const {
  const QTableWidgetItem* cell = item(row, column);
  return cell != nullptr ? cell->text() : QString();
}

void ReportList::DeleteItem(int row) {
  if (row >= 0 && row < rowCount()) removeRow(row);
}

void ReportList::DeleteAllItems() {
  setRowCount(0);
}

void ReportList::SetRowHeight(int pixels) {
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(pixels);
}

int ReportList::ClientWidth() const {
  // Room is kept for the vertical scroll bar even while it is hidden: columns made to this width
  // then still fit when enough rows arrive to bring it up, and no horizontal bar appears.
  int width = contentsRect().width();
  if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
    width -= verticalScrollBar()->isVisible() ? verticalScrollBar()->width()
                                              : style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  }
  return std::max(width, 0);
}

QRect ReportList::CellRect(int row, int column) const {
  const QRect inViewport = visualRect(model()->index(row, column));
  return inViewport.translated(viewport()->geometry().topLeft());
}

std::pair<int, int> ReportList::HitTest(const QPoint& listPoint) const {
  const QModelIndex index = indexAt(listPoint - viewport()->geometry().topLeft());
  if (!index.isValid()) return {-1, -1};
  return {index.row(), index.column()};
}

bool ReportList::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QTableWidget::viewportEvent(event);
  // A text cut off by its column shows in full as a tooltip; a text that fits shows none.
  const auto* help = static_cast<QHelpEvent*>(event);
  const QModelIndex index = indexAt(help->pos());
  const QString text = index.isValid() ? index.data().toString() : QString();
  const QRect cell = visualRect(index);
  if (!text.isEmpty() && fontMetrics().horizontalAdvance(text) > cell.width() - kTextMargin) {
    QToolTip::showText(help->globalPos(), text, viewport(), cell);
  } else {
    QToolTip::hideText();
  }
  return true;
}

void ReportList::keyPressEvent(QKeyEvent* event) {
  const int row = currentRow();
  const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const bool command =
      modifiers == Qt::NoModifier &&
      (event->key() == Qt::Key_F2 || event->key() == Qt::Key_F4 || event->key() == Qt::Key_Return ||
       event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space);
  if (!command || row < 0) {
    QTableWidget::keyPressEvent(event);
    return;
  }
  event->accept();
  emit keyCommand(row, event->key());
}

void ReportList::mousePressEvent(QMouseEvent* event) {
  QTableWidget::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QModelIndex index = indexAt(event->position().toPoint());
  emit itemClicked(index.isValid() ? index.row() : -1, index.isValid() ? index.column() : -1);
}

void ReportList::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableWidget::mouseDoubleClickEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QModelIndex index = indexAt(event->position().toPoint());
  emit itemDoubleClicked(index.isValid() ? index.row() : -1, index.isValid() ? index.column() : -1);
}

}  // namespace lumetra::ui
