// Sessions between two full JIDs and the manager that routes their session
// messages: initiate, accept, reject, terminate (acknowledged or not),
// time-out, info and transport-info, each an iq "set" answered by the peer.

#include "talk/p2p/session.h"

#include <algorithm>
#include <cctype>

#include "talk/libjingle/clientTexts.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/p2p/transport.h"
#include "xmppengine/constants.h"
#include "xmppengine/thread.h"
#include "xmppengine/xmlelement.h"

namespace cricket {

namespace session_cpp {

const buzz::QName QN_SESSION(NS_QUORVAN_P2P_SESSION, "session");
const buzz::QName QN_TRANSPORT_INFO(NS_QUORVAN_P2P_TRANSPORT, "transport");
const buzz::QName QN_A_TYPE("", "type");
const buzz::QName QN_A_ID("", "id");
const buzz::QName QN_A_INITIATOR("", "initiator");

constexpr size_t kMaxPending = 64;  // unanswered session messages a session keeps track of
enum : uint32_t { MSG_TIMEOUT = 1, MSG_ERROR = 2 };
enum : uint32_t { MSG_DESTROY = 1 };

std::string NewId(const char* prefix) {
  char buffer[32] = {};
  GenerateRandomId(buffer, sizeof(buffer), prefix);
  return buffer;
}

bool IsTerminated(Session::State s) {
  return s == Session::STATE_SENTTERMINATE || s == Session::STATE_RECEIVEDTERMINATE || s == Session::STATE_DEINIT;
}

// A session id or JID as a peer may send it: bounded, printable, no spaces.
bool SaneText(const std::string& text, size_t max) {
  if (text.empty() || text.size() > max) return false;
  return std::all_of(text.begin(), text.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u > 0x20 && u != 0x7f;
  });
}

void SendAnswer(SessionManager* manager, const buzz::XmlElement* request, const char* condition) {
  buzz::XmlElement answer(buzz::QN_IQ);
  answer.SetAttr(buzz::QN_TYPE, condition == nullptr ? buzz::STR_RESULT : buzz::STR_ERROR);
  if (request->HasAttr(buzz::QN_FROM)) answer.SetAttr(buzz::QN_TO, request->Attr(buzz::QN_FROM));
  if (request->HasAttr(buzz::QN_ID)) answer.SetAttr(buzz::QN_ID, request->Attr(buzz::QN_ID));
  if (condition != nullptr) {
    auto* error = new buzz::XmlElement(buzz::QN_ERROR);
    error->SetAttr(buzz::QN_TYPE, "cancel");
    error->AddElement(new buzz::XmlElement(buzz::QName(buzz::NS_STANZA, condition)));
    answer.AddElement(error);
  }
  manager->SignalOutgoingMessage(manager, &answer);
}

}  // namespace session_cpp

using namespace session_cpp;

// ---------------------------------------------------------------- session

struct Session::Impl : public talk_base::MessageHandler, public sigslot::has_slots<> {
  explicit Impl(Session* s) : session(s) {}
  void OnMessage(talk_base::Message* msg) override {
    delete msg->pdata;
    msg->pdata = nullptr;
    if (msg->message_id == MSG_TIMEOUT) {
      session->SetError(ERROR_TIME);
    } else if (msg->message_id == MSG_ERROR) {
      XmppLog(XLOG_P2P, 100, "Session::OnMessage(), case MSG_ERROR \n");
      session->Terminate(false, false);
    }
  }
  void OnTransportInfo(Transport*, const buzz::XmlElement* transport) {
    if (IsTerminated(session->state_) || session->state_ == STATE_INIT) return;
    Send("transport-info", {new buzz::XmlElement(*transport)}, std::string());
  }
  void OnTransportWritable(Transport*) { session->OnTransportWritable(); }
  void OnChannelGone(Transport*, const std::string& name) { session->SignalChannelGone(session, name); }

  // Sends a session message of `type` with the children (owned from here)
  // under `id` (a new one when empty) and waits for its answer.
  void Send(const char* type, const std::vector<buzz::XmlElement*>& children, std::string id) {
    if (id.empty()) id = NewId("p2p");
    buzz::XmlElement iq(buzz::QN_IQ);
    iq.SetAttr(buzz::QN_TYPE, buzz::STR_SET);
    iq.SetAttr(buzz::QN_TO, session->remote_name_);
    iq.SetAttr(buzz::QN_ID, id);
    auto* body = new buzz::XmlElement(QN_SESSION);
    body->SetAttr(QN_A_TYPE, type);
    body->SetAttr(QN_A_ID, session->id_);
    body->SetAttr(QN_A_INITIATOR, session->initiator_ ? session->local_name_ : session->remote_name_);
    for (buzz::XmlElement* child : children) body->AddElement(child);
    iq.AddElement(body);
    if (pending.size() >= kMaxPending) pending.erase(pending.begin());
    pending.push_back(id);
    session->manager_->SendStanza(&iq);
  }

