// The pump's transfer list and the sending side of the in-band file share:
// "start", then one "transfer" block of at most 16384 bytes per answered
// block, then "end" (or "cancel"), each to the peer's full JID.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "fileshare/fileShareClient.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleMsgs.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmpppump.h"
#include "task/xmppfilesharetask.h"
#include "xmpp/libjingleex.h"
#include "xmppengine/constants.h"
#include "xmppengine/stream.h"
#include "xmppengine/xmlelement.h"

namespace xmpppump_fileshare_cpp {

constexpr int kFinishRetryMs = 1000;
constexpr uint32_t kBase64Max = 32768;

bool SamePeer(const FileShareClient* client, const char* peer_jid) {
  if (peer_jid == nullptr) return false;
  TJidRecord jid = {};
  if (Str2Jid(peer_jid, &jid) != 0) return false;
  return std::strncmp(client->m_tPeerJid.node, jid.node, JID_PART_LEN) == 0 &&
         std::strncmp(client->m_tPeerJid.domain, jid.domain, JID_PART_LEN) == 0 &&
         std::strncmp(client->m_tPeerJid.resource, jid.resource, JID_PART_LEN) == 0;
}

bool SameSession(const FileShareClient* client, const char* session_id) {
  return session_id != nullptr && std::strncmp(client->m_szSessionId, session_id, sizeof client->m_szSessionId) == 0;
}

uint32_t FailureReason(int code) {
  if (code == 9) return 1;
  if (code == 2) return 2;
  return 0;
}

std::string LocalPath(const FileShareClient* client) {
  std::string path(client->m_szLocalFolder, strnlen(client->m_szLocalFolder, sizeof client->m_szLocalFolder));
  path += "/";
  path.append(client->m_Manifest.entry.szName,
              strnlen(client->m_Manifest.entry.szName, sizeof client->m_Manifest.entry.szName));
  return path;
}

// The unique path's candidates: the target itself (i 0), then "%s-%u" on
// the base name of its last component with 1 ... 65534, the extension (from
// the last dot, one that does not start the name) kept: "report.pdf" gives
// "report-1.pdf", as the jingle path names a received file.
constexpr unsigned kUniquePathMaxNumber = 65534;

std::string UniqueCandidate(const std::string& target, unsigned i) {
  if (i == 0) return target;
  const size_t slash = target.rfind('/');
  const size_t start = slash == std::string::npos ? 0 : slash + 1;
  size_t dot = target.rfind('.');
  if (dot == std::string::npos || dot <= start) dot = target.size();
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "-%u", i);
  return target.substr(0, dot) + suffix + target.substr(dot);
}

// Moves the received file or folder `from` to `*target`, or when that name
// is taken to the first free candidate above: the name is first made
// exclusively (an empty file or folder), so nothing that is there is ever
// replaced; then the item takes its place (a rename, or across file systems
// a copy and a delete). False, with the name given back, when that fails or
// every candidate is taken (a file of the user is never overwritten).
bool MoveToUniquePath(const std::string& from, std::string* target, bool folder) {
  for (unsigned i = 0; i <= kUniquePathMaxNumber; ++i) {
    const std::string candidate = UniqueCandidate(*target, i);
    if (folder) {
      if (mkdir(candidate.c_str(), 0755) != 0) {
        if (errno == EEXIST) continue;
        return false;
      }
    } else {
      const int fd = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        return false;
      }
      close(fd);
    }
    bool moved = rename(from.c_str(), candidate.c_str()) == 0;
    if (!moved && errno == EXDEV) {
      moved = folder ? talk_base::Filesystem::CopyFolder(from, candidate) &&
                           talk_base::Filesystem::DeleteFolderAndContents(from)
                     : talk_base::Filesystem::CopyFile(from, candidate) && unlink(from.c_str()) == 0;
    }
    if (!moved) {
      if (folder) {
        talk_base::Filesystem::DeleteFolderAndContents(candidate);
      } else {
        unlink(candidate.c_str());
      }
      return false;
    }
    *target = candidate;
    return true;
  }
  return false;
}

// The name a peer gave for the received item (save-as or item name) is one
// plain name inside the save folder: empty, ".", "..", one holding "/" or
// control characters is refused.
bool SafeItemName(const char* name, size_t max, std::string* out) {
  const std::string text(name, strnlen(name, max));
  if (text.find('/') != std::string::npos) return false;
  return PeerFileName(text, out);
}

