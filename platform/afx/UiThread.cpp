#include "afx/UiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <mutex>

namespace {

// Qt's event queue hands posted work over under a lock of its own, which
// the thread sanitizer does not see (Qt is not built with it). This one is
// held by the poster around the hand-over (the work and Qt's holder of it
// made) and taken by the user-interface thread before the work runs, so
// that the order is one the sanitizer sees too; it is never held while
// anything waits.
std::mutex g_handover;

}  // namespace

bool AfxIsUiThread()
{
  QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

void AfxRunOnUiThread(const std::function<void()>& work)
{
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() == app->thread()) {
    work();
    return;
  }
  QMetaObject::invokeMethod(app, [&work] { work(); }, Qt::BlockingQueuedConnection);
}

void AfxPostToUiThread(std::function<void()> work)
{
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) {
    work();
    return;
  }
  std::lock_guard<std::mutex> handover(g_handover);
  QMetaObject::invokeMethod(
      app,
      [w = std::move(work)] {
        { std::lock_guard<std::mutex> received(g_handover); }
        w();
      },
      Qt::QueuedConnection);
}

bool AfxUiLoopExists() { return QCoreApplication::instance() != nullptr; }
