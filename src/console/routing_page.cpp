#include "console/routing_page.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <utility>

#include "console/device_activity.h"
#include "discovery/registry.h"
#include "discovery/scan.h"
#include "protocol/codec.h"
#include "routing/route.h"
#include "ui/controls.h"
#include "ui/invoke.h"

namespace lumetra {

namespace {

constexpr int kQueryAllDevices = 2;
constexpr int kReplyStaleLimitMs = 2000;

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
      {kNoId, ControlKind::kLabel, QStringLiteral("Filter:"), 7, 9},
      {P::kIdFilter, ControlKind::kEdit, QString(), 35, 6, 150, 13},
      {P::kIdRescan, ControlKind::kButton, QStringLiteral("Rescan"), 416, 5, 64, 14},
      // The matrix: the template's list control, made as a table view (CreateControl).
      {P::kIdMatrix, ControlKind::kListView, QString(), 7, 24, 473, 248},
      {P::kIdStatus, ControlKind::kLabel, QString(), 7, 276, 473, 12},
  };
  return t;
}

}  // namespace

RoutingPage::RoutingPage(QWidget* parent) : ui::PropertyPage(RoutingTemplate(), parent) {}

RoutingPage::~RoutingPage() = default;

QWidget* RoutingPage::CreateControl(const ui::ControlTemplate& c, QWidget* parent) {
  if (c.id != kIdMatrix) return nullptr;
  return ui::MakeChild<QTableView>(parent);
}

bool RoutingPage::OnInitDialog() {
  matrix_ = ui::item<QTableView>(this, kIdMatrix);
  status_ = ui::item<QLabel>(this, kIdStatus);
  matrix_->setModel(&model_);
  matrix_->setSelectionMode(QAbstractItemView::NoSelection);
  matrix_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  matrix_->setWordWrap(false);
  matrix_->setCornerButtonEnabled(false);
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
  connect(matrix_, &QTableView::clicked, this, &RoutingPage::OnCellClicked);

  // The filter follows the typing after a short pause, not at every keystroke.
  filterTimer_.setSingleShot(true);
  filterTimer_.setInterval(kFilterDelayMs);
  auto* filter = ui::item<QLineEdit>(this, kIdFilter);
  filter->setClearButtonEnabled(true);
  filter->setPlaceholderText(QStringLiteral("receiver or transmitter name"));
  connect(filter, &QLineEdit::textChanged, &filterTimer_, qOverload<>(&QTimer::start));
  connect(&filterTimer_, &QTimer::timeout, this,
          [this, filter] { model_.SetFilter(filter->text()); });
  return true;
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

void RoutingPage::OnCellClicked(const QModelIndex& index) {
  if (!index.isValid()) return;
  // A scan (here or on the scan page) empties the registry that routes look devices up in.
  if (scanning_ || DeviceActivity::Console().Scanning()) {
    SetStatus(QStringLiteral("Scanning: route again when the scan is over"));
    return;
  }
  const int rx = model_.RxOf(index.row());
  const int tx = model_.TxOf(index.column());
  RouteJob job{model_.RxMac(rx), model_.TxMac(tx), model_.RxName(rx), model_.TxName(tx),
               model_.TxChannel(tx)};
  model_.BeginRoute(rx, tx);
  SetStatus(QStringLiteral("Routing %1 to %2...").arg(job.rxName, job.txName));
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
    const RouteResult result = Route(job.rxMac, job.txMac);
    if (!ui::Invoke(this, [&] { RouteFinished(job, result); })) {
      std::lock_guard lock(queueMutex_);
      routing_ = false;
      DeviceActivity::Console().EndRoutes();
      return;
    }
  }
}

void RoutingPage::RouteFinished(const RouteJob& job, const RouteResult& result) {
  const bool ok =
      result.outcome == RouteOutcome::kDone || result.outcome == RouteOutcome::kAlreadySo;
  const int channel = result.groupId >= 0 ? result.groupId : job.txChannel;
  model_.EndRoute(job.rxMac, job.txMac, ok, channel);
  if (ok) {
    SetStatus(
        QStringLiteral("%1 follows %2 (channel %3)").arg(job.rxName, job.txName).arg(channel));
    return;
  }
  QString reason =
      QString::fromUtf8(RouteOutcomeName(result.outcome).data(),
                        static_cast<qsizetype>(RouteOutcomeName(result.outcome).size()));
  if (!result.detail.empty())
    reason += QStringLiteral(": ") + QString::fromStdString(result.detail);
  SetStatus(QStringLiteral("Route of %1 to %2 failed (%3)").arg(job.rxName, job.txName, reason));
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
  // As Start Scan on the scan page: replies of an earlier run dropped, both lists emptied.
  IptvResetReceiveState(kReplyStaleLimitMs);
  IptvClearDeviceArray(1);
  IptvClearDeviceArray(0);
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
  IptvScanDevices(kQueryAllDevices, seconds * 1000, [&stop] { return stop.stop_requested(); });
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
