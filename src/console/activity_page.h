// The Activity tab: the activity record as a table, newest first, and a line saying where it is
// kept (or why it is not). The table draws only the rows in sight, whatever the record's size.
#pragma once

#include "ui/property_sheet.h"

class QLabel;
class QTableView;

namespace lumetra {

class ActivityModel;

class ActivityPage : public ui::PropertyPage {
  Q_OBJECT

 public:
  static constexpr int kIdTable = 1301;
  static constexpr int kIdStatus = 1302;

  explicit ActivityPage(QWidget* parent = nullptr);
  ~ActivityPage() override;

  bool OnSetActive() override;

  QTableView* Table() const { return table_; }
  ActivityModel* Model() const { return model_; }

 protected:
  QWidget* CreateControl(const ui::ControlTemplate& c, QWidget* parent) override;
  bool OnInitDialog() override;

 private:
  void ShowWhereKept();

  QTableView* table_ = nullptr;
  QLabel* status_ = nullptr;
  ActivityModel* model_ = nullptr;  // a child of the page
};

}  // namespace lumetra
