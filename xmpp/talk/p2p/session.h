#pragma once
// The peer-to-peer session layer of the file transfer: sessions between two
// full JIDs, negotiated with session messages carried in iq stanzas through
// the XMPP server, and the reliable byte channels each session opens by name
// on its ICE transport (pseudo-TCP over UDP, libnice).
//
// Wire form (both peers of this system speak it; NS_QUORVAN_P2P_SESSION):
//   <iq type="set" to=peer id=..>
//     <session xmlns=NS_QUORVAN_P2P_SESSION type=T id=SID initiator=JID>..</session>
//   </iq>
// T: "initiate" and "accept" (the session type's description element),
// "reject", "terminate" (reason elements in no namespace), "timeout" (none),
// "info" (the elements of an info message) and "transport-info" (one
// `transport` element of NS_QUORVAN_P2P_TRANSPORT: the channel's name, ICE
// user fragment and password, and its `candidate`s). Every session message
// is answered with an iq "result" (or "error" for an unknown session).
//
// Everything here runs on the worker thread that the manager is given (the
// signalling thread); libnice runs its GLib context on a thread of its own
// and posts what it learns to that thread.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "xmppengine/sigslot.h"

namespace buzz {
class XmlElement;
}
namespace talk_base {
class Thread;
class StreamInterface;
}  // namespace talk_base

namespace cricket {

class Session;
class SessionManager;
class Transport;
class TransportChannel;

// The description of a session type (the file share's offer and answer).
class SessionDescription {
 public:
  virtual ~SessionDescription() = default;
};

// The owner of one session type: the manager hands it every session of the
// type and asks it to read and write the type's description element.
class SessionClient {
 public:
  virtual ~SessionClient() = default;
  // A session of the type was made: here (`received` clear) or for an
  // initiate that arrived (`received` set; its initiate follows).
  virtual void OnSessionCreate(Session* session, bool received) = 0;
  virtual void OnSessionDestroy(Session* session) = 0;
  // A new description read from the element (never null).
  virtual SessionDescription* CreateSessionDescription(const buzz::XmlElement* element) = 0;
  // A new element written from the description (never null).
  virtual buzz::XmlElement* TranslateSessionDescription(const SessionDescription* description) = 0;
};

// Where and how the transports look for candidates.
struct PortAllocatorSettings {
  // The STUN server of the login ("" for none) and its port.
  std::string stun_host;
  uint16_t stun_port = 0;
  // The local addresses candidates are gathered on: empty for every
  // interface; a comma-separated list of IPv4 addresses otherwise (the tests
  // use "127.0.0.1"); "none" gathers no candidate at all, so no channel ever
  // becomes writable.
  std::string local_addresses;
};

class Session : public sigslot::has_slots<> {
 public:
  enum State {
    STATE_INIT = 0,
    STATE_SENTINITIATE = 1,
    STATE_RECEIVEDINITIATE = 2,
    STATE_SENTACCEPT = 3,
    STATE_RECEIVEDACCEPT = 4,
    STATE_SENTMODIFY = 5,
    STATE_RECEIVEDMODIFY = 6,
    STATE_SENTREJECT = 7,
    STATE_RECEIVEDREJECT = 8,
    STATE_SENTREDIRECT = 9,
    STATE_SENTTERMINATE = 10,
    STATE_RECEIVEDTERMINATE = 11,
    STATE_INPROGRESS = 12,
    STATE_DEINIT = 13,
  };
  enum Error {
    ERROR_NONE = 0,
    ERROR_TIME = 1,      // the transport stayed unwritable for the session time-out
    ERROR_RESPONSE = 2,  // the peer answered a session message with an error
    ERROR_NETWORK = 3,   // the transport failed
  };

  ~Session() override;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Sends the initiate with the description (owned from here) to `to`.
  bool Initiate(const std::string& to, SessionDescription* description);
  // Answers a received initiate with the description (owned from here).
  bool Accept(SessionDescription* description);
  bool Reject();
  // Terminates the session: "timeout" when the session's error is
  // ERROR_TIME, else "terminate" with one empty reason element "Received"
  // (`received`) or "Common". With `with_id` the iq gets a new "green" id
  // and the session stays as it is until the peer answers that iq (result or
  // error): then STATE_SENTTERMINATE. Without, STATE_SENTTERMINATE at once.
  // Nothing is sent after a reject or redirect; false (nothing done) once
  // terminated.
  bool Terminate(bool with_id = false, bool received = false);
  // An info message with these elements (owned from here).
  bool SendInfoMessage(const std::vector<buzz::XmlElement*>& elements);

