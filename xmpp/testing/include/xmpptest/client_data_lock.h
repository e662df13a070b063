#pragma once
// Holds the XMPP client's data lock for a scope, as the worker's stanza
// tasks hold it while they raise notifications (tests of what meets that
// lock from another thread).

namespace xmpptest {

class ClientDataLock {
 public:
  ClientDataLock();
  ~ClientDataLock();
  ClientDataLock(const ClientDataLock&) = delete;
  ClientDataLock& operator=(const ClientDataLock&) = delete;
};

}  // namespace xmpptest
