// Message boxes that any thread may ask for.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>

namespace lumetra::ui {

// Shows a message box without an owner window and waits until it is closed. On the UI thread
// it runs modally. From a worker thread it is shown on the thread of `context` without blocking
// the windows there, and the worker waits. Returns the button that closed it; NoButton when it
// could not be shown, or was closed because `context` is closing or was deleted. The text is
// shown as plain text, never as rich text.
QMessageBox::StandardButton ShowMessageBox(QObject* context, QMessageBox::Icon icon,
                                           const QString& title, const QString& text,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok);

}  // namespace lumetra::ui
