#include "console/console_pages.h"
#include "console/placeholder_page.h"

namespace lumetra {

std::unique_ptr<ui::Dialog> MakeTxSetupPage() {
  // IPTV_Tx_SetupDlg (template 129) takes this place.
  return std::make_unique<ui::Dialog>(
      PlaceholderTemplate(QStringLiteral("Tx Setup Page"), 477, 322));
}

}  // namespace lumetra
