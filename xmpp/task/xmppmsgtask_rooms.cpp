// The message task's chat-room part: room messages (duplicate and history
// filtering, buffering until the rooms' read history is known, the echo of
// the own messages), invitations, the room subject that announces departed
// members, and this client's own room commands ("groupchat") and account
// commands ("inner").
//
// Everything here runs under the client data lock (HandleStanza holds it)
// on the worker thread.

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "talk/libjingle/chatBody.h"
#include "talk/libjingle/clientTexts.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleEvents.h"
#include "talk/libjingle/jingleMsgs.h"
#include "talk/libjingle/libjingleApp.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmppApp_rooms.h"
#include "task/xmpptasks.h"
#include "xmpp/libjingleex.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"
#include "xmppengine/xmppengine.h"

namespace buzz {

namespace xmppmsgrooms {

// Ten seconds between a room's first subject and the check message that HandleRoomSubject posts
// for it.
constexpr uint32_t kRoomsSubjectCheckDelayMs = 10000;
// Bounds of what peers can make this client hold: rooms known only by an
// invitation, invitations held until the client is ready, messages held
// until the read history is known, the JIDs a subject names, the
// revocations waiting for their rooms.
constexpr size_t kRoomsMaxInvitedRooms = 64;
// When this list is full the new invitation is dropped, and the ones already held stay.
constexpr size_t kRoomsMaxHeldInvitations = 64;
// Counted per room. Unlike the other bounds here, a full buffer gives up its oldest message to
// make room for the new one.
constexpr size_t kRoomsMaxHeldBack = 200;
// Counted per room. It limits both the JIDs read from a first subject and those added later, one
// announced departure at a time.
constexpr size_t kRoomsMaxDeparted = 64;
constexpr size_t kRoomsMaxDeclineRecords = 64;
// Message ids live in 32-byte slots: an id of this many characters or more
// cannot be kept whole.
constexpr size_t kRoomsMaxIdLen = MAX_RAND_ID_LENGTH - 1;

// An attribute name without a namespace, as the child elements of these stanzas carry them.
QName RoomsAttr(const char* name) { return QName("", name); }

// The global pointer is read once into a local, so the null test and the call use the same value.
// Callers pass records on the stack or in a unique_ptr, so `data` is valid only until the callback
// returns.
void RoomsNotify(uint32_t id, const void* data, uint32_t len) {
  PfnOnMessage notify = g_pfnOnMessage;
  if (notify == nullptr) return;
  notify(id, &g_cJingleData, g_cJingleData.GetAppHandle(), data, len);
}

// Lets a caller skip filling a notification record that nobody would receive. State changes such
// as member removal must not depend on it.
bool RoomsHasCallback() { return g_pfnOnMessage != nullptr; }

// A text into a fixed field: zero-filled, cut to the field.
void RoomsCopy(const std::string& text, char* out, size_t size) {
  // These fields are later copied whole with memcpy, so the bytes behind the text must be defined
  // too.
  std::memset(out, 0, size);
  CopyXmppText(text.c_str(), out, size);
}

// A field of 64 bytes as a text (at most 63 characters).
std::string RoomsPart(const char* field) { return std::string(field, strnlen(field, JID_PART_LEN - 1)); }

// A JID text parsed into a zeroed record; false when it does not fit.
bool RoomsParseJid(const std::string& text, TJidRecord* out) {
  // The record is zeroed before parsing and again after a failure. Callers that ignore the result,
  // such as HandleRoomMessage with its sender, therefore get an empty JID and not half of one.
  std::memset(out, 0, sizeof *out);
  if (text.empty()) return false;
  if (Str2Jid(text.c_str(), out) != 0) {
    std::memset(out, 0, sizeof *out);
    return false;
  }
  return true;
}

// Works on a copy, so the caller's record keeps its resource. Member, held invitation and decline
// entries are stored in this form.
TJidRecord RoomsBare(const TJidRecord& jid) {
  TJidRecord bare = jid;
  std::memset(bare.resource, 0, sizeof bare.resource);
  return bare;
}

// An id that fits the rings' slots whole.
bool RoomsIdFits(const std::string& id) { return id.size() <= kRoomsMaxIdLen; }

// The client's own worker comes first, the global one is the fallback. The result can still be
// null, so callers have to test it.
CXmppApp* RoomsWorker(XmppTask* task) {
  CXmppApp* worker = task->GetClient() != nullptr ? task->GetClient()->GetXmppApp() : nullptr;
  if (worker == nullptr) worker = g_cJingleData.GetXmppApp();
  return worker;
}

// A raw stanza text: through the worker, else the task's client.
void RoomsSendRaw(XmppTask* task, const std::string& text) {
  if (CXmppApp* worker = RoomsWorker(task)) {
    worker->SendRawXml(text.c_str());
    return;
  }
  if (task->GetClient() != nullptr) task->GetClient()->SendRaw(text);
}

// A room this client is in or entering: one known only by an invitation
// takes no room traffic.
TRoomRecord* RoomsFindLive(const char* room_id, const char* service) {
  // The lookup also finds rooms that exist only because of an invitation. They are turned into
  // null here, so callers need just one test before touching the room.
  TRoomRecord* room = g_cJingleData.FindRoomByJid(room_id, service);
  if (room == nullptr || room->dwState == ROOM_STATE_ON_INVITING) return nullptr;
  return room;
}

// Counted afresh on each call, so no separate counter has to follow a room's change of state.
size_t RoomsInvitedCount() {
  size_t count = 0;
  for (const TRoomRecord* room : g_cJingleData.m_Rooms) count += room->dwState == ROOM_STATE_ON_INVITING ? 1 : 0;
  return count;
}

// The occupant JID is the room's echo of the own nickname.
bool RoomsFromOwnNick(const TRoomRecord& room, const TJidRecord& from) {
  // An empty resource means the stanza came from the room itself and not from an occupant, so it
  // cannot be the own echo. Otherwise either the nickname recorded for the room or the own full
  // JID text counts as own.
  if (from.resource[0] == '\0') return false;
  return std::strncmp(from.resource, room.szNick, JID_PART_LEN) == 0 || OwnFullJidText() == from.resource;
}

// The occupant of that nickname, or null.
TRoomParticipant* RoomsOccupantByNick(const TRoomRecord& room, const char* nick) {
  for (TRoomParticipant* p : room.participants) {
    if (std::strncmp(p->szNick, nick, sizeof p->szNick) == 0) return p;
  }
  return nullptr;
}


// The member list's entry of that bare JID, or its end.
std::vector<TRoomMemberItem*>::iterator RoomsFindMember(TRoomRecord* room, const TJidRecord& jid) {
  // The result points into a vector: adding or erasing a member invalidates it, and the caller
  // must look the member up again.
  auto it = room->members.begin();
  while (it != room->members.end() && !IsSameBareJid((*it)->jid, jid)) ++it;
  return it;
}

// Announces one member entry. The item is copied into the record, so callers raise a deletion
// first and free the entry afterwards.
void RoomsRaiseRoster(uint32_t id, TRoomRecord* room, const TRoomMemberItem& item) {
  auto info = std::make_unique<TRoomRosterInfo>();  // value-initialised: all zero
  info->hRoom = reinterpret_cast<uint64_t>(room);
  std::memcpy(info->szRoomId, room->roomJid.node, sizeof info->szRoomId);
  std::memcpy(info->szService, room->roomJid.domain, sizeof info->szService);
  info->dwCount = 1;
  info->items[0] = item;
  // Only the head and the single item are sent, not the whole record. The length has to agree with
  // dwCount, which is 1.
  RoomsNotify(id, info.get(), kRoomRosterHeadLen + sizeof(TRoomMemberItem));
}

// The sender is an occupant of the room whose affiliation is owner or admin
// (found by the nickname of `from`).
bool RoomsFromOwnerOrAdmin(const TRoomRecord& room, const TJidRecord& from) {
  // The affiliation comes from the participant list this client keeps, not from anything the
  // stanza claims. A nickname without an entry there has no rights.
  const TRoomParticipant* p = RoomsOccupantByNick(room, from.resource);
  return p != nullptr && (p->nAffiliation == ROOM_AFFILIATION_OWNER || p->nAffiliation == ROOM_AFFILIATION_ADMIN);
}

// Another resource of the own bare JID.
bool RoomsFromOwnOtherResource(XmppTask* task, const XmlElement* stanza) {
  // With the own JID a@x/pc, a stanza from a@x/phone passes. One from a@x/pc, from plain a@x or
  // from b@x/phone does not.
  if (!stanza->HasAttr(QN_FROM)) return false;
  const Jid from(stanza->Attr(QN_FROM));
  if (!from.IsValid() || from.resource().empty()) return false;
  const Jid own = OwnJid(task);
  return from.BareJid() == own.BareJid() && from.resource() != own.resource();
}

// Compares node and domain only, byte by byte, so letter case counts. Resources play no part in
// telling rooms apart.
bool RoomsSamePair(const char* room_id, const char* service, const char* other_id, const char* other_service) {
  return std::strncmp(room_id, other_id, JID_PART_LEN) == 0 && std::strncmp(service, other_service, JID_PART_LEN) == 0;
}

// Returns a pointer into the list itself, so use it before anything is added to or erased from
// m_vPersistentRooms.
TPersistentRoom* RoomsFindSaved(const char* room_id, const char* service) {
  for (TPersistentRoom& saved : g_cJingleData.m_vPersistentRooms) {
    if (RoomsSamePair(saved.szRoomId, saved.szService, room_id, service)) return &saved;
  }
  return nullptr;
}

// The decline texts' reason codes.
uint32_t RoomsDeclineReason(const std::string& text) {
  // The texts must match exactly; any other wording, or none, gives 0.
  if (text == "persistent chatroom count limited") return 1;
  if (text == "temp chatroom count limited") return 2;
  if (text == "weibo declined") return 3;
  return 0;
}

// The stanza's delay stamp in seconds (the newer form first); 0 when none.
uint32_t RoomsDelayTime(const XmlElement* delay) {
  if (delay == nullptr) return 0;
  return ParseDelayStamp(delay->Attr(RoomsAttr("stamp")).c_str());
}

// The room name of an invitation's reason (Base64 from `begin` on).
void RoomsInviteName(const std::string& encoded, char* name) {
  std::memset(name, 0, ROOM_NAME_LEN);
  // One byte longer than the capacity passed to the decoder and zero-filled, so the text is
  // terminated even when the decoder fills all ROOM_NAME_LEN bytes.
  uint8_t decoded[ROOM_NAME_LEN + 1] = {};
  uint32_t size = ROOM_NAME_LEN;
  if (LibJingleEx::DecodeBase64(decoded, &size, encoded.c_str()) != 0) return;
  // At most ROOM_NAME_LEN - 1 bytes are used, which leaves the last zero of `name` in place as its
  // terminator. If the decoding fails, the name stays empty.
  const size_t len = strnlen(reinterpret_cast<const char*>(decoded), ROOM_NAME_LEN - 1);
  const char* text = reinterpret_cast<const char*>(decoded);
  bool non_ascii = false;
  for (size_t i = 0; i < len; ++i) non_ascii = non_ascii || (decoded[i] & 0x80) != 0;
  // Text that has bytes above 127 and is valid UTF-8 is taken over unchanged. Everything else,
  // plain ASCII included, goes through the conversion below.
  if (non_ascii && IsUtf8Text(text, len)) {
    std::memcpy(name, text, len);
    return;
  }
  const std::string plain(text, len);
  ToSafeUtf8(plain.c_str(), name, ROOM_NAME_LEN);
}

}  // namespace xmppmsgrooms

using namespace xmppmsgrooms;

// ---------------------------------------------------------------- invitations

void XmppMsgTask::HandleRoomInvitation(const XmlElement* stanza, const XmlElement* invite,
                                       const XmlElement* conference, const XmlElement* delay) {
  // An invitation's stamp never puts the room's time past now.
  uint64_t t = delay != nullptr ? RoomsDelayTime(delay) : 0;
  // The time becomes the new room's dwLastMsgTime, and HandleRoomMessage drops delayed messages
  // older than that. A stamp in the future would hide real history: with now at 900, a stamp of
  // 1000 is stored as 900. Without a delay the time is 0.
  const uint64_t now = g_cJingleData.GetServerTime();
  if (t > now) t = now;
  if (conference == nullptr) return;
  TJidRecord sender = {};
  if (!RoomsParseJid(stanza->Attr(QN_FROM), &sender) || sender.node[0] == '\0') {
    XmppLog(XLOG_XMPP, 254, "[XmppMsgTask] invitation without a sender, ignored\n");
    return;
  }
  TJidRecord room_jid = {};
  if (!RoomsParseJid(conference->Attr(RoomsAttr("jid")), &room_jid) || room_jid.node[0] == '\0') {
    XmppLog(XLOG_XMPP, 254, "[XmppMsgTask] invitation from [%s] names no room, ignored\n",
            stanza->Attr(QN_FROM).c_str());
    return;
  }
  // The room relays an invitation naming the inviter; anyone else sending
  // one invites in his own name.
  TJidRecord inviter = sender;
  // An invitation counts as relayed only when its sender is the bare JID of the very room it
  // names. An occupant's JID has a resource and does not qualify.
  const bool mediated =
      sender.resource[0] == '\0' && RoomsSamePair(sender.node, sender.domain, room_jid.node, room_jid.domain);
  if (mediated) {
    // If the invite element has no usable sender, the parse leaves `inviter` empty. It does not
    // fall back to the room's JID.
    RoomsParseJid(invite->Attr(QN_FROM), &inviter);
    // A room that hides real JIDs names the inviter by his occupant JID: his
    // nickname, which in this system is his full JID.
    TJidRecord nick_jid = {};
    // For example, with the room r@conf, the inviter r@conf/bob@x/pc has the resource "bob@x/pc",
    // which parses to the JID of bob. If the nickname is not a JID with a node, the occupant JID
    // is kept.
    if (inviter.resource[0] != '\0' &&
        RoomsSamePair(inviter.node, inviter.domain, room_jid.node, room_jid.domain) &&
        RoomsParseJid(inviter.resource, &nick_jid) && nick_jid.node[0] != '\0') {
      inviter = nick_jid;
    }
  }
  uint32_t persistent = 0;
  uint32_t kind = 0;
  char name[ROOM_NAME_LEN] = {};
  const XmlElement* reason = invite->FirstElement();
  if (reason != nullptr && reason->Name() == QName(NS_MUC_USER, "reason")) {
    // The reason text is the marker, a digit for persistent, a digit for the kind, then the name
    // in Base64. After the marker, "10" plus a name means persistent 1 and kind 0. A text that
    // ends after the first digit leaves the kind 0 and the name empty; each length is tested
    // before its position is read.
    const std::string text = reason->BodyText();
    if (text.size() >= INVITE_REASON_MARKER_LEN + 1 &&
        text.compare(0, INVITE_REASON_MARKER_LEN, INVITE_REASON_MARKER) == 0) {
      persistent = text[INVITE_REASON_MARKER_LEN] == '1' ? 1 : 0;
      if (text.size() > INVITE_REASON_MARKER_LEN + 1) kind = text[INVITE_REASON_MARKER_LEN + 1] == '1' ? 1 : 0;
      if (text.size() > INVITE_REASON_MARKER_LEN + 2) RoomsInviteName(text.substr(INVITE_REASON_MARKER_LEN + 2), name);
    }
  }
  // A persistent room already on the saved list needs no invitation, so neither a record nor a
  // notification is made. Temporary rooms skip this test.
  if (persistent != 0 && RoomsFindSaved(room_jid.node, room_jid.domain) != nullptr) {
    XmppLog(XLOG_XMPP, 254, "[XmppMsgTask::HandleStanza]: have this persistent room. \n");
    return;
  }
  const uint32_t headline = stanza->Attr(QN_TYPE) == STR_HEADLINE ? 1 : 0;
  // The room can be created and announced only once the saved rooms are loaded and the client is
  // ready. Until then the invitation goes to the held list further down.
  if (g_cJingleData.m_bPersistentRoomsLoaded != 0 && g_cJingleData.IsReady()) {
    TRoomRecord* room = g_cJingleData.FindRoomByJid(room_jid.node, room_jid.domain);
    if (room == nullptr) {
      if (RoomsInvitedCount() >= kRoomsMaxInvitedRooms) {
        XmppLog(XLOG_XMPP, 254, "[XmppMsgTask] invitation to [%s@%s] dropped: %zu invitations open\n",
                room_jid.node, room_jid.domain, kRoomsMaxInvitedRooms);
        return;
      }
      // The record belongs to m_Rooms once it is pushed. Until its state changes, RoomsFindLive
      // hides it from messages, subjects and room commands.
      room = new TRoomRecord();
      room->dwState = ROOM_STATE_ON_INVITING;
      std::memcpy(room->roomJid.node, room_jid.node, sizeof room->roomJid.node);
      std::memcpy(room->roomJid.domain, room_jid.domain, sizeof room->roomJid.domain);
      room->dwLastMsgTime = t;
      room->bPersistent = persistent;
      room->dwKind = kind;
      std::memcpy(room->szRoomName, name, sizeof room->szRoomName);
      room->bHeadlineInvite = headline;
      g_cJingleData.m_Rooms.push_back(room);
    }
    // A room the client is already in or entering ignores further invitations.
    if (room->dwState != ROOM_STATE_ON_INVITING) return;
    // Name, kind and persistence come from the room record, so a repeated invitation is announced
    // again with the values of the first one. Only the inviter is taken from the present stanza.
    TRoomInviteInfo info = {};
    info.hRoom = reinterpret_cast<uint64_t>(room);
    info.inviter = inviter;
    info.bPersistent = room->bPersistent;
    info.dwType = room->dwKind;
    std::memcpy(info.szName, room->szRoomName, sizeof info.szName);
    std::memcpy(info.szRoomId, room->roomJid.node, sizeof info.szRoomId);
    std::memcpy(info.szService, room->roomJid.domain, sizeof info.szService);
    RoomsNotify(ON_ROOM_INVITED, &info, sizeof info);
    return;
  }
  auto& held_list = g_cJingleAppLists.heldInvitations;
  // One held entry per room: the first invitation wins, whoever sends the next one.
  for (const THeldInvitation* known : held_list) {
    if (RoomsSamePair(known->szRoomId, known->szService, room_jid.node, room_jid.domain)) {
      XmppLog(XLOG_XMPP, 254, "[XmppMsgTask] invitation to [%s@%s] already held, dropped\n", room_jid.node,
              room_jid.domain);
      return;
    }
  }
  if (held_list.size() >= kRoomsMaxHeldInvitations) {
    XmppLog(XLOG_XMPP, 254, "[XmppMsgTask] invitation to [%s@%s] dropped: %zu invitations held\n", room_jid.node,
            room_jid.domain, kRoomsMaxHeldInvitations);
    return;
  }
  auto* held = new THeldInvitation();
  std::memset(held, 0, sizeof *held);
  // Only the bare JID is kept here, while the direct notification above passes the inviter with
  // his resource.
  held->inviter = RoomsBare(inviter);
  held->bPersistent = persistent;
  held->dwKind = kind;
  std::memcpy(held->szRoomName, name, sizeof held->szRoomName);
  std::memcpy(held->szRoomId, room_jid.node, sizeof held->szRoomId);
  std::memcpy(held->szService, room_jid.domain, sizeof held->szService);
  held->dwValue = headline;
  held->qwValue = t;
  g_cJingleAppLists.heldInvitations.push_back(held);
}

// ---------------------------------------------------------------- subject

void XmppMsgTask::HandleRoomSubject(const XmlElement* stanza, const XmlElement* subject, const XmlElement* delay) {
  TJidRecord from = {};
  if (!RoomsParseJid(stanza->Attr(QN_FROM), &from)) return;
  TRoomRecord* room = RoomsFindLive(from.node, from.domain);
  if (room == nullptr || room->dwKind != ROOM_KIND_CHAT) return;
  const std::string text = subject->BodyText();

  // Until bSubjectHandled is set, a subject is read as the room's list of departed members. This
  // branch does not set the flag, so another subject arriving before then frees the list and
  // builds it anew.
  if (room->bSubjectHandled == 0) {
    for (TJidRecord* gone : room->departed) delete gone;
    room->departed.clear();
    bool cut = false;
    // Words that do not parse as JIDs are skipped and do not count towards the bound. With 70
    // valid JIDs, 64 are kept, the other 6 are ignored, and one log line is written.
    ForEachSpaceSeparatedWord(text.c_str(), [room, &cut](const std::string& word) {
      TJidRecord jid = {};
      if (!RoomsParseJid(word, &jid)) return;
      if (room->departed.size() >= kRoomsMaxDeparted) {
        cut = true;
        return;
      }
      // Each entry is a heap copy owned by room->departed, so it has to be deleted before the list
      // is cleared.
      room->departed.push_back(new TJidRecord(jid));
    });
    if (cut) {
      XmppLog(XLOG_XMPP, 254, "[XmppMsgTask] subject of [%s@%s] names more than %zu JIDs, the rest ignored\n",
              room->roomJid.node, room->roomJid.domain, kRoomsMaxDeparted);
    }
    RoomsCopy(stanza->Attr(QN_ID), room->szSubjectId, sizeof room->szSubjectId);
    CXmppApp* worker = RoomsWorker(this);
    if (worker == nullptr) return;
    // The check names the room by id and service and not by pointer, so nothing in it dangles if
    // the room is gone when the delay ends. It also has its own copy of the subject id, which a
    // later subject does not change.
    auto* check = new SubjectDelayMsg();
    std::memcpy(check->szRoomId, room->roomJid.node, sizeof check->szRoomId);
    std::memcpy(check->szService, room->roomJid.domain, sizeof check->szService);
    std::memcpy(check->abyReserved, room->szSubjectId, sizeof check->abyReserved);
    worker->PostDelayed(kRoomsSubjectCheckDelayMs, worker, XMPP_MSG_ROOM_SUBJECT_CHECK, check);
    return;
  }
  // Departures are history once delayed: they change no member.
  if (delay != nullptr) return;

  // An empty subject closes the departures collected so far; it is what an owner's client sends
  // below after revoking a member. Listed members who are not in the room lose their entry, those
  // who are present keep it, and the list is emptied in both cases.
  if (text.empty()) {
    for (TJidRecord* gone : room->departed) {
      if (RoomHasOccupant(*room, *gone)) continue;
      auto it = RoomsFindMember(room, *gone);
      if (it == room->members.end()) continue;
      delete *it;
      room->members.erase(it);
    }
    for (TJidRecord* gone : room->departed) delete gone;
    room->departed.clear();
    return;
  }

  // From here on a non-empty subject announces that its own sender departs. The member is read
  // from the sender's nickname; the words of the subject are not used.
  TJidRecord member = {};
  if (!RoomsParseJid(from.resource, &member)) return;
  // If the room has given the occupant's real JID, it must agree with the nickname. An occupant
  // known as eve@x who uses the nickname bob@x/pc cannot remove bob.
  const TRoomParticipant* occupant = RoomsOccupantByNick(*room, from.resource);
  if (occupant != nullptr && occupant->jid.node[0] != '\0' && !IsSameBareJid(occupant->jid, member)) {
    XmppLog(XLOG_XMPP, 254, "[XmppMsgTask] departure of [%s] announced by another occupant, ignored\n",
            from.resource);
    return;
  }
  const TJidRecord self = g_cJingleData.GetSelfJid();
  if (IsSameBareJid(member, self)) {
    // The same resource means this is the echo of this client's own announcement, which calls for
    // nothing.
    if (std::strncmp(member.resource, self.resource, JID_PART_LEN) == 0) return;
    // A nickname alone proves nothing: only the room's word for the
    // occupant's real JID.
    if (occupant == nullptr || occupant->jid.node[0] == '\0') {
      XmppLog(XLOG_XMPP, 254, "[XmppMsgTask] departure of own [%s] without its real JID, ignored\n",
              from.resource);
      return;
    }
    // The account left through another of its resources, so this client leaves the room as well.
    // The flag is set before the leave text goes out, and the member list is not touched here.
    room->bLeftByOtherResource = 1;
    RoomsSendRaw(this, RoomRawLeaveText(room->roomJid.node, room->roomJid.domain));
    return;
  }
  // Still in the room through another occupant: no departure.
  if (RoomHasOccupant(*room, member, occupant)) {
    XmppLog(XLOG_XMPP, 254, "[XmppMsgTask] departure of [%s] while still present, ignored\n", from.resource);
    return;
  }
  auto it = RoomsFindMember(room, member);
  // The entry is announced while it still exists, since the record is copied from it. It is freed
  // at the end of the method.
  if (RoomsHasCallback() && it != room->members.end()) {
    XmppLog(XLOG_XMPP, 254, "ON_ROOM_ROSTER_DELETED 3 bSelf:%d, node:%s  \n", (*it)->bSelf, (*it)->jid.node);
    RoomsRaiseRoster(ON_ROOM_ROSTER_DELETED, room, **it);
  }
  // An owner revokes the membership and then clears the subject, which takes the other clients
  // into the empty-subject branch above. A client that is not the owner only notes the departure,
  // once per bare JID.
  if (room->nAffiliation == ROOM_AFFILIATION_OWNER) {
    RoomsSendRaw(this, RoomRawRevokeText(room->roomJid.node, room->roomJid.domain, member));
    RoomsSendRaw(this, RoomRawClearSubjectText(room->roomJid.node, room->roomJid.domain));
  } else {
    bool listed = false;
    for (const TJidRecord* gone : room->departed) listed = listed || IsSameBareJid(*gone, member);
    if (!listed && room->departed.size() < kRoomsMaxDeparted) {
      room->departed.push_back(new TJidRecord(RoomsBare(member)));
    }
  }
  // Looked up again instead of reusing the earlier iterator, because the callback and the sends
  // have run in between.
  it = RoomsFindMember(room, member);
  if (it != room->members.end()) {
    delete *it;
    room->members.erase(it);
  }
}

// ---------------------------------------------------------------- room messages

void XmppMsgTask::HandleRoomMessage(const XmlElement* stanza, const TChatMessage& msg, const XmlElement* delay) {
  TJidRecord from = {};
  if (!RoomsParseJid(stanza->Attr(QN_FROM), &from)) return;
  TRoomRecord* room = RoomsFindLive(from.node, from.domain);
  if (room == nullptr) return;
  const std::string& id = stanza->Attr(QN_ID);
  // A longer id would be cut in its slot and could then match a different id with the same
  // beginning. With 32-byte slots, 31 characters pass and 32 do not. Such a message is still
  // handled, but takes no part in duplicate checks or acknowledgements.
  const bool id_fits = RoomsIdFits(id);
  if (!id_fits) {
    XmppLog(XLOG_XMPP, 254, "[XmppMsgTask] room message id of %zu characters from [%s] kept out of the rings\n",
            id.size(), stanza->Attr(QN_FROM).c_str());
  }
  // Noted for each message of a live room, before any filter, so the ring also holds ids of
  // messages that are buffered or dropped below.
  if (id_fits) AddMessageId(&room->ring, id.c_str());

  // The real JID known for the occupant is preferred. Without an occupant entry the nickname is
  // read as a JID, and if that fails the sender stays empty.
  TJidRecord sender = {};
  if (const TRoomParticipant* occupant = RoomsOccupantByNick(*room, from.resource)) {
    sender = occupant->jid;
  } else {
    RoomsParseJid(from.resource, &sender);
  }
  const uint32_t delayed = delay != nullptr ? 1 : 0;
  CXmppApp* worker = RoomsWorker(this);

  // Without the read history it is impossible to tell a replayed message from a new one, so the
  // message waits in the room. The same happens when there is no worker to ask.
  if (worker == nullptr || worker->m_bHistoryReceived == 0) {
    auto* held = new THeldBackMessage();
    held->sender = sender;
    held->dwValue = delayed;
    CopyXmppText(id.c_str(), held->szMessageId, sizeof held->szMessageId);
    held->msg = msg;
    // Room is made before the new message is added, so this method does not take the buffer past
    // 200.
    if (room->heldBack.size() >= kRoomsMaxHeldBack) {
      XmppLog(XLOG_XMPP, 254, "[XmppMsgTask] room [%s@%s] holds %zu messages, the oldest [%s] dropped\n",
              room->roomJid.node, room->roomJid.domain, kRoomsMaxHeldBack, room->heldBack.front()->szMessageId);
      delete room->heldBack.front();
      room->heldBack.erase(room->heldBack.begin());
    }
    room->heldBack.push_back(held);
    return;
  }

  TRoomTalks* talks = g_cJingleData.FindRoomMsgIds(room->roomJid.node, room->roomJid.domain);
  // Only delayed messages are compared with the saved ids, because a replay of room history
  // carries a delay. A live message goes on even if its id is already there.
  if (delayed != 0 && talks != nullptr && id_fits && FindMessageId(&talks->ring, id.c_str()) >= 0) {
    for (THeldBackMessage* held : room->heldBack) delete held;
    room->heldBack.clear();
    AddMessageId(&talks->ring, id.c_str());
    return;
  }
  // The id is saved before the time filter below, so a message dropped there as too old is still
  // remembered. The flag, the version and the posted command mark the history as changed and ask
  // for it to be saved.
  if (room->bPersistent != 0 && room->dwKind != ROOM_KIND_ENTERPRISE && id_fits) {
    talks = g_cJingleData.FindOrAddRoomMsgIds(room->roomJid.node, room->roomJid.domain);
    if (talks != nullptr) {
      AddMessageId(&talks->ring, id.c_str());
      worker->m_bRoomHistoryChanged = 1;
      ++g_cJingleData.m_dwChatRoomHistoryVersion;
      g_cJingleData.PostToJingleApp(EV_XMPP_JINGLE_SAVE_ROOMS_TALKS_CMD);
    }
  }
  const uint64_t t = delayed != 0 ? RoomsDelayTime(delay) : 0;
  // With the room's time at 500, a delayed message of 400 is dropped, while one of exactly 500
  // passes. A missing stamp counts as 0 and is dropped once the room has a time. A room without a
  // time drops history only if bDropHistory is set.
  if (delayed != 0) {
    if (room->dwLastMsgTime != 0 && room->dwLastMsgTime > t) return;
    if (room->dwLastMsgTime == 0 && room->bDropHistory != 0) return;
  }
  // Called ahead of this message's own notification, so whatever it hands over reaches the
  // application first.
  g_cJingleData.NotifyBufferedChatRoomMsgs(room, false);
  ++room->dwDelivered;

  // The room's time moves on with what it delivers, never back, and never
  // past now: only the room's own stamp (its history) gives a time of its
  // own, an occupant's stamp gives none.
  const uint64_t now = g_cJingleData.GetServerTime();
  const bool room_stamp =
      delayed != 0 && delay->Attr(RoomsAttr("from")) == RoomJidText(room->roomJid.node, room->roomJid.domain);
  // With now at 1000, a room stamp of 800 gives 800 and one of 1200 gives 1000. An occupant's
  // stamp of 800 and a live message both give 1000.
  const uint64_t msg_time = room_stamp && t < now ? t : now;
  if (msg_time > room->dwLastMsgTime) room->dwLastMsgTime = msg_time;
  // The saved entry has a time of its own that may differ from the room's, so it is compared and
  // raised separately.
  if (TPersistentRoom* saved = RoomsFindSaved(room->roomJid.node, room->roomJid.domain)) {
    if (msg_time > saved->dwLastMsgTime) saved->dwLastMsgTime = msg_time;
  }

  for (auto it = room->pendingMsgs.begin(); it != room->pendingMsgs.end(); ++it) {
    TPendingRoomMsg* pending = *it;
    // An empty id must not match a pending entry whose id is empty, and an oversized id must not
    // match by its beginning.
    if (id.empty() || std::strncmp(pending->szId, id.c_str(), sizeof pending->szId) != 0 || !id_fits) continue;
    // Only the room's echo of the own nickname acknowledges.
    if (!RoomsFromOwnNick(*room, from)) break;
    // Erasing invalidates the iterator, so each path from here ends in the break. The entry itself
    // is deleted only after its serial has been copied into the acknowledgement.
    room->pendingMsgs.erase(it);
    if (RoomsHasCallback()) {
      TRoomMessageAckInfo ack = {};
      ack.hRoom = reinterpret_cast<uint64_t>(room);
      ack.dwSerial = pending->dwSerial;
      ack.dwResult = 1;
      std::memcpy(ack.szRoomId, room->roomJid.node, sizeof ack.szRoomId);
      std::memcpy(ack.szService, room->roomJid.domain, sizeof ack.szService);
      RoomsNotify(ON_GROUPCHAT_ACK, &ack, kRoomMessageAckLen);
    }
    delete pending;
    break;
  }

  // The own echo gets here too: the application receives the acknowledgement first and then the
  // message itself.
  auto info = std::make_unique<TRoomMessageInfo>();
  std::memset(info.get(), 0, sizeof *info);
  info->hRoom = reinterpret_cast<uint64_t>(room);
  info->sender = sender;
  info->bDelayed = delayed;
  CopyXmppText(id.c_str(), info->szMessageId, sizeof info->szMessageId);
  info->msg = msg;
  std::memcpy(info->szRoomId, room->roomJid.node, sizeof info->szRoomId);
  std::memcpy(info->szService, room->roomJid.domain, sizeof info->szService);
  RoomsNotify(ON_GROUPCHAT_MESSAGE, info.get(), sizeof *info);
}

void XmppMsgTask::CheckRoomPictureEcho(const XmlElement* stanza) {
  CXmppApp* worker = RoomsWorker(this);
  if (worker == nullptr) return;
  // The empty id is ruled out first, because it would equal m_szLastPicStepId whenever no step is
  // under way and that field is empty.
  const std::string& id = stanza->Attr(QN_ID);
  if (id.empty() || !RoomsIdFits(id) ||
      std::strncmp(id.c_str(), worker->m_szLastPicStepId, sizeof worker->m_szLastPicStepId) != 0) {
    return;
  }
  TJidRecord from = {};
  if (!RoomsParseJid(stanza->Attr(QN_FROM), &from)) return;
  const TRoomRecord* room = RoomsFindLive(from.node, from.domain);
  if (room == nullptr) return;
  // Only the room's echo of the own step (the own nickname) moves it on.
  if (!RoomsFromOwnNick(*room, from)) return;
  worker->SendRoomPictureNextStep(id.c_str());
}

// ---------------------------------------------------------------- room commands

void XmppMsgTask::OnChangeRoomName(const TJidRecord& from, const XmlElement* item) {
  char room_id[JID_PART_LEN] = {};
  char service[JID_PART_LEN] = {};
  RoomsCopy(item->Attr(RoomsAttr("id")), room_id, sizeof room_id);
  RoomsCopy(item->Attr(RoomsAttr("service")), service, sizeof service);
  // The item names the room to rename, but the rights are checked on the stanza's sender. Both
  // must be the same room, or an owner of one room could rename another.
  TRoomRecord* room = RoomsFindLive(room_id, service);
  if (room == nullptr) return;
  // Only the room itself carries the rename, from an owner or an admin.
  if (!RoomsSamePair(room->roomJid.node, room->roomJid.domain, from.node, from.domain) ||
      !RoomsFromOwnerOrAdmin(*room, from)) {
    XmppLog(XLOG_XMPP, 254, "[XmppMsgTask] room rename from [%s] not by an owner or admin, ignored\n",
            from.resource);
    return;
  }
  // The new name is stored before the callback test, so the room record is right even when nobody
  // is notified.
  RoomsCopy(item->BodyText(), room->szRoomName, sizeof room->szRoomName);
  if (!RoomsHasCallback()) return;
  XmppLog(XLOG_XMPP, 254, "[xmppMsgTask::OnChangeRoomName] szRoomName[%s] !\n", room->szRoomName);
  TRoomNameInfo info = {};
  info.hRoom = reinterpret_cast<uint64_t>(room);
  std::memcpy(info.szName, room->szRoomName, sizeof info.szName);
  std::memcpy(info.szRoomId, room->roomJid.node, sizeof info.szRoomId);
  std::memcpy(info.szService, room->roomJid.domain, sizeof info.szService);
  RoomsNotify(ON_ROOM_CONFIG, &info, sizeof info);
}

void XmppMsgTask::HandleRoomCommand(const XmlElement* stanza, bool delayed) {
  const XmlElement* command = stanza->FirstElement();
  if (command == nullptr) return;
  const XmlElement* item = command->FirstElement();
  // Commands replayed with a delay are ignored: repeating an old add or delete would undo later
  // changes to the member list.
  if (item == nullptr || delayed) return;
  const std::string& name = command->Attr(QN_TYPE);
  TJidRecord from = {};
  if (!RoomsParseJid(stanza->Attr(QN_FROM), &from)) return;
  if (name == "change room name") {
    OnChangeRoomName(from, item);
    return;
  }
  const bool add = name == "chatroom add member";
  if (!add && name != "chatroom delete member") return;
  // Here the room is the one that sent the stanza, unlike the rename, where the item names it.
  TRoomRecord* room = RoomsFindLive(from.node, from.domain);
  if (room == nullptr) return;
  if (!RoomsFromOwnerOrAdmin(*room, from)) {
    XmppLog(XLOG_XMPP, 254, "[XmppMsgTask] [%s] from [%s] not by an owner or admin, ignored\n", name.c_str(),
            from.resource);
    return;
  }
  TJidRecord member = {};
  if (!RoomsParseJid(item->Attr(RoomsAttr("jid")), &member) || member.node[0] == '\0') return;
  // Members are listed by bare JID, so a resource in the command is cut off before the search and
  // before storing.
  member = RoomsBare(member);
  auto it = RoomsFindMember(room, member);
  if (add) {
    // Adding a member who is already listed changes nothing, not even the affiliation, and raises
    // no notification.
    if (it != room->members.end()) return;
    auto* entry = new TRoomMemberItem();
    entry->jid = member;
    entry->nAffiliation = GetAffiliationType(item->Attr(RoomsAttr("affiliation")).c_str());
    entry->bSelf = 0;
    // The list owns the entry from here on. Since it holds pointers, `entry` stays usable for the
    // notifications below even if the vector grows.
    room->members.push_back(entry);
    if (!RoomsHasCallback()) return;
    // The roster notification is left out for someone who is already an occupant. The member
    // notification that follows is raised in both cases.
    if (!RoomHasOccupant(*room, member)) RoomsRaiseRoster(ON_ROOM_ROSTER_ADDED, room, *entry);
    TRoomMemberAddInfo info = {};
    info.hRoom = reinterpret_cast<uint64_t>(room);
    info.member = member;
    std::memcpy(info.szRoomId, room->roomJid.node, sizeof info.szRoomId);
    std::memcpy(info.szService, room->roomJid.domain, sizeof info.szService);
    RoomsNotify(ON_CHATROOM_MEMBER_ADD, &info, sizeof info);
    return;
  }
  if (it == room->members.end()) return;
  if (RoomsHasCallback()) {
    XmppLog(XLOG_XMPP, 254, "ON_ROOM_ROSTER_DELETED 2 bSelf:%d, node:%s  \n", (*it)->bSelf, (*it)->jid.node);
    RoomsRaiseRoster(ON_ROOM_ROSTER_DELETED, room, **it);
  }
  delete *it;
  room->members.erase(it);
}

// ---------------------------------------------------------------- inner commands

void XmppMsgTask::OnAddPersistentRoom(CXmppApp* worker, const XmlElement* item) {
  XmppLog(XLOG_XMPP, 254, "[OnAddPersistentRoom] \n");
  TPersistentRoom entry;
  RoomsCopy(item->Attr(RoomsAttr("id")), entry.szRoomId, sizeof entry.szRoomId);
  RoomsCopy(item->Attr(RoomsAttr("service")), entry.szService, sizeof entry.szService);
  // A room needs both parts of its JID; with either one missing nothing is saved and no query is
  // sent.
  if (entry.szRoomId[0] == '\0' || entry.szService[0] == '\0') return;
  if (RoomsFindSaved(entry.szRoomId, entry.szService) != nullptr) {
    XmppLog(XLOG_XMPP, 254, "[OnAddPersistentRoom] exist room_id[%s]service[%s]\n", entry.szRoomId,
            entry.szService);
    return;
  }
  // The room is saved before the server has answered the query, and nothing here takes it back if
  // the query fails.
  g_cJingleData.m_vPersistentRooms.push_back(entry);
  const std::string to = SafeUtf8Text(RoomJidText(entry.szRoomId, entry.szService));
  char id[MAX_RAND_ID_LENGTH] = {};
  GenerateRandomId(id, sizeof id, "green");
  XmlElement iq(QN_IQ);
  iq.SetAttr(QN_TYPE, STR_GET);
  iq.SetAttr(QN_ID, id);
  iq.SetAttr(QN_TO, to);
  iq.AddElement(new XmlElement(QName(NS_DISCO_INFO, "query")));
  // The discovery task takes the answer of a pending query only.
  if (worker != nullptr) {
    // The id and the JID are recorded before the stanza is sent, so the answer cannot arrive ahead
    // of its entry.
    TPersistentRoomQuery query;
    CopyXmppText(id, query.szId, sizeof query.szId);
    CopyXmppText(to.c_str(), query.szJid, sizeof query.szJid);
    worker->m_vQueryPersistentRoomIds.push_back(query);
  }
  SendTaskStanza(this, &iq);
}

void XmppMsgTask::HandleInnerCommand(const XmlElement* stanza) {
  const XmlElement* command = stanza->FirstElement();
  if (command == nullptr) return;
  const XmlElement* item = command->FirstElement();
  if (item == nullptr) return;
  const std::string& name = command->Attr(QN_TYPE);
  // A decline may come from any JID with a node. The two persistent-room commands further down are
  // accepted only from another resource of the own account.
  if (name == "notify inviter decline") {
    TJidRecord decliner = {};
    if (!RoomsParseJid(stanza->Attr(QN_FROM), &decliner) || decliner.node[0] == '\0') return;
    TDeclineNotice notice = {};
    RoomsCopy(item->Attr(RoomsAttr("id")), notice.szRoomId, sizeof notice.szRoomId);
    RoomsCopy(item->Attr(RoomsAttr("service")), notice.szService, sizeof notice.szService);
    RoomsCopy(item->Attr(RoomsAttr("name")), notice.szName, sizeof notice.szName);
    notice.dwReason = RoomsDeclineReason(item->Attr(RoomsAttr("reason")));
    notice.decliner = decliner;
    // The application hears of the decline whether or not the room is known. The lookups below
    // only decide about the revocation.
    RoomsNotify(ON_DECLINE, &notice, sizeof notice);
    // Only the decliner's own membership is revoked.
    if (TRoomRecord* room = RoomsFindLive(notice.szRoomId, notice.szService)) {
      SendRevokeMembership(room, &decliner, GetClient());
      return;
    }
    CXmppApp* worker = RoomsWorker(this);
    // The room is not live at this point. A room still at the invitation stage, or one only on the
    // saved list, gets a record that waits in the worker.
    if (worker == nullptr) return;
    // A revocation waits only for a room this client knows.
    if (g_cJingleData.FindRoomByJid(notice.szRoomId, notice.szService) == nullptr &&
        RoomsFindSaved(notice.szRoomId, notice.szService) == nullptr) {
      XmppLog(XLOG_XMPP, 254, "[XmppMsgTask] decline for unknown room [%s@%s], no revocation kept\n",
              notice.szRoomId, notice.szService);
      return;
    }
    TDeclineRecord record;
    std::memcpy(record.szRoomId, notice.szRoomId, sizeof record.szRoomId);
    std::memcpy(record.szService, notice.szService, sizeof record.szService);
    record.decliner = RoomsBare(decliner);
    // One record per room and decliner, compared by bare JID, so repeated declines do not fill the
    // list.
    for (const TDeclineRecord& known : worker->m_vDeclineRecords) {
      if (RoomsSamePair(known.szRoomId, known.szService, record.szRoomId, record.szService) &&
          IsSameBareJid(known.decliner, record.decliner)) {
        return;
      }
    }
    // When 64 revocations are waiting, the new one is dropped and the older ones stay.
    if (worker->m_vDeclineRecords.size() >= kRoomsMaxDeclineRecords) {
      XmppLog(XLOG_XMPP, 254, "[XmppMsgTask] %zu revocations waiting, decline for [%s@%s] not kept\n",
              kRoomsMaxDeclineRecords, record.szRoomId, record.szService);
      return;
    }
    worker->m_vDeclineRecords.push_back(record);
    return;
  }
  const bool add = name == "add persistent room";
  if (!add && name != "delete persistent room") return;
  if (!RoomsFromOwnOtherResource(this, stanza)) {
    XmppLog(XLOG_XMPP, 254, "[XmppMsgTask] [%s] from [%s], not the own account's other resource, ignored\n",
            name.c_str(), stanza->Attr(QN_FROM).c_str());
    return;
  }
  if (add) {
    OnAddPersistentRoom(RoomsWorker(this), item);
    return;
  }
  char room_id[JID_PART_LEN] = {};
  char service[JID_PART_LEN] = {};
  RoomsCopy(item->Attr(RoomsAttr("id")), room_id, sizeof room_id);
  RoomsCopy(item->Attr(RoomsAttr("service")), service, sizeof service);
  auto& saved = g_cJingleData.m_vPersistentRooms;
  for (auto it = saved.begin(); it != saved.end(); ++it) {
    if (RoomsSamePair(it->szRoomId, it->szService, room_id, service)) {
      // Erasing invalidates the iterator, so the loop has to stop at once. A room that is not on
      // the list is passed over silently.
      saved.erase(it);
      break;
    }
  }
}

}  // namespace buzz
