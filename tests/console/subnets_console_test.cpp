// The console's Subnets dialog and its file, and the scan page finding devices behind a router:
// the test's main thread (the page's UI thread, whose link sockets and scan workers follow it)
// moves into a console namespace; simulated devices serve in a device namespace behind a router
// namespace.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <unistd.h>

#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "console/scan_page.h"
#include "console/setup_ip_dialog.h"
#include "console/subnet_file.h"
#include "console/subnets_dialog.h"
#include "devsim/simulator.h"
#include "discovery/registry.h"
#include "link/link.h"
#include "link/log.h"
#include "startup/link_startup.h"
#include "support/process_reset.h"
#include "support/routed_network.h"
#include "support/temp_folder.h"
#include "ui/controls.h"
#include "ui/dialog_script.h"
#include "ui/gui_test_support.h"
#include "ui/ip_address_edit.h"
#include "ui/report_list.h"

namespace lumetra {
namespace {

using ui::ClickButton;
using ui::DialogScript;
using ui::item;

// Goes from pure functions to the disk: the path worked out from an environment lookup, the text
// form read back, bad lines refused, then a real write and read.
TEST(SubnetFile, ItsPlaceAndTextAreReadBackAndBadLinesRefused) {
  const std::map<std::string, std::string> env = {{"XDG_CONFIG_HOME", "/x/config"},
                                                  {"HOME", "/home/op"}};
  // Stands in for the process environment, so the test does not depend on the real one. An unset
  // name gives null, as getenv does, and the returned pointers stay good because env outlives the
  // calls.
  const auto lookup = [&](const char* n) -> const char* {
    const auto it = env.find(n);
    return it == env.end() ? nullptr : it->second.c_str();
  };
  EXPECT_EQ(SubnetFilePathFrom(lookup), "/x/config/lumetra/subnets.conf");
  // With "rel" for XDG_CONFIG_HOME the path falls back to .config under HOME.
  EXPECT_EQ(SubnetFilePathFrom([](const char* n) -> const char* {
              return std::string(n) == "HOME"
                         ? "/home/op"
                         : (std::string(n) == "XDG_CONFIG_HOME" ? "rel" : nullptr);
            }),
            "/home/op/.config/lumetra/subnets.conf")
      << "a relative XDG_CONFIG_HOME is ignored";

  // Two ranges of different widths, the numerically larger one first, so the comparison of the
  // lists below also shows that their order is kept.
  const SubnetSettings s{
      {*ParseSubnet("10.78.0.0/20", nullptr), *ParseSubnet("10.9.1.0/24", nullptr)}, 2500};
  std::string error;
  const auto back = ParseSubnetFile(SubnetFileText(s), &error);
  ASSERT_TRUE(back.has_value()) << error;
  EXPECT_EQ(back->ranges, s.ranges);
  EXPECT_EQ(back->queryRate, 2500);

  const struct {
    const char* text;
    const char* mentions;
  } bad[] = {
      {"subnet 10.0.0.0/8\n", "line 1: \"10.0.0.0/8\" is wider than /16"},
      {"# ok\n\nsubnets 10.1.0.0/24\n", "line 3"},
      {"rate 3\n", "line 1"},
      {"subnet\n", "line 1"},
  };
  for (const auto& b : bad) {
    EXPECT_FALSE(ParseSubnetFile(b.text, &error)) << b.text;
    EXPECT_NE(error.find(b.mentions), std::string::npos) << error;
  }

  // Neither "deep" nor "lumetra" exists yet, so the write has to make both folders. Before it,
  // reading the missing file must give settings without ranges rather than a failure, which is why
  // the result is used directly.
  testing::TempFolder folder;
  const std::filesystem::path file = folder.path() + "/deep/lumetra/subnets.conf";
  EXPECT_TRUE(ReadSubnetFile(file, &error)->ranges.empty()) << "no file: no range";
  ASSERT_TRUE(WriteSubnetFile(file, s, &error)) << error;
  EXPECT_EQ(ReadSubnetFile(file, &error)->ranges, s.ranges);
  // The temporary file the write went through is gone.
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(file.parent_path())) {
    left.push_back(e.path().filename().string());
  }
  EXPECT_EQ(left, std::vector<std::string>{"subnets.conf"});
}

// The settings in force are shared by the whole process, so they are emptied before and after each
// test; otherwise one test's ranges would show up in the next one's dialog.
class SubnetsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override { SetSubnetSettings({}); }
  void TearDown() override { SetSubnetSettings({}); }
  testing::TempFolder folder_;
  // Built from folder_, so it must stay declared after it: members are initialised in the order of
  // declaration. The lumetra folder itself is not there when a test starts.
  std::filesystem::path file_ = folder_.path() + "/lumetra/subnets.conf";
};

