// Routing presets in the console: Select Mode on the scan page followed by Update, and the mode
// page's save, overwrite, select and delete flows, driven by control id.

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cstdlib>

#include "console/device_text.h"
#include "console/mode_page.h"
#include "console/mode_save_name_dialog.h"
#include "console/ok_cancel_dialog.h"
#include "console/ok_dialog.h"
#include "discovery/registry.h"
#include "discovery/scan.h"
#include "modes/mode_file.h"
#include "scan_page_fixture.h"
#include "support/temp_folder.h"
#include "ui/dialog_script.h"
#include "ui/gui_test_support.h"

namespace lumetra::testing {
namespace {

using D = CLumetraDlg;
using M = CLumetraDlg_MODE;

class ModesInConsoleTest : public ScanPageTest {
 protected:
  void SetUp() override {
    ScanPageTest::SetUp();
    // In a folder not made yet: the page makes it with the first save.
    ::setenv("LUMETRA_MODE_FILE", (folder_.File("modes") + "/XMLTEST.XML").c_str(), 1);
  }
  void TearDown() override {
    modePage_.reset();
    ::unsetenv("LUMETRA_MODE_FILE");
    ScanPageTest::TearDown();
  }

  static std::vector<std::string> StoredNames() {
    std::vector<std::string> names;
    ZQ_Xml_Parse().getXmlModeNameList(names);
    return names;
  }
  static std::vector<DeviceRow> StoredRows(const std::string& name, bool tx) {
    DeviceRowList txRows, rxRows;
    ZQ_Xml_Parse().loadXmlModeNode(name, txRows, rxRows);
    return (tx ? txRows : rxRows).rows();
  }

  // Chooses an entry of a drop-down box as the operator does: open it, pick, Enter.
  static void ChooseInBox(QComboBox* box, const QString& text) {
    ASSERT_NE(box, nullptr) << "no Select Mode box";
    const int index = box->findText(text);
    ASSERT_GE(index, 0) << text.toStdString();
    box->showPopup();
    box->view()->setCurrentIndex(box->model()->index(index, 0));
    QTest::keyClick(box->view(), Qt::Key_Return);
    ASSERT_TRUE(PumpUntil([&] { return !box->view()->isVisible(); }));
  }

  // Presses the scan page's Update and answers its question Yes; the question's text.
  QString UpdateAnsweringYes() {
    QString preview;
    ui::DialogScript script;
    script.Then(Closing([&](QDialog& d) {
      if (auto* question = qobject_cast<QMessageBox*>(&d)) preview = question->text();
      ui::ClickMessageBoxButton(d, QMessageBox::Yes);
    }));
    Button(D::kIdUpdate)->click();
    EXPECT_TRUE(script.Finished());
    return preview;
  }

  M& NewModePage() {
    modePage_ = std::make_unique<M>();
    modePage_->EnsureCreated();
    modePage_->show();
    modePage_->OnSetActive();
    return *modePage_;
  }
  ui::ReportList& ModeList(bool tx) const {
    return *ui::item<ui::ReportList>(modePage_.get(), tx ? M::kIdTxList : M::kIdRxList);
  }
  QString ModeName() const { return ui::item<QLabel>(modePage_.get(), M::kIdModeName)->text(); }
  QPushButton* ModeButton(int id) const { return ui::item<QPushButton>(modePage_.get(), id); }
  QComboBox* ModeBox() const { return ui::item<QComboBox>(modePage_.get(), M::kIdSelectMode); }

