// The Tx and Rx setup pages against simulated devices: Update's values and order, the status
// poll, reboot and factory reset with a short time unit, teardown, and the way in from the
// scan page's lists.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <set>

#include "console/activity_record.h"
#include "console/device_activity.h"
#include "console/device_setup_command.h"
#include "console/device_text.h"
#include "console/my_property_sheet.h"
#include "console/ok_dialog.h"
#include "console/rx_setup_page.h"
#include "console/tx_setup_page.h"
#include "discovery/registry.h"
#include "link/log.h"
#include "scan_page_fixture.h"
#include "ui/dialog_script.h"
#include "ui/gui_test_support.h"
#include "ui/ip_address_edit.h"
#include "ui/modal.h"

namespace lumetra::testing {
namespace {

using Tx = IPTV_Tx_SetupDlg;
using Rx = IPTV_Rx_SetupDlg;
using devsim::DeviceState;

// Runs the two setup pages over simulated devices, with kUnit as the page's time unit so that
// polls and countdowns step in milliseconds. SetUp scans, Entry and SimIndex turn a registry entry
// into a simulated device, and Open shows the page and waits until its status poll has enabled
// Update. A typical test then edits like an operator, clears the recorded requests and clicks; box
// answers are queued in a DialogScript before the click, which returns only after the boxes are
// closed. The poll keeps sending requests meanwhile, so checks filter by identifier, and worker
// results are awaited with PumpUntil.
constexpr std::chrono::milliseconds kUnit{5};

// Set requests of each family (the other identifiers the pages send are gets).
const std::set<int32_t> kTxSets = {1, 3, 5, 7, 9, 29, 47, 257, 261, 263};
// The same number can mean another setting here than on the transmitter: 257 carries a bitrate in
// the Tx cases and the screen mode in the Rx cases. A list must therefore be used with its own
// kind of page.
const std::set<int32_t> kRxSets = {1, 3, 5, 7, 9, 29, 47, 257, 265};
// Marks one pass of the status poll: tests count these requests to see which device is polled and
// how often.
constexpr int32_t kGetLanStatus = 13;
constexpr int32_t kGetName = 31;

// The helpers record a failure for a missing device or control but cannot stop the test
// themselves, so callers check Open's pointer before using it.
class SetupPageTest : public ScanPageTest {
 protected:
  void SetUp() override {
    ScanPageTest::SetUp();
    NewPage();
    Scan();
  }

  // Entry `index` of a registry list; an empty entry (the failure said) when there is none.
  static DeviceInfo Entry(bool tx, int index) {
    // Reads the registry anew at each call, so an entry fetched before a rename or a swap is a
    // snapshot. The index must be zero or more; just its upper end is tested.
    const DeviceArray list = Registry(tx ? 1 : 0);
    if (index >= list.entryCount) {
      ADD_FAILURE() << "the scan found " << list.entryCount << (tx ? " Tx" : " Rx")
                    << " devices, no entry " << index;
      return {};
    }
    return list.items[static_cast<size_t>(index)];
  }
  // The simulated device of a registry entry; 0 (the failure said) when there is none.
  static size_t SimIndex(const DeviceInfo& entry) {
    // Matched by hardware address, since a position in the registry says nothing about a position
    // in the simulator. Look it up before a test changes the device's MAC.
    const auto index = Sim().FindByMac(entry.Mac());
    if (!index) {
      ADD_FAILURE() << "no simulated device has the address of entry "
                    << MacText(entry).toStdString();
      return 0;
    }
    return *index;
  }

  // A page showing `entry`, once its poll has seen the link up and enabled the action buttons;
  // nullptr (the failure said) when the page cannot show it, and the caller stops.
  template <class P>
  std::unique_ptr<P> Open(const DeviceInfo& entry) {
    // The time unit is set before a device is chosen, so the poll that enables Update already runs
    // at 5 ms. The caller owns the page; destroying it must also end its workers.
    auto page = std::make_unique<P>();
    page->SetTimeUnit(kUnit);
    page->EnsureCreated();
    page->show();
    if (!page->ChooseDevice(entry.Mac())) {
      ADD_FAILURE() << "the page does not list " << MacText(entry).toStdString();
      return nullptr;
    }
    const int update = std::is_same_v<P, Tx> ? Tx::kIdUpdate : Rx::kIdUpdate;
    if (!PumpUntil([&] { return Enabled(page.get(), update); })) {
      ADD_FAILURE() << "the poll never saw the link of " << MacText(entry).toStdString() << " up";
      return nullptr;
    }
    return page;
  }

  // The identifiers of the requests device `sim` took in over TCP, from the given set.
  static std::vector<int32_t> Requests(size_t sim, const std::set<int32_t>& ids) {
    // Filters out UDP traffic, other devices and the gets of the running poll, while keeping order
    // and repeats: two downscale changes give {263, 263}.
    std::vector<int32_t> out;
    for (const auto& r : Commands()) {
      if (r.tcp && r.device == sim && ids.count(r.commandId) != 0) out.push_back(r.commandId);
    }
    return out;
  }