bool PathExists(const std::string& path) {
  return talk_base::Filesystem::IsFile(path) || talk_base::Filesystem::IsFolder(path);
}

}  // namespace xmpppump_fileshare_cpp

using namespace xmpppump_fileshare_cpp;

// ---------------------------------------------------------------- list

void XmppPump::AddFileShareClient(FileShareClient* client) {
  if (client == nullptr) return;
  JAutoLock lock;
  if (std::find(file_share_clients_.begin(), file_share_clients_.end(), client) == file_share_clients_.end()) {
    file_share_clients_.push_back(client);
  }
}

void XmppPump::RemoveFileShareClient(FileShareClient* client) {
  JAutoLock lock;
  auto it = std::find(file_share_clients_.begin(), file_share_clients_.end(), client);
  if (it == file_share_clients_.end()) return;
  file_share_clients_.erase(it);
  delete client;
}

bool XmppPump::HasFileShareClient(const void* client) {
  JAutoLock lock;
  return std::find(file_share_clients_.begin(), file_share_clients_.end(), client) != file_share_clients_.end();
}

FileShareClient* XmppPump::FindInBandClient(const char* peer_jid, const char* session_id) {
  JAutoLock lock;
  for (FileShareClient* client : file_share_clients_) {
    if (client->m_pSession == nullptr && SameSession(client, session_id) && SamePeer(client, peer_jid)) return client;
  }
  return nullptr;
}

FileShareClient* XmppPump::FindInBandStep(const char* peer_jid, const char* step_id) {
  JAutoLock lock;
  if (step_id == nullptr || step_id[0] == '\0') return nullptr;
  for (FileShareClient* client : file_share_clients_) {
    if (client->m_pSession == nullptr && client->m_nInBandAwait >= 0 &&
        std::strncmp(client->m_szInBandStepId, step_id, sizeof client->m_szInBandStepId) == 0 &&
        SamePeer(client, peer_jid)) {
      return client;
    }
  }
  return nullptr;
}

FileShareClient* XmppPump::FindFileShareClient(const char* peer_jid, const char* session_id) {
  JAutoLock lock;
  for (FileShareClient* client : file_share_clients_) {
    if (SameSession(client, session_id) && SamePeer(client, peer_jid)) return client;
  }
  return nullptr;
}

FileShareClient* XmppPump::FindInBandReceiver(const char* peer_jid, const char* session_id) {
  JAutoLock lock;
  FileShareClient* client = FindFileShareClient(peer_jid, session_id);
  if (client != nullptr && client->m_pSession != nullptr && client->m_bFallingBack != 0 && client->m_bSender == 0) {
    OnShareSessionGone(client);
  }
  return client;
}

void XmppPump::DecrementTransfers() {
  JAutoLock lock;
  if (g_cJingleData.m_dwActiveTransfers > 0) --g_cJingleData.m_dwActiveTransfers;
}

// ON_FILE_CANCEL and ON_FILE_FAILURE: the client and a 32-bit value.
void XmppPump::NotifyFileEnd(uint32_t id, FileShareClient* client, uint32_t value) {
  if (g_pfnOnMessage == nullptr) return;
  uint8_t data[12];
  const uint64_t handle = reinterpret_cast<uintptr_t>(client);
  std::memcpy(data, &handle, sizeof handle);
  std::memcpy(data + 8, &value, sizeof value);
  g_pfnOnMessage(id, &g_cJingleData, g_cJingleData.GetAppHandle(), data, sizeof data);
}

// ---------------------------------------------------------------- ends

void XmppPump::FailFileShare(FileShareClient* client, uint32_t reason) {
  if (client == nullptr) return;
  JAutoLock lock;
  AddFileShareClient(client);
  NotifyFileEnd(ON_FILE_FAILURE, client, reason);
  RemoveFileShareClient(client);
}

