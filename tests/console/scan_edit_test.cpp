// In-place editing on the scan page and Update.
#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QValidator>
#include <functional>
#include <optional>
#include <set>

#include "console/change_name_dialog.h"
#include "console/device_text.h"
#include "console/ok_dialog.h"
#include "discovery/registry.h"
#include "protocol/broadcast_commands.h"
#include "scan_page_fixture.h"
#include "ui/dialog_script.h"
#include "ui/gui_test_support.h"

namespace lumetra::testing {
namespace {

using D = CLumetraDlg;

// Keeps the order of the drop-down, so comparing the result with an expected list checks the order
// of the offered values as well as the set.
QStringList Items(const QComboBox& combo) {
  QStringList out;
  for (int i = 0; i < combo.count(); ++i) out << combo.itemText(i);
  return out;
}

// The values the editor offers: the channels in use first (ascending, each once), then the
// rest of 0 to 99; a transmitter is offered none that another transmitter holds.
QStringList ExpectedOffer(const std::vector<int>& inUse, const std::set<int>& taken) {
  QStringList out;
  std::set<int> listed;
  for (const int v : std::set<int>(inUse.begin(), inUse.end())) {
    if (taken.count(v) != 0) continue;
    out << QString::number(v);
    listed.insert(v);
  }
  for (int v = 0; v < 100; ++v) {
    if (taken.count(v) == 0 && listed.count(v) == 0) out << QString::number(v);
  }
  return out;
}

std::vector<int> Channels(const ui::ReportList& list) {
  std::vector<int> out;
  for (int r = 0; r < list.GetItemCount(); ++r) out.push_back(list.GetItemText(r, 2).toInt());
  return out;
}

TEST_F(ScanPageTest, TxEditorOffersOnlyValuesNoOtherTransmitterHolds) {
  NewPage();
  Scan();
  ui::ReportList& tx = List(true);
  ui::ReportList& rx = List(false);
  ASSERT_EQ(tx.GetItemCount(), kTx);
  for (int row = 0; row < kTx; ++row) {
    const QString own = tx.GetItemText(row, 2);
    std::set<int> taken;
    for (int r = 0; r < kTx; ++r) {
      if (r != row) taken.insert(tx.GetItemText(r, 2).toInt());
    }
    ASSERT_EQ(taken.size(), static_cast<size_t>(kTx - 1));  // the channels are distinct
    ClickCell(true, row, 2);
    auto* editor = ui::item<QComboBox>(&Page(), D::kIdTxEditor);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isVisible());
    // The receivers' channels first (only this transmitter's own is not another's).
    EXPECT_EQ(Items(*editor), ExpectedOffer(Channels(rx), taken)) << row;
    EXPECT_EQ(editor->currentText(), own);
    EXPECT_EQ(tx.GetItemText(row, 2), own);  // the cell keeps its value under the editor
    // Escape gives the edit up: the value stays, nothing is marked.
    QTest::keyClick(editor->view(), Qt::Key_Escape);
    ASSERT_TRUE(PumpUntil([&] { return !editor->isVisible(); }));
    EXPECT_EQ(tx.GetItemText(row, 2), own);
    EXPECT_EQ(Page().EditedRowCount(), 0);
    // Opened again and again, the editor keeps its one check of what is typed.
    EXPECT_EQ(editor->lineEdit()->findChildren<QValidator*>().size(), 1) << row;
  }

