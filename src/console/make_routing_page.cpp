/*
 * Lets callers own a routing page without including its own header.
 */
#include "console/console_pages.h"
#include "console/routing_page.h"

namespace lumetra {

std::unique_ptr<ui::PropertyPage> MakeRoutingPage() {
  return std::make_unique<RoutingPage>();
}

}  // namespace lumetra
