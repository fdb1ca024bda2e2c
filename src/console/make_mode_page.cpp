#include "console/console_pages.h"
#include "console/placeholder_page.h"

namespace lumetra {

std::unique_ptr<ui::PropertyPage> MakeModePage() {
  // CLumetraDlg_MODE (template 153) takes this place.
  return std::make_unique<PlaceholderPage>(QStringLiteral("Pre edit mode"), 487, 292, false);
}

}  // namespace lumetra
