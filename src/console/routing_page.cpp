#include "console/routing_page.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <utility>

#include "console/activity_record.h"
#include "console/device_activity.h"
#include "discovery/registry.h"
#include "operations/route_receiver.h"
#include "operations/scan_run.h"
#include "ui/controls.h"
#include "ui/invoke.h"

namespace lumetra {

namespace {

ui::DialogTemplate RoutingTemplate() {
  using ui::ControlKind;
  using ui::kNoId;
  using P = RoutingPage;
  ui::DialogTemplate t;
  t.title = QStringLiteral("Routing");
  // The size of the scan page, so the sheet keeps its size.
  t.w = 487;
  t.h = 292;
  t.controls = {
      {kNoId, ControlKind::kLabel, QStringLiteral("Receivers:"), 7, 9},
      {P::kIdRxFilter, ControlKind::kEdit, QString(), 48, 6, 130, 13},
      {kNoId, ControlKind::kLabel, QStringLiteral("Transmitters:"), 188, 9},
      {P::kIdTxFilter, ControlKind::kEdit, QString(), 242, 6, 130, 13},
      {P::kIdRescan, ControlKind::kButton, QStringLiteral("Rescan"), 416, 5, 64, 14},
      // The matrix: the template's list control, made as a table view (CreateControl).
      {P::kIdMatrix, ControlKind::kListView, QString(), 7, 24, 473, 248},
      {P::kIdStatus, ControlKind::kLabel, QString(), 7, 276, 473, 12},
  };
  return t;
}

// The matrix: Space and Enter route the current cell (the arrow keys move it, as in any table);
// the key stops here, so Enter never reaches the sheet's default button.
class MatrixView : public QTableView {
 public:
  std::function<void(const QModelIndex&)> onRoute;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int key = event->key();
    if (plain && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
      event->accept();
      if (onRoute && currentIndex().isValid()) onRoute(currentIndex());
      return;
    }
    QTableView::keyPressEvent(event);
  }
  void focusInEvent(QFocusEvent* event) override {
    // The keys work at once: the first cell is current when none is.
    if (!currentIndex().isValid() && model() != nullptr && model()->rowCount() > 0 &&
        model()->columnCount() > 0) {
      setCurrentIndex(model()->index(0, 0));
    }
    QTableView::focusInEvent(event);
  }
};

// The current cell framed in the highlight colour while the matrix has the focus, so the cell
// that Space or Enter routes is plain to see over any cell colour.
class CurrentCellFrame : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    QStyledItemDelegate::paint(painter, option, index);
    if (!option.state.testFlag(QStyle::State_HasFocus)) return;
    painter->save();
    painter->setPen(QPen(option.palette.color(QPalette::Highlight), 2));
    painter->setBrush(Qt::NoBrush);
    painter->drawRect(option.rect.adjusted(1, 1, -1, -1));
    painter->restore();
  }
};

QString Reason(const RouteResult& result) {
  const std::string_view name = RouteOutcomeName(result.outcome);
  QString reason = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  if (!result.detail.empty()) {
    reason += QStringLiteral(": ") + QString::fromStdString(result.detail);
  }
  return reason;
}

}  // namespace

RoutingPage::RoutingPage(QWidget* parent) : ui::PropertyPage(RoutingTemplate(), parent) {}

RoutingPage::~RoutingPage() = default;

QWidget* RoutingPage::CreateControl(const ui::ControlTemplate& c, QWidget* parent) {
  if (c.id != kIdMatrix) return nullptr;
  return ui::MakeChild<MatrixView>(parent);
}