  Session* session;
  std::vector<std::string> pending;  // ids of the session messages not yet answered
  std::string terminate_id;          // the acknowledged terminate waiting for its answer
};

Session::Session(SessionManager* manager, const std::string& local_name, const std::string& remote_name,
                 const std::string& session_type, const std::string& id, bool initiator)
    : manager_(manager),
      local_name_(local_name),
      remote_name_(remote_name),
      session_type_(session_type),
      id_(id),
      initiator_(initiator),
      impl_(std::make_unique<Impl>(this)) {
  transport_ = std::make_unique<Transport>(this, manager->worker(), manager->settings());
  transport_->SignalTransportInfo.connect(impl_.get(), &Impl::OnTransportInfo);
  transport_->SignalWritableState.connect(impl_.get(), &Impl::OnTransportWritable);
  transport_->SignalChannelGone.connect(impl_.get(), &Impl::OnChannelGone);
}

Session::~Session() {
  manager_->worker()->Clear(impl_.get());
  transport_.reset();
}

void Session::SetState(State state) {
  if (state == state_) return;
  state_ = state;
  if (IsTerminated(state)) manager_->worker()->Clear(impl_.get(), MSG_TIMEOUT);
  SignalState(this, state);
  if (state == STATE_SENTTERMINATE || state == STATE_RECEIVEDTERMINATE) manager_->DestroySession(this);
}

void Session::SetError(Error error) {
  XmppLog(XLOG_P2P, 100, "Session::SetError(), error = %d \n", static_cast<int>(error));
  error_ = error;
  if (error != ERROR_NONE) manager_->worker()->Post(impl_.get(), MSG_ERROR);
}

bool Session::Initiate(const std::string& to, SessionDescription* description) {
  std::unique_ptr<SessionDescription> owned(description);
  SessionClient* client = manager_->GetClient(session_type_);
  if (state_ != STATE_INIT || !initiator_ || client == nullptr || description == nullptr || to.empty()) return false;
  remote_name_ = to;
  description_ = std::move(owned);
  impl_->Send("initiate", {client->TranslateSessionDescription(description_.get())}, std::string());
  SetState(STATE_SENTINITIATE);
  return true;
}

bool Session::Accept(SessionDescription* description) {
  std::unique_ptr<SessionDescription> owned(description);
  SessionClient* client = manager_->GetClient(session_type_);
  if (state_ != STATE_RECEIVEDINITIATE || client == nullptr || description == nullptr) return false;
  description_ = std::move(owned);
  impl_->Send("accept", {client->TranslateSessionDescription(description_.get())}, std::string());
  SetState(STATE_SENTACCEPT);
  if (transport_->writable()) SetState(STATE_INPROGRESS);
  return true;
}

bool Session::Reject() {
  if (state_ != STATE_RECEIVEDINITIATE) return false;
  impl_->Send("reject", {}, std::string());
  SetState(STATE_SENTREJECT);
  return true;
}

bool Session::Terminate(bool with_id, bool received) {
  if (IsTerminated(state_) || !impl_->terminate_id.empty()) return false;
  manager_->worker()->Clear(impl_.get(), MSG_TIMEOUT);
  if (state_ == STATE_SENTREJECT || state_ == STATE_RECEIVEDREJECT || state_ == STATE_SENTREDIRECT ||
      state_ == STATE_INIT) {
    // Nothing to tell the peer (it never knew the session, or it is over).
    SetState(STATE_SENTTERMINATE);
    return true;
  }
  std::vector<buzz::XmlElement*> reasons;
  const char* type = "timeout";
  if (error_ != ERROR_TIME) {
    type = "terminate";
    reasons.push_back(new buzz::XmlElement(buzz::QName("", received ? "Received" : "Common")));
  }
  if (with_id) {
    impl_->terminate_id = NewId("green");
    impl_->Send(type, reasons, impl_->terminate_id);
    return true;
  }
  impl_->Send(type, reasons, std::string());
  SetState(STATE_SENTTERMINATE);
  return true;
}

bool Session::SendInfoMessage(const std::vector<buzz::XmlElement*>& elements) {
  if (IsTerminated(state_) || state_ == STATE_INIT) {
    for (buzz::XmlElement* e : elements) delete e;
    return false;
  }
  impl_->Send("info", elements, std::string());
  return true;
}

TransportChannel* Session::GetChannel(const std::string& name) { return transport_->GetChannel(name); }

TransportChannel* Session::CreateChannel(const std::string& name) {
  if (IsTerminated(state_)) return nullptr;
  return transport_->CreateChannel(name);
}

