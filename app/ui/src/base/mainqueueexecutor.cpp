#include "base/mainqueueexecutor.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "mtc/platform/dispatch.h"

namespace orbui {

void installMainQueueExecutor() {
  using mtc::platform::MainQueue;
  MainQueue::setExecutor([](MainQueue::Block block) {
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;  // the application is gone: nothing runs any more
    QMetaObject::invokeMethod(app, [block = std::move(block)] { block(); }, Qt::QueuedConnection);
  });
  // What was queued before the executor came.
  QMetaObject::invokeMethod(QCoreApplication::instance(), [] { MainQueue::drain(); }, Qt::QueuedConnection);
}

void removeMainQueueExecutor() { mtc::platform::MainQueue::setExecutor(nullptr); }

}  // namespace orbui