bool RoutingPage::OnInitDialog() {
  matrix_ = ui::item<QTableView>(this, kIdMatrix);
  status_ = ui::item<QLabel>(this, kIdStatus);
  // The matrix takes the room of a larger window; Rescan keeps to the right, the result line
  // to the bottom.
  SetStretch({
      {kIdRescan, 1, 0, 0, 0},
      {kIdMatrix, 0, 0, 1, 1},
      {kIdStatus, 0, 1, 1, 0},
  });
  matrix_->setModel(&model_);
  matrix_->setSelectionMode(QAbstractItemView::NoSelection);
  matrix_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  matrix_->setWordWrap(false);
  matrix_->setCornerButtonEnabled(false);
  matrix_->setItemDelegate(ui::MakeChild<CurrentCellFrame>(matrix_));
  // Fixed section sizes: nothing is measured per row or column, whatever the device count.
  QHeaderView* columns = matrix_->horizontalHeader();
  columns->setSectionResizeMode(QHeaderView::Fixed);
  // Wide enough for a name such as "Conference Tx 12"; longer names are cut short.
  columns->setDefaultSectionSize(
      fontMetrics().horizontalAdvance(QStringLiteral("Conference Tx 12")) + 8);
  columns->setTextElideMode(Qt::ElideRight);
  QHeaderView* rows = matrix_->verticalHeader();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(fontMetrics().height() + 6);
  rows->setMaximumWidth(160);
  rows->setTextElideMode(Qt::ElideRight);
  connect(matrix_, &QTableView::clicked, this, &RoutingPage::OnRouteCell);
  static_cast<MatrixView*>(matrix_)->onRoute = [this](const QModelIndex& i) { OnRouteCell(i); };
  // The current cell stays on its receiver and transmitter when the matrix is filled again.
  connect(&model_, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
    const QModelIndex current = matrix_->currentIndex();
    currentRx_ = current.isValid() ? model_.RxOf(current.row()) : -1;
    currentTx_ = current.isValid() ? model_.TxOf(current.column()) : -1;
  });
  connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
    if (currentRx_ < 0 || currentRx_ >= model_.RxCount() || currentTx_ >= model_.TxCount()) return;
    const int row = model_.RowOfRx(currentRx_);
    const int column = model_.ColumnOfTx(currentTx_);
    if (row >= 0 && column >= 0) matrix_->setCurrentIndex(model_.index(row, column));
  });
  // Ctrl+Z anywhere on the page but in a filter (where it takes back typing).
  auto* undo = ui::MakeChild<QShortcut>(this, QKeySequence::Undo, this);
  undo->setContext(Qt::WidgetWithChildrenShortcut);
  connect(undo, &QShortcut::activated, this, &RoutingPage::Undo);

  // The filters follow the typing after a short pause, not at every keystroke.
  filterTimer_.setSingleShot(true);
  filterTimer_.setInterval(kFilterDelayMs);
  const std::pair<int, const char*> filters[] = {{kIdRxFilter, "receiver name"},
                                                 {kIdTxFilter, "transmitter name"}};
  for (const auto& [id, hint] : filters) {
    auto* filter = ui::item<QLineEdit>(this, id);
    filter->setClearButtonEnabled(true);
    filter->setPlaceholderText(QString::fromLatin1(hint));
    connect(filter, &QLineEdit::textChanged, &filterTimer_, qOverload<>(&QTimer::start));
  }
  connect(&filterTimer_, &QTimer::timeout, this, &RoutingPage::ApplyFilters);
  return true;
}

void RoutingPage::ApplyFilters() {
  model_.SetFilters(ui::item<QLineEdit>(this, kIdRxFilter)->text(),
                    ui::item<QLineEdit>(this, kIdTxFilter)->text());
}

bool RoutingPage::OnSetActive() {
  Refresh();
  return true;
}

void RoutingPage::Refresh() {
  DeviceArray rx;
  DeviceArray tx;
  IptvGetDeviceArray(0, &rx);
  IptvGetDeviceArray(1, &tx);
  model_.SetDevices(rx, tx);
}

QString RoutingPage::StatusText() const {
  return status_ != nullptr ? status_->text() : QString();
}

void RoutingPage::SetStatus(const QString& text) {
  status_->setText(text);
}

void RoutingPage::OnCommand(int id) {
  if (id == kIdRescan) OnRescan();
}

bool RoutingPage::CanRoute() {
  // A scan (here or on the scan page) empties the registry that routes look devices up in.
  if (scanning_ || DeviceActivity::Console().Scanning()) {
    SetStatus(QStringLiteral("Scanning: route again when the scan is over"));
    return false;
  }
  return true;
}

void RoutingPage::OnRouteCell(const QModelIndex& index) {
  if (!index.isValid() || !CanRoute()) return;
  const int rx = model_.RxOf(index.row());
  const int tx = model_.TxOf(index.column());
  StartRoute(rx, tx, false);
  SetStatus(QStringLiteral("Routing %1 to %2...").arg(model_.RxName(rx), model_.TxName(tx)));
}

void RoutingPage::Undo() {
  if (undo_.empty()) {
    SetStatus(QStringLiteral("Nothing to undo"));
    return;
  }
  if (!CanRoute()) return;
  const UndoStep step = undo_.back();
  undo_.pop_back();
  const int rx = model_.RxByMac(step.rxMac);
  if (rx < 0) {
    SetStatus(QStringLiteral("Undo: %1 is no longer listed").arg(step.rxName));
    return;
  }
  const int tx = model_.TxOnChannel(step.channel);
  if (tx < 0) {
    SetStatus(QStringLiteral("Undo: no transmitter is on channel %1 now; %2 stays where it is")
                  .arg(QString::number(step.channel), step.rxName));
    return;
  }
  StartRoute(rx, tx, true);
  SetStatus(QStringLiteral("Undo: routing %1 back to %2 (channel %3)...")
                .arg(model_.RxName(rx), model_.TxName(tx), QString::number(step.channel)));
}

void RoutingPage::StartRoute(int rx, int tx, bool undo) {
  RouteJob job{model_.RxMac(rx),
               model_.TxMac(tx),
               model_.RxName(rx),
               model_.TxName(tx),
               model_.TxChannel(tx),
               model_.RxShownChannel(rx),
               undo};
  model_.BeginRoute(rx, tx);
  bool start = false;
  {
    std::lock_guard lock(queueMutex_);
    queue_.push_back(std::move(job));
    start = !routing_;
    routing_ = true;
  }
  // No scan can begin between the check above and here: scans start on this thread too.
  if (start && (!DeviceActivity::Console().TryBeginRoutes() ||
                !workers_.Start([this](std::stop_token stop) { RouteWorker(stop); }))) {
    std::lock_guard lock(queueMutex_);
    routing_ = false;
  }
}

