// Shows the busy pointer while the UI thread waits on a device, and restores it on every way out.
#pragma once

#include <QApplication>
#include <QCursor>

namespace lumetra::ui {

class BusyCursor {
 public:
  BusyCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }
  ~BusyCursor() { QApplication::restoreOverrideCursor(); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;
};

}  // namespace lumetra::ui
