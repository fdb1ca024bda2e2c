// CLumetraDlg: the device scan page (template 102), tab "Device Scan Page". It scans from a
// chosen local address, lists the transmitters and receivers that answer, lets the operator edit
// their identifiers and names in place, and sends the edits with Update.
#pragma once

#include <QPointer>
#include <QString>
#include <QTimer>
#include <memory>
#include <stop_token>

#include "console/device_list_pane.h"
#include "discovery/device_info.h"
#include "ui/property_sheet.h"
#include "ui/worker_group.h"

class QComboBox;
class QGroupBox;
class QPlainTextEdit;
class QProgressBar;

namespace lumetra {

struct ScanRun;

class CLumetraDlg : public ui::PropertyPage {
  Q_OBJECT

 public:
  static constexpr int kIdProgress = 1000;
  static constexpr int kIdScanTime = 1001;
  static constexpr int kIdStartScan = 1002;
  static constexpr int kIdTxNames = 1003;
  static constexpr int kIdRxNames = 1004;
  static constexpr int kIdTxGroup = 1005;
  static constexpr int kIdRxGroup = 1006;
  static constexpr int kIdSelectMode = 1094;
  static constexpr int kIdTxSetup = 1127;
  static constexpr int kIdRxSetup = 1128;
  static constexpr int kIdTxList = 1129;
  static constexpr int kIdRxList = 1130;
  static constexpr int kIdUpdate = 1143;
  static constexpr int kIdIpAddress = 1155;
  static constexpr int kIdSubnetMask = 1156;
  static constexpr int kIdSubnets = 1157;  // opens the Subnets dialog
  static constexpr int kIdFilter = 1160;
  static constexpr int kIdFilterLabel = 1161;
  static constexpr int kIdScanGroup = 1162;
  static constexpr int kIdSelectModeLabel = 1163;
  // The in-place combo editors, made on first use.
  static constexpr int kIdTxEditor = 754;
  static constexpr int kIdRxEditor = 756;

  explicit CLumetraDlg(QWidget* parent = nullptr);
  ~CLumetraDlg() override;

  // Runs each time the tab becomes active: lists rebuilt from the registry with their counters,
  // mode list refilled. (Leaving the page with unsent edits asks first: see OnKillActive.)
  bool OnSetActive() override;
  // Leaving the tab or closing the window with unsent edits asks whether to drop them; No keeps
  // the page (and its edits).
  bool OnKillActive() override;
  bool OnQueryCancel() override;
  // The first time the page becomes active, it starts a scan by itself (the demo's start).
  void ScanWhenFirstShown() { scanWhenShown_ = true; }
  // The sheet's apply: nothing to do.
  void OnOK() override {}

  // Both lists, columns and rows, from the registry.
  void initCListCtrl();
  // Both lists emptied and their columns made.
  void initListColumns();
  // Refills the Select Mode box and selects `name` in it.
  void initCmbModeList(const QString& name);

  // Worker thread, once a scan's replies are in: both lists filled from the registry in one UI
  // operation, which also enables the scan buttons again (benchmarks call it directly).
  void ListScanResult();

  // Scan workers that have not finished (tests and benchmarks wait on it).
  int ScanWorkersRunning() const { return workers_.Running(); }
  // Rows of both lists with changes not sent yet.
  int EditedRowCount() const;

 protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  // Closing the window that holds the page stops a running scan before anything else closes.
  void hideEvent(QHideEvent* event) override;
  void OnSize() override;

 private:
  // One of the two lists (with its in-place editing) and what belongs to it on this page.
  struct ListSide {
    ListSide(bool isTx, int listId, int editorId) : tx(isTx), pane(isTx, listId, editorId, true) {}
    bool tx;
    DeviceListPane pane;
    QGroupBox* counter = nullptr;
    QPlainTextEdit* names = nullptr;
  };

  // Start Scan and its two workers (scan_workers.cpp). The workers touch no widget: every
  // control operation is handed to the UI thread.
  void OnBnClickedStartScan();
  void ScanWorker(std::stop_token stop, const std::shared_ptr<ScanRun>& run);
  void ScanProgressMonitor(std::stop_token stop, const std::shared_ptr<ScanRun>& run);
  int ReadScanTime();
  void SetScanButtonsEnabled(bool enabled);
  // The rows of a list side as a worker made them (DeviceListPane::RowTexts) with the devices
  // they show.
  struct SideRows {
    const DeviceArray& devices;
    std::vector<ui::ReportRow> rows;
  };
  void fillDeviceLists(SideRows rx, SideRows tx);
  // Called by the monitor: hands the rows of `devices` from index `shown` on to `side`, a block
  // of rows per UI operation; false when the page is closing.
  bool ShowNewRows(ListSide& side, const DeviceArray& devices, int& shown,
                   const std::stop_token& stop);
  // `fresh` holds the rows of the devices from index `shown` up to `end`.
  void AppendNewRows(ListSide& side, SideRows fresh, int end, int& shown);

  // Counters and the lists' contents (scan_page_lists.cpp).
  void SetCounter(ListSide& side, int count);
  // Both counters from the lists as they stand.
  void ShowCounters();
  void ResetCountersAndNames();
  // True when there are no unsent edits, or the operator agrees to drop them (`action` says
  // what would drop them).
  bool ConfirmDropEdits(const QString& action);
  // Marks the cells of the lists that differ from the scanned devices (after a mode is loaded)
  // and shows each listed device's address.
  void MarkDifferences();
  // The changes Update would send for the loaded mode, asked about; false: send nothing.
  bool ConfirmModeChanges();

  void OnSetup(int listKind);
  void OnUpdate();
  void OnSelectMode();
  // A short result text over the progress bar, for kStatusShownMs.
  void ShowStatus(const QString& text);

  ListSide tx_{true, kIdTxList, kIdTxEditor};
  ListSide rx_{false, kIdRxList, kIdRxEditor};
  QProgressBar* progress_ = nullptr;
  QComboBox* modeCombo_ = nullptr;
  static constexpr int kStatusShownMs = 4000;
  QTimer statusTimer_;
  bool scanWhenShown_ = false;
  // The mode the lists were loaded from, until Update sends it or the lists are rebuilt.
  QString loadedMode_;
  // Declared last: torn down first, while the controls the workers use still exist.
  ui::WorkerGroup workers_{this};
};

}  // namespace lumetra
