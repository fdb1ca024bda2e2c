// Template 102: the controls of the device scan page.
#pragma once

#include "ui/dialog_template.h"

namespace lumetra {

ui::DialogTemplate ScanPageTemplate();

}  // namespace lumetra
