/*
 * Rewrites a bar-separated filter into Qt's form and shows a modal open dialog with it, giving
 * back one path or nullopt.
 */
#include "ui/file_dialog.h"

#include <QFileDialog>
#include <QRegularExpression>
#include <QStringList>

#include "ui/modal.h"

namespace lumetra::ui {

QString QtFileFilter(const QString& filter) {
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList entries;
  // Parts are read in pairs of text and patterns; the i + 1 bound leaves out a last text that has
  // no patterns.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    const QString& text = parts[i];
    if (text.isEmpty()) break;  // the closing "||"
    QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (QString& p : patterns) {
      p = p.trimmed();
      if (p == QLatin1String("*.*")) p = QStringLiteral("*");
    }
    // The text names its patterns in parentheses; Qt reads the patterns from there.
    QString name = text;
    // Just the group at the very end is removed: "Text (old) (*.a)" with patterns "*.a;*.b"
    // becomes "Text (old) (*.a *.b)".
    name.remove(QRegularExpression(QStringLiteral("\\s*\\([^()]*\\)\\s*$")));
    entries << name + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
  }
  return entries.join(QStringLiteral(";;"));
}

std::optional<QString> GetOpenFileName(const QString& filter) {
  QFileDialog dialog(nullptr);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(QFileDialog::ExistingFile);
  dialog.setNameFilter(QtFileFilter(filter));
  if (RunModal(dialog) != QDialog::Accepted) return std::nullopt;
  const QStringList files = dialog.selectedFiles();
  // An empty list counts as no choice, which also keeps front() from being called on it.
  if (files.isEmpty()) return std::nullopt;
  return files.front();
}

}  // namespace lumetra::ui