void XmppPump::EndFileShareClient(FileShareClient* client, bool local, bool send_cancel, int code) {
  if (client == nullptr) {
    XmppErrorLog("xmpppump", __LINE__, "0 == pFileShareClient");
    return;
  }
  JAutoLock lock;
  if (!HasFileShareClient(client)) return;
  if (client->m_pSession != nullptr) {
    // The session's own end reports and removes the client.
    TerminateShareSession(client, client->m_bHasReceived != 0);
    return;
  }
  if (local && send_cancel) SendFileShareStep(client, "cancel", nullptr);
  DecrementTransfers();
  if (code != 0) {
    NotifyFileEnd(ON_FILE_FAILURE, client, FailureReason(code));
  } else {
    NotifyFileEnd(ON_FILE_CANCEL, client, local ? 1 : 0);
  }
  // A receiving transfer's unfinished item goes with the client.
  RemoveFileShareClient(client);
}

void XmppPump::CheckFileShareTimeouts() {
  JAutoLock lock;
  const uint64_t now = JGetTickCount();
  std::vector<FileShareClient*> expired;
  for (FileShareClient* client : file_share_clients_) {
    if (client->m_pSession != nullptr) continue;
    const bool waiting = client->m_nInBandAwait >= 0 || client->m_bInBandReceiving != 0;
    if (waiting && now - client->m_dwInBandTick >= FILESHARE_STEP_TIMEOUT_MS) expired.push_back(client);
  }
  for (FileShareClient* client : expired) {
    XmppLog(XLOG_FILE, 100, "[XmppPump::CheckFileShareTimeouts]: session[%.16s] %s for %llu ms, transfer failed \n",
            client->m_szSessionId, client->m_nInBandAwait >= 0 ? "without an answer" : "without a step",
            static_cast<unsigned long long>(now - client->m_dwInBandTick));
    // The peer learns of it (its own unfinished item goes).
    EndFileShareClient(client, true, true, 2);
  }
}

void XmppPump::OnFriendOffline(const TJidRecord& jid) {
  JAutoLock lock;
  char text[256] = {};
  FormatJid(&jid, text, sizeof text);
  XmppLog(XLOG_XMPP, 255, "[XmppPump::OnFriendOffline]: Jid[%s]! \n", text);
  std::vector<FileShareClient*> gone;
  for (FileShareClient* client : file_share_clients_) {
    char peer[256] = {};
    FormatJid(&client->m_tPeerJid, peer, sizeof peer);
    XmppLog(XLOG_XMPP, 254, "[XmppPump::OnFriendOffline]: FileShareClient peerJid[%s]! \n", peer);
    if (std::strncmp(client->m_tPeerJid.node, jid.node, JID_PART_LEN) != 0 ||
        std::strncmp(client->m_tPeerJid.domain, jid.domain, JID_PART_LEN) != 0 ||
        std::strncmp(client->m_tPeerJid.resource, jid.resource, JID_PART_LEN) != 0) {
      continue;
    }
    if (client->m_pSession != nullptr) {
      client->m_dwStatus[1] = 1;
      client->m_dwStatus[2] = 2;
      TerminateShareSession(client, false);
      continue;  // the session's end removes it
    }
    gone.push_back(client);
  }
  for (FileShareClient* client : gone) {
    DecrementTransfers();
    if (g_pfnOnMessage != nullptr) {
      XmppLog(XLOG_XMPP, 254, "[XmppPump::OnFriendOffline]: send ON_FILE_FAILURE to UI  file[%s]!",
              client->m_szLocalFolder);
      // The client, the reason and four reserved bytes.
      uint8_t data[16] = {};
      const uint64_t handle = reinterpret_cast<uintptr_t>(client);
      const uint32_t reason = 2;
      std::memcpy(data, &handle, sizeof handle);
      std::memcpy(data + 8, &reason, sizeof reason);
      g_pfnOnMessage(ON_FILE_FAILURE, &g_cJingleData, g_cJingleData.GetAppHandle(), data, sizeof data);
    }
    RemoveFileShareClient(client);
  }
}