  const TempFolder folder_;
  std::unique_ptr<M> modePage_;
};

TEST_F(ModesInConsoleTest, SelectModeThenUpdateSendsExactlyTheDifferences) {
  CLumetraDlg& page = NewPage();
  Scan();
  // The mode: the lists as scanned, with one receiver moved to another channel, one
  // transmitter renamed and a receiver that is not on the network.
  std::vector<DeviceRow> tx = DeviceRowsOf(Registry(1)), rx = DeviceRowsOf(Registry(0));
  ASSERT_EQ(tx.size(), static_cast<size_t>(kTx)) << "the scan found other transmitters";
  ASSERT_EQ(rx.size(), static_cast<size_t>(kRx)) << "the scan found other receivers";
  const std::string oldGroup = rx[2].group;
  rx[2].group = oldGroup == "11" ? "12" : "11";
  tx[1].name = "Bühne & <Saal>";
  rx.push_back({"42", "Away", "13", "02FFFFFFFFFF"});
  ASSERT_EQ(ZQ_Xml_Parse().addXmlModeNode("Evening", DeviceRowList(tx), DeviceRowList(rx)),
            ModeFileResult::kDone);
  ASSERT_EQ(ZQ_Xml_Parse().addXmlModeNode("Another", DeviceRowList(), DeviceRowList()),
            ModeFileResult::kDone);

  // Activation fills the box (sorted) and selects nothing; an empty choice loads nothing.
  page.OnSetActive();
  auto* box = ui::item<QComboBox>(&page, D::kIdSelectMode);
  ASSERT_NE(box, nullptr) << "the scan page has no Select Mode box";
  ASSERT_EQ(box->count(), 2);
  EXPECT_EQ(box->itemText(0), QStringLiteral("Another"));
  EXPECT_EQ(box->currentIndex(), -1);

  ChooseInBox(box, QStringLiteral("Evening"));
  // Loaded, nothing sent.
  ASSERT_EQ(List(false).GetItemCount(), kRx + 1);
  EXPECT_EQ(List(false).GetItemText(kRx, 3), QStringLiteral("02FFFFFFFFFF"));
  EXPECT_EQ(List(true).GetItemText(1, 1), QStringLiteral("Bühne & <Saal>"));
  EXPECT_TRUE(Commands().empty());

  // The two differences are marked until Update sends them.
  EXPECT_TRUE(List(true).Rows().Marked(1, 1));
  EXPECT_TRUE(List(false).Rows().Marked(2, 2));
  EXPECT_EQ(page.EditedRowCount(), 2);

  // Update first shows what the mode would change (the dry run's comparison) and asks.
  const QString preview = UpdateAnsweringYes();
  EXPECT_TRUE(preview.contains(QStringLiteral("would change 2 device(s)")))
      << preview.toStdString();
  EXPECT_TRUE(preview.contains(
      QStringLiteral("Tx Bühne & <Saal> (%1): name").arg(QString::fromStdString(tx[1].mac))))
      << preview.toStdString();
  EXPECT_TRUE(
      preview.contains(QStringLiteral("(%1): groupId").arg(QString::fromStdString(rx[2].mac))))
      << preview.toStdString();
  EXPECT_FALSE(preview.contains(QStringLiteral("02FFFFFFFFFF"))) << "an absent device listed";
  const std::vector<devsim::ReceivedRequest> sent = Commands();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].commandId, 84);  // the name of the transmitter first (Tx list first)
  EXPECT_EQ(SimDevice(QString::fromStdString(tx[1].mac)).name, "Bühne & <Saal>");
  EXPECT_EQ(sent[1].commandId, 80);
  EXPECT_EQ(std::to_string(SimDevice(QString::fromStdString(rx[2].mac)).groupId), rx[2].group);
  const DeviceArray after = Registry(0);
  ASSERT_GT(after.entryCount, 2) << "the registry lost receivers";
  EXPECT_EQ(QString::number(after.items[2].groupId), QString::fromStdString(rx[2].group));
  EXPECT_EQ(page.EditedRowCount(), 0);  // sent: no longer marked
}

