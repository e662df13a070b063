#pragma once
// Holds the XMPP client's data lock for a scope, as the worker's stanza
// tasks hold it while they raise notifications (tests of what meets that
// lock from another thread); and the worker's next delayed message.

#include <cstdint>

namespace xmpptest {

class ClientDataLock {
 public:
  ClientDataLock();
  ~ClientDataLock();
  ClientDataLock(const ClientDataLock&) = delete;
  ClientDataLock& operator=(const ClientDataLock&) = delete;
};

// Platform time (ms) at which the XMPP worker's next delayed message is due;
// 0 when none is queued or no worker runs. Once the clock has passed a due
// time, a later value means the worker has taken that message: what its
// socket brings next is handled after it.
uint64_t XmppWorkerNextDueMs();

}  // namespace xmpptest
