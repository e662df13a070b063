/*
 * Runs an XMPP client session on a message queue: OnMessage takes a queued message, RunHandler
 * picks the handler by id, and the handler builds stanzas that leave through the pump. Connection
 * changes come back through OnStateChange, which moves the session between its states and tells
 * the client application how a login, logout or connection ended. Presence, the own JID, rooms and
 * peer lists are shared in g_cJingleData; the handlers here copy what they need under JAutoLock
 * and send after releasing it. m_eSubCode carries the reason for an ending from one handler to the
 * next, so it has to be set before the event that reports it. The minute, second and peer-ping
 * timers are one-shot messages whose handlers post the next round themselves.
 */
#include "talk/xmpp/xmppApp.h"

#include <cstdio>
#include <cstring>

#include "talk/libjingle/chatBody.h"
#include "talk/libjingle/jingleEvents.h"
#include "talk/libjingle/jingleMsgBuf.h"
#include "talk/libjingle/jingleMsgs.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp_rooms.h"
#include "talk/xmpp/xmpppump.h"
#include "talk/xmpp/xmppsocket.h"
#include "task/xmppprivatetask.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmppengine.h"
#include "zur/log.h"
#include "zur/os.h"

namespace xmppApp_cpp {

constexpr int kPingTimeoutMs = 30000;
constexpr int kMinuteMs = 60000;
constexpr int kSecondMs = 1000;
// Compared with '>' both for the session's own pings and for the peers' counters, so two misses
// are tolerated and the third one counts as a loss.
constexpr uint64_t kMaxMissedPings = 2;
constexpr uint32_t kSlowTicks = 2;
constexpr const char* kNsChatStates = "http://jabber.org/protocol/chatstates";
constexpr const char* kNsReceipts = "urn:xmpp:receipts";
constexpr const char* kNsMuc = "http://jabber.org/protocol/muc";

// Offsets of the one-to-one chat request: JID, chat record, time, serial.
constexpr size_t kP2PBodyAt = sizeof(TJidRecord);
// These offsets are added up by hand while the sender fills a TJingleChatRecord, so both layouts
// must agree. Each 8 stands for one 64-bit field, first the time and then the serial.
constexpr size_t kP2PTimeAt = kP2PBodyAt + sizeof(TChatMessage);
constexpr size_t kP2PSerialAt = kP2PTimeAt + 8;
constexpr size_t kP2PRecordLen = kP2PSerialAt + 8;
// Stops the build when a changed or padded record no longer has the length that the offsets add up
// to; otherwise OnSendP2PMsg would copy the time and serial from the wrong bytes.
static_assert(kP2PRecordLen == sizeof(TJingleChatRecord));
// JID record and a 32-bit value (chat state, accept flag).
constexpr size_t kJidValueLen = sizeof(TJingleJidValue);

// The description table takes 16-bit ids. A larger id is not looked up, because the cast would cut
// it down: 0x10005 would come back with the name of event 5. The result is never null, so it can
// go straight into a %s.
const char* EventName(uint32_t id) {
  const char* name = id <= 0xFFFF ? ZurEventDesc(static_cast<uint16_t>(id)) : nullptr;
  return name != nullptr ? name : "unknown";
}

// The result can be null for a presence without a show name; BuildPresence and
// SendHeadlineOperation test for that and leave the show out.
const char* ShowText(uint32_t presence) { return GetPresenceShowName(static_cast<int32_t>(presence)); }

// Takes the lock just for the read and returns a copy, so the presence may already have changed
// when the caller uses it.
uint32_t OwnPresence() {
  JAutoLock lock;
  return g_cJingleData.m_dwPresence;
}

// node@domain of a JID record, made safe.
std::string BareTo(const TJidRecord& jid) {
  // Zeroed buffers and bounded copies keep each part terminated. The resource is left out on
  // purpose: the result addresses the account, not one of its devices.
  char node[JID_PART_LEN] = {};
  char domain[JID_PART_LEN] = {};
  CopyXmppText(jid.node, node, sizeof node);
  CopyXmppText(jid.domain, domain, sizeof domain);
  char text[256] = {};
  std::snprintf(text, sizeof text, "%s@%s", node, domain);
  char safe[256] = {};
  ToSafeUtf8(text, safe, sizeof safe);
  return safe;
}

// Unlike BareTo this formats the whole record with FormatJid, for stanzas and peers where one
// particular resource is meant.
std::string FullJidText(const TJidRecord& jid) {
  char text[256] = {};
  FormatJid(&jid, text, sizeof text);
  char safe[256] = {};
  ToSafeUtf8(text, safe, sizeof safe);
  return safe;
}

// Starts from an all-zero record, so bytes behind a short part are zero too and a JID without a
// resource yields an empty resource field.
TJidRecord JidRecordOf(const buzz::Jid& jid) {
  TJidRecord record = {};
  CopyXmppText(jid.node().c_str(), record.node, sizeof record.node);
  CopyXmppText(jid.domain().c_str(), record.domain, sizeof record.domain);
  CopyXmppText(jid.resource().c_str(), record.resource, sizeof record.resource);
  return record;
}

}  // namespace xmppApp_cpp

using namespace xmppApp_cpp;

CXmppApp::CXmppApp() { pump_ = new XmppPump(this, this); }

CXmppApp::~CXmppApp() {
  // The loop must not run while its pump goes.
  Stop();
  // Both releases run after the loop has stopped and before the pump is deleted, so pump_ still
  // points to a live object during them.
  ReleaseRoomPictures(this);
  ReleaseOfflineFiles();
  delete pump_;
  pump_ = nullptr;
}

// Used for log lines only. The fallback text is Chinese for "unknown state".
const char* CXmppApp::StateName(uint32_t state) {
  switch (state) {
    case XMPP_APP_IDLE:
      return "Idle";
    case XMPP_APP_LOGGING:
      return "logging";
    case XMPP_APP_LOGOUTING:
      return "logouting";
    case XMPP_APP_SERVICE:
      return "Service";
    default:
      return "未知状态";
  }
}

