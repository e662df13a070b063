// The client data lock for tests outside the XMPP library.

#include "xmpptest/client_data_lock.h"

#include "talk/libjingle/jingleData.h"
#include "talk/xmpp/xmppApp.h"

namespace xmpptest {

ClientDataLock::ClientDataLock() { g_cJingleData.JLock(); }

ClientDataLock::~ClientDataLock() { g_cJingleData.JUnlock(); }

uint64_t XmppWorkerNextDueMs() {
  CXmppApp* worker = g_cJingleData.GetXmppApp();
  return worker != nullptr ? worker->NextDueMs() : 0;
}

}  // namespace xmpptest
