// Open-file dialogs with filters written as the console's dialogs write them:
// "Text (*.a)|*.a|All Files (*.*)|*.*||".
#pragma once

#include <QString>
#include <optional>

namespace lumetra::ui {

// The Qt form of such a filter: "Text (*.a);;All Files (*)". Each pair becomes its text with
// the pattern list of the pair in parentheses; "*.*" becomes "*", as in Qt "*.*" would only
// match names that contain a dot.
QString QtFileFilter(const QString& filter);

// Asks for one existing file to open, with a filter in the form above, no owner window, no
// initial name and no default extension. The full path of the chosen file, or nullopt when
// the operator cancelled. Runs through RunModal, so tests answer it like any dialog.
std::optional<QString> GetOpenFileName(const QString& filter);

}  // namespace lumetra::ui