void XmppPump::TerminateAllFileShareSessions() {
  // The flag is the client data's (the API thread sets and clears it too):
  // read and set under the data lock.
  XmppLog(XLOG_IF, 254, "[XmppPump::TerminateAllFileShareSessions] ... m_lock\n");
  JAutoLock lock;
  if (g_cJingleData.m_bClearAllFileShareSessions != 0) {
    XmppLog(XLOG_IF, 254, "[XmppPump::TerminateAllFileShareSessions] m_bClearAllFileShareSessions is true\n");
    return;
  }
  g_cJingleData.m_bClearAllFileShareSessions = 1;
  XmppLog(XLOG_IF, 254, "[XmppPump::TerminateAllFileShareSessions] ....next..\n");
  std::vector<FileShareClient*> clients;
  clients.swap(file_share_clients_);
  for (FileShareClient* client : clients) {
    if (client->m_pSession != nullptr) {
      client->m_dwStatus[0] = 0;
      TerminateShareSession(client, false);
    } else {
      DecrementTransfers();
      NotifyFileEnd(ON_FILE_CANCEL, client, 1);
    }
    delete client;
  }
  XmppLog(XLOG_IF, 254, "[XmppPump::TerminateAllFileShareSessions] end \n");
}

// ---------------------------------------------------------------- in-band sender

bool XmppPump::SendFileShareStep(FileShareClient* client, const char* subtype, const std::string* text) {
  char to[256] = {};
  FormatJid(&client->m_tPeerJid, to, sizeof to);
  char id[MAX_RAND_ID_LENGTH] = {};
  GenerateRandomId(id, sizeof id, "green");
  buzz::XmlElement iq(buzz::QN_IQ);
  iq.SetAttr(buzz::QN_TYPE, buzz::STR_SET);
  iq.SetAttr(buzz::QN_TO, to);
  iq.SetAttr(buzz::QN_ID, id);
  auto* share = new buzz::XmlElement(buzz::QName(NS_QUORVAN_FILESHARE, "fileshare"));
  share->SetAttr(buzz::QName("", "subtype"), subtype);
  char session[sizeof client->m_szSessionId + 1] = {};
  std::memcpy(session, client->m_szSessionId, sizeof client->m_szSessionId);
  share->SetAttr(buzz::QName("", "session_id"), session);
  if (std::strcmp(subtype, "start") == 0) {
    char name[sizeof client->m_Manifest.entry.szName] = {};
    ToSafeUtf8(client->m_Manifest.entry.szName, name, sizeof name);
    share->SetAttr(buzz::QName("", "name"), name);
    share->SetAttr(buzz::QName("", "mode"), client->m_Manifest.entry.dwKind == 2 ? "folder" : "file");
  }
  if (text != nullptr) share->SetBodyText(*text);
  iq.AddElement(share);
  // One step waits for its answer; only an answer with its id is taken.
  client->m_nInBandAwait = buzz::GetFileShareSubType(subtype);
  std::memset(client->m_szInBandStepId, 0, sizeof client->m_szInBandStepId);
  std::strncpy(client->m_szInBandStepId, id, sizeof client->m_szInBandStepId - 1);
  client->m_dwInBandTick = JGetTickCount();
  return SendStanza(&iq);
}

void XmppPump::BeginFileShare(FileShareClient* client) {
  if (client == nullptr) return;
  JAutoLock lock;
  if (client->m_Manifest.dwCount != 1) {
    XmppLog(XLOG_FILE, 100, "[XmppPump::BeginFileShare]: manifest holds %u items, not sent \n",
            static_cast<unsigned>(client->m_Manifest.dwCount));
    return;
  }
  SendFileShareStep(client, "start", nullptr);
}

void XmppPump::OpenSource(FileShareClient* client) {
  const std::string path = LocalPath(client);
  client->CloseStream();
  talk_base::StreamInterface* source = nullptr;
  if (client->m_Manifest.entry.dwKind == 2) {
    auto tar = std::make_unique<talk_base::TarStream>();
    tar->SignalNextEntry.connect(client, &FileShareClient::OnNextEntry);
    if (!tar->Open(path, true, client->m_nTarFlag)) {
      XmppLog(XLOG_FILE, 100, "[XmppPump::OnFileShareResult]: failed to  open fold[%s]! \n", path.c_str());
      EndFileShareClient(client, true, true, 0);
      return;
    }
    source = tar.release();
  } else {
    auto file = std::make_unique<talk_base::FileStream>();
    CopyXmppText(client->m_Manifest.entry.szName, client->m_szCurFileName, sizeof client->m_szCurFileName);
    if (!file->Open(path, "rb")) {
      XmppLog(XLOG_FILE, 100, "[XmppPump::OnFileShareResult]: failed to open file[%s]! \n", path.c_str());
      EndFileShareClient(client, true, true, 0);
      return;
    }
    source = file.release();
  }
  auto* counter = new talk_base::StreamCounter(source, true);
  counter->SignalUpdateByteCount.connect(client, &FileShareClient::OnUpdateBytes);
  client->m_stream = counter;
  client->m_pCounter = counter;
  client->m_bDone = 0;
  SendNextBlock(client);
}

