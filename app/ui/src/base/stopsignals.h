#pragma once
// SIGINT and SIGTERM into the event loop: the handler only writes the
// signal's number into a pipe; a socket notifier on the pipe's other end
// calls onSignal(signo) on the main thread, between events.

#include <functional>

class QObject;

namespace orbui {

// False when the pipe cannot be made (the signals keep their handlers).
// A second call replaces the first.
bool installStopSignals(QObject* owner, std::function<void(int signo)> onSignal);
// Gives SIGINT and SIGTERM their default handling back and closes the pipe.
void removeStopSignals();

}  // namespace orbui
