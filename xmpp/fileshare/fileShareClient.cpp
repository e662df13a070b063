/*
 * Turns the signals of one share session into packed ON_FILE_* records passed to the application
 * callback. OnSessionState and OnSessionProgress are the entry points and take the client data's
 * lock. Records start with the client's address as the handle. An ending counts the transfer out,
 * raises its record and then posts the client's removal to the pump, unless the destructor has
 * cleared the posting flag. Once m_bComplete is set, later cancel and failure states are logged
 * and dropped, so a finished transfer is not reported again as a broken one.
 */
#include "fileshare/fileShareClient.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <vector>

#include "fileshare/fileShareSession.h"
#include "talk/libjingle/chatBody.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleEvents.h"
#include "talk/libjingle/jingleMsgBuf.h"
#include "talk/libjingle/jingleMsgs.h"
#include "talk/libjingle/libjingleApp.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmpppump.h"
#include "zur/post.h"

namespace fileShareClient_cpp {

constexpr uint64_t kProgressIntervalMs = 1000;
constexpr int kCompleteCheckMs = 1000;
// 8 bytes of handle, 19991 of path and 1 terminator make a record of at most 20000 bytes.
constexpr size_t kMaxCompletePath = 19991;
// The fixed fields take 8 + 4 + 8 + 8 = 28 bytes, so 19971 bytes of name and the terminator again
// reach 20000.
constexpr size_t kMaxProgressName = 19971;

std::atomic<uint64_t> g_client_count{0};

// lstat looks at the entry itself, so a symbolic link counts as present even when its target is
// gone.
bool PathExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && lstat(path.c_str(), &st) == 0;
}

}  // namespace fileShareClient_cpp

using namespace fileShareClient_cpp;

// The fields are appended one by one so that no padding gets in: handle at offset 0, percent at 8,
// bytes at 12, rate at 20, name at 28.
std::vector<uint8_t> FileProgressInfo(uint64_t handle, uint32_t percent, uint64_t bytes, uint64_t rate,
                                      const std::string& name) {
  std::vector<uint8_t> data;
  AppendBytes(&data, &handle, sizeof handle);
  AppendBytes(&data, &percent, sizeof percent);
  AppendBytes(&data, &bytes, sizeof bytes);
  AppendBytes(&data, &rate, sizeof rate);
  // Scanning one byte past the limit tells a name that just fits from one that is too long. The
  // latter leaves a 28-byte record without even a terminator.
  const size_t name_len = strnlen(name.c_str(), kMaxProgressName + 1);
  if (name_len <= kMaxProgressName) AppendBytes(&data, name.c_str(), name_len + 1);
  return data;
}

// ---------------------------------------------------------------- FileShareClient

FileShareClient::FileShareClient() : m_dwClientId(++g_client_count) {}

FileShareClient::~FileShareClient() {
  if (m_pSession != nullptr) {
    // An open session may still signal Failure: reported, nothing posted.
    m_dwStatus[STATUS_POST_TO_PUMP] = 0;
    // m_pSession stays set during the delete, because the Failure signalled from the session's
    // destructor makes OnSessionState read error_code() through it.
    cricket::FileShareSession* session = m_pSession;
    delete session;
    m_pSession = nullptr;
  }
  DiscardInBandDestination();
  CloseStream();
}

void FileShareClient::CloseStream() {
  // When a counter wraps the source, m_pCounter is the same object as m_stream, so one delete
  // covers both pointers and both are cleared. A second call then does nothing.
  if (m_stream != nullptr) {
    m_stream->Close();
    delete m_stream;  // the counter deletes the source it wraps
  }
  m_stream = nullptr;
  m_pCounter = nullptr;
}

void FileShareClient::OnUpdateBytes(size_t bytes) {
  // With a single entry the count is capped at its size: 512 bytes counted for a 500-byte entry
  // are stored as 500. Otherwise there is no one size to compare with and the count is kept as it
  // is.
  const uint64_t size = m_Manifest.dwCount == 1 ? m_Manifest.entry.dwSize : UINT64_MAX;
  m_dwBytes = std::min<uint64_t>(size, bytes);
}

