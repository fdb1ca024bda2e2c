/*
 * Builds the text for a program's help page and version line from a HelpPage the caller fills in.
 * HelpText starts with UsageLine, then collects pairs of label and text for the options, the
 * settings and the exit codes in one vector it reuses, and has Columns lay out each section with
 * its own width. The pairs hold views into the page's texts, while the returned string owns a
 * copy.
 */
#include "args/help_text.h"

#include <algorithm>
#include <vector>

#include "lumetra_version.h"

namespace lumetra::args {
namespace {

// Rows of two columns, the second aligned; its further lines ('\n') start in the same column.
std::string Columns(const std::vector<std::pair<std::string, std::string_view>>& rows) {
  size_t width = 0;
  for (const auto& [left, right] : rows) width = std::max(width, left.size());
  std::string text;
  for (const auto& [left, right] : rows) {
    text += "  " + left;
    // The first pad closes the gap after the label, later ones replace the label as well: with a
    // widest label of 10, a label of 6 gets 6 spaces, and a continuation line gets 14.
    std::string pad(width - left.size() + 2, ' ');
    size_t start = 0;
    while (true) {
      const size_t end = right.find('\n', start);
      text += pad;
      text += right.substr(start, end == std::string_view::npos ? right.npos : end - start);
      text += '\n';
      if (end == std::string_view::npos) break;
      start = end + 1;
      pad.assign(width + 4, ' ');
    }
  }
  return text;
}

std::string OptionColumn(const Option& o) {
  std::string text;
  // Four spaces stand in for a two-character alias and its comma ("-h, "), so the long names line
  // up.
  if (o.alias.empty()) {
    text = "    ";
  } else {
    text.append(o.alias).append(", ");
  }
  text.append(o.name);
  if (o.TakesValue()) text.append(" ").append(o.value);
  return text;
}

}  // namespace

std::string UsageLine(const HelpPage& page) {
  return "usage: " + std::string(page.program) + " " + Synopsis(page.options) + "\n";
}

std::string HelpText(const HelpPage& page) {
  std::string text = UsageLine(page);
  text += std::string(page.summary) + "\n";

  std::vector<std::pair<std::string, std::string_view>> rows;
  for (const Option& o : page.options) {
    // An option without help text stays out of the list, and so does not widen the column.
    if (!o.help.empty()) rows.emplace_back(OptionColumn(o), o.help);
  }
  text += "\nOptions:\n" + Columns(rows);
  if (!page.optionNotes.empty()) text += std::string(page.optionNotes) + "\n";

  if (!page.settings.empty()) {
    rows.clear();
    for (const Setting& s : page.settings) rows.emplace_back(std::string(s.name), s.help);
    text += "\nEnvironment:\n" + Columns(rows);
  }
  if (!page.exits.empty()) {
    rows.clear();
    for (const ExitStatus& e : page.exits) rows.emplace_back(std::to_string(e.code), e.meaning);
    text += "\nExit status:\n" + Columns(rows);
  }
  return text;
}

std::string VersionLine(std::string_view program) {
  return std::string(program) + " " + std::string(kVersion) + "\n";
}

}  // namespace lumetra::args
