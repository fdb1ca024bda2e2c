// The Setup IP dialog, opened from the scan page, against a simulated transmitter.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <functional>

#include "console/ok_cancel_dialog.h"
#include "console/ok_dialog.h"
#include "console/setup_ip_dialog.h"
#include "discovery/registry.h"
#include "protocol/broadcast_commands.h"
#include "scan_page_fixture.h"
#include "ui/dialog_script.h"
#include "ui/gui_test_support.h"
#include "ui/ip_address_edit.h"

namespace lumetra::testing {
namespace {

using D = CLumetraDlg;
using S = IPTV_SETUP_IP;

// Drives the modal Setup IP dialog from a script queued beforehand, because the call that opens
// the dialog returns only after it has closed. The first step works the dialog; a box that one of
// its clicks raises is handled by the next step while that click is still waiting. The tests then
// compare what the simulator received and stored with what was expected. The dialog reads the
// device on opening, so requests are cleared inside the first step wherever only those of Update
// are to be counted.
class SetupIpTest : public ScanPageTest {
 protected:
  // The simulated device shown first by the dialog (Tx entry 0), with a known address setup.
  size_t FirstTx() { return TxWithKnownAddress(0); }
  static ui::IpAddressEdit* Field(QDialog& d, int id) { return AddressField(d, id); }
};

// Keeps arrival order and duplicates, so comparing the result with a list checks the number and
// sequence of requests as well as their kinds.
std::vector<int32_t> Ids(const std::vector<devsim::ReceivedRequest>& requests) {
  std::vector<int32_t> out;
  for (const auto& r : requests) out.push_back(r.commandId);
  return out;
}

// Each case starts from the same device record, changes the dialog's fields and presses Update
// once. The expected requests, boxes and reboot count all come from the case's row.
TEST_F(SetupIpTest, UpdateSendsWhatChangedAndReportsSuccessOnlyWhenNothingFailed) {
  NewPage();
  Scan();
  const struct {
    const char* what;
    std::function<void(QDialog&)> change;
    bool silent;
    // NoButton means that no question is expected, so no step is queued for one.
    QMessageBox::StandardButton answer;  // to the question before an address change
    std::vector<int32_t> sent;
    // Whether the success box appears. This is separate from `sent`: with nothing changed no
    // request goes out, yet success is still reported.
    bool success;
  } cases[] = {
      {"address changed: reboot",
       [](QDialog& d) {
         Field(d, S::kIdIp)->SetAddress({192, 168, 1, 9});
       },
       false,
       QMessageBox::Yes,
       {kCmdBroadcastSetIpAddress, kCmdBroadcastReboot},
       true},
      {"address change answered No: nothing sent",
       [](QDialog& d) {
         Field(d, S::kIdIp)->SetAddress({192, 168, 1, 7});
       },
       false,
       QMessageBox::No,
       {},
       false},
      {"DHCP only: no reboot, no question",
       [](QDialog& d) {
         // The box starts unchecked, so one click turns DHCP on and must disable the address
         // field.
         ui::item<QCheckBox>(&d, S::kIdDhcp)->click();
         EXPECT_FALSE(Field(d, S::kIdIp)->isEnabled());
       },
       false,
       QMessageBox::NoButton,
       {kCmdBroadcastSetDhcpMode},
       true},
      {"nothing changed", [](QDialog&) {}, false, QMessageBox::NoButton, {}, true},
      {"silent device",
       [](QDialog& d) {
         // A gateway change alone also counts as an address change: it raises the question and
         // sends the address record. With no reply to that request, the reboot must not follow.
         Field(d, S::kIdGateway)->SetAddress({192, 168, 1, 254});
       },
       true,
       QMessageBox::Yes,
       {kCmdBroadcastSetIpAddress},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t device = FirstTx();
    // The simulator's count runs on across the cases, so only the difference from this value is
    // meaningful.
    const int reboots = Sim().Device(device).rebootCount;
    Sim().ClearRequests();
    log_.Clear();
    ui::DialogScript script;
    script.Then(Closing([&](QDialog& d) {
      EXPECT_EQ(d.windowTitle(), QStringLiteral("Setup Ip"));
      auto* combo = ui::item<QComboBox>(&d, S::kIdDeviceCombo);
      ASSERT_NE(combo, nullptr) << "the Setup IP dialog has no device list";
      EXPECT_EQ(combo->count(), kTx);
      EXPECT_EQ(Field(d, S::kIdIp)->Address(), (Ipv4{192, 168, 1, 50}));
      EXPECT_EQ(Field(d, S::kIdNetmask)->Address(), (Ipv4{255, 255, 255, 0}));
      EXPECT_EQ(Field(d, S::kIdGateway)->Address(), (Ipv4{192, 168, 1, 1}));
      EXPECT_FALSE(ui::item<QCheckBox>(&d, S::kIdDhcp)->isChecked());
      EXPECT_TRUE(Field(d, S::kIdIp)->isEnabled());
      // Opening the dialog sends exactly these two reads, in this order. They are cleared next so
      // that the final comparison holds only what Update sent.
      EXPECT_EQ(Ids(Commands()),
                (std::vector<int32_t>{kCmdBroadcastGetIpAddress, kCmdBroadcastGetDhcpMode}));
      Sim().ClearRequests();
      // The fault is set only now because the reads on opening had to succeed to fill the fields
      // checked above.
      if (c.silent) {
        Sim().SetFaults(device, {.silent = true});
        // Given up on after short waits (the default is put back after the case).
        SetReplyTiming(::lumetra::testing::ShortReplyTiming());
      }
      c.change(d);
      EXPECT_TRUE(ui::ClickButton(d, S::kIdUpdate));  // a success box takes the next step
      // Closes the dialog so that the click on the setup button below can return.
      d.reject();
    }));
    // Queued before the success step because steps are used in the order the boxes open. A step
    // for a box that never opens would leave the script unfinished.
    if (c.answer != QMessageBox::NoButton) {
      // The question is the dialog's own, modal to it, and says the device restarts.
      script.Then(Closing([&](QDialog& box) {
        auto* question = qobject_cast<QMessageBox*>(&box);
        ASSERT_NE(question, nullptr) << "not the question: " << box.windowTitle().toStdString();
        EXPECT_NE(qobject_cast<S*>(question->parentWidget()), nullptr);
        EXPECT_EQ(question->windowModality(), Qt::WindowModal);
        EXPECT_TRUE(question->text().contains(QStringLiteral("will restart now")))
            << question->text().toStdString();
        ui::ClickMessageBoxButton(box, c.answer);
      }));
    }
    if (c.success) {
      script.Then(Closing([](QDialog& box) {
        EXPECT_EQ(box.windowTitle(), QStringLiteral("warning"));
        auto* message = ui::item<QLabel>(&box, OK::kIdMessage);
        ASSERT_NE(message, nullptr) << "not the message box";
        EXPECT_EQ(message->text(), QStringLiteral("Update Success!"));
        ui::ClickButton(box, ui::kIdOk);
      }));
    }
    // Everything queued above runs inside this click.
    Button(D::kIdTxSetup)->click();
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(script.Unexpected(), 0);  // no success box after a failure
    EXPECT_EQ(Ids(Commands()), c.sent);
    // Only the address case answered Yes sends two requests, the second being the reboot, so it
    // alone expects one more; the other cases expect an unchanged count.
    EXPECT_EQ(Sim().Device(device).rebootCount, reboots + (c.sent.size() == 2 ? 1 : 0));
    // The failure must be logged and the reboot stage not reached. The fault and the short timing
    // are then undone, since both outlive the dialog.
    if (c.silent) {
      EXPECT_TRUE(log_.Contains("IptvRxSetIpAddress error\n"));
      EXPECT_FALSE(log_.Contains("ready to reboot"));
      Sim().SetFaults(device, {});
      SetReplyTiming({});
    }
  }
  EXPECT_EQ(Sim().Device(FirstTx()).ip, (Ipv4{192, 168, 1, 50}));  // FirstTx restored it
}

// The address policy refuses what the device could not use, or another device of the last scan
// holds: the warning names the field and the rule, nothing is sent, Update stays usable.
TEST_F(SetupIpTest, UnusableOrTakenAddressIsRefusedWithTheRule) {
  NewPage();
  Scan();
  const DeviceArray tx = Registry(1);
  // The case with another device's address reads entry 1, so the scan must have found two
  // transmitters.
  ASSERT_GE(tx.entryCount, 2);
  const Ipv4 other = tx.items[1].Ip();  // where the second transmitter answered the scan
  using Set = std::function<void(QDialog&)>;
  // Builds a step that fills all three address fields. The values are captured by copy because the
  // step runs long after this call has returned.
  const auto fields = [](Ipv4 ip, Ipv4 mask, Ipv4 gateway) -> Set {
    return [=](QDialog& d) {
      Field(d, S::kIdIp)->SetAddress(ip);
      Field(d, S::kIdNetmask)->SetAddress(mask);
      Field(d, S::kIdGateway)->SetAddress(gateway);
    };
  };
  const Ipv4 mask24 = {255, 255, 255, 0}, gateway = {192, 168, 1, 1}, none = {0, 0, 0, 0};
  const struct {
    const char* what;
    // Empty when the known setup will do; the loop tests for that before calling it.
    std::function<void(devsim::DeviceState&)> device;  // the device before the dialog opens
    Set change;
    std::string message;
  } cases[] = {
      {"broadcast address",
       {},
       fields({255, 255, 255, 255}, mask24, none),
       "IP address 255.255.255.255 is not a usable host address"},
      {"multicast address",
       {},
       fields({224, 0, 0, 1}, mask24, none),
       "IP address 224.0.0.1 is a multicast address"},
      {"reserved address",
       {},
       fields({240, 0, 0, 1}, mask24, none),
       "IP address 240.0.0.1 is a reserved address (240.0.0.0/4)"},
      {"network address of its subnet",
       {},
       fields({192, 168, 1, 0}, mask24, gateway),
       "IP address 192.168.1.0 is the network address of its subnet 192.168.1.0/24"},
      {"broadcast address of its subnet",
       {},
       fields({192, 168, 1, 255}, mask24, gateway),
       "IP address 192.168.1.255 is the broadcast address of its subnet 192.168.1.0/24"},
      {"mask with a gap",
       {},
       fields({192, 168, 1, 50}, {255, 0, 255, 0}, none),
       "Netmask 255.0.255.0 is not contiguous"},
      {"mask /31",
       {},
       fields({192, 168, 1, 50}, {255, 255, 255, 254}, none),
       "Netmask 255.255.255.254 is longer than /30"},
      {"gateway outside the subnet",
       {},
       fields({192, 168, 1, 50}, mask24, {10, 0, 0, 1}),
       "Gateway 10.0.0.1 is outside the subnet 192.168.1.0/24"},
      {"gateway is the device",
       {},
       fields({192, 168, 1, 60}, mask24, {192, 168, 1, 60}),
       "Gateway 192.168.1.60 is the device's own address"},
      {"another device's address",
       {},
       fields(other, {255, 0, 0, 0}, none),
       "IP address " + FormatIpv4(other) + " is held by another device of the last scan (" +
           FormatMac(tx.items[1].Mac()) + ")"},
      {"DHCP switched off onto an unusable record",
       [](devsim::DeviceState& s) {
         // With DHCP on, the zero address does no harm to the dialog's opening. Clicking the box
         // turns DHCP off and makes that record the one to be sent, so it is refused although no
         // address was typed.
         s.dhcp = true;
         s.ip = {0, 0, 0, 0};
       },
       [](QDialog& d) {
         EXPECT_FALSE(Field(d, S::kIdIp)->isEnabled());
         ui::item<QCheckBox>(&d, S::kIdDhcp)->click();
       },
       "IP address 0.0.0.0 is not a usable host address"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t device = FirstTx();
    // Must follow FirstTx, which puts the known address setup on the device, and precede the copy
    // below, which has to include this change.
    if (c.device) Sim().UpdateDevice(device, c.device);
    const devsim::DeviceState before = Sim().Device(device);
    ui::DialogScript script;
    script
        .Then(Closing([&](QDialog& d) {
          ASSERT_NE(ui::item(&d, S::kIdUpdate), nullptr)
              << "not the Setup IP dialog: " << d.windowTitle().toStdString();
          // Drops the reads made on opening, so the check for no commands after the dialog closes
          // covers Update alone.
          Sim().ClearRequests();
          c.change(d);
          ui::ClickButton(d, S::kIdUpdate);  // the refusal takes the next step
          EXPECT_TRUE(ui::item(&d, S::kIdUpdate)->isEnabled());
          d.reject();
        }))
        .Then([&](QDialog& box) {
          EXPECT_EQ(box.windowTitle(), QStringLiteral("warning"));
          auto* message = ui::item<QLabel>(&box, OK::kIdMessage);
          ASSERT_NE(message, nullptr) << "not the message box";
          EXPECT_EQ(message->text().toStdString(), c.message);
          ui::ClickButton(box, ui::kIdOk);
        });
    Button(D::kIdTxSetup)->click();
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(script.Unexpected(), 0);  // in particular no "Update Success!"
    EXPECT_TRUE(Commands().empty());
    // An empty request list shows that nothing was sent; the unchanged record and reboot count
    // confirm it from the device's side.
    const devsim::DeviceState after = Sim().Device(device);
    EXPECT_EQ(after.ip, before.ip);
    EXPECT_EQ(after.mask, before.mask);
    EXPECT_EQ(after.gateway, before.gateway);
    EXPECT_EQ(after.dhcp, before.dhcp);
    EXPECT_EQ(after.rebootCount, before.rebootCount);
  }
}

// The usable edges together pass (each reboot waits two seconds): a /30 around the device's own
// scan address, no gateway.
TEST_F(SetupIpTest, UsableEdgesOfThePolicyAreSent) {
  NewPage();
  Scan();
  const size_t device = FirstTx();
  // The device's own scan address, so the rule against addresses held by another device must let
  // it through.
  const Ipv4 own = Registry(1).items[0].Ip();  // the device the dialog shows first
  // A /30 leaves two host bits, so of four addresses only the middle two are usable: in a block
  // from .4 to .7, .4 is the network, .7 the broadcast, and .5 and .6 can be hosts. The scan
  // address must fall on such a middle one for this test to pass.
  const Ipv4 mask30 = {255, 255, 255, 252}, none = {0, 0, 0, 0};
  ui::DialogScript script;
  script
      .Then(Closing([&](QDialog& d) {
        Sim().ClearRequests();
        Field(d, S::kIdIp)->SetAddress(own);
        Field(d, S::kIdNetmask)->SetAddress(mask30);
        Field(d, S::kIdGateway)->SetAddress(none);
        ui::ClickButton(d, S::kIdUpdate);
        d.reject();
      }))
      .Then(Closing([](QDialog& box) {  // the question before an address change
        ASSERT_NE(qobject_cast<QMessageBox*>(&box), nullptr) << box.windowTitle().toStdString();
        ui::ClickMessageBoxButton(box, QMessageBox::Yes);
      }))
      .Then([](QDialog& box) {
        auto* message = ui::item<QLabel>(&box, OK::kIdMessage);
        ASSERT_NE(message, nullptr) << "not the message box";
        EXPECT_EQ(message->text(), QStringLiteral("Update Success!"));
        ui::ClickButton(box, ui::kIdOk);
      });
  Button(D::kIdTxSetup)->click();
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(Ids(Commands()),
            (std::vector<int32_t>{kCmdBroadcastSetIpAddress, kCmdBroadcastReboot}));
  // Read back from the simulator to show that the values arrived intact, including the all-zero
  // gateway.
  const devsim::DeviceState s = Sim().Device(device);
  EXPECT_EQ(s.ip, own);
  EXPECT_EQ(s.mask, mask30);
  EXPECT_EQ(s.gateway, none);
}

// Two clicks on the hidden button use up two confirmation steps, Cancel and then OK, and only the
// second may reset the device.
TEST_F(SetupIpTest, HiddenFactoryResetAsksFirstAndClosesTheDialogWhenConfirmed) {
  NewPage();
  Scan();
  const size_t device = FirstTx();
  // The check at the end expects exactly one more than this, which also proves that the cancelled
  // click sent no reset.
  const int resets = Sim().Device(device).factoryResetCount;
  int result = -1;
  ui::DialogScript script;
  script
      .Then(Closing([&](QDialog& d) {
        auto* reset = ui::item(&d, S::kIdFactoryReset);
        ASSERT_NE(reset, nullptr) << "not the Setup IP dialog: " << d.windowTitle().toStdString();
        EXPECT_FALSE(reset->isVisible());
        ui::ClickButton(d, S::kIdFactoryReset);  // answered Cancel: the dialog stays
        EXPECT_TRUE(d.isVisible());
        ui::ClickButton(d, S::kIdFactoryReset);  // answered OK: reset and closed
      }))
      .Then(Closing([](QDialog& box) {
        auto* message = ui::item<QLabel>(&box, OKCANCLE::kIdMessage);
        ASSERT_NE(message, nullptr) << "not the confirmation box";
        EXPECT_EQ(message->text(), QStringLiteral("are you sure Factory Reset"));
        ui::ClickButton(box, ui::kIdCancel);
      }))
      .Then([](QDialog& box) { ui::ClickButton(box, ui::kIdOk); });
  // Run directly instead of through the scan page's button, so that the value DoModal returns can
  // be checked.
  S dialog;
  // 1 selects the transmitters, the same number Registry takes for them, so the dialog shows the
  // device whose resets are counted.
  dialog.setListKind(1);
  result = dialog.DoModal();
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(result, ui::kIdOk);
  EXPECT_EQ(Sim().Device(device).factoryResetCount, resets + 1);
}

// With no device to show, the dialog must still open, with blank fields and Update disabled.
TEST_F(SetupIpTest, EmptyListDisablesUpdate) {
  NewPage();  // no scan: the registry is empty
  ui::DialogScript script;
  script.Then(Closing([](QDialog& d) {
    auto* combo = ui::item<QComboBox>(&d, S::kIdDeviceCombo);
    ASSERT_NE(combo, nullptr) << "not the Setup IP dialog: " << d.windowTitle().toStdString();
    EXPECT_EQ(combo->count(), 0);
    EXPECT_FALSE(ui::item(&d, S::kIdUpdate)->isEnabled());
    EXPECT_TRUE(Field(d, S::kIdIp)->IsBlank());
    d.reject();
  }));
  Button(D::kIdRxSetup)->click();
  EXPECT_TRUE(script.Finished());
  // Requests are not cleared in this test, so this also shows that opening the dialog on an empty
  // list reads no device.
  EXPECT_TRUE(Commands().empty());
}

}  // namespace
}  // namespace lumetra::testing