// Keeps one step of history, which OnStateChange reads to choose the event for a closed stream.
// Setting the same state twice loses that step: after LOGGING, IDLE, IDLE the previous state is
// IDLE, not LOGGING.
void CXmppApp::SetState(uint32_t state) {
  m_dwPrevState = m_dwState;
  m_dwState = state;
}

// Calls the registered callback directly on the current thread. Callers pass the address of a
// local variable, so the callback must copy whatever it wants to keep after it returns.
void CXmppApp::Notify(uint32_t id, const void* data, uint32_t len) {
  if (g_pfnOnMessage != nullptr) g_pfnOnMessage(id, &g_cJingleData, g_cJingleData.GetAppHandle(), data, len);
}

// Reports the value m_eSubCode has at this moment, so callers settle it first. An installed hook
// replaces the posting to the client application; the event never goes both ways.
void CXmppApp::PostSubCode(uint16_t event) {
  if (event_hook_ != nullptr) {
    event_hook_(event_context_, event, &m_eSubCode, sizeof m_eSubCode);
    return;
  }
  CJingleMsgBuf buffer;
  buffer.SetBody(&m_eSubCode, sizeof m_eSubCode);
  g_cJingleData.PostToJingleApp(event, &buffer);
}

// Can be called while the queue's thread is inside OnLogin: the mutex covers the handle, and the
// local shared_ptr keeps it alive if a new login replaces shutdown_ meanwhile. The shutdown itself
// runs outside the mutex, so it does not hold up OnLogin. Returns false when no login has stored a
// handle yet.
bool CXmppApp::ShutdownConnection() {
  std::shared_ptr<XmppSocketShutdown> handle;
  {
    std::lock_guard<std::mutex> lock(shutdown_mutex_);
    handle = shutdown_;
  }
  return handle != nullptr && handle->Shutdown();
}

// ---------------------------------------------------------------- dispatch

void CXmppApp::OnMessage(talk_base::Message* msg) {
  const uint32_t id = msg->message_id;
  // Without a client no handler runs and the message is dropped. A logout request is still
  // answered, since its sender waits for the acknowledgement; then the loop is told to quit.
  if (pump_->client() == nullptr) {
    XmppLog(XLOG_XMPP, 1, "[CXmppApp::OnMessage]: Xmpp state[%s], proc msg [%s-%u] while client is null!\n",
            StateName(m_dwState), EventName(id), id);
    if (id == EV_JINGLE_XMPP_LOGOUT_REQ) {
      m_eSubCode = STATE_SUBCODE_DISCONECTED;
      SetState(XMPP_APP_IDLE);
      PostSubCode(EV_XMPP_JINGLE_LOGOUT_ACK);
    }
    Post(this, XMPP_MSG_QUIT);
  } else {
    const uint32_t before = ZurTickGetLocked();
    RunHandler(msg);
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFFF to 1 gives
    // 2, which is just enough to be logged as slow.
    const uint32_t used = ZurTickGetLocked() - before;
    if (used >= kSlowTicks) {
      XmppLog(XLOG_XMPP, 9, "[CXmppApp::OnMessage]: Xmpp state[%s], proc msg [%s-%u] use tick [%d]!\n",
              StateName(m_dwState), EventName(id), id, static_cast<int>(used));
    }
  }
  // The message's data is freed here for both branches, so handlers merely borrow it and must copy
  // what outlives the call. A handler that keeps the data has to have pdata cleared first, as
  // RunHandler does for offline files; deleting null does nothing.
  delete msg->pdata;
  msg->pdata = nullptr;
}