void Session::DestroyChannel(const std::string& name) { transport_->DestroyChannel(name); }

void Session::OnTransportWritable() {
  XmppLog(XLOG_P2P, 100, "Session::OnTransportWritable ...... \n");
  manager_->worker()->Clear(impl_.get(), MSG_TIMEOUT);
  if (IsTerminated(state_)) return;
  if (transport_->HasChannels() && !transport_->writable()) {
    manager_->worker()->PostDelayed(manager_->session_timeout_ms(), impl_.get(), MSG_TIMEOUT);
    XmppLog(XLOG_P2P, 100, "Session::OnTransportWritable start session_timeout timer \n");
  }
  if (transport_->writable() && (state_ == STATE_SENTACCEPT || state_ == STATE_RECEIVEDACCEPT)) {
    SetState(STATE_INPROGRESS);
  }
}

void Session::OnIncomingMessage(const buzz::XmlElement* stanza, const buzz::XmlElement* session) {
  const std::string& type = session->Attr(QN_A_TYPE);
  SessionClient* client = manager_->GetClient(session_type_);
  if (IsTerminated(state_)) {
    SendAnswer(manager_, stanza, nullptr);  // late messages of a session that ended
    return;
  }
  if (type == "initiate" || type == "accept") {
    const bool ok = type == "initiate" ? (!initiator_ && state_ == STATE_INIT)
                                       : (initiator_ && state_ == STATE_SENTINITIATE);
    const buzz::XmlElement* description = session->FirstElement();
    if (!ok || client == nullptr || description == nullptr) {
      SendAnswer(manager_, stanza, ok ? "bad-request" : "unexpected-request");
      return;
    }
    remote_description_.reset(client->CreateSessionDescription(description));
    SendAnswer(manager_, stanza, nullptr);
    if (type == "initiate") {
      SetState(STATE_RECEIVEDINITIATE);
    } else {
      SetState(STATE_RECEIVEDACCEPT);
      if (transport_->writable()) SetState(STATE_INPROGRESS);
    }
  } else if (type == "reject") {
    if (state_ != STATE_SENTINITIATE) {
      SendAnswer(manager_, stanza, "unexpected-request");
      return;
    }
    SendAnswer(manager_, stanza, nullptr);
    SetState(STATE_RECEIVEDREJECT);
  } else if (type == "terminate" || type == "timeout") {
    if (type == "timeout") remote_timed_out_ = true;
    SendAnswer(manager_, stanza, nullptr);
    for (const buzz::XmlElement* r = session->FirstElement(); r != nullptr; r = r->NextElement()) {
      SignalReceivedTerminateReason(this, r->Name().LocalPart());
    }
    SetState(STATE_RECEIVEDTERMINATE);
  } else if (type == "info") {
    SendAnswer(manager_, stanza, nullptr);
    std::vector<const buzz::XmlElement*> elements;
    for (const buzz::XmlElement* e = session->FirstElement(); e != nullptr && elements.size() < 64;
         e = e->NextElement()) {
      elements.push_back(e);
    }
    SignalInfoMessage(this, elements);
  } else if (type == "transport-info") {
    const buzz::XmlElement* transport = session->FirstNamed(QN_TRANSPORT_INFO);
    if (state_ == STATE_INIT || transport == nullptr || !transport_->OnRemoteTransportInfo(transport)) {
      SendAnswer(manager_, stanza, "not-acceptable");
      return;
    }
    SendAnswer(manager_, stanza, nullptr);
  } else {
    SendAnswer(manager_, stanza, "bad-request");
  }
}

bool Session::OnIncomingResponse(const buzz::XmlElement* stanza) {
  const std::string& id = stanza->Attr(buzz::QN_ID);
  auto it = std::find(impl_->pending.begin(), impl_->pending.end(), id);
  if (id.empty() || it == impl_->pending.end()) return false;
  impl_->pending.erase(it);
  if (id == impl_->terminate_id) {
    impl_->terminate_id.clear();
    SetState(STATE_SENTTERMINATE);
    return true;
  }
  if (stanza->Attr(buzz::QN_TYPE) == buzz::STR_ERROR && !IsTerminated(state_)) {
    // The peer refused a message of this session: the session cannot go on.
    XmppLog(XLOG_P2P, 100, "[Session] %s refused a message of session %s\n",
            SafeUtf8Text(remote_name_.c_str(), 256).c_str(), SafeUtf8Text(id_.c_str(), 64).c_str());
    error_ = ERROR_RESPONSE;
    if (!impl_->terminate_id.empty()) return true;  // the acknowledged terminate is on its way
    Terminate(false, false);
  }
  return true;
}

// ---------------------------------------------------------------- manager

