#pragma once
// What the room stanza tasks share (the chat-room task's iq and presence
// sides, the discovery task): the own JIDs, the room stanzas they send
// through the task (so that they take the task's client), and the room
// notifications. Callers hold the data lock.

#include <cstdint>
#include <string>

#include "xmpp/jinglerecords.h"

struct TRoomRecord;
namespace buzz {
class XmppTask;
class XmlElement;
}  // namespace buzz

// The user's full JID text (the nickname in every room) and bare JID text.
std::string RoomTaskOwnFullJid(buzz::XmppTask* task);
std::string RoomTaskOwnBareJid(buzz::XmppTask* task);
TJidRecord RoomTaskOwnJidRecord(buzz::XmppTask* task);

// True when `from` is the bare JID of the room (node and domain equal, no
// resource): only the room itself answers so; an occupant's iq carries its
// nickname.
bool RoomTaskIsFromRoom(const TRoomRecord* room, const TJidRecord& from);

// The own presence to a room (as SendRoomPresence builds it), through the
// task; nothing when the room already reflects it.
void RoomTaskSendRoomPresence(buzz::XmppTask* task, TRoomRecord* room);
// Writes the saved-room list back (as SavePersistentRoom does: only a list
// loaded from the server and changed), through the task.
void RoomTaskSavePersistentRooms(buzz::XmppTask* task);
// The "inner" message to the user's other clients: `operation` of type
// `operation` ("add persistent room", "delete persistent room") holding an
// item with the room id and service.
void RoomTaskSendPersistentOperation(buzz::XmppTask* task, const char* operation, const char* room_id,
                                     const char* service);

// The best presence of a user (by bare JID) over its occupant entries.
uint32_t RoomTaskBestPresence(const TRoomRecord* room, const TJidRecord& jid);
// ON_CREATE_UNIQUE_CHATROOM with `result` (0, 1, -1).
void RoomTaskNotifyResult(TRoomRecord* room, int32_t result);
// ON_PARTICIPANT_PRESENCE; `status` null for none.
void RoomTaskNotifyParticipant(TRoomRecord* room, const TJidRecord& jid, uint32_t presence, const char* status,
                               uint32_t affiliation, uint32_t self, int32_t kind, uint32_t best);
// The saved-room entry of a room, or null.
struct TPersistentRoom;
TPersistentRoom* RoomTaskFindSaved(const char* room_id, const char* service);