// Maps ids to handlers. Some handlers have two ids, one for a request from the client application
// and one that this class or its helpers post internally; both take the same path.
void CXmppApp::RunHandler(talk_base::Message* msg) {
  talk_base::MessageData* data = msg->pdata;
  switch (msg->message_id) {
    case EV_JINGLE_XMPP_LOGIN_REQ:
      OnLogin(data);
      break;
    case EV_JINGLE_XMPP_LOGOUT_REQ:
      OnLogout();
      break;
    case EV_JINGLE_XMPP_SEND_P2PMSG_CMD:
      OnSendP2PMsg(data);
      break;
    case EV_JINGLE_XMPP_SEND_CHARSTATE_CMD:
      OnSendCharState(data);
      break;
    case EV_JINGLE_XMPP_ACCEPT_FRIEND_CMD:
      OnAcceptFriend(data);
      break;
    case EV_JINGLE_XMPP_SET_STATUS_CMD:
      OnSetStatus(data);
      break;
    case EV_JINGLE_XMPP_SENDPING_CMD:
    case XMPP_MSG_SEND_PING:
      OnSendPing();
      break;
    case EV_JINGLE_XMPP_QUERY_SERVERTIME_CMD:
    case XMPP_MSG_QUERY_SERVERTIME:
      pump_->QueryServerTime();
      break;
    case XMPP_MSG_STREAM_OPEN:
      OnStreamOpen();
      break;
    case XMPP_MSG_DISCONNECT:
      pump_->DoDisconnect();
      break;
    // Does not disconnect at once but goes to the back of the queue, so messages that are already
    // waiting are handled before the stream closes.
    case XMPP_MSG_DELAYED_DISCONNECT:
      Post(this, XMPP_MSG_DISCONNECT);
      break;
    case XMPP_MSG_PING_TIMEOUT:
      OnPingTimeOut(data);
      break;
    case XMPP_MSG_MINUTE_TIMER:
      OnMinuteTimer();
      break;
    case XMPP_MSG_PEER_PING_TIMER:
      PingStatusPeers();
      break;
    case XMPP_MSG_SECOND_TIMER:
      OnSecondTimer();
      break;
    case XMPP_MSG_INITIAL_PRESENCE:
      SendInitialPresence();
      break;
    case XMPP_MSG_SAVE_PERSISTENT_ROOM:
      SavePersistentRoom(this);
      break;
    case EV_JINGLE_XMPP_CREATE_FILESESSION_CMD:
      OnCreateFileSession(data);
      break;
    case EV_JINGLE_XMPP_DMSADDGROUP_CMD:
      OnDmsAddGroup(data);
      break;
    case EV_JINGLE_XMPP_DMSDELGROUP_CMD:
      OnDmsDelGroup(data);
      break;
    case EV_JINGLE_XMPP_DMSMDYGROUP_CMD:
      OnDmsModifyGroup(data);
      break;
    case EV_JINGLE_XMPP_DMSADDMEMBER_CMD:
      OnDmsAddMember(data);
      break;
    case EV_JINGLE_XMPP_DMSDELMEMBER_CMD:
      OnDmsDelMember(data);
      break;
    case EV_JINGLE_XMPP_DMSMDYMEMBER_CMD:
      OnDmsModifyMember(data);
      break;
    case EV_JINGLE_XMPP_DMSMOVEMEMBER_CMD:
      OnDmsMoveMember(data);
      break;
    case EV_JINGLE_XMPP_SETCUSTOMCFG_CMD:
      OnSetCustomCfg(data);
      break;
    case EV_JINGLE_XMPP_SENDCUSTOMMSG_CMD:
      OnSendCustomMsg(data);
      break;
    case EV_JINGLE_XMPP_TEMPSUBSCRIBE_CMD:
      OnTempSubscribe(data);
      break;
    case EV_JINGLE_XMPP_UNTEMPSUBSCRIBE_CMD:
      OnUnTempSubscribe(data);
      break;
    case EV_JINGLE_XMPP_QUERYCONFROOM_CMD:
      OnQueryConfRoom(data);
      break;
    case XMPP_MSG_QUERY_PEER_STATUS:
      OnQueryPeerStatus(data);
      break;
    case XMPP_MSG_SEND_DELAYED_STANZA:
      OnSendDelayedStanza(data);
      break;
    case EV_JINGLE_XMPP_GETVCARD_CMD:
      OnGetVCard(data);
      break;
    case EV_JINGLE_XMPP_SETVCARD_CMD:
      OnSetVCard(data);
      break;
    case EV_JINGLE_XMPP_SCREENCHATROOMSMSG_CMD:
      OnScreenChatrooms(data);
      break;
    case EV_JINGLE_XMPP_CREATE_UNIQUEROOM_CMD:
      OnCreateUniqueRoom(data);
      break;
    case EV_JINGLE_XMPP_CREATEORENTERROOM_CMD:
      OnCreateOrEnterRoom(data);
      break;
    case EV_JINGLE_XMPP_ENTER_PERSISTENTROOM_CMD:
      OnEnterPersistentRoom(data);
      break;
    case EV_JINGLE_XMPP_ENTERENTERPRISEROOM_REQ:
      OnEnterEnterpriseRoom();
      break;
    case EV_JINGLE_XMPP_INVITE_PARTICIPANT_CMD:
      OnInviteParticipant(data);
      break;
    case EV_JINGLE_XMPP_ACCEPTINVITE_CMD:
      OnAcceptInvite(data);
      break;
    case EV_JINGLE_XMPP_QUITROOM_CMD:
      OnQuitRoom(data);
      break;
    case EV_JINGLE_XMPP_DESTROYROOM_CMD:
      OnDestroyRoom(data);
      break;
    case EV_JINGLE_XMPP_SEND_ROOMMESSAGE_CMD:
      OnSendRoomMessage(data);
      break;
    case EV_JINGLE_XMPP_KICK_ROOMMEMBER_CMD:
      OnKickRoomMember(data);
      break;
    case EV_JINGLE_XMPP_SET_ROOMNAME_CMD:
      OnSetRoomName(data);
      break;
    case EV_JINGLE_XMPP_SEND_ROOMPICTURE_CMD:
      OnSendRoomPicture(data);
      break;
    case EV_JINGLE_XMPP_NOTIFYINVITERDECLINE_CMD:
      OnNotifyInviterDecline(data);
      break;
    case EV_JINGLE_XMPP_GET_ROOM_MEMBERS_CMD:
    case XMPP_MSG_GET_ROOM_MEMBERS:
      OnGetRoomMembers(data);
      break;
    case EV_JINGLE_XMPP_TRYENTERALLPERSISTENTROOM_CMD:
      OnTryEnterAllPersistentRoom();
      break;
    case XMPP_MSG_REJOIN_ROOM:
      OnRejoinRoom(data);
      break;
    case XMPP_MSG_LEAVE_MEETING_ROOM:
      OnLeaveMeetingRoom();
      break;
    case XMPP_MSG_ROOM_SUBJECT_CHECK:
      OnRoomSubjectCheck(data);
      break;
    case XMPP_MSG_CHECK_PERSISTENT_ROOM:
      OnCheckPersistentRoom();
      break;
    case XMPP_MSG_GET_PERSISTENT_ROOM:
      OnGetPersistentRoom();
      break;
    case EV_JINGLE_XMPP_ACCEPT_FILESESSION_CMD:
      OnAcceptFileSession(data);
      break;
    case EV_JINGLE_XMPP_DECLINE_FILESESSION_CMD:
      OnDeclineFileSession(data);
      break;
    case EV_JINGLE_XMPP_CANCEL_FILESESSION_CMD:
      OnCancelFileSession(data);
      break;
    case EV_JINGLE_XMPP_SEND_OFFLINEFILE_CMD:
      // The handler keeps the request with the queued file.
      msg->pdata = nullptr;
      OnSendOfflineFile(data);
      break;
    default:
      XmppLog(XLOG_JINGLE, 100, "Xmpp[%s]: Received wrong message [%s-%u]!\n", StateName(m_dwState),
              EventName(msg->message_id), msg->message_id);
      break;
  }
}

// ---------------------------------------------------------------- login, state, logout

