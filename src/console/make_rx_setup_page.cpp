#include "console/console_pages.h"
#include "console/placeholder_page.h"

namespace lumetra {

std::unique_ptr<ui::Dialog> MakeRxSetupPage() {
  // IPTV_Rx_SetupDlg (template 130) takes this place.
  return std::make_unique<ui::Dialog>(
      PlaceholderTemplate(QStringLiteral("Rx Setup Page"), 477, 318));
}

}  // namespace lumetra
