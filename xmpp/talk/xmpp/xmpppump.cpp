#include "talk/xmpp/xmpppump.h"

#include "fileshare/fileShareClient.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleMsgs.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "task/xmppfilesharetask.h"
#include "task/xmppprivatetask.h"
#include "task/xmpproomtasks.h"
#include "task/xmpprostertask.h"
#include "task/xmpptasks.h"
#include "task/xmppvcardtask.h"
#include "xmppengine/xmlelement.h"

namespace xmpppump_cpp {

constexpr int kServerTimeDelayMs = 60000;
constexpr int kInitialPresenceDelayMs = 1000;
constexpr int kMinuteDelayMs = 60000;
constexpr int kSecondDelayMs = 1000;

// A task of an earlier stream ends (its parent deletes it at the next sweep).
template <class T>
void EndTask(T*& task) {
  if (task != nullptr) task->Abort(true);
  task = nullptr;
}

}  // namespace xmpppump_cpp

XmppPump::XmppPump(talk_base::Thread* queue, XmppPumpNotify* notify) : queue_(queue), notify_(notify) {
  client_ = new buzz::XmppClient(this);
  client_->SignalClientDestroyed.connect(this, &XmppPump::OnClientDestroyed);
  client_->SetXmppApp(dynamic_cast<CXmppApp*>(notify));
}

XmppPump::~XmppPump() {
  {
    JAutoLock lock;
    for (FileShareClient* client : file_share_clients_) delete client;
    file_share_clients_.clear();
  }
  StopSessionTasks();
  if (queue_ != nullptr) queue_->Clear(this);
  // The client and the tasks are children of this runner and go with it.
  if (client_ != nullptr) client_->SignalClientDestroyed.disconnect(this);
  client_ = nullptr;
  ForgetTasks();
}

void XmppPump::ForgetTasks() {
  msg_task_ = nullptr;
  presence_task_ = nullptr;
  ping_task_ = nullptr;
  synctime_task_ = nullptr;
  privacy_task_ = nullptr;
  roster_task_ = nullptr;
  private_task_ = nullptr;
  vcard_task_ = nullptr;
  disco_task_ = nullptr;
  chatroom_task_ = nullptr;
  fileshare_task_ = nullptr;
}

void XmppPump::OnClientDestroyed() {
  // The tasks are the client's children: they go with it.
  client_ = nullptr;
  session_manager_task_ = nullptr;
  ForgetTasks();
}

void XmppPump::WakeTasks() {
  if (queue_ != nullptr) queue_->Post(this, PUMP_MSG_RUN_TASKS);
}

int64_t XmppPump::CurrentTime() { return static_cast<int64_t>(JGetTickCount()); }

bool XmppPump::SendStanza(const buzz::XmlElement* stanza) {
  if (stanza == nullptr) return false;
  if (send_hook_) {
    send_hook_(stanza->Str("jabber:client"));
    return true;
  }
  if (client_ == nullptr) return false;
  return client_->SendStanza(stanza) == buzz::XmppEngine::ERROR_NONE;
}

bool XmppPump::SendRaw(const std::string& text) {
  if (send_hook_) {
    send_hook_(text);
    return true;
  }
  if (client_ == nullptr) return false;
  return client_->SendRaw(text) == buzz::XmppEngine::ERROR_NONE;
}

// ---------------------------------------------------------------- session

void XmppPump::DoLogin(const buzz::XmppClientSettings& settings, buzz::AsyncSocket* socket, buzz::XmppAuth* auth) {
  if (last_state_ != buzz::XmppEngine::STATE_START) {
    last_state_ = buzz::XmppEngine::STATE_START;
    notify_->OnStateChange(buzz::XmppEngine::STATE_START, 0, 0);
  }
  if (client_ == nullptr || AllChildrenDone()) {
    // Nothing to log in with: the socket and the authenticator are not used.
    XmppLog(XLOG_XMPP, 100, "[XmppPump::DoLogin] no client left \n");
    delete socket;
    delete auth;
    return;
  }
  client_->SignalStateChange.connect(this, &XmppPump::OnStateChange);
  client_->Connect(settings, "", socket, auth);
  client_->Start();
}

void XmppPump::DoDisconnect() {
  if (client_ != nullptr && !AllChildrenDone()) client_->Disconnect();
  XmppLog(XLOG_XMPP, 254, "[XmppPump::DoDisconnect] \n");
  OnStateChange(buzz::XmppEngine::STATE_CLOSED, 0, 0);
}

void XmppPump::OnStateChange(int state, int error, int subcode) {
  if (state == last_state_) return;
  last_state_ = state;
  if (state == buzz::XmppEngine::STATE_CLOSED) {
    XmppLog(XLOG_XMPP, 254, "[XmppPump::OnStateChange] STATE_CLOSED, nSubCode[%d]\n", subcode);
    TerminateAllFileShareSessions();
    StopSessionTasks();
  }
  notify_->OnStateChange(state, error, subcode);
}

