// The client data lock for tests outside the XMPP library.

#include "xmpptest/client_data_lock.h"

#include "talk/libjingle/jingleData.h"

namespace xmpptest {

ClientDataLock::ClientDataLock() { g_cJingleData.JLock(); }

ClientDataLock::~ClientDataLock() { g_cJingleData.JUnlock(); }

}  // namespace xmpptest