  static QLineEdit* Edit(QWidget* page, int id) { return ui::item<QLineEdit>(page, id); }
  static QComboBox* Combo(QWidget* page, int id) { return ui::item<QComboBox>(page, id); }
  // The text of a label or button; a missing control gives a text that names it, which no
  // expectation matches.
  static QString Text(QWidget* page, int id) {
    if (auto* label = ui::item<QLabel>(page, id)) return label->text();
    if (auto* button = ui::item<QPushButton>(page, id)) return button->text();
    return QStringLiteral("(no label or button %1)").arg(id);
  }
  static bool Enabled(QWidget* page, int id) {
    const QWidget* control = ui::item<QWidget>(page, id);
    // Records a failure besides returning false; otherwise EXPECT_FALSE(Enabled(...)) would pass
    // on a control that does not exist.
    if (control == nullptr) ADD_FAILURE() << "no control " << id << " on the page";
    return control != nullptr && control->isEnabled();
  }
};

// Keys pressed in a window the way the window system hands them over: Qt drops them when a
// modal window blocks that window, as it drops an operator's.
void PressKey(QWidget& window, Qt::Key key) {
  // The key goes to the native window, not the widget, so Qt's modal check applies. windowHandle()
  // is null until a top-level widget has a native window, so show it first.
  QTest::keyClick(window.windowHandle(), key);
}

// Types into a field as the operator does: the field's text selected, then the keys (none:
// the text is deleted).
void Type(QWidget& page, int id, const QString& text) {
  // Real keys leave the field marked as modified, which setText() would clear, and they pass
  // through any validator it has. A missing field ends this helper only; the calling test runs on.
  QLineEdit* edit = ui::item<QLineEdit>(&page, id);
  ASSERT_NE(edit, nullptr) << "no field " << id;
  edit->setFocus();
  edit->selectAll();
  if (text.isEmpty()) {
    // An empty text has no keys to send, and the old text would stay, merely selected; Backspace
    // deletes the selection.
    QTest::keyClick(edit, Qt::Key_Backspace);
  } else {
    TypeText(edit, text);
  }
}

// Picks a list item as the operator does.
void Pick(QWidget& page, int id, int index) {
  QComboBox* combo = ui::item<QComboBox>(&page, id);
  ASSERT_NE(combo, nullptr) << "no list " << id;
  combo->setCurrentIndex(index);
  // setCurrentIndex() does not emit activated, the signal Qt keeps for a choice by the user, so it
  // is emitted by hand.
  emit combo->activated(index);
}

// The next box is a question or warning of `page`, modal to it; `expect` is part of its text.
// It is answered with a key through the window system: Return for its default button (Yes,
// OK), Escape for No.
ui::DialogScript::Step Answer(QWidget* page, QMessageBox::Icon icon, const QString& expect,
                              Qt::Key key) {
  // Captures by value because the step runs after this function has returned. The page pointer
  // must stay valid until the box has been answered.
  return Closing([page, icon, expect, key](QDialog& d) {
    auto* box = qobject_cast<QMessageBox*>(&d);
    ASSERT_NE(box, nullptr) << "not a message box: " << d.windowTitle().toStdString();
    EXPECT_EQ(box->icon(), icon);
    EXPECT_EQ(box->parentWidget(), page);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_TRUE(box->text().contains(expect)) << box->text().toStdString();
    // Sent through the window system so that a box blocked by some other modal window would not
    // get the key and would stay visible, which the next check reports.
    PressKey(d, key);
    EXPECT_FALSE(d.isVisible()) << "the box did not take the key";
  });
}

struct FieldCase {
  const char* what;
  // Changes the device as the previous row left it; fields not set here carry over.
  std::function<void(DeviceState&)> device;  // the device before the page reads it
  std::function<void(QWidget&)> edit;        // what the operator changes
  std::vector<int32_t> sets;                 // the set requests Update sends, in order
  std::function<void(const DeviceState&)> check;
  const char* refusal = nullptr;  // the warning that refuses the Update, naming the field
  bool asksAddress = false;       // the address question comes first (answered Yes)
};

// Each row changes the device first and then opens a new page, so that the page reads the prepared
// values. Rows share one transmitter and so see what earlier rows stored.
TEST_F(SetupPageTest, TxUpdateSendsOnlyWhatTheOperatorChanged) {
  const DeviceInfo entry = Entry(true, 0);
  // Looked up once, before the rows: two of them give the device another MAC, after which a lookup
  // by the entry's address would fail.
  const size_t sim = SimIndex(entry);
  // Puts back the fields that earlier rows change. Without it the row after bitrate 65535 would
  // start from 65535 and its check for 8000 would fail.
  const auto normal = [](DeviceState& d) {
    d.downscaleHd = 1;
    d.baudrate = 115200;
    d.bitrates = {8000, 4000, 1500};
    d.groupId = 7;
  };
  const auto combo = [](QWidget& p, int id) { return Combo(&p, id)->currentText(); };
  const std::vector<FieldCase> cases = {
      {"nothing changed", normal, [](QWidget&) {}, {}, nullptr},
      {"bitrate 65535 is sent intact",
       normal,
       [](QWidget& p) { Type(p, Tx::kIdFHdBitrate, QStringLiteral("65535")); },
       {257},
       [](const DeviceState& d) { EXPECT_EQ(d.bitrates[0], 65535); }},
      {"bitrate 70000 is refused",
       normal,
       [](QWidget& p) { Type(p, Tx::kIdFHdBitrate, QStringLiteral("70000")); },
       {},
       [](const DeviceState& d) { EXPECT_EQ(d.bitrates[0], 8000); },
       "FHD bitrate \"70000\" must be a number from 0 to 65535"},
      {"bitrate 99999 is refused, SD 65536 too",
       normal,
       [](QWidget& p) {
         Type(p, Tx::kIdHdBitrate, QStringLiteral("99999"));
         Type(p, Tx::kIdSdBitrate, QStringLiteral("65536"));
       },
       {},
       [](const DeviceState& d) {
         // Neither value fits the 16 bits of a bitrate: cut down, 99999 would become 34463 and
         // 65536 would become 0. All three are compared, so a partly applied Update shows as well.
         EXPECT_EQ(d.bitrates, (std::array<uint16_t, 3>{8000, 4000, 1500}));
       },
       "SD bitrate \"65536\" must be a number from 0 to 65535"},
      {"an emptied bitrate is refused",
       normal,
       [](QWidget& p) { Type(p, Tx::kIdSdBitrate, QString()); },
       {},
       nullptr,
       "SD bitrate \"\" must be a number"},
      {"HD downscale 0 shows as other (0) and stays",
       [&](DeviceState& d) {
         normal(d);
         // 0 is none of the list's own modes, so the page shows it as an extra text. The edit of
         // the group makes Update send something, which proves that 0 was left alone and not
         // merely never considered.
         d.downscaleHd = 0;
       },
       [&](QWidget& p) {
         EXPECT_EQ(combo(p, Tx::kIdDownscaleHd), QStringLiteral("other (0)"));
         Type(p, Tx::kIdGroupId, QStringLiteral("12345"));
       },
       {5},
       [](const DeviceState& d) {
         EXPECT_EQ(d.downscaleHd, 0);
         EXPECT_EQ(d.groupId, 12345);
       }},
      {"HD -> SD is mode 2, Full HD -> SD is mode 2",
       normal,
       [](QWidget& p) {
         // The lists are laid out differently: entry 1 of the HD list and entry 2 of the Full HD
         // list both stand for mode 2. Each changed list sends its own 263, hence two.
         Pick(p, Tx::kIdDownscaleHd, 1);
         Pick(p, Tx::kIdDownscaleFullHd, 2);
       },
       {263, 263},
       [](const DeviceState& d) {
         EXPECT_EQ(d.downscaleHd, 2);
         EXPECT_EQ(d.downscaleFullHd, 2);
       }},
      {"baud 14400 shows as other (14400) and stays",
       [&](DeviceState& d) {
         normal(d);
         d.baudrate = 14400;
       },
       [&](QWidget& p) {
         EXPECT_EQ(combo(p, Tx::kIdBaudrate), QStringLiteral("other (14400)"));
         Type(p, Tx::kIdSdBitrate, QStringLiteral("800"));
       },
       {257},
       [](const DeviceState& d) {
         EXPECT_EQ(d.baudrate, 14400u);
         EXPECT_EQ(d.bitrates[2], 800);
       }},
      {"baud 14400 is replaced only when the operator picks a rate",
       [&](DeviceState& d) {
         normal(d);
         d.baudrate = 14400;
       },
       [](QWidget& p) { Pick(p, Tx::kIdBaudrate, 5); },
       {7},
       [](const DeviceState& d) { EXPECT_EQ(d.baudrate, 9600u); }},
      {"DHCP 2 shows as other (2) and stays",
       [&](DeviceState& d) {
         normal(d);
         // A DHCP value that is neither 0 nor 1. The check box has no on or off for it, so its
         // third state and its text carry the number.
         d.oddDhcp = 2;
       },
       [](QWidget& p) {
         auto* dhcp = ui::item<QCheckBox>(&p, Tx::kIdDhcp);
         EXPECT_EQ(dhcp->checkState(), Qt::PartiallyChecked);
         EXPECT_EQ(dhcp->text(), QStringLiteral("other (2)"));
         Pick(p, Tx::kIdStreamingMode, 1);
       },
       {47},
       [](const DeviceState& d) {
         EXPECT_EQ(d.oddDhcp, 2);
         EXPECT_TRUE(d.multicast);
       }},
      {"group 12345 shows whole and stays when another field is sent",
       [&](DeviceState& d) {
         normal(d);
         d.groupId = 12345;
       },
       [](QWidget& p) {
         EXPECT_EQ(Edit(&p, Tx::kIdGroupId)->text(), QStringLiteral("12345"));
         Type(p, Tx::kIdHdBitrate, QStringLiteral("3000"));
       },
       {257},
       [](const DeviceState& d) {
         EXPECT_EQ(d.groupId, 12345);
         EXPECT_EQ(d.bitrates[1], 3000);
       }},
      {"group 65536 is refused",
       normal,
       [](QWidget& p) { Type(p, Tx::kIdGroupId, QStringLiteral("65536")); },
       {},
       [](const DeviceState& d) { EXPECT_EQ(d.groupId, 7); },
       "Group ID \"65536\" must be a number from 0 to 65535"},
      {"output path, group and MAC in the Update order",
       normal,
       [](QWidget& p) {
         // Edited in the reverse of the order sent: MAC, group, path here, but path 261, group 5,
         // MAC 9 on the wire. The order is thus the page's, not the operator's.
         Type(p, Tx::kIdMac, QStringLiteral("00a0b1c2d3e4"));
         Type(p, Tx::kIdGroupId, QStringLiteral("321"));
         Pick(p, Tx::kIdOutputPath, 3);
       },
       {261, 5, 9},
       [](const DeviceState& d) {
         EXPECT_EQ(d.outputPath, 3);
         EXPECT_EQ(d.groupId, 321);
         EXPECT_EQ(d.mac, (MacAddress{0x00, 0xA0, 0xB1, 0xC2, 0xD3, 0xE4}));
       }},
      {"a MAC of ten characters gives 0 for the last byte",
       normal,
       [](QWidget& p) { Type(p, Tx::kIdMac, QStringLiteral("0202030405")); },
       {9},
       [](const DeviceState& d) {
         EXPECT_EQ(d.mac, (MacAddress{0x02, 0x02, 0x03, 0x04, 0x05, 0x00}));
       }},
      {"a name of 32 bytes is sent whole",
       normal,
       [](QWidget& p) { Type(p, Tx::kIdName, QString(16, QChar(0x00E4))); },
       {29},
       [](const DeviceState& d) {
         // U+00E4 takes two bytes in UTF-8, C3 A4, so 16 of them make 32 bytes, the most a device
         // holds. The next row puts an "a" in front and reaches 33.
         std::string name;
         for (int i = 0; i < 16; ++i) name += "\xC3\xA4";
         EXPECT_EQ(d.name, name);
       }},
      {"a name over 32 bytes is refused",
       normal,
       [](QWidget& p) { Type(p, Tx::kIdName, QStringLiteral("a") + QString(16, QChar(0x00E4))); },
       {},
       nullptr,
       "Device Name is 33 bytes long in UTF-8; a device holds at most 32"},
      {"an address octet of 300 is refused",
       normal,
       [](QWidget& p) {
         // Keys go straight to the third octet, because the refusal must quote 300, a number that
         // no byte of an Ipv4 value can hold.
         QLineEdit* octet = ui::item<ui::IpAddressEdit>(&p, Tx::kIdIp)->Field(2);
         octet->setFocus();
         octet->selectAll();
         QTest::keyClicks(octet, QStringLiteral("300"));
       },
       {},
       nullptr,
       "IP: 300 is not a valid entry"},
      {"a new address is asked for first, then sent",
       normal,
       [](QWidget& p) {
         QLineEdit* octet = ui::item<ui::IpAddressEdit>(&p, Tx::kIdGateway)->Field(3);
         octet->setFocus();
         octet->selectAll();
         QTest::keyClicks(octet, QStringLiteral("254"));
       },
       {3},
       [](const DeviceState& d) { EXPECT_EQ(d.gateway[3], 254); },
       nullptr,
       true},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.what);
    // Before Open, since the page takes the device's values when it shows it; a later change would
    // not be in the fields.
    Sim().UpdateDevice(sim, c.device);
    auto page = Open<Tx>(entry);
    ASSERT_NE(page, nullptr);
    c.edit(*page);
    // After the edit and just before the click, so that the reads made on opening are not counted
    // as a re-read.
    Sim().ClearRequests();
    ui::DialogScript script;
    if (c.asksAddress) {
      script.Then(Answer(page.get(), QMessageBox::Question,
                         QStringLiteral("Change the address settings of"), Qt::Key_Return));
    }
    if (c.refusal != nullptr) {
      script.Then(
          Answer(page.get(), QMessageBox::Warning, QString::fromUtf8(c.refusal), Qt::Key_Return));
    }
    QTest::mouseClick(ui::item<QPushButton>(page.get(), Tx::kIdUpdate), Qt::LeftButton);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(script.Unexpected(), 0);
    EXPECT_EQ(Requests(sim, kTxSets), c.sets);
    // Something sent: everything is read again; nothing sent: nothing is read.
    EXPECT_EQ(Requests(sim, {kGetName}).size(), c.sets.empty() ? 0u : 1u);
    if (c.check) c.check(Sim().Device(sim));
  }
}

// The address policy guards the address record and hardware address an Update would send: the
// refusal names the field and the rule, and nothing at all is sent.
TEST_F(SetupPageTest, UpdateRefusesWhatTheAddressPolicyRefuses) {
  const DeviceInfo tx = Entry(true, 0), otherTx = Entry(true, 1), rx = Entry(false, 0);
  const auto mac = [](int id, const char* text) {
    return [=](QWidget& p) { Type(p, id, QString::fromLatin1(text)); };
  };
  // Each octet typed into its field, as the operator does.
  const auto field = [](int id, Ipv4 value) {
    return [=](QWidget& p) {
      for (int i = 0; i < 4; ++i) {
        QLineEdit* octet = ui::item<ui::IpAddressEdit>(&p, id)->Field(i);
        octet->setFocus();
        octet->selectAll();
        QTest::keyClicks(octet, QString::number(value[static_cast<size_t>(i)]));
      }
    };
  };
  // A named string because the row for another device's MAC keeps its c_str() pointer until the
  // edit runs; a temporary would be gone by then.
  const std::string otherMac = MacText(otherTx).toStdString();
  const struct {
    const char* what;
    bool isTx;
    std::function<void(QWidget&)> edit;
    std::string message;
  } cases[] = {
      {"broadcast MAC", true, mac(Tx::kIdMac, "FFFFFFFFFFFF"),
       "MAC address FFFFFFFFFFFF is the broadcast address"},
      {"multicast MAC", true, mac(Tx::kIdMac, "0100AA00BB00"),
       "MAC address 0100AA00BB00 is a multicast address"},
      {"another device's MAC", true, mac(Tx::kIdMac, otherMac.c_str()),
       "MAC address " + otherMac + " is held by another device of the last scan (" +
           FormatIpv4(otherTx.Ip()) + ")"},
      {"address 0.0.0.0", true, field(Tx::kIdIp, {0, 0, 0, 0}),
       "IP address 0.0.0.0 is not a usable host address"},
      {"gateway outside the subnet", true, field(Tx::kIdGateway, {10, 0, 0, 1}),
       "Gateway 10.0.0.1 is outside the subnet 127.0.0.0/8"},
      {"receiver: zero MAC", false, mac(Rx::kIdMac, "000000000000"),
       "MAC address 000000000000 is not a usable hardware address (all zeros)"},
      {"receiver: another device's address", false, field(Rx::kIdIp, otherTx.Ip()),
       "IP address " + FormatIpv4(otherTx.Ip()) + " is held by another device of the last scan (" +
           otherMac + ")"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DeviceInfo& entry = c.isTx ? tx : rx;
    const size_t sim = SimIndex(entry);
    Sim().UpdateDevice(sim, [](DeviceState& d) {  // the factory's address record
      d.ip = d.address;
      d.mask = {255, 0, 0, 0};
      d.gateway = {127, 0, 0, 1};
      d.dhcp = false;
    });
    const DeviceState before = Sim().Device(sim);
    std::unique_ptr<SetupPage> page;
    if (c.isTx) {
      page = Open<Tx>(entry);
    } else {
      page = Open<Rx>(entry);
    }
    ASSERT_NE(page, nullptr);
    c.edit(*page);
    ui::DialogScript script;
    // This refusal comes in the console's own box with a QLabel, not in a QMessageBox as the field
    // warnings do, so Answer cannot serve here.
    script.Then([&](QDialog& box) {
      EXPECT_EQ(box.windowTitle(), QStringLiteral("warning"));
      auto* message = ui::item<QLabel>(&box, OK::kIdMessage);
      ASSERT_NE(message, nullptr) << "not the message box";
      EXPECT_EQ(message->text().toStdString(), c.message);
      ui::ClickButton(box, ui::kIdOk);
    });
    Sim().ClearRequests();
    const int update = c.isTx ? Tx::kIdUpdate : Rx::kIdUpdate;
    QTest::mouseClick(ui::item<QPushButton>(page.get(), update), Qt::LeftButton);
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(Requests(sim, c.isTx ? kTxSets : kRxSets).empty());
    EXPECT_TRUE(Enabled(page.get(), update));
    const DeviceState after = Sim().Device(sim);
    EXPECT_EQ(after.mac, before.mac);
    EXPECT_EQ(after.ip, before.ip);
    EXPECT_EQ(after.gateway, before.gateway);
  }
}

TEST_F(SetupPageTest, RxUpdateSendsOnlyWhatTheOperatorChanged) {
  const DeviceInfo entry = Entry(false, 1);
  const size_t sim = SimIndex(entry);
  const auto combo = [](QWidget& p, int id) { return Combo(&p, id)->currentText(); };
  const std::vector<FieldCase> cases = {
      {"information display 7 and screen mode 5 show as other and stay",
       [](DeviceState& d) {
         d.osdMode = 7;
         d.oddScreenMode = 5;
         d.groupId = 3;
       },
       [&](QWidget& p) {
         EXPECT_EQ(combo(p, Rx::kIdOsdMode), QStringLiteral("other (7)"));
         EXPECT_EQ(combo(p, Rx::kIdScreenMode), QStringLiteral("other (5)"));
         Type(p, Rx::kIdGroupId, QStringLiteral("54321"));
       },
       {5},
       [](const DeviceState& d) {
         EXPECT_EQ(d.osdMode, 7);
         EXPECT_EQ(d.oddScreenMode, 5);
         EXPECT_EQ(d.groupId, 54321);
       }},
      {"screen off is 0, information display On is 1",
       [](DeviceState& d) { d.osdMode = 0; },
       [](QWidget& p) {
         Pick(p, Rx::kIdScreenMode, 1);
         Pick(p, Rx::kIdOsdMode, 1);
       },
       {257, 265},
       [](const DeviceState& d) {
         EXPECT_FALSE(d.screenOn);
         EXPECT_EQ(d.oddScreenMode, -1);
         EXPECT_EQ(d.osdMode, 1);
       }},
      {"group 17ab is refused",
       [](DeviceState& d) { d.groupId = 3; },
       [](QWidget& p) { Type(p, Rx::kIdGroupId, QStringLiteral("17ab")); },
       {},
       [](const DeviceState& d) { EXPECT_EQ(d.groupId, 3); },
       "Group ID \"17ab\" must be a number from 0 to 65535"},
      {"multicast is 1",
       [](DeviceState&) {},
       [](QWidget& p) { Pick(p, Rx::kIdStreamingMode, 1); },
       {47},
       [](const DeviceState& d) { EXPECT_TRUE(d.multicast); }},
      {"a name of 32 bytes is sent whole",
       [](DeviceState&) {},
       [](QWidget& p) { Type(p, Rx::kIdName, QString(16, QChar(0x00E4))); },
       {29},
       [](const DeviceState& d) {
         std::string name;
         for (int i = 0; i < 16; ++i) name += "\xC3\xA4";
         EXPECT_EQ(d.name, name);
       }},
      {"a name over 32 bytes is refused",
       [](DeviceState&) {},
       [](QWidget& p) { Type(p, Rx::kIdName, QStringLiteral("a") + QString(16, QChar(0x00E4))); },
       {},
       nullptr,
       "Device Name is 33 bytes long in UTF-8; a device holds at most 32"},
      {"the name field holds the device's 32 characters, as the Tx one does",
       [](DeviceState&) {},
       [](QWidget& p) {
         Type(p, Rx::kIdName, QString(61, QLatin1Char('x')));
         EXPECT_EQ(Edit(&p, Rx::kIdName)->text(), QString(32, QLatin1Char('x')));
       },
       {29},
       [](const DeviceState& d) { EXPECT_EQ(d.name, std::string(32, 'x')); }},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c.what);
    Sim().UpdateDevice(sim, c.device);
    auto page = Open<Rx>(entry);
    ASSERT_NE(page, nullptr);
    c.edit(*page);
    Sim().ClearRequests();
    ui::DialogScript script;
    if (c.refusal != nullptr) {
      script.Then(
          Answer(page.get(), QMessageBox::Warning, QString::fromUtf8(c.refusal), Qt::Key_Return));
    }
    QTest::mouseClick(ui::item<QPushButton>(page.get(), Rx::kIdUpdate), Qt::LeftButton);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(script.Unexpected(), 0);
    EXPECT_EQ(Requests(sim, kRxSets), c.sets);
    if (c.check) c.check(Sim().Device(sim));
  }
}

// A name whose bytes are not UTF-8 cannot be shown as they are: the page shows a display form,
// and an Update made for another field leaves the device's own bytes alone.
TEST_F(SetupPageTest, ANameThePageCannotShowIsNotRewritten) {
  const DeviceInfo entry = Entry(true, 1);
  const size_t sim = SimIndex(entry);
  // E9 would open a three-byte sequence in UTF-8 but a space follows, and FF never occurs in
  // UTF-8, so neither byte can be decoded.
  const std::string name = "Caf\xE9 \xFF";
  Sim().UpdateDevice(sim, [&](DeviceState& d) { d.name = name; });
  auto page = Open<Tx>(entry);
  ASSERT_NE(page, nullptr);
  Type(*page, Tx::kIdSdBitrate, QStringLiteral("333"));
  Sim().ClearRequests();
  QTest::mouseClick(ui::item<QPushButton>(page.get(), Tx::kIdUpdate), Qt::LeftButton);
  EXPECT_EQ(Requests(sim, kTxSets), std::vector<int32_t>{257});
  EXPECT_EQ(Sim().Device(sim).name, name);
  EXPECT_EQ(Sim().Device(sim).bitrates[2], 333);
}

// A failing set ends the Update: the later settings are not sent, the page reads the device
// again and a warning names the setting that failed and every one not sent.
TEST_F(SetupPageTest, AFailedUpdateNamesWhatWasNotSentAndReadsTheDeviceAgain) {
  const DeviceInfo entry = Entry(true, 1);
  const size_t sim = SimIndex(entry);
  auto page = Open<Tx>(entry);
  ASSERT_NE(page, nullptr);
  const uint16_t group = page->SetupInfo().groupId;
  const QString name = Edit(page.get(), Tx::kIdName)->text();
  Type(*page, Tx::kIdGroupId, QString::number(group + 1));
  Type(*page, Tx::kIdName, QStringLiteral("never sent"));
  Type(*page, Tx::kIdSdBitrate, QStringLiteral("70"));
  devsim::DeviceFaults refuse;
  refuse.replyIdOverride = 0xFFFE;
  Sim().SetFaults(sim, refuse);
  Sim().ClearRequests();
  QString warning;
  ui::DialogScript script;
  script.Then(Closing([&](QDialog& d) {
    auto* box = qobject_cast<QMessageBox*>(&d);
    ASSERT_NE(box, nullptr) << "not a message box: " << d.windowTitle().toStdString();
    EXPECT_EQ(box->icon(), QMessageBox::Warning);
    EXPECT_EQ(box->parentWidget(), page.get());
    warning = box->text();
    // The device answers again before the operator has read the box.
    Sim().SetFaults(sim, {});
    PressKey(d, Qt::Key_Return);
  }));
  QTest::mouseClick(ui::item<QPushButton>(page.get(), Tx::kIdUpdate), Qt::LeftButton);
  Sim().SetFaults(sim, {});
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(Requests(sim, kTxSets), std::vector<int32_t>{5});
  // Read again (with the fault still on: each field keeps what the device reported before).
  EXPECT_EQ(Requests(sim, {kGetName}).size(), 1u);
  EXPECT_TRUE(warning.contains(QStringLiteral("did not confirm Group ID")))
      << warning.toStdString();
  for (const char* field : {"\nGroup ID\n", "\nSD bitrate\n", "\nDevice Name\n"}) {
    EXPECT_TRUE(warning.contains(QString::fromUtf8(field)))
        << field << " in " << warning.toStdString();
  }
  EXPECT_FALSE(warning.contains(QStringLiteral("Streaming Mode")));
  EXPECT_EQ(page->SetupInfo().groupId, group);
  EXPECT_EQ(Edit(page.get(), Tx::kIdGroupId)->text(), QString::number(group));
  EXPECT_EQ(Edit(page.get(), Tx::kIdName)->text(), name);
  EXPECT_TRUE(page->UnsentEdits().isEmpty());
  // (The poll may have seen the fault as a link down meanwhile: the buttons come back with it.)
  EXPECT_TRUE(PumpUntil([&] { return Enabled(page.get(), Tx::kIdUpdate); }));
  // The device took the group but its answer was refused: the warning says the page could not
  // read it back.
  EXPECT_TRUE(warning.contains(QStringLiteral("did not answer every request when it was read")))
      << warning.toStdString();
}

TEST_F(SetupPageTest, RenameWritesBackToTheEntryWithTheSameHardwareAddress) {
  const DeviceInfo entry = Entry(true, 0);
  auto page = Open<Tx>(entry);
  ASSERT_NE(page, nullptr);
  // A later scan put another transmitter at the index the page's copy had.
  DeviceInfo other = Entry(true, 1);
  // The two updates swap entries 0 and 1 from copies, so neither write depends on what the other
  // has replaced.
  DeviceInfo moved = entry;
  IptvUpdateDeviceInfo(1, 0, &other);
  IptvUpdateDeviceInfo(1, 1, &moved);
  Type(*page, Tx::kIdName, QStringLiteral("Stage left"));
  QTest::mouseClick(ui::item<QPushButton>(page.get(), Tx::kIdUpdate), Qt::LeftButton);
  const DeviceArray reg = Registry(1);
  ASSERT_GE(reg.entryCount, 2) << "the registry lost transmitters";
  // The page's copy came from index 0, yet the name must land at index 1, where that hardware
  // address now is. Written by index, it would have renamed the other transmitter, which the next
  // line rules out.
  EXPECT_STREQ(reg.items[1].name, "Stage left");
  EXPECT_EQ(reg.items[0], other);
  EXPECT_EQ(Combo(page.get(), Tx::kIdDeviceCombo)->currentText(), QStringLiteral("Stage left"));
}

// Follows one receiver through link up, a change of state, a failed poll and recovery. The page is
// never told of the changes: they are made in the simulator, so only the poll can bring them to
// the labels.
TEST_F(SetupPageTest, PollShowsTransitionsAndKeepsTheTransmitterAddressWhileTheLinkIsDown) {
  const DeviceInfo entry = Entry(false, 0);
  const size_t sim = SimIndex(entry);
  Sim().UpdateDevice(sim, [](DeviceState& d) {
    d.groupId = 999;  // no simulated transmitter shares it: the stored address is reported
    d.txIp = {10, 1, 2, 3};
    d.lanUp = true;
    d.videoLocked = false;
    d.hdcp = false;
  });
  auto page = Open<Rx>(entry);
  ASSERT_NE(page, nullptr);
  QWidget* p = page.get();
  ASSERT_TRUE(PumpUntil([&] { return Text(p, Rx::kIdLanStatus) == "Link Up"; }));
  EXPECT_EQ(Text(p, Rx::kIdTxIpLabel), QStringLiteral("10.1.2.3"));
  EXPECT_TRUE(Enabled(p, Rx::kIdReboot));
  Sim().UpdateDevice(sim, [](DeviceState& d) {
    d.videoLocked = true;
    d.hdcp = true;
  });
  // One poll reads the lock and the HDCP state one after the other, so the change may reach
  // them in different polls.
  ASSERT_TRUE(PumpUntil(
      [&] { return Text(p, Rx::kIdHdcp) == "On" && Text(p, Rx::kIdVideoLock) == "Lock"; }));

  // Refused replies: a failed poll.
  devsim::DeviceFaults refuse;
  refuse.replyIdOverride = 0xFFFF;
  Sim().SetFaults(sim, refuse);
  ASSERT_TRUE(PumpUntil([&] { return Text(p, Rx::kIdLanStatus) == "Link Down"; }));
  // The device still has lock and HDCP on, but the page cannot know that now and shows the off
  // texts, while the transmitter address keeps its last known value.
  EXPECT_EQ(Text(p, Rx::kIdVideoLock), QStringLiteral("Unlock"));
  EXPECT_EQ(Text(p, Rx::kIdHdcp), QStringLiteral("Off"));
  EXPECT_EQ(Text(p, Rx::kIdTxIpLabel), QStringLiteral("10.1.2.3"));
  for (int id : {Rx::kIdUpdate, Rx::kIdReboot, Rx::kIdFirmwareUpgrade, Rx::kIdFactoryReset}) {
    EXPECT_FALSE(Enabled(p, id)) << id;
  }
  Sim().SetFaults(sim, {});
  // The poll goes on while the link is down, so the buttons come back without a new choice of
  // device.
  ASSERT_TRUE(PumpUntil([&] { return Enabled(p, Rx::kIdUpdate); }));
  EXPECT_EQ(Text(p, Rx::kIdLanStatus), QStringLiteral("Link Up"));
}

TEST_F(SetupPageTest, FastReselectionLeavesOnePollOnTheLastDevice) {
  auto page = Open<Rx>(Entry(false, 0));
  ASSERT_NE(page, nullptr);
  QComboBox* combo = Combo(page.get(), Rx::kIdDeviceCombo);
  ASSERT_NE(combo, nullptr) << "the Rx setup page has no device list";
  ASSERT_GE(combo->count(), 4) << "the re-selections below need four receivers";
  // The choices all come within one pause of the poll, as an operator's do with its 1 s unit:
  // a longer unit, and a pass seen under it, so that the poll sleeps through them.
  page->SetTimeUnit(std::chrono::milliseconds(200));
  const size_t first = SimIndex(Entry(false, 0));
  Sim().ClearRequests();
  ASSERT_TRUE(PumpUntil([&] { return !Requests(first, {kGetLanStatus}).empty(); }));
  for (int round = 0; round < 3; ++round) {
    // Twelve choices, ending on entry 3. Each one must retire the poll of the choice before it,
    // even if that poll is asleep at the moment.
    for (int i = 0; i < 4; ++i) {
      combo->setCurrentIndex(i);
      emit combo->activated(i);
    }
  }
  page->SetTimeUnit(kUnit);
  const size_t last = SimIndex(Entry(false, 3));
  // Once the last device is polled, no poll of an earlier choice follows.
  ASSERT_TRUE(PumpUntil([&] { return !Requests(last, {kGetLanStatus}).empty(); }));
  Sim().ClearRequests();
  // Five passes give a leftover poller, running at the same 5 ms unit, time to ask its own device
  // and show up in the set.
  ASSERT_TRUE(PumpUntil([&] { return Requests(last, {kGetLanStatus}).size() >= 5; }));
  std::set<size_t> polled;
  for (const auto& r : Commands()) {
    if (r.commandId == kGetLanStatus) polled.insert(r.device);
  }
  EXPECT_EQ(polled, std::set<size_t>{last});
  EXPECT_TRUE(page->StatusPollRunning());
  // One poller in all: no earlier choice left one running beside it.
  ASSERT_FALSE(page->ActionRunning());
  EXPECT_EQ(page->WorkersRunning(), 1) << "status pollers running after the re-selections";
  EXPECT_EQ(page->DeviceIndex(), 3);
}

TEST_F(SetupPageTest, RebootCountsDownAndPollsTheAddressConfirmedAtItsStart) {
  const DeviceInfo entry = Entry(true, 0);
  const size_t sim = SimIndex(entry);
  Sim().UpdateDevice(sim, [](DeviceState& d) {
    // The stored address is made the one the simulator answers at, so a poll of the confirmed
    // address can find the device after the reboot.
    d.ip = d.address;
    d.dhcp = false;
  });
  const int reboots = Sim().Device(sim).rebootCount;
  auto page = Open<Tx>(entry);
  ASSERT_NE(page, nullptr);
  QWidget* p = page.get();
  ASSERT_TRUE(PumpUntil([&] { return Enabled(p, Tx::kIdReboot); }));
  {
    ui::DialogScript script;
    script.Then(Answer(p, QMessageBox::Question, QStringLiteral("Reboot "), Qt::Key_Return));
    QTest::mouseClick(ui::item<QPushButton>(p, Tx::kIdReboot), Qt::LeftButton);
    EXPECT_TRUE(script.Finished());
  }
  EXPECT_TRUE(page->ActionRunning());
  // An edit during the countdown is not the address the device comes back at.
  ui::item<ui::IpAddressEdit>(p, Tx::kIdIp)->SetAddress({127, 0, 1, 250});
  // The button itself shows the countdown. It has to be caught before waiting for the action to
  // end, as the plain text returns then.
  ASSERT_TRUE(PumpUntil([&] { return Text(p, Tx::kIdReboot).startsWith("Reboot("); }));
  for (int id : {Tx::kIdUpdate, Tx::kIdReboot, Tx::kIdFirmwareUpgrade, Tx::kIdFactoryReset}) {
    EXPECT_FALSE(Enabled(p, id)) << id;
  }
  ASSERT_TRUE(PumpUntil([&] { return !page->ActionRunning(); }));
  EXPECT_EQ(Text(p, Tx::kIdReboot), QStringLiteral("Reboot"));
  EXPECT_EQ(Sim().Device(sim).rebootCount, reboots + 1);
  // The poll asks the device at its own address (127.0.1.250 is no device) and finds it up.
  Sim().ClearRequests();
  EXPECT_TRUE(PumpUntil([&] { return !Requests(sim, {kGetLanStatus}).empty(); }));
  EXPECT_TRUE(PumpUntil([&] { return Enabled(p, Tx::kIdUpdate); }));
}

TEST_F(SetupPageTest, FactoryResetRereadsTheDeviceOnceItIsBack) {
  const DeviceInfo entry = Entry(false, 2);
  const size_t sim = SimIndex(entry);
  // A name unlike the factory one, so that the factory name in the field can only come from a new
  // read of the device.
  Sim().UpdateDevice(sim, [](DeviceState& d) { d.name = "Before reset"; });
  auto page = Open<Rx>(entry);
  ASSERT_NE(page, nullptr);
  QWidget* p = page.get();
  ASSERT_TRUE(PumpUntil([&] { return Enabled(p, Rx::kIdFactoryReset); }));
  {
    ui::DialogScript script;
    script.Then(
        Answer(p, QMessageBox::Question, QStringLiteral("factory settings"), Qt::Key_Return));
    QTest::mouseClick(ui::item<QPushButton>(p, Rx::kIdFactoryReset), Qt::LeftButton);
    EXPECT_TRUE(script.Finished());
  }
  ASSERT_TRUE(PumpUntil([&] { return Text(p, Rx::kIdFactoryReset).startsWith("Factory Reset("); }));
  ASSERT_TRUE(PumpUntil([&] { return !page->ActionRunning(); }));
  EXPECT_EQ(Text(p, Rx::kIdFactoryReset), QStringLiteral("Factory Reset"));
  const std::string factoryName = Sim().FactoryState(sim).name;
  EXPECT_EQ(Edit(p, Rx::kIdName)->text().toStdString(), factoryName);
  EXPECT_EQ(Text(p, Rx::kIdNameLabel).toStdString(), factoryName);
}

TEST_F(SetupPageTest, FactoryResetOfADeviceThatDoesNotComeBackGivesUp) {
  const DeviceInfo entry = Entry(true, 1);
  const size_t sim = SimIndex(entry);
  auto page = Open<Tx>(entry);
  ASSERT_NE(page, nullptr);
  QWidget* p = page.get();
  ASSERT_TRUE(PumpUntil([&] { return Enabled(p, Tx::kIdFactoryReset); }));
  devsim::DeviceFaults refuse;
  refuse.replyIdOverride = 0xFFFE;
  // Stays in force until the end of the test: the reset is refused and so are later reads of the
  // device, and the action must end by itself instead of waiting on.
  Sim().SetFaults(sim, refuse);
  {
    ui::DialogScript script;
    script.Then(
        Answer(p, QMessageBox::Question, QStringLiteral("factory settings"), Qt::Key_Return));
    QTest::mouseClick(ui::item<QPushButton>(p, Tx::kIdFactoryReset), Qt::LeftButton);
    EXPECT_TRUE(script.Finished());
  }
  ASSERT_TRUE(PumpUntil([&] { return !page->ActionRunning(); }));
  EXPECT_TRUE(log_.Contains("factory reset is failed\n"));
  EXPECT_TRUE(log_.Contains("settings not re-read"));
  // The poll runs again and finds no link.
  EXPECT_TRUE(page->StatusPollRunning());
  EXPECT_TRUE(PumpUntil([&] { return Text(p, Tx::kIdLanStatus) == "Link Down"; }));
  Sim().SetFaults(sim, {});
}

// Reboot and Factory Reset ask first, naming the device; the question takes the operator's
// keys, and "No" (Escape) sends nothing and starts nothing.
TEST_F(SetupPageTest, RebootAndFactoryResetAskFirstAndNoSendsNothing) {
  const DeviceInfo entry = Entry(true, 0);
  const size_t sim = SimIndex(entry);
  Sim().UpdateDevice(sim, [](DeviceState& d) { d.name = "Stage left"; });
  auto page = Open<Tx>(entry);
  ASSERT_NE(page, nullptr);
  QWidget* p = page.get();
  const int reboots = Sim().Device(sim).rebootCount;
  const int resets = Sim().Device(sim).factoryResetCount;
  const QString device =
      QStringLiteral("Stage left (%1)").arg(QString::fromStdString(FormatIpv4(entry.Ip())));
  for (const int button : {Tx::kIdReboot, Tx::kIdFactoryReset}) {
    SCOPED_TRACE(button);
    ASSERT_TRUE(PumpUntil([&] { return Enabled(p, button); }));
    Sim().ClearRequests();
    ui::DialogScript script;
    script.Then(Answer(p, QMessageBox::Question, device, Qt::Key_Escape));
    QTest::mouseClick(ui::item<QPushButton>(p, button), Qt::LeftButton);
    EXPECT_TRUE(script.Finished());
    EXPECT_FALSE(page->ActionRunning());
    // Asked for by number, since neither set list holds 35 or 240 and a check against kTxSets
    // would miss them.
    EXPECT_TRUE(Requests(sim, {35, 240}).empty());
  }
  EXPECT_EQ(Sim().Device(sim).rebootCount, reboots);
  EXPECT_EQ(Sim().Device(sim).factoryResetCount, resets);
  EXPECT_EQ(Sim().Device(sim).name, "Stage left");
  EXPECT_EQ(Text(p, Tx::kIdReboot), QStringLiteral("Reboot"));
}

// Two rounds, first with the poll alone and then with a countdown as well. Each round ends one
// page by reject() and a second one by destruction alone; both must wait for the workers, which
// would otherwise go on using a page that is gone.
TEST_F(SetupPageTest, ClosingWhilePollingOrCountingDownStopsEveryWorker) {
  for (const bool reboot : {false, true}) {
    auto page = Open<Rx>(Entry(false, 0));
    ASSERT_NE(page, nullptr);
    // Ten times the usual unit, so that the countdown is still running when the page is closed.
    page->SetTimeUnit(std::chrono::milliseconds(50));
    ASSERT_TRUE(PumpUntil([&] { return Enabled(page.get(), Rx::kIdReboot); }));
    if (reboot) {
      ui::DialogScript script;
      script.Then([](QDialog& d) { ui::ClickMessageBoxButton(d, QMessageBox::Yes); });
      QTest::mouseClick(ui::item<QPushButton>(page.get(), Rx::kIdReboot), Qt::LeftButton);
      ASSERT_TRUE(page->ActionRunning());
    }
    page->reject();
    EXPECT_FALSE(page->StatusPollRunning());
    EXPECT_FALSE(page->ActionRunning());
    EXPECT_FALSE(page->isVisible());
    page.reset();  // and a page destroyed with its workers running
    page = Open<Rx>(Entry(false, 1));
    ASSERT_NE(page, nullptr);
    if (reboot) {
      ASSERT_TRUE(PumpUntil([&] { return Enabled(page.get(), Rx::kIdReboot); }));
      ui::DialogScript script;
      script.Then([](QDialog& d) { ui::ClickMessageBoxButton(d, QMessageBox::Yes); });
      QTest::mouseClick(ui::item<QPushButton>(page.get(), Rx::kIdReboot), Qt::LeftButton);
    }
    page.reset();
  }
}

TEST_F(SetupPageTest, EnterInAFieldPressesNoButton) {
  const DeviceInfo entry = Entry(true, 0);
  const size_t sim = SimIndex(entry);
  auto page = Open<Tx>(entry);
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return Enabled(page.get(), Tx::kIdUpdate); }));
  QLineEdit* group = Edit(page.get(), Tx::kIdGroupId);
  // A pending change is essential: without one, Update would send nothing and the check would pass
  // even if Return had pressed the button.
  Type(*page, Tx::kIdGroupId, QString::number(page->SetupInfo().groupId + 1));
  group->setFocus();
  Sim().ClearRequests();
  QTest::keyClick(group, Qt::Key_Return);
  // Delivers whatever the key may have queued before the requests are looked at. In a QDialog,
  // Return otherwise presses the default button.
  QApplication::processEvents();
  EXPECT_TRUE(Requests(sim, kTxSets).empty());
  EXPECT_TRUE(page->isVisible());
}

