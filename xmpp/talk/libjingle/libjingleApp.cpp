// The client application "CLibJingleApp": creation and end, the daemon's
// message entry and the login states.

#include "talk/libjingle/libjingleApp.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleEvents.h"
#include "talk/libjingle/jingleMsgBuf.h"
#include "talk/libjingle/jingleMsgs.h"
#include "talk/libjingle/libjingleApp_ins.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "zur/app.h"
#include "zur/log.h"
#include "zur/post.h"
#include "zur/step.h"

namespace {

using CLibJingleApp = zTemplate<CLibJingleIns, 1, CAppNoData, (unsigned char)255>;

CLibJingleApp& JingleApp() {
  static CLibJingleApp app;
  return app;
}

std::atomic<PfnJingleForwardHook> g_appForwardHook{nullptr};
std::atomic<PfnJingleEventObserver> g_appEventObserver{nullptr};
std::atomic<PfnJingleEventObserver> g_appEventDoneObserver{nullptr};
// Running from its creation until its task has ended; ending from the quit
// until then.
std::atomic<bool> g_appRunning{false};
std::atomic<bool> g_appEnding{false};

constexpr uint32_t kAppMonitorMs = 30000;
constexpr uint32_t kAppServerTimeMs = 60000;
constexpr uint32_t kAppQuitWaitMs = 5000;

constexpr const char* kAppStateNames[] = {"Idle", "Logging", "Logouting", "Service"};

}  // namespace

CJingleAppLists g_cJingleAppLists;

void CJingleAppLists::Clear() {
  for (THeldInvitation* held : heldInvitations) delete held;
  heldInvitations.clear();
  for (TDelayedRoomPresence* delayed : delayedPresences) delete delayed;
  delayedPresences.clear();
  dwStatus = 0;
  dwSecondValue = 0;
  std::memset(szEnterpriseRoom, 0, sizeof(szEnterpriseRoom));
}

// ---------------------------------------------------------------- creation

namespace {

// Creation and end of the application: one at a time.
std::mutex& AppLifeLock() {
  static auto* lock = new std::mutex;
  return *lock;
}

// Waits for the application asked to end (a quit was posted) to end at
// last; then it counts as ended and its lists are cleared. False while its
// task still runs: it stays counted as running, with what it uses, until
// a later end or creation sees it ended.
bool FinishAppEnd(CLibJingleApp& app) {
  if (!ZurAppWaitEnded(JINGLE_APP_ID, &app, kAppQuitWaitMs)) {
    XmppLog(XLOG_JINGLE, 1,
            "DestroyJingleApp: the application did not end in %u ms; it stays running until its task ends\n",
            kAppQuitWaitMs);
    return false;
  }
  {
    JAutoLock lock;
    g_cJingleAppLists.Clear();
  }
  g_appEnding.store(false);
  g_appRunning.store(false);
  return true;
}

}  // namespace

bool CreateJingleApp() {
  std::lock_guard<std::mutex> life(AppLifeLock());
  CLibJingleApp& app = JingleApp();
  if (g_appRunning.load()) {
    // Running: the same application serves. Still ending from an earlier
    // end: a new one only once that task has ended.
    if (!g_appEnding.load()) return true;
    if (!FinishAppEnd(app)) return false;
  }
  if (app.CreateApp("CLibJingleApp", JINGLE_APP_ID, 80, 2500, 4194304) != 0) {
    XmppLog(XLOG_JINGLE, 1, "CreateJingleApp: the platform refused the application\n");
    return false;
  }
  g_appRunning.store(true);
  return true;
}

void DestroyJingleApp() {
  std::lock_guard<std::mutex> life(AppLifeLock());
  if (!g_appRunning.load()) return;
  CLibJingleApp& app = JingleApp();
  // Asked once; a later end waits again for the same task.
  if (!g_appEnding.exchange(true)) {
    (void)ZurPost(JINGLE_DAEMON_IID, ZUR_QUIT, nullptr, 0, 0, CINSTANCE_ALIAS, 0, 2000);
  }
  (void)FinishAppEnd(app);
}

bool IsJingleAppRunning() { return g_appRunning.load(); }

uint32_t JingleAppState() { return JingleApp().daemIns.CurState(); }

void SetJingleForwardHook(PfnJingleForwardHook hook) { g_appForwardHook.store(hook); }

