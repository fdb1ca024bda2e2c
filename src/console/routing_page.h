// The routing matrix page, tab "Routing": receivers as rows, transmitters as columns, the
// current route of each receiver marked. A click on a cell, or Space or Enter on the current
// cell (the arrow keys move it), routes that receiver to that transmitter at once; routes run
// one after another on a worker, each cell shows its route's outcome and a failure puts the
// mark back with the reason in the status line. Ctrl+Z routes the last routed receiver back to
// the channel it had (several steps back, the newest first). A receiver filter narrows the rows
// and a transmitter filter the columns; Rescan runs the device scan again and refreshes the
// matrix. Every route is added to the activity record.
#pragma once

#include <QModelIndex>
#include <QString>
#include <QTimer>
#include <cstdint>
#include <deque>
#include <mutex>
#include <stop_token>
#include <string>
#include <vector>

#include "console/routing_model.h"
#include "ui/property_sheet.h"
#include "ui/worker_group.h"

class QLabel;
class QTableView;

namespace lumetra {

struct RouteResult;

class RoutingPage : public ui::PropertyPage {
  Q_OBJECT

 public:
  static constexpr int kIdRxFilter = 1201;
  static constexpr int kIdRescan = 1202;
  static constexpr int kIdMatrix = 1203;
  static constexpr int kIdStatus = 1204;
  static constexpr int kIdTxFilter = 1205;
  // The filters apply this long after the last keystroke.
  static constexpr int kFilterDelayMs = 150;
  // How many routes Ctrl+Z can take back.
  static constexpr size_t kUndoDepth = 10;

  explicit RoutingPage(QWidget* parent = nullptr);
  ~RoutingPage() override;

  // Each time the tab becomes active: the matrix from the registry as it stands.
  bool OnSetActive() override;

  // The matrix again from the registry's two lists.
  void Refresh();
  // The scan time of Rescan in seconds (the scan page's default: 3).
  void SetScanSeconds(int seconds) { scanSeconds_ = seconds; }

  RoutingModel& Model() { return model_; }
  QTableView* Matrix() const { return matrix_; }
  QString StatusText() const;
  // Route and scan workers that have not finished (tests and benchmarks wait on it).
  int WorkersRunning() const { return workers_.Running(); }
  // Routes Ctrl+Z can still take back.
  size_t UndoSteps() const { return undo_.size(); }
  // What Ctrl+Z does: the newest step back.
  void Undo();

 protected:
  QWidget* CreateControl(const ui::ControlTemplate& c, QWidget* parent) override;
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  // Closing the window that holds the page stops a running scan or route queue.
  void hideEvent(QHideEvent* event) override;

 private:
  struct RouteJob {
    std::string rxMac;
    std::string txMac;
    QString rxName;
    QString txName;
    int txChannel = -1;
    uint16_t before = 0;  // the channel the matrix showed the receiver on
    bool undo = false;    // a step back of Ctrl+Z
  };
  // A route that Ctrl+Z can take back: the receiver and the channel it was on.
  struct UndoStep {
    std::string rxMac;
    QString rxName;
    uint16_t channel = 0;
  };

  void OnRouteCell(const QModelIndex& index);
  // False (the status line says why) while a scan runs.
  bool CanRoute();
  // Queues a route of receiver `rx` to transmitter `tx` (full-list indexes).
  void StartRoute(int rx, int tx, bool undo);
  void ApplyFilters();
  void RecordRoute(const RouteJob& job, const QString& result);
  void RouteWorker(std::stop_token stop);
  void RouteFinished(const RouteJob& job, const RouteResult& result);
  void OnRescan();
  void ScanWorker(std::stop_token stop, int seconds);
  void SetStatus(const QString& text);

  RoutingModel model_;
  QTableView* matrix_ = nullptr;
  QLabel* status_ = nullptr;
  QTimer filterTimer_;
  // The current cell across a refill of the matrix, by full-list indexes.
  int currentRx_ = -1;
  int currentTx_ = -1;
  std::vector<UndoStep> undo_;  // the newest last
  int scanSeconds_ = 3;
  bool scanning_ = false;
  // Routes asked for and not yet taken by the worker; `routing_` while the worker runs.
  std::mutex queueMutex_;
  std::deque<RouteJob> queue_;
  bool routing_ = false;
  // Declared last: torn down first, while the controls the workers use still exist.
  ui::WorkerGroup workers_{this};
};

}  // namespace lumetra
