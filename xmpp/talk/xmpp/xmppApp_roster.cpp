// The worker's roster-group (DMS), custom-configuration, temporary
// subscription, conference-query and delayed-stanza handlers.

#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmpppump.h"

void CXmppApp::OnDmsAddGroup(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_JINGLE, 100, "Xmpp[%s]: OnDmsAddGroup not in this build, dropped\n", StateName(m_dwState));
}

void CXmppApp::OnDmsDelGroup(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_JINGLE, 100, "Xmpp[%s]: OnDmsDelGroup not in this build, dropped\n", StateName(m_dwState));
}

void CXmppApp::OnDmsModifyGroup(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_JINGLE, 100, "Xmpp[%s]: OnDmsModifyGroup not in this build, dropped\n", StateName(m_dwState));
}

void CXmppApp::OnDmsAddMember(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_JINGLE, 100, "Xmpp[%s]: OnDmsAddMember not in this build, dropped\n", StateName(m_dwState));
}

void CXmppApp::OnDmsDelMember(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_JINGLE, 100, "Xmpp[%s]: OnDmsDelMember not in this build, dropped\n", StateName(m_dwState));
}

void CXmppApp::OnDmsModifyMember(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_JINGLE, 100, "Xmpp[%s]: OnDmsModifyMember not in this build, dropped\n", StateName(m_dwState));
}

void CXmppApp::OnDmsMoveMember(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_JINGLE, 100, "Xmpp[%s]: OnDmsMoveMember not in this build, dropped\n", StateName(m_dwState));
}

void CXmppApp::OnSetCustomCfg(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_JINGLE, 100, "Xmpp[%s]: OnSetCustomCfg not in this build, dropped\n", StateName(m_dwState));
}

void CXmppApp::OnSendCustomMsg(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_JINGLE, 100, "Xmpp[%s]: OnSendCustomMsg not in this build, dropped\n", StateName(m_dwState));
}

void CXmppApp::OnTempSubscribe(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_JINGLE, 100, "Xmpp[%s]: OnTempSubscribe not in this build, dropped\n", StateName(m_dwState));
}

void CXmppApp::OnUnTempSubscribe(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_JINGLE, 100, "Xmpp[%s]: OnUnTempSubscribe not in this build, dropped\n", StateName(m_dwState));
}

void CXmppApp::OnQueryConfRoom(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_JINGLE, 100, "Xmpp[%s]: OnQueryConfRoom not in this build, dropped\n", StateName(m_dwState));
}

void CXmppApp::OnQueryPeerStatus(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_JINGLE, 100, "Xmpp[%s]: OnQueryPeerStatus not in this build, dropped\n", StateName(m_dwState));
}

void CXmppApp::OnSendDelayedStanza(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_JINGLE, 100, "Xmpp[%s]: OnSendDelayedStanza not in this build, dropped\n", StateName(m_dwState));
}

