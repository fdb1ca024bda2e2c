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
#include "ui/controls.h"

namespace lumetra::testing {
namespace {

std::string Where(const QWidget* control) {
  return control->window()->windowTitle().toStdString() + ", control " +
         control->objectName().toStdString() + " \"" +
         (qobject_cast<const QLabel*>(control)
              ? qobject_cast<const QLabel*>(control)->text().toStdString()
              : std::string()) +
         "\"";
}

// Every text of the dialog's labels, buttons, check boxes and lists fits its control.
void ExpectTextsFit(QWidget& dialog) {
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    if (label->text().isEmpty() || !label->pixmap().isNull()) continue;
    const int needed = label->fontMetrics().horizontalAdvance(label->text());
    EXPECT_LE(needed, label->contentsRect().width()) << Where(label);
    EXPECT_LE(label->heightForWidth(label->width()), label->height())
        << Where(label) << " wraps past its height";
  }
  for (const QPushButton* button : dialog.findChildren<QPushButton*>()) {
    const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
    const int needed = button->fontMetrics().horizontalAdvance(button->text()) + margin;
    EXPECT_LE(needed, button->width())
        << Where(button) << " \"" << button->text().toStdString() << "\"";
  }
  for (const QCheckBox* box : dialog.findChildren<QCheckBox*>()) {
    EXPECT_LE(box->sizeHint().width(), box->width()) << Where(box);
  }
  for (const QComboBox* combo : dialog.findChildren<QComboBox*>()) {
    for (int i = 0; i < combo->count(); ++i) {
      // The list's own measure: the item's text with the frame and the arrow.
      QComboBox probe;
      probe.setFont(combo->font());
      probe.addItem(combo->itemText(i));
      EXPECT_LE(probe.sizeHint().width(), combo->width())
          << Where(combo) << " item \"" << combo->itemText(i).toStdString() << "\"";
    }
  }
}

// The label ends before the control to its right on the same line starts.
void ExpectApart(QWidget& dialog, int labelId, int valueId) {
  const QWidget* label = ui::item(&dialog, labelId);
  const QWidget* value = ui::item(&dialog, valueId);
  ASSERT_NE(label, nullptr);
  ASSERT_NE(value, nullptr);
  EXPECT_LT(label->geometry().right(), value->geometry().left()) << Where(label);
}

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