void SetJingleEventObserver(PfnJingleEventObserver observer) { g_appEventObserver.store(observer); }

void SetJingleEventDoneObserver(PfnJingleEventObserver observer) { g_appEventDoneObserver.store(observer); }

void JingleForwardToXmpp(uint32_t message_id, talk_base::MessageData* data) {
  if (PfnJingleForwardHook hook = g_appForwardHook.load()) {
    if (hook(message_id, data)) return;
  }
  g_cJingleData.PostToXmppApp(message_id, data);
}

const char* JingleInsStateName(uint32_t state) {
  return state < sizeof(kAppStateNames) / sizeof(kAppStateNames[0]) ? kAppStateNames[state] : "Error";
}

// ---------------------------------------------------------------- instance helpers

CLibJingleIns::Body CLibJingleIns::BodyOf(const CMessage* msg) {
  Body body;
  if (msg->content == nullptr || msg->length < JINGLE_MSG_HEAD_SIZE) return body;
  const uint16_t declared = CJingleMsgBuf::BodyLenOf(msg->content, msg->length);
  const uint32_t available = msg->length - JINGLE_MSG_HEAD_SIZE;
  body.len = declared;
  // A header that claims more than arrived gives no body: every length check fails.
  if (declared != 0 && declared <= available) body.data = CJingleMsgBuf::BodyOf(msg->content);
  return body;
}

const char* CLibJingleIns::AliasText() {
  uint8_t len = 0;
  if (GetAlias(alias_, sizeof(alias_) - 1, &len) == 1)
    alias_[len] = '\0';
  else
    alias_[0] = '\0';
  return alias_;
}

const char* CLibJingleIns::StateName() const { return JingleInsStateName(CurState()); }

const char* CLibJingleIns::EventName(uint16_t event) {
  const char* name = ZurEventDesc(event);
  return name != nullptr ? name : "";
}

bool CLibJingleIns::CheckLen(const CMessage* msg, uint16_t expected) {
  const Body body = BodyOf(msg);
  if (body.len == expected && (expected == 0 || body.data != nullptr)) return true;
  XmppLog(XLOG_JINGLE, 1, "%s[%s]: Received wrong message[%s-%u] len is error[%d-%d]!\n", AliasText(), StateName(),
          EventName(msg->event), msg->event, expected, body.len);
  return false;
}

void CLibJingleIns::WrongMessage(const char* format, const CMessage* msg) {
  XmppLog(XLOG_JINGLE, 1, format, EventName(msg->event), msg->event);
}

// ---------------------------------------------------------------- entry

void CLibJingleIns::InstanceEntry(CMessage* msg) {
  XmppLog(XLOG_JINGLE, 100, "%s[%s]: Received wrong message [%s-%u]!\n", AliasText(), StateName(),
          msg != nullptr ? EventName(msg->event) : "", msg != nullptr ? msg->event : 0);
}

void CLibJingleIns::DaemonInstanceEntry(CMessage* msg, CApp* app) {
  const uint64_t start = ZurTickGet();
  Handle(msg, app);
  if (msg != nullptr) {
    if (PfnJingleEventObserver observer = g_appEventDoneObserver.load()) {
      const Body body = BodyOf(msg);
      observer(msg->event, body.data, body.data != nullptr ? body.len : 0);
    }
  }
  const uint64_t used = ZurTickGet() - start;
  if (used >= 2 && msg != nullptr)
    XmppLog(XLOG_JINGLE, 9, "[CLibJingleIns::DaemonInstanceEntry]: state[%s] proc msg [%s-%u] use tick[%d]! \n",
            StateName(), EventName(msg->event), msg->event, static_cast<int>(used));
}

