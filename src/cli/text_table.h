// A plain text table: columns padded to their widest cell, two blanks apart. Cells are shown as
// display text (discovery/device_text.h), so a cell is always one line of printable text.
#pragma once

#include <string>
#include <vector>

namespace lumetra::cli {

class TextTable {
 public:
  void AddRow(std::vector<std::string> cells) { rows_.push_back(std::move(cells)); }
  bool Empty() const { return rows_.empty(); }
  // Every row on its own line, each line indented by `indent` blanks.
  std::string Render(size_t indent = 0) const;

 private:
  std::vector<std::vector<std::string>> rows_;
};

}  // namespace lumetra::cli
