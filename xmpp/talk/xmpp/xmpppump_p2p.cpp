// The pump's peer-to-peer file sessions: the session manager of the stream
// with its task and the share session client, the clients of new share
// sessions, and the accept, decline and end of a session.

#include <algorithm>
#include <cstring>
#include <string>

#include "fileshare/fileShareClient.h"
#include "fileshare/fileShareSession.h"
#include "fileshare/fileShareSessionClient.h"
#include "talk/libjingle/clientTexts.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleMsgs.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/p2p/session.h"
#include "talk/p2p/sessionmanagertask.h"
#include "talk/xmpp/xmpppump.h"
#include "xmppengine/jid.h"

namespace xmpppump_p2p_cpp {

constexpr const char* kUserAgent = "pcp";
constexpr uint64_t kPacingBlock = 16384;
constexpr uint64_t kMaxPacingMs = 500;

// The single entry of the API's manifest, as the session offers it.
cricket::ShareManifest ToShareManifest(const TFileShareManifest& manifest) {
  cricket::ShareManifest out;
  if (manifest.dwCount >= 1) {
    const TFileShareEntry& e = manifest.entry;
    const std::string name(e.szName, strnlen(e.szName, sizeof e.szName));
    if (e.dwKind == cricket::ShareManifest::T_FOLDER) {
      out.AddFolder(name, e.dwSize);
    } else if (e.dwKind == cricket::ShareManifest::T_IMAGE) {
      out.AddImage(name, e.dwSize, e.dwWidth, e.dwHeight);
    } else if (e.dwKind == cricket::ShareManifest::T_FILE) {
      out.AddFile(name, e.dwSize);
    }
  }
  out.set_overwrite(manifest.dwLocal != 0);
  return out;
}

}  // namespace xmpppump_p2p_cpp

using namespace xmpppump_p2p_cpp;

// ---------------------------------------------------------------- the stream's session layer

void XmppPump::StartSessionTasks() {
  StopSessionTasks();
  if (client_ == nullptr || !g_cJingleData.IsFileShareEnabled()) return;
  cricket::PortAllocatorSettings settings;
  settings.stun_host = g_cJingleData.GetStunHost();
  settings.stun_port = g_cJingleData.GetStunPort();
  settings.local_addresses = g_cJingleData.GetP2PLocalAddresses();
  session_manager_ = new cricket::SessionManager(queue_, settings);
  session_manager_task_ = new buzz::SessionManagerTask(client_, session_manager_);
  session_manager_task_->Start();
  file_share_session_client_ =
      new cricket::FileShareSessionClient(session_manager_, client_->jid().Str(), kUserAgent);
  session_manager_->AddClient(NS_QUORVAN_SHARE_SESSION, file_share_session_client_);
  file_share_session_client_->SignalFileShareSessionCreate.connect(this, &XmppPump::OnFileShareSessionCreate);
}

void XmppPump::StopSessionTasks() {
  // The clients' sessions go first (TerminateAllFileShareSessions), then the
  // share client, the task and the manager with the sessions left.
  if (session_manager_ != nullptr && file_share_session_client_ != nullptr) {
    session_manager_->RemoveClient(NS_QUORVAN_SHARE_SESSION);
  }
  delete file_share_session_client_;
  file_share_session_client_ = nullptr;
  if (session_manager_task_ != nullptr) {
    if (session_manager_ != nullptr) session_manager_->SignalOutgoingMessage.disconnect(session_manager_task_);
    session_manager_task_->Abort(true);
  }
  session_manager_task_ = nullptr;
  delete session_manager_;
  session_manager_ = nullptr;
}

// ---------------------------------------------------------------- sessions and clients

bool XmppPump::CreateFileShare(FileShareClient* client, const TJidRecord& peer, const TFileShareManifest& manifest,
                               const char* folder, cricket::FileShareSessionClient* via) {
  cricket::FileShareSessionClient* sessions = via != nullptr ? via : file_share_session_client_;
  if (client == nullptr || sessions == nullptr) return false;
  if (manifest.dwCount != 1 || peer.resource[0] == '\0') {
    // An offer is of one item, to a full JID.
    XmppLog(XLOG_FILE, 100, "[XmppPump::CreateFileShare]: no item or no full JID, transfer failed \n");
    FailFileShare(client, 0);
    return true;
  }
  char folder_text[256] = {};
  if (folder != nullptr) CopyXmppText(folder, folder_text, sizeof folder_text);
  {
    JAutoLock lock;
    client->m_tPeerJid = peer;
    client->m_Manifest = manifest;
    std::memcpy(client->m_szLocalFolder, folder_text, sizeof folder_text);
    client->m_pWorker = queue_;
    client->m_pPump = this;
    AddFileShareClient(client);
  }
  cricket::FileShareSession* session = sessions->CreateFileShareSession(client->m_dwClientId, folder_text);
  if (session == nullptr) {
    XmppLog(XLOG_FILE, 100, "[XmppPump::CreateFileShare]: no session for client %p, transfer failed \n",
            static_cast<void*>(client));
    FailFileShare(client, 0);
    return true;
  }
  {
    JAutoLock lock;
    if (!HasFileShareClient(client) || client->m_pSession != session) {
      delete session;  // its client went meanwhile
      return true;
    }
  }
  char to[256] = {};
  FormatJid(&peer, to, sizeof to);
  session->StartShare(to, ToShareManifest(manifest));
  return true;
}

