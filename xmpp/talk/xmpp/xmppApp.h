#pragma once
// The XMPP worker thread: runs the whole session (the pump, its XMPP client
// and every stanza task) and handles the thread messages of the client
// application and the API.

#include <cstdint>
#include <string>

#include "talk/libjingle/jingleData.h"
#include "task/status.h"
#include "xmppengine/thread.h"
#include "xmppengine/xmpptask.h"

namespace buzz {
class XmlElement;
}  // namespace buzz

class XmppPump;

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
  XMPP_MSG_ROOM_SUBJECT_CHECK = 4000,
  XMPP_MSG_QUIT = 0xFFFFFFFDu,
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
  // close (a logout that waited too long).
  void ShutdownConnection();
  // Nothing is sent when the pump has no client.
  void SendStanza(const buzz::XmlElement* stanza);
  void SendRawXml(const char* text);
  void SendTrackedStanza(const buzz::TPendingAck& pending, const buzz::XmlElement* stanza);

  uint32_t State() const { return m_dwState; }
  uint32_t SubCode() const { return m_eSubCode; }

  // Fields the pump and the stanza tasks read and write on this thread.
  uint64_t m_dwMissedPings = 0;
  uint32_t m_bRoomHistoryChanged = 0;
  uint32_t m_bPersistentRoomsResponsed = 0;
  uint32_t m_bTryEnterAllPersistentRooms = 0;
  uint32_t m_bPresenceSent = 0;

 private:
  XmppPump* pump_ = nullptr;
  uint32_t m_dwState = XMPP_APP_IDLE;
  uint32_t m_dwPrevState = XMPP_APP_IDLE;
  int m_nLastEngineState = 0;
  uint32_t m_eSubCode = 0;
};