TEST_F(ModesInConsoleTest, ModePreviewDeclinedSendsNothingAndKeepsTheMode) {
  CLumetraDlg& page = NewPage();
  Scan();
  std::vector<DeviceRow> tx = DeviceRowsOf(Registry(1)), rx = DeviceRowsOf(Registry(0));
  ASSERT_EQ(rx.size(), static_cast<size_t>(kRx));
  rx[0].name = "Renamed by the mode";
  ASSERT_EQ(ZQ_Xml_Parse().addXmlModeNode("Night", DeviceRowList(tx), DeviceRowList(rx)),
            ModeFileResult::kDone);
  page.OnSetActive();
  ChooseInBox(ui::item<QComboBox>(&page, D::kIdSelectMode), QStringLiteral("Night"));
  ASSERT_EQ(List(false).GetItemText(0, 1), QStringLiteral("Renamed by the mode"));
  ui::DialogScript script;
  QString preview;
  script.Then(Closing([&](QDialog& d) {
    if (auto* box = qobject_cast<QMessageBox*>(&d)) preview = box->text();
    ui::ClickMessageBoxButton(d, QMessageBox::No);
  }));
  Button(D::kIdUpdate)->click();
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(preview.contains(
      QStringLiteral("Rx Renamed by the mode (%1): name").arg(QString::fromStdString(rx[0].mac))))
      << preview.toStdString();
  EXPECT_TRUE(Commands().empty());
  EXPECT_NE(SimDevice(QString::fromStdString(rx[0].mac)).name, "Renamed by the mode");
  // The loaded rows stay, still marked, for another Update.
  EXPECT_EQ(List(false).GetItemText(0, 1), QStringLiteral("Renamed by the mode"));
  EXPECT_TRUE(List(false).Rows().Marked(0, 1));
}

// A stored mode with a device identifier above 255 (one byte on the wire): the cell is marked,
// the preview names it as not sent with the reason, and Update sends the mode's other changes
// only; the cell stays marked as not sent.
TEST_F(ModesInConsoleTest, AModeValueTheDeviceCannotHoldIsNamedAndNotSent) {
  CLumetraDlg& page = NewPage();
  Scan();
  std::vector<DeviceRow> tx = DeviceRowsOf(Registry(1)), rx = DeviceRowsOf(Registry(0));
  ASSERT_EQ(rx.size(), static_cast<size_t>(kRx));
  const uint16_t oldId = SimDevice(QString::fromStdString(rx[0].mac)).deviceId;
  rx[0].deviceId = "300";
  rx[1].group = rx[1].group == "21" ? "22" : "21";
  ASSERT_EQ(ZQ_Xml_Parse().addXmlModeNode("Wide", DeviceRowList(tx), DeviceRowList(rx)),
            ModeFileResult::kDone);
  page.OnSetActive();
  ChooseInBox(ui::item<QComboBox>(&page, D::kIdSelectMode), QStringLiteral("Wide"));
  ASSERT_EQ(List(false).GetItemText(0, 0), QStringLiteral("300")) << "the file reads as stored";
  EXPECT_TRUE(List(false).Rows().Marked(0, 0));

  const QString preview = UpdateAnsweringYes();
  EXPECT_TRUE(preview.contains(QStringLiteral("would change 1 device(s)")))
      << preview.toStdString();
  EXPECT_TRUE(preview.contains(QStringLiteral("Not sent (the device cannot hold them):\nRx ")))
      << preview.toStdString();
  EXPECT_TRUE(
      preview.contains(QStringLiteral("(%1): deviceId \"300\" must be a number from 0 to 255")
                           .arg(QString::fromStdString(rx[0].mac))))
      << preview.toStdString();
  const std::vector<devsim::ReceivedRequest> sent = Commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].commandId, 80);  // the channel; no device identifier went out
  EXPECT_EQ(SimDevice(QString::fromStdString(rx[0].mac)).deviceId, oldId);
  EXPECT_TRUE(List(false).Rows().Marked(0, 0)) << "the refused value is still not sent";
}

TEST_F(ModesInConsoleTest, ChoosingAModeBeforeAnyScanSaysThereAreNoScannedDevices) {
  ASSERT_EQ(ZQ_Xml_Parse().addXmlModeNode("Evening", DeviceRowList(DeviceRowsOf(Registry(1))),
                                          DeviceRowList(DeviceRowsOf(Registry(0)))),
            ModeFileResult::kDone);
  IptvClearDeviceArray(0);
  IptvClearDeviceArray(1);
  CLumetraDlg& page = NewPage();
  QString said;
  ui::DialogScript script;
  script.Then(Closing([&](QDialog& d) {
    if (auto* box = qobject_cast<QMessageBox*>(&d)) said = box->text();
    ui::ClickMessageBoxButton(d, QMessageBox::Ok);
  }));
  ChooseInBox(ui::item<QComboBox>(&page, D::kIdSelectMode), QStringLiteral("Evening"));
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(said.contains(QStringLiteral("no scanned devices"))) << said.toStdString();
  EXPECT_EQ(List(true).GetItemCount(), 0);
  EXPECT_EQ(List(false).GetItemCount(), 0);
  EXPECT_EQ(ui::item<QComboBox>(&page, D::kIdSelectMode)->currentIndex(), -1);
}

