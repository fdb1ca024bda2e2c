/*
 * Creates the mode editor page, owned by the caller.
 */
#include "console/console_pages.h"
#include "console/mode_page.h"

namespace lumetra {

std::unique_ptr<ui::PropertyPage> MakeModePage() {
  return std::make_unique<CLumetraDlg_MODE>();
}

}  // namespace lumetra
