// The browser panel's files (src/api/web) and the OpenAPI document (src/api/openapi.json),
// built into lumetrad.
#pragma once

#include <span>
#include <string_view>

namespace lumetra::api {

struct PanelFile {
  std::string_view name;  // "index.html", "panel.js", ..., "openapi.json"
  std::string_view contentType;
  std::string_view content;
};

std::span<const PanelFile> PanelFiles();

}  // namespace lumetra::api
