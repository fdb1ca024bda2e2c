// The setup pages' and upgrade dialogs' texts fit their controls at the dialog font: every
// label, button, check box and list item is as wide as it needs, and a label ends before the
// control beside it starts; the pages' lists show their items in order. ctest runs it at 1x and
// again at QT_SCALE_FACTOR=2.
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

// Every list of both pages shows its items in the page's order (the Rx screen list "Screen On"
// first, unlike the value order) and the selection of a page with no device read yet.
TEST(SetupLayoutTest, SetupPageListsShowTheirItemsInOrder) {
  auto tx = Shown<IPTV_Tx_SetupDlg>();
  auto rx = Shown<IPTV_Rx_SetupDlg>();
  const QStringList bauds = {"115200", "57600", "38400", "28800", "19200", "9600", "4800", "2400"};
  const struct {
    QWidget* page;
    int id;
    QStringList items;
    int selected;
  } lists[] = {
      {tx.get(),
       IPTV_Tx_SetupDlg::kIdOutputPath,
       {"Loopthrough and Network Output", "Disable Network Output", "Disable Loopthrough Output",
        "Disable All Video Output"},
       0},
      {tx.get(), IPTV_Tx_SetupDlg::kIdBaudrate, bauds, 0},
      {tx.get(),
       IPTV_Tx_SetupDlg::kIdDownscaleFullHd,
       {"Full HD", "Full HD -> HD", "Full HD -> SD"},
       0},
      {tx.get(), IPTV_Tx_SetupDlg::kIdDownscaleHd, {"HD", "HD -> SD"}, 0},
      {tx.get(), IPTV_Tx_SetupDlg::kIdStreamingMode, {"Unicast", "Multicast"}, -1},
      {rx.get(), IPTV_Rx_SetupDlg::kIdBaudrate, bauds, 0},
      {rx.get(), IPTV_Rx_SetupDlg::kIdScreenMode, {"Screen On", "Screen Off"}, 0},
      {rx.get(),
       IPTV_Rx_SetupDlg::kIdOsdMode,
       {"Info Display Auto Mode", "Info Display On Mode", "Info Display Off Mode"},
       0},
      {rx.get(), IPTV_Rx_SetupDlg::kIdStreamingMode, {"Unicast", "Multicast"}, -1},
  };
  for (const auto& l : lists) {
    SCOPED_TRACE(l.id);
    auto* combo = ui::item<QComboBox>(l.page, l.id);
    ASSERT_NE(combo, nullptr);
    QStringList shown;
    for (int i = 0; i < combo->count(); ++i) shown << combo->itemText(i);
    EXPECT_EQ(shown, l.items);
    EXPECT_EQ(combo->currentIndex(), l.selected);
  }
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
