/*
 * Creates a new scan page on each call, owned by the caller.
 */
#include "console/console_pages.h"
#include "console/scan_page.h"

namespace lumetra {

std::unique_ptr<ui::PropertyPage> MakeScanPage() {
  return std::make_unique<CLumetraDlg>();
}

}  // namespace lumetra