TEST_F(SetupPageTest, DeviceSetupFromTheScanListOpensThatDevice) {
  for (const bool tx : {true, false}) {
    SCOPED_TRACE(tx ? "Tx" : "Rx");
    ui::ReportList& list = List(tx);
    const int row = 1;
    ASSERT_GT(list.GetItemCount(), row) << "the scan list has no row " << row;
    const QString mac = list.GetItemText(row, 3);
    const QString name = list.GetItemText(row, 1);
    // The menu opens modally: choose its first item once it is up (a menu without it is closed,
    // or its loop would wait for ever).
    QTimer::singleShot(0, [] {
      auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
      ASSERT_NE(menu, nullptr) << "no context menu opened";
      auto* setup = menu->findChild<QAction*>(ui::ControlName(kIdmDeviceSetup));
      if (setup == nullptr) menu->close();
      ASSERT_NE(setup, nullptr) << "the context menu has no Device Setup item";
      EXPECT_EQ(setup->text(), QStringLiteral("Device Setup..."));
      menu->setActiveAction(setup);
      QTest::keyClick(menu, Qt::Key_Return);
      if (menu->isVisible()) {
        menu->close();
        ADD_FAILURE() << "Device Setup... did not run";
      }
    });
    const QModelIndex index = list.model()->index(row, 1);
    emit list.customContextMenuRequested(list.visualRect(index).center());
    // The window is open and the menu's caller has returned: nothing waits on it.
    const std::vector<SetupPage*> windows = SetupWindows(&Page());
    ASSERT_EQ(windows.size(), 1u);
    QPointer<SetupPage> page = windows.front();
    EXPECT_TRUE(page->isVisible());
    EXPECT_FALSE(page->isModal());
    EXPECT_EQ(dynamic_cast<Tx*>(page.data()) != nullptr, tx);
    auto* combo = Combo(page, tx ? Tx::kIdDeviceCombo : Rx::kIdDeviceCombo);
    ASSERT_NE(combo, nullptr) << "the setup page has no device list";
    EXPECT_EQ(combo->currentText(), name);
    const DeviceArray registry = Registry(tx ? 1 : 0);
    ASSERT_GE(page->DeviceIndex(), 0) << "the page shows no device";
    ASSERT_LT(page->DeviceIndex(), registry.entryCount);
    EXPECT_EQ(MacText(registry.items[static_cast<size_t>(page->DeviceIndex())]), mac);
    // Closed, it stops its workers and goes.
    page->close();
    EXPECT_FALSE(page->StatusPollRunning());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(page.isNull()) << "a closed setup window was kept";
  }
}

