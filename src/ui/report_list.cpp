/*
 * Presents a table model as a list with whole-row selection and turns mouse and key events into
 * signals that name a row. Changes to rows and columns go to the model, whose notifications keep
 * the view in step, while column widths, hidden columns and row height live in the view's headers.
 * Qt's cell lookups use viewport coordinates, but CellRect and HitTest speak those of the list
 * widget, so both shift by the viewport's position.
 */
#include "ui/report_list.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

#include "ui/controls.h"
#include "ui/plain_text.h"

namespace lumetra::ui {

namespace {
// Room the style keeps around a cell's text (both sides together).
constexpr int kTextMargin = 8;
}  // namespace

ReportList::ReportList(QWidget* parent)
    : QTableView(parent), model_(MakeChild<ReportListModel>(this)) {
  setModel(model_);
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
  // Lets a column be made narrower than the style's usual minimum.
  horizontalHeader()->setMinimumSectionSize(0);
}

int ReportList::InsertColumn(int column, const QString& title, Qt::Alignment alignment, int width) {
  // The model clamps the index, so width and hiding must use the one it returns: asking for column
  // 10 when there are 3 yields 3.
  column = model_->InsertColumn(column, title, alignment);
  setColumnWidth(column, width);
  setColumnHidden(column, width == 0);
  return column;
}

void ReportList::DeleteColumn(int column) {
  model_->RemoveColumn(column);
}

int ReportList::InsertItem(int row, const QString& text) {
  ReportRow texts;
  // With no columns there is no cell to hold the text, and the row starts empty.
  if (model_->columnCount() > 0) texts.push_back(text);
  return model_->InsertRow(row, std::move(texts));
}

void ReportList::SetItemText(int row, int column, const QString& text) {
  model_->SetText(row, column, text);
}

QString ReportList::GetItemText(int row, int column) const {
  return model_->Text(row, column);
}

void ReportList::DeleteItem(int row) {
  model_->RemoveRow(row);
}

void ReportList::DeleteAllItems() {
  model_->Clear();
}

void ReportList::InsertItems(int row, std::vector<ReportRow> rows) {
  model_->InsertRows(row, std::move(rows));
}

int ReportList::CurrentRow() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() : -1;
}

void ReportList::SetRowHeight(int pixels) {
  // The header's minimum is the smallest section it allows, so it is lowered first to permit rows
  // below the style's default minimum.
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(pixels);
}

int ReportList::ClientWidth() const {
  // Room is kept for the vertical scroll bar even while it is hidden: columns made to this width
  // then still fit when enough rows arrive to bring it up, and no horizontal bar appears.
  int width = contentsRect().width();
  if (verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
    // A bar that has not been shown may not have its final width yet, so the style's figure stands
    // in. With 400 pixels of contents and a 17 pixel bar the result is 383 either way.
    width -= verticalScrollBar()->isVisible() ? verticalScrollBar()->width()
                                              : style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  }
  return std::max(width, 0);
}

QRect ReportList::CellRect(int row, int column) const {
  // An index outside the model is invalid and gives an empty rectangle, which stays empty after
  // the shift. With the viewport at (1, 25), a cell at its origin is reported at (1, 25).
  const QRect inViewport = visualRect(model()->index(row, column));
  return inViewport.translated(viewport()->geometry().topLeft());
}

std::pair<int, int> ReportList::HitTest(const QPoint& listPoint) const {
  // The reverse shift of CellRect: list point (1, 25) becomes viewport point (0, 0) in that
  // example.
  const QModelIndex index = indexAt(listPoint - viewport()->geometry().topLeft());
  if (!index.isValid()) return {-1, -1};
  return {index.row(), index.column()};
}

bool ReportList::viewportEvent(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QTableView::viewportEvent(event);
  // A text cut off by its column shows in full as a tooltip; a text that fits shows none.
  const auto* help = static_cast<QHelpEvent*>(event);
  const QModelIndex index = indexAt(help->pos());
  const QString text = index.isValid() ? index.data().toString() : QString();
  const QRect cell = visualRect(index);
  // A column 100 pixels wide leaves 92 for text, so a text 93 wide gets a tooltip. Passing the
  // cell rectangle makes Qt hide the tip once the mouse leaves that cell.
  if (!text.isEmpty() && fontMetrics().horizontalAdvance(text) > cell.width() - kTextMargin) {
    QToolTip::showText(help->globalPos(), PlainToolTip(text), viewport(), cell);
  } else {
    QToolTip::hideText();
  }
  return true;
}

void ReportList::keyPressEvent(QKeyEvent* event) {
  const int row = CurrentRow();
  // Enter on the numeric keypad carries KeypadModifier; without masking it, that key would count
  // as modified and not be sent as a command.
  const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
  const bool command =
      modifiers == Qt::NoModifier &&
      (event->key() == Qt::Key_F2 || event->key() == Qt::Key_F4 || event->key() == Qt::Key_Return ||
       event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space);
  // Without a current row there is nothing to name in the signal, so the key keeps its normal
  // table behaviour.
  if (!command || row < 0) {
    QTableView::keyPressEvent(event);
    return;
  }
  event->accept();
  emit keyCommand(row, event->key());
}

void ReportList::mousePressEvent(QMouseEvent* event) {
  // The base class goes first, so selection and current row are already updated when receivers of
  // itemClicked look at them.
  QTableView::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QModelIndex index = indexAt(event->position().toPoint());
  emit itemClicked(index.isValid() ? index.row() : -1, index.isValid() ? index.column() : -1);
}

void ReportList::mouseDoubleClickEvent(QMouseEvent* event) {
  // Same order as in mousePressEvent: the view settles its state before the signal goes out.
  QTableView::mouseDoubleClickEvent(event);
  if (event->button() != Qt::LeftButton) return;
  const QModelIndex index = indexAt(event->position().toPoint());
  emit itemDoubleClicked(index.isValid() ? index.row() : -1, index.isValid() ? index.column() : -1);
}

}  // namespace lumetra::ui
