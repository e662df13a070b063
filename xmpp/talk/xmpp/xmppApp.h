#pragma once
// The XMPP worker thread: runs the whole session (the pump, its XMPP client
// and every stanza task) and handles the thread messages of the client
// application and the API.

#include "talk/libjingle/clientTexts.h"
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "talk/libjingle/jingleData.h"
#include "task/status.h"
#include "xmppengine/thread.h"
#include "xmppengine/xmpptask.h"

namespace buzz {
class XmlElement;
}  // namespace buzz

class XmppPump;
class XmppSocketShutdown;
class SendOfflineFileMsg;


// The data of XMPP_MSG_PING_TIMEOUT: the pending ping.
class PingTimeoutMsg : public talk_base::MessageData {
 public:
  explicit PingTimeoutMsg(const buzz::TPendingAck& ping) : m_tPending(ping) {}
  buzz::TPendingAck m_tPending;
};

// Engine states and errors as the pump reports them.
class XmppPumpNotify {
 public:
  virtual ~XmppPumpNotify() = default;
  virtual void OnStateChange(int state, int error, int subcode) = 0;
  virtual void OnStatusUpdate(const buzz::Status& status, int kind) = 0;
};

// Thread messages of the worker (ids of the client application's requests
// are the EV_JINGLE_XMPP_* events of jingleEvents.h).
enum : uint32_t {
  XMPP_MSG_STREAM_OPEN = 3,
  XMPP_MSG_DISCONNECT = 8,
  XMPP_MSG_DELAYED_DISCONNECT = 14,
  XMPP_MSG_PING_TIMEOUT = 15,
  XMPP_MSG_MINUTE_TIMER = 16,
  XMPP_MSG_PEER_PING_TIMER = 18,
  XMPP_MSG_SEND_PING = 19,
  XMPP_MSG_INITIAL_PRESENCE = 20,
  XMPP_MSG_GET_ROOM_MEMBERS = 21,
  XMPP_MSG_REJOIN_ROOM = 22,
  XMPP_MSG_SECOND_TIMER = 25,
  XMPP_MSG_LEAVE_MEETING_ROOM = 26,
  XMPP_MSG_QUERY_PEER_STATUS = 27,
  XMPP_MSG_SEND_DELAYED_STANZA = 28,
  XMPP_MSG_QUERY_SERVERTIME = 29,
  XMPP_MSG_CHECK_PERSISTENT_ROOM = 30,
  XMPP_MSG_GET_PERSISTENT_ROOM = 31,
  XMPP_MSG_SAVE_PERSISTENT_ROOM = 32,  // the client application asks the worker to store the held rooms
  XMPP_MSG_ROOM_SUBJECT_CHECK = 4000,
  XMPP_MSG_QUIT = 0xFFFFFFFDu,
};

// An offline file the worker sends (its queue, oldest first): the peer's JID
// text as the API got it, the file, its size (1 to 4194304 bytes), the step
// state (0 not started, 1 sending), the open file, the sequence number of
// the next `data`, the bytes sent, the stream id and the API's handle.
struct SendOfflineFileParam {
  char m_szPeer[64] = {};
  char m_szPath[256] = {};
  uint64_t m_dwFileSize = 0;
  uint32_t m_dwStep = 0;
  void* m_fp = nullptr;  // FILE*, open while sending
  uint64_t m_dwSeq = 0;
  uint64_t m_dwSent = 0;
  char m_szSid[32] = {};
  uint64_t m_dwHandle = 0;
  // The API's request, kept while the file is queued: its address is the
  // handle, which thus names one transfer only while it lives.
  SendOfflineFileMsg* m_pRequest = nullptr;
};

// Worker states.
enum : uint32_t { XMPP_APP_IDLE = 0, XMPP_APP_LOGGING = 1, XMPP_APP_LOGOUTING = 2, XMPP_APP_SERVICE = 3 };

class CXmppApp : public talk_base::Thread, public XmppPumpNotify, public talk_base::MessageHandler {
 public:
  CXmppApp();
  ~CXmppApp() override;

  // XmppPumpNotify.
  void OnStateChange(int state, int error, int subcode) override;
  void OnStatusUpdate(const buzz::Status& status, int kind) override;
  // MessageHandler.
  void OnMessage(talk_base::Message* msg) override;

  XmppPump* GetPump() const { return pump_; }
  // Any thread: shuts the connection's socket down, so that the loop sees the
  // close (a logout that waited too long). False when there is no connection.
  bool ShutdownConnection();
  // Nothing is sent when the pump has no client.
  void SendStanza(const buzz::XmlElement* stanza);
  void SendRawXml(const char* text);
  // `addressee`: the bare JID whose receipt a chat message waits for.
  void SendTrackedStanza(const buzz::TPendingAck& pending, const buzz::XmlElement* stanza,
                         const std::string& addressee = std::string());

