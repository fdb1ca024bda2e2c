#include "cli/setup_show.h"

#include "cli/text_table.h"

namespace lumetra::cli {

std::string ShowJson(const std::vector<ShownField>& fields) {
  return JsonText(ShowJsonObject(fields)) + "\n";
}

std::string ShowTable(const std::vector<ShownField>& fields) {
  TextTable t;
  for (const ShownField& f : fields) {
    if (auto n = std::get_if<int64_t>(&f.value)) {
      t.AddRow({f.key, std::to_string(*n), f.meaning});
    } else if (auto text = std::get_if<std::string>(&f.value)) {
      t.AddRow({f.key, *text, f.meaning});
    } else {
      t.AddRow({f.key, std::get<bool>(f.value) ? "on" : "off", f.meaning});
    }
  }
  return t.Render();
}

}  // namespace lumetra::cli
