// The routing matrix page, tab "Routing": receivers as rows, transmitters as columns, the
// current route of each receiver marked. A click on a cell routes that receiver to that
// transmitter at once; routes run one after another on a worker, each cell shows its route's
// outcome and a failure puts the mark back with the reason in the status line. A name filter
// narrows rows and columns; Rescan runs the device scan again and refreshes the matrix.
#pragma once

#include <QModelIndex>
#include <QString>
#include <QTimer>
#include <deque>
#include <mutex>
#include <stop_token>
#include <string>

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
  static constexpr int kIdFilter = 1201;
  static constexpr int kIdRescan = 1202;
  static constexpr int kIdMatrix = 1203;
  static constexpr int kIdStatus = 1204;
  // The filter applies this long after the last keystroke.
  static constexpr int kFilterDelayMs = 150;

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
  };

  void OnCellClicked(const QModelIndex& index);
  void RouteWorker(std::stop_token stop);
  void RouteFinished(const RouteJob& job, const RouteResult& result);
  void OnRescan();
  void ScanWorker(std::stop_token stop, int seconds);
  void SetStatus(const QString& text);

  RoutingModel model_;
  QTableView* matrix_ = nullptr;
  QLabel* status_ = nullptr;
  QTimer filterTimer_;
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
