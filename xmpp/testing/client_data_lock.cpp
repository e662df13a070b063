// The client data lock for tests outside the XMPP library.

#include "xmpptest/client_data_lock.h"

#include "talk/libjingle/jingleData.h"
#include "talk/xmpp/xmppApp.h"

namespace xmpptest {

ClientDataLock::ClientDataLock() { g_cJingleData.JLock(); }

ClientDataLock::~ClientDataLock() { g_cJingleData.JUnlock(); }

size_t XmppWorkerSubjectChecks() {
  CXmppApp* worker = g_cJingleData.GetXmppApp();
  return worker != nullptr ? worker->Queued(XMPP_MSG_ROOM_SUBJECT_CHECK) : 0;
}

}  // namespace xmpptest
