// Nothing goes to a device that the operator did not ask for, and nothing typed is lost: the
// keyboard, blank or stale address fields, undone changes, dismissed editors and reply ports
// held by another program.
#include <netinet/in.h>
#include <sys/socket.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include "console/change_name_dialog.h"
#include "console/ok_dialog.h"
#include "console/setup_ip_dialog.h"
#include "link/link.h"
#include "link/socket.h"
#include "protocol/broadcast_commands.h"
#include "scan_page_fixture.h"
#include "startup/link_startup.h"
#include "ui/dialog_script.h"
#include "ui/gui_test_support.h"
#include "ui/ip_address_edit.h"

namespace lumetra::testing {
namespace {

using D = CLumetraDlg;
using S = IPTV_SETUP_IP;

// Reads the text of either kind of message box, the console's own or Qt's. Any other dialog gives
// an empty string, so a comparison with an expected message fails instead of dereferencing null.
QString Message(QDialog& box) {
  if (auto* label = ui::item<QLabel>(&box, OK::kIdMessage)) return label->text();
  if (auto* message = qobject_cast<QMessageBox*>(&box)) return message->text();
  return QString();
}

class ConsoleSafetyTest : public ScanPageTest {
 protected:
  size_t Tx(size_t i) { return TxWithKnownAddress(i); }
  static ui::IpAddressEdit* Field(QDialog& d, int id) { return AddressField(d, id); }
  // Opens Setup IP on the Tx list and runs `steps` in it; the dialog is closed afterwards.
  void InSetupIp(const std::function<void(QDialog&, ui::DialogScript&)>& steps) {
    // The step has to be queued before the click: the dialog opens and is dismissed while click()
    // runs, and Finished() is checked as soon as it returns.
    ui::DialogScript script;
    script.Then(Closing([&](QDialog& d) {
      // A failed ASSERT leaves only this lambda, so `steps` never runs against the wrong dialog.
      ASSERT_NE(ui::item(&d, S::kIdDeviceCombo), nullptr)
          << "not the Setup IP dialog: " << d.windowTitle().toStdString();
      steps(d, script);
      d.reject();
    }));
    Button(D::kIdTxSetup)->click();
    EXPECT_TRUE(script.Finished());
  }
};

TEST_F(ConsoleSafetyTest, ReturnInAnySetupIpFieldSendsNothing) {
  NewPage();
  Scan();
  Tx(0);
  Sim().ClearRequests();
  InSetupIp([&](QDialog& d, ui::DialogScript&) {
    // Drops what opening the dialog itself requested, so that the checks below see only what the
    // keys cause.
    Sim().ClearRequests();
    // Half-typed: Return must neither send this nor close the dialog.
    Field(d, S::kIdIp)->Field(3)->clear();
    // Three addresses of four octets each: all twelve fields are tried, because each is a separate
    // QLineEdit that handles its own keys.
    for (const int id : {S::kIdIp, S::kIdNetmask, S::kIdGateway}) {
      for (int f = 0; f < 4; ++f) {
        QLineEdit* field = Field(d, id)->Field(f);
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        // Qt reports the keypad's Enter as a different key from Return, and a QDialog can answer
        // either by pressing its default button, so both are tried.
        QTest::keyClick(field, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_TRUE(d.isVisible()) << id << "/" << f;
      }
    }
    // The check box is tried too, since a key it does not use itself passes up to the dialog.
    auto* dhcp = ui::item<QCheckBox>(&d, S::kIdDhcp);
    dhcp->setFocus();
    QTest::keyClick(dhcp, Qt::Key_Return);
    EXPECT_TRUE(Commands().empty());
  });
  // Checked again after the dialog has closed: rejecting it must not send anything either.
  EXPECT_TRUE(Commands().empty());
}

TEST_F(ConsoleSafetyTest, BlankOrIncompleteAddressIsRefusedWithAMessage) {
  NewPage();
  Scan();
  // Each case spoils one address in its own way and gives the start of the refusal it must bring.
  const struct {
    const char* what;
    std::function<void(QDialog&)> change;
    const char* message;
  } cases[] = {
      {"empty octet", [](QDialog& d) { Field(d, S::kIdIp)->Field(2)->clear(); },
       "IP address is incomplete"},
      {"all blank", [](QDialog& d) { Field(d, S::kIdNetmask)->ClearAddress(); },
       "Netmask address is incomplete"},
      {"0.0.0.0",
       [](QDialog& d) {
         Field(d, S::kIdIp)->SetAddress({0, 0, 0, 0});
       },
       "IP address 0.0.0.0 is not a usable host address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t device = Tx(0);
    // The count grows over the simulator's life, so it is compared with its value before the click
    // and not with zero.
    const int reboots = Sim().Device(device).rebootCount;
    ui::DialogScript script;
    // Two steps, nested at run time: the refusal box opens inside the first step's ClickButton,
    // and the second step answers it before that call returns.
    script
        .Then(Closing([&](QDialog& d) {
          ASSERT_NE(ui::item(&d, S::kIdUpdate), nullptr)
              << "not the Setup IP dialog: " << d.windowTitle().toStdString();
          Sim().ClearRequests();
          c.change(d);
          ui::ClickButton(d, S::kIdUpdate);  // the refusal takes the next step
          // The refusal leaves Update enabled, so the operator can correct the address and try
          // again.
          EXPECT_TRUE(ui::item(&d, S::kIdUpdate)->isEnabled());
          d.reject();
        }))
        .Then([&](QDialog& box) {
          EXPECT_TRUE(Message(box).startsWith(QLatin1String(c.message)))
              << Message(box).toStdString();
          ui::ClickButton(box, ui::kIdOk);
        });
    Button(D::kIdTxSetup)->click();
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(script.Unexpected(), 0);  // in particular no "Update Success!"
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(Sim().Device(device).rebootCount, reboots);
    // The address must be unchanged in every case, including the one that spoils only the netmask.
    EXPECT_EQ(Sim().Device(device).ip, (Ipv4{192, 168, 1, 50}));
  }
}

TEST_F(ConsoleSafetyTest, FailedReadClearsTheFieldsAndKeepsUpdateDisabled) {
  NewPage();
  Scan();
  const size_t good = Tx(0);
  const size_t silent = Tx(1);
  Sim().SetFaults(silent, {.silent = true});
  // Keeps the wait for replies short while the silent device is read, since that read can end only
  // by running out of time.
  const ::lumetra::testing::ScopedReplyTiming shortWait(::lumetra::testing::ShortReplyTiming());
  InSetupIp([&](QDialog& d, ui::DialogScript&) {
    auto* combo = ui::item<QComboBox>(&d, S::kIdDeviceCombo);
    EXPECT_EQ(Field(d, S::kIdIp)->Address(), (Ipv4{192, 168, 1, 50}));
    EXPECT_TRUE(ui::item(&d, S::kIdUpdate)->isEnabled());
    // The silent device: nothing of the first device's settings stays on show.
    combo->setCurrentIndex(1);
    // QComboBox emits activated only when a user picks an item, not from setCurrentIndex, so the
    // test emits it to make the dialog read the chosen device.
    emit combo->activated(1);
    for (const int id : {S::kIdIp, S::kIdNetmask, S::kIdGateway}) {
      EXPECT_TRUE(Field(d, id)->IsBlank()) << id;
    }
    EXPECT_FALSE(ui::item(&d, S::kIdUpdate)->isEnabled());
    Sim().ClearRequests();
    // ClickButton returns false for the disabled button, and the empty command list confirms that
    // nothing went out.
    EXPECT_FALSE(ui::ClickButton(d, S::kIdUpdate));
    EXPECT_TRUE(Commands().empty());
    // Back on the answering device, the read succeeds and Update is usable again.
    combo->setCurrentIndex(0);
    emit combo->activated(0);
    EXPECT_EQ(Field(d, S::kIdIp)->Address(), (Ipv4{192, 168, 1, 50}));
    EXPECT_TRUE(ui::item(&d, S::kIdUpdate)->isEnabled());
  });
  // Lifts the fault, then confirms that the answering device kept its address through the failed
  // read of the other one.
  Sim().SetFaults(silent, {});
  EXPECT_EQ(Sim().Device(good).ip, (Ipv4{192, 168, 1, 50}));
}

TEST_F(ConsoleSafetyTest, UndoingAnAppliedChangeIsSentAgain) {
  NewPage();
  Scan();
  const size_t device = Tx(0);
  InSetupIp([&](QDialog& d, ui::DialogScript& script) {
    // Presses Update once and returns the commands that this press sent. The expected boxes are
    // queued first, in the order they open: the restart question, if the address changed, then the
    // success message.
    const auto update = [&](bool addressChanged) {
      if (addressChanged) {  // the question before a restart, answered Yes
        script.Then([](QDialog& box) { ui::ClickMessageBoxButton(box, QMessageBox::Yes); });
      }
      script.Then([](QDialog& box) {
        EXPECT_EQ(Message(box), QStringLiteral("Update Success!"));
        ui::ClickButton(box, ui::kIdOk);
      });
      Sim().ClearRequests();
      ui::ClickButton(d, S::kIdUpdate);
      return Commands();
    };
    // Address A to B and back to A: both sent, both with a reboot.
    Field(d, S::kIdIp)->SetAddress({192, 168, 1, 77});
    // Two commands, the new address and the reboot. A DHCP change further down sends one and asks
    // no question.
    EXPECT_EQ(update(true).size(), 2u);
    EXPECT_EQ(Sim().Device(device).ip, (Ipv4{192, 168, 1, 77}));
    Field(d, S::kIdIp)->SetAddress({192, 168, 1, 50});
    EXPECT_EQ(update(true).size(), 2u);
    EXPECT_EQ(Sim().Device(device).ip, (Ipv4{192, 168, 1, 50}));
    // DHCP on, then off again.
    ui::item<QCheckBox>(&d, S::kIdDhcp)->click();
    EXPECT_EQ(update(false).size(), 1u);
    EXPECT_TRUE(Sim().Device(device).dhcp);
    ui::item<QCheckBox>(&d, S::kIdDhcp)->click();
    EXPECT_EQ(update(false).size(), 1u);
    EXPECT_FALSE(Sim().Device(device).dhcp);
  });
}

TEST_F(ConsoleSafetyTest, DismissedEditorRestoresAValueItDoesNotOffer) {
  // The Tx editor offers neither a channel of 100 or more nor another transmitter's channel.
  for (const bool fromDevice : {true, false}) {
    SCOPED_TRACE(fromDevice ? "channel 150 reported by the device" : "a duplicate typed in");
    NewPage();
    Scan();
    ui::ReportList& tx = List(true);
    // Column 3 holds the hardware address and column 2 the channel. The address identifies the
    // device because its row may move once the channel changes and the list is scanned again.
    const QString mac = tx.GetItemText(1, 3);
    if (fromDevice) {
      const auto device = Sim().FindByMac(SimDevice(mac).mac);
      ASSERT_TRUE(device.has_value()) << "no simulated device in row 1 of the Tx list";
      Sim().UpdateDevice(*device, [](devsim::DeviceState& d) { d.groupId = 150; });
      Scan();
    }
    int row = 0;
    while (row < tx.GetItemCount() && tx.GetItemText(row, 3) != mac) ++row;
    // The search stops at the item count when the address is not listed, so this guards the cell
    // accesses that follow.
    ASSERT_LT(row, tx.GetItemCount());
    // Copies the channel of another row, row 1 for row 0 and row 0 for the rest, which makes it a
    // duplicate.
    if (!fromDevice) tx.SetItemText(row, 2, tx.GetItemText(row == 0 ? 1 : 0, 2));
    const QString own = tx.GetItemText(row, 2);

    ClickCell(true, row, 2);
    auto* editor = ui::item<QComboBox>(&Page(), D::kIdTxEditor);
    ASSERT_NE(editor, nullptr);
    // The premise of the test: the cell's value is missing from the editor's list, so the combo
    // box cannot have it selected.
    ASSERT_EQ(editor->findText(own), -1);
    QTest::keyClick(editor->view(), Qt::Key_Escape);
    // The editor may hide only once events are processed, so the test pumps them before reading
    // the cell.
    ASSERT_TRUE(PumpUntil([&] { return !editor->isVisible(); }));
    EXPECT_EQ(tx.GetItemText(row, 2), own);
    // A click in the empty area writes the cell's own value once more, not the first item.
    QTest::mouseClick(tx.viewport(), Qt::LeftButton, {}, QPoint(5, tx.viewport()->height() - 3));
    EXPECT_EQ(tx.GetItemText(row, 2), own);
    // Only for the channel the device reported: there the cell still matches the device, so Update
    // has nothing to send. A typed duplicate is a real edit.
    if (fromDevice) {
      Sim().ClearRequests();
      Button(D::kIdUpdate)->click();
      EXPECT_TRUE(Commands().empty());
    }
  }
}

TEST_F(ConsoleSafetyTest, KeysOpenTheNameDialogAndTheValueEditor) {
  NewPage();
  Scan();
  ui::ReportList& rx = List(false);
  rx.setFocus();
  rx.setCurrentIndex(rx.model()->index(2, 0));
  // Both keys must open the dialog for the current row, 2. Rejecting it leaves the name as it was,
  // so the second key starts from the same state.
  for (const Qt::Key key : {Qt::Key_F2, Qt::Key_Return}) {
    ui::DialogScript script;
    script.Then(Closing([&](QDialog& d) {
      auto* name = ui::item<QLineEdit>(&d, IPTV_CHANGE_NAME::kIdName);
      ASSERT_NE(name, nullptr) << "not the name dialog: " << d.windowTitle().toStdString();
      EXPECT_EQ(name->text(), rx.GetItemText(2, 1));
      d.reject();
    }));
    QTest::keyClick(&rx, key);
    EXPECT_TRUE(script.Finished()) << key;
  }
  // F4 edits the value in place on the page, so no dialog script is needed here.
  QTest::keyClick(&rx, Qt::Key_F4);
  auto* editor = ui::item<QComboBox>(&Page(), D::kIdRxEditor);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(editor->maxVisibleItems(), 15);
  QTest::keyClick(editor->view(), Qt::Key_Escape);
  ASSERT_TRUE(PumpUntil([&] { return !editor->isVisible(); }));
  EXPECT_TRUE(Commands().empty());
}

TEST_F(ConsoleSafetyTest, ReplyPortsHeldByAnotherProgramAreNamedOnEveryScan) {
  NewPage();
  // Frees the reply port first. While the link holds it, the other socket could not take its
  // place.
  IptvLinkShutdown();
  {
    // Another program bound the UDP reply port first, as a second console would.
    Socket squatter(::socket(AF_INET, SOCK_DGRAM, 0));
    const int one = 1;
    ::setsockopt(squatter.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    // Zeroed, so the address stays INADDR_ANY and the port is held on every local interface.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(kConsoleUdpPort);
    // Without the port taken, the scans below would have no conflict to report, so the test stops
    // here if bind fails.
    ASSERT_EQ(::bind(squatter.fd(), reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    StartLinkWithAddress(kConsoleIp, kConsoleMask);
    // Two scans, because the warning must come back each time while the port is held, not just
    // once.
    for (int scan = 0; scan < 2; ++scan) {
      ui::DialogScript script;
      script.Then([](QDialog& box) {
        // The number is written out here, so it has to be changed together with kConsoleUdpPort.
        EXPECT_NE(Message(box).indexOf(QStringLiteral("reply port 9012 (UDP)")), -1)
            << Message(box).toStdString();
        box.reject();
      });
      Scan();
      EXPECT_TRUE(script.Finished()) << scan;
    }
  }
  // The other program has gone: the next scan takes the port again, says nothing, finds all.
  ui::DialogScript none;
  // No step is queued in `none`, so its count of opened dialogs must stay 0. The link is not
  // restarted by the test: the scan itself has to recover the port.
  Scan();
  EXPECT_EQ(none.Opened(), 0);
  EXPECT_EQ(List(true).GetItemCount(), kTx);
  EXPECT_EQ(LinkReplyPortProblem(), "");
}

}  // namespace
}  // namespace lumetra::testing