TEST_F(SetupPageTest, NamesShowAsPlainDisplayTextAndTypedControlsAreRefused) {
  const QString r = QStringLiteral("\uFFFD");
  // Looks like markup and also holds three characters that must not be shown: an escape, a bell
  // and U+202E, which reverses the reading direction and takes three bytes, E2 80 AE.
  const std::string hostile = "<img src=x>\x1B[2J\a\xE2\x80\xAE";
  // One U+FFFD for each character, not for each byte, so the three bytes at the end become a
  // single r. The printable "<img src=x>" and "[2J" stay as they are.
  const QString shown = QStringLiteral("<img src=x>") + r + QStringLiteral("[2J") + r + r;
  const auto check = [&]<class P>(const DeviceInfo& entry, const std::set<int32_t>& sets) {
    const size_t sim = SimIndex(entry);
    NameDevice(sim, hostile);
    auto page = Open<P>(entry);
    ASSERT_NE(page, nullptr);
    auto* label = ui::item<QLabel>(page.get(), P::kIdNameLabel);
    ASSERT_NE(label, nullptr) << "no name label";
    EXPECT_EQ(label->text(), shown);
    // In its automatic format a QLabel would take "<img src=x>" for rich text and not print it.
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(Edit(page.get(), P::kIdName)->text(), shown);
    EXPECT_EQ(Combo(page.get(), P::kIdDeviceCombo)->currentText(), shown);

    // Another field changed, the name left as shown: no name goes out, the device keeps its own.
    Type(*page, P::kIdGroupId, QStringLiteral("77"));
    Sim().ClearRequests();
    QTest::mouseClick(ui::item<QPushButton>(page.get(), P::kIdUpdate), Qt::LeftButton);
    const std::vector<int32_t> sent = Requests(sim, sets);
    EXPECT_FALSE(sent.empty());
    // 29 would write the display form back and put U+FFFD where the device has its own bytes.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), 29), 0) << "the name was sent";
    EXPECT_EQ(Sim().Device(sim).name, hostile);
    EXPECT_EQ(Sim().Device(sim).groupId, 77);

    // A typed name with a control character: refused with a warning, nothing at all sent.
    ui::DialogScript script;
    script.Then(Closing([&](QDialog& box) {
      auto* message = qobject_cast<QMessageBox*>(&box);
      ASSERT_NE(message, nullptr) << "not a message box: " << box.windowTitle().toStdString();
      EXPECT_TRUE(message->text().contains(QStringLiteral("Name \"bad") + r +
                                           QStringLiteral("[2J\" holds a control character")))
          << message->text().toStdString();
      EXPECT_EQ(message->textFormat(), Qt::PlainText);
      ui::ClickMessageBoxButton(box, QMessageBox::Ok);
    }));
    // Pasted: keys cannot type an escape character into a field.
    Edit(page.get(), P::kIdName)->setText(QStringLiteral("bad\x1B[2J"));
    // setText() clears the modified flag that typing sets, so it is set by hand to make the text
    // count as the operator's edit.
    Edit(page.get(), P::kIdName)->setModified(true);
    Type(*page, P::kIdGroupId, QStringLiteral("78"));
    Sim().ClearRequests();
    QTest::mouseClick(ui::item<QPushButton>(page.get(), P::kIdUpdate), Qt::LeftButton);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(Requests(sim, sets), std::vector<int32_t>{});
    // 77 from the first Update, not 78: a refused name holds back the valid group change as well.
    EXPECT_EQ(Sim().Device(sim).groupId, 77);
    EXPECT_EQ(Sim().Device(sim).name, hostile);
  };
  check.template operator()<Tx>(Entry(true, 0), kTxSets);
  check.template operator()<Rx>(Entry(false, 0), kRxSets);
}

