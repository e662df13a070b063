#pragma once
// The private-storage task (jabber:iq:private): the DMS groups and member
// blocks, the saved persistent rooms, the chat-room history marks and the
// custom configuration. It asks for all of them when it starts, takes the
// results apart into the client data and recognises the acknowledgement of
// the last save before a logout. Only results for ids it sent (or was given
// with TrackId) are taken.

#include "talk/libjingle/clientTexts.h"
#include <cstdint>
#include <string>
#include <vector>

#include "xmppengine/xmlelement.h"  // before xmpptask.h, which names QName
#include "xmppengine/xmpptask.h"

struct TPersistentRoomQuery;  // talk/libjingle/jingleData.h

namespace buzz {

inline constexpr const char* NS_PRIVATE = "jabber:iq:private";
// The kind of a private-storage request in the pending-id list.
inline constexpr uint64_t PRIVATE_IQ_KIND = 2;

// Delays of the persistent-room check (ms).
inline constexpr int kPrivateRoomRetryDelayMs = 10000;
inline constexpr int kPrivateRoomCheckDelayMs = 54464;


class XmppPrivateTask : public XmppTask {
 public:
  explicit XmppPrivateTask(talk_base::TaskParent* parent);
  ~XmppPrivateTask() override;
  bool HandleStanza(const XmlElement* stanza) override;

  // The queries of a login, in order: groups, the ten member blocks, the
  // saved rooms, the history marks, the custom configuration (sent once,
  // when the task starts).
  void QueryAll();
  void QueryGroups();
  void QueryMemberBlock(uint32_t block);
  void GetPersistentRooms();
  void QueryHistory();
  void QueryCustomConfig();
  // A private-storage request sent by someone else (a save): its result is
  // taken by this task.
  void TrackId(const char* id);
  // A save whose acknowledgement ends the session (the worker disconnects).
  void AddPendingSave(const char* id);
  // The pending saved-room queries: the worker's list (worker thread).
  const std::vector<TPersistentRoomQuery>& RoomQueries();
  // Set once the history marks have been taken (this session's task).
  bool HistoryReceived() const { return history_received_; }
  // The history query was refused: no marks, the held room messages go out.
  void OnHistoryRefused();

 protected:
  int ProcessStart() override;

 private:
  // Sends the get and returns its id.
  std::string SendGet(XmlElement* child);
  void Dispatch(const XmlElement* doc);
  void OnSaveAck(const std::string& id);
  void ForgetSave(const std::string& id);
  void OnGroups(const XmlElement* doc);
  void OnMembers(const XmlElement* doc, uint32_t block);
  void OnRooms(const XmlElement* doc);
  void OnHistory(const XmlElement* doc);
  void OnCustomConfig(const XmlElement* doc);
  bool started_ = false;
  bool history_received_ = false;
  std::vector<std::string> pending_saves_;
  std::string history_id_;  // the pending history query
};

// The block number of a member namespace: 0 for the base namespace, 1-9 for
// the base followed by that number; -1 for anything else.
int32_t GetDmsMembersBlockIndex(const char* ns);
// The namespace of block n (0-9) into the buffer (cut to its size).
char* GetDmsMembersNamespace(char* buffer, size_t size, uint32_t n);

}  // namespace buzz

class CXmppApp;
// The saved rooms still unanswered after the worker's last round: the
// pending queries are dropped and the check ends (takes the data lock).
void GiveUpPersistentRoomQueries(CXmppApp* worker);

// Loads a stored room-history element into the message-id rings: for each
// child (a room, `id` and `service`), the room's ring is emptied (or made)
// and refilled with the texts of the child's children, in order. Takes the
// data lock.
void ParseChatRoomHistory(const buzz::XmlElement* history);