void XmppPump::OnStatusUpdate(const buzz::Status& status) { notify_->OnStatusUpdate(status, 0); }

void XmppPump::StartTasks() {
  using xmpppump_cpp::EndTask;
  if (client_ == nullptr) return;
  // The peer-to-peer file sessions of this stream (when file sharing is on).
  StartSessionTasks();
  EndTask(fileshare_task_);
  if (g_cJingleData.IsFileShareEnabled()) {
    fileshare_task_ = new buzz::XmppFileShareTask(client_);
    fileshare_task_->Start();
  }

  EndTask(disco_task_);
  disco_task_ = new buzz::XmppDiscoTask(client_);
  disco_task_->QueryServer();
  disco_task_->Start();

  EndTask(roster_task_);
  roster_task_ = new buzz::XmppRosterTask(client_);
  roster_task_->Start();

  EndTask(presence_task_);
  presence_task_ = new buzz::PresencePushTask(client_);
  presence_task_->SignalStatusUpdate.connect(this, &XmppPump::OnStatusUpdate);
  presence_task_->Start();

  EndTask(msg_task_);
  msg_task_ = new buzz::XmppMsgTask(client_);
  msg_task_->Start();

  EndTask(chatroom_task_);
  chatroom_task_ = new buzz::XmppChatRoomTask(client_);
  chatroom_task_->Start();

  EndTask(private_task_);
  private_task_ = new buzz::XmppPrivateTask(client_);
  private_task_->Start();

  EndTask(vcard_task_);
  vcard_task_ = new buzz::XmppVcardTask(client_);
  vcard_task_->Start();

  EndTask(ping_task_);
  ping_task_ = new buzz::XmppPingTask(client_);
  ping_task_->Start();

  EndTask(privacy_task_);
  privacy_task_ = new buzz::XmppPrivacyTask(client_);
  privacy_task_->Start();

  EndTask(synctime_task_);
  synctime_task_ = new buzz::XmppSyncTimeTask(client_);
  synctime_task_->QueryServerTime();
  synctime_task_->Start();

  // The worker's timers (on this thread's queue, as the client data would post them).
  if (auto* app = dynamic_cast<CXmppApp*>(notify_); app != nullptr && queue_ != nullptr) {
    queue_->PostDelayed(xmpppump_cpp::kServerTimeDelayMs, app, XMPP_MSG_QUERY_SERVERTIME);
    queue_->PostDelayed(xmpppump_cpp::kInitialPresenceDelayMs, app, XMPP_MSG_INITIAL_PRESENCE);
    queue_->PostDelayed(xmpppump_cpp::kMinuteDelayMs, app, XMPP_MSG_MINUTE_TIMER);
    queue_->PostDelayed(xmpppump_cpp::kSecondDelayMs, app, XMPP_MSG_SECOND_TIMER);
  }
  {
    JAutoLock lock;
    g_cJingleData.m_dwStreamStartTick = JGetTickCount();
  }
}

void XmppPump::AddPendingStanza(const buzz::TPendingAck& pending, const std::string& addressee) {
  switch (pending.dwKind) {
    case 3:
      if (ping_task_ != nullptr) ping_task_->AddIqId(pending);
      break;
    case 5:
      if (msg_task_ != nullptr) msg_task_->AddChatReceiptWait(pending, addressee);
      break;
    default:
      // Private storage (2) and room stanzas (6) have no task in this build.
      break;
  }
}

bool XmppPump::IfPingIqIdExist(const char* id, bool remove) {
  return ping_task_ != nullptr && ping_task_->HasIqId(id, remove);
}

void XmppPump::GetPersistentRooms() {
  if (private_task_ != nullptr) private_task_->GetPersistentRooms();
}

void XmppPump::QueryServerTime() {
  if (synctime_task_ != nullptr) synctime_task_->QueryServerTime();
}

void XmppPump::OnSecondTick() {
  if (msg_task_ != nullptr) msg_task_->OnSecondTick();
  CheckFileShareTimeouts();
}

void XmppPump::OnMessage(talk_base::Message* msg) {
  auto* common = dynamic_cast<CommonMsg*>(msg->pdata);
  auto* client = common != nullptr ? static_cast<FileShareClient*>(common->m_pData) : nullptr;
  switch (msg->message_id) {
    case PUMP_MSG_RUN_TASKS:
      RunTasks();
      break;
    case PUMP_MSG_REMOVE_CLIENT:
      RemoveFileShareClient(client);
      break;
    case PUMP_MSG_SESSION_GONE:
      OnShareSessionGone(client);
      break;
    case PUMP_MSG_SESSION_STATE:
      OnShareCompleteAgain(client);
      break;
    case PUMP_MSG_FINISH_RETRY:
      OnFinishRetry(client);
      break;
    default:
      break;
  }
  delete msg->pdata;
  msg->pdata = nullptr;
}
