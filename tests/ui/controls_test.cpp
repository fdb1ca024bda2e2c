/*
 * Drives the address edit, the report list, the plain tooltips and the application icon through
 * their own calls and through the Qt events a user would cause. Tests that type first show a
 * window and wait until it is active, because the keys go to whichever widget has the focus. The
 * list tests each start from a new list of three rows and four columns, and check the model's rows
 * apart from the order the view shows them in. Signal spies are made after the set-up, so they
 * count only what the test itself causes. The clipboard is shared by the whole application, so a
 * paste case sets it right before it pastes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <optional>
#include <string>

#include "ui/app_icon.h"
#include "ui/controls.h"
#include "ui/gui_test_support.h"
#include "ui/ip_address_edit.h"
#include "ui/plain_text.h"
#include "ui/report_list.h"
#include "ui/svg_pixmap.h"

namespace lumetra::ui {
namespace {

TEST(IpAddressEditTest, HoldsFourBytesAndABlankState) {
  IpAddressEdit ip;
  EXPECT_TRUE(ip.IsBlank());
  // Starts with nines, so the zeros checked below can only come from GetAddress, which returns how
  // many fields hold a valid number.
  Ipv4 out{9, 9, 9, 9};
  EXPECT_EQ(ip.GetAddress(out), 0);
  EXPECT_EQ(out, (Ipv4{0, 0, 0, 0}));

  ip.SetAddress({192, 168, 1, 10});
  EXPECT_FALSE(ip.IsBlank());
  EXPECT_EQ(ip.Address(), (Ipv4{192, 168, 1, 10}));
  EXPECT_EQ(ip.GetAddress(out), 4);

  // Blank fields count as 0.
  ip.ClearAddress();
  ip.Field(0)->setText(QStringLiteral("10"));
  ip.Field(3)->setText(QStringLiteral("7"));
  // Two fields are filled, so the count is 2, while the address still reads 10.0.0.7.
  EXPECT_EQ(ip.GetAddress(out), 2);
  EXPECT_EQ(out, (Ipv4{10, 0, 0, 7}));
  ip.ClearAddress();
  EXPECT_TRUE(ip.IsBlank());
}

TEST(IpAddressEditTest, TypingMovesThroughTheFields) {
  QWidget window;
  auto* ip = MakeChild<IpAddressEdit>(&window);
  window.show();
  QApplication::setActiveWindow(&window);
  ip->setFocus();
  // Until the window is active there may be no focus widget to send the keys to, so the test stops
  // here if that fails.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  QSignalSpy changed(ip, &IpAddressEdit::addressChanged);
  // The focus widget is asked for again at each key, because the focus moves on while typing.
  // There is no dot after 192: the third digit alone moves on. The dot after 168 then comes when
  // that field is already full, and must not skip the next one.
  for (const QChar c : QStringLiteral("192168.2.10")) {
    QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
  }
  EXPECT_EQ(ip->Address(), (Ipv4{192, 168, 2, 10}));
  EXPECT_GT(changed.count(), 0);
  // A number above 255 stays as typed and is refused, never made 255; letters are not taken.
  ip->ClearAddress();
  // Fills the other three fields, so that only the first one decides the count and the problem
  // text below.
  ip->Field(1)->setText(QStringLiteral("1"));
  ip->Field(2)->setText(QStringLiteral("2"));
  ip->Field(3)->setText(QStringLiteral("3"));
  // The x is dropped and the digits around it stay, which leaves 300.
  QTest::keyClicks(ip->Field(0), QStringLiteral("3x00"));
  EXPECT_EQ(ip->Field(0)->text(), QStringLiteral("300"));
  EXPECT_TRUE(ip->IsModified());
  EXPECT_EQ(ip->Problem(),
            QStringLiteral("300 is not a valid entry: an address field holds a number from 0 to "
                           "255."));
  Ipv4 out{};
  // The three good fields count and the 300 does not, so a caller that waits for 4 refuses the
  // address.
  EXPECT_EQ(ip->GetAddress(out), 3) << "an address with a field above 255 is never complete";
  EXPECT_EQ(ip->Field(0)->palette().color(QPalette::Text), QColor(Qt::red));
  // Takes the last digit off 300. The 30 that is left is in range, so the problem goes and the
  // count becomes 4.
  QTest::keyClick(ip->Field(0), Qt::Key_Backspace);
  EXPECT_EQ(ip->Problem(), QString());
  EXPECT_EQ(ip->GetAddress(out), 4);
  EXPECT_EQ(out, (Ipv4{30, 1, 2, 3}));
}

// An edit that shows a device's address, and a new one typed key by key (as a typing tool
// "pastes") or pasted: the four fields take it as written, whichever field has the focus.
TEST(IpAddressEditTest, TypedOrPastedAddressFillsTheFieldsAsWritten) {
  enum class How { kTyped, kPasteKey, kPasteMenu };
  const struct {
    const char* text;
    How how;
    int field;                   // where the focus is
    std::optional<Ipv4> result;  // nullopt: the shown address stays
  } cases[] = {
      {"255.0.255.0", How::kTyped, 0, Ipv4{255, 0, 255, 0}},
      {"224.0.0.1", How::kTyped, 0, Ipv4{224, 0, 0, 1}},
      {"10.200.3.45", How::kTyped, 0, Ipv4{10, 200, 3, 45}},
      {"192.168.100.200", How::kTyped, 0, Ipv4{192, 168, 100, 200}},
      {"255.0.255.0", How::kPasteKey, 2, Ipv4{255, 0, 255, 0}},
      {" 224.0.0.1\n", How::kPasteKey, 0, Ipv4{224, 0, 0, 1}},
      {"224.0.0.1", How::kPasteMenu, 1, Ipv4{224, 0, 0, 1}},
      {"255.0.255.0", How::kPasteMenu, 3, Ipv4{255, 0, 255, 0}},
      {"1.2.3", How::kPasteMenu, 0, std::nullopt},
      {"300.1.1.1", How::kPasteMenu, 0, std::nullopt},
  };
  // Differs from every address in the cases, so a result equal to it means the edit was left
  // alone.
  const Ipv4 shown = {192, 168, 1, 50};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " " + std::to_string(static_cast<int>(c.how)) + " in " +
                 std::to_string(c.field));
    QWidget window;
    auto* ip = MakeChild<IpAddressEdit>(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ip->SetAddress(shown);
    QLineEdit* field = ip->Field(c.field);
    field->setFocus();
    field->selectAll();  // as a click and a drag over it leave it
    const QString text = QString::fromLatin1(c.text);
    switch (c.how) {
      case How::kTyped:
        for (const QChar ch : text) {
          QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
        }
        break;
      case How::kPasteKey:
        QGuiApplication::clipboard()->setText(text);
        // Sends the platform's paste keys as key events, so this case goes through the field's key
        // handling.
        QTest::keySequence(field, QKeySequence::Paste);
        break;
      case How::kPasteMenu:
        QGuiApplication::clipboard()->setText(text);
        // Calls the slot directly with no key event, so code that catches only the paste keys
        // would miss this case.
        field->paste();
        break;
    }
    EXPECT_EQ(ip->Address(), c.result.value_or(shown));
    // A refused paste leaves the edit unmodified, which also shows that SetAddress does not count
    // as a change by the user.
    EXPECT_EQ(ip->IsModified(), c.result.has_value());
    EXPECT_EQ(ip->Problem(), QString());
    for (int i = 0; i < 4; ++i) {
      const uint8_t octet = c.result.value_or(shown)[static_cast<size_t>(i)];
      EXPECT_EQ(ip->Field(i)->text(), QString::number(octet)) << "field " << i;
    }
  }
}

// A list whose columns 0 and 3 have width 0 and are therefore hidden. Two columns share the
// heading TX ID, so columns are told apart by index, not by name. Row 0 holds 1, dev0, 10 and
// 001122334450, and the numbers go up by one in each row after it.
class ReportListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    list_.setFixedSize(300, 200);
    list_.InsertColumn(0, QStringLiteral("TX ID"), Qt::AlignHCenter, 0);
    list_.InsertColumn(1, QStringLiteral("Name"), Qt::AlignHCenter, 150);
    list_.InsertColumn(2, QStringLiteral("TX ID"), Qt::AlignHCenter, 100);
    list_.InsertColumn(3, QStringLiteral("Mac"), Qt::AlignLeft, 0);
    list_.SetRowHeight(33);
    for (int i = 0; i < 3; ++i) {
      const int row = list_.InsertItem(i, QString::number(i + 1));
      list_.SetItemText(row, 1, QStringLiteral("dev%1").arg(i));
      list_.SetItemText(row, 2, QString::number(10 + i));
      list_.SetItemText(row, 3, QStringLiteral("00112233445%1").arg(i));
    }
  }
  ReportList list_;
};

TEST_F(ReportListTest, RowsAndColumnsHoldCellTexts) {
  EXPECT_EQ(list_.ColumnCount(), 4);
  EXPECT_TRUE(list_.isColumnHidden(0));
  EXPECT_TRUE(list_.isColumnHidden(3));
  EXPECT_FALSE(list_.isColumnHidden(1));
  EXPECT_EQ(list_.GetItemCount(), 3);
  EXPECT_EQ(list_.GetItemText(1, 0), QStringLiteral("2"));
  EXPECT_EQ(list_.GetItemText(2, 3), QStringLiteral("001122334452"));
  // A row that does not exist reads as an empty text.
  EXPECT_EQ(list_.GetItemText(7, 1), QString());
  // An insert past the end appends; an insert at 0 shifts the rows down.
  EXPECT_EQ(list_.InsertItem(99, QStringLiteral("x")), 3);
  EXPECT_EQ(list_.InsertItem(0, QStringLiteral("y")), 0);
  EXPECT_EQ(list_.GetItemText(1, 1), QStringLiteral("dev0"));
  list_.DeleteAllItems();
  EXPECT_EQ(list_.GetItemCount(), 0);
  EXPECT_EQ(list_.ColumnCount(), 4);
  list_.DeleteColumn(0);
  EXPECT_EQ(list_.ColumnCount(), 3);
}

TEST_F(ReportListTest, ACutOffCellShowsItsWholeTextAsPlainTooltip) {
  list_.show();
  const QString texts[] = {
      QStringLiteral("<img src=x onerror=alert(1)><b>bold</b> and a tail the column cuts off"),
      QStringLiteral("<p>a paragraph &amp; an entity</p> with a tail the column cuts off"),
      QStringLiteral("plain text, but long enough for the narrow column to cut it off"),
  };
  for (const QString& text : texts) {
    list_.SetItemText(0, 1, text);
    const QRect cell = list_.visualRect(list_.model()->index(0, 1));
    // Sends the event that Qt sends when the mouse rests on the cell, so the test need not wait
    // for the tooltip delay.
    QHelpEvent help(QEvent::ToolTip, cell.center(), list_.viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(list_.viewport(), &help);
    EXPECT_TRUE(QToolTip::isVisible()) << text.toStdString();
    // Had the cell's text been passed on raw, Qt would take the first two for HTML and their tags
    // would be missing here.
    EXPECT_EQ(lumetra::testing::AsToolTipShows(QToolTip::text()), text);
    QToolTip::hideText();
  }
}

TEST(PlainToolTipTest, QtShowsExactlyTheText) {
  for (const QString& text :
       {QStringLiteral("Lobby"), QStringLiteral("<img src=x>"), QStringLiteral("<b>x</b>\nch 3"),
        QStringLiteral("<i>two  blanks</i>"), QStringLiteral("&lt;not an entity&gt;"),
        QStringLiteral("a < b > c"), QStringLiteral("  <table><tr><td>cell"),
        QStringLiteral("<!DOCTYPE html><i>x</i>")}) {
    // Fails both ways: markup left unescaped would vanish, and text escaped without need would
    // show its entities. The two blanks in a row must survive as well, though HTML normally folds
    // them into one.
    EXPECT_EQ(lumetra::testing::AsToolTipShows(PlainToolTip(text)), text);
  }
}

TEST_F(ReportListTest, ManyRowsArriveInOneInsertionAndEmptyingKeepsTheColumns) {
  QSignalSpy inserted(list_.model(), &QAbstractItemModel::rowsInserted);
  QSignalSpy reset(list_.model(), &QAbstractItemModel::modelReset);
  std::vector<ReportRow> rows;
  for (int i = 0; i < 500; ++i) {
    rows.push_back({QString::number(i), QStringLiteral("n%1").arg(i), QStringLiteral("7"),
                    QStringLiteral("mac"), QStringLiteral("beyond the columns")});
  }
  rows.push_back({QStringLiteral("short")});  // missing cells read as empty
  list_.InsertItems(99, std::move(rows));     // past the end: appended
  // One signal for the whole block: 500 full rows and the short one go in after the three of the
  // fixture, so they are rows 3 to 3 + 501 - 1 = 503.
  ASSERT_EQ(inserted.count(), 1);
  EXPECT_EQ(inserted.at(0).at(1).toInt(), 3);    // first new row
  EXPECT_EQ(inserted.at(0).at(2).toInt(), 503);  // last new row
  EXPECT_EQ(list_.GetItemCount(), 504);
  EXPECT_EQ(list_.GetItemText(3, 0), QStringLiteral("0"));
  EXPECT_EQ(list_.GetItemText(502, 1), QStringLiteral("n499"));
  // The fifth cell of the row has no column to go to, so it reads as empty.
  EXPECT_EQ(list_.GetItemText(502, 4), QString());
  EXPECT_EQ(list_.GetItemText(503, 0), QStringLiteral("short"));
  EXPECT_EQ(list_.GetItemText(503, 2), QString());
  // A cell set later is shown: the view hears of that one cell.
  QSignalSpy changed(list_.model(), &QAbstractItemModel::dataChanged);
  list_.SetItemText(503, 2, QStringLiteral("42"));
  ASSERT_EQ(changed.count(), 1);
  EXPECT_EQ(changed.at(0).at(0).toModelIndex(), list_.model()->index(503, 2));
  EXPECT_EQ(list_.model()->index(503, 2).data().toString(), QStringLiteral("42"));
  // The fixture gave this column only AlignLeft; the vertical centring is added by the list.
  EXPECT_EQ(list_.model()->index(0, 3).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
            Qt::AlignLeft | Qt::AlignVCenter);

  // A block inserted within the list pushes the rows after it down.
  list_.InsertItems(1, {{QStringLiteral("a")}, {QStringLiteral("b")}});
  EXPECT_EQ(list_.GetItemText(1, 0), QStringLiteral("a"));
  EXPECT_EQ(list_.GetItemText(2, 0), QStringLiteral("b"));
  // The old row 1, whose first cell is 2, has moved down by the two new rows.
  EXPECT_EQ(list_.GetItemText(3, 0), QStringLiteral("2"));
  EXPECT_EQ(list_.GetItemCount(), 506);

  list_.DeleteAllItems();
  EXPECT_EQ(list_.GetItemCount(), 0);
  // The rows must go without a model reset, because a header view rebuilds its sections on a reset
  // and the widths and hidden columns checked below could be lost.
  EXPECT_EQ(reset.count(), 0);
  EXPECT_EQ(list_.columnWidth(1), 150);
  EXPECT_EQ(list_.columnWidth(2), 100);
  EXPECT_TRUE(list_.isColumnHidden(0));
  EXPECT_EQ(list_.model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("TX ID"));
}

TEST_F(ReportListTest, ClicksNameRowAndColumnOrMinusOne) {
  list_.show();
  QSignalSpy clicked(&list_, &ReportList::itemClicked);
  QSignalSpy doubleClicked(&list_, &ReportList::itemDoubleClicked);
  const QRect cell = list_.CellRect(1, 2);
  ASSERT_TRUE(cell.isValid());
  // CellRect and HitTest work in the list's own coordinates, but mouse events go to the viewport,
  // which the header and the frame push inwards.
  const QPoint inViewport = list_.viewport()->mapFrom(&list_, cell.center());
  QTest::mouseClick(list_.viewport(), Qt::LeftButton, {}, inViewport);
  ASSERT_EQ(clicked.count(), 1);
  EXPECT_EQ(clicked.at(0).at(0).toInt(), 1);
  EXPECT_EQ(clicked.at(0).at(1).toInt(), 2);
  EXPECT_EQ(list_.HitTest(cell.center()), std::make_pair(1, 2));

  // Three rows of 33 pixels end at 99, so a point near the bottom of the 200 pixel high list lies
  // on no row.
  const QPoint below(5, list_.viewport()->height() - 3);  // under the last row
  QTest::mouseClick(list_.viewport(), Qt::LeftButton, {}, below);
  ASSERT_EQ(clicked.count(), 2);
  EXPECT_EQ(clicked.at(1).at(0).toInt(), -1);
  EXPECT_EQ(clicked.at(1).at(1).toInt(), -1);

  QTest::mouseDClick(list_.viewport(), Qt::LeftButton, {}, inViewport);
  ASSERT_EQ(doubleClicked.count(), 1);
  EXPECT_EQ(doubleClicked.at(0).at(0).toInt(), 1);
  EXPECT_EQ(doubleClicked.at(0).at(1).toInt(), 2);
}

TEST_F(ReportListTest, SortAndFilterChangeTheViewOnlyAndMarksFollowTheirRows) {
  list_.show();
  // Values whose order as text differs: as text 100 comes before 20 and 20 before 9, which would
  // give rows 1, 2, 0 going up instead of 0, 2, 1.
  list_.SetItemText(0, 2, QStringLiteral("9"));
  list_.SetItemText(1, 2, QStringLiteral("100"));
  list_.SetItemText(2, 2, QStringLiteral("20"));
  list_.SetSortable(true);
  // Lists the model rows from the top of the view down, by finding for each view position the row
  // that is shown there. A row filtered out has an invalid index, whose row() is -1, so it matches
  // no position.
  const auto viewOrder = [&] {
    std::vector<int> rows;
    for (int v = 0; v < list_.VisibleRowCount(); ++v) {
      for (int r = 0; r < list_.GetItemCount(); ++r) {
        if (list_.ViewIndex(r, 0).row() == v) rows.push_back(r);
      }
    }
    return rows;
  };
  // Numbers by value, both ways; the rows keep their numbers and texts.
  list_.sortByColumn(2, Qt::AscendingOrder);
  EXPECT_EQ(viewOrder(), (std::vector<int>{0, 2, 1}));
  list_.sortByColumn(2, Qt::DescendingOrder);
  EXPECT_EQ(viewOrder(), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(list_.GetItemText(0, 2), QStringLiteral("9"));
  // A click reports the model row under the mouse, wherever the sort put it.
  QSignalSpy clicked(&list_, &ReportList::itemClicked);
  // The descending sort has put model row 1 at the top, so a click that reported the view's row
  // would give 0 here instead of 1.
  const QPoint top = list_.viewport()->mapFrom(&list_, list_.CellRect(1, 1).center());
  QTest::mouseClick(list_.viewport(), Qt::LeftButton, {}, top);
  ASSERT_EQ(clicked.count(), 1);
  EXPECT_EQ(clicked.at(0).at(0).toInt(), 1);
  EXPECT_EQ(list_.RowAtViewport(top), 1);

  // The filter looks at every column, hidden ones too, ignoring case.
  const struct {
    QString text;
    std::vector<int> shown;
  } cases[] = {{QStringLiteral("DEV1"), {1}},
               {QStringLiteral("4452"), {2}},  // the hidden hardware address column
               {QStringLiteral("nothing"), {}},
               {QString(), {1, 2, 0}}};
  // The filters follow each other on the same list, and the last one is empty: all rows come back,
  // still in the descending order set above.
  for (const auto& c : cases) {
    list_.SetFilterText(c.text);
    EXPECT_EQ(viewOrder(), c.shown) << c.text.toStdString();
  }
  list_.SetFilterText(QStringLiteral("dev1"));
  EXPECT_TRUE(list_.CellRect(0, 1).isEmpty());  // filtered out: no cell to place an editor on
  list_.SetFilterText(QString());

  // Marks stay with their rows through insertions and removals, and show bold.
  ReportListModel& rows = list_.Rows();
  // The mark sits on the cell at row 1. The insertion at 0 moves it to row 2 and leaves row 1
  // unmarked, and deleting row 2 takes the mark away with it.
  rows.SetMarked(1, 2, true);
  EXPECT_EQ(rows.MarkedRowCount(), 1);
  list_.InsertItem(0, QStringLiteral("new"));
  EXPECT_TRUE(rows.Marked(2, 2));
  EXPECT_FALSE(rows.RowMarked(1));
  EXPECT_TRUE(list_.ViewIndex(2, 2).data(Qt::FontRole).value<QFont>().bold());
  list_.DeleteItem(2);
  EXPECT_EQ(rows.MarkedRowCount(), 0);
  rows.SetMarked(0, 1, true);
  rows.ClearMarks();
  EXPECT_EQ(rows.MarkedRowCount(), 0);
  EXPECT_FALSE(rows.Marked(0, 1));

  // A row's first mark puts the dot in its mark column, and the views are told so.
  rows.SetRowMarkColumn(1);
  EXPECT_TRUE(rows.index(0, 1).data(Qt::DecorationRole).isNull());
  QSignalSpy changed(&rows, &QAbstractItemModel::dataChanged);
  // The mark goes on column 2 but the dot appears in column 1, so the view must be told about a
  // cell other than the marked one.
  rows.SetMarked(0, 2, true);
  EXPECT_FALSE(rows.index(0, 1).data(Qt::DecorationRole).isNull());
  ASSERT_EQ(changed.count(), 1);
  EXPECT_TRUE(changed.at(0).at(2).value<QList<int>>().contains(Qt::DecorationRole));
  rows.ClearMarks();
  // Clearing sends one more signal with the decoration role; without it the old dot could stay on
  // the screen.
  ASSERT_EQ(changed.count(), 2);
  EXPECT_TRUE(changed.at(1).at(2).value<QList<int>>().contains(Qt::DecorationRole));
  EXPECT_TRUE(rows.index(0, 1).data(Qt::DecorationRole).isNull());
}

TEST(AppIconTest, DrawsTheArtworkAtEverySizeUsed) {
  const QIcon icon = AppIcon();
  ASSERT_FALSE(icon.isNull());
  ASSERT_FALSE(AppIconSides().empty());
  for (const int side : AppIconSides()) {
    const QSize size(side, side);
    // The size must be among the icon's own, or the picture would be scaled from another one.
    EXPECT_TRUE(icon.availableSizes().contains(size)) << side;
    const QImage image = icon.pixmap(size).toImage();
    // QIcon may give a smaller pixmap than asked for, and the points read below would then lie
    // outside the image.
    ASSERT_EQ(image.size(), size) << side;
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0) << side;  // outside the round corner
    // A point in the middle, just above the bottom edge: for a side of 64 it is (32, 59).
    EXPECT_EQ(image.pixelColor(side / 2, side - side / 16 - 1).alpha(), 255) << side;  // the tile
  }
  // The colours of the artwork where it is plain.
  const QImage image = icon.pixmap(QSize(64, 64)).toImage();
  EXPECT_EQ(image.pixelColor(5, 32).name(), QStringLiteral("#1d4f7a"));   // the tile
  EXPECT_EQ(image.pixelColor(20, 20).name(), QStringLiteral("#2b6ea6"));  // the screen
}

TEST(AppIconTest, UnreadableArtworkGivesNoPicture) {
  EXPECT_TRUE(SvgPixmap(QStringLiteral(":/lumetra/no-such.svg"), QSize(16, 16)).isNull());
  // The artwork itself is the real one here, so only the empty size can be the cause of the null
  // pixmap.
  EXPECT_TRUE(SvgPixmap(AppIconPath(), QSize(0, 0)).isNull());
}

}  // namespace
}  // namespace lumetra::ui
