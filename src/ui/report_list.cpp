#include "ui/report_list.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

#include "ui/controls.h"
#include "ui/plain_text.h"

namespace lumetra::ui {

namespace {
// Room the style keeps around a cell's text (both sides together).
constexpr int kTextMargin = 8;

// The order of two cell texts: runs of digits by their value ("9" before "10", "127.0.1.9"
// before "127.0.1.10"), everything else ignoring case. Negative, zero or positive.
int NaturalCompare(const QString& a, const QString& b) {
  qsizetype i = 0;
  qsizetype j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].isDigit() && b[j].isDigit()) {
      qsizetype ei = i;
      qsizetype ej = j;
      while (ei < a.size() && a[ei].isDigit()) ++ei;
      while (ej < b.size() && b[ej].isDigit()) ++ej;
      // Leading zeros left out, a longer run is the larger number.
      qsizetype si = i;
      qsizetype sj = j;
      while (si + 1 < ei && a[si] == u'0') ++si;
      while (sj + 1 < ej && b[sj] == u'0') ++sj;
      if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
      if (const int order =
              QStringView(a).mid(si, ei - si).compare(QStringView(b).mid(sj, ej - sj));
          order != 0) {
        return order;
      }
      i = ei;
      j = ej;
      continue;
    }
    const char16_t ca = a[i].toCaseFolded().unicode();
    const char16_t cb = b[j].toCaseFolded().unicode();
    if (ca != cb) return ca < cb ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

// Sorts by NaturalCompare; equal cells keep their model order.
class ReportSortProxy final : public QSortFilterProxyModel {
 protected:
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override {
    const int order = NaturalCompare(left.data().toString(), right.data().toString());
    if (order != 0) return order < 0;
    return left.row() < right.row();
  }
};

}  // namespace

ReportList::ReportList(QWidget* parent)
    : QTableView(parent),
      model_(MakeChild<ReportListModel>(this)),
      proxy_(MakeChild<ReportSortProxy>(this)) {
  proxy_->setSourceModel(model_);
  proxy_->setFilterKeyColumn(-1);
  proxy_->setFilterCaseSensitivity(Qt::CaseInsensitive);
  setModel(proxy_);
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
  return SourceCell(currentIndex()).first;
}

std::pair<int, int> ReportList::SourceCell(const QModelIndex& viewIndex) const {
  const QModelIndex source = proxy_->mapToSource(viewIndex);
  if (!source.isValid()) return {-1, -1};
  return {source.row(), source.column()};
}

void ReportList::SetSortable(bool sortable) {
  horizontalHeader()->setSectionsClickable(sortable);
  horizontalHeader()->setSortIndicatorShown(sortable);
  setSortingEnabled(sortable);
  if (!sortable) proxy_->sort(-1);
}

void ReportList::SetFilterText(const QString& text) {
  proxy_->setFilterFixedString(text);
}

int ReportList::VisibleRowCount() const {
  return proxy_->rowCount();
}

QModelIndex ReportList::ViewIndex(int row, int column) const {
  return proxy_->mapFromSource(model_->index(row, column));
}

int ReportList::RowAtViewport(const QPoint& viewportPos) const {
  return SourceCell(indexAt(viewportPos)).first;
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
  const QModelIndex index = ViewIndex(row, column);
  if (!index.isValid()) return {};
  const QRect inViewport = visualRect(index);
  return inViewport.translated(viewport()->geometry().topLeft());
}

std::pair<int, int> ReportList::HitTest(const QPoint& listPoint) const {
  return SourceCell(indexAt(listPoint - viewport()->geometry().topLeft()));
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
  QTableView::mousePressEvent(event);
  if (event->button() != Qt::LeftButton) return;
  pressed_ = SourceCell(indexAt(event->position().toPoint()));
  pressPending_ = true;
}

void ReportList::mouseReleaseEvent(QMouseEvent* event) {
  QTableView::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton || !pressPending_) return;
  pressPending_ = false;
  // Released on another cell than the press: a drag, no click.
  if (SourceCell(indexAt(event->position().toPoint())) != pressed_) return;
  emit itemClicked(pressed_.first, pressed_.second);
}

void ReportList::mouseDoubleClickEvent(QMouseEvent* event) {
  QTableView::mouseDoubleClickEvent(event);
  if (event->button() != Qt::LeftButton) return;
  // The release of the second press is part of the double-click, not a click of its own.
  pressPending_ = false;
  const auto [row, column] = SourceCell(indexAt(event->position().toPoint()));
  emit itemDoubleClicked(row, column);
}

}  // namespace lumetra::ui
