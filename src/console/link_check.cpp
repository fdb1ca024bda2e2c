/*
 * Turns the result of one link check into sentences for the operator and shows them in a warning
 * box. The text doubles as the flag: when it is empty, the caller gets false and neither a box nor
 * a log line appears.
 */
#include "console/link_check.h"

#include "link/log.h"
#include "operations/session_start.h"
#include "ui/message_box.h"

namespace lumetra {

QString LinkProblems() {
  QString problems;
  const LinkCheck check = CheckLink();
  if (!check.replyPorts.empty()) {
    problems += QString::fromStdString(check.replyPorts) +
                QStringLiteral(
                    ". Close the other program (a second console or a script) and "
                    "scan again.");
  }
  if (check.foreignAddress) {
    // The line break goes in only when the port sentence came first, so an address problem alone
    // does not begin with an empty line.
    if (!problems.isEmpty()) problems += QLatin1Char('\n');
    problems += QStringLiteral(
                    "%1 is not an address of this computer: enter one of its own "
                    "addresses under IP Address.")
                    .arg(QString::fromStdString(FormatIpv4(*check.foreignAddress)));
  }
  return problems;
}

bool WarnAboutLinkProblems(QObject* context) {
  const QString problems = LinkProblems();
  if (problems.isEmpty()) return false;
  LogLine("link problem: %s\n", problems.toUtf8().constData());
  ui::ShowMessageBox(context, QMessageBox::Warning, QStringLiteral("warning"),
                     QStringLiteral("Scans will find no devices.\n") + problems);
  return true;
}

}  // namespace lumetra
