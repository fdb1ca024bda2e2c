/*
 * Builds the activity page and hands its ownership to the caller.
 */
#include "console/activity_page.h"
#include "console/console_pages.h"

namespace lumetra {

std::unique_ptr<ui::PropertyPage> MakeActivityPage() {
  return std::make_unique<ActivityPage>();
}

}  // namespace lumetra
