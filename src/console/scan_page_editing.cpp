// In-place editing on the scan page: the combo editors over identifier cells and the name
// dialog on a double-click.
#include <QAbstractItemView>

#include "console/cell_combo_editor.h"
#include "console/change_name_dialog.h"
#include "console/scan_page.h"
#include "link/log.h"
#include "ui/controls.h"
#include "ui/report_list.h"

namespace lumetra {

namespace {

constexpr int kEditorValues = 100;  // 0 to 99

// The row that shows the device with this hardware-address text: `row` when it still does,
// else the first such row, -1 when none does.
int RowOfDevice(const ui::ReportList& list, int row, const QString& mac) {
  if (row >= 0 && row < list.GetItemCount() && list.GetItemText(row, 3) == mac) return row;
  for (int r = 0; r < list.GetItemCount(); ++r) {
    if (list.GetItemText(r, 3) == mac) return r;
  }
  return -1;
}

}  // namespace

void CLumetraDlg::FillEditor(ListSide& side) {
  const bool created = side.editor == nullptr;
  if (created) {
    auto* editor = ui::MakeChild<CellComboEditor>(side.list);
    editor->setObjectName(ui::ControlName(side.tx ? kIdTxEditor : kIdRxEditor));
    editor->setFont(font());
    editor->view()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    editor->hide();
    connect(editor, &CellComboEditor::closeUp, this,
            [this, &side](bool chosen) { OnEditorCloseUp(side, chosen); });
    side.editor = editor;
  }
  CellComboEditor& editor = *side.editor;
  if (side.tx) {
    // Only the values no other transmitter holds in this column.
    if (!created) editor.clear();
    for (int v = 0; v < kEditorValues; ++v) {
      const QString text = QString::number(v);
      bool used = false;
      for (int r = 0; r < side.list->GetItemCount() && !used; ++r) {
        used = r != side.editorRow && side.list->GetItemText(r, side.editorColumn) == text;
      }
      if (!used) editor.addItem(text);
    }
  } else if (created) {
    // Receivers may share a value: every value, filled once.
    for (int v = 0; v < kEditorValues; ++v) editor.addItem(QString::number(v));
  }
}

void CLumetraDlg::OnListClick(ListSide& side, int row, int column) {
  LogLine("OnNMClickList1 \n");
  if (row < 0) {
    LogLine("pEditCtrl->iItem %d \n", row);
    if (side.editor) {
      LogLine(side.tx ? "m_List_Tx_ComneedSave \n" : "m_List_Rx_ComneedSave \n");
      side.list->SetItemText(side.editorRow, side.editorColumn, side.editorText);
      side.editor->hide();
    }
    return;
  }
  if (column != 0 && column != 2) return;

  side.editorRow = row;
  side.editorColumn = column;
  const QRect cell = side.list->CellRect(row, column);
  LogLine("pEditCtrl->iSubItem == 2 \n");
  FillEditor(side);
  CellComboEditor& editor = *side.editor;
  const QString text = side.list->GetItemText(row, column);
  side.editorText = text;
  const int fieldHeight = editor.sizeHint().height();
  LogLine("top:%d, left:%d, bottom:%d ,comBoxHeight:%d\n", cell.top(), cell.left(), cell.bottom(),
          fieldHeight);
  editor.setGeometry(cell.left(), cell.top() + (cell.height() - fieldHeight) / 2,
                     side.list->columnWidth(column), fieldHeight);
  editor.show();
  editor.raise();
  editor.setFocus();
  editor.setCurrentIndex(0);
  int match = -1;
  for (int i = 0; i < editor.count(); ++i) {
    if (editor.itemText(i) == text) match = i;
  }
  if (match >= 0) editor.setCurrentIndex(match);
  editor.showPopup();
  // The editor covers the cell until it closes.
  side.list->SetItemText(row, column, QString());
}

void CLumetraDlg::OnEditorCloseUp(ListSide& side, bool chosen) {
  LogLine(side.tx ? "OnCbnCloseUp\n" : "OnListCbnRxCloseUp\n");
  if (!side.editor) return;
  // A dismissal puts the cell's own text back: the editor's current item is then only the one
  // it started on, which may not be the cell's value at all (a value it does not offer).
  if (chosen) side.editorText = side.editor->currentText();
  side.list->SetItemText(side.editorRow, side.editorColumn, side.editorText);
  side.editor->hide();
}

void CLumetraDlg::OnListKey(ListSide& side, int row, int key) {
  // The keyboard's way to the two editors of a row: F2 or Enter for the name, F4 or Space for
  // the channel column's value list.
  if (key == Qt::Key_F4 || key == Qt::Key_Space) {
    side.list->scrollToItem(side.list->item(row, 2));
    OnListClick(side, row, 2);
  } else {
    OnListDoubleClick(side, row, 1);
  }
}

void CLumetraDlg::OnListDoubleClick(ListSide& side, int row, int column) {
  LogLine(side.tx ? "OnNMDblclkListTx \n" : "OnNMDblclkListRx \n");
  if (row < 0) {
    LogLine("pEditCtrl->iItem %d \n", row);
    return;
  }
  if (row >= side.list->GetItemCount() || column != 1) return;
  side.nameRow = row;
  side.nameColumn = column;
  const QString mac = side.list->GetItemText(row, 3);
  IPTV_CHANGE_NAME changeName;
  changeName.setName(side.list->GetItemText(row, column));
  if (changeName.DoModal() != ui::kIdOk) return;
  // A scan may have rebuilt the list while the dialog was open: the name goes to the row that
  // shows the same device now, or nowhere when it is gone.
  side.nameRow = RowOfDevice(*side.list, row, mac);
  if (side.nameRow < 0) {
    LogLine("change name , device %s no longer listed \n", mac.toLatin1().constData());
    return;
  }
  const QString name = changeName.getName();
  side.list->SetItemText(side.nameRow, side.nameColumn, name);
  LogLine("change name , name is %s \n", name.toUtf8().constData());
}

}  // namespace lumetra
