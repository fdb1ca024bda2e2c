// Hand-off of control operations from worker threads to the UI thread, with SendMessage
// semantics: the worker waits until the operation has run.
#pragma once

#include <QObject>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

namespace lumetra::ui {

namespace detail {
bool OnThreadOf(const QObject* context);
bool InvokeQueued(QObject* context, std::function<void()> operation);
}  // namespace detail

// Runs `f` on the thread of `context` (the UI thread for widgets) and waits for it. Called on
// that thread itself, runs `f` at once. Returns false, without running `f`, when the context is
// deleted before `f` could run or is closing (CloseHandOffs, as a page's teardown does); the
// caller then stops touching the page. `f` must not open a modal loop: use ShowMessageBox.
template <class F>
bool Invoke(QObject* context, F&& f) {
  if (context == nullptr) return false;
  if (detail::OnThreadOf(context)) {
    std::forward<F>(f)();
    return true;
  }
  return detail::InvokeQueued(context, std::function<void()>(std::forward<F>(f)));
}

// As Invoke, for an operation with a result; nullopt when it did not run.
template <class F, class R = std::invoke_result_t<F&>>
std::optional<R> InvokeValue(QObject* context, F&& f) {
  std::optional<R> result;
  Invoke(context, [&result, &f] { result.emplace(f()); });
  return result;
}

// Posts `operation` to the thread of `context` and returns at once, without waiting for it (it
// is dropped if the context is deleted first). What the caller built for it is ordered before
// it runs, visibly to ThreadSanitizer.
void Post(QObject* context, std::function<void()> operation);

// UI thread. Closes the hand-offs of `context`: queued ones are cancelled, their workers return
// false, and later Invoke calls from workers return false at once. Nested: each call needs its
// ReopenHandOffs.
void CloseHandOffs(QObject* context);
void ReopenHandOffs(QObject* context);
bool HandOffsClosed(const QObject* context);
// Workers waiting for `context` right now (for tests and diagnostics).
int PendingHandOffs(const QObject* context);

}  // namespace lumetra::ui
