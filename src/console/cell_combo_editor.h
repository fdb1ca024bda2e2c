// The drop-down editor the scan page moves over a list cell.
#pragma once

#include <QComboBox>

namespace lumetra {

class CellComboEditor : public QComboBox {
  Q_OBJECT

 public:
  explicit CellComboEditor(QWidget* parent = nullptr);

  void showPopup() override;

 signals:
  // The drop-down list closed, by a choice or dismissed, while the editor is shown. Reported
  // once the choice has been applied, so currentText() is the chosen item.
  void closeUp();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool closeUpQueued_ = false;
};

}  // namespace lumetra