  // Receivers may share a channel: the channels in use, then every other value.
  const QString rxOwn = rx.GetItemText(0, 2);
  ClickCell(false, 0, 2);
  auto* rxEditor = ui::item<QComboBox>(&Page(), D::kIdRxEditor);
  ASSERT_NE(rxEditor, nullptr);
  std::vector<int> inUse = Channels(tx);
  const std::vector<int> rxChannels = Channels(rx);
  inUse.insert(inUse.end(), rxChannels.begin(), rxChannels.end());
  EXPECT_EQ(Items(*rxEditor), ExpectedOffer(inUse, {}));
  EXPECT_EQ(rxEditor->currentText(), rxOwn);
}

// The value of a cell that is different from what it holds now.
QString OtherValue(const QString& now) {
  // Both values lie outside the transmitters' starting channels 11..14, so the Tx editor, which
  // leaves out channels held by other rows, can offer them too.
  return now == QStringLiteral("7") ? QStringLiteral("8") : QStringLiteral("7");
}

// One edit of the table below: the list, the column to change (0 device id, 1 name, 2 channel) and
// the command id that Update must then send.
struct Edit {
  const char* what;
  bool tx;
  int column;
  int32_t command;
};

// Makes one edit at a time and follows it from the list cell through the request to the simulated
// device and the registry. The edits all use row 2 and build on each other, so an Update that sent
// an earlier edit of the same device again would fail the check for exactly one command.
TEST_F(ScanPageTest, UpdateSendsExactlyTheEditedFieldAndWritesTheRegistry) {
  NewPage();
  Scan();
  // No edit: nothing is sent; each Tx row is still compared.
  Button(D::kIdUpdate)->click();
  EXPECT_TRUE(Commands().empty());
  EXPECT_EQ(log_.Count("000000 i :"), kTx);

  const Edit edits[] = {
      {"Rx channel", false, 2, kCmdBroadcastSetGroupId},
      {"Rx device id", false, 0, kCmdBroadcastSetDeviceId},
      {"Tx channel", true, 2, kCmdBroadcastSetGroupId},
      {"Tx name", true, 1, kCmdBroadcastSetDeviceName},
  };
  const int row = 2;
  for (const Edit& e : edits) {
    SCOPED_TRACE(e.what);
    ui::ReportList& list = List(e.tx);
    // The MAC text in column 3 ties the list row to the simulated device and to the registry entry
    // checked further down.
    const QString mac = list.GetItemText(row, 3);
    QString value;
    if (e.column == 1) {
      value = QStringLiteral("Stage left");
      ui::DialogScript script;
      // The step is queued before the double click because the script must have finished by the
      // time DoubleClickCell returns; no events are pumped in between.
      script.Then(Closing([&](QDialog& d) {
        auto* name = ui::item<QLineEdit>(&d, IPTV_CHANGE_NAME::kIdName);
        ASSERT_NE(name, nullptr) << "not the name dialog: " << d.windowTitle().toStdString();
        name->setText(value);
        ui::ClickButton(d, ui::kIdOk);
      }));
      DoubleClickCell(e.tx, row, 1);
      ASSERT_TRUE(script.Finished());
    } else {
      value = OtherValue(list.GetItemText(row, e.column));
      ChooseInEditor(e.tx, row, e.column, value);
    }
    ASSERT_EQ(list.GetItemText(row, e.column), value);

    // Drops the requests recorded so far, so that the size check below counts this Update alone.
    Sim().ClearRequests();
    Button(D::kIdUpdate)->click();
    const auto sent = Commands();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].commandId, e.command);
    const devsim::DeviceState device = SimDevice(mac);
    // Compared as optionals: a MAC the simulator does not know gives an empty one and fails the
    // check instead of being dereferenced.
    EXPECT_EQ(std::optional<size_t>(sent[0].device), Sim().FindByMac(device.mac));
    // The payload starts with the six MAC bytes of the target, followed by the value in a form
    // that depends on the command.
    std::vector<uint8_t> expected(device.mac.begin(), device.mac.end());
    const int number = value.toInt();
    // A channel takes two bytes, high byte first: 7 goes out as 00 07, which makes the payload 8
    // bytes long.
    if (e.command == kCmdBroadcastSetGroupId) {
      expected.insert(expected.end(),
                      {static_cast<uint8_t>(number >> 8), static_cast<uint8_t>(number)});
      EXPECT_EQ(device.groupId, number);
    } else if (e.command == kCmdBroadcastSetDeviceId) {
      expected.push_back(static_cast<uint8_t>(number));
      EXPECT_EQ(device.deviceId, number);
    } else {
      // A name fills a fixed 32-byte field: "Stage left" is 10 bytes, so 22 zeros follow and the
      // payload is 38 bytes long.
      const QByteArray utf8 = value.toUtf8();
      expected.insert(expected.end(), utf8.begin(), utf8.end());
      expected.resize(6 + 32, 0);
      EXPECT_EQ(device.name, value.toStdString());
    }
    EXPECT_EQ(sent[0].value, expected);

