#include "ui/invoke.h"

#include <QThread>

#include "ui/hand_off.h"

namespace lumetra::ui::detail {

bool OnThreadOf(const QObject* context) {
  return QThread::currentThread() == context->thread();
}

bool InvokeQueued(QObject* context, std::function<void()> operation) {
  std::shared_ptr<HandOff> handOff = OpenHandOff(context);
  if (!handOff) return false;
  {
    std::lock_guard posting(PostingMutex());
    // Cancelled already (the context is closing or was deleted): nothing is posted to it.
    if (!handOff->IsQueued()) {
      CloseHandOff(context, handOff);
      return false;
    }
    QMetaObject::invokeMethod(
        context,
        [handOff, operation = std::move(operation), guard = DropGuard(handOff)] {
          SyncWithPoster();
          // Fails when the hand-off was cancelled after posting.
          if (!handOff->Begin()) return;
          operation();
          handOff->Finish();
        },
        Qt::QueuedConnection);
  }
  // The posting lock must be released before waiting, since the posted code takes it before it can
  // finish.
  const bool ran = handOff->Wait();
  CloseHandOff(context, handOff);
  return ran;
}

}  // namespace lumetra::ui::detail

namespace lumetra::ui {

void Post(QObject* context, std::function<void()> operation) {
  std::lock_guard posting(detail::PostingMutex());
  QMetaObject::invokeMethod(
      context,
      [operation = std::move(operation)] {
        detail::SyncWithPoster();
        operation();
      },
      Qt::QueuedConnection);
}

}  // namespace lumetra::ui
