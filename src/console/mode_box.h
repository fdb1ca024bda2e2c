// The Select Mode box of the scan page and the mode page: the names of the stored modes.
#pragma once

#include <QString>

class QComboBox;

namespace lumetra {

// Refills the box with the stored mode names in file order (a sorted box sorts them) and
// selects the entry whose text equals `name` exactly; none is selected when no entry does.
// Logs "initCmbModeList modeSize:%d \n".
void FillModeBox(QComboBox& box, const QString& name);

}  // namespace lumetra
