// The flat API of the XMPP client: session and general calls, one-to-one
// chat, presence and contacts.

#include <signal.h>

#include <atomic>
#include <cstring>
#include <memory>

#include "talk/libjingle/if_internal.h"
#include "talk/libjingle/jingleMsgBuf.h"
#include "talk/libjingle/jingleMsgs.h"
#include "talk/libjingle/libjingleApp.h"
#include "talk/xmpp/xmppApp.h"

namespace {

std::atomic<PfnJingleNotify> g_ifCallback{nullptr};
std::atomic<PfnJingleBlockRegister> g_ifBlockRegister{nullptr};
std::atomic<PfnJingleBlockUnregister> g_ifBlockUnregister{nullptr};

// The SIGPIPE handler only counts: our sockets send with MSG_NOSIGNAL, and a
// broken connection is ended by the worker (broken-pipe flag, sub-code 3).
std::atomic<uint32_t> g_ifSigPipes{0};
static_assert(std::atomic<uint32_t>::is_always_lock_free);

void IfSigPipeHandler(int /*signo*/) { g_ifSigPipes.fetch_add(1, std::memory_order_relaxed); }

void IfInstallSigPipe() {
  struct sigaction action = {};
  action.sa_handler = &IfSigPipeHandler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGPIPE, &action, nullptr);
}

// A block note around a step that can wait (the IM service's block monitor).
class IfBlockNote {
 public:
  IfBlockNote(const char* format, int line) {
    PfnJingleBlockRegister reg = g_ifBlockRegister.load();
    if (reg == nullptr) return;
    char note[256];
    snprintf(note, sizeof(note), format, __FILE__, line);
    token_ = reg(note);
    active_ = true;
  }
  ~IfBlockNote() { Done(); }
  void Done() {
    if (!active_) return;
    active_ = false;
    if (PfnJingleBlockUnregister unreg = g_ifBlockUnregister.load()) unreg(token_);
  }
  IfBlockNote(const IfBlockNote&) = delete;
  IfBlockNote& operator=(const IfBlockNote&) = delete;

 private:
  uint64_t token_ = 0;
  bool active_ = false;
};

// The relay behind g_pfnOnMessage.
void OnJingleMessage(uint32_t id, void* /*client*/, uint64_t /*user*/, const void* data, uint32_t len) {
  if (PfnJingleNotify callback = g_ifCallback.load()) callback(id, &g_cJingleData, g_cJingleData.GetAppHandle(), data, len);
  XmppLog(XLOG_IF, (id == 6 || id == 12) ? 255 : 254, "OnJingleMessage eMsgId[%d]!\n", static_cast<int>(id));
}

// How long a logout waits for the session's end before it stops the worker.
constexpr uint32_t kIfLogoutWaitMs = 10000;

constexpr char kIfCompileTime[] = "May 13 2023 01:52:42";

}  // namespace

uint32_t JingleSigPipeCount() { return g_ifSigPipes.load(std::memory_order_relaxed); }

namespace jingle_if {

void PostEvent(uint16_t event, std::initializer_list<Part> parts) {
  auto buffer = std::make_unique<CJingleMsgBuf>();
  for (const Part& part : parts) buffer->Append(part.data, part.len);
  g_cJingleData.PostToJingleApp(event, buffer.get());
  // The platform took its copy; this one may hold a login's passwords.
  buffer->Wipe();
}

void LogEntry(const char* name) { XmppLog(XLOG_IF, 254, "%s...\n", name); }

uint32_t Success(const char* name) {
  XmppLog(XLOG_IF, 254, "%s success!\n", name);
  return 0;
}

uint32_t Failure(const char* name, uint32_t code) {
  XmppLog(XLOG_IF, 100, "%s failed[%d]!\n", name, static_cast<int>(code));
  return code;
}

uint32_t CheckSession(const void* handle) {
  if (handle == nullptr) return JINGLE_ERR_INVALID_ARG;
  if (!g_cJingleData.IsLoginReady()) return JINGLE_ERR_NOT_LOGIN;
  return 0;
}

RoomText::RoomText(const char* text) {
  if (text != nullptr) SplitRoomText(text, roomId, service);
  roomId[sizeof(roomId) - 1] = '\0';
  service[sizeof(service) - 1] = '\0';
}

TJidRecord RoomText::AsJid() const {
  TJidRecord jid = {};
  CopyXmppText(roomId, jid.node, sizeof(jid.node));
  CopyXmppText(service, jid.domain, sizeof(jid.domain));
  return jid;
}

}  // namespace jingle_if