// The setup page's Update (what it sent, and where it stopped) and its Reboot are entries of the
// activity record, with the device's hardware address and name.
TEST_F(SetupPageTest, UpdateAndRebootAreInTheActivityRecord) {
  ActivityRecord::Console().Open({});
  const auto& entries = ActivityRecord::Console().Log().Entries();
  const DeviceInfo entry = Entry(true, 1);
  const size_t sim = SimIndex(entry);
  auto page = Open<Tx>(entry);
  ASSERT_NE(page, nullptr);
  QWidget* p = page.get();
  const uint16_t group = page->SetupInfo().groupId;
  Type(*page, Tx::kIdGroupId, QString::number(group + 1));
  Type(*page, Tx::kIdName, QStringLiteral("Stage left"));
  devsim::DeviceFaults refuse;
  refuse.replyIdOverride = 0xFFFE;
  Sim().SetFaults(sim, refuse);
  {
    // The page names what was not sent in a warning, and reads the device again.
    ui::DialogScript script;
    script.Then(Answer(p, QMessageBox::Warning, QStringLiteral("Group ID"), Qt::Key_Return));
    QTest::mouseClick(ui::item<QPushButton>(p, Tx::kIdUpdate), Qt::LeftButton);
    EXPECT_TRUE(script.Finished());
  }
  Sim().SetFaults(sim, {});
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].mac, MacText(entry).toStdString());
  EXPECT_EQ(entries[0].device, Utf8ToWide(entry).toStdString());
  EXPECT_EQ(entries[0].what, "Setup Update: channel");
  EXPECT_EQ(entries[0].result, "failed: channel, nothing after it sent");

  // The re-read put the device's values back in the fields: the operator types them again.
  ASSERT_TRUE(PumpUntil([&] { return Enabled(p, Tx::kIdUpdate); }));
  Type(*page, Tx::kIdGroupId, QString::number(group + 1));
  Type(*page, Tx::kIdName, QStringLiteral("Stage left"));
  QTest::mouseClick(ui::item<QPushButton>(p, Tx::kIdUpdate), Qt::LeftButton);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].what, "Setup Update: channel, name");
  EXPECT_EQ(entries[1].result, "sent");

  // The reboot is sent from a worker; its entry is added on the UI thread.
  ASSERT_TRUE(PumpUntil([&] { return Enabled(p, Tx::kIdReboot); }));
  {
    ui::DialogScript script;
    script.Then(Answer(p, QMessageBox::Question, QStringLiteral("Reboot "), Qt::Key_Return));
    QTest::mouseClick(ui::item<QPushButton>(p, Tx::kIdReboot), Qt::LeftButton);
    EXPECT_TRUE(script.Finished());
  }
  ASSERT_TRUE(PumpUntil([&] { return entries.size() == 3; }));
  EXPECT_EQ(entries[2].mac, MacText(entry).toStdString());
  EXPECT_EQ(entries[2].device, "Stage left");
  EXPECT_EQ(entries[2].what, "reboot");
  EXPECT_EQ(entries[2].result, "sent");
  ASSERT_TRUE(PumpUntil([&] { return !page->ActionRunning(); }));
}

