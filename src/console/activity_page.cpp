/*
 * Lays out a table above a status line and binds the table to an ActivityModel on the console-wide
 * record. OnInitDialog does the wiring: it fetches the controls by id, attaches the model, sets
 * the geometry and connects the record's signals. The model updates the rows through its own
 * connections; the page itself rewrites just the status line, after an added entry, a reload or an
 * activation.
 */
#include "console/activity_page.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>

#include "console/activity_model.h"
#include "console/activity_record.h"
#include "ui/controls.h"

namespace lumetra {

namespace {

ui::DialogTemplate ActivityTemplate() {
  using ui::ControlKind;
  using P = ActivityPage;
  ui::DialogTemplate t;
  t.title = QStringLiteral("Activity");
  // The size of the scan page, so the sheet keeps its size.
  t.w = 487;
  t.h = 292;
  t.controls = {
      // The record: the template's list control, made as a table view (CreateControl).
      {P::kIdTable, ControlKind::kListView, QString(), 7, 7, 473, 265},
      {P::kIdStatus, ControlKind::kLabel, QString(), 7, 276, 473, 12},
  };
  return t;
}

}  // namespace

ActivityPage::ActivityPage(QWidget* parent) : ui::PropertyPage(ActivityTemplate(), parent) {}

ActivityPage::~ActivityPage() = default;

// Makes the table's widget only; the status line's id gets nullptr. OnInitDialog looks the table
// up as a QTableView, so the two types must agree.
QWidget* ActivityPage::CreateControl(const ui::ControlTemplate& c, QWidget* parent) {
  if (c.id != kIdTable) return nullptr;
  return ui::MakeChild<QTableView>(parent);
}

bool ActivityPage::OnInitDialog() {
  table_ = ui::item<QTableView>(this, kIdTable);
  status_ = ui::item<QLabel>(this, kIdStatus);
  // The line can hold a file path or an error text; a character such as < in it must not be read
  // as markup.
  status_->setTextFormat(Qt::PlainText);
  // The record takes the room of a larger window; the status line keeps to the bottom.
  SetStretch({
      {kIdTable, 0, 0, 1, 1},
      {kIdStatus, 0, 1, 1, 0},
  });
  // The model counts the record's entries as it is built, so those added before this page existed
  // show too.
  model_ = ui::MakeChild<ActivityModel>(this, ActivityRecord::Console());
  table_->setModel(model_);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setWordWrap(false);
  table_->setCornerButtonEnabled(false);
  table_->verticalHeader()->hide();
  // Fixed row heights and column widths: nothing is measured per row, whatever the count.
  QHeaderView* rows = table_->verticalHeader();
  // The vertical header is hidden but still governs the row heights.
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(fontMetrics().height() + 6);
  QHeaderView* columns = table_->horizontalHeader();
  columns->setSectionResizeMode(QHeaderView::Interactive);
  columns->setStretchLastSection(true);
  columns->setTextElideMode(Qt::ElideRight);
  // A column is as wide as its sample text in the page's font plus 12 pixels. Result gets no
  // sample because the last section stretches.
  const auto width = [this](const char* sample) {
    return fontMetrics().horizontalAdvance(QString::fromLatin1(sample)) + 12;
  };
  // The sample has the shape of the model's time format, so change the two together.
  columns->resizeSection(ActivityModel::kTime, width("2027-01-02 11:24:31"));
  columns->resizeSection(ActivityModel::kDevice, width("Conference Rx 12"));
  columns->resizeSection(ActivityModel::kAddress, width("00112233445566"));
  columns->resizeSection(ActivityModel::kWhat,
                         width("route back to Conference Tx 12 (channel 12)"));
  connect(&ActivityRecord::Console(), &ActivityRecord::Reloaded, this,
          &ActivityPage::ShowWhereKept);
  connect(&ActivityRecord::Console(), &ActivityRecord::Added, this, &ActivityPage::ShowWhereKept);
  // The signals report later changes only; this call fills the line for the first time.
  ShowWhereKept();
  return true;
}

// Needs status_, so OnInitDialog must have run before.
bool ActivityPage::OnSetActive() {
  ShowWhereKept();
  return true;
}

void ActivityPage::ShowWhereKept() {
  const ActivityLog& log = ActivityRecord::Console().Log();
  QString text;
  // A problem outranks the file name: the line must not say "kept in" while the log reports
  // trouble.
  if (!log.Problem().empty()) {
    text = QStringLiteral("Not kept after this run: ") + QString::fromStdString(log.Problem());
  } else if (!log.File().empty()) {
    // One arg call with all three texts fills the markers in a single pass, so a path that itself
    // contains %3 stays as it is.
    text = QStringLiteral("%1 entries, kept in %2 (at most %3)")
               .arg(QString::number(log.Entries().size()),
                    QString::fromStdString(log.File().string()), QString::number(log.Limit()));
  } else {
    text = QStringLiteral("%1 entries, kept for this run only").arg(log.Entries().size());
  }
  status_->setText(text);
}

}  // namespace lumetra
