// The firmware upgrade dialog of one device family: pick an image file, press an upgrade
// button, watch the bar and the label, read the outcome in the "Upgrade Result" box.
// CTxUpgradeDialog and CRxUpgradeDialog are this dialog with their family's template.
//
// The owner creates the dialog, sets the device's address and name and runs it modally:
//   CTxUpgradeDialog upgradeDlg(this);
//   upgradeDlg.setTargetIp(device.Ip());
//   upgradeDlg.setTargetName(name);
//   upgradeDlg.DoModal();
// Each upgrade is confirmed first (device, file and size named); "Stop" ends a running one
// before its next chunk or status query.
#pragma once

#include <QString>
#include <chrono>
#include <memory>
#include <stop_token>
#include <vector>

#include "link/ipv4.h"
#include "ui/dialog.h"
#include "ui/worker_group.h"
#include "upgrade/firmware_transfer.h"

namespace lumetra {

struct UpgradeRun;

// One kind of image a dialog upgrades with.
struct UpgradeImageSlot {
  int editId;          // shows the chosen path
  int chooseId;        // "..." button
  int upgradeId;       // starts the upgrade with this image
  const char* filter;  // of the open-file dialog, in the "Text|pattern|...||" form
  int firmwareType;    // first byte of each chunk: 0 for a receiver
  int labelId;         // names the path field
};

// What sets the families apart.
struct UpgradeFamily {
  ui::DialogTemplate dialogTemplate;
  std::vector<UpgradeImageSlot> images;
  int progressId = 0;
  int labelId = 0;
  int stopId = 0;   // "Stop": enabled while a transfer or its status watch runs
  int maxDots = 0;  // the "Upgrading" label shows 0 to maxDots dots
  bool rx = false;  // the receiver's transfer, else the transmitter's
};

inline constexpr char kTxFirmwareFilter[] = "Tx FW Files (*.pkg)|*.pkg|All Files (*.*)|*.*||";
inline constexpr char kEncoderFirmwareFilter[] =
    "Encoder FW Files (*.bin)|*.bin|All Files (*.*)|*.*||";

class UpgradeDialog : public ui::Dialog {
  Q_OBJECT

 public:
  ~UpgradeDialog() override;

  // The device to upgrade (IPv4, first octet first). Set before the dialog runs.
  void setTargetIp(const Ipv4& ip) { targetIp = ip; }
  const Ipv4& TargetIp() const { return targetIp; }
  // The device's name as the operator knows it, for the confirmation.
  void setTargetName(const QString& name) { targetName_ = name; }

  // The path chosen for the image of this upgrade button; empty while none is.
  QString FirmwarePath(int upgradeId) const;
  // An upgrade is under way: from the press of an upgrade button until its result has been
  // shown and the monitor has ended. The dialog does not close meanwhile.
  bool IsUpgradeRunning() const { return workers_.Running() > 0; }
  // The progress monitor's tick, 500 ms; tests shorten it.
  void setMonitorInterval(std::chrono::milliseconds interval) { monitorInterval_ = interval; }
  // How long the status watch follows a device that reports no end (kUpgradeWatchLimit);
  // tests shorten it.
  void setWatchLimit(std::chrono::milliseconds limit) { watchLimit_ = limit; }

 signals:
  // The status label was set to `text` ("" when an upgrade has ended).
  void statusTextChanged(const QString& text);

 protected:
  UpgradeDialog(UpgradeFamily family, QWidget* parent);

  // Enter neither closes the dialog nor starts anything; Escape and the close box close it,
  // except while an upgrade runs.
  void OnOK() override {}
  void OnCancel() override;
  void OnCommand(int id) override;
  // Each path field's label is its buddy (what a screen reader names the field by).
  bool OnInitDialog() override;

 private:
  void OnChooseImage(size_t slot);
  void OnUpgrade(size_t slot);
  void OnStop();
  // The transfer has ended (its status is final): nothing is left to stop.
  void TransferOver();
  // Asks whether to upgrade the device with the image; true for Yes.
  bool ConfirmUpgrade(size_t slot);
  void CloseUnlessRunning(int result);
  void SetStatusText(const QString& text);

  // The two threads of an upgrade (upgrade_workers.cpp).
  void UpgradeWorker(std::stop_token stop, const std::shared_ptr<UpgradeRun>& run);
  void ProgressMonitor(std::stop_token stop, const std::shared_ptr<UpgradeRun>& run);

  const UpgradeFamily family_;
  Ipv4 targetIp{};
  QString targetName_;
  std::vector<QString> firmwarePaths_;  // one per image kind
  std::chrono::milliseconds monitorInterval_{500};
  std::chrono::milliseconds watchLimit_{kUpgradeWatchLimit};
  std::shared_ptr<UpgradeRun> currentRun_;  // the last upgrade started (UI thread)
  // Last: stopped and joined before anything else of the dialog goes.
  ui::WorkerGroup workers_{this};
};

}  // namespace lumetra
