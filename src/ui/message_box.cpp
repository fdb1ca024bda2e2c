#include "ui/message_box.h"

#include <QPointer>
#include <atomic>
#include <memory>

#include "ui/hand_off.h"
#include "ui/invoke.h"
#include "ui/modal.h"

namespace lumetra::ui {

namespace {

// Opens the box on the UI thread and ties its closing to the hand-off.
// A box owned by the context's window and modal to it. A box that blocks nothing would itself
// be blocked by a modal dialog of that window: it would show, take no input and never close.
std::unique_ptr<QMessageBox> MakeBox(QObject* context, QMessageBox::Icon icon, const QString& title,
                                     const QString& text, QMessageBox::StandardButtons buttons) {
  QWidget* owner = OwnerWindow(context);
  auto box = std::make_unique<QMessageBox>(icon, title, text, buttons, owner);
  box->setTextFormat(Qt::PlainText);
  box->setWindowModality(owner != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
  return box;
}

void OpenBoxFor(QObject* context, const std::shared_ptr<detail::HandOff>& handOff,
                const std::shared_ptr<std::atomic<int>>& result, QMessageBox::Icon icon,
                const QString& title, const QString& text, QMessageBox::StandardButtons buttons) {
  // Released when it closes, or when the context closes; Qt deletes it once it is idle (and
  // with its owner window at the latest).
  QPointer<QMessageBox> box = MakeBox(context, icon, title, text, buttons).release();
  QObject::connect(box, &QDialog::finished, box, [handOff, result, box](int button) {
    result->store(button);
    handOff->Finish();
    if (box) box->deleteLater();
  });
  handOff->SetCanceller([box] {
    if (!box) return;
    box->disconnect();
    box->hide();
    box->deleteLater();
  });
  box->show();
  NotifyDialogOpened(*box);
}

}  // namespace

QWidget* OwnerWindow(QObject* context) {
  auto* widget = qobject_cast<QWidget*>(context);
  return widget != nullptr ? widget->window() : nullptr;
}

QMessageBox::StandardButton ShowMessageBox(QObject* context, QMessageBox::Icon icon,
                                           const QString& title, const QString& text,
                                           QMessageBox::StandardButtons buttons) {
  if (context == nullptr) return QMessageBox::NoButton;
  if (detail::OnThreadOf(context)) {
    std::unique_ptr<QMessageBox> box = MakeBox(context, icon, title, text, buttons);
    const QPointer<QMessageBox> alive(box.get());
    const int button = RunModal(*box);
    // An owner deleted while the box ran has deleted it too.
    if (!alive) static_cast<void>(box.release());
    return static_cast<QMessageBox::StandardButton>(button);
  }
  std::shared_ptr<detail::HandOff> handOff = detail::OpenHandOff(context);
  if (!handOff) return QMessageBox::NoButton;
  auto result = std::make_shared<std::atomic<int>>(QMessageBox::NoButton);
  {
    std::lock_guard posting(detail::PostingMutex());
    QMetaObject::invokeMethod(
        context,
        [context, handOff, result, icon, title, text, buttons, guard = detail::DropGuard(handOff)] {
          detail::SyncWithPoster();
          if (handOff->Begin()) OpenBoxFor(context, handOff, result, icon, title, text, buttons);
        },
        Qt::QueuedConnection);
  }
  handOff->Wait();
  detail::CloseHandOff(context, handOff);
  return static_cast<QMessageBox::StandardButton>(result->load());
}

}  // namespace lumetra::ui