    // The registry entry of that device holds the new value: a second Update sends nothing.
    const DeviceArray registry = Registry(e.tx ? 1 : 0);
    ASSERT_GT(registry.entryCount, row) << "the registry lost the edited entry";
    const DeviceInfo& entry = registry.items[static_cast<size_t>(row)];
    // List and registry are both indexed by row; the MAC shows that the entry really is the edited
    // device before its value is compared.
    ASSERT_EQ(MacText(entry), mac);
    const QString stored = e.column == 0   ? QString::number(entry.deviceId)
                           : e.column == 1 ? Utf8ToWide(entry)
                                           : QString::number(entry.groupId);
    EXPECT_EQ(stored, value);
    Sim().ClearRequests();
    Button(D::kIdUpdate)->click();
    EXPECT_TRUE(Commands().empty());
  }
}

// Two double clicks use up three scripted steps. The first opens the name dialog, whose empty name
// brings up the warning as the second step before "Hall" is accepted; the second opens the dialog
// again and cancels it.
TEST_F(ScanPageTest, NameDialogRefusesAnEmptyNameAndKeepsTheCellOnCancel) {
  NewPage();
  Scan();
  ui::ReportList& rx = List(false);
  const QString before = rx.GetItemText(1, 1);
  ASSERT_FALSE(before.isEmpty());

  ui::DialogScript script;
  // Starts false, so a first step that leaves early at its ASSERT also fails the test.
  bool stayedOpen = false;
  script
      .Then(Closing([&](QDialog& d) {
        auto* edit = ui::item<QLineEdit>(&d, IPTV_CHANGE_NAME::kIdName);
        ASSERT_NE(edit, nullptr) << "not the name dialog: " << d.windowTitle().toStdString();
        EXPECT_EQ(edit->text(), before);
        edit->clear();
        ui::ClickButton(d, ui::kIdOk);  // refused: the warning takes the next step
        stayedOpen = d.isVisible();
        edit->setText(QStringLiteral("Hall"));
        ui::ClickButton(d, ui::kIdOk);
      }))
      .Then(Closing([](QDialog& warning) {
        EXPECT_EQ(warning.windowTitle(), QStringLiteral("warning"));
        auto* message = ui::item<QLabel>(&warning, OK::kIdMessage);
        ASSERT_NE(message, nullptr) << "not the warning box";
        EXPECT_EQ(message->text(), QStringLiteral("name is null!!!!!"));
        ui::ClickButton(warning, ui::kIdOk);
      }))
      .Then(Closing([](QDialog& d) {
        auto* edit = ui::item<QLineEdit>(&d, IPTV_CHANGE_NAME::kIdName);
        ASSERT_NE(edit, nullptr) << "not the name dialog: " << d.windowTitle().toStdString();
        edit->setText(QStringLiteral("Ignored"));
        ui::ClickButton(d, ui::kIdCancel);
      }));
  DoubleClickCell(false, 1, 1);
  EXPECT_TRUE(stayedOpen);
  // Checked before the second dialog, so that the same check after Cancel proves "Ignored" was
  // dropped and not that "Hall" was never stored.
  EXPECT_EQ(rx.GetItemText(1, 1), QStringLiteral("Hall"));
  DoubleClickCell(false, 1, 1);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(script.Unexpected(), 0);
  EXPECT_EQ(rx.GetItemText(1, 1), QStringLiteral("Hall"));
  // Nothing was sent: names go out with Update only.
  EXPECT_TRUE(Commands().empty());
}

}  // namespace
}  // namespace lumetra::testing