void FileShareClient::OnNextEntry(const std::string& name) {
  CopyXmppText(name.c_str(), m_szCurFileName, sizeof m_szCurFileName);
}

// The data belongs to the caller, usually as a local buffer, so the callback must copy what it
// wants to keep. Without a callback the notification is dropped.
void FileShareClient::Raise(uint32_t id, const void* data, uint32_t len) {
  if (g_pfnOnMessage == nullptr) return;
  g_pfnOnMessage(id, &g_cJingleData, g_cJingleData.GetAppHandle(), data, len);
}

// ON_FILE_CANCEL and ON_FILE_FAILURE: the handle and the reason.
void FileShareClient::RaiseEnd(uint32_t id, uint32_t reason) {
  // A packed 8 + 4 bytes; a struct of the same two fields would normally be padded to 16.
  uint8_t data[12];
  const uint64_t handle = reinterpret_cast<uintptr_t>(this);
  std::memcpy(data, &handle, sizeof handle);
  std::memcpy(data + 8, &reason, sizeof reason);
  Raise(id, data, sizeof data);
}

// The message carries this client's address, which is why the destructor turns off posting first.
// Without a worker or a pump nothing is sent.
void FileShareClient::Post(uint32_t id, int delay_ms) {
  if (m_pWorker == nullptr || m_pPump == nullptr) return;
  if (delay_ms > 0) {
    m_pWorker->PostDelayed(delay_ms, m_pPump, id, new CommonMsg(this));
  } else {
    m_pWorker->Post(m_pPump, id, new CommonMsg(this));
  }
}

// Undoes the increment made in FS_TRANSFER. A client that ends while still at the offer never set
// the flag and leaves the global count alone.
void FileShareClient::EndCount() {
  if (m_bTransferStarted == 0) return;
  m_bTransferStarted = 0;  // a transfer is counted out once
  if (g_cJingleData.m_dwActiveTransfers > 0) --g_cJingleData.m_dwActiveTransfers;
}

// ---------------------------------------------------------------- session states