struct SessionManager::Impl : public talk_base::MessageHandler {
  explicit Impl(SessionManager* m) : manager(m) {}
  void OnMessage(talk_base::Message* msg) override {
    auto* data = static_cast<talk_base::TypedMessageData<Session*>*>(msg->pdata);
    Session* session = data != nullptr ? data->data() : nullptr;
    delete data;
    msg->pdata = nullptr;
    if (msg->message_id == MSG_DESTROY && session != nullptr) manager->DestroyNow(session);
  }
  SessionManager* manager;
  std::set<Session*> destroying;
};

SessionManager::SessionManager(talk_base::Thread* worker, const PortAllocatorSettings& settings)
    : worker_(worker), settings_(settings), impl_(std::make_unique<Impl>(this)) {}

SessionManager::~SessionManager() {
  worker_->Clear(impl_.get());
  while (!sessions_.empty()) DestroyNow(*sessions_.begin());
}

void SessionManager::AddClient(const std::string& session_type, SessionClient* client) {
  clients_[session_type] = client;
}

void SessionManager::RemoveClient(const std::string& session_type) { clients_.erase(session_type); }

SessionClient* SessionManager::GetClient(const std::string& session_type) const {
  auto it = clients_.find(session_type);
  return it == clients_.end() ? nullptr : it->second;
}

Session* SessionManager::CreateSession(const std::string& local_name, const std::string& session_type) {
  SessionClient* client = GetClient(session_type);
  if (client == nullptr) return nullptr;
  auto* session = new Session(this, local_name, std::string(), session_type, NewId("sid"), true);
  sessions_.insert(session);
  client->OnSessionCreate(session, false);
  return session;
}

void SessionManager::DestroySession(Session* session) {
  if (session == nullptr || sessions_.count(session) == 0 || !impl_->destroying.insert(session).second) return;
  worker_->Post(impl_.get(), MSG_DESTROY, new talk_base::TypedMessageData<Session*>(session));
}

void SessionManager::DestroyNow(Session* session) {
  if (sessions_.erase(session) == 0) return;
  impl_->destroying.erase(session);
  session->SetState(Session::STATE_DEINIT);
  if (SessionClient* client = GetClient(session->session_type())) client->OnSessionDestroy(session);
  delete session;
}

bool SessionManager::IsSessionMessage(const buzz::XmlElement* stanza) {
  return stanza != nullptr && stanza->Name() == buzz::QN_IQ && stanza->Attr(buzz::QN_TYPE) == buzz::STR_SET &&
         stanza->FirstNamed(QN_SESSION) != nullptr;
}

void SessionManager::OnIncomingMessage(const buzz::XmlElement* stanza) {
  if (!IsSessionMessage(stanza)) return;
  const buzz::XmlElement* body = stanza->FirstNamed(QN_SESSION);
  const std::string& from = stanza->Attr(buzz::QN_FROM);
  const std::string& sid = body->Attr(QN_A_ID);
  const std::string& type = body->Attr(QN_A_TYPE);
  if (!SaneText(from, 3071) || !SaneText(sid, 64)) {
    SendAnswer(this, stanza, "bad-request");
    return;
  }
  for (Session* s : sessions_) {
    // A session is found by its id and its peer together, never by the id alone.
    if (s->id() == sid && s->remote_name() == from) {
      s->OnIncomingMessage(stanza, body);
      return;
    }
  }
  if (type != "initiate") {
    SendAnswer(this, stanza, "item-not-found");
    return;
  }
  const buzz::XmlElement* description = body->FirstElement();
  SessionClient* client = description != nullptr ? GetClient(description->Name().Namespace()) : nullptr;
  if (client == nullptr || body->Attr(QN_A_INITIATOR) != from) {
    SendAnswer(this, stanza, client == nullptr ? "service-unavailable" : "bad-request");
    return;
  }
  const std::string local = stanza->Attr(buzz::QN_TO);
  auto* session = new Session(this, local, from, description->Name().Namespace(), sid, false);
  sessions_.insert(session);
  client->OnSessionCreate(session, true);
  if (sessions_.count(session) != 0) session->OnIncomingMessage(stanza, body);
}

bool SessionManager::OnIncomingResponse(const buzz::XmlElement* stanza) {
  if (stanza == nullptr || stanza->Name() != buzz::QN_IQ) return false;
  const std::string& type = stanza->Attr(buzz::QN_TYPE);
  if (type != buzz::STR_RESULT && type != buzz::STR_ERROR) return false;
  const std::string& from = stanza->Attr(buzz::QN_FROM);
  for (Session* s : sessions_) {
    // Only the session's peer answers its messages.
    if (s->remote_name() == from && s->OnIncomingResponse(stanza)) return true;
  }
  return false;
}

void SessionManager::SendStanza(const buzz::XmlElement* stanza) { SignalOutgoingMessage(this, stanza); }

}  // namespace cricket
