#pragma once
// The main queue of the models (mtc::platform::MainQueue) on Qt's main
// thread: every block goes to the application object's event queue
// (QMetaObject::invokeMethod with a queued connection), so model blocks run
// between the window's events, in the order they were given.

namespace orbui {

// Installs the executor (call once the QApplication exists). The blocks
// that waited before it are run from the event queue too.
void installMainQueueExecutor();
// Takes it out again (before the QApplication ends): blocks wait for
// MainQueue::drain().
void removeMainQueueExecutor();

}  // namespace orbui