void CXmppApp::OnLogin(talk_base::MessageData* data) {
  // The cast yields null both for missing data and for data of another message type, so one test
  // covers the two cases.
  auto* common = dynamic_cast<CommonMsg*>(data);
  if (common == nullptr || common->m_pData == nullptr) {
    XmppLog(XLOG_XMPP, 1, "Xmpp[%s]: login msg data is null !\n", StateName(m_dwState));
    return;
  }
  // Only the login record (a CommonMsg owning one LoginData) is one.
  if (common->Len() != sizeof(LoginData)) {
    XmppLog(XLOG_XMPP, 100, "Xmpp[%s]: login record of %u bytes is no login data, dropped\n", StateName(m_dwState),
            static_cast<unsigned>(common->Len()));
    return;
  }
  // Stanza ids come from RAND_bytes (GenerateRandomId): nothing to seed.
  auto* login = static_cast<LoginData*>(common->m_pData);
  // A new connection: how the last one ended (its sub-code, a broken pipe)
  // says nothing of this one.
  m_eSubCode = STATE_SUBCODE_NONE;
  g_cJingleData.SetPipeBroken(false);
  // The shutdown handle is taken from the socket and stored before the socket goes to the pump, so
  // ShutdownConnection can already break off a login that hangs while connecting.
  auto* socket = new XmppSocket(login->settings);
  {
    std::lock_guard<std::mutex> lock(shutdown_mutex_);
    shutdown_ = socket->ShutdownHandle();
  }
  pump_->DoLogin(login->settings, socket, new buzz::XmppAuth());
  SetState(XMPP_APP_LOGGING);
}

// Called with the engine's state changes. An open stream puts the session in service; a closed one
// is turned into a sub-code and, depending on what the session was doing, into a login refusal, a
// logout acknowledgement or a disconnect notice. Other engine states are just logged and
// remembered.
void CXmppApp::OnStateChange(int state, int error, int subcode) {
  XmppLog(XLOG_XMPP, 100, "[CXmppApp::OnStateChange] state[%d], nError[%d] nSubCode[%d] \n", state, error,
          subcode);
  m_nLastEngineState = state;
  if (state == buzz::XmppEngine::STATE_OPEN) {
    if (subcode == 0) {
      m_eSubCode = STATE_SUBCODE_NONE;
      g_cJingleData.SetPipeBroken(false);
    }
    SetState(XMPP_APP_SERVICE);
    // The stream's tasks start ahead of every request: the open notice and
    // the login acknowledgement let the client application send requests
    // (a vCard set or query, a roster change), and they come to this queue
    // behind this message. Posted after the acknowledgement, the start could
    // come behind such a request, which then found no task and was lost.
    Post(this, XMPP_MSG_STREAM_OPEN);
    // The acknowledgement goes to the client's application before the open
    // notice: the notice lets the client send its requests, which that
    // application takes only once it has the acknowledgement (before it, a
    // request is a wrong message of the login and dropped).
    if (event_hook_ != nullptr) {
      event_hook_(event_context_, EV_XMPP_JINGLE_LOGIN_ACK, nullptr, 0);
    } else {
      g_cJingleData.PostToJingleApp(EV_XMPP_JINGLE_LOGIN_ACK);
    }
    const TXmppStateInfo info = {3, 0};
    Notify(ON_XMPP_STATE, &info, sizeof info);
  } else if (state == buzz::XmppEngine::STATE_CLOSED) {
    if (error == buzz::XmppEngine::ERROR_TLS) {
      XmppLog(XLOG_XMPP, 1,
              "[CXmppApp::OnStateChange] no TLS with the server (none offered, or it failed): the login ends; "
              "MTSTACK_IM_ALLOW_PLAINTEXT=1 allows plain text with a server that offers none\n");
    }
    // Translates the engine's error into the sub-code for the client application. A stream error
    // counts as a conflict only with the conflict sub-code; any other error is a plain
    // disconnection, and a close without an error stays at NONE.
    uint32_t code = STATE_SUBCODE_NONE;
    if (error == buzz::XmppEngine::ERROR_UNAUTHORIZED) {
      code = STATE_SUBCODE_UNAUTHORIZED;
    } else if (error == buzz::XmppEngine::ERROR_STREAM && subcode == buzz::XmppEngine::kSubCodeConflict) {
      code = STATE_SUBCODE_CONFLICT;
    } else if (error != buzz::XmppEngine::ERROR_NONE) {
      code = STATE_SUBCODE_DISCONECTED;
    }
    // A disconnection noted earlier is kept. After too many missed pings, OnPingTimeOut sets
    // DISCONECTED and posts the disconnect; if the stream then closes without an error, code is
    // NONE and would hide the reason.
    if (m_eSubCode != STATE_SUBCODE_DISCONECTED) m_eSubCode = code;
    // A broken pipe outranks every other reason, even a conflict or a refused login. The flag is
    // cleared once used, so it cannot colour the end of a later connection.
    if (g_cJingleData.IsPipeBroken()) {
      m_eSubCode = STATE_SUBCODE_DISCONECTED;
      g_cJingleData.SetPipeBroken(false);
    }
    // Has to come before the tests below, because it is what moves the state the session was in to
    // m_dwPrevState. A failed login goes from LOGGING to IDLE and so ends in LOGIN_NACK.
    SetState(XMPP_APP_IDLE);
    if (m_dwPrevState == XMPP_APP_LOGGING) {
      PostSubCode(EV_XMPP_JINGLE_LOGIN_NACK);
    } else if (m_dwPrevState == XMPP_APP_LOGOUTING) {
      PostSubCode(EV_XMPP_JINGLE_LOGOUT_ACK);
    } else {
      PostSubCode(EV_XMPP_JINGLE_DISCONNECT_NTY);
    }
  }
}

void CXmppApp::OnStreamOpen() {
  pump_->StartTasks();
  // Starts the chain of peer pings; from then on PingStatusPeers posts its own next round.
  PostDelayed(kMinuteMs, this, XMPP_MSG_PEER_PING_TIMER);
}

