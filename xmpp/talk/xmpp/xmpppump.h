#pragma once
// The task runner of the XMPP session: owns the XMPP client and every stanza
// task, logs in and out, passes state changes and presence to the worker, and
// keeps the file transfers (sending side of the in-band file share).

#include "talk/libjingle/clientTexts.h"
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "task/status.h"
#include "xmpp/jinglerecords.h"
#include "xmppengine/task.h"
#include "xmppengine/thread.h"
#include "xmppengine/xmppengine.h"
#include "xmppengine/xmpptask.h"

class XmppPumpNotify;
class FileShareClient;

namespace cricket {
class SessionManager;
class FileShareSession;
class FileShareSessionClient;
}  // namespace cricket

namespace buzz {
class XmlElement;
class XmppMsgTask;
class PresencePushTask;
class XmppPrivacyTask;
class XmppSyncTimeTask;
class XmppPingTask;
class XmppRosterTask;
class XmppPrivateTask;
class XmppVcardTask;
class XmppDiscoTask;
class XmppChatRoomTask;
class XmppFileShareTask;
class SessionManagerTask;
}  // namespace buzz

// Pump messages.
enum : uint32_t {
  PUMP_MSG_RUN_TASKS = 0,
  PUMP_MSG_REMOVE_CLIENT = 3101,
  PUMP_MSG_SESSION_GONE = 3102,
  PUMP_MSG_SESSION_STATE = 3105,
  PUMP_MSG_FINISH_RETRY = 3106,
};

// In-band blocks: at most this many bytes, Base64 encoded.
inline constexpr size_t FILESHARE_BLOCK_SIZE = 16384;

// In-band steps not answered (sending side), or not followed by the next
// step after "start" (receiving side), within this much platform time end
// the transfer.
inline constexpr uint64_t FILESHARE_STEP_TIMEOUT_MS = 60000;

// The in-band file-share answer of the peer.
struct TFileShareResult {
  int32_t nType = 0;  // the answered subtype; 3 for an error answer
  char szPeerJid[128] = {};
  char szSessionId[16] = {};
  int32_t nErrorCode = 0;
  char szStepId[32] = {};  // the iq id of the answer: the answered step's
};

class XmppPump : public talk_base::MessageHandler, public talk_base::TaskRunner {
 public:
  XmppPump(talk_base::Thread* queue, XmppPumpNotify* notify);
  ~XmppPump() override;

  // TaskRunner.
  void WakeTasks() override;
  int64_t CurrentTime() override;
  // MessageHandler.
  void OnMessage(talk_base::Message* msg) override;

  buzz::XmppClient* client() const { return client_; }
  // Sends through the client; false (nothing sent) when there is none.
  bool SendStanza(const buzz::XmlElement* stanza);
  bool SendRaw(const std::string& text);
  // Tests: what the client would send goes to this hook instead (set on the
  // worker thread or before it starts).
  using SendHook = std::function<void(const std::string& text)>;
  void SetSendHook(SendHook hook) { send_hook_ = std::move(hook); }
  void DoLogin(const buzz::XmppClientSettings& settings, buzz::AsyncSocket* socket, buzz::XmppAuth* auth);
  void DoDisconnect();
  void StartTasks();
  void OnStateChange(int state, int error, int subcode);
  void OnStatusUpdate(const buzz::Status& status);
  // `addressee`: the bare JID a chat message (kind 5) went to.
  void AddPendingStanza(const buzz::TPendingAck& pending, const std::string& addressee = std::string());
  bool IfPingIqIdExist(const char* id, bool remove);
  void GetPersistentRooms();
  void QueryServerTime();
  void OnSecondTick();
  // The vCard task's query (null: the user's own card) and update; nothing
  // without the task.
  void GetVCard(const TJidRecord* jid);
  void SetVCard(const TVCard& card);

  // Tasks (owned; recreated at every stream opening).
  buzz::XmppMsgTask* msg_task() const { return msg_task_; }
  buzz::PresencePushTask* presence_task() const { return presence_task_; }
  buzz::XmppPingTask* ping_task() const { return ping_task_; }
  buzz::XmppSyncTimeTask* synctime_task() const { return synctime_task_; }
  buzz::XmppPrivacyTask* privacy_task() const { return privacy_task_; }
  buzz::XmppRosterTask* roster_task() const { return roster_task_; }
  buzz::XmppPrivateTask* private_task() const { return private_task_; }
  buzz::XmppVcardTask* vcard_task() const { return vcard_task_; }
  buzz::XmppDiscoTask* disco_task() const { return disco_task_; }
  buzz::XmppChatRoomTask* chatroom_task() const { return chatroom_task_; }
  buzz::XmppFileShareTask* fileshare_task() const { return fileshare_task_; }

