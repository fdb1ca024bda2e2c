// SubnetsDialog: the address ranges behind routers that a scan also searches by unicast, and the
// pace of those queries; opened by "Subnets..." beside the scan controls. OK checks every line,
// puts the list in force and keeps it in the subnets file.
#pragma once

#include <filesystem>

#include "link/subnets.h"
#include "ui/dialog.h"

namespace lumetra {

class SubnetsDialog : public ui::Dialog {
  Q_OBJECT

 public:
  static constexpr int kIdRanges = 1201;
  static constexpr int kIdRate = 1202;

  explicit SubnetsDialog(QWidget* parent = nullptr);
  // Where OK keeps the list (SubnetFilePath() unless set).
  void setFile(std::filesystem::path file) { file_ = std::move(file); }

 protected:
  // The ranges and rate in force, one range a line.
  bool OnInitDialog() override;
  // A line that is not a range of at most /16, or a rate out of bounds, is refused with a
  // warning naming it and the dialog stays open. Otherwise the settings are put in force and
  // written to the file; a file that cannot be written is said (the settings hold for this run).
  void OnOK() override;

 private:
  std::filesystem::path file_;
};

// Reads the dialog's texts: ranges one a line (or separated by commas on a line), blank lines
// skipped; the rate as a whole number.
// nullopt with a message naming the line or the rate at fault.
std::optional<SubnetSettings> SubnetsFromTexts(const std::string& ranges, const std::string& rate,
                                               std::string* error);

}  // namespace lumetra
