/*
 * Renders in two passes, because a column's width is known only after its last row: the first
 * converts and measures the cells, the second pads them.
 */
#include "cli/text_table.h"

#include <algorithm>

#include "cli/utf8.h"
#include "discovery/device_text.h"

namespace lumetra::cli {

std::string TextTable::Render(size_t indent) const {
  // Every cell as display text: no cell can end its row early or reach the terminal's controls.
  std::vector<std::vector<std::string>> shown;
  shown.reserve(rows_.size());
  std::vector<size_t> widths;
  for (const auto& row : rows_) {
    if (widths.size() < row.size()) widths.resize(row.size(), 0);
    std::vector<std::string>& cells = shown.emplace_back();
    for (size_t c = 0; c < row.size(); ++c) {
      cells.push_back(DisplayText(row[c]));
      widths[c] = std::max(widths[c], CodePointCount(cells[c]));
    }
  }
  std::string out;
  for (const auto& row : shown) {
    std::string line(indent, ' ');
    for (size_t c = 0; c < row.size(); ++c) {
      line += row[c];
      // With a widest cell of 6, a cell of 4 gets 6 - 4 + 2 = 4 blanks. A row's last cell gets
      // none, and rows may differ in length.
      if (c + 1 < row.size()) line.append(widths[c] - CodePointCount(row[c]) + 2, ' ');
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace lumetra::cli