void FileShareClient::OnSessionState(cricket::FileShareState state) {
  JAutoLock lock;
  const bool post = m_dwStatus[STATUS_POST_TO_PUMP] != 0;
  switch (state) {
    case cricket::FS_OFFER:
      OnOffer();
      break;
    case cricket::FS_TRANSFER: {
      XmppLog(XLOG_FILE, 254, "[FileShareClient::OnSessionState] file transfer.\n");
      // Progress is measured from this moment. With the tick left at 0, the first update would add
      // the whole clock value as elapsed time.
      m_dwLastTick = JGetTickCount();
      m_dwLastBytes = m_dwAccTime = m_dwAccBytes = 0;
      m_bTransferStarted = 1;
      ++g_cJingleData.m_dwActiveTransfers;
      const uint64_t handle = reinterpret_cast<uintptr_t>(this);
      Raise(ON_FILE_TRANSFER, &handle, sizeof handle);
      break;
    }
    case cricket::FS_COMPLETE:
      OnComplete();
      break;
    case cricket::FS_LOCAL_CANCEL:
      XmppLog(XLOG_FILE, 254, "[FileShareClient::OnSessionState] file local cancel.\n");
      EndCount();
      if (m_bComplete != 0) {
        XmppLog(XLOG_FILE, 254, "[FileShareClient::OnSessionState] file local cancel, but complete.\n");
        return;
      }
      // A local end can have three causes, tried in this order: the peer went offline (reason 2),
      // a failure reason was stored beforehand, or the user's side really cancelled
      // (ON_FILE_CANCEL with 1, against 0 for a peer's cancel).
      if (m_dwStatus[STATUS_PEER_OFFLINE] != 0) {
        RaiseEnd(ON_FILE_FAILURE, 2);
      } else if (m_dwStatus[STATUS_FAILURE_REASON] != 0) {
        RaiseEnd(ON_FILE_FAILURE, m_dwStatus[STATUS_FAILURE_REASON]);
      } else {
        RaiseEnd(ON_FILE_CANCEL, 1);
      }
      if (post) Post(PUMP_MSG_REMOVE_CLIENT);
      break;
    case cricket::FS_REMOTE_CANCEL: {
      // The session sets 1 when it timed out or went away without a local cancel, and 2 when the
      // peer rejected or terminated. A missing session gives 0, so inside the branch for 2 the
      // pointer is known to be set.
      const uint64_t flag = m_pSession != nullptr ? m_pSession->m_dwCancelFlag : 0;
      XmppLog(XLOG_FILE, 254, "[FileShareClient::OnSessionState] file remote cancel, dwCancelFlag:%d, bPost2Pump:%d \n",
              static_cast<int>(flag), post ? 1 : 0);
      if (m_bComplete != 0) {
        XmppLog(XLOG_FILE, 254, "[FileShareClient::OnSessionState] file remote cancel, but complete.\n");
        return;
      }
      if (flag == 2) {
        EndCount();
        // 404 is left by the session when it could not serve the item, 1000 when the peer's
        // terminate reason was "Received".
        const int error = m_pSession->error_code();
        if (error == 404) {
          RaiseEnd(ON_FILE_FAILURE, 3);
        } else if (error == 1000) {
          RaiseEnd(ON_FILE_FAILURE, 5);
        } else {
          RaiseEnd(ON_FILE_CANCEL, 0);
        }
        if (post) Post(PUMP_MSG_REMOVE_CLIENT);
      } else if (flag == 1 && m_dwBytes != 0) {
        // Bytes have already moved, so the transfer is not taken over in-band and ends as a
        // failure.
        EndCount();
        RaiseEnd(ON_FILE_FAILURE, 2);
        if (post) Post(PUMP_MSG_REMOVE_CLIENT);
      } else if (flag == 1) {
        // Nothing went through yet: the transfer goes on in-band.
        m_bFallingBack = 1;
        // No record is raised and EndCount is not called, since the same client carries on with
        // the transfer.
        Post(PUMP_MSG_SESSION_GONE);
      }
      break;
    }
    case cricket::FS_FAILURE: {
      if (m_bComplete != 0) {
        XmppLog(XLOG_FILE, 254, "[FileShareClient::OnSessionState] file failure, but complete.\n");
        return;
      }
      const int error = m_pSession != nullptr ? m_pSession->error_code() : 0;
      // 404 becomes 3, 9 becomes 1 and other codes become 2, including the 0 used when there is no
      // session.
      const uint32_t reason = error == 404 ? 3 : error == 9 ? 1 : 2;
      XmppLog(XLOG_FILE, 254, "[FileShareClient::OnSessionState] file failure, nError[%d].\n", static_cast<int>(reason));
      EndCount();
      RaiseEnd(ON_FILE_FAILURE, reason);
      if (post) Post(PUMP_MSG_REMOVE_CLIENT);
      break;
    }
    default:
      break;
  }
}