// The static address the device reported is where a reboot takes it: the page polls there
// (and shows it), not at the address it was scanned at.
TEST_F(SetupPageTest, RebootOntoANewStaticAddressPollsTheNewAddress) {
  const Ipv4 moved{127, 0, 1, 250};  // no device answers there
  // The polls at the new address go unanswered: each is given up on after a short wait.
  const ScopedReplyTiming shortWait(ShortReplyTiming());
  for (const bool tx : {true, false}) {
    SCOPED_TRACE(tx ? "Tx" : "Rx");
    const DeviceInfo entry = Entry(tx, 2);
    const size_t sim = SimIndex(entry);
    Sim().UpdateDevice(sim, [&](DeviceState& d) {
      d.ip = moved;
      d.dhcp = false;
    });
    std::unique_ptr<SetupPage> page;
    if (tx) {
      page = Open<Tx>(entry);
    } else {
      page = Open<Rx>(entry);
    }
    ASSERT_NE(page, nullptr);
    QWidget* p = page.get();
    const int reboot = tx ? Tx::kIdReboot : Rx::kIdReboot;
    ASSERT_TRUE(PumpUntil([&] { return Enabled(p, reboot); }));
    {
      ui::DialogScript script;
      script.Then(Answer(p, QMessageBox::Question, QStringLiteral("Reboot "), Qt::Key_Return));
      QTest::mouseClick(ui::item<QPushButton>(p, reboot), Qt::LeftButton);
      EXPECT_TRUE(script.Finished());
    }
    ASSERT_TRUE(PumpUntil([&] { return !page->ActionRunning(); }));
    EXPECT_EQ(Text(p, tx ? Tx::kIdIpLabel : Rx::kIdIpLabel), QStringLiteral("127.0.1.250"));
    Sim().ClearRequests();
    ASSERT_TRUE(PumpUntil([&] { return page->StatusPollRunning(); }));
    // Many poll passes of 5 ms: none reaches the device at its old address.
    QTest::qWait(150);
    EXPECT_TRUE(Requests(sim, {kGetLanStatus}).empty());
    EXPECT_EQ(Text(p, tx ? Tx::kIdLanStatus : Rx::kIdLanStatus), QStringLiteral("Link Down"));
    page.reset();
    Sim().UpdateDevice(sim, [](DeviceState& d) { d.ip = d.address; });
  }
}

