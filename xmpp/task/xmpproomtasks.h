#pragma once
// The room stanza tasks: the chat-room task (iq results of the unique-name
// query, the configuration form and the member lists; every presence a room
// sends) and the conference-service discovery task. Both are child tasks of
// the XMPP client at dispatch level HL_TYPE, created anew by
// XmppPump::StartTasks at every stream opening, and work on the client
// data's rooms under its data lock.

#include <cstdint>
#include <string>
#include <vector>

#include "xmpp/jinglerecords.h"
#include "xmppengine/xmlelement.h"  // before xmpptask.h, which names QName
#include "xmppengine/xmpptask.h"

struct TRoomRecord;
class CXmppApp;

namespace buzz {

class XmppChatRoomTask : public XmppTask {
 public:
  explicit XmppChatRoomTask(talk_base::TaskParent* parent);
  ~XmppChatRoomTask() override;
  // iq to Handle_iq, presence to Handle_presence, anything else false.
  bool HandleStanza(const XmlElement* stanza) override;
  // Results of the unique-name query, the configuration form and the member
  // lists (xmppchatroomtask.cpp).
  bool Handle_iq(const XmlElement* stanza);
  // Every presence of a room (xmppchatroomtask_presence.cpp).
  bool Handle_presence(const XmlElement* stanza);
  // The configuration form of a room this client has just created: `sender`
  // is the presence that reported the creation (room, service, own
  // nickname), `item` its muc#user item.
  void SendRoomConfigForm(TRoomRecord* room, const TJidRecord& sender, const XmlElement* item);
};

class XmppDiscoTask : public XmppTask {
 public:
  explicit XmppDiscoTask(talk_base::TaskParent* parent);
  ~XmppDiscoTask() override;
  // The two start-up queries to the user's domain: disco#info, then
  // disco#items.
  void QueryServer();
  bool HandleStanza(const XmlElement* stanza) override;

 private:
  // A query of this task still unanswered: its id, addressee and kind.
  struct DiscoQuery {
    std::string id;
    std::string to;
    int kind = 0;
  };
  void SendDiscoQuery(const char* ns, const std::string& to, int kind);
  // The pending query of `id` when `from` is its addressee: taken out.
  bool TakeDiscoQuery(const std::string& id, const std::string& from, int* kind);
  bool OnItemsResult(const XmlElement* stanza, const XmlElement* query);
  bool OnInfoResult(const XmlElement* stanza, const XmlElement* query);
  bool OnError(const XmlElement* stanza, const XmlElement* query);
  std::vector<DiscoQuery> queries_;  // under the data lock
};

}  // namespace buzz

// Ends the check of the saved persistent rooms (the private-storage task
// when no query was needed, the discovery task on the last answer): the
// application's report event, the worker's entry round after 54464 ms, the
// loaded mark, the screened-rooms and delayed-room-message events. The
// caller holds the data lock.
void FinishPersistentRoomCheck(CXmppApp* worker);
