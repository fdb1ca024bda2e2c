// Device names that would be markup, terminal controls or bidirectional overrides on the scan
// page: shown as display text and plain text (tooltips included), escaped in the log, left
// alone by Update; typed names with control characters refused by the Change Name dialog.
#include <QHelpEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QToolTip>

#include "console/change_name_dialog.h"
#include "console/device_text.h"
#include "protocol/broadcast_commands.h"
#include "scan_page_fixture.h"
#include "ui/dialog_script.h"
#include "ui/gui_test_support.h"

namespace lumetra::testing {
namespace {

const QString kR = QStringLiteral("\uFFFD");

struct Named {
  bool tx;
  std::string bytes;  // the device's name
  QString shown;      // what the list shows
};

class DeviceTextPageTest : public ScanPageTest {
 protected:
  // Transmitter 0 and receiver 0 of the simulator get hostile names; the page scans.
  void SetUp() override {
    ScanPageTest::SetUp();
    named_ = {
        {true, "\x1B[2J\x1B]0;t\x07<img src=x>",
         kR + QStringLiteral("[2J") + kR + QStringLiteral("]0;t") + kR +
             QStringLiteral("<img src=x>")},
        {false, "Row\r\nSplit\b\xE2\x80\xAE\xFF",
         QStringLiteral("Row") + kR + kR + QStringLiteral("Split") + kR + kR + kR},
    };
    NameDevice(0, named_[0].bytes);
    NameDevice(kTx, named_[1].bytes);
    NewPage();
    Scan();
  }
  static size_t SimOf(const Named& n) { return n.tx ? 0 : size_t{kTx}; }
  // The list row of a named device; -1 (the failure said) when it is not listed.
  int RowOf(const Named& n) {
    const ui::ReportList& list = List(n.tx);
    DeviceInfo info{};
    const MacAddress mac = Sim().Device(SimOf(n)).mac;
    std::copy(mac.begin(), mac.end(), info.macAddress);
    for (int r = 0; r < list.GetItemCount(); ++r) {
      if (list.GetItemText(r, 3) == MacText(info)) return r;
    }
    ADD_FAILURE() << "the list does not show " << MacText(info).toStdString();
    return -1;
  }

  std::vector<Named> named_;
};

TEST_F(DeviceTextPageTest, ListsShowDisplayTextTooltipsShowItPlainAndTheLogEscapesIt) {
  for (const Named& n : named_) {
    const int row = RowOf(n);
    ASSERT_GE(row, 0);
    ui::ReportList& list = List(n.tx);
    EXPECT_EQ(list.GetItemText(row, 1), n.shown);

    // Cut off by a narrow column, the name shows whole in a tooltip, as text.
    list.setColumnWidth(1, 20);
    const QRect cell = list.visualRect(list.model()->index(row, 1));
    QHelpEvent help(QEvent::ToolTip, cell.center(), list.viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(list.viewport(), &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(AsToolTipShows(QToolTip::text()), n.shown);
    QToolTip::hideText();
  }
  // The scan's log lines carry the names' bytes escaped: no raw control reaches the log.
  const std::string log = log_.Text();
  EXPECT_NE(log.find("name:\\x1B[2J\\x1B]0;t\\x07<img src=x> \n"), std::string::npos) << log;
  EXPECT_NE(log.find("name:Row\\x0D\\x0ASplit\\x08\\xE2\\x80\\xAE\\xFF \n"), std::string::npos)
      << log;
  for (const char c : {'\x1B', '\x07', '\r', '\b'}) {
    EXPECT_EQ(log.find(c), std::string::npos) << "raw byte " << int(c);
  }
}

TEST_F(DeviceTextPageTest, TypedNamesWithControlsAreRefusedAndUpdateLeavesShownNamesAlone) {
  const Named& rx = named_[1];
  const int row = RowOf(rx);
  ASSERT_GE(row, 0);
  struct Typed {
    QString text;
    QString refusal;
  };
  const Typed refused[] = {
      {QStringLiteral("a\x1B[2J"),
       QStringLiteral("Name \"a") + kR + QStringLiteral("[2J\" holds a control character")},
      {QStringLiteral("two\nlines"),
       QStringLiteral("Name \"two") + kR + QStringLiteral("lines\" holds a control character")},
      {QStringLiteral("nul") + QChar(u'\0') + QStringLiteral("cut"),
       QStringLiteral("Name \"nul") + kR + QStringLiteral("cut\" holds a NUL character")},
      {QStringLiteral("r\u202El"),
       QStringLiteral("Name \"r") + kR +
           QStringLiteral("l\" holds a bidirectional control character")},
  };
  const QString accepted = QStringLiteral("<b>Hall</b> \u05E9\u05DC\u05D5\u05DD");

  ui::DialogScript script;
  std::vector<bool> stayedOpen;
  script.Then(Closing([&](QDialog& d) {
    auto* edit = ui::item<QLineEdit>(&d, IPTV_CHANGE_NAME::kIdName);
    ASSERT_NE(edit, nullptr) << "not the name dialog: " << d.windowTitle().toStdString();
    EXPECT_EQ(edit->text(), rx.shown);
    for (const Typed& t : refused) {
      edit->setText(t.text);
      ui::ClickButton(d, ui::kIdOk);  // the warning takes the next step
      stayedOpen.push_back(d.isVisible());
    }
    edit->setText(accepted);
    ui::ClickButton(d, ui::kIdOk);
  }));
  for (const Typed& t : refused) {
    script.Then(Closing([&t](QDialog& box) {
      auto* message = qobject_cast<QMessageBox*>(&box);
      ASSERT_NE(message, nullptr) << "not a message box: " << box.windowTitle().toStdString();
      EXPECT_EQ(message->text(), t.refusal);
      EXPECT_EQ(message->textFormat(), Qt::PlainText);
      ui::ClickMessageBoxButton(box, QMessageBox::Ok);
    }));
  }
  DoubleClickCell(false, row, 1);
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(script.Unexpected(), 0);
  EXPECT_EQ(stayedOpen, std::vector<bool>(std::size(refused), true));
  EXPECT_EQ(List(false).GetItemText(row, 1), accepted);

  // Update sends the typed name; the transmitter's name, shown with replacements and not
  // edited, is not sent: the device keeps its own bytes.
  Sim().ClearRequests();
  Button(CLumetraDlg::kIdUpdate)->click();
  EXPECT_EQ(Sim().Device(SimOf(rx)).name, accepted.toStdString());
  EXPECT_EQ(RequestsTo(SimOf(named_[0]), kCmdBroadcastSetDeviceName).size(), 0u);
  EXPECT_EQ(Sim().Device(SimOf(named_[0])).name, named_[0].bytes);
}

}  // namespace
}  // namespace lumetra::testing