void XmppPump::OnFileShareSessionCreate(cricket::FileShareSession* session) {
  if (session == nullptr) return;
  JAutoLock lock;
  FileShareClient* client = nullptr;
  if (session->client_id() != 0) {
    auto it = std::find_if(file_share_clients_.begin(), file_share_clients_.end(),
                           [&](const FileShareClient* c) { return c->m_dwClientId == session->client_id(); });
    if (it == file_share_clients_.end()) return;  // its creator went: the creator's caller deletes nothing
    client = *it;
  } else {
    client = new FileShareClient();
    AddFileShareClient(client);
    if (session->local_folder().empty()) session->SetLocalFolder(g_cJingleData.GetFileSavePath());
  }
  client->m_pSession = session;
  client->m_pWorker = queue_;
  client->m_pPump = this;
  session->SignalShareState.connect(client, &FileShareClient::OnSessionState);
  session->SignalItemStarted.connect(client, &FileShareClient::OnSessionProgress);
  session->SignalBytesUpdated.connect(client, &FileShareClient::OnSessionProgress);
  session->SetPacing([this]() { return FileSharePacingMs(); });
}

bool XmppPump::AcceptFileShare(uint64_t session_value, const char* path) {
  JAutoLock lock;
  // The session is known only through a listed client: its address is not
  // followed before.
  auto it = std::find_if(file_share_clients_.begin(), file_share_clients_.end(), [&](const FileShareClient* c) {
    return c->m_pSession != nullptr && reinterpret_cast<uintptr_t>(c->m_pSession) == session_value;
  });
  if (it == file_share_clients_.end()) {
    XmppLog(XLOG_FILE, 100, "[XmppPump::AcceptFileShare]: no file session to accept \n");
    return false;
  }
  FileShareClient* client = *it;
  cricket::FileShareSession* session = client->m_pSession;
  if (session->IsSender()) return false;
  const std::string text = path != nullptr ? std::string(path, strnlen(path, 255)) : std::string();
  if (text.empty()) {
    session->SetLocalFolder(g_cJingleData.GetFileSavePath());
  } else {
    std::string save_as = text;
    const size_t slash = text.rfind('/');
    if (slash != std::string::npos) {
      std::string folder = slash == 0 ? std::string("/") : text.substr(0, std::min<size_t>(slash, 255));
      save_as = text.substr(slash + 1);
      session->SetLocalFolder(folder);
      CopyXmppText(folder.c_str(), client->m_szLocalFolder, sizeof client->m_szLocalFolder);
    }
    std::string plain;
    if (!save_as.empty() && (!cricket::SafeShareName(save_as, &plain) || plain != save_as)) {
      // A name that is no plain file name fails the transfer.
      XmppLog(XLOG_FILE, 100, "[XmppPump::AcceptFileShare]: save-as name is no plain name, transfer failed \n");
      client->m_dwStatus[FileShareClient::STATUS_FAILURE_REASON] = 2;
      session->DeclineShare();
      return true;
    }
    session->SetSaveAs(save_as);
    CopyXmppText(save_as.c_str(), client->m_szSaveAsName, sizeof client->m_szSaveAsName);
  }
  session->AcceptShare();
  return true;
}

bool XmppPump::DeclineFileShare(FileShareClient* client) {
  JAutoLock lock;
  if (client == nullptr || !HasFileShareClient(client) || client->m_pSession == nullptr) return false;
  if (client->m_pSession->IsSender()) return false;
  client->m_pSession->DeclineShare();
  return true;
}

void XmppPump::TerminateShareSession(FileShareClient* client, bool received) {
  if (client == nullptr || client->m_pSession == nullptr) return;
  client->m_pSession->TerminateSession(received);
}

void XmppPump::OnShareSessionGone(FileShareClient* client) {
  JAutoLock lock;
  if (client == nullptr || !HasFileShareClient(client)) return;
  if (client->m_pSession != nullptr) {
    cricket::FileShareSession* session = client->m_pSession;
    client->m_pSession = nullptr;
    delete session;
  }
  if (client->m_bSender != 0) BeginFileShare(client);
}

void XmppPump::OnShareCompleteAgain(FileShareClient* client) {
  JAutoLock lock;
  if (client == nullptr || !HasFileShareClient(client) || client->m_pSession == nullptr) return;
  client->OnSessionState(cricket::FS_COMPLETE);
}

uint32_t XmppPump::FileSharePacingMs() {
  JAutoLock lock;
  const uint64_t rate = g_cJingleData.GetFileShareStreamBitRate();
  if (g_cJingleData.m_dwActiveTransfers == 0 || rate == 0) return 0;
  return static_cast<uint32_t>(std::min<uint64_t>(kMaxPacingMs, kPacingBlock * 1000 / rate));
}