  // File transfers (any thread; under the data lock).
  void AddFileShareClient(FileShareClient* client);
  void RemoveFileShareClient(FileShareClient* client);
  bool HasFileShareClient(const void* client);
  FileShareClient* FindInBandClient(const char* peer_jid, const char* session_id);
  // The in-band transfer to `peer_jid` whose step `step_id` waits for its
  // answer, or none.
  FileShareClient* FindInBandStep(const char* peer_jid, const char* step_id);
  FileShareClient* FindFileShareClient(const char* peer_jid, const char* session_id);
  // The receiving transfer of `peer_jid` under `session_id` for one of the
  // peer's in-band steps (on the worker's thread). A session that gave up
  // before any byte went through is dropped here first: its end is posted,
  // but the peer's steps, sent right after its own session ended, may be
  // read before that post is taken.
  FileShareClient* FindInBandReceiver(const char* peer_jid, const char* session_id);
  // Ends an in-band transfer (a client with a peer-to-peer session is left
  // to that session's end): with `local` and `send_cancel` the "cancel" step
  // goes to the peer; code 0 raises ON_FILE_CANCEL (reason: `local`), other
  // codes ON_FILE_FAILURE (1 for 9, 2 for 2, else 0); the client is removed.
  void EndFileShareClient(FileShareClient* client, bool local, bool send_cancel, int code);
  void CancelFileShare(FileShareClient* client, bool by_user, bool send_cancel, int code) {
    EndFileShareClient(client, by_user, send_cancel, code);
  }
  // Ends the in-band transfers whose step waited FILESHARE_STEP_TIMEOUT_MS
  // (ON_FILE_FAILURE, reason 2); from the second tick.
  void CheckFileShareTimeouts();
  void OnFriendOffline(const TJidRecord& jid);
  void TerminateAllFileShareSessions();
  void OnFileShareResult(const TFileShareResult& result);
  bool OnFileShareComplete(const char* peer_jid, const char* session_id, const char* path, bool* done);
  void BeginFileShare(FileShareClient* client);
  // Takes `client` into the list, ends it with ON_FILE_FAILURE (`reason`)
  // and removes (deletes) it.
  void FailFileShare(FileShareClient* client, uint32_t reason);

  // Peer-to-peer file sessions (worker thread; xmpppump_p2p.cpp).
  // The session manager, its task and the share session client of the
  // stream (none while file sharing is off or no stream is open).
  cricket::SessionManager* session_manager() const { return session_manager_; }
  cricket::FileShareSessionClient* file_share_session_client() const { return file_share_session_client_; }
  // Sends the offer of a client the API made (listed here from now on)
  // through the stream's share session client (or `via`); false, nothing
  // done, without one.
  bool CreateFileShare(FileShareClient* client, const TJidRecord& peer, const TFileShareManifest& manifest,
                       const char* folder, cricket::FileShareSessionClient* via = nullptr);
  // The client of a new share session: the creator for an outgoing one, a new
  // one for an incoming offer.
  void OnFileShareSessionCreate(cricket::FileShareSession* session);
  // Receiver: accepts the session (its address) into `path` ("folder/name",
  // a name alone, or empty for the save folder). False for an unknown one.
  bool AcceptFileShare(uint64_t session, const char* path);
  bool DeclineFileShare(FileShareClient* client);
  // The HTTP pacing of file-share sending: 16384 / bit rate seconds (at most
  // 500 ms) while transfers run and a rate is set; else 0.
  uint32_t FileSharePacingMs();

 private:
  void OnClientDestroyed();
  void ForgetTasks();
  // The in-band steps to the client's peer.
  bool SendFileShareStep(FileShareClient* client, const char* subtype, const std::string* text);
  void SendNextBlock(FileShareClient* client);
  void OpenSource(FileShareClient* client);
  void OnFinishRetry(FileShareClient* client);
  void NotifyFileEnd(uint32_t id, FileShareClient* client, uint32_t value);
  void DecrementTransfers();
  void StartSessionTasks();
  void StopSessionTasks();
  // Ends the client's share session (the pump's cancel, logout, a peer gone).
  void TerminateShareSession(FileShareClient* client, bool received);
  void OnShareSessionGone(FileShareClient* client);
  void OnShareCompleteAgain(FileShareClient* client);
  cricket::SessionManager* session_manager_ = nullptr;
  buzz::SessionManagerTask* session_manager_task_ = nullptr;
  cricket::FileShareSessionClient* file_share_session_client_ = nullptr;
  SendHook send_hook_;
  talk_base::Thread* queue_;
  XmppPumpNotify* notify_;
  buzz::XmppClient* client_ = nullptr;
  buzz::XmppMsgTask* msg_task_ = nullptr;
  buzz::PresencePushTask* presence_task_ = nullptr;
  buzz::XmppPingTask* ping_task_ = nullptr;
  buzz::XmppSyncTimeTask* synctime_task_ = nullptr;
  buzz::XmppPrivacyTask* privacy_task_ = nullptr;
  buzz::XmppRosterTask* roster_task_ = nullptr;
  buzz::XmppPrivateTask* private_task_ = nullptr;
  buzz::XmppVcardTask* vcard_task_ = nullptr;
  buzz::XmppDiscoTask* disco_task_ = nullptr;
  buzz::XmppChatRoomTask* chatroom_task_ = nullptr;
  buzz::XmppFileShareTask* fileshare_task_ = nullptr;
  int last_state_ = 0;
  std::vector<FileShareClient*> file_share_clients_;
};