using namespace jingle_if;

namespace LibJingleEx {

// ---------------------------------------------------------------- session

uint32_t Init(PfnJingleNotify callback) {
  LogEntry("Init");
  if (callback == nullptr) return Failure("Init", JINGLE_ERR_INVALID_ARG);
  // The module name "libjingledll.dll" has no meaning on this platform.
  if (g_cJingleData.IsInited()) return Failure("Init", JINGLE_ERR_ALREADY_INITED);
  IfInstallSigPipe();
  g_ifCallback.store(callback);
  g_pfnOnMessage = &OnJingleMessage;
  g_cJingleData.Init();
  g_cJingleData.SetJingleIfState(STATE_IDLE);
  PostEvent(EV_JINGLE_SET_INS_ALIAS);
  return Success("Init");
}

void Uninit() {
  LogEntry("Uninit");
  if (!g_cJingleData.IsInited()) return;
  const uint32_t state = g_cJingleData.GetJingleIfState();
  if (state == STATE_SERVICE || state == STATE_LOGGING) (void)Logout(&g_cJingleData);
  // A session still in place (a logout running elsewhere) ends here.
  (void)SetJingleIfState(STATE_IDLE);
  if (g_cJingleData.IsInited()) g_cJingleData.Uninit();
}

void SetDebugInfoHandler(PfnJingleLog log, PfnJinglePrint print) {
  XmppLog(XLOG_IF, 254, "SetDebugInfoHandler...");
  XmppSetOutputs(log, print);
  XmppLog(XLOG_IF, 254, "SetDebugInfoHandler success!\n");
}

void SetBlockNoteHooks(PfnJingleBlockRegister reg, PfnJingleBlockUnregister unreg) {
  g_ifBlockRegister.store(reg);
  g_ifBlockUnregister.store(unreg);
}

uint32_t Login(void** handle, const TLoginSettings* settings, uint64_t user_data) {
  LogEntry("Login");
  if (handle == nullptr || settings == nullptr) return Failure("Login", JINGLE_ERR_INVALID_ARG);
  if (!g_cJingleData.IsInited()) return Failure("Login", JINGLE_ERR_NOT_INITED);
  const uint32_t state = g_cJingleData.GetJingleIfState();
  XmppLog(XLOG_IF, 100, "***Login m_state[%d]*** \n", static_cast<int>(state));
  if (state != STATE_IDLE) return Failure("Login", JINGLE_ERR_NOT_IDLE);
  g_cJingleData.SetAppHandle(user_data);
  g_cJingleData.SetJingleIfState(STATE_LOGGING);
  *handle = &g_cJingleData;
  PostEvent(EV_MT_JINGLE_LOGIN_CMD, {{settings, sizeof(TLoginSettings)}});
  XmppLog(XLOG_IF, 254, "Pre Login success!\n");
  return 0;
}

uint32_t SetReady(void* handle) {
  LogEntry("SetReady");
  if (uint32_t rc = CheckSession(handle)) return Failure("SetReady", rc);
  PostEvent(EV_MT_JINGLE_READY_NTY);
  return Success("SetReady");
}

uint32_t Logout(void* handle) {
  LogEntry("Logout");
  if (handle == nullptr) return Failure("Logout", JINGLE_ERR_INVALID_ARG);
  if (!g_cJingleData.IsInited()) {
    XmppLog(XLOG_IF, 100, "Logout failed[%d]! \n", static_cast<int>(JINGLE_ERR_NOT_INITED));
    return JINGLE_ERR_NOT_INITED;
  }
  const uint32_t state = g_cJingleData.GetJingleIfState();
  XmppLog(XLOG_IF, 100, "***Logout m_state[%d]*** \n", static_cast<int>(state));
  if (state == STATE_SERVICE || state == STATE_LOGGING) {
    g_cJingleData.SetJingleIfState(STATE_LOGOUTING);
    PostEvent(EV_MT_JINGLE_LOGOUT_CMD);
    g_cJingleData.SetPipeBroken(false);
    if (g_cJingleData.TakeStartSemByTime(kIfLogoutWaitMs)) {
      g_cJingleData.GiveStartSem();
    } else {
      // The worker never ended the session: close its connection, stop and
      // join it here, and put the application back to Idle.
      XmppLog(XLOG_IF, 1, "Logout: the session did not end within %u ms, stopping the worker\n",
              static_cast<unsigned>(kIfLogoutWaitMs));
      g_cJingleData.ShutdownWorkerConnection();
      g_cJingleData.PostToXmppApp(XMPP_MSG_QUIT);
      g_cJingleData.SetLogoutOK();
      g_cJingleData.GiveStartSem();
      PostEvent(EV_JINGLE_SESSION_ABORTED);
    }
    g_cJingleData.ResetSession();
    XmppLog(XLOG_IF, 254, "Logout g_cJingleData.SetJingleIfState(STATE_IDLE) \n");
    g_cJingleData.SetJingleIfState(STATE_IDLE);
    XmppLog(XLOG_IF, 254, "Logout success! \n");
    return 0;
  }
  if (state == STATE_IDLE) {
    XmppLog(XLOG_IF, 254, "[OnLogouted]: Recv mt logout cmd again! \n");
    return JINGLE_ERR_NOT_LOGIN;
  }
  XmppLog(XLOG_IF, 100, "Logout failed[%d]! \n", static_cast<int>(JINGLE_ERR_NOT_INITED));
  return JINGLE_ERR_NOT_INITED;
}

uint32_t SetJingleIfState(uint32_t state) {
  XmppLog(XLOG_IF, 254, "SetJingleIfState nStatus=%d ", static_cast<int>(state));
  if (state == STATE_SERVICE) {
    {
      IfBlockNote note("%s:%d--->g_cJingleData.SetJingleIfState() STATE_SERVICE", __LINE__);
      g_cJingleData.SetJingleIfState(STATE_SERVICE);
    }
    {
      IfBlockNote note("%s:%d--->g_cJingleData.SetLoginOK() STATE_SERVICE", __LINE__);
      g_cJingleData.SetLoginOK();
    }
  } else if (state == STATE_IDLE) {
    XmppLog(XLOG_IF, 254, "nStatus == STATE_IDLE");
    IfBlockNote idle("%s:%d--->g_cJingleData.IsIdle()", __LINE__);
    if (g_cJingleData.IsIdle()) {
      XmppLog(XLOG_IF, 254, "status is idle, before m_cRegBlockIF.UnRegBlockInfo ");
      idle.Done();
      // No session to stop: only logged.
      XmppLog(XLOG_IF, 100, "SetJingleIfState and current status is idle!\n");
    } else {
      idle.Done();
      g_cJingleData.ClearWorkerQueue();
      g_cJingleData.PostToXmppApp(XMPP_MSG_QUIT);
      {
        IfBlockNote note("%s:%d--->g_cJingleData.SetLogoutOK() isIdle", __LINE__);
        g_cJingleData.SetLogoutOK();
      }
      g_cJingleData.ResetSession();
      {
        IfBlockNote note("%s:%d--->g_cJingleData.SetJingleIfState() isIdle", __LINE__);
        g_cJingleData.SetJingleIfState(STATE_IDLE);
      }
      // No session is alive any more: the start semaphore goes back, so that
      // a later Login does not wait for ever. The client stays initialised
      // with its application (Uninit ends it).
      g_cJingleData.GiveStartSem();
    }
  } else {
    XmppLog(XLOG_IF, 254, "[SetJingleIfState]nStatus:%d...\n", static_cast<int>(state));
  }
  XmppLog(XLOG_IF, 254, "SetJingleIfState success...\n");
  return 0;
}

uint32_t GetJingleIfState() { return g_cJingleData.GetJingleIfState(); }

const char* GetVersion() { return "2.0.0.0"; }

const char* GetCompileTime() { return kIfCompileTime; }

void SetP2PLocalAddresses(const char* addresses) {
  XmppLog(XLOG_IF, 254, "SetP2PLocalAddresses[%s]\n", addresses != nullptr ? addresses : "");
  g_cJingleData.SetP2PLocalAddresses(addresses != nullptr ? addresses : "");
}

void SetTempPath(const char* folder) {
  XmppLog(XLOG_IF, 254, "SetTempPath[%s]...\n", folder != nullptr ? folder : "");
  g_cJingleData.SetTempPath(folder != nullptr ? folder : "");
  XmppLog(XLOG_IF, 254, "SetTempPath success!\n");
}

void ModifyTimeZone(uint32_t /*ignored*/) { g_cJingleData.ModifyTimeZone(); }

uint32_t GetServerTime(void* handle, uint32_t* out) {
  uint32_t rc = CheckSession(handle);
  if (rc == 0 && out == nullptr) rc = JINGLE_ERR_INVALID_ARG;
  if (rc != 0) return Failure("GetServerTime", rc);
  *out = g_cJingleData.GetServerTime();
  return 0;
}

void PrintDebugInfo(void* handle, uint64_t selector) {
  if (CheckSession(handle) != 0) return;
  PostEvent(EV_MT_JINGLE_PRINTDEBUGINFO_CMD, {{&selector, sizeof(selector)}});
}

uint32_t SendPing(void* handle) {
  if (uint32_t rc = CheckSession(handle)) return Failure("SendPing", rc);
  PostEvent(EV_MT_JINGLE_SENDPING_CMD);
  return 0;
}

uint32_t Str2Jid(const char* text, TJidRecord* jid) {
  if (text == nullptr || jid == nullptr) return JINGLE_ERR_INVALID_ARG;
  return ::Str2Jid(text, jid);
}

uint32_t Jid2Str(const TJidRecord* jid, char* buffer, uint32_t size) {
  if (jid == nullptr || buffer == nullptr || size == 0) return JINGLE_ERR_INVALID_ARG;
  return ::Jid2Str(jid, buffer, size);
}

void SetEncryptEnable(const void* handle) { g_cJingleData.SetEncryptEnable(handle); }

void SetEncryptLocalUser(const char* text) { g_cJingleData.SetEncryptLocalUser(text != nullptr ? text : ""); }

void SetClearAllFileShareSessions(uint32_t value) {
  JAutoLock lock;
  g_cJingleData.m_bClearAllFileShareSessions = value;
}

// ---------------------------------------------------------------- chat, presence, contacts

uint32_t SendMsg(void* handle, const TJidRecord* peer, const TChatMessage* msg, uint32_t* server_time,
                 uint32_t serial) {
  LogEntry("SendMsg");
  uint32_t rc = (peer == nullptr || msg == nullptr || server_time == nullptr) ? static_cast<uint32_t>(JINGLE_ERR_INVALID_ARG) : 0u;
  if (rc == 0) rc = CheckSession(handle);
  if (rc != 0) return Failure("SendMsg", rc);
  *server_time = g_cJingleData.GetServerTime();
  const uint32_t time = *server_time;
  PostEvent(EV_MT_JINGLE_SEND_P2PMSG_CMD,
            {{peer, sizeof(TJidRecord)}, {msg, sizeof(TChatMessage)}, {&time, 4}, {&serial, 4}});
  return Success("SendMsg");
}

uint32_t SendCharState(void* handle, const TJidRecord* peer, uint32_t state) {
  LogEntry("SendCharState");
  uint32_t rc = (peer == nullptr || (state != 1 && state != 2)) ? static_cast<uint32_t>(JINGLE_ERR_INVALID_ARG) : 0u;
  if (rc == 0) rc = CheckSession(handle);
  if (rc != 0) return Failure("SendCharState", rc);
  PostEvent(EV_MT_JINGLE_SEND_CHARSTATE_CMD, {{peer, sizeof(TJidRecord)}, {&state, 4}});
  return Success("SendCharState");
}

uint32_t AcceptFriend(void* handle, const TJidRecord* jid, uint32_t accept) {
  LogEntry("AcceptFriend");
  uint32_t rc = jid == nullptr ? JINGLE_ERR_INVALID_ARG : CheckSession(handle);
  if (rc != 0) return Failure("AcceptFriend", rc);
  PostEvent(EV_MT_JINGLE_ACCEPT_FRIEND_CMD, {{jid, sizeof(TJidRecord)}, {&accept, 4}});
  return Success("AcceptFriend");
}

uint32_t SetStatus(void* handle, uint32_t status, uint32_t /*ignored*/, uint32_t second, uint32_t mask) {
  LogEntry("SetStatus");
  if (uint32_t rc = CheckSession(handle)) return Failure("SetStatus", rc);
  const TJingleStatus body = {status, second, mask};
  PostEvent(EV_MT_JINGLE_SET_STATUS_CMD, {{&body, sizeof(body)}});
  return Success("SetStatus");
}

uint32_t TempSubscribe(void* handle, const TJidRecord* jid) {
  LogEntry("TempSubscribe");
  uint32_t rc = jid == nullptr ? JINGLE_ERR_INVALID_ARG : CheckSession(handle);
  if (rc != 0) return Failure("TempSubscribe", rc);
  PostEvent(EV_MT_JINGLE_TEMPSUBSCRIBE_CMD, {{jid, sizeof(TJidRecord)}});
  return Success("TempSubscribe");
}

uint32_t UnTempSubscribe(void* handle, const TJidRecord* jid) {
  LogEntry("UnTempSubscribe");
  uint32_t rc = jid == nullptr ? JINGLE_ERR_INVALID_ARG : CheckSession(handle);
  if (rc != 0) return Failure("UnTempSubscribe", rc);
  JingleForwardToXmpp(EV_JINGLE_XMPP_UNTEMPSUBSCRIBE_CMD, CommonMsg::CopyOf(jid, sizeof(TJidRecord)));
  return Success("UnTempSubscribe");
}

int32_t GetFriendPresence(void* handle, const TJidRecord* jid) {
  LogEntry("GetFriendPresence");
  uint32_t rc = jid == nullptr ? JINGLE_ERR_INVALID_ARG : CheckSession(handle);
  if (rc != 0) {
    Failure("GetFriendPresence", rc);
    return 0;
  }
  Success("GetFriendPresence");
  return g_cJingleData.GetFriendPresence(*jid);
}

TFriendResource* GetFriendAllInfo(void* /*handle*/, const TJidRecord* jid, TFriendResource* out, uint32_t* count) {
  if (!g_cJingleData.IsLoginReady() || jid == nullptr || out == nullptr || count == nullptr) return nullptr;
  return g_cJingleData.GetFriendAllInfo(*jid, out, count);
}

uint32_t GetMemberCapabilities(void* /*handle*/, const char* resources, uint32_t count, const TJidRecord* jid,
                               TMemberCapabilities* out) {
  uint32_t rc = 0;
  if (!g_cJingleData.IsLoginReady()) rc = JINGLE_ERR_NOT_LOGIN;
  else if (jid == nullptr || out == nullptr || (resources == nullptr && count != 0)) rc = JINGLE_ERR_INVALID_ARG;
  if (rc != 0) return Failure("GetMemberCapabilities", rc);
  *out = {};
  JAutoLock lock;
  TMemberGroup* member = g_cJingleData.FindMemberGroup(*jid);
  if (member == nullptr) return Failure("GetMemberCapabilities", JINGLE_ERR_NOT_IN_ROSTER);
  for (const TResourceEntry* entry : member->resources) {
    bool wanted = count == 0;
    for (uint32_t i = 0; i < count && !wanted; ++i)
      wanted = strncmp(resources + static_cast<size_t>(i) * 64, entry->szResource, 64) == 0;
    if (!wanted) continue;
    out->bShareV1 |= entry->bShareV1;
    out->bShareV2 |= entry->bShareV2;
    out->bAudio |= entry->bAudio;
    out->bVideo |= entry->bVideo;
    out->bCall |= entry->bCall;
    out->bUtf8 |= entry->bUtf8;
  }
  return 0;
}

uint32_t GetMemberCapabilities(void* handle, const char* resources, uint32_t count, const TJidRecord* jid,
                               TMemberCapability* out) {
  LogEntry("GetMemberCapabilities");
  uint32_t rc = jid == nullptr ? static_cast<uint32_t>(JINGLE_ERR_INVALID_ARG) : CheckSession(handle);
  if (rc == 0) rc = g_cJingleData.GetMemberCapabilities(resources, count, *jid, out);
  if (rc != 0) return Failure("GetMemberCapabilities", rc);
  return Success("GetMemberCapabilities");
}

uint32_t GetVCard(void* handle, const TJidRecord* jid) {
  LogEntry("GetVCard");
  if (uint32_t rc = CheckSession(handle)) return Failure("GetVCard", rc);
  const uint32_t own = jid == nullptr ? 1 : 0;
  TJidRecord area = {};
  if (jid != nullptr) area = *jid;
  PostEvent(EV_MT_JINGLE_GETVCARD_CMD, {{&own, 4}, {&area, sizeof(area)}});
  return Success("GetVCard");
}

uint32_t SetVCard(void* handle, const TVCard* vcard) {
  LogEntry("SetVCard");
  uint32_t rc = vcard == nullptr ? JINGLE_ERR_INVALID_ARG : CheckSession(handle);
  if (rc != 0) return Failure("SetVCard", rc);
  PostEvent(EV_MT_JINGLE_SETVCARD_CMD, {{vcard, sizeof(TVCard)}});
  return Success("SetVCard");
}

uint32_t SendCustomMsg(void* handle, const TJidRecord* peer, const TCustomBody* body) {
  LogEntry("SendCustomMsg");
  uint32_t rc = (peer == nullptr || body == nullptr) ? JINGLE_ERR_INVALID_ARG : CheckSession(handle);
  if (rc != 0) return Failure("SendCustomMsg", rc);
  const uint8_t reserved[8] = {};
  PostEvent(EV_MT_JINGLE_SENDCUSTOMMSG_CMD,
            {{reserved, sizeof(reserved)}, {peer, sizeof(TJidRecord)}, {body, sizeof(TCustomBody)}});
  return Success("SendCustomMsg");
}

void SetLumasocialName(const char* jid, const char* name, uint32_t converted) {
  LogEntry("SetLumasocialName");
  if (jid == nullptr || name == nullptr) {
    Failure("SetLumasocialName", JINGLE_ERR_INVALID_ARG);
    return;
  }
  if (!g_cJingleData.IsLoginReady()) {
    XmppLog(XLOG_IF, 100, "SetLumasocialName failed!\n");
    return;
  }
  char jid_text[64];
  char name_text[16];
  CopyXmppText(jid, jid_text, sizeof(jid_text));
  CopyXmppText(name, name_text, sizeof(name_text));
  PostEvent(EV_MT_JINGLE_SETTRUENAME_CMD, {{jid_text, 64}, {name_text, 16}, {&converted, 4}});
  Success("SetLumasocialName");
}

}  // namespace LibJingleEx
