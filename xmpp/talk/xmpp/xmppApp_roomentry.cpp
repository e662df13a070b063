// The worker's room entry, history marks, room pictures, re-invitations, member lists and file sessions.

#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmppApp_rooms.h"

void CXmppApp::OnCreateUniqueRoom(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::OnCreateUniqueRoom] not built yet\n");
}

void CXmppApp::OnCreateOrEnterRoom(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::OnCreateOrEnterRoom] not built yet\n");
}

void CXmppApp::OnEnterPersistentRoom(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::OnEnterPersistentRoom] not built yet\n");
}

void CXmppApp::OnEnterEnterpriseRoom() {
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::OnEnterEnterpriseRoom] not built yet\n");
}

void CXmppApp::OnSendRoomPicture(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::OnSendRoomPicture] not built yet\n");
}

void CXmppApp::SendRoomPictureNextStep(const char* /*answered_id*/) {
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::SendRoomPictureNextStep] not built yet\n");
}

void CXmppApp::ReinviteAbsentMembers() {
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::ReinviteAbsentMembers] not built yet\n");
}

void CXmppApp::OnGetRoomMembers(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::OnGetRoomMembers] not built yet\n");
}

void CXmppApp::OnAcceptFileSession(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::OnAcceptFileSession] not built yet\n");
}

void CXmppApp::OnDeclineFileSession(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::OnDeclineFileSession] not built yet\n");
}

void CXmppApp::OnCancelFileSession(talk_base::MessageData* /*data*/) {
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::OnCancelFileSession] not built yet\n");
}

void CXmppApp::SavePrivateData(char* id, size_t size) {
  if (id != nullptr && size > 0) id[0] = '\0';
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::SavePrivateData] not built yet\n");
}
