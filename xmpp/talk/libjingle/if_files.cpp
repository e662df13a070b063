// The flat API of the XMPP client: custom configuration and files.

#include <cstring>
#include <memory>

#include "fileshare/fileShareClient.h"
#include "fileshare/innerTypes.h"
#include "talk/libjingle/if_internal.h"
#include "talk/libjingle/jingleMsgs.h"
#include "talk/libjingle/libjingleApp.h"

using namespace jingle_if;

namespace {

struct TIfFilesCustomCfgBody {
  TCustomConfigItem items[MAX_CUSTOM_CFG_ITEMS];
  uint64_t dwCount;
};
static_assert(sizeof(TIfFilesCustomCfgBody) == 16520);

}  // namespace

namespace LibJingleEx {

uint32_t SetCustomCfg(void* handle, const TCustomConfigItem* items, uint32_t count) {
  LogEntry("SetCustomCfg");
  // More items than one request holds (4) are refused.
  uint32_t rc = (items == nullptr || count == 0 || count > MAX_CUSTOM_CFG_ITEMS) ? JINGLE_ERR_INVALID_ARG
                                                                               : CheckSession(handle);
  auto body = std::make_unique<TIfFilesCustomCfgBody>();
  *body = {};
  if (rc == 0) {
    for (uint32_t i = 0; i < count; ++i) {
      CopyXmppText(items[i].szKey, body->items[i].szKey, sizeof(body->items[i].szKey));
      CopyXmppText(items[i].szValue, body->items[i].szValue, sizeof(body->items[i].szValue));
    }
    body->dwCount = count;
    // The client's copy changes here, before the call returns: a read right
    // after it (a read, change and write of one item, as the screened rooms
    // are kept) sees this value, not the one before. The application then
    // only sends the configuration to the server.
    JAutoLock lock;
    if (g_cJingleData.m_bCustomCfgAvailable == 0 || g_cJingleData.m_pCustomCfg == nullptr) {
      rc = JINGLE_ERR_NO_CUSTOM_CONFIG;
    } else {
      for (uint32_t i = 0; i < count; ++i) {
        g_cJingleData.m_pCustomCfg->Set(body->items[i].szKey, body->items[i].szValue);
      }
    }
  }
  if (rc != 0) return Failure("SetCustomCfg", rc);
  PostEvent(EV_MT_JINGLE_SETCUSTOMCFG_CMD, {{body.get(), sizeof(TIfFilesCustomCfgBody)}});
  return Success("SetCustomCfg");
}

uint32_t GetCustomCfg(void* handle, TCustomConfigItem* item) {
  LogEntry("GetCustomCfg");
  uint32_t rc = item == nullptr ? JINGLE_ERR_INVALID_ARG : CheckSession(handle);
  if (rc != 0) return Failure("GetCustomCfg", rc);
  item->szKey[sizeof(item->szKey) - 1] = '\0';
  rc = g_cJingleData.GetCustomCfg(reinterpret_cast<char*>(item));
  if (rc != 0) return Failure("GetCustomCfg", rc);
  return Success("GetCustomCfg");
}

uint32_t SetFileSavePath(void* handle, const char* folder) {
  LogEntry("SetFileSavePath");
  uint32_t rc = folder == nullptr ? JINGLE_ERR_INVALID_ARG : CheckSession(handle);
  if (rc != 0) return Failure("SetFileSavePath", rc);
  g_cJingleData.SetFileSavePath(folder);
  return 0;
}

void SetFileShareStreamBitRate(uint32_t kbps) {
  if (!g_cJingleData.IsLoginReady()) return;
  g_cJingleData.SetFileShareStreamBitRate(kbps);
}

uint32_t CreateSession(void* handle, void** session, const TJidRecord* peer, const TFileShareManifest* manifest,
                       const char* folder) {
  LogEntry("CreateSession");
  uint32_t rc = (session == nullptr || peer == nullptr || manifest == nullptr || folder == nullptr)
                    ? JINGLE_ERR_INVALID_ARG
                    : CheckSession(handle);
  if (rc != 0) return Failure("CreateSession", rc);
  if (peer->resource[0] == '\0' || manifest->dwCount == 0) {
    XmppLog(XLOG_IF, 100, "CreateSession failed [%d]!\n", static_cast<int>(JINGLE_ERR_INVALID_ARG));
    return JINGLE_ERR_INVALID_ARG;
  }
  auto* client = new FileShareClient();
  XmppLog(XLOG_IF, 254, "CreateSession pFileShareClient=%p \n", static_cast<void*>(client));
  *session = client;
  JingleForwardToXmpp(EV_JINGLE_XMPP_CREATE_FILESESSION_CMD, new ShareData(*peer, *manifest, client, folder));
  return Success("CreateSession");
}

uint32_t AcceptSession(void* session, const char* folder) {
  LogEntry("AcceptSession");
  if (!g_cJingleData.IsLoginReady()) return Failure("AcceptSession", JINGLE_ERR_NOT_LOGIN);
  auto* data = new SessionData();
  {
    JAutoLock lock;
    if (session == nullptr || !g_cJingleData.IsFileSessionValid(session)) {
      delete data;
      XmppLog(XLOG_IF, 100, "AcceptSession failed, err_invalid_handle \n");
      return err_invalid_handle;
    }
    data->m_dwSession = reinterpret_cast<uintptr_t>(static_cast<FileShareClient*>(session)->m_pSession);
  }
  if (folder != nullptr) CopyXmppText(folder, data->m_szFolder, sizeof(data->m_szFolder));
  JingleForwardToXmpp(EV_JINGLE_XMPP_ACCEPT_FILESESSION_CMD, data);
  return Success("AcceptSession");
}

uint32_t DeclineSession(void* session) {
  LogEntry("DeclineSession");
  if (!g_cJingleData.IsLoginReady()) return Failure("DeclineSession", JINGLE_ERR_NOT_LOGIN);
  if (session == nullptr || !g_cJingleData.IsFileSessionValid(session)) {
    XmppLog(XLOG_IF, 100, "DeclineSession failed, err_invalid_handle \n");
    return err_invalid_handle;
  }
  JingleForwardToXmpp(EV_JINGLE_XMPP_DECLINE_FILESESSION_CMD, new CommonMsg(session));
  return Success("DeclineSession");
}

uint32_t CancelSession(void* session, uint32_t has_received) {
  XmppLog(XLOG_IF, 254, "CancelSession, bHasBReceive: %d \n", static_cast<int>(has_received));
  if (!g_cJingleData.IsLoginReady()) return Failure("CancelSession", JINGLE_ERR_NOT_LOGIN);
  {
    JAutoLock lock;
    if (session == nullptr || !g_cJingleData.IsFileSessionValid(session)) {
      XmppLog(XLOG_IF, 100, "CancelSession failed, err_invalid_handle \n");
      return err_invalid_handle;
    }
    static_cast<FileShareClient*>(session)->m_bHasReceived = has_received;
  }
  JingleForwardToXmpp(EV_JINGLE_XMPP_CANCEL_FILESESSION_CMD, new CommonMsg(session));
  return Success("CancelSession");
}

uint32_t SendOfflineFile(const char* peer, const char* path, uint64_t size, void** handle) {
  if (peer == nullptr || path == nullptr || handle == nullptr || size == 0 || size > MAX_TRANSFER_FILE_SIZE)
    return Failure("SendOfflineFile", JINGLE_ERR_INVALID_ARG);
  if (!g_cJingleData.IsLoginReady()) return Failure("SendOfflineFile", JINGLE_ERR_NOT_LOGIN);
  auto* msg = new SendOfflineFileMsg();
  CopyXmppText(peer, msg->szPeer, sizeof(msg->szPeer));
  CopyXmppText(path, msg->szPath, sizeof(msg->szPath));
  msg->dwSize = size;
  GenerateRandomId(msg->szSessionId, sizeof(msg->szSessionId), "sid");
  *handle = msg;
  XmppLog(XLOG_IF, 254, "SendOfflineFile success!\n");
  JingleForwardToXmpp(EV_JINGLE_XMPP_SEND_OFFLINEFILE_CMD, msg);
  return 0;
}

}  // namespace LibJingleEx
