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
void OpenBoxFor(const std::shared_ptr<detail::HandOff>& handOff,
                const std::shared_ptr<std::atomic<int>>& result, QMessageBox::Icon icon,
                const QString& title, const QString& text, QMessageBox::StandardButtons buttons) {
  auto owned = std::make_unique<QMessageBox>(icon, title, text, buttons);
  owned->setTextFormat(Qt::PlainText);
  // Released when it closes, or when the context closes; Qt deletes it once it is idle.
  QPointer<QMessageBox> box = owned.release();
  box->setWindowModality(Qt::NonModal);  // without an owner it blocks no other window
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

QMessageBox::StandardButton ShowMessageBox(QObject* context, QMessageBox::Icon icon,
                                           const QString& title, const QString& text,
                                           QMessageBox::StandardButtons buttons) {
  if (context == nullptr) return QMessageBox::NoButton;
  if (detail::OnThreadOf(context)) {
    QMessageBox box(icon, title, text, buttons);
    box.setTextFormat(Qt::PlainText);
    return static_cast<QMessageBox::StandardButton>(RunModal(box));
  }
  std::shared_ptr<detail::HandOff> handOff = detail::OpenHandOff(context);
  if (!handOff) return QMessageBox::NoButton;
  auto result = std::make_shared<std::atomic<int>>(QMessageBox::NoButton);
  {
    std::lock_guard posting(detail::PostingMutex());
    QMetaObject::invokeMethod(
        context,
        [handOff, result, icon, title, text, buttons, guard = detail::DropGuard(handOff)] {
          detail::SyncWithPoster();
          if (handOff->Begin()) OpenBoxFor(handOff, result, icon, title, text, buttons);
        },
        Qt::QueuedConnection);
  }
  handOff->Wait();
  detail::CloseHandOff(context, handOff);
  return static_cast<QMessageBox::StandardButton>(result->load());
}

}  // namespace lumetra::ui
