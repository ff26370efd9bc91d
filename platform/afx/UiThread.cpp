#include "afx/UiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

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
  QMetaObject::invokeMethod(app, [w = std::move(work)] { w(); }, Qt::QueuedConnection);
}

bool AfxUiLoopExists() { return QCoreApplication::instance() != nullptr; }