void CLibJingleIns::Handle(CMessage* msg, CApp* app) {
  if (msg == nullptr) {
    XmppLog(XLOG_JINGLE, 1, "%s[%s]: The received msg's pointer is NULL!", AliasText(), StateName());
    return;
  }
  if (PfnJingleEventObserver observer = g_appEventObserver.load()) {
    const Body body = BodyOf(msg);
    observer(msg->event, body.data, body.data != nullptr ? body.len : 0);
  }
  const uint16_t event = msg->event;
  if (event == EV_JINGLE_SET_INS_ALIAS) {
    static const char kDaemonAlias[] = "[JingleSsn-Daemon]";
    (void)SetAlias(kDaemonAlias, static_cast<uint8_t>(strlen(kDaemonAlias)));
    const uint32_t count = app != nullptr ? app->GetInstanceNumber() : 0;
    for (uint32_t i = 1; i <= count; ++i) {
      char alias[32];
      const int len = snprintf(alias, sizeof(alias), "[JingleSsn-%u]", i);
      if (CInstance* ins = app->GetInstance(static_cast<uint16_t>(i))) (void)ins->SetAlias(alias, static_cast<uint8_t>(len));
    }
    NextState(JINGLE_INS_IDLE);
    SetTimer(EV_JINGLE_MONITOR_TIME, kAppMonitorMs);
    return;
  }
  if (event == EV_JINGLE_MONITOR_TIME) {
    XmppLog(XLOG_JINGLE, 255, "%s[%s]:recv Msg[%s-%d]\n", AliasText(), StateName(), EventName(event), event);
    SetTimer(EV_JINGLE_MONITOR_TIME, kAppMonitorMs);
    return;
  }
  if (event >= 21001 && event <= 21999) {
    XmppLog(XLOG_JINGLE, 255, "%s[%s]:recv CommonMsg[%s-%d]\n", AliasText(), StateName(), EventName(event), event);
    return;
  }
  if (event == EV_JINGLE_SESSION_ABORTED) {
    // A logout stopped the worker itself: whatever this instance waited
    // for will not come.
    XmppLog(XLOG_JINGLE, 100, "%s[%s]: the session was ended by the logout, back to Idle\n", AliasText(),
            StateName());
    KillTimer(EV_JINGLE_SERVERTIME_TIMER);
    NextState(JINGLE_INS_IDLE);
    return;
  }
  // A move request is the application's to free; only Service moves the
  // file, every other state drops the request (after its own log).
  const bool drops_move_request = event == EV_XMPP_JINGLE_MOVE_FILE_CMD && CurState() != JINGLE_INS_SERVICE;
  switch (CurState()) {
    case JINGLE_INS_IDLE:
      OnIdle(msg);
      break;
    case JINGLE_INS_LOGGING:
      OnLogging(msg);
      break;
    case JINGLE_INS_LOGOUTING:
      OnLogouting(msg);
      break;
    case JINGLE_INS_SERVICE:
      OnService(msg);
      break;
    default:
      XmppLog(XLOG_JINGLE, 1, "%s[%s-%d]:unknown state\n", AliasText(), StateName(), static_cast<int>(CurState()));
      break;
  }
  if (drops_move_request) DropMoveRequest(msg);
}

void CLibJingleIns::DropMoveRequest(const CMessage* msg) {
  const Body body = BodyOf(msg);
  if (body.data == nullptr || body.len != 8) return;  // no request address to trust
  uint64_t address = 0;
  std::memcpy(&address, body.data, 8);
  auto* request = reinterpret_cast<TJingleMoveFile*>(static_cast<uintptr_t>(address));
  if (request == nullptr) return;
  XmppLog(XLOG_FILE, 100, "%s[%s]: move request of transfer %llu dropped\n", AliasText(), StateName(),
          static_cast<unsigned long long>(request->dwTransferId));
  delete request;
}

// ---------------------------------------------------------------- session

void CLibJingleIns::ProcXmppDisconn(const CMessage* msg) {
  XmppLog(XLOG_JINGLE, 254, "[CLibJingleIns::ProcXmppDisconn]");
  if (g_pfnOnMessage == nullptr) {
    XmppLog(XLOG_JINGLE, 254, "[CLibJingleIns::ProcXmppDisconn]g_pfnOnMessage is null");
    return;
  }
  if (!CheckLen(msg, 4)) return;
  uint32_t sub_code = 0;
  std::memcpy(&sub_code, BodyOf(msg).data, 4);
  const TXmppStateInfo info = {4, sub_code};
  XmppLog(XLOG_JINGLE, 254, "[CLibJingleIns::ProcXmppDisconn]e[%d], eSubCode[%d]", 4, static_cast<int>(sub_code));
  g_pfnOnMessage(ON_XMPP_STATE, &g_cJingleData, g_cJingleData.GetAppHandle(), &info, sizeof(info));
}

// The worker is told to quit, joined and deleted; the start semaphore goes
// back (a waiting logout returns).
void CLibJingleIns::EndSession() {
  g_cJingleData.PostToXmppApp(XMPP_MSG_QUIT);
  g_cJingleData.SetLogoutOK();
  g_cJingleData.GiveStartSem();
}

