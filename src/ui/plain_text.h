// Text that Qt must show as it stands. Qt takes a tooltip, or a label left at Qt::AutoText,
// that looks like HTML (Qt::mightBeRichText) as rich text: a device name such as "<img src=x>"
// would be drawn as markup. Device text goes to such places only through these.
#pragma once

#include <QString>

namespace lumetra::ui {

// A tooltip string that Qt shows as exactly `text`: `text` itself when Qt would take it as
// plain text, else `text` escaped as HTML (blanks and line breaks kept).
QString PlainToolTip(const QString& text);

}  // namespace lumetra::ui
