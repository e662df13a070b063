// The worker's vCard and screened-room handlers.

#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmpppump.h"

void CXmppApp::OnGetVCard(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_JINGLE, 100, "Xmpp[%s]: OnGetVCard not in this build, dropped\n", StateName(m_dwState));
}

void CXmppApp::OnSetVCard(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_JINGLE, 100, "Xmpp[%s]: OnSetVCard not in this build, dropped\n", StateName(m_dwState));
}

void CXmppApp::OnScreenChatrooms(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_JINGLE, 100, "Xmpp[%s]: OnScreenChatrooms not in this build, dropped\n", StateName(m_dwState));
}

