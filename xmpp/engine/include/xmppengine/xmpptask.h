#pragma once
// The base of every stanza task: a task of the XMPP client that the client
// offers each incoming stanza (by dispatch level, in the order the tasks were
// added); HandleStanza returns true when it consumed the stanza, so later
// tasks do not see it. It also keeps the task's pending request ids, so that
// a result is accepted only for a request it sent.

#include <cstdint>
#include <string>
#include <vector>

#include "xmppengine/jid.h"
#include "xmppengine/task.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmppengine.h"

namespace buzz {

class XmlElement;

// A pending request or tracked stanza (the pump hands these to the task that
// owns their kind): 2 private-storage iq, 3 ping iq, 5 chat message, 6 room
// stanza.
struct TPendingAck {
  uint64_t dwKind = 0;
  char szId[32] = {};
  uint64_t dwValue1 = 0;  // a chat message's serial
  uint64_t dwValue2 = 0;
  void* pRoom = nullptr;  // kind 6: the room record
  uint64_t dwTick = 0;    // JGetTickCount at sending
};

class XmppTask : public talk_base::Task, public sigslot::has_slots<> {
 public:
  XmppTask(talk_base::TaskParent* parent, XmppEngine::HandlerLevel level = XmppEngine::HL_NONE);
  ~XmppTask() override;  // leaves the client's dispatch

  // True when the stanza was consumed.
  virtual bool HandleStanza(const XmlElement* stanza) { return false; }

  XmppClient* GetClient() const { return client_; }
  const std::string& task_id() const { return id_; }
  void set_task_id(const std::string& id) { id_ = id; }

  XmppEngine::Error SendStanza(const XmlElement* stanza);
  // An error answer to `original` (to its sender, same id) with the condition
  // (e.g. "service-unavailable") and type ("cancel"). Only a request is
  // answered (an iq get or set, a message or presence that is not an error):
  // for anything else nothing is sent and the result is ERROR_XML.
  XmppEngine::Error SendStanzaError(const XmlElement* original, const std::string& type,
                                    const std::string& condition);

  // An iq result or error with this id from `to` (the addressee of the
  // request; for a request without "to" the server: no "from" or the own bare
  // JID or domain).
  bool MatchResponseIq(const XmlElement* stanza, const Jid& to, const std::string& id) const;
  static bool MatchRequestIq(const XmlElement* stanza, const std::string& type, const QName& child);

  // Pending ids: a record is appended unless one with the same id is there.
  void AddIqId(const TPendingAck& record);
  // True when `id` is pending; with `remove`, copies the record out (when
  // `out`) and removes it.
  bool HasIqId(const char* id, bool remove, TPendingAck* out = nullptr);
  std::vector<TPendingAck>& PendingIds() { return pending_; }

 protected:
  int ProcessStart() override { return STATE_BLOCKED; }
  void Stop() override;

 private:
  friend class XmppClient;  // clears client_ when it goes first
  XmppClient* client_ = nullptr;
  XmppEngine::HandlerLevel level_;
  std::string id_;
  std::vector<TPendingAck> pending_;
};

// The kit's free form of HasIqId, as the tasks call it.
bool IfExistIqId(XmppTask* task, const char* id, bool remove, TPendingAck* out = nullptr);

// The first child element whose local name equals the name, in any namespace.
XmlElement* GetFirstNamedElementByLocalPart(const XmlElement* root, const char* local_name);

}  // namespace buzz