TEST_F(SubnetsDialogTest, OkPutsTheTypedRangesInForceAndKeepsThemInTheFile) {
  // Settings other than the ones typed later, so the test can tell what the dialog was filled with
  // from what it puts in force.
  SetSubnetSettings({{*ParseSubnet("10.5.0.0/24", nullptr)}, 800});
  SubnetsDialog dialog;
  dialog.setFile(file_);
  DialogScript script;
  // The step is queued before DoModal, which does not return until the dialog closes; the step
  // then runs while the dialog is open and has to close it.
  script.Then([](QDialog& d) {
    EXPECT_EQ(d.windowTitle(), QStringLiteral("Subnets"));
    auto* ranges = item<QPlainTextEdit>(&d, SubnetsDialog::kIdRanges);
    auto* rate = item<QLineEdit>(&d, SubnetsDialog::kIdRate);
    ASSERT_NE(ranges, nullptr);
    ASSERT_NE(rate, nullptr);
    EXPECT_EQ(ranges->toPlainText(), QStringLiteral("10.5.0.0/24\n")) << "the list in force";
    EXPECT_EQ(rate->text(), QStringLiteral("800"));
    // Typed as an operator types: keys into the boxes.
    ranges->selectAll();
    QTest::keyClicks(ranges, QStringLiteral("10.78.0.0/20"));
    // The second Return leaves an empty line. With it, the leading space and the spaced comma
    // below, the text must still give three ranges in the order typed.
    QTest::keyClick(ranges, Qt::Key_Return);
    QTest::keyClick(ranges, Qt::Key_Return);
    QTest::keyClicks(ranges, QStringLiteral(" 192.168.40.0/24 , 10.6.0.0/16"));
    // Selecting the old text first makes the keys replace 800 instead of adding to it. The x is
    // dropped on the way in, so 12x000 becomes 12000.
    rate->selectAll();
    QTest::keyClicks(rate, QStringLiteral("12x000"));
    EXPECT_EQ(rate->text(), QStringLiteral("12000")) << "digits only";
    ClickButton(d, ui::kIdOk);
  });
  EXPECT_EQ(dialog.DoModal(), ui::kIdOk);
  EXPECT_TRUE(script.Finished());
  const SubnetSettings now = ActiveSubnetSettings();
  EXPECT_EQ(FormatSubnetList(now.ranges), "10.78.0.0/20,192.168.40.0/24,10.6.0.0/16");
  EXPECT_EQ(now.queryRate, 12000);
  std::string error;
  // Reads the file itself, since the settings in memory would look right even if nothing had been
  // written.
  const auto kept = ReadSubnetFile(file_, &error);
  ASSERT_TRUE(kept.has_value()) << error;
  EXPECT_EQ(kept->ranges, now.ranges);
  EXPECT_EQ(kept->queryRate, 12000);
}

TEST_F(SubnetsDialogTest, ABadLineIsNamedAndTheDialogStaysOpen) {
  const struct {
    QString ranges, rate, mentions;
  } cases[] = {
      {QStringLiteral("10.78.0.0/20\n10.0.0.0/8"), QStringLiteral("10000"),
       QStringLiteral("Line 2: \"10.0.0.0/8\" is wider than /16")},
      {QStringLiteral("10.78.0.1/20"), QStringLiteral("10000"), QStringLiteral("host bits")},
      {QStringLiteral("10.78.0.0/20"), QStringLiteral("5"), QStringLiteral("Queries per second")},
      {QStringLiteral("10.78.0.0/20"), QString(), QStringLiteral("Queries per second")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mentions.toStdString());
    SubnetsDialog dialog;
    dialog.setFile(file_);
    DialogScript script;
    QString warning;
    // The two steps nest. The OK click in the first does not return until the second has read and
    // closed the warning; then the first goes on, finds the dialog still visible and cancels it.
    script
        .Then([&](QDialog& d) {
          item<QPlainTextEdit>(&d, SubnetsDialog::kIdRanges)->setPlainText(c.ranges);
          item<QLineEdit>(&d, SubnetsDialog::kIdRate)->setText(c.rate);
          ClickButton(d, ui::kIdOk);  // the warning opens inside this click
          EXPECT_TRUE(d.isVisible()) << "still open after the warning";
          ClickButton(d, ui::kIdCancel);
        })
        .Then([&](QDialog& box) {
          warning = static_cast<QMessageBox&>(box).text();
          ui::ClickMessageBoxButton(box, QMessageBox::Ok);
        });
    // The cancel code proves that the earlier OK did not end the dialog.
    EXPECT_EQ(dialog.DoModal(), ui::kIdCancel);
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(warning.contains(c.mentions)) << warning.toStdString();
    EXPECT_TRUE(ActiveSubnetSettings().ranges.empty()) << "nothing put in force";
    EXPECT_FALSE(std::filesystem::exists(file_)) << "nothing written";
  }
}