// A session that is logging in or in service gets its acknowledgement later, from OnStateChange
// when the stream has closed. Otherwise there is no stream to wait for and the acknowledgement
// goes out right away.
void CXmppApp::OnLogout() {
  if (m_dwState == XMPP_APP_LOGGING || m_dwState == XMPP_APP_SERVICE) {
    Disconnect();
    // Disconnect merely queues the closing of the stream, so LOGOUTING is in place by the time
    // that message runs. Without it OnStateChange would report a disconnect instead of a finished
    // logout.
    SetState(XMPP_APP_LOGOUTING);
    return;
  }
  m_eSubCode = STATE_SUBCODE_DISCONECTED;
  SetState(XMPP_APP_IDLE);
  PostSubCode(EV_XMPP_JINGLE_LOGOUT_ACK);
}

// Prepares the end of the session in a fixed order: peers that asked for the status are told it is
// unavailable while the stream still works, file transfers are ended, room work is dropped, and
// last the closing is queued.
void CXmppApp::Disconnect() {
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::Disconnect]: xmpp disconnect. m_eSubCode[%d] \n", m_eSubCode);
  if (pump_->client() != nullptr) {
    std::vector<TPeerEntry> requesters;
    {
      JAutoLock lock;
      // Copies the list so the lock is not held while stanzas are built and sent.
      requesters = g_cJingleData.m_vStatusRequesters;
    }
    for (const TPeerEntry& peer : requesters) {
      const std::string to = FullJidText(peer.jid);
      buzz::XmlElement message(buzz::QN_MESSAGE);
      message.SetAttr(buzz::QN_TYPE, buzz::STR_HEADLINE);
      message.SetAttr(buzz::QN_TO, to);
      // The message owns the elements added to it, and so their children, and frees them when it
      // goes out of scope at the end of each turn.
      auto* operation = new buzz::XmlElement(buzz::QName("", "operation"));
      operation->SetAttr(buzz::QN_TYPE, "info status");
      auto* item = new buzz::XmlElement(buzz::QName("", "item"));
      item->SetAttr(buzz::QName(buzz::NS_CLIENT, "show"), buzz::STR_UNAVAILABLE);
      operation->AddElement(item);
      message.AddElement(operation);
      SendStanza(&message);
    }
  }
  // With the connection already noted as lost, the running file-share sessions are not ended from
  // here.
  if (m_eSubCode != STATE_SUBCODE_DISCONECTED) {
    XmppLog(XLOG_SYS, 100, "[CXmppApp::Disconnect]: not STATE_SUBCODE_DISCONECTED  TerminateAllFileShareSessions \n");
    pump_->TerminateAllFileShareSessions();
  }
  XmppLog(XLOG_SYS, 100, "[CXmppApp::Disconnect]: m_eSubCode[%d]. \n", m_eSubCode);
  // Nothing of this session's room pictures or persistent-room round goes on
  // into the next login.
  ReleaseRoomPictures(this);
  m_bTryEnterAllPersistentRooms = 0;
  // The closing is queued here only while no reason for an ending has been recorded.
  if (m_eSubCode == STATE_SUBCODE_NONE) {
    char id[MAX_RAND_ID_LENGTH] = {};
    // id is filled only when a save really went out. It stays empty when the history is unchanged
    // or nothing could be sent, and the stream is then closed without waiting.
    if (m_bRoomHistoryChanged != 0) SavePrivateData(id, sizeof id);
    if (id[0] != '\0') {
      // The room history went to private storage first: its answer closes
      // the stream, else the delayed disconnect a second later.
      if (pump_->private_task() != nullptr) pump_->private_task()->AddPendingSave(id);
      // Limits the wait for the storage answer, so a server that never replies cannot keep the
      // logout open.
      PostDelayed(kSecondMs, this, XMPP_MSG_DELAYED_DISCONNECT);
      m_bRoomHistoryChanged = 0;
    } else {
      Post(this, XMPP_MSG_DISCONNECT);
    }
  }
  XmppLog(XLOG_SYS, 100, "[CXmppApp::Disconnect]: return \n");
}

// ---------------------------------------------------------------- pings and timers

void CXmppApp::OnSendPing() {
  if (pump_->client() == nullptr) return;
  buzz::TPendingAck ping;
  ping.dwKind = 3;
  GenerateRandomId(ping.szId, sizeof ping.szId, "ping_");
  ping.dwTick = JGetTickCount();
  // The ping is registered before it is sent, so even a very quick answer finds its entry.
  pump_->AddPendingStanza(ping);
  char text[256];
  std::snprintf(text, sizeof text, "<iq type='get' id='%s'><ping xmlns='urn:xmpp:ping'/></iq>", ping.szId);
  SendRawXml(text);
  // The timeout message carries its own copy of the entry, and by its id OnPingTimeOut can tell
  // this ping from later ones.
  PostDelayed(kPingTimeoutMs, this, XMPP_MSG_PING_TIMEOUT, new PingTimeoutMsg(ping));
  XmppLog(XLOG_XMPP, 254, "[CXmppApp::OnSendPing]: ping [%s] sent \n", ping.szId);
}

// Runs 30 seconds after each ping, whether or not it was answered. An answered ping is no longer
// pending and leaves the counter as it is here.
void CXmppApp::OnPingTimeOut(talk_base::MessageData* data) {
  auto* timeout = dynamic_cast<PingTimeoutMsg*>(data);
  if (timeout == nullptr) {
    XmppLog(XLOG_XMPP, 1, "Xmpp[%s]: OnPingTimeOut msg data is null !\n", StateName(m_dwState));
    return;
  }
  // The ping counts as missed if its id is still pending, or if the client or ping task that would
  // have taken the answer is gone. The null tests stand first.
  if (pump_->client() == nullptr || pump_->ping_task() == nullptr ||
      pump_->IfPingIqIdExist(timeout->m_tPending.szId, true)) {
    ++m_dwMissedPings;
    XmppLog(XLOG_XMPP, 254, "[CXmppApp::OnPingTimeOut]: ping result missed %u time(s) \n",
            static_cast<unsigned>(m_dwMissedPings));
    // Counting from 0, the first and second miss are only logged and the third ends the session.
    if (m_dwMissedPings > kMaxMissedPings) {
      XmppLog(XLOG_XMPP, 254, "[CXmppApp::OnPingTimeOut]: have not received ping result %u times, quit! \n",
              static_cast<unsigned>(m_dwMissedPings));
      // Set before the disconnect is posted, so that OnStateChange reports a lost connection
      // although the closing is started from this side.
      m_eSubCode = STATE_SUBCODE_DISCONECTED;
      Post(this, XMPP_MSG_DISCONNECT);
    }
  }
}