void XmppPump::SendNextBlock(FileShareClient* client) {
  std::vector<uint8_t> block(FILESHARE_BLOCK_SIZE);
  size_t got = 0;
  int error = 0;
  const talk_base::StreamResult result = client->m_stream->Read(block.data(), block.size(), &got, &error);
  if (result == talk_base::SR_EOS || (result == talk_base::SR_SUCCESS && got == 0)) {
    client->CloseStream();
    client->m_bDone = 1;
    SendFileShareStep(client, "end", nullptr);
    return;
  }
  std::vector<char> text(kBase64Max + 1, '\0');
  uint32_t size = kBase64Max;
  if (result != talk_base::SR_SUCCESS ||
      LibJingleEx::EncodeBase64(text.data(), &size, block.data(), static_cast<uint32_t>(got)) != 0 ||
      size > kBase64Max) {
    if (result != talk_base::SR_SUCCESS) {
      XmppLog(XLOG_FILE, 100, "[XmppPump::OnFileShareResult]: failed to read the source, error[%d]! \n", error);
    } else {
      XmppLog(XLOG_FILE, 100, "[XmppPump::OnFileShareResult]: failed to LibJingleEx::EncodeBase64()! \n");
    }
    EndFileShareClient(client, true, true, 0);
    return;
  }
  const std::string body(text.data(), strnlen(text.data(), size));
  SendFileShareStep(client, "transfer", &body);
}

void XmppPump::OnFileShareResult(const TFileShareResult& result) {
  JAutoLock lock;
  char peer[sizeof result.szPeerJid + 1] = {};
  std::memcpy(peer, result.szPeerJid, sizeof result.szPeerJid);
  char session[sizeof result.szSessionId + 1] = {};
  std::memcpy(session, result.szSessionId, sizeof result.szSessionId);
  char step_id[sizeof result.szStepId + 1] = {};
  std::memcpy(step_id, result.szStepId, sizeof result.szStepId);
  FileShareClient* client = FindInBandClient(peer, session);
  if (client == nullptr) return;
  // Only the answer to the step outstanding counts: a late, repeated or
  // unknown one reads and sends nothing.
  if (client->m_nInBandAwait < 0 ||
      std::strncmp(step_id, client->m_szInBandStepId, sizeof client->m_szInBandStepId) != 0 ||
      (result.nType != 3 && result.nType != client->m_nInBandAwait)) {
    XmppLog(XLOG_FILE, 100, "[XmppPump::OnFileShareResult]: answer[%s] of type[%d] for session[%s] answers no step \n",
            step_id, result.nType, session);
    return;
  }
  client->m_nInBandAwait = -1;
  switch (result.nType) {
    case 0:  // start answered
      if (client->m_Manifest.dwCount == 0 || client->m_stream != nullptr || client->m_bDone != 0) {
        XmppLog(XLOG_FILE, 100, "[XmppPump::OnFileShareResult]: start answer for session[%s] ignored \n", session);
        return;
      }
      OpenSource(client);
      break;
    case 1: {  // end answered
      DecrementTransfers();
      if (g_pfnOnMessage != nullptr) {
        uint8_t data[9] = {};
        const uint64_t handle = reinterpret_cast<uintptr_t>(client);
        std::memcpy(data, &handle, sizeof handle);
        g_pfnOnMessage(ON_FILE_COMPLETE, &g_cJingleData, g_cJingleData.GetAppHandle(), data, sizeof data);
      }
      RemoveFileShareClient(client);
      break;
    }
    case 2:  // cancel answered
      break;
    case 3:  // error answer
      EndFileShareClient(client, false, false, result.nErrorCode);
      break;
    case 4:  // transfer answered
      if (client->m_stream == nullptr || client->m_bDone != 0) {
        // A repeated or late answer: nothing is read or sent for it.
        XmppLog(XLOG_FILE, 100, "[XmppPump::OnFileShareResult]: transfer answer for session[%s] without a block \n",
                session);
        return;
      }
      client->OnUpdateProgress(client->m_Manifest.entry.dwSize, client->m_szCurFileName);
      SendNextBlock(client);
      break;
    default:
      XmppLog(XLOG_FILE, 100, "[XmppPump::OnFileShareResult]: answer of type[%d] for session[%s] ignored \n",
              result.nType, session);
      break;
  }
}

