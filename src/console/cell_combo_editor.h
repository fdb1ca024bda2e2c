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
  // The drop-down list closed while the editor is shown: `chosen` when the operator picked an
  // item (currentText() is that item), false when the list was dismissed (Escape, a click away).
  void closeUp(bool chosen);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool closeUpQueued_ = false;
  bool chosen_ = false;
};

}  // namespace lumetra