void FileShareClient::OnOffer() {
  if (m_pSession == nullptr) return;
  const cricket::ShareManifest* manifest = m_pSession->manifest();
  m_Manifest = {};
  if (manifest != nullptr) {
    for (size_t i = 0; i < manifest->size(); ++i) {
      const cricket::ShareManifest::Item& item = manifest->item(i);
      bool added = false;
      if (item.type == cricket::ShareManifest::T_FILE) {
        added = ManifestAddFile(&m_Manifest, item.name.c_str(), item.size);
      } else if (item.type == cricket::ShareManifest::T_IMAGE) {
        added = ManifestAddImage(&m_Manifest, item.name.c_str(), item.size, item.width, item.height);
      } else if (item.type == cricket::ShareManifest::T_FOLDER) {
        added = ManifestAddFolder(&m_Manifest, item.name.c_str(), item.size);
      }
      // The record describes one item, so the loop stops at the first entry that was accepted.
      // Entries of other types leave added false and are passed over.
      if (added) break;
    }
    m_Manifest.dwLocal = manifest->overwrite() ? 1 : 0;
  }
  const std::string& peer = m_pSession->jid();
  m_tPeerJid = {};
  Str2Jid(peer.c_str(), &m_tPeerJid);
  CopyXmppText(m_pSession->local_folder().c_str(), m_szLocalFolder, sizeof m_szLocalFolder);
  m_bSender = m_pSession->IsSender() ? 1 : 0;
  const std::string id = m_pSession->session_id();
  std::memset(m_szSessionId, 0, sizeof m_szSessionId);
  // An id of 16 bytes or more fills the array with no terminator, so readers must bound it by the
  // array's size.
  std::memcpy(m_szSessionId, id.data(), std::min(id.size(), sizeof m_szSessionId));
  XmppLog(XLOG_FILE, 254,
          "[FileShareClient::OnSessionState] file offer, peer jid[%s], is sender[%s], filename[%s] \n", peer.c_str(),
          m_bSender != 0 ? "true" : "false", m_Manifest.entry.szName);
  m_nTarFlag = 1;
  // TFileOfferInfo: handle, the peer's JID record, the manifest, the sender flag.
  TJidRecord jid = {};
  Str2Jid(peer.c_str(), &jid);
  std::vector<uint8_t> data;
  const uint64_t handle = reinterpret_cast<uintptr_t>(this);
  AppendBytes(&data, &handle, sizeof handle);
  AppendBytes(&data, &jid, sizeof jid);
  AppendBytes(&data, &m_Manifest, sizeof m_Manifest);
  AppendBytes(&data, &m_bSender, sizeof m_bSender);
  Raise(ON_FILE_OFFER, data.data(), static_cast<uint32_t>(data.size()));
}

void FileShareClient::OnComplete() {
  XmppLog(XLOG_FILE, 254, "[FileShareClient::OnSessionState] file completed, bSender:%d", static_cast<int>(m_bSender));
  if (m_pSession == nullptr) return;
  const bool post = m_dwStatus[STATUS_POST_TO_PUMP] != 0;
  const std::string& moved_to = m_pSession->moved_to();
  const uint64_t handle = reinterpret_cast<uintptr_t>(this);
  // A sender has nothing to wait for on its own disk. A receiver must first see the item at its
  // final place, because the session signals completion even if its move failed.
  if (m_bSender != 0 || PathExists(moved_to)) {
    m_bComplete = 1;
    EndCount();
    CopyXmppText(moved_to.c_str(), m_szFinalPath, sizeof m_szFinalPath);
    std::vector<uint8_t> data;
    AppendBytes(&data, &handle, sizeof handle);
    // A longer path is left out, and the record then holds the 8-byte handle alone.
    if (moved_to.size() <= kMaxCompletePath) AppendBytes(&data, moved_to.c_str(), moved_to.size() + 1);
    if (m_bSender != 0) {
      Raise(ON_FILE_COMPLETE, data.data(), static_cast<uint32_t>(data.size()));
    } else {
      // The client application moves it once more (harmless when in place),
      // drops a folder's download folder and reports it.
      auto* request = new TJingleMoveFile();
      request->dwTransferId = handle;
      request->source = m_pSession->moved_from();
      request->destination = moved_to;
      request->bFolder = m_pSession->moved_folder();
      request->folderPath = m_pSession->moved_temp();
      // The message body carries just the pointer, so the receiver must run in this process. Once
      // posted, the request is no longer deleted here.
      const uint64_t address = reinterpret_cast<uintptr_t>(request);
      CJingleMsgBuf buffer;
      buffer.SetBody(&address, sizeof address);
      // A nonzero result means nobody will handle the request, so the cleanup and the completion
      // report happen here instead.
      if (ZurPost(JINGLE_DAEMON_IID, EV_XMPP_JINGLE_MOVE_FILE_CMD, buffer.MsgStart(),
                  static_cast<uint16_t>(buffer.TotalLen()), 0, 0xFFFB, 0, 2000) != 0) {
        XmppLog(XLOG_FILE, 100, "[FileShareClient::OnSessionState] move request not posted, reported here \n");
        delete request;
        if (m_pSession->moved_folder()) talk_base::Filesystem::DeleteFolderAndContents(m_pSession->moved_temp());
        Raise(ON_FILE_COMPLETE, data.data(), static_cast<uint32_t>(data.size()));
      }
    }
    if (post) Post(PUMP_MSG_REMOVE_CLIENT);
    return;
  }
  // The first look comes with the session's signal and each failed look schedules another a second
  // later. After ten of those, the eleventh failed look ends the transfer, roughly ten seconds in.
  if (m_dwCompleteChecks >= kMaxCompleteChecks) {
    // Nothing reached the final place: the transfer failed.
    XmppLog(XLOG_FILE, 100, "[FileShareClient::OnSessionState] nothing at \"%s\" after %u checks, failed \n",
            moved_to.c_str(), static_cast<unsigned>(m_dwCompleteChecks));
    EndCount();
    RaiseEnd(ON_FILE_FAILURE, 2);
    if (post) Post(PUMP_MSG_REMOVE_CLIENT);
    return;
  }
  ++m_dwCompleteChecks;
  Post(PUMP_MSG_SESSION_STATE, kCompleteCheckMs);
}