// One round over the peers whose status is followed: drops those that stayed silent, counts a ping
// for the rest, then sends the pings. A peer that starts at 0 and whose count is never lowered is
// pinged in three rounds (count 1, 2, 3) and dropped in the fourth.
void CXmppApp::PingStatusPeers() {
  std::vector<buzz::Status> gone;
  std::vector<TJidRecord> ping;
  {
    JAutoLock lock;
    auto& peers = g_cJingleData.m_vStatusPeers;
    for (auto it = peers.begin(); it != peers.end();) {
      if (it->dwCount > kMaxMissedPings) {
        buzz::Status status;
        status.jid = buzz::Jid(it->jid.node, it->jid.domain, it->jid.resource);
        status.show = PRESENCE_NONE;
        gone.push_back(status);
        // erase returns the entry after the removed one, so the iterator moves on only in the
        // other branch; doing both would skip a peer.
        it = peers.erase(it);
      } else {
        ++it;
      }
    }
    // Reported after the loop above, when no iterator into the list is held any more and the
    // silent peers are already out of it.
    for (const buzz::Status& status : gone) OnStatusUpdate(status, 2);
    for (TPeerEntry& peer : peers) {
      ping.push_back(peer.jid);
      // Counted before the ping is sent, as if it were already missed; the count has to be lowered
      // elsewhere when an answer comes.
      ++peer.dwCount;
    }
  }
  {
    // An answer counts only for a ping of this round, from its own peer.
    std::lock_guard<std::mutex> lock(peer_ping_mutex_);
    peer_pings_.clear();
  }
  for (const TJidRecord& jid : ping) {
    char id[MAX_RAND_ID_LENGTH] = {};
    GenerateRandomId(id, sizeof id, "ping_");
    {
      std::lock_guard<std::mutex> lock(peer_ping_mutex_);
      // Recorded before the stanza leaves, so TakePeerPing can match an early answer. The mutex is
      // held for the insertion alone and not while sending.
      peer_pings_.push_back({id, jid});
    }
    // The peer's JID parts come from the stream: escaped into the raw text.
    char to[256] = {};
    std::snprintf(to, sizeof to, "%s@%s/%s", jid.node, jid.domain, jid.resource);
    const std::string safe_to = XmlEscape(to);
    char text[1024];
    std::snprintf(text, sizeof text, "<iq type='get' id='%s' to='%s'><ping xmlns='urn:xmpp:ping'/></iq>", id,
                  safe_to.c_str());
    SendRawXml(text);
  }
  PostDelayed(kMinuteMs, this, XMPP_MSG_PEER_PING_TIMER);
}

// Accepts an answer once: id and sender must both match, and the entry is removed. A right id from
// another JID returns false and leaves the entry for the real peer, and a repeated answer returns
// false as well.
bool CXmppApp::TakePeerPing(const std::string& id, const TJidRecord& from) {
  std::lock_guard<std::mutex> lock(peer_ping_mutex_);
  for (auto it = peer_pings_.begin(); it != peer_pings_.end(); ++it) {
    if (it->id == id && IsSameJid(it->jid, from)) {
      peer_pings_.erase(it);
      return true;
    }
  }
  return false;
}

// Builds the small headline message by which clients ask for and tell each other their status. A
// null item_id leaves the id out; with_status adds the own show and the capability list, each only
// if there is one.
void CXmppApp::SendHeadlineOperation(const char* to, const char* type, const char* item_id, bool with_status) {
  buzz::XmlElement message(buzz::QN_MESSAGE);
  message.SetAttr(buzz::QN_TYPE, buzz::STR_HEADLINE);
  message.SetAttr(buzz::QN_TO, to);
  auto* operation = new buzz::XmlElement(buzz::QName("", "operation"));
  operation->SetAttr(buzz::QN_TYPE, type);
  auto* item = new buzz::XmlElement(buzz::QName("", "item"));
  if (item_id != nullptr) item->SetAttr(buzz::QN_ID, item_id);
  if (with_status) {
    const char* show = ShowText(OwnPresence());
    if (show != nullptr) item->SetAttr(buzz::QName(buzz::NS_CLIENT, "show"), show);
    std::string ext;
    if (g_cJingleData.GetCapsExt(&ext) && !ext.empty()) item->SetAttr(buzz::QName("", "ext"), ext);
  }
  operation->AddElement(item);
  message.AddElement(operation);
  SendStanza(&message);
}

// Housekeeping once a minute: saves a changed room history, asks for the persistent rooms until
// they have been answered, moves picture sending and invitations on, and renews temporary
// subscriptions.
void CXmppApp::OnMinuteTimer() {
  if (m_bRoomHistoryChanged != 0) {
    char id[MAX_RAND_ID_LENGTH] = {};
    SavePrivateData(id, sizeof id);
    // Still to save when nothing went out (no client).
    if (id[0] != '\0') m_bRoomHistoryChanged = 0;
  }
  if (m_bPersistentRoomsResponsed == 0) pump_->GetPersistentRooms();
  SendRoomPictureNextStep(nullptr);
  ReinviteAbsentMembers();
  // Temporary subscriptions whose peer shows no live resource: ask again.
  std::vector<std::string> ask;
  std::string own;
  {
    JAutoLock lock;
    TJidRecord self = g_cJingleData.GetSelfJid();
    self.resource[0] = '\0';
    own = BareTo(self);
    for (const TPeerEntry& peer : g_cJingleData.m_vTempSubscriptions) {
      TMemberGroup* group = g_cJingleData.FindOrAddMemberGroup(peer.jid);
      // Stays true for a peer with no group or no resources, so such a peer is asked too. With two
      // resources of which one has bUnsubscribed 0, it turns false and the peer is left alone.
      bool all_unsubscribed = true;
      if (group != nullptr) {
        for (const TResourceEntry* entry : group->resources) {
          if (entry->bUnsubscribed == 0) all_unsubscribed = false;
        }
      }
      if (all_unsubscribed) ask.push_back(FullJidText(peer.jid));
    }
  }
  // Sent after the lock is released, from the collected addresses. The own bare JID goes along as
  // the item's id.
  for (const std::string& to : ask) SendHeadlineOperation(to.c_str(), "get status", own.c_str(), false);
  PostDelayed(kMinuteMs, this, XMPP_MSG_MINUTE_TIMER);
}

