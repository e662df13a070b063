// In-band transfers for tests outside the XMPP library.

#include "xmpptest/inband_transfer.h"

#include <cstring>

#include "fileshare/fileShareClient.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleMsgs.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmpppump.h"

namespace xmpptest {

void* AddInBandTransfer(const char* peer_jid, const char* session_id, const TFileShareManifest& manifest,
                        const char* folder, bool sender) {
  CXmppApp* worker = g_cJingleData.GetXmppApp();
  if (worker == nullptr || worker->GetPump() == nullptr || peer_jid == nullptr || session_id == nullptr) {
    return nullptr;
  }
  auto* client = new FileShareClient();
  {
    JAutoLock lock;
    Str2Jid(peer_jid, &client->m_tPeerJid);
    std::strncpy(client->m_szSessionId, session_id, sizeof client->m_szSessionId);
    client->m_Manifest = manifest;
    if (folder != nullptr) std::strncpy(client->m_szLocalFolder, folder, sizeof client->m_szLocalFolder - 1);
    client->m_bSender = sender ? 1 : 0;
    client->m_pXmppApp = worker;
    worker->GetPump()->AddFileShareClient(client);
    ++g_cJingleData.m_dwActiveTransfers;
  }
  // The pump drops the (absent) session on its thread; a sender then sends
  // "start".
  worker->Post(worker->GetPump(), PUMP_MSG_SESSION_GONE, new CommonMsg(client));
  return client;
}

bool InBandFallenBack(const char* peer_jid, const char* session_id) {
  CXmppApp* worker = g_cJingleData.GetXmppApp();
  if (worker == nullptr || worker->GetPump() == nullptr || peer_jid == nullptr || session_id == nullptr) return false;
  JAutoLock lock;
  const FileShareClient* client = worker->GetPump()->FindFileShareClient(peer_jid, session_id);
  return client != nullptr && client->m_bSender == 0 && (client->m_pSession == nullptr || client->m_bFallingBack != 0);
}

}  // namespace xmpptest