TEST_F(ModesInConsoleTest, SaveModeShowsALongCurrentNameInFullAndStoresOverIt) {
  const std::string longName(40, 'L');
  ASSERT_EQ(ZQ_Xml_Parse().addXmlModeNode(longName, DeviceRowList(), DeviceRowList()),
            ModeFileResult::kDone);
  ZQ_MODE_SAVE_NAME dialog;
  dialog.setModeName(QString::fromStdString(longName));
  QString shown;
  ui::DialogScript script;
  script.Then([&](QDialog& d) {
    auto* edit = ui::item<QLineEdit>(&d, ZQ_MODE_SAVE_NAME::kIdName);
    ASSERT_NE(edit, nullptr);
    shown = edit->text();
    ui::ClickButton(d, ui::kIdOk);  // the name is stored: the replace question comes
  });
  script.Then([](QDialog& d) { ui::ClickButton(d, ui::kIdOk); });
  EXPECT_EQ(dialog.DoModal(), ui::kIdOk);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(shown.toStdString(), longName);
  EXPECT_EQ(dialog.modeName().toStdString(), longName);
  EXPECT_TRUE(dialog.replaceConfirmed());
}

TEST_F(ModesInConsoleTest, ModePageSavesOverwritesSelectsAndDeletes) {
  IptvCreateDeviceInfoDb();
  IptvScanDevices(2, 0);
  M& page = NewModePage();
  EXPECT_EQ(ModeList(true).GetItemCount(), kTx);
  EXPECT_EQ(ModeList(false).GetItemCount(), kRx);
  EXPECT_EQ(ModeName(), QStringLiteral("NEW_MODE"));
  EXPECT_FALSE(ModeButton(M::kIdDelMode)->isEnabled());
  EXPECT_EQ(ModeBox()->count(), 0);

  // An empty name: two warnings, the dialog stays open; then a name is typed.
  {
    ui::DialogScript script;
    script.Then(Closing([&](QDialog& d) {
      auto* edit = ui::item<QLineEdit>(&d, ZQ_MODE_SAVE_NAME::kIdName);
      ASSERT_NE(edit, nullptr) << "not the name dialog: " << d.windowTitle().toStdString();
      EXPECT_EQ(edit->text(), QStringLiteral("NEW_MODE"));
      EXPECT_EQ(edit->maxLength(), 32);
      edit->clear();
      ui::ClickButton(d, ui::kIdOk);  // answered by the next two steps
      EXPECT_TRUE(d.isVisible());
      edit->setText(QStringLiteral("Evening"));
      ui::ClickButton(d, ui::kIdOk);
    }));
    script.Then(Closing([](QDialog& d) {
      auto* message = ui::item<QLabel>(&d, OK::kIdMessage);
      ASSERT_NE(message, nullptr) << "not the warning box";
      EXPECT_EQ(message->text(), QStringLiteral("name is null!!!!!"));
      ui::ClickButton(d, ui::kIdOk);
    }));
    script.Then([](QDialog& d) { ui::ClickMessageBoxButton(d, QMessageBox::Ok); });
    ModeButton(M::kIdSaveMode)->click();
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(script.Unexpected(), 0);
  }
  EXPECT_EQ(StoredNames(), std::vector<std::string>{"Evening"});
  EXPECT_EQ(StoredRows("Evening", false), DeviceRowsOf(Registry(0)));
  EXPECT_EQ(ModeName(), QStringLiteral("Evening"));
  EXPECT_TRUE(ModeButton(M::kIdDelMode)->isEnabled());
  EXPECT_EQ(ModeBox()->currentText(), QStringLiteral("Evening"));

  // An edit through this page's own drop-down (control 1012) on a receiver's channel.
  ui::ReportList& rxList = ModeList(false);
  const QModelIndex cell = rxList.model()->index(0, 2);
  QTest::mouseClick(rxList.viewport(), Qt::LeftButton, {}, rxList.visualRect(cell).center());
  auto* editor = ui::item<QComboBox>(&page, M::kIdRxEditor);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->isVisible());
  const int offered42 = editor->findText(QStringLiteral("42"));
  ASSERT_GE(offered42, 0);
  editor->view()->setCurrentIndex(editor->model()->index(offered42, 0));
  QTest::keyClick(editor->view(), Qt::Key_Return);
  ASSERT_TRUE(PumpUntil([&] { return !editor->isVisible(); }));
  EXPECT_EQ(rxList.GetItemText(0, 2), QStringLiteral("42"));

  // Stored over: declined once (the dialog stays open), then confirmed; the name moves to the
  // end and the old rows are replaced.
  ASSERT_EQ(ZQ_Xml_Parse().addXmlModeNode("Morning", DeviceRowList(), DeviceRowList()),
            ModeFileResult::kDone);
  {
    ui::DialogScript script;
    script.Then([&](QDialog& d) {
      ui::ClickButton(d, ui::kIdOk);  // "Evening" is stored: confirmation, declined
      EXPECT_TRUE(d.isVisible());
      ui::ClickButton(d, ui::kIdOk);  // confirmed
    });
    script.Then(Closing([](QDialog& d) {
      auto* message = ui::item<QLabel>(&d, OKCANCLE::kIdMessage);
      ASSERT_NE(message, nullptr) << "not the confirmation box";
      EXPECT_EQ(message->text(), QStringLiteral("are you sure change Evening"));
      ui::ClickButton(d, ui::kIdCancel);
    }));
    script.Then([](QDialog& d) { ui::ClickButton(d, ui::kIdOk); });
    ModeButton(M::kIdSaveMode)->click();
    EXPECT_TRUE(script.Finished());
  }
  EXPECT_TRUE(log_.Contains("okCancleMessage cancle\n"));
  EXPECT_EQ(StoredNames(), (std::vector<std::string>{"Morning", "Evening"}));
  const std::vector<DeviceRow> stored = StoredRows("Evening", false);
  ASSERT_FALSE(stored.empty()) << "\"Evening\" was stored without receivers";
  EXPECT_EQ(stored[0].group, "42");

  // Select Mode loads the stored rows for editing.
  ChooseInBox(ModeBox(), QStringLiteral("Morning"));
  EXPECT_EQ(ModeName(), QStringLiteral("Morning"));
  EXPECT_EQ(ModeList(true).GetItemCount(), 0);
  EXPECT_EQ(ModeList(false).GetItemCount(), 0);

  // DEL MODE: declined, nothing changes; confirmed, the page starts over.
  {
    ui::DialogScript script;
    script.Then(Closing([](QDialog& d) {
      auto* message = ui::item<QLabel>(&d, OKCANCLE::kIdMessage);
      ASSERT_NE(message, nullptr) << "not the confirmation box";
      EXPECT_EQ(message->text(), QStringLiteral("are you sure delete Morning"));
      ui::ClickButton(d, ui::kIdCancel);
    }));
    script.Then([](QDialog& d) { ui::ClickButton(d, ui::kIdOk); });
    ModeButton(M::kIdDelMode)->click();
    EXPECT_TRUE(log_.Contains("del mod cancle\n"));
    EXPECT_EQ(StoredNames().size(), 2u);
    ModeButton(M::kIdDelMode)->click();
    EXPECT_TRUE(script.Finished());
  }
  EXPECT_EQ(StoredNames(), std::vector<std::string>{"Evening"});
  EXPECT_EQ(ModeName(), QStringLiteral("NEW_MODE"));
  EXPECT_FALSE(ModeButton(M::kIdDelMode)->isEnabled());
  EXPECT_EQ(ModeList(false).GetItemCount(), kRx);
  EXPECT_EQ(ModeBox()->count(), 1);
  EXPECT_EQ(ModeBox()->currentIndex(), -1);
  EXPECT_TRUE(Commands().empty());  // the page never sends anything
}

}  // namespace
}  // namespace lumetra::testing
