// The worker's room handlers.

#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmppApp_rooms.h"

void CXmppApp::OnInviteParticipant(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::OnInviteParticipant] not built yet\n");
}

void CXmppApp::OnAcceptInvite(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::OnAcceptInvite] not built yet\n");
}

void CXmppApp::OnQuitRoom(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::OnQuitRoom] not built yet\n");
}

void CXmppApp::QuitRoom(const char* /*room_id*/, const char* /*service*/) {
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::QuitRoom] not built yet\n");
}

void CXmppApp::OnDestroyRoom(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::OnDestroyRoom] not built yet\n");
}

void CXmppApp::DestroyRoom(const char* /*room_id*/, const char* /*service*/) {
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::DestroyRoom] not built yet\n");
}

void CXmppApp::OnSendRoomMessage(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::OnSendRoomMessage] not built yet\n");
}

void CXmppApp::OnKickRoomMember(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::OnKickRoomMember] not built yet\n");
}

void CXmppApp::OnSetRoomName(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::OnSetRoomName] not built yet\n");
}

void CXmppApp::OnNotifyInviterDecline(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::OnNotifyInviterDecline] not built yet\n");
}

void CXmppApp::OnTryEnterAllPersistentRoom() {
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::OnTryEnterAllPersistentRoom] not built yet\n");
}

void CXmppApp::OnRejoinRoom(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::OnRejoinRoom] not built yet\n");
}

void CXmppApp::OnLeaveMeetingRoom() {
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::OnLeaveMeetingRoom] not built yet\n");
}

void CXmppApp::OnRoomSubjectCheck(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::OnRoomSubjectCheck] not built yet\n");
}

void CXmppApp::OnCheckPersistentRoom() {
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::OnCheckPersistentRoom] not built yet\n");
}

void CXmppApp::OnGetPersistentRoom() {
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::OnGetPersistentRoom] not built yet\n");
}
