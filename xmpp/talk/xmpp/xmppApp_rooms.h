#pragma once
// What the worker's room handlers and the room stanza tasks share: room JID
// texts, the own nickname, the presence that enters a room and the reason
// text of the invitations this client sends.

#include <string>

#include "talk/libjingle/jingleData.h"

class CXmppApp;
namespace talk_base {
class MessageData;
}  // namespace talk_base
namespace buzz {
class XmlElement;
}  // namespace buzz

// The namespaces of multi-user chat (XEP-0045) and service discovery.
inline constexpr const char* NS_MUC = "http://jabber.org/protocol/muc";
inline constexpr const char* NS_MUC_USER = "http://jabber.org/protocol/muc#user";
inline constexpr const char* NS_MUC_ADMIN = "http://jabber.org/protocol/muc#admin";
inline constexpr const char* NS_MUC_OWNER = "http://jabber.org/protocol/muc#owner";
inline constexpr const char* NS_MUC_UNIQUE = "http://jabber.org/protocol/muc#unique";
inline constexpr const char* NS_MUC_ROOMCONFIG = "http://jabber.org/protocol/muc#roomconfig";
inline constexpr const char* NS_DISCO_INFO = "http://jabber.org/protocol/disco#info";
inline constexpr const char* NS_DISCO_ITEMS = "http://jabber.org/protocol/disco#items";
inline constexpr const char* NS_XDATA = "jabber:x:data";
inline constexpr const char* NS_X_CONFERENCE = "jabber:x:conference";
inline constexpr const char* NS_IBB = "http://jabber.org/protocol/ibb";

// Room states (the numbers other code tests).
inline constexpr uint32_t ROOM_STATE_UNAVAILABLE = 0;
inline constexpr uint32_t ROOM_STATE_ON_QUERY_ID = 1;
inline constexpr uint32_t ROOM_STATE_ON_PRESENCE = 2;
inline constexpr uint32_t ROOM_STATE_ON_SELF_PRESENCE = 3;
inline constexpr uint32_t ROOM_STATE_ON_CONFIG = 4;
inline constexpr uint32_t ROOM_STATE_AVAILABLE = 5;
inline constexpr uint32_t ROOM_STATE_ON_INVITING = 6;
inline constexpr uint32_t ROOM_STATE_ON_ACCEPT_INVITING = 7;
inline constexpr uint32_t ROOM_STATE_NOTIFIED_CREATED = 8;
inline constexpr uint32_t ROOM_STATE_ENTERING_PERSISTENT = 9;
inline constexpr uint32_t ROOM_STATE_HOLD_PERSISTENT = 10;
inline constexpr uint32_t ROOM_STATE_TRYING_PERSISTENT = 11;
// Room kinds.
inline constexpr uint32_t ROOM_KIND_CHAT = 0;
inline constexpr uint32_t ROOM_KIND_MEETING = 1;
inline constexpr uint32_t ROOM_KIND_ENTERPRISE = 2;
// Affiliations.
inline constexpr int32_t ROOM_AFFILIATION_NONE = 0;
inline constexpr int32_t ROOM_AFFILIATION_OWNER = 1;
inline constexpr int32_t ROOM_AFFILIATION_MEMBER = 2;
inline constexpr int32_t ROOM_AFFILIATION_ADMIN = 3;

// "<room id>@<service>" (each part up to its 64-byte field).
std::string RoomJidText(const char* room_id, const char* service);
// The user's full JID text, the nickname in every room: the client's bound
// JID, else the login's.
std::string OwnFullJidText(CXmppApp* worker = nullptr);
// The presence that enters a room: the user's show, priority "1", the caps
// (only when the capability words are not empty), `to` "<room id>@<service>/
// <nick>" made safe, and an x in the muc namespace holding `history` (in the
// muc namespace too, where servers look for it) with `maxstanzas` and
// `since` where given (null: left out). The caller owns it.
buzz::XmlElement* BuildRoomEntryPresenceAs(const char* room_id, const char* service, const std::string& nick,
                                           const char* maxstanzas, const char* since);
// The same with the own full JID as the nickname (OwnFullJidText(worker)).
buzz::XmlElement* BuildRoomEntryPresence(const char* room_id, const char* service, const char* maxstanzas,
                                         const char* since, CXmppApp* worker = nullptr);
// The reason of an invitation this client sends: INVITE_REASON_MARKER, "1"
// or "0" for the persistent flag, the kind as one digit, and the Base64
// form of the whole 132-byte name field (176 characters).
std::string RoomInviteReason(const TRoomRecord& room);

// The error code of a stanza's `error` child: its `code` attribute when it
// has one, else the legacy code of its defined condition (bad-request 400,
// not-authorized 401, forbidden 403, item-not-found 404, not-allowed 405,
// registration-required 407, conflict 409, internal-server-error 500,
// service-unavailable 503); 0 for none or another condition.
int32_t StanzaErrorCode(const buzz::XmlElement* error);

// The rooms' history marks as stored: `history` in
// NS_QUORVAN_CHATROOM_HISTORY with `version` = the history version, and for
// each room of the message-id list a `groupchat` (no namespace; `id`,
// `service`) holding the last 100 ids of its ring, oldest first, as `item`
// texts. With `held_only`, rooms not on the held persistent-room list are
// left out. Takes the data lock; the caller owns the element.
buzz::XmlElement* BuildChatRoomHistory(bool held_only);

// The record of a CommonMsg when it is exactly `len` bytes long; null (logged
// under the handler's name `where`) for a record of another length or none.
const uint8_t* WorkerRequestRecord(talk_base::MessageData* data, size_t len, const char* where);

// A JID part (up to its 64-byte field) for a raw stanza text's attribute:
// valid UTF-8, XML-escaped.
std::string RoomRawAttrText(const char* field);
// The raw stanza texts the worker and the room tasks send, every JID part
// in the form above: the unavailable presence that leaves a room; the
// owner's revoke of a member's affiliation (a fresh "green" id); the
// groupchat message that clears the subject (with `id` when given).
std::string RoomRawLeaveText(const char* room_id, const char* service);
std::string RoomRawRevokeText(const char* room_id, const char* service, const TJidRecord& member);
std::string RoomRawClearSubjectText(const char* room_id, const char* service, const char* id = nullptr);

// Ends the worker's room-picture queue: every entry's file closed, every
// entry freed, the last step forgotten (a logout or the worker's end).
void ReleaseRoomPictures(CXmppApp* worker);

// Whether an occupant of the room other than `except` is that bare JID.
bool RoomHasOccupant(const TRoomRecord& room, const TJidRecord& jid, const TRoomParticipant* except = nullptr);