// Escape, the close box and choosing another device ask before they drop edits no Update has
// sent: No keeps the page and its edits as they were, Yes drops them. Without edits nothing asks.
TEST_F(SetupPageTest, UnsentEditsAreDroppedOnlyWhenTheOperatorSaysSo) {
  enum class Way { kEscape, kCloseBox, kOtherDevice };
  const struct {
    const char* what;
    Way way;
    bool edit;
    Qt::Key answer;  // Return: Yes; Escape: No
  } cases[] = {
      {"Escape, no edits", Way::kEscape, false, Qt::Key_unknown},
      {"Escape, No", Way::kEscape, true, Qt::Key_Escape},
      {"Escape, Yes", Way::kEscape, true, Qt::Key_Return},
      {"close box, no edits", Way::kCloseBox, false, Qt::Key_unknown},
      {"close box, No", Way::kCloseBox, true, Qt::Key_Escape},
      {"close box, Yes", Way::kCloseBox, true, Qt::Key_Return},
      {"another device, no edits", Way::kOtherDevice, false, Qt::Key_unknown},
      {"another device, No", Way::kOtherDevice, true, Qt::Key_Escape},
      {"another device, Yes", Way::kOtherDevice, true, Qt::Key_Return},
  };
  const DeviceInfo entry = Entry(false, 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto page = Open<Rx>(entry);
    ASSERT_NE(page, nullptr);
    const QString group = Edit(page.get(), Rx::kIdGroupId)->text();
    const QString typed = QString::number(group.toInt() + 1);
    if (c.edit) {
      Type(*page, Rx::kIdGroupId, typed);
      Pick(*page, Rx::kIdOsdMode, 2);
      EXPECT_EQ(page->UnsentEdits(), (QStringList{"Group ID", "OSD Information"}));
    }
    ui::DialogScript script;
    if (c.edit) {
      script.Then(Answer(page.get(), QMessageBox::Question,
                         QStringLiteral("Group ID\nOSD Information"), c.answer));
    }
    switch (c.way) {
      case Way::kEscape:
        PressKey(*page, Qt::Key_Escape);
        break;
      case Way::kCloseBox:
        page->close();
        break;
      case Way::kOtherDevice:
        Pick(*page, Rx::kIdDeviceCombo, 1);
        break;
    }
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(script.Unexpected(), 0);
    const bool kept = c.edit && c.answer == Qt::Key_Escape;
    if (kept) {
      EXPECT_TRUE(page->isVisible());
      EXPECT_EQ(page->DeviceIndex(), 0);
      EXPECT_EQ(Combo(page.get(), Rx::kIdDeviceCombo)->currentIndex(), 0);
      EXPECT_EQ(Edit(page.get(), Rx::kIdGroupId)->text(), typed);
      EXPECT_EQ(page->UnsentEdits(), (QStringList{"Group ID", "OSD Information"}));
    } else if (c.way == Way::kOtherDevice) {
      EXPECT_TRUE(page->isVisible());
      EXPECT_EQ(page->DeviceIndex(), 1);
      EXPECT_TRUE(page->UnsentEdits().isEmpty());
    } else {
      EXPECT_FALSE(page->isVisible());
      EXPECT_FALSE(page->StatusPollRunning());
    }
  }
}