void CXmppApp::OnSecondTimer() {
  // The next round is due a second after this one read the time, not a
  // second after it ended: time that goes by while the checks run (a slow
  // round, a clock moved on meanwhile) would otherwise put the next check
  // off, and a transfer due to end would stay until a round later.
  const uint64_t started = JGetTickCount();
  pump_->OnSecondTick();
  CheckOfflineFileTimeout();
  PostAt(started + kSecondMs, this, XMPP_MSG_SECOND_TIMER);
}

// ---------------------------------------------------------------- presence

buzz::XmlElement* CXmppApp::BuildPresence() {
  auto* presence = new buzz::XmlElement(buzz::QN_PRESENCE);
  const char* show = ShowText(OwnPresence());
  // Without a show element XMPP reads the presence as simply available, so a missing name is left
  // out rather than sent empty.
  if (show != nullptr) {
    auto* element = new buzz::XmlElement(buzz::QN_SHOW);
    element->SetBodyText(show);
    presence->AddElement(element);
  }
  auto* priority = new buzz::XmlElement(buzz::QN_PRIORITY);
  priority->SetBodyText("1");
  presence->AddElement(priority);
  auto* caps = new buzz::XmlElement(buzz::QName("http://jabber.org/protocol/caps", "c"));
  caps->SetAttr(buzz::QName("", "node"), CLIENT_CAPS_NODE);
  char version[32] = {};
  IpToStr(version, sizeof version, CLIENT_CAPS_VERSION);
  caps->SetAttr(buzz::QName("", "ver"), version);
  std::string ext;
  g_cJingleData.GetCapsExt(&ext);
  caps->SetAttr(buzz::QName("", "ext"), ext);
  presence->AddElement(caps);
  return presence;
}

void CXmppApp::SendInitialPresence() {
  std::unique_ptr<buzz::XmlElement> presence(BuildPresence());
  SendStanza(presence.get());
  m_bPresenceSent = 1;
}

// Stores the new presence if the request holds a valid one, then tells everyone in turn: the
// joined rooms, the peers that asked for the status, and last the server.
void CXmppApp::OnSetStatus(talk_base::MessageData* data) {
  const uint8_t* record = WorkerRequestRecord(data, sizeof(TJingleStatus), "CXmppApp::OnSetStatus");
  if (record == nullptr) {
    XmppLog(XLOG_XMPP, 1, "Xmpp[%s]: OnSetStatus msg data is null !\n", StateName(m_dwState));
    return;
  }
  TJingleStatus status;
  // The record is a plain byte pointer, so it is copied into a properly aligned struct before its
  // fields are read.
  std::memcpy(&status, record, sizeof status);
  XmppLog(XLOG_XMPP, 1, "[OnSetStatus] begin... \n");
  // Bit 0 of the mask says that dwStatus is meant, and the range test relies on PRESENCE_XA and
  // PRESENCE_CHAT being the ends of the valid values. If either test fails, the old presence stays
  // and is still sent again.
  if ((status.dwMask & 1) != 0 && status.dwStatus >= PRESENCE_XA && status.dwStatus <= PRESENCE_CHAT) {
    JAutoLock lock;
    g_cJingleData.m_dwPresence = status.dwStatus;
  }
  std::unique_ptr<buzz::XmlElement> presence(BuildPresence());
  std::vector<std::string> rooms;
  std::vector<std::string> requesters;
  {
    JAutoLock lock;
    const std::string self = FullJidText(g_cJingleData.GetSelfJid());
    for (const TRoomRecord* room : g_cJingleData.m_Rooms) {
      // A room left behind is skipped; the others need state 5 unless their kind is 1. State 3
      // with kind 1 is therefore told, state 3 with kind 0 is not.
      if (room->bLeft != 0 || (room->dwState != 5 && room->dwKind != 1)) continue;
      char text[512] = {};
      // The own full JID serves as the nickname in the room, so it stands as the resource behind
      // the room's address.
      std::snprintf(text, sizeof text, "%s@%s/%s", room->roomJid.node, room->roomJid.domain, self.c_str());
      char safe[512] = {};
      ToSafeUtf8(text, safe, sizeof safe);
      rooms.push_back(safe);
    }
    for (const TPeerEntry& peer : g_cJingleData.m_vStatusRequesters) requesters.push_back(FullJidText(peer.jid));
  }
  for (const std::string& to : rooms) {
    // Each room gets its own copy, since the address and the MUC element must not end up in the
    // general presence sent at the end.
    buzz::XmlElement copy(*presence);
    copy.SetAttr(buzz::QN_TO, to);
    copy.AddElement(new buzz::XmlElement(buzz::QName(kNsMuc, "x")));
    SendStanza(&copy);
  }
  for (const std::string& to : requesters) SendHeadlineOperation(to.c_str(), "info status", nullptr, true);
  SendStanza(presence.get());
  m_bPresenceSent = 1;
  XmppLog(XLOG_XMPP, 1, "[OnSetStatus] before delete pMsg \n");
  XmppLog(XLOG_XMPP, 1, "[OnSetStatus] after delete pMsg \n");
}

// ---------------------------------------------------------------- chat, chat state, subscription

