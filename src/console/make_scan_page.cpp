#include "console/console_pages.h"
#include "console/placeholder_page.h"

namespace lumetra {

std::unique_ptr<ui::PropertyPage> MakeScanPage() {
  // CLumetraDlg (template 102) takes this place.
  return std::make_unique<PlaceholderPage>(QStringLiteral("Device Scan Page"), 487, 292, true);
}

}  // namespace lumetra
