// Message boxes that any thread may ask for.
#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>

namespace lumetra::ui {

// Shows a message box and waits until it is closed. The box belongs to the window of `context`
// (when it is a widget): it is that window's child, modal to it, and takes input whatever modal
// dialog that window runs in. On the UI thread it runs in its own loop. From a worker thread it
// is opened on the thread of `context` and the worker waits. Returns the button that closed it;
// NoButton when it could not be shown, or was closed because `context` is closing or was
// deleted. The text is shown as plain text, never as rich text.
QMessageBox::StandardButton ShowMessageBox(QObject* context, QMessageBox::Icon icon,
                                           const QString& title, const QString& text,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// The window a box asked for with `context` belongs to: the widget's window, or nullptr when
// `context` is no widget. UI thread.
QWidget* OwnerWindow(QObject* context);

}  // namespace lumetra::ui
