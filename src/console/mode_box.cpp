/*
 * Rebuilds a combo box from the mode names, which are read afresh on each call.
 */
#include "console/mode_box.h"

#include <QComboBox>
#include <string>
#include <vector>

#include "link/log.h"
#include "modes/mode_file.h"
#include "ui/controls.h"

namespace lumetra {

void FillModeBox(QComboBox& box, const QString& name) {
  box.clear();
  std::vector<std::string> names;
  ZQ_Xml_Parse().getXmlModeNameList(names);
  LogLine("initCmbModeList modeSize:%d \n", static_cast<int>(names.size()));
  for (const std::string& n : names) ui::AddString(&box, QString::fromStdString(n));
  // findText gives -1 when nothing matches, and index -1 leaves the box without a selection.
  box.setCurrentIndex(box.findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

}  // namespace lumetra