// A file that cannot be written (its folder is a plain file) is said; the ranges still hold for
// this run and the dialog closes.
TEST_F(SubnetsDialogTest, AFileThatCannotBeWrittenIsSaidAndTheRangesStillHold) {
  // The file's parent folder is now the name of a plain file, so no folder can be made there.
  // Unlike removed write permission, this also stops a test run as root.
  const std::filesystem::path blocker = folder_.path() + "/lumetra";
  std::ofstream(blocker) << "not a folder\n";
  SubnetsDialog dialog;
  dialog.setFile(file_);
  DialogScript script;
  QString warning;
  script
      .Then([&](QDialog& d) {
        item<QPlainTextEdit>(&d, SubnetsDialog::kIdRanges)->setPlainText("10.78.0.0/20");
        ClickButton(d, ui::kIdOk);  // the warning opens inside this click
      })
      .Then([&](QDialog& box) {
        warning = static_cast<QMessageBox&>(box).text();
        ui::ClickMessageBoxButton(box, QMessageBox::Ok);
      });
  // Unlike a bad line, a failed write still ends the dialog with OK.
  EXPECT_EQ(dialog.DoModal(), ui::kIdOk);
  EXPECT_TRUE(script.Finished());
  EXPECT_TRUE(warning.contains(QStringLiteral("could not be kept"))) << warning.toStdString();
  EXPECT_TRUE(warning.contains(QString::fromStdString(blocker.string()))) << warning.toStdString();
  EXPECT_EQ(FormatSubnetList(ActiveSubnetSettings().ranges), "10.78.0.0/20");
}

TEST_F(SubnetsDialogTest, TheScanPageOpensItBesideStartScan) {
  CLumetraDlg page;
  page.EnsureCreated();
  page.show();
  auto* button = item<QPushButton>(&page, CLumetraDlg::kIdSubnets);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text(), QStringLiteral("Subnets..."));
  EXPECT_TRUE(button->isVisible());
  auto* start = item<QPushButton>(&page, CLumetraDlg::kIdStartScan);
  // No overlap but the same left edge: the two buttons stand one above the other.
  EXPECT_FALSE(button->geometry().intersects(start->geometry()));
  EXPECT_EQ(button->geometry().left(), start->geometry().left());
  DialogScript script;
  QString title;
  script.Then([&](QDialog& d) {
    title = d.windowTitle();
    ClickButton(d, ui::kIdCancel);
  });
  button->click();
  EXPECT_TRUE(script.Finished());
  EXPECT_EQ(title, QStringLiteral("Subnets"));
}

