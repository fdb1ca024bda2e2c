// The site as it is now (operations/site_export.h) and the site file's setup object
// (site/site_file.h), under the names `export` and `import` use.
#pragma once

#include "operations/site_export.h"
#include "site/site_file.h"

namespace lumetra::cli {

using operations::FoundDevice;
using operations::FoundSite;
using operations::ReadWish;
using site::ImportableSetup;
using site::SiteSetupJson;

}  // namespace lumetra::cli
