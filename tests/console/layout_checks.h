// Checks of a dialog's layout shared by the layout tests: texts that fit their controls,
// controls that do not overlap, list headers that fit their columns.
#pragma once

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <string>

#include "ui/controls.h"

namespace lumetra::testing {

inline std::string Where(const QWidget* control) {
  QString text;
  if (const auto* label = qobject_cast<const QLabel*>(control)) text = label->text();
  if (const auto* button = qobject_cast<const QAbstractButton*>(control)) text = button->text();
  if (const auto* box = qobject_cast<const QGroupBox*>(control)) text = box->title();
  const QWidget* page = control->parentWidget() ? control->parentWidget() : control;
  return (page->windowTitle().isEmpty() ? control->window() : page)->windowTitle().toStdString() +
         ", control " + control->objectName().toStdString() + " \"" + text.toStdString() + "\"";
}

// Every text of the dialog's labels, buttons, check boxes and lists fits its control.
inline void ExpectTextsFit(QWidget& dialog) {
  for (const QLabel* label : dialog.findChildren<QLabel*>()) {
    if (label->text().isEmpty() || !label->pixmap().isNull()) continue;
    // A label that wraps its words needs only the height of its lines (checked below).
    const int needed = label->fontMetrics().horizontalAdvance(label->text());
    if (!label->wordWrap()) {
      EXPECT_LE(needed, label->contentsRect().width()) << Where(label);
    }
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
inline void ExpectApart(QWidget& dialog, int labelId, int valueId) {
  const QWidget* label = ui::item(&dialog, labelId);
  const QWidget* value = ui::item(&dialog, valueId);
  ASSERT_NE(label, nullptr);
  ASSERT_NE(value, nullptr);
  EXPECT_LT(label->geometry().right(), value->geometry().left()) << Where(label);
}

// No two visible controls of the dialog overlap, except a group box and what it frames.
inline void ExpectNoOverlap(QWidget& dialog) {
  std::vector<QWidget*> shown;
  for (QWidget* child : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (child->isVisible()) shown.push_back(child);
  }
  for (size_t a = 0; a < shown.size(); ++a) {
    for (size_t b = a + 1; b < shown.size(); ++b) {
      const QRect ra = shown[a]->geometry();
      const QRect rb = shown[b]->geometry();
      if (!ra.intersects(rb)) continue;
      const bool aFrames = qobject_cast<QGroupBox*>(shown[a]) != nullptr && ra.contains(rb);
      const bool bFrames = qobject_cast<QGroupBox*>(shown[b]) != nullptr && rb.contains(ra);
      if (aFrames || bFrames) continue;
      ADD_FAILURE() << Where(shown[a]) << " overlaps " << Where(shown[b]);
    }
  }
}

// Every shown column's header text fits its column, with the section's margins and, on the
// column the list is sorted by, the sort mark.
inline void ExpectHeadersFit(const QTableView& view) {
  const QHeaderView* header = view.horizontalHeader();
  const int margins = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
  for (int c = 0; c < header->count(); ++c) {
    if (header->isSectionHidden(c) || header->sectionSize(c) == 0) continue;
    const int mark = header->isSortIndicatorShown() && header->sortIndicatorSection() == c
                         ? header->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header)
                         : 0;
    const QString text = view.model()->headerData(c, Qt::Horizontal).toString();
    EXPECT_LE(header->fontMetrics().horizontalAdvance(text) + margins + mark,
              header->sectionSize(c))
        << Where(&view) << " column \"" << text.toStdString() << "\"";
  }
}

}  // namespace lumetra::testing