// ---------------------------------------------------------------- receiving side

bool XmppPump::OnFileShareComplete(const char* peer_jid, const char* session_id, const char* path, bool* done) {
  JAutoLock lock;
  if (done != nullptr) *done = false;
  FileShareClient* client = FindInBandClient(peer_jid, session_id);
  if (client == nullptr || client->m_Manifest.dwCount == 0 || path == nullptr) return false;
  std::string target = g_cJingleData.GetFileSavePath();
  if (!target.empty() && target.back() != '/') target += "/";
  const bool save_as = client->m_szSaveAsName[0] != '\0';
  const char* name = save_as ? client->m_szSaveAsName : client->m_Manifest.entry.szName;
  std::string item;
  if (!SafeItemName(name, save_as ? sizeof client->m_szSaveAsName : sizeof client->m_Manifest.entry.szName, &item)) {
    XmppLog(XLOG_FILE, 100, "[XmppPump::OnFileShareComplete]: item name of session[%s] is no plain name, refused \n",
            session_id);
    return false;
  }
  target += item;
  // An image takes the place of one of its name; anything else gets a name
  // of its own.
  const bool moved = client->m_Manifest.entry.dwKind == 1
                         ? talk_base::Filesystem::IsFile(path) && talk_base::Filesystem::MoveFile(path, target)
                         : MoveToUniquePath(path, &target, client->m_Manifest.entry.dwKind == 2);
  if (!moved) {
    XmppLog(XLOG_FILE, 100, "[XmppPump::OnFileShareComplete]: received item of session[%s] not moved to [%s] \n",
            session_id, target.c_str());
    return false;
  }
  CopyXmppText(target.c_str(), client->m_szFinalPath, sizeof client->m_szFinalPath);
  if (PathExists(target)) {
    DecrementTransfers();
    if (g_pfnOnMessage != nullptr) {
      std::vector<uint8_t> data(8 + target.size() + 1, 0);
      const uint64_t handle = reinterpret_cast<uintptr_t>(client);
      std::memcpy(data.data(), &handle, sizeof handle);
      std::memcpy(data.data() + 8, target.c_str(), target.size());
      g_pfnOnMessage(ON_FILE_COMPLETE, &g_cJingleData, g_cJingleData.GetAppHandle(), data.data(),
                     static_cast<uint32_t>(data.size()));
    }
    if (done != nullptr) *done = true;
  } else if (queue_ != nullptr) {
    queue_->PostDelayed(kFinishRetryMs, this, PUMP_MSG_FINISH_RETRY, new CommonMsg(client));
  }
  return true;
}

void XmppPump::OnFinishRetry(FileShareClient* client) {
  JAutoLock lock;
  if (client == nullptr || !HasFileShareClient(client)) return;
  const std::string target(client->m_szFinalPath, strnlen(client->m_szFinalPath, sizeof client->m_szFinalPath));
  if (!PathExists(target)) {
    if (queue_ != nullptr) queue_->PostDelayed(kFinishRetryMs, this, PUMP_MSG_FINISH_RETRY, new CommonMsg(client));
    return;
  }
  DecrementTransfers();
  if (g_pfnOnMessage != nullptr) {
    std::vector<uint8_t> data(8 + target.size() + 1, 0);
    const uint64_t handle = reinterpret_cast<uintptr_t>(client);
    std::memcpy(data.data(), &handle, sizeof handle);
    std::memcpy(data.data() + 8, target.c_str(), target.size());
    g_pfnOnMessage(ON_FILE_COMPLETE, &g_cJingleData, g_cJingleData.GetAppHandle(), data.data(),
                   static_cast<uint32_t>(data.size()));
  }
  RemoveFileShareClient(client);
}