  // Worker thread (tests read them after the loop ran).
  uint32_t State() const { return m_dwState; }
  uint32_t PrevState() const { return m_dwPrevState; }
  uint32_t SubCode() const { return m_eSubCode; }
  int LastEngineState() const { return m_nLastEngineState; }
  static const char* StateName(uint32_t state);

  // The handlers (worker thread).
  void OnLogin(talk_base::MessageData* data);
  void OnLogout();
  void Disconnect();
  void OnSendPing();
  void OnPingTimeOut(talk_base::MessageData* data);
  void PingStatusPeers();
  void OnMinuteTimer();
  void OnSecondTimer();
  void SendInitialPresence();
  void OnSetStatus(talk_base::MessageData* data);
  void OnSendP2PMsg(talk_base::MessageData* data);
  void OnSendCharState(talk_base::MessageData* data);
  void OnAcceptFriend(talk_base::MessageData* data);
  // 22034: the offer of a peer-to-peer file session; without a share
  // session client the transfer ends at once with ON_FILE_FAILURE (reason 0).
  void OnCreateFileSession(talk_base::MessageData* data);
  // Roster groups and members (DMS), custom configuration and messages,
  // temporary subscriptions, conference and peer-status queries, delayed
  // stanzas (xmppApp_roster.cpp).
  void OnDmsAddGroup(talk_base::MessageData* data);
  void OnDmsDelGroup(talk_base::MessageData* data);
  void OnDmsModifyGroup(talk_base::MessageData* data);
  void OnDmsAddMember(talk_base::MessageData* data);
  void OnDmsDelMember(talk_base::MessageData* data);
  void OnDmsModifyMember(talk_base::MessageData* data);
  void OnDmsMoveMember(talk_base::MessageData* data);
  void OnSetCustomCfg(talk_base::MessageData* data);
  void OnSendCustomMsg(talk_base::MessageData* data);
  void OnTempSubscribe(talk_base::MessageData* data);
  void OnUnTempSubscribe(talk_base::MessageData* data);
  void OnQueryConfRoom(talk_base::MessageData* data);
  void OnQueryPeerStatus(talk_base::MessageData* data);
  void OnSendDelayedStanza(talk_base::MessageData* data);
  // vCards and screened rooms (xmppApp_vcard.cpp).
  void OnGetVCard(talk_base::MessageData* data);
  void OnSetVCard(talk_base::MessageData* data);
  void OnScreenChatrooms(talk_base::MessageData* data);
  // Room handlers (xmppApp_rooms.cpp): invitations, leaving, destroying,
  // room messages, removals, renames, declines, rejoins, meeting rooms,
  // the subject check and the persistent-room rounds.
  void OnInviteParticipant(talk_base::MessageData* data);
  void OnAcceptInvite(talk_base::MessageData* data);
  void OnQuitRoom(talk_base::MessageData* data);
  void QuitRoom(const char* room_id, const char* service);
  void OnDestroyRoom(talk_base::MessageData* data);
  void DestroyRoom(const char* room_id, const char* service);
  void OnSendRoomMessage(talk_base::MessageData* data);
  void OnKickRoomMember(talk_base::MessageData* data);
  void OnSetRoomName(talk_base::MessageData* data);
  void OnNotifyInviterDecline(talk_base::MessageData* data);
  void OnTryEnterAllPersistentRoom();
  void OnRejoinRoom(talk_base::MessageData* data);
  void OnLeaveMeetingRoom();
  void OnRoomSubjectCheck(talk_base::MessageData* data);
  void OnCheckPersistentRoom();
  void OnGetPersistentRoom();
  // Room entry, history marks, room pictures, re-invitations, member lists
  // and file sessions (xmppApp_roomentry.cpp).
  void OnCreateUniqueRoom(talk_base::MessageData* data);
  void OnCreateOrEnterRoom(talk_base::MessageData* data);
  void OnEnterPersistentRoom(talk_base::MessageData* data);
  void OnEnterEnterpriseRoom();
  void OnSendRoomPicture(talk_base::MessageData* data);
  // The next step of the front room picture; `answered_id` is the id of a
  // room's echo (null: the minute timer or a new request).
  void SendRoomPictureNextStep(const char* answered_id);
  void ReinviteAbsentMembers();
  void OnGetRoomMembers(talk_base::MessageData* data);
  // Offline files (xmppApp_offline.cpp): the request (taken over by the
  // handler) queues the file and runs a step; each step waits for the receipt of the one before
  // (`message_id`: the receipt's id; null: no id check). Both return 0.
  void OnSendOfflineFile(talk_base::MessageData* data);
  uint32_t SendOfflineFileStep(const char* message_id);
  // The server refused an offline message to `peer` (mode 2: the refused
  // step was a `close`): the peer's queued files end with
  // ON_OFFLINE_FILE_MSG_OVERFLOW. 1, or 0 when the queue is empty and the
  // mode is not 2.
  uint32_t DeleteOfflineTask(const char* peer, uint32_t mode);
  // The path of the first queued file with that stream id, or null.
  const char* FindOfflineFilePath(const char* sid);
  // The second timer: a send whose step had no receipt for 40 s is dropped
  // and the next queued file starts.
  void CheckOfflineFileTimeout();
  void OnAcceptFileSession(talk_base::MessageData* data);
  void OnDeclineFileSession(talk_base::MessageData* data);
  void OnCancelFileSession(talk_base::MessageData* data);
  // Sends the rooms' history marks to private storage; the iq id goes into
  // `id` (at most `size` bytes; empty when nothing was sent).
  void SavePrivateData(char* id, size_t size);
  // The ping task: true (and the id forgotten) when `id` is a ping this
  // worker sent to `from` in its current peer-ping round.
  bool TakePeerPing(const std::string& id, const TJidRecord& from);
  // The worker's presence stanza (show, priority, caps).
  buzz::XmlElement* BuildPresence();