void CLibJingleIns::OnIdle(CMessage* msg) {
  switch (msg->event) {
    case EV_MT_JINGLE_LOGIN_CMD: {
      XmppLog(XLOG_JINGLE, 254, "[CLibJingleIns::OnIdle]: Recv mt login cmd.\n");
      NextState(JINGLE_INS_LOGGING);
      ready_pending_ = false;
      if (!CheckLen(msg, sizeof(TLoginSettings))) return;
      TLoginSettings login;
      std::memcpy(&login, BodyOf(msg).data, sizeof(login));
      g_cJingleData.SetLoginInfo(login);
      explicit_bzero(&login, sizeof(login));
      // The platform's copy of the record holds the passwords too.
      // (msg->content is the platform's writable block.)
      explicit_bzero(const_cast<uint8_t*>(BodyOf(msg).data), sizeof(TLoginSettings));
      g_cJingleData.ClearLists();
      {
        JAutoLock lock;
        g_cJingleAppLists.Clear();
      }
      auto* data = new LoginData();
      LoginInf2Xmpp(&g_cJingleData, &data->settings);
      JingleForwardToXmpp(EV_JINGLE_XMPP_LOGIN_REQ, CommonMsg::Owning(data));
      return;
    }
    case EV_MT_JINGLE_LOGOUT_CMD:
      XmppLog(XLOG_JINGLE, 254, "[CLibJingleIns::OnIdle]: Recv mt logout cmd.\n");
      ProcXmppDisconn(msg);
      EndSession();
      return;
    case EV_XMPP_JINGLE_DISCONNECT_NTY:
      XmppLog(XLOG_JINGLE, 100, "[CLibJingleIns::OnIdle]: Recv xmpp disconn nty!\n");
      return;
    default:
      WrongMessage("[CLibJingleIns::OnIdle]: Received wrong message [%s-%u]!\n", msg);
      return;
  }
}

void CLibJingleIns::OnLogging(CMessage* msg) {
  switch (msg->event) {
    case EV_MT_JINGLE_LOGOUT_CMD:
      XmppLog(XLOG_JINGLE, 254, "[CLibJingleIns::OnLogging]: Recv mt logout cmd. \n");
      JingleForwardToXmpp(EV_JINGLE_XMPP_LOGOUT_REQ);
      NextState(JINGLE_INS_LOGOUTING);
      return;
    case EV_XMPP_JINGLE_LOGIN_ACK:
      XmppLog(XLOG_JINGLE, 100, "[CLibJingleIns::OnLogging]: Recv xmpp login ack! \n");
      NextState(JINGLE_INS_SERVICE);
      g_cJingleData.SetLoginOK();
      // Logged once the state is set: a reader of the log may go on as in service.
      g_cJingleData.SetJingleIfState(STATE_SERVICE);
      XmppLog(XLOG_IF, 254, "OnLogging g_cJingleData.SetJingleIfState(STATE_SERVICE) \n");
      (void)post(JINGLE_DAEMON_IID, EV_JINGLE_SERVERTIME_TIMER);
      SetTimer(EV_JINGLE_SERVERTIME_TIMER, kAppServerTimeMs);
      if (ready_pending_) {
        ready_pending_ = false;
        OnReady();
      }
      return;
    case EV_MT_JINGLE_READY_NTY:
      XmppLog(XLOG_JINGLE, 254, "[CLibJingleIns::OnLogging]: ready before the login ack, kept. \n");
      ready_pending_ = true;
      return;
    case EV_XMPP_JINGLE_LOGIN_NACK:
      XmppLog(XLOG_JINGLE, 100, "[CLibJingleIns::OnLogging]: Recv xmpp login nack! \n");
      if (!CheckLen(msg, 4)) return;  // a malformed report changes nothing
      NextState(JINGLE_INS_IDLE);
      ProcXmppDisconn(msg);
      return;
    case EV_XMPP_JINGLE_DISCONNECT_NTY:
      if (!CheckLen(msg, 4)) return;
      ProcXmppDisconn(msg);
      NextState(JINGLE_INS_IDLE);
      return;
    case EV_XMPP_JINGLE_SET_SELFJID_NTY:
      if (!CheckLen(msg, sizeof(TJidRecord))) return;
      {
        TJidRecord jid;
        std::memcpy(&jid, BodyOf(msg).data, sizeof(jid));
        jid.node[63] = jid.domain[63] = jid.resource[63] = '\0';
        g_cJingleData.SetSelfJid(jid);
      }
      return;
    default:
      XmppLog(XLOG_JINGLE, 100, "%s[%s]: Received wrong message [%s-%u]! \n", AliasText(), StateName(),
              EventName(msg->event), msg->event);
      return;
  }
}