// Ticking DHCP disables the address fields and unticking enables them; a device under DHCP
// opens with them disabled.
TEST_F(SetupPageTest, DhcpTickedDisablesTheAddressFields) {
  const auto check = [&]<class P>(const DeviceInfo& entry) {
    const size_t sim = SimIndex(entry);
    Sim().UpdateDevice(sim, [](DeviceState& d) {
      d.dhcp = true;
      d.oddDhcp = -1;
    });
    auto page = Open<P>(entry);
    ASSERT_NE(page, nullptr);
    const auto fieldsEnabled = [&](bool enabled) {
      for (int id : {P::kIdIp, P::kIdNetmask, P::kIdGateway}) {
        EXPECT_EQ(Enabled(page.get(), id), enabled) << id;
      }
    };
    auto* dhcp = ui::item<QCheckBox>(page.get(), P::kIdDhcp);
    ASSERT_NE(dhcp, nullptr);
    EXPECT_TRUE(dhcp->isChecked());
    fieldsEnabled(false);
    QTest::mouseClick(dhcp, Qt::LeftButton, {}, QPoint(4, dhcp->height() / 2));
    EXPECT_FALSE(dhcp->isChecked());
    fieldsEnabled(true);
    QTest::mouseClick(dhcp, Qt::LeftButton, {}, QPoint(4, dhcp->height() / 2));
    EXPECT_TRUE(dhcp->isChecked());
    fieldsEnabled(false);
    // Off, or a value the box cannot show ("other (2)"): the address is the operator's to type.
    for (const int odd : {-1, 2}) {
      Sim().UpdateDevice(sim, [odd](DeviceState& d) {
        d.dhcp = false;
        d.oddDhcp = odd;
      });
      page.reset();
      page = Open<P>(entry);
      ASSERT_NE(page, nullptr);
      fieldsEnabled(true);
    }
    Sim().UpdateDevice(sim, [](DeviceState& d) { d.oddDhcp = -1; });
  };
  check.template operator()<Tx>(Entry(true, 0));
  check.template operator()<Rx>(Entry(false, 0));
}

// Keys and clicks that the window system hands to `window` reach it (Qt drops them for a
// window that a modal one blocks).
bool TakesTypedText(QLineEdit* edit) {
  edit->window()->activateWindow();
  edit->setFocus();
  edit->end(false);
  const QString before = edit->text();
  QTest::keyClick(edit->window()->windowHandle(), Qt::Key_7);
  QApplication::processEvents();
  return edit->text() != before && edit->text().endsWith(QLatin1Char('7'));
}

// Setup windows are ordinary windows of the sheet: several at once, one per device (asking for
// one again raises it), all taking input while the sheet's own modal run goes on and the
// sheet too; closing the sheet asks about their unsent edits and closes them.
TEST_F(SetupPageTest, SetupWindowsOpenSideBySideWhileTheSheetStaysUsable) {
  const DeviceInfo tx = Entry(true, 0), rx = Entry(false, 1), rx2 = Entry(false, 2);
  CMyPropertySheet sheet(QStringLiteral("Sheet"));
  sheet.AddPage(&Page());
  std::vector<QPointer<SetupPage>> opened;
  ui::DialogScript script;
  script.Then([&](QDialog& d) {
    ASSERT_EQ(&d, &sheet);
    for (const auto& [isTx, entry] :
         {std::pair{true, tx}, std::pair{false, rx}, std::pair{false, rx2}}) {
      opened.emplace_back(OpenDeviceSetup(&Page(), isTx, entry.Mac()));
      ASSERT_NE(opened.back(), nullptr);
      opened.back()->SetTimeUnit(kUnit);
    }
    // The same device again: its window comes up, no second one.
    EXPECT_EQ(OpenDeviceSetup(&Page(), false, rx.Mac()), opened[1].data());
    EXPECT_EQ(SetupWindows(&Page()).size(), 3u);
    for (const auto& page : opened) {
      EXPECT_TRUE(page->isVisible());
      EXPECT_FALSE(page->isModal());
      EXPECT_TRUE(page->isWindow());
    }
    EXPECT_EQ(opened[1]->ShownDevice(), rx.Mac());
    EXPECT_EQ(opened[2]->ShownDevice(), rx2.Mac());
    EXPECT_EQ(QApplication::activeModalWidget(), &sheet);
    // Each window and the sheet take what is typed into them.
    EXPECT_TRUE(TakesTypedText(Edit(opened[0], Tx::kIdGroupId)));
    EXPECT_TRUE(TakesTypedText(Edit(opened[2], Rx::kIdGroupId)));
    EXPECT_TRUE(TakesTypedText(Edit(&Page(), CLumetraDlg::kIdScanTime)));
    EXPECT_TRUE(TakesTypedText(Edit(opened[1], Rx::kIdGroupId)));
    // Escape on the sheet closes nothing (only its close box does), so it asks nothing.
    const int asked = script.Opened();
    sheet.activateWindow();
    PressKey(sheet, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(script.Opened(), asked) << "a question for an Escape that closes nothing";
    EXPECT_TRUE(sheet.isVisible());
    for (const auto& page : opened) EXPECT_TRUE(page->isVisible());
    // The sheet's close asks about the edits; No keeps everything open.
    sheet.close();
    EXPECT_TRUE(sheet.isVisible());
    for (const auto& page : opened) EXPECT_TRUE(page->isVisible());
    sheet.close();
  });
  const auto question = [&](Qt::Key key) {
    return Closing([&, key](QDialog& box) {
      auto* message = qobject_cast<QMessageBox*>(&box);
      ASSERT_NE(message, nullptr) << "not a message box: " << box.windowTitle().toStdString();
      EXPECT_EQ(message->parentWidget(), &sheet);
      // Each window with unsent edits is named, with its device.
      for (const auto& page : opened) {
        ASSERT_FALSE(page.isNull());
        EXPECT_TRUE(page->windowTitle().contains(QStringLiteral(" Setup Page - ")));
        EXPECT_TRUE(message->text().contains(page->windowTitle())) << message->text().toStdString();
      }
      PressKey(box, key);
    });
  };
  script.Then(question(Qt::Key_Escape)).Then(question(Qt::Key_Return));
  sheet.DoModal();
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(script.Unexpected(), 0);
  EXPECT_FALSE(sheet.isVisible());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(opened.size(), 3u);
  for (const auto& page : opened) EXPECT_TRUE(page.isNull()) << "a setup window outlived the sheet";
}

// A scan of the sheet runs alone on the link: while it runs a setup window sends nothing (it
// says so) and its poll waits.
TEST_F(SetupPageTest, NothingIsSentWhileTheSheetScans) {
  const DeviceInfo entry = Entry(false, 0);
  const size_t sim = SimIndex(entry);
  auto page = Open<Rx>(entry);
  ASSERT_NE(page, nullptr);
  const uint16_t group = page->SetupInfo().groupId;
  Type(*page, Rx::kIdGroupId, QString::number(group + 1));
  ASSERT_TRUE(DeviceActivity::Console().TryBeginScan());
  // The poll's pass under way may still finish.
  QTest::qWait(30);
  Sim().ClearRequests();
  for (const int button : {Rx::kIdUpdate, Rx::kIdReboot}) {
    ui::DialogScript script;
    script.Then(Answer(page.get(), QMessageBox::Information, QStringLiteral("A scan is running"),
                       Qt::Key_Return));
    QTest::mouseClick(ui::item<QPushButton>(page.get(), button), Qt::LeftButton);
    EXPECT_TRUE(script.Finished()) << button;
  }
  {
    ui::DialogScript script;
    script.Then(Answer(page.get(), QMessageBox::Information, QStringLiteral("A scan is running"),
                       Qt::Key_Return));
    Pick(*page, Rx::kIdDeviceCombo, 1);
    EXPECT_TRUE(script.Finished());
  }
  EXPECT_EQ(page->DeviceIndex(), 0);
  EXPECT_EQ(Combo(page.get(), Rx::kIdDeviceCombo)->currentIndex(), 0);
  QTest::qWait(100);
  EXPECT_TRUE(Requests(sim, {kGetLanStatus, kGetName}).empty());
  EXPECT_TRUE(Requests(sim, kRxSets).empty());
  EXPECT_FALSE(page->ActionRunning());
  DeviceActivity::Console().EndScan();
  EXPECT_TRUE(PumpUntil([&] { return !Requests(sim, {kGetLanStatus}).empty(); }));
  // The edit is still there, to be sent once the scan is over.
  EXPECT_EQ(page->UnsentEdits(), QStringList{"Group ID"});
}

}  // namespace
}  // namespace lumetra::testing
