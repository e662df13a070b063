#pragma once
// Holds the XMPP client's data lock for a scope, as the worker's stanza
// tasks hold it while they raise notifications (tests of what meets that
// lock from another thread); and the worker's next delayed message.

#include <cstddef>

namespace xmpptest {

class ClientDataLock {
 public:
  ClientDataLock();
  ~ClientDataLock();
  ClientDataLock(const ClientDataLock&) = delete;
  ClientDataLock& operator=(const ClientDataLock&) = delete;
};

// Room subject checks queued on the XMPP worker (each posted when a room's
// first subject arrives, due 10 s later); 0 when no worker runs. A check no
// longer queued has been taken: what the worker's socket brings next is
// handled after it.
size_t XmppWorkerSubjectChecks();

}  // namespace xmpptest