void CXmppApp::OnSendP2PMsg(talk_base::MessageData* data) {
  const uint8_t* record = WorkerRequestRecord(data, kP2PRecordLen, "CXmppApp::OnSendP2PMsg");
  if (record == nullptr) {
    XmppLog(XLOG_XMPP, 1, "Xmpp[%s]: OnSendP2PMsg msg data is null !\n", StateName(m_dwState));
    return;
  }
  TJidRecord peer;
  std::memcpy(&peer, record, sizeof peer);
  auto chat = std::make_unique<TChatMessage>();
  std::memcpy(chat.get(), record + kP2PBodyAt, sizeof(TChatMessage));
  int64_t time = 0;
  std::memcpy(&time, record + kP2PTimeAt, sizeof time);
  uint64_t serial = 0;
  std::memcpy(&serial, record + kP2PSerialAt, sizeof serial);

  // The secure path only when chat encryption was switched on.
  int32_t error = 0;
  const uint32_t secure = g_cJingleData.IsEncryptEnable() ? 1 : 0;
  buzz::XmlElement* body = ConstructChatBody(chat.get(), &time, &error, secure);
  if (body == nullptr) {
    // Nothing is sent when the content could not be made (never the plain
    // text of a message that had to be enciphered).
    XmppLog(XLOG_XMPP, 100, "[CXmppApp::OnSendP2PMsg]: chat body refused, error[%d], nothing sent \n", error);
    // The client still gets an answer for its serial, so the message does not stay open on its
    // side.
    const TP2PChatAckInfo ack = {serial, 0, CHAT_SECURITY_ENCIPHER_FAILED};
    Notify(ON_P2P_MESSAGE_ACK, &ack, sizeof ack);
    return;
  }
  buzz::TPendingAck pending;
  pending.dwKind = 5;
  // The same id goes into the pending entry and the stanza; an answer that quotes it leads back to
  // the serial in dwValue1.
  GenerateRandomId(pending.szId, sizeof pending.szId, "green");
  pending.dwValue1 = serial;
  pending.dwValue2 = 0;
  pending.dwTick = JGetTickCount();

  buzz::XmlElement message(buzz::QN_MESSAGE);
  message.SetAttr(buzz::QN_TYPE, buzz::STR_CHAT);
  message.SetAttr(buzz::QN_ID, pending.szId);
  // Addressed to the account without a resource, which leaves the choice of the receiving device
  // to the server.
  const std::string to = BareTo(peer);
  message.SetAttr(buzz::QN_TO, to);
  message.AddElement(body);
  message.AddElement(new buzz::XmlElement(buzz::QName(kNsChatStates, "active")));
  message.AddElement(new buzz::XmlElement(buzz::QName(kNsReceipts, "request")));
  SendTrackedStanza(pending, &message, to);
}

void CXmppApp::OnSendCharState(talk_base::MessageData* data) {
  const uint8_t* record = WorkerRequestRecord(data, kJidValueLen, "CXmppApp::OnSendCharState");
  if (record == nullptr) {
    XmppLog(XLOG_XMPP, 1, "Xmpp[%s]: OnSendCharState msg data is null !\n", StateName(m_dwState));
    return;
  }
  TJidRecord peer;
  std::memcpy(&peer, record, sizeof peer);
  uint32_t state = 0;
  std::memcpy(&state, record + sizeof peer, sizeof state);
  char id[MAX_RAND_ID_LENGTH] = {};
  GenerateRandomId(id, sizeof id, "green");
  buzz::XmlElement message(buzz::QN_MESSAGE);
  message.SetAttr(buzz::QN_TYPE, buzz::STR_HEADLINE);
  message.SetAttr(buzz::QN_ID, id);
  message.SetAttr(buzz::QN_TO, BareTo(peer));
  // 2 gives "paused" and 1 gives "composing". With any other value, such as 0, the headline goes
  // out without a chat state element.
  if (state == 2) {
    message.AddElement(new buzz::XmlElement(buzz::QName(kNsChatStates, "paused")));
  } else if (state == 1) {
    message.AddElement(new buzz::XmlElement(buzz::QName(kNsChatStates, "composing")));
  }
  SendStanza(&message);
}

// Answers a subscription request: a nonzero flag sends "subscribed", zero sends "unsubscribed".
void CXmppApp::OnAcceptFriend(talk_base::MessageData* data) {
  const uint8_t* record = WorkerRequestRecord(data, kJidValueLen, "CXmppApp::OnAcceptFriend");
  if (record == nullptr) {
    XmppLog(XLOG_XMPP, 1, "Xmpp[%s]: OnAcceptFriend msg data is null !\n", StateName(m_dwState));
    return;
  }
  TJidRecord jid;
  std::memcpy(&jid, record, sizeof jid);
  uint32_t accept = 0;
  std::memcpy(&accept, record + sizeof jid, sizeof accept);
  const std::string to = FullJidText(jid);
  if (accept != 0) {
    buzz::XmlElement presence(buzz::QN_PRESENCE);
    presence.SetAttr(buzz::QN_TO, to);
    presence.SetAttr(buzz::QN_TYPE, buzz::STR_SUBSCRIBED);
    SendStanza(&presence);
  } else {
    // The JID is a peer's text: escaped into the raw stanza.
    const std::string text = "<presence to='" + XmlEscape(to) + "' type='unsubscribed'/>";
    SendRawXml(text.c_str());
  }
}

// ---------------------------------------------------------------- sending

void CXmppApp::SendStanza(const buzz::XmlElement* stanza) {
  if (stanza != nullptr) pump_->SendStanza(stanza);
}

// The text goes out as it is, so whoever builds it must escape every part that comes from a peer,
// as OnAcceptFriend and PingStatusPeers do.
void CXmppApp::SendRawXml(const char* text) {
  if (text != nullptr) pump_->SendRaw(text);
}

// Sends a stanza and enters it among those awaiting an answer. pending.szId must equal the
// stanza's id attribute, or the answer cannot be matched to the entry.
void CXmppApp::SendTrackedStanza(const buzz::TPendingAck& pending, const buzz::XmlElement* stanza,
                                 const std::string& addressee) {
  SendStanza(stanza);
  pump_->AddPendingStanza(pending, addressee);
}