void RoutingPage::RouteWorker(std::stop_token stop) {
  for (;;) {
    RouteJob job;
    {
      std::lock_guard lock(queueMutex_);
      if (queue_.empty() || stop.stop_requested()) {
        routing_ = false;
        DeviceActivity::Console().EndRoutes();
        return;
      }
      job = std::move(queue_.front());
      queue_.pop_front();
    }
    const RouteResult result = RouteReceiver(job.rxMac, job.txMac);
    if (!ui::Invoke(this, [&] { RouteFinished(job, result); })) {
      std::lock_guard lock(queueMutex_);
      routing_ = false;
      DeviceActivity::Console().EndRoutes();
      return;
    }
  }
}

void RoutingPage::RouteFinished(const RouteJob& job, const RouteResult& result) {
  const bool ok = RouteSucceeded(result);
  const int channel = result.groupId >= 0 ? result.groupId : job.txChannel;
  model_.EndRoute(job.rxMac, job.txMac, ok, channel);
  if (ok) {
    // A route that moved the receiver can be taken back; a step back itself cannot.
    if (!job.undo && result.outcome == RouteOutcome::kDone && job.before != channel) {
      undo_.push_back({job.rxMac, job.rxName, job.before});
      if (undo_.size() > kUndoDepth) undo_.erase(undo_.begin());
    }
    RecordRoute(job, result.outcome == RouteOutcome::kDone ? QStringLiteral("done")
                                                           : QStringLiteral("already so"));
    // One substitution of every value: a name holding "%1" stays as it is.
    SetStatus(QStringLiteral("%1%2 follows %3 (channel %4)")
                  .arg(job.undo ? QStringLiteral("Undone: ") : QString(), job.rxName, job.txName,
                       QString::number(channel)));
    return;
  }
  const QString reason = Reason(result);
  RecordRoute(job, QStringLiteral("failed (%1)").arg(reason));
  if (job.undo) {
    // Still to be taken back: Ctrl+Z tries again.
    undo_.push_back({job.rxMac, job.rxName, static_cast<uint16_t>(job.txChannel)});
    SetStatus(QStringLiteral("Undo of %1 to %2 failed (%3)").arg(job.rxName, job.txName, reason));
    return;
  }
  SetStatus(QStringLiteral("Route of %1 to %2 failed (%3)").arg(job.rxName, job.txName, reason));
}

void RoutingPage::RecordRoute(const RouteJob& job, const QString& result) {
  const QString what =
      QStringLiteral("%1 %2 (channel %3)")
          .arg(job.undo ? QStringLiteral("route back to") : QStringLiteral("route to"), job.txName,
               QString::number(job.txChannel));
  ActivityRecord::Console().Add(QString::fromStdString(job.rxMac), job.rxName, what, result);
}

void RoutingPage::OnRescan() {
  if (scanning_) return;
  if (model_.PendingRoutes() > 0) {
    SetStatus(QStringLiteral("Routes in progress: rescan when they are over"));
    return;
  }
  if (!DeviceActivity::Console().TryBeginScan()) {
    SetStatus(QStringLiteral("The scan page is scanning: rescan when it is over"));
    return;
  }
  scanning_ = true;
  ui::item<QPushButton>(this, kIdRescan)->setEnabled(false);
  SetStatus(QStringLiteral("Scanning..."));
  const int seconds = scanSeconds_;
  if (!workers_.Start([this, seconds](std::stop_token stop) { ScanWorker(stop, seconds); })) {
    DeviceActivity::Console().EndScan();
    scanning_ = false;
    ui::item<QPushButton>(this, kIdRescan)->setEnabled(true);
  }
}

void RoutingPage::ScanWorker(std::stop_token stop, int seconds) {
  // Released on every way out; the scan is over once the device lists are final.
  const DeviceActivity::ScanEnd scanEnd;
  // As Start Scan on the scan page: replies of an earlier run dropped, both lists emptied.
  ClearAndScan(seconds * 1000, {.stopRequested = [&stop] { return stop.stop_requested(); }});
  if (stop.stop_requested()) return;
  ui::Invoke(this, [this] {
    scanning_ = false;
    ui::item<QPushButton>(this, kIdRescan)->setEnabled(true);
    Refresh();
    SetStatus(QStringLiteral("%1 receivers, %2 transmitters")
                  .arg(model_.RxCount())
                  .arg(model_.TxCount()));
  });
}

void RoutingPage::hideEvent(QHideEvent* event) {
  ui::PropertyPage::hideEvent(event);
  // Hidden with its window (not by a change of tab): the sheet is closing. Work in progress
  // stops here, before the link is shut down, and the page is left ready for another run.
  if (window()->isVisible() || workers_.Running() == 0) return;
  workers_.StopAndJoin();
  {
    std::lock_guard lock(queueMutex_);
    queue_.clear();
    routing_ = false;
  }
  model_.DropPending();
  scanning_ = false;
  ui::item<QPushButton>(this, kIdRescan)->setEnabled(true);
}

}  // namespace lumetra