// The page's own scan, its UI thread in the console's namespace.
TEST(ScanPageBehindARouter, ListsRoutedDevicesOnlyWithTheirRangeAndSetupIpReadsThem) {
  std::string why;
  // Creating the namespaces needs rights that not every machine grants, so a failure here skips
  // the test instead of failing it.
  const auto net = testing::RoutedNetwork::Create(*ParseSubnet("10.78.0.0/24", nullptr), &why);
  if (!net) GTEST_SKIP() << "no routed network namespaces: " << why;
  devsim::SimulatorConfig config;
  config.txCount = 2;
  config.rxCount = 3;
  config.firstIp = {10, 78, 0, 1};
  config.log = [](std::string_view) {};
  std::unique_ptr<devsim::Simulator> sim;
  // A socket stays in the network namespace it was created in, so the simulator has to be started
  // from inside the devices' one.
  net->InDevices([&] { sim = devsim::Simulator::Start(config, &why); });
  ASSERT_NE(sim, nullptr) << why;

  // The main thread goes into the console's namespace and comes back at the end.
  const int home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(home, 0);
  int console = -1;
  // thread-self names the calling thread, so the open must run on a thread already in the
  // console's namespace. The descriptor is shared by all threads of the process and can be used
  // here.
  net->InConsoleThread([&] { console = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC); });
  ASSERT_GE(console, 0);
  // setns moves just the calling thread, and threads started later inherit its namespace. So this
  // comes before the link is started and the page is made.
  ASSERT_EQ(::setns(console, CLONE_NEWNET), 0);
  ::close(console);
  SetQuietDumps(true);
  ResetProcessStateForTests();
  IptvCreateDeviceInfoDb();
  StartLinkWithAddress(testing::kRoutedConsoleIp, testing::kRoutedConsoleMask);

  // Runs one scan and returns the transmitter and receiver row counts. It waits for the start
  // button to be enabled again and for the last worker to end before it counts.
  const auto scan = [&](CLumetraDlg& page) {
    item<QLineEdit>(&page, CLumetraDlg::kIdScanTime)->setText(QStringLiteral("0"));
    auto* start = item<QPushButton>(&page, CLumetraDlg::kIdStartScan);
    start->click();
    EXPECT_TRUE(
        testing::PumpUntil([&] { return start->isEnabled() && page.ScanWorkersRunning() == 0; }));
    return std::pair{item<ui::ReportList>(&page, CLumetraDlg::kIdTxList)->GetItemCount(),
                     item<ui::ReportList>(&page, CLumetraDlg::kIdRxList)->GetItemCount()};
  };
  {
    CLumetraDlg page;
    page.EnsureCreated();
    page.show();
    page.OnSetActive();
    // This empty result is the baseline: the devices listed later can be put down to the range
    // alone.
    EXPECT_EQ(scan(page), (std::pair{0, 0})) << "the broadcast does not cross the router";

    // The range typed into the dialog the page opens.
    testing::TempFolder folder;
    DialogScript script;
    script.Then([&](QDialog& d) {
      // Set before OK is clicked, so the ranges are written to the temporary folder and not to the
      // operator's own file.
      static_cast<SubnetsDialog&>(d).setFile(folder.path() + "/subnets.conf");
      item<QPlainTextEdit>(&d, SubnetsDialog::kIdRanges)->setPlainText("10.78.0.0/24");
      ClickButton(d, ui::kIdOk);
    });
    item<QPushButton>(&page, CLumetraDlg::kIdSubnets)->click();
    EXPECT_TRUE(script.Finished());
    // The counts of the simulator's configuration, 2 transmitters and 3 receivers.
    EXPECT_EQ(scan(page), (std::pair{2, 3}));
    for (const int list : {CLumetraDlg::kIdTxList, CLumetraDlg::kIdRxList}) {
      ui::ReportList& rows = *item<ui::ReportList>(&page, list);
      for (int r = 0; r < rows.GetItemCount(); ++r) {
        EXPECT_EQ(rows.GetItemText(r, DeviceListPane::kSubnetColumn), QStringLiteral("remote"))
            << "row " << r;
      }
      EXPECT_GT(rows.columnWidth(DeviceListPane::kSubnetColumn), 0) << "the mark is shown";
    }

    // Setup IP reads the first transmitter's address record through the router.
    DialogScript setup;
    Ipv4 shown{};
    setup.Then([&](QDialog& d) {
      shown = item<ui::IpAddressEdit>(&d, IPTV_SETUP_IP::kIdIp)->Address();
      d.reject();
    });
    item<QPushButton>(&page, CLumetraDlg::kIdTxSetup)->click();
    EXPECT_TRUE(setup.Finished());
    const auto device = sim->FindByIp(shown);
    ASSERT_TRUE(device.has_value()) << FormatIpv4(shown);
    EXPECT_EQ(sim->Device(*device).kind, kKindTx);
  }
  // The page is gone by now, its block having ended. The state is reset while the thread is still
  // in the console's namespace, then the thread goes home, so that later tests in this process do
  // not run behind the router.
  ResetProcessStateForTests();
  ASSERT_EQ(::setns(home, CLONE_NEWNET), 0);
  ::close(home);
  sim.reset();
}

}  // namespace
}  // namespace lumetra