// ---------------------------------------------------------------- progress

void FileShareClient::OnSessionProgress(cricket::FileShareSession* session) {
  if (session == nullptr) return;
  JAutoLock lock;
  uint64_t total = 0;
  std::string name;
  // If a size is unknown or no item is current, one of these calls returns false and no progress
  // is raised.
  if (session->GetTotalBytes(&total) && session->GetTransferredBytes(&m_dwBytes) && session->GetCurrentItem(&name)) {
    OnUpdateProgress(total, name.c_str());
  }
}

void FileShareClient::OnUpdateProgress(uint64_t total, const char* current_file) {
  // OnSessionProgress already holds this lock when it calls here, so the lock has to be recursive.
  JAutoLock lock;
  // The fraction is cut off, so 999 of 1000 bytes gives 99. An empty transfer counts as 100 and
  // avoids a division by zero.
  const uint32_t percent =
      total == 0 ? 100 : static_cast<uint32_t>(static_cast<float>(m_dwBytes) / static_cast<float>(total) * 100.0f);
  const uint64_t now = JGetTickCount();
  // A clock or byte count that went backwards adds 0 instead of wrapping around to a huge unsigned
  // value.
  m_dwAccTime += now >= m_dwLastTick ? now - m_dwLastTick : 0;
  m_dwAccBytes += m_dwBytes >= m_dwLastBytes ? m_dwBytes - m_dwLastBytes : 0;
  m_dwLastTick = now;
  m_dwLastBytes = m_dwBytes;
  // The sums are kept on this early return, so short updates add up until a second is reached. It
  // also keeps the divisor below at 1000 or more.
  if (m_dwAccTime < kProgressIntervalMs) return;
  // Bytes per second over the accumulated span: 3000000 bytes in 1500 ms give 2000000.
  const uint64_t rate =
      static_cast<uint64_t>(static_cast<float>(m_dwAccBytes) * 1000.0f / static_cast<float>(m_dwAccTime));
  m_dwAccTime = m_dwAccBytes = 0;
  XmppLog(XLOG_FILE, 254, "[FileShareClient::OnUpdateProgress] file progress[%lu].\n",
          static_cast<unsigned long>(m_dwBytes));
  const std::vector<uint8_t> data = FileProgressInfo(reinterpret_cast<uintptr_t>(this), percent, m_dwBytes, rate,
                                                     current_file != nullptr ? current_file : "");
  Raise(ON_FILE_PROGRESS, data.data(), static_cast<uint32_t>(data.size()));
}