  // Tests: the events for the client application go to this hook instead
  // (set before the thread starts).
  using EventHook = void (*)(void* context, uint16_t event, const void* body, uint32_t len);
  void SetEventHook(EventHook hook, void* context) {
    event_hook_ = hook;
    event_context_ = context;
  }

  // Fields the pump and the stanza tasks read and write on this thread.
  uint64_t m_dwMissedPings = 0;
  uint32_t m_bRoomHistoryChanged = 0;
  uint32_t m_bPersistentRoomsResponsed = 0;
  uint32_t m_bTryEnterAllPersistentRooms = 0;
  uint32_t m_bPresenceSent = 0;
  // Rooms (worker thread; the tasks change them under the data lock).
  std::vector<TPersistentRoomQuery> m_vQueryPersistentRoomIds;  // saved rooms asked with disco#info
  uint32_t m_nGetPersistentRoomCount = 0;                       // rounds of those queries so far
  std::vector<TRoomPair> m_vTryingPersistentRooms;              // rooms entered as persistent by discovery
  std::vector<TDeclineRecord> m_vDeclineRecords;                // revocations waiting for the room
  uint32_t m_bHistoryReceived = 0;  // the history marks arrived: room messages are no longer buffered
  uint32_t m_bRejoin = 0;           // a room dropped the user; the worker enters it again
  uint32_t m_dwEnterpriseEntryRetries = 0;  // entries of the status room tried again since it was entered
  std::vector<TRoomPictureSend*> m_vRoomPictures;  // the room-picture queue (worker only)
  char m_szLastPicStepId[32] = {};                 // id of the last room-picture step sent
  uint64_t m_dwLastPicStepTick = 0;
  // Offline files (worker only): the queue, the id of the transfer in
  // progress (its `open` and every later step), the tick of its last step
  // and the last transfer that sent its `close` (its file none).
  std::vector<SendOfflineFileParam*> m_vSendOfflineFileParams;
  char m_szLastSendOfflineFileId[32] = {};
  uint64_t m_dwLastOfflineStepTick = 0;
  SendOfflineFileParam m_tLastOfflineFile;
  uint32_t m_bHasLastOfflineFile = 0;

 private:
  void SetState(uint32_t state);
  void RunHandler(talk_base::Message* msg);
  void Notify(uint32_t id, const void* data, uint32_t len);
  void PostSubCode(uint16_t event);
  void SendHeadlineOperation(const char* to, const char* type, const char* item_id, bool with_status);
  void OnStreamOpen();
  // Offline files: the queue's front ends (its file closed); the last id
  // forgotten here and in the client data.
  void DropFrontOfflineFile();
  void ForgetOfflineFileId();
  void ReleaseOfflineFiles();
  // Step 8: the next block of the front file, or its close at the end.
  void SendOfflineBlock(SendOfflineFileParam* task, uint64_t now);
  void NotifyOfflineOverflow(const SendOfflineFileParam& task, const char* path);

  XmppPump* pump_ = nullptr;
  uint32_t m_dwState = XMPP_APP_IDLE;
  uint32_t m_dwPrevState = XMPP_APP_IDLE;
  int m_nLastEngineState = 0;
  uint32_t m_eSubCode = 0;
  // The connection of the current login, for ShutdownConnection.
  std::mutex shutdown_mutex_;
  std::shared_ptr<XmppSocketShutdown> shutdown_;
  EventHook event_hook_ = nullptr;
  void* event_context_ = nullptr;
  // The ids of the pings of the current peer-ping round, with their peer.
  struct PeerPing {
    std::string id;
    TJidRecord jid;
  };
  std::mutex peer_ping_mutex_;
  std::vector<PeerPing> peer_pings_;
};
