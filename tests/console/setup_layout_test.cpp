// The setup pages' and upgrade dialogs' texts fit their controls at the dialog font: every
// label, button, check box and list item is as wide as it needs, and a label ends before the
// control beside it starts. ctest runs it at 1x and again at QT_SCALE_FACTOR=2.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <memory>
#include <string>

#include "console/rx_setup_page.h"
#include "console/rx_upgrade_dialog.h"
#include "console/tx_setup_page.h"
#include "console/tx_upgrade_dialog.h"
#include "layout_checks.h"
#include "ui/controls.h"

namespace lumetra::testing {
namespace {

template <class D>
std::unique_ptr<D> Shown() {
  auto dialog = std::make_unique<D>();
  dialog->EnsureCreated();
  dialog->show();
  return dialog;
}

TEST(SetupLayoutTest, SetupPageTextsFit) {
  auto tx = Shown<IPTV_Tx_SetupDlg>();
  ui::item<QLabel>(tx.get(), IPTV_Tx_SetupDlg::kIdNameLabel)->setText("Control Tx 1");
  ExpectTextsFit(*tx);
  ExpectApart(*tx, 1010, IPTV_Tx_SetupDlg::kIdNameLabel);
  auto* path = ui::item<QComboBox>(tx.get(), IPTV_Tx_SetupDlg::kIdOutputPath);
  ASSERT_NE(path, nullptr);
  EXPECT_EQ(path->itemText(0), QStringLiteral("Loopthrough and Network Output"));

  auto rx = Shown<IPTV_Rx_SetupDlg>();
  ui::item<QLabel>(rx.get(), IPTV_Rx_SetupDlg::kIdNameLabel)->setText("Control Rx 1");
  ExpectTextsFit(*rx);
  ExpectApart(*rx, 1027, IPTV_Rx_SetupDlg::kIdNameLabel);
  ExpectApart(*rx, 1028, IPTV_Rx_SetupDlg::kIdIpLabel);
  ExpectApart(*rx, 1071, IPTV_Rx_SetupDlg::kIdLanStatus);
}

// Each path field has its label beside it, and the label names the field.
TEST(SetupLayoutTest, UpgradeDialogTextsFitAndPathFieldsAreLabelled) {
  auto tx = Shown<CTxUpgradeDialog>();
  ExpectTextsFit(*tx);
  auto rx = Shown<CRxUpgradeDialog>();
  ExpectTextsFit(*rx);
  const struct {
    QWidget* dialog;
    int label;
    int field;
    const char* text;
  } fields[] = {
      {tx.get(), CTxUpgradeDialog::kIdTxPathLabel, CTxUpgradeDialog::kIdTxPath, "Tx FW file:"},
      {tx.get(), CTxUpgradeDialog::kIdEncoderPathLabel, CTxUpgradeDialog::kIdEncoderPath,
       "Encoder FW file:"},
      {rx.get(), CRxUpgradeDialog::kIdPathLabel, CRxUpgradeDialog::kIdPath, "Rx FW file:"},
  };
  for (const auto& f : fields) {
    SCOPED_TRACE(f.text);
    auto* label = ui::item<QLabel>(f.dialog, f.label);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QString::fromUtf8(f.text));
    EXPECT_EQ(label->buddy(), ui::item(f.dialog, f.field));
    ExpectApart(*f.dialog, f.label, f.field);
  }
}

}  // namespace
}  // namespace lumetra::testing
