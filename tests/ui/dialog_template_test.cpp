/*
 * Builds dialogs from templates into bare host widgets and checks positions, widget classes,
 * styles, stacking, lookup by id and insertion into combo boxes. Template sizes are in dialog
 * units, so the expected pixels are worked out here a second time from the metrics of the dialog
 * font. SampleTemplate feeds several tests, which fetch its controls through item(), so its ids,
 * texts and styles have to change together with the checks that name them.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <functional>

#include "ui/controls.h"
#include "ui/dialog_builder.h"
#include "ui/dialog_units.h"
#include "ui/gui_test_support.h"
#include "ui/ip_address_edit.h"
#include "ui/report_list.h"

namespace lumetra::ui {
namespace {

// Four units make one base width across and eight make one base height down, each result rounded
// to the nearest pixel. With a base of 6 by 13, 50 units are 75 across and 81.25, so 81, down.
TEST(DialogUnitsTest, ConvertsWithRoundedBaseUnits) {
  struct Case {
    int baseX, baseY, dlu, x, y;
  } const cases[] = {
      {6, 13, 0, 0, 0},       {6, 13, 4, 6, 7},     // 6.5 rounds up
      {6, 13, 50, 75, 81},    {7, 15, 14, 25, 26},  // 24.5 up, 26.25 down
      {5, 16, 487, 609, 974}, {8, 16, 1, 2, 2},
  };
  for (const Case& c : cases) {
    const DialogUnits units(c.baseX, c.baseY);
    EXPECT_EQ(units.ToPixelsX(c.dlu), c.x) << c.baseX << " " << c.dlu;
    EXPECT_EQ(units.ToPixelsY(c.dlu), c.y) << c.baseY << " " << c.dlu;
  }
  // The position and the size are converted separately: 20 and 14 units down are 32.5 and 22.75
  // pixels, rounded to 33 and 23.
  EXPECT_EQ(DialogUnits(6, 13).ToPixels(10, 20, 50, 14), QRect(15, 33, 75, 23));
}

// One horizontal unit is a quarter of the average character width. The metrics come from the font
// really in use, so the expected values stay right where the machine substitutes another font.
int ExpectedX(int dlu, const QFontMetrics& m) {
  return static_cast<int>(std::lround(dlu * m.averageCharWidth() / 4.0));
}
// One vertical unit is an eighth of the font's height, so a control 8 units high is as high as the
// font.
int ExpectedY(int dlu, const QFontMetrics& m) {
  return static_cast<int>(std::lround(dlu * m.height() / 8.0));
}

// One dialog with a control for each property the tests look at. The numbers after a text are x,
// y, width and height in dialog units, followed by the style flags where there are any.
DialogTemplate SampleTemplate() {
  DialogTemplate t;
  t.title = QStringLiteral("Sample");
  t.w = 200;
  t.h = 120;
  t.font = {QStringLiteral("DejaVu Sans"), 10};
  t.controls = {
      {1000, ControlKind::kLabel, QStringLiteral("Scan Time:"), 13, 23, 48, 8},
      {kNoId, ControlKind::kLabel, QStringLiteral("Seconds"), 60, 23, 30, 8},
      {1001, ControlKind::kEdit, QStringLiteral("3"), 59, 21, 29, 13, kDigitsOnly | kCenter},
      {1002, ControlKind::kDefButton, QStringLiteral("Start Scan"), 120, 21, 64, 13},
      {1094, ControlKind::kComboBox, QString(), 10, 50, 72, 30, kSorted},
      // A group box after the control it frames must not cover it.
      {1005, ControlKind::kGroupBox, QStringLiteral("Tx Device: 0"), 5, 15, 190, 40},
      {1003, ControlKind::kEdit, QString(), 10, 80, 80, 20, kMultiLine | kReadOnly | kHidden},
      {1143, ControlKind::kButton, QStringLiteral("Update"), 100, 80, 50, 14, kDisabled},
  };
  return t;
}

// A one-line text wider than its box in this font is not wrapped onto a cut-off second line:
// its box grows to hold it. A box of two lines keeps its size and wraps.
TEST(DialogBuilderTest, OneLineTextTooWideForItsBoxStaysWhole) {
  DialogTemplate t;
  t.w = 200;
  t.h = 60;
  t.font = {QStringLiteral("DejaVu Sans"), 10};
  // The same text in two boxes that are both too narrow for it. The first is 8 units high, one
  // font height; the second is 24, which is three, and so has room to wrap.
  t.controls = {
      {1, ControlKind::kLabel, QStringLiteral("Encoder Version:"), 5, 5, 20, 8},
      {2, ControlKind::kLabel, QStringLiteral("Encoder Version:"), 5, 20, 20, 24},
  };
  QWidget host;
  BuildDialog(&host, t);
  const QFontMetrics m(MakeDialogFont(t.font));
  auto* oneLine = item<QLabel>(&host, 1);
  EXPECT_FALSE(oneLine->wordWrap());
  EXPECT_GE(oneLine->width(), m.horizontalAdvance(QStringLiteral("Encoder Version:")));
  auto* twoLines = item<QLabel>(&host, 2);
  EXPECT_TRUE(twoLines->wordWrap());
  EXPECT_EQ(twoLines->width(), ExpectedX(20, m));
}

TEST(DialogBuilderTest, PlacesControlsInDialogUnitsOfTheDialogFont) {
  const DialogTemplate t = SampleTemplate();
  QWidget host;
  BuildDialog(&host, t);
  const QFontMetrics m(MakeDialogFont(t.font));
  EXPECT_EQ(host.font().pointSize(), 10);
  EXPECT_EQ(host.size(), QSize(ExpectedX(200, m), ExpectedY(120, m)));
  // Equal minimum and maximum sizes keep the user from resizing the dialog.
  EXPECT_EQ(host.minimumSize(), host.maximumSize());
  // These ids must be present in SampleTemplate, because the search result is dereferenced at
  // once.
  for (const int id : {1000, 1001, 1002}) {
    const ControlTemplate& c = *std::find_if(t.controls.begin(), t.controls.end(),
                                             [id](const ControlTemplate& x) { return x.id == id; });
    EXPECT_EQ(item(&host, id)->geometry(),
              QRect(ExpectedX(c.x, m), ExpectedY(c.y, m), ExpectedX(c.w, m), ExpectedY(c.h, m)))
        << id;
  }
  // A drop-down list keeps the height of its selection field, not the template's.
  auto* combo = item<QComboBox>(&host, 1094);
  EXPECT_EQ(combo->height(), combo->sizeHint().height());
  EXPECT_EQ(combo->width(), ExpectedX(72, m));
}

TEST(DialogBuilderTest, MakesTheWidgetOfEachKind) {
  struct Case {
    ControlKind kind;
    uint32_t style;
    // A cast result can be returned as it is: qobject_cast gives null for another class, and null
    // converts to false.
    std::function<bool(QWidget*)> is;
  } const cases[] = {
      {ControlKind::kLabel, kStyleNone, [](QWidget* w) { return qobject_cast<QLabel*>(w); }},
      {ControlKind::kIcon, kStyleNone,
       [](QWidget* w) {
         auto* l = qobject_cast<QLabel*>(w);
         return l != nullptr && !l->pixmap().isNull();
       }},
      {ControlKind::kGroupBox, kStyleNone, [](QWidget* w) { return qobject_cast<QGroupBox*>(w); }},
      {ControlKind::kEdit, kStyleNone, [](QWidget* w) { return qobject_cast<QLineEdit*>(w); }},
      {ControlKind::kEdit, kMultiLine, [](QWidget* w) { return qobject_cast<QPlainTextEdit*>(w); }},
      {ControlKind::kButton, kStyleNone,
       [](QWidget* w) {
         auto* b = qobject_cast<QPushButton*>(w);
         // Both button kinds make a QPushButton, so the default flag is what tells them apart.
         return b != nullptr && !b->isDefault();
       }},
      {ControlKind::kDefButton, kStyleNone,
       [](QWidget* w) {
         auto* b = qobject_cast<QPushButton*>(w);
         return b != nullptr && b->isDefault();
       }},
      {ControlKind::kCheckBox, kStyleNone, [](QWidget* w) { return qobject_cast<QCheckBox*>(w); }},
      {ControlKind::kComboBox, kStyleNone,
       [](QWidget* w) {
         auto* c = qobject_cast<QComboBox*>(w);
         return c != nullptr && !c->isEditable();
       }},
      {ControlKind::kListView, kStyleNone, [](QWidget* w) { return qobject_cast<ReportList*>(w); }},
      {ControlKind::kIpAddress, kStyleNone,
       [](QWidget* w) { return qobject_cast<IpAddressEdit*>(w); }},
      {ControlKind::kProgress, kStyleNone,
       [](QWidget* w) {
         auto* p = qobject_cast<QProgressBar*>(w);
         // The value has to be set by the builder, since a new QProgressBar starts at -1, not at
         // 0.
         return p != nullptr && p->minimum() == 0 && p->maximum() == 100 && p->value() == 0;
       }},
  };
  for (const Case& c : cases) {
    QWidget host;
    DialogTemplate t;
    t.w = 100;
    t.h = 100;
    // An icon with no resource named shows the application icon.
    const QString text = c.kind == ControlKind::kIcon ? QString() : QStringLiteral("x");
    // One control per dialog, always with id 1200, so the same lookup serves each kind. The style
    // matters too: kMultiLine makes the edit a different class.
    t.controls = {{1200, c.kind, text, 1, 1, 40, 20, c.style}};
    BuildDialog(&host, t);
    EXPECT_TRUE(c.is(item(&host, 1200))) << static_cast<int>(c.kind);
  }
}

TEST(DialogBuilderTest, AppliesStyles) {
  QWidget host;
  BuildDialog(&host, SampleTemplate());
  // isVisible() is true only when the host is shown as well. After that, a child that is still
  // hidden was hidden on its own account, here by kHidden.
  host.show();
  EXPECT_TRUE(item(&host, 1003)->isHidden());
  EXPECT_TRUE(item<QPlainTextEdit>(&host, 1003)->isReadOnly());
  EXPECT_FALSE(item(&host, 1143)->isEnabled());
  EXPECT_TRUE(item(&host, 1002)->isVisible());
  auto* edit = item<QLineEdit>(&host, 1001);
  EXPECT_TRUE(edit->alignment() & Qt::AlignHCenter);
  // The template put a 3 in this edit, which would otherwise be part of the result.
  edit->clear();
  // kDigitsOnly drops the letter and the minus sign one key at a time and keeps the digits around
  // them.
  QTest::keyClicks(edit, QStringLiteral("1a2-3"));
  EXPECT_EQ(edit->text(), QStringLiteral("123"));
}

TEST(DialogBuilderTest, GroupBoxStaysBelowTheControlsItFrames) {
  QWidget host;
  BuildDialog(&host, SampleTemplate());
  host.show();
  QWidget* edit = item(&host, 1001);
  // childAt returns the topmost visible child at a point. The group box covers this edit and comes
  // after it in the template, so stacking in creation order would return the box.
  QWidget* hit = host.childAt(edit->geometry().center());
  ASSERT_NE(hit, nullptr);
  // The hit may also be an inner widget of the edit, which is just as good for a mouse click.
  EXPECT_TRUE(hit == edit || edit->isAncestorOf(hit));
}

TEST(DialogBuilderTest, FactoryReplacesTheStandardWidget) {
  class Special : public QLineEdit {};
  QWidget host;
  Special* made = nullptr;
  BuildDialog(&host, SampleTemplate(), [&made](const ControlTemplate& c, QWidget* parent) {
    // Returning null leaves the control to the builder. Both returns are cast because a lambda
    // without a declared return type needs the same type from each.
    if (c.id != 1001) return static_cast<QWidget*>(nullptr);
    made = MakeChild<Special>(parent);
    return static_cast<QWidget*>(made);
  });
  ASSERT_NE(made, nullptr);
  // Compared by address: item() is asked for the base class, and the address shows that it is the
  // factory's widget.
  EXPECT_EQ(item<QLineEdit>(&host, 1001), made);
  EXPECT_EQ(made->text(), QStringLiteral("3"));  // the template still applies
  EXPECT_EQ(made->parentWidget(), &host);
}

TEST(ItemTest, FindsControlsByIdAndType) {
  QWidget host;
  BuildDialog(&host, SampleTemplate());
  ASSERT_NE(item<QLabel>(&host, 1000), nullptr);
  EXPECT_EQ(item<QLabel>(&host, 1000)->text(), QStringLiteral("Scan Time:"));
  EXPECT_EQ(item<QPushButton>(&host, 1000), nullptr);  // not that type
  EXPECT_EQ(item(&host, 4242), nullptr);               // no such id
  EXPECT_EQ(item(nullptr, 1000), nullptr);
  EXPECT_EQ(ControlId(item(&host, 1143)), 1143);
  // Statics without an id have no name.
  int unnamed = 0;
  // This label was given kNoId, so it can only be found by its text.
  for (QLabel* label : host.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
    if (label->text() == QStringLiteral("Seconds")) {
      EXPECT_TRUE(label->objectName().isEmpty());
      EXPECT_EQ(ControlId(label), -1);
      ++unnamed;
    }
  }
  // Without this count the checks inside the loop could be skipped unnoticed if the label were not
  // there.
  EXPECT_EQ(unnamed, 1);
  // A control moved into another (an in-place editor inside a list) is still found.
  auto* list = MakeChild<ReportList>(&host);
  auto* editor = MakeChild<QComboBox>(list);
  // The id is carried by the object name, so a widget the builder did not make can be found once
  // it is named this way. The search has to go below the host's direct children.
  editor->setObjectName(ControlName(754));
  EXPECT_EQ(item<QComboBox>(&host, 754), editor);
}

TEST(ComboStringsTest, SortedBoxesInsertInOrder) {
  QWidget host;
  BuildDialog(&host, SampleTemplate());
  auto* sorted = item<QComboBox>(&host, 1094);
  // The returned index is where the text ended up: morning goes to 0, Evening before it at 0, and
  // night after both at 2.
  EXPECT_EQ(AddString(sorted, QStringLiteral("morning")), 0);
  EXPECT_EQ(AddString(sorted, QStringLiteral("Evening")), 0);
  EXPECT_EQ(AddString(sorted, QStringLiteral("night")), 2);
  EXPECT_EQ(InsertString(sorted, 0, QStringLiteral("zzz")), 0);  // insert ignores the order
  QComboBox plain;
  AddString(&plain, QStringLiteral("b"));
  // Without kSorted a text goes to the end, even though a would sort before b.
  EXPECT_EQ(AddString(&plain, QStringLiteral("a")), 1);
  // An index of -1 means the end of the list, here 2.
  EXPECT_EQ(InsertString(&plain, -1, QStringLiteral("c")), 2);
}

}  // namespace
}  // namespace lumetra::ui