  // The channel of that name (made on first use by the pseudo-TCP channel,
  // which opens it on the transport), or null.
  TransportChannel* GetChannel(const std::string& name);
  TransportChannel* CreateChannel(const std::string& name);
  void DestroyChannel(const std::string& name);

  bool initiator() const { return initiator_; }
  const std::string& local_name() const { return local_name_; }
  const std::string& remote_name() const { return remote_name_; }
  const std::string& session_type() const { return session_type_; }
  const std::string& id() const { return id_; }
  const SessionDescription* description() const { return description_.get(); }
  const SessionDescription* remote_description() const { return remote_description_.get(); }
  State state() const { return state_; }
  Error error() const { return error_; }
  // True when the peer's last session message was a "timeout".
  bool remote_timed_out() const { return remote_timed_out_; }
  SessionManager* manager() const { return manager_; }
  Transport* transport() const { return transport_.get(); }

  sigslot::signal2<Session*, State> SignalState;
  sigslot::signal2<Session*, const std::vector<const buzz::XmlElement*>&> SignalInfoMessage;
  sigslot::signal2<Session*, const std::string&> SignalChannelGone;
  sigslot::signal2<Session*, const std::string&> SignalReceivedTerminateReason;

 private:
  friend class SessionManager;
  friend class Transport;
  Session(SessionManager* manager, const std::string& local_name, const std::string& remote_name,
          const std::string& session_type, const std::string& id, bool initiator);
  struct Impl;
  void SetState(State state);
  void SetError(Error error);
  // A session message for this session (the manager found it by id and peer).
  void OnIncomingMessage(const buzz::XmlElement* stanza, const buzz::XmlElement* session);
  // An iq result or error from the peer; true when it answered a pending
  // message of this session.
  bool OnIncomingResponse(const buzz::XmlElement* stanza);
  void OnTransportWritable();

  SessionManager* manager_;
  std::string local_name_;
  std::string remote_name_;
  std::string session_type_;
  std::string id_;
  bool initiator_;
  State state_ = STATE_INIT;
  Error error_ = ERROR_NONE;
  bool remote_timed_out_ = false;
  std::unique_ptr<SessionDescription> description_;
  std::unique_ptr<SessionDescription> remote_description_;
  std::unique_ptr<Transport> transport_;
  std::unique_ptr<Impl> impl_;
};

class SessionManager : public sigslot::has_slots<> {
 public:
  SessionManager(talk_base::Thread* worker, const PortAllocatorSettings& settings);
  ~SessionManager() override;  // destroys the sessions left
  SessionManager(const SessionManager&) = delete;
  SessionManager& operator=(const SessionManager&) = delete;

  void AddClient(const std::string& session_type, SessionClient* client);
  void RemoveClient(const std::string& session_type);
  SessionClient* GetClient(const std::string& session_type) const;

  // A new outgoing session (its client's OnSessionCreate with `received`
  // clear); Initiate then starts it.
  Session* CreateSession(const std::string& local_name, const std::string& session_type);
  // Destroys the session later on the worker thread: STATE_DEINIT first,
  // then the client's OnSessionDestroy, then the delete.
  void DestroySession(Session* session);

  // The time a transport with channels may stay unwritable (ms): 3000.
  int session_timeout_ms() const { return session_timeout_ms_; }
  void set_session_timeout_ms(int ms) { session_timeout_ms_ = ms; }
  const PortAllocatorSettings& settings() const { return settings_; }
  talk_base::Thread* worker() const { return worker_; }

  // True for an iq set carrying a session message.
  static bool IsSessionMessage(const buzz::XmlElement* stanza);
  // A session message from the stanza's `from` (answered here).
  void OnIncomingMessage(const buzz::XmlElement* stanza);
  // An iq result or error; true when a session was waiting for it.
  bool OnIncomingResponse(const buzz::XmlElement* stanza);

  // Every stanza the layer sends (owned by the caller of the slot for the
  // call only: copy it to keep it). The session manager task sends them.
  sigslot::signal2<SessionManager*, const buzz::XmlElement*> SignalOutgoingMessage;

 private:
  friend class Session;
  void SendStanza(const buzz::XmlElement* stanza);
  // STATE_DEINIT, the client's OnSessionDestroy, then the delete.
  void DestroyNow(Session* session);
  struct Impl;
  talk_base::Thread* worker_;
  PortAllocatorSettings settings_;
  int session_timeout_ms_ = 3000;
  std::map<std::string, SessionClient*> clients_;
  std::set<Session*> sessions_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace cricket
