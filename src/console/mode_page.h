// CLumetraDlg_MODE: the mode editor page (template 153), tab "Pre edit mode". It lists the
// devices the registry knows, lets the operator arrange their names and channels, and stores
// both lists under a name in the mode file; a stored mode can be recalled, stored again or
// deleted. It never sends anything to a device.
#pragma once

#include <QString>

#include "console/device_list_pane.h"
#include "ui/property_sheet.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace lumetra {

class CLumetraDlg_MODE : public ui::PropertyPage {
  Q_OBJECT

 public:
  static constexpr int kIdSelectMode = 1094;
  static constexpr int kIdRxList = 1132;
  static constexpr int kIdTxList = 1133;
  static constexpr int kIdSaveMode = 1134;
  static constexpr int kIdDelMode = 1135;
  static constexpr int kIdRxGroup = 1136;
  static constexpr int kIdTxGroup = 1137;
  static constexpr int kIdModeName = 1139;
  static constexpr int kIdModeNameLabel = 1141;
  static constexpr int kIdSelectModeLabel = 1142;
  // The in-place combo editors, made on first use.
  static constexpr int kIdTxEditor = 1010;
  static constexpr int kIdRxEditor = 1012;

  explicit CLumetraDlg_MODE(QWidget* parent = nullptr);

  // Every time the page becomes active: the registry's devices, "NEW_MODE", DEL MODE off.
  bool OnSetActive() override;
  void OnOK() override {}

  // Both lists from the registry.
  void initCListCtrl();
  // Refills the Select Mode box and selects `name` in it.
  void initCmbModeList(const QString& name);
  QString currentModeName() const { return currentModeName_; }

 protected:
  bool OnInitDialog() override;
  void OnCommand(int id) override;
  void OnSize() override;

 private:
  void EnterPage();
  void ShowModeName(const QString& name);
  void MakeListColumns();
  void OnSaveMode();
  void OnDelMode();
  void OnSelectMode();

  DeviceListPane tx_{true, kIdTxList, kIdTxEditor};
  DeviceListPane rx_{false, kIdRxList, kIdRxEditor};
  QComboBox* modeCombo_ = nullptr;
  QLabel* modeNameLabel_ = nullptr;
  QPushButton* delMode_ = nullptr;
  QString currentModeName_ = QStringLiteral("NEW_MODE");
};

}  // namespace lumetra
