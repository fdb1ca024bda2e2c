// The browser console's files (src/api/web, each named by its path below it) and the API
// document (docs/api.yaml and its JSON form), built into lumetrad.
#pragma once

#include <span>
#include <string_view>

namespace lumetra::api {

struct PanelFile {
  std::string_view name;  // "index.html", "js/app.js", ..., "api.yaml", "openapi.json"
  std::string_view contentType;
  std::string_view content;
};

std::span<const PanelFile> PanelFiles();

}  // namespace lumetra::api
