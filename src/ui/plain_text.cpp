/*
 * Escapes tooltip text only when Qt would otherwise read it as markup.
 */
#include "ui/plain_text.h"

#include <QTextDocument>

namespace lumetra::ui {

QString PlainToolTip(const QString& text) {
  if (!Qt::mightBeRichText(text)) return text;
  return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

}  // namespace lumetra::ui