void CLibJingleIns::OnLogouting(CMessage* msg) {
  switch (msg->event) {
    case EV_MT_JINGLE_LOGOUT_CMD:
      XmppLog(XLOG_JINGLE, 100, "[CLibJingleIns::OnLogouting]: Recv mt logout cmd again! \n");
      return;
    case EV_XMPP_JINGLE_LOGOUT_ACK:
    case EV_XMPP_JINGLE_DISCONNECT_NTY:
      if (msg->event == EV_XMPP_JINGLE_LOGOUT_ACK)
        XmppLog(XLOG_JINGLE, 254, "[CLibJingleIns::OnLogouting]: Recv xmpp logout ack. \n");
      else
        XmppLog(XLOG_JINGLE, 1, "[CLibJingleIns::OnLogouting]: Recv xmpp disconn nty! \n");
      if (!CheckLen(msg, 4)) return;
      NextState(JINGLE_INS_IDLE);
      // The session's end is reported before the waiting logout returns, so
      // that it never reaches the caller after a new login.
      ProcXmppDisconn(msg);
      EndSession();
      return;
    case EV_XMPP_JINGLE_LOGOUT_NACK:
      XmppLog(XLOG_JINGLE, 100, "[CLibJingleIns::OnLogouting]: Recv xmpp logout nack! \n");
      NextState(JINGLE_INS_SERVICE);
      return;
    default:
      WrongMessage("[CLibJingleIns::OnLogouting]: Recv wrong message [%s-%u]!\n", msg);
      return;
  }
}

void CLibJingleIns::OnService(CMessage* msg) {
  switch (msg->event) {
    case EV_JINGLE_SERVERTIME_TIMER:
      m_dwServerTimeTick = JGetTickCount();
      JingleForwardToXmpp(EV_JINGLE_XMPP_QUERY_SERVERTIME_CMD);
      SetTimer(EV_JINGLE_SERVERTIME_TIMER, kAppServerTimeMs);
      return;
    case EV_MT_JINGLE_LOGOUT_CMD:
      XmppLog(XLOG_JINGLE, 254, "[CLibJingleIns::OnService]: Recv mt logout cmd. \n");
      JingleForwardToXmpp(EV_JINGLE_XMPP_LOGOUT_REQ);
      NextState(JINGLE_INS_LOGOUTING);
      return;
    case EV_MT_JINGLE_READY_NTY:
      OnReady();
      return;
    case EV_XMPP_JINGLE_DISCONNECT_NTY:
      XmppLog(XLOG_JINGLE, 254, "[CLibJingleIns::OnService]: Recv xmpp disconn nty! \n");
      if (!CheckLen(msg, 4)) return;
      ProcXmppDisconn(msg);
      NextState(JINGLE_INS_IDLE);
      return;
    case EV_XMPP_JINGLE_SET_SELFJID_NTY:
      OnLogging(msg);
      return;
    case EV_XMPP_JINGLE_HOLD_PERSISTENT_ROOM_NTY:
      OnHoldPersistentRoomNty(false);
      return;
    case EV_XMPP_JINGLE_GET_HOLD_PERSISTENT_ROOM_NTY:
      OnHoldPersistentRoomNty(true);
      return;
    case EV_XMPP_JINGLE_SAVE_ROOMS_TALKS_CMD:
      SaveRoomsTalks();
      return;
    case EV_XMPP_JINGLE_SAVE_SCREENED_ROOMS_CFG:
      SaveScreenedRoomsCfg();
      return;
    case EV_XMPP_JINGLE_SET_SERVERTIME_NTY:
      OnSetServerTime(msg);
      return;
    case EV_XMPP_JINGLE_MOVE_FILE_CMD:
      MoveFileOrFolder(msg);
      return;
    default:
      if (OnServiceRequest(msg)) return;
      WrongMessage("[CLibJingleIns::OnService]: Received wrong message [%s-%u]!\n", msg);
      return;
  }
}
