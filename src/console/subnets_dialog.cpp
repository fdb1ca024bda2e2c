#include "console/subnets_dialog.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <sstream>

#include "console/subnet_file.h"
#include "link/log.h"
#include "ui/controls.h"
#include "ui/message_box.h"

namespace lumetra {
namespace {

ui::DialogTemplate SubnetsTemplate() {
  using ui::ControlKind;
  using ui::kNoId;
  ui::DialogTemplate t;
  t.title = QStringLiteral("Subnets");
  t.w = 220;
  t.h = 150;
  t.controls = {
      {kNoId, ControlKind::kLabel,
       QStringLiteral("Subnets behind routers that a scan also searches, one a line "
                      "(A.B.C.D/N, at most a /16):"),
       7, 7, 206, 18},
      {SubnetsDialog::kIdRanges, ControlKind::kEdit, QString(), 7, 27, 206, 70, ui::kMultiLine},
      {kNoId, ControlKind::kLabel, QStringLiteral("Queries per second:"), 7, 106},
      {SubnetsDialog::kIdRate, ControlKind::kEdit, QString(), 90, 104, 40, 13, ui::kDigitsOnly},
      {ui::kIdOk, ControlKind::kDefButton, QStringLiteral("OK"), 107, 129, 50, 14},
      {ui::kIdCancel, ControlKind::kButton, QStringLiteral("Cancel"), 163, 129, 50, 14},
  };
  return t;
}

}  // namespace

std::optional<SubnetSettings> SubnetsFromTexts(const std::string& ranges, const std::string& rate,
                                               std::string* error) {
  SubnetSettings settings;
  std::istringstream lines(ranges);
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    std::string why;
    const auto some = ParseSubnetList(line, &why);
    if (!some) {
      if (error) *error = "Line " + std::to_string(number) + ": " + why + ".";
      return std::nullopt;
    }
    settings.ranges.insert(settings.ranges.end(), some->begin(), some->end());
  }
  std::string why;
  const auto perSecond = ParseSubnetQueryRate(rate, &why);
  if (!perSecond) {
    if (error) *error = "Queries per second: " + why + ".";
    return std::nullopt;
  }
  settings.queryRate = *perSecond;
  return settings;
}

SubnetsDialog::SubnetsDialog(QWidget* parent)
    : ui::Dialog(SubnetsTemplate(), parent), file_(SubnetFilePath()) {}

bool SubnetsDialog::OnInitDialog() {
  const SubnetSettings settings = ActiveSubnetSettings();
  QString lines;
  for (const Ipv4Range& r : settings.ranges) {
    lines += QString::fromStdString(FormatSubnet(r)) + QLatin1Char('\n');
  }
  auto* ranges = ui::item<QPlainTextEdit>(this, kIdRanges);
  ranges->setPlainText(lines);
  ranges->setFocus();
  auto* rate = ui::item<QLineEdit>(this, kIdRate);
  rate->setMaxLength(6);
  rate->setText(QString::number(settings.queryRate));
  return true;
}

void SubnetsDialog::OnOK() {
  const std::string ranges = ui::item<QPlainTextEdit>(this, kIdRanges)->toPlainText().toStdString();
  const std::string rate = ui::item<QLineEdit>(this, kIdRate)->text().trimmed().toStdString();
  std::string error;
  auto settings = SubnetsFromTexts(ranges, rate, &error);
  if (!settings) {
    ui::ShowMessageBox(this, QMessageBox::Warning, QStringLiteral("Subnets"),
                       QString::fromStdString(error));
    return;
  }
  SetSubnetSettings(*settings);
  LogLine("subnets searched: %s, %d queries per second\n",
          FormatSubnetList(ActiveSubnetSettings().ranges).c_str(), settings->queryRate);
  if (!WriteSubnetFile(file_, ActiveSubnetSettings(), &error)) {
    LogLine("subnets file not saved: %s\n", error.c_str());
    ui::ShowMessageBox(this, QMessageBox::Warning, QStringLiteral("Subnets"),
                       QString::fromStdString("The subnets hold for this run but could not be "
                                              "kept: " +
                                              error));
  }
  EndDialog(ui::kIdOk);
}

}  // namespace lumetra
