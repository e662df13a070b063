// The chat-room task: every presence a room sends. The results of entering
// a room (the own presence, a new room's creation, errors), the other
// participants' joins, changes and departures, destruction, removals,
// changes of the own affiliation and the enterprise room's members. Runs on
// the worker thread under the data lock.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "fileshare/innerTypes.h"
#include "talk/libjingle/chatBody.h"
#include "talk/libjingle/clientTexts.h"
#include "talk/libjingle/jingleData.h"
#include "talk/libjingle/jingleEvents.h"
#include "talk/libjingle/jingleMsgs.h"
#include "talk/libjingle/utilsFunc.h"
#include "talk/xmpp/xmppApp.h"
#include "talk/xmpp/xmppApp_rooms.h"
#include "task/status.h"
#include "task/xmppchatroomtask_util.h"
#include "task/xmpproomtasks.h"
#include "task/xmpptasks.h"
#include "xmppengine/constants.h"
#include "xmppengine/xmlelement.h"

namespace buzz {

namespace {

constexpr const char* kPrsNsCaps = "http://jabber.org/protocol/caps";
// Used by PostMembersQuery, which asks for the member list this long after an own presence when
// the room's subject has not been handled yet.
constexpr int kPrsMembersDelayMs = 1500;
// Size of the status buffer including its terminator, since sizeof of the buffer is what
// CopyXmppText receives as its limit.
constexpr size_t kPrsStatusLen = 256;
// Checked when the entry into a saved room fails: at 33 saved rooms the first unavailable one is
// dropped, at 32 the list is left as it is.
constexpr size_t kPrsMaxSavedRooms = 32;
// The status room another member is creating is locked until its creator
// has configured it, and answers an entry with item-not-found meanwhile:
// the entry is tried again this long after, at most this many times.
constexpr int kPrsEnterpriseEntryRetryMs = 1000;
// Counted from 0, the refusals 1 to 30 each lead to a new try, about half a minute in all. Refusal
// 31 is no longer below the limit and falls through to the ordinary failure, reported with result
// -1.
constexpr uint32_t kPrsEnterpriseEntryRetries = 30;

// The two x elements differ by namespace alone, and the difference steers the whole task: this one
// carries items and status codes, the plain muc one is taken as the echo in an error reply.
const QName kPrsQnX(NS_MUC_USER, "x");
const QName kPrsQnMucX(NS_MUC, "x");
const QName kPrsQnItem(NS_MUC_USER, "item");
const QName kPrsQnDestroy(NS_MUC_USER, "destroy");
const QName kPrsQnStatus(NS_MUC_USER, "status");
const QName kPrsQnCaps(kPrsNsCaps, "c");
const QName kPrsQnCode("", "code");
const QName kPrsQnJid("", "jid");
const QName kPrsQnAffiliation("", "affiliation");
const QName kPrsQnNode("", "node");
const QName kPrsQnVer("", "ver");
const QName kPrsQnExt("", "ext");

// What one room presence says.
struct PrsReading {
  // Kept apart from the text so that an empty status element differs from a missing one: without
  // the element the notifications get a null pointer, with it they get the text, even if that is
  // empty.
  bool has_status = false;
  char status[kPrsStatusLen] = {};
  bool has_show = false;
  int32_t show = 0;
  // These three point into the stanza and own nothing. They hold as long as the stanza does, which
  // outlives the handler because both stay within one Handle_presence call.
  const XmlElement* user_x = nullptr;  // muc#user
  const XmlElement* item = nullptr;    // its last item
  const XmlElement* destroy = nullptr;
  bool self = false;     // 110
  bool created = false;  // 201
  bool kicked = false;   // 307
  bool affiliation_removed = false;  // 321
  bool muc_x = false;    // the plain muc echo of an error reply
  // Separate from any_caps because the feature flags are read from this client's node alone. A
  // participant with another program's caps has all flags at 0 but still does not count as one
  // without caps.
  bool caps = false;     // a caps element of this client's node
  bool any_caps = false; // any caps element
  std::string ver;
  uint32_t share_v1 = 0, audio = 0, video = 0, call = 0, share_v2 = 0, utf8 = 0;
  bool registration_required = false;  // error 407
  bool item_not_found = false;         // error 404
  bool unavailable = false;
  // PrsRead fills this last, from show and unavailable together. Code that reports a departure
  // passes 0 itself instead of this value.
  uint32_t presence = 0;  // the presence code
};

// Walks the children once and records what is there without deciding anything. The flags are set
// but not cleared here, so the reading passed in must be a fresh one.
void PrsRead(const XmlElement* stanza, PrsReading* r) {
  r->unavailable = stanza->Attr(QN_TYPE) == STR_UNAVAILABLE;
  for (const XmlElement* child = stanza->FirstElement(); child != nullptr; child = child->NextElement()) {
    const QName& name = child->Name();
    if (name == QN_STATUS) {
      r->has_status = true;
      CopyXmppText(child->BodyText().c_str(), r->status, sizeof r->status);
    } else if (name == QN_SHOW) {
      r->has_show = true;
      r->show = GetPresenceType(child->BodyText().c_str());
    } else if (name == kPrsQnX) {
      r->user_x = child;
      for (const XmlElement* e = child->FirstElement(); e != nullptr; e = e->NextElement()) {
        if (e->Name() == kPrsQnItem) {
          // A later item replaces an earlier one, so the affiliation and the real JID used below
          // come from the last item of the element.
          r->item = e;
        } else if (e->Name() == kPrsQnDestroy) {
          r->destroy = e;
        } else if (e->Name() == kPrsQnStatus) {
          const std::string& code = e->Attr(kPrsQnCode);
          // Independent tests, because one presence may carry several codes: entering a room that
          // did not exist yet brings both 110 and 201, and a removal can bring 110 together with
          // 307 or 321.
          if (code == "110") r->self = true;
          if (code == "201") r->created = true;
          if (code == "307") r->kicked = true;
          if (code == "321") r->affiliation_removed = true;
        }
      }
    } else if (name == kPrsQnMucX) {
      r->muc_x = true;
    } else if (name == kPrsQnCaps) {
      r->any_caps = true;
      // The ext words have an agreed meaning for this client's node alone. For another node the
      // flags and the version keep their defaults of 0 and empty.
      if (child->Attr(kPrsQnNode) == CLIENT_CAPS_NODE) {
        r->caps = true;
        r->ver = child->Attr(kPrsQnVer);
        const std::string& ext = child->Attr(kPrsQnExt);
        // The flags are stored as 0 or 1 since they are later copied into the participant's
        // numeric fields. An ext of "audio video" gives audio 1 and video 1 and leaves the other
        // four at 0.
        r->share_v1 = ContainsWord(ext.c_str(), "share-v1") ? 1 : 0;
        r->audio = ContainsWord(ext.c_str(), "audio") ? 1 : 0;
        r->video = ContainsWord(ext.c_str(), "video") ? 1 : 0;
        r->call = ContainsWord(ext.c_str(), "call") ? 1 : 0;
        r->share_v2 = ContainsWord(ext.c_str(), "share-v2") ? 1 : 0;
        r->utf8 = ContainsWord(ext.c_str(), "utf8") ? 1 : 0;
      }
    } else if (name == QN_ERROR) {
      // Two codes change the handling: 407 makes ErrorReply give up a further saved room, 404 lets
      // the entry into the enterprise room be tried again. Other codes are handled like an error
      // without a code.
      const int32_t code = StanzaErrorCode(child);
      if (code == 407) r->registration_required = true;
      if (code == 404) r->item_not_found = true;
    }
  }
  // An explicit show decides, whatever the type. Without one the type does: an unavailable
  // presence gives 0, a plain presence PRESENCE_ONLINE.
  if (r->has_show) {
    r->presence = static_cast<uint32_t>(r->show);
  } else {
    r->presence = r->unavailable ? 0 : static_cast<uint32_t>(PRESENCE_ONLINE);
  }
}

// Turns a fixed-size JID field into a string. A part may fill all JID_PART_LEN bytes without a
// terminator, so the copy is one byte longer and zeroed first. The argument must have JID_PART_LEN
// readable bytes.
std::string PrsText(const char* field) {
  char copy[JID_PART_LEN + 1] = {};
  std::memcpy(copy, field, JID_PART_LEN);
  return copy;
}

// Fills the whole field with zeros first, so a short text leaves no old bytes behind and the last
// byte stays a terminator. Text beyond size - 1 is cut, a null source gives an empty field, and
// size must not be 0.
void PrsCopy(char* dest, size_t size, const char* source) {
  std::memset(dest, 0, size);
  if (source != nullptr) std::strncpy(dest, source, size - 1);
}

bool PrsHasCallback() { return g_pfnOnMessage != nullptr; }

// Returns the first match or null. The pointer belongs to the room and ends with the entry, which
// ParticipantLeft deletes.
TRoomParticipant* PrsFindEntry(TRoomRecord* room, const TJidRecord& jid) {
  for (TRoomParticipant* p : room->participants) {
    if (IsSameJid(p->jid, jid)) return p;
  }
  return nullptr;
}

// Demands the self mark as well as the JID, so an entry that was added as an ordinary participant
// is not mistaken for the own one.
TRoomParticipant* PrsFindOwnEntry(TRoomRecord* room, const TJidRecord& own) {
  for (TRoomParticipant* p : room->participants) {
    if (p->bSelf != 0 && IsSameJid(p->jid, own)) return p;
  }
  return nullptr;
}

// Goes on after the first match, unlike PrsFindEntry, so that no entry with this JID keeps an old
// presence that would count in the best presence reported next.
void PrsSetPresenceOf(TRoomRecord* room, const TJidRecord& jid, uint32_t presence) {
  for (TRoomParticipant* p : room->participants) {
    if (IsSameJid(p->jid, jid)) p->dwPresence = presence;
  }
}

// ON_PARTICIPANT_PRESENCE with the user's best presence in the room.
void PrsNotifyParticipant(TRoomRecord* room, const TJidRecord& jid, uint32_t presence, const char* status,
                          uint32_t affiliation, uint32_t self, int32_t kind) {
  if (!PrsHasCallback()) return;
  // The best presence is computed here, at the time of the call. Callers therefore update the
  // participant entries first, or the event would still count the old presence.
  RoomTaskNotifyParticipant(room, jid, presence, status, affiliation, self, kind, RoomTaskBestPresence(room, jid));
}

// Tells how accepting an invitation ended: 1 when the room was entered, 0 when it was gone. The
// length passed is the event's own constant, not the size of the structure.
void PrsNotifyAcceptResult(const TRoomRecord* room, int32_t result) {
  TRoomResultInfo info;
  std::memset(&info, 0, sizeof info);
  info.hRoom = reinterpret_cast<uint64_t>(room);
  info.nResult = result;
  g_cJingleData.Notify(ON_ACCEPT_INVITE_RESULT, &info, kAcceptInviteResultLen);
}

// Must run before RemoveRoom, since name, id and service are read from the record. The name is cut
// to ROOM_NAME_LEN - 1 characters because its last byte is forced to zero.
void PrsNotifyEnterFail(const TRoomRecord* room) {
  TPersistentRoomFailInfo info;
  std::memset(&info, 0, sizeof info);
  std::memcpy(info.szName, room->szRoomName, ROOM_NAME_LEN);
  info.szName[ROOM_NAME_LEN - 1] = '\0';
  std::memcpy(info.szRoomId, room->roomJid.node, JID_PART_LEN);
  std::memcpy(info.szService, room->roomJid.domain, JID_PART_LEN);
  g_cJingleData.Notify(ON_ENTER_PERSISTENT_ROOM_FAIL, &info, sizeof info);
}

uint32_t PrsCountUnavailable() { return CountUnavailableRooms(g_cJingleData.m_vPersistentRooms); }

// Returns the end of the list when the room is not saved. Any change of the list ends the
// iterator's validity, so callers look again after a removal.
std::vector<TPersistentRoom>::iterator PrsFindSaved(const TRoomRecord* room) {
  auto& list = g_cJingleData.m_vPersistentRooms;
  return std::find_if(list.begin(), list.end(), CRoomIdFinder(room->roomJid.node, room->roomJid.domain));
}

// True when the room was in the list. The changed flag is set here but nothing is sent: the caller
// decides when to call SaveRooms.
bool PrsRemoveSaved(const TRoomRecord* room) {
  auto it = PrsFindSaved(room);
  if (it == g_cJingleData.m_vPersistentRooms.end()) return false;
  g_cJingleData.m_vPersistentRooms.erase(it);
  g_cJingleData.m_bPersistentRoomsChanged = 1;
  return true;
}

// Drops at most one room, the first marked unavailable in list order, which need not be the room
// being handled. Without such a room neither the list nor the changed flag is touched.
void PrsRemoveFirstUnavailable() {
  auto& list = g_cJingleData.m_vPersistentRooms;
  auto it = std::find_if(list.begin(), list.end(), [](const TPersistentRoom& r) { return r.bUnavailable != 0; });
  if (it == list.end()) return;
  list.erase(it);
  g_cJingleData.m_bPersistentRoomsChanged = 1;
}

// Removes the room from the worker's rooms being tried; true when that
// list is empty now.
bool PrsDropTrying(CXmppApp* worker, const TRoomRecord* room) {
  // Without a worker there is no list to wait for, so the room counts as the last one and the
  // caller does not hold back the saving.
  if (worker == nullptr) return true;
  auto& trying = worker->m_vTryingPersistentRooms;
  trying.erase(std::remove_if(trying.begin(), trying.end(), CRoomIdFinder(room->roomJid.node, room->roomJid.domain)),
               trying.end());
  return trying.empty();
}


// Everything this task sends goes out through its own client (or the test
// sink): the room presence, the saved-room list, the rest as built here.
class PrsHandler {
 public:
  PrsHandler(XmppChatRoomTask* task, const XmlElement* stanza) : task_(task), stanza_(stanza) {
    // The app of the task's own client comes first and the global one is the fallback. Both may be
    // missing, which is why uses of worker_ test it for null.
    worker_ = task->GetClient() != nullptr ? task->GetClient()->GetXmppApp() : nullptr;
    if (worker_ == nullptr) worker_ = g_cJingleData.GetXmppApp();
  }
  bool Run();

 private:
  bool ErrorReply();
  bool OwnPresence(TRoomRecord* room);
  bool OwnCreated(TRoomRecord* room);
  bool OwnLeft(TRoomRecord* room);
  bool OwnInRoom(TRoomRecord* room);
  bool Destroyed(TRoomRecord* room);
  bool Participant(TRoomRecord* room);
  bool OwnEntryChanged(TRoomRecord* room);
  bool OwnRemoved(TRoomRecord* room, int32_t affiliation);
  bool ParticipantLeft(TRoomRecord* room, TRoomParticipant* entry, const TJidRecord& jid);
  bool ParticipantHere(TRoomRecord* room, TRoomParticipant* entry, const TJidRecord& jid);

  void Send(const XmlElement& stanza) { SendTaskStanza(task_, &stanza); }
  void SendUnavailable(const TRoomRecord* room);
  void SendDiscoInfo(const TRoomRecord* room);
  void SendDeleteSaved(const TRoomRecord* room) {
    RoomTaskSendPersistentOperation(task_, "delete persistent room", room->roomJid.node, room->roomJid.domain);
  }
  void SendRoomPresenceNow(TRoomRecord* room) { RoomTaskSendRoomPresence(task_, room); }
  void SaveRooms() { RoomTaskSavePersistentRooms(task_); }
  void QueryMembers(TRoomRecord* room) { QueryRoomAffiliations(task_->GetClient(), room); }
  void PostMembersQuery(const TRoomRecord* room);
  void PostWorker(int delay_ms, uint32_t id, talk_base::MessageData* data);
  void RemoveRoom(TRoomRecord* room) { g_cJingleData.DeleteRoom(room); }
  std::string RoomJid(const TRoomRecord* room) const { return RoomJidText(room->roomJid.node, room->roomJid.domain); }

  XmppChatRoomTask* task_;
  const XmlElement* stanza_;
  CXmppApp* worker_ = nullptr;
  PrsReading r_;
  // The sender as the room sees it: node and domain name the room, the resource is the occupant's
  // nickname. It must be parsed before a room is looked up.
  TJidRecord from_ = {};
  // The own full JID as text and, in own_, parsed. The text is compared with the JIDs in items,
  // the parsed form with participant entries.
  std::string own_text_;
  TJidRecord own_ = {};
};

// Tells the server that the user is leaving. The address is taken from the record, so this comes
// before RemoveRoom wherever both are called.
void PrsHandler::SendUnavailable(const TRoomRecord* room) {
  // The element form of "<presence to='%s@%s' type='unavailable'/>": the
  // room id and service are attribute values, escaped as such.
  XmlElement presence(QN_PRESENCE);
  presence.SetAttr(QN_TO, RoomJid(room));
  presence.SetAttr(QN_TYPE, STR_UNAVAILABLE);
  Send(presence);
}

// Asks the room for its properties with an iq of type get under a fresh random id. It is sent once
// the entry into a room that was created or joined by invitation is confirmed.
void PrsHandler::SendDiscoInfo(const TRoomRecord* room) {
  char id[MAX_RAND_ID_LENGTH] = {};
  GenerateRandomId(id, sizeof id, "green");
  XmlElement iq(QN_IQ);
  iq.SetAttr(QN_TYPE, STR_GET);
  iq.SetAttr(QN_ID, id);
  iq.SetAttr(QN_TO, SafeUtf8Text(RoomJid(room)));
  // The iq takes ownership of the child and deletes it with itself, so the bare new needs no
  // matching delete.
  iq.AddElement(new XmlElement(QName(NS_DISCO_INFO, "query")));
  Send(iq);
}

// The message names the room by id and service instead of holding the record's pointer, because
// the room may be removed before the delay has passed.
void PrsHandler::PostMembersQuery(const TRoomRecord* room) {
  auto* data = new SubjectDelayMsg();
  std::memcpy(data->szRoomId, room->roomJid.node, JID_PART_LEN);
  std::memcpy(data->szService, room->roomJid.domain, JID_PART_LEN);
  PostWorker(kPrsMembersDelayMs, XMPP_MSG_GET_ROOM_MEMBERS, data);
}

// Takes over the data in every case: it is handed on with the message, or deleted here when there
// is no worker to receive it. Null is allowed, as the enterprise retry shows.
void PrsHandler::PostWorker(int delay_ms, uint32_t id, talk_base::MessageData* data) {
  if (worker_ == nullptr) {
    delete data;
    return;
  }
  if (delay_ms > 0) {
    worker_->PostDelayed(delay_ms, worker_, id, data);
  } else {
    worker_->Post(worker_, id, data);
  }
}

// The room a presence comes from. A room known only by an invitation the
// user has not accepted is none of his: its presences are those of an
// unknown room.
TRoomRecord* PrsFindRoom(const TJidRecord& from) {
  TRoomRecord* room = g_cJingleData.FindRoomByJid(from.node, from.domain);
  if (room == nullptr || room->dwState == ROOM_STATE_ON_INVITING) return nullptr;
  return room;
}

// A room waiting for the answer to the own entry presence.
bool PrsAwaitsEntry(const TRoomRecord* room) {
  // An error without any muc element is accepted as a refused entry in these states alone. In a
  // room already entered, ROOM_STATE_AVAILABLE, the same error must not end up in ErrorReply,
  // which would remove the room.
  switch (room->dwState) {
    case ROOM_STATE_ON_PRESENCE:
    case ROOM_STATE_ON_SELF_PRESENCE:
    case ROOM_STATE_NOTIFIED_CREATED:
    case ROOM_STATE_ENTERING_PERSISTENT:
    case ROOM_STATE_HOLD_PERSISTENT:
    case ROOM_STATE_TRYING_PERSISTENT:
      return true;
    default:
      return false;
  }
}

// Sorts the presence and hands it to one handler. The order matters: errors first, then
// destruction, then the own removal, then other own presences, and what is left belongs to another
// participant. False is returned when the presence fits no room known here.
bool PrsHandler::Run() {
  PrsRead(stanza_, &r_);
  if (r_.user_x == nullptr && !r_.muc_x) {
    // prosody answers a refused entry without the echo of the muc element:
    // an error from a room that waits for its entry is that answer.
    if (stanza_->Attr(QN_TYPE) != STR_ERROR || Str2Jid(stanza_->Attr(QN_FROM).c_str(), &from_) != 0) return false;
    const TRoomRecord* room = PrsFindRoom(from_);
    if (room == nullptr || !PrsAwaitsEntry(room)) return false;
    own_text_ = RoomTaskOwnFullJid(task_);
    Str2Jid(own_text_.c_str(), &own_);
    return ErrorReply();
  }
  // Until the saved rooms are loaded and the connection is ready, a departure is swallowed: it is
  // answered with true and changes no room, so nothing is removed or rejoined because of it.
  if (r_.user_x != nullptr && r_.unavailable &&
      (g_cJingleData.m_bPersistentRoomsLoaded == 0 || !g_cJingleData.IsReady())) {
    XmppLog(XLOG_XMPP, 254, "[xmppChatRoomTask::Handle_presence] unavailable presence!\n");
    return true;
  }
  // Needed before the dispatch below, since the own entry is recognised and created with these two
  // values.
  own_text_ = RoomTaskOwnFullJid(task_);
  Str2Jid(own_text_.c_str(), &own_);
  // Comes before the sender is parsed because ErrorReply does that itself. A presence with the muc
  // echo that is not an error ends there without effect.
  if (r_.muc_x) return ErrorReply();

  if (Str2Jid(stanza_->Attr(QN_FROM).c_str(), &from_) != 0) return false;
  TRoomRecord* room = PrsFindRoom(from_);
  if (room == nullptr) return false;
  // The room tells its occupants of a destruction and the user of his own
  // removal with status 110 as well: neither is a presence of the user in
  // the room.
  if (r_.destroy != nullptr) return Destroyed(room);
  if (r_.self && r_.unavailable && (r_.kicked || r_.affiliation_removed)) {
    // A removal without an item says nothing about the affiliation, so the last known one is kept
    // for the event.
    const int32_t affiliation =
        r_.item != nullptr ? GetAffiliationType(r_.item->Attr(kPrsQnAffiliation).c_str()) : room->nAffiliation;
    return OwnRemoved(room, affiliation);
  }
  if (r_.self) return OwnPresence(room);
  // Participant and the methods it calls read r_.item without testing it, so this check is their
  // precondition.
  if (r_.item == nullptr) return false;
  return Participant(room);
}

// Handles a refused entry. The room's state tells what the entry was for and so who has to hear of
// the failure. Once a room is found, every path ends with its removal.
bool PrsHandler::ErrorReply() {
  if (stanza_->Attr(QN_TYPE) != STR_ERROR) return true;
  if (Str2Jid(stanza_->Attr(QN_FROM).c_str(), &from_) != 0) return true;
  TRoomRecord* room = PrsFindRoom(from_);
  if (room == nullptr) return true;
  if (room->dwKind == ROOM_KIND_ENTERPRISE && room->dwState == ROOM_STATE_ON_PRESENCE && r_.item_not_found &&
      worker_ != nullptr && worker_->m_dwEnterpriseEntryRetries < kPrsEnterpriseEntryRetries) {
    // Not there yet for us (created by another member, not configured):
    // entered again in a moment, with the presence of that moment.
    ++worker_->m_dwEnterpriseEntryRetries;
    XmppLog(XLOG_XMPP, 1,
            "[xmppChatRoomTask::Handle_presence] the enterprise room %s@%s refused the entry (item-not-found), "
            "entering again (%u)\n",
            PrsText(room->roomJid.node).c_str(), PrsText(room->roomJid.domain).c_str(),
            static_cast<unsigned>(worker_->m_dwEnterpriseEntryRetries));
    // The refused record goes before the new try, which starts without one. That is why the count
    // of tries is kept in the worker: a counter in the room would start at 0 again each time.
    RemoveRoom(room);
    PostWorker(kPrsEnterpriseEntryRetryMs, EV_JINGLE_XMPP_ENTERENTERPRISEROOM_REQ, nullptr);
    return true;
  }
  const std::string id = PrsText(room->roomJid.node);
  const std::string service = PrsText(room->roomJid.domain);
  auto& saved = g_cJingleData.m_vPersistentRooms;
  switch (room->dwState) {
    case ROOM_STATE_ENTERING_PERSISTENT:
    case ROOM_STATE_HOLD_PERSISTENT: {
      // The message ids kept for the room are dropped together with the failed entry, while id and
      // service are still at hand as terminated strings.
      g_cJingleData.RemoveRoomMsgIds(id.c_str(), service.c_str());
      auto it = PrsFindSaved(room);
      if (it != saved.end()) {
        // A failed entry marks the saved room and does not delete it at once. The mark makes it a
        // candidate for PrsRemoveFirstUnavailable.
        it->bUnavailable = 1;
        // Either call may erase from the list, so the iterator must not be used after this point.
        // The two conditions add up: with 33 saved rooms and error 407 up to two unavailable rooms
        // go.
        if (saved.size() > kPrsMaxSavedRooms) PrsRemoveFirstUnavailable();
        if (r_.registration_required) PrsRemoveFirstUnavailable();
        if (g_cJingleData.m_bPersistentRoomsLoaded != 0) {
          XmppLog(XLOG_XMPP, 254,
                  "=====[ enter persistent room error: %s@%s,  count = %u, unvailable count =%u ] \r\n", id.c_str(),
                  service.c_str(), static_cast<unsigned>(saved.size()), PrsCountUnavailable());
          SaveRooms();
        }
      }
      // Of the two states handled here, the held one alone raises the failure event. A room in
      // ROOM_STATE_ENTERING_PERSISTENT fails silently.
      if (room->dwState == ROOM_STATE_HOLD_PERSISTENT) PrsNotifyEnterFail(room);
      break;
    }
    case ROOM_STATE_TRYING_PERSISTENT:
      // The removal from the trying list is a side effect of the left operand, so it must stay
      // first: it has to happen even when nothing has changed. Saving waits until the last tried
      // room has its answer.
      if (PrsDropTrying(worker_, room) && g_cJingleData.m_bPersistentRoomsChanged != 0) {
        XmppLog(XLOG_XMPP, 254,
                "=====[ the last enter persistent room error, state = ROOM_STATE_TRYING_PERSISTENT, count = %u, "
                "unvailable count = %u ] \r\n",
                static_cast<unsigned>(saved.size()), PrsCountUnavailable());
        SaveRooms();
      }
      break;
    default:
      XmppLog(XLOG_XMPP, 254, "ON_CREATE_UNIQUE_CHATROOM: -1 line 989  \n");
      // The states not listed above, among them ROOM_STATE_ON_PRESENCE of a new room, report the
      // failure as result -1.
      RoomTaskNotifyResult(room, -1);
      break;
  }
  // Must stay last, because the notifications and the switch still read the record.
  RemoveRoom(room);
  return true;
}

// Takes the own presences that are neither a destruction nor a removal and splits them into
// creation, unexpected departure, enterprise room, wanted leave and being in the room.
bool PrsHandler::OwnPresence(TRoomRecord* room) {
  room->dwPresenceSent = r_.presence;
  if (r_.created && r_.unavailable) {
    // A room cannot be created by a presence that says the user is not in
    // it: the creation is not believed, the departure is.
    XmppLog(XLOG_XMPP, 1,
            "[xmppChatRoomTask::Handle_presence] own unavailable presence with status 201 from %s@%s, taken as a "
            "departure\n",
            PrsText(room->roomJid.node).c_str(), PrsText(room->roomJid.domain).c_str());
    // With the flag cleared, the presence runs on into the departure tests below instead of
    // returning here.
    r_.created = false;
  }
  if (r_.created) return OwnCreated(room);
  // With bLeft at 0 the user did not leave, so the departure is a drop. The record is kept and a
  // rejoin is posted. bRejoinRequested later lets OwnInRoom tell the answer to it from an ordinary
  // echo. Enterprise rooms are covered too, since their test comes afterwards.
  if (r_.unavailable && room->bLeft == 0) {
    auto* data = new SubjectDelayMsg();
    std::memcpy(data->szRoomId, room->roomJid.node, JID_PART_LEN);
    std::memcpy(data->szService, room->roomJid.domain, JID_PART_LEN);
    PostWorker(0, XMPP_MSG_REJOIN_ROOM, data);
    room->bRejoinRequested = 1;
    if (worker_ != nullptr) worker_->m_bRejoin = 1;
    return true;
  }
  if (room->dwKind == ROOM_KIND_ENTERPRISE) {
    if (!r_.unavailable) {
      // The entry succeeded, so the next series of refusals starts with its full number of tries
      // again.
      if (worker_ != nullptr) worker_->m_dwEnterpriseEntryRetries = 0;
      // The enterprise room ends here: it gets no own participant entry and no entry event, unlike
      // the rooms that go on to OwnInRoom.
      room->dwState = ROOM_STATE_AVAILABLE;
      SendRoomPresenceNow(room);
      return true;
    }
    // The user left the enterprise room himself: the server's confirmation
    // ends it like any other leave.
    XmppLog(XLOG_XMPP, 1,
            "[xmppChatRoomTask::Handle_presence] own unavailable presence for the enterprise room %s@%s after its "
            "leave\n",
            PrsText(room->roomJid.node).c_str(), PrsText(room->roomJid.domain).c_str());
  }
  // Reached with bLeft set, since a drop has returned above. An enterprise room the user left
  // arrives here as well.
  if (r_.unavailable) return OwnLeft(room);
  return OwnInRoom(room);
}

bool PrsHandler::OwnCreated(TRoomRecord* room) {
  // A room just made has no earlier occupants to report, so the bulk report in OwnInRoom is marked
  // as done and ParticipantHere announces newcomers directly. bMembersAsked likewise keeps the
  // member query from being sent.
  room->bOccupantsReported = 1;
  room->bCreatedHere = 1;
  room->bMembersAsked = 1;
  // The enterprise room keeps no participant entries. In the others this entry makes OwnInRoom
  // find the user already there and report his next presence as a change, not as a join.
  if (room->dwKind != ROOM_KIND_ENTERPRISE) {
    auto* entry = new TRoomParticipant();
    entry->jid = own_;
    PrsCopy(entry->szNick, sizeof entry->szNick, from_.resource);
    entry->nAffiliation = ROOM_AFFILIATION_OWNER;
    entry->bSelf = 1;
    entry->dwPresence = r_.presence;
    room->participants.push_back(entry);
  }
  const std::string id = PrsText(room->roomJid.node);
  const std::string service = PrsText(room->roomJid.domain);
  switch (room->dwState) {
    case ROOM_STATE_NOTIFIED_CREATED:
      // The invited room was gone: this presence made a new one.
      PrsNotifyAcceptResult(room, 0);
      // Leaves the room that the entry has just brought into being, so the user does not stay in
      // an empty room in place of the one he was invited to. It needs the record, hence the
      // removal after it.
      SendUnavailable(room);
      RemoveRoom(room);
      return true;
    case ROOM_STATE_ON_PRESENCE:
      // The configuration form goes out when the item names exactly this client's full JID. The
      // state stays ROOM_STATE_ON_PRESENCE, so success is not reported yet: OwnInRoom does that
      // with result 1 on a following own presence.
      if (r_.item != nullptr && r_.item->Attr(kPrsQnJid) == own_text_) {
        task_->SendRoomConfigForm(room, from_, r_.item);
      }
      return true;
    case ROOM_STATE_ENTERING_PERSISTENT:
    case ROOM_STATE_HOLD_PERSISTENT: {
      // The saved room was gone from the server.
      SendUnavailable(room);
      // The room entered under this id is a new, empty one. The saved entry and the message ids of
      // the old room are given up.
      g_cJingleData.RemoveRoomMsgIds(id.c_str(), service.c_str());
      PrsRemoveSaved(room);
      g_cJingleData.m_bPersistentRoomsChanged = 1;
      if (g_cJingleData.m_bPersistentRoomsLoaded != 0) {
        XmppLog(XLOG_XMPP, 254,
                "=====[ persistent room does not exist: %s@%s state = ROOM_STATE_ENTERING_PERSISTEN( or "
                "ROOM_STATE_HOLD_PERSISTENT ), count = %u, unvailable count = %u ] \r\n",
                id.c_str(), service.c_str(), static_cast<unsigned>(g_cJingleData.m_vPersistentRooms.size()),
                PrsCountUnavailable());
        SaveRooms();
      }
      if (room->dwState == ROOM_STATE_HOLD_PERSISTENT) PrsNotifyEnterFail(room);
      RemoveRoom(room);
      return true;
    }
    default:
      return true;
  }
}

// Ends a room the user left himself. A persistent room he quit for good is also deleted from the
// saved list, while one he merely left stays saved.
bool PrsHandler::OwnLeft(TRoomRecord* room) {
  const bool quit_persistent = room->bPersistent != 0 && room->bQuitByUser != 0;
  const int32_t kind = quit_persistent ? ROOM_PRESENCE_KICKED : ROOM_PRESENCE_LEFT;
  if (PrsHasCallback()) {
    // The own entry is set to 0 before the event is built, because the best presence in it is
    // computed from the entries.
    PrsSetPresenceOf(room, own_, 0);
    // An ordinary leave raises no event here. What is reported is quitting a persistent room
    // outside meetings, and it is reported with the kind ROOM_PRESENCE_KICKED.
    if (room->dwKind != ROOM_KIND_MEETING && kind == ROOM_PRESENCE_KICKED) {
      TJidRecord to = {};
      Str2Jid(stanza_->Attr(QN_TO).c_str(), &to);
      const uint32_t presence = 0;
      PrsNotifyParticipant(room, to, presence, nullptr, static_cast<uint32_t>(room->nAffiliation), 1, kind);
    }
  }
  if (quit_persistent && PrsFindSaved(room) != g_cJingleData.m_vPersistentRooms.end()) {
    SendDeleteSaved(room);
    PrsRemoveSaved(room);
    XmppLog(XLOG_XMPP, 254, "=====[ quit persistent room: %s@%s,  count = %u, unvailable count = %u ] \r\n",
            PrsText(room->roomJid.node).c_str(), PrsText(room->roomJid.domain).c_str(),
            static_cast<unsigned>(g_cJingleData.m_vPersistentRooms.size()), PrsCountUnavailable());
    SaveRooms();
  }
  RemoveRoom(room);
  return true;
}

// Handles an own presence in a room the user is in or is just entering. The work goes in order:
// own entry, result of the entry by the old state, new state, member query, the other occupants,
// the own event, the saved list.
bool PrsHandler::OwnInRoom(TRoomRecord* room) {
  // Kept because dwState becomes ROOM_STATE_AVAILABLE halfway through, while the disco query and
  // the saving at the end still depend on the state before.
  const uint32_t before = room->dwState;
  if (r_.item != nullptr) room->nAffiliation = GetAffiliationType(r_.item->Attr(kPrsQnAffiliation).c_str());
  PrsCopy(room->szNick, sizeof room->szNick, from_.resource);

  int32_t own_kind = ROOM_PRESENCE_CHANGED;
  TRoomParticipant* own_entry = PrsFindOwnEntry(room, own_);
  if (own_entry != nullptr) {
    own_entry->dwPresence = r_.presence;
  } else {
    own_kind = ROOM_PRESENCE_JOINED;
    own_entry = new TRoomParticipant();
    own_entry->jid = own_;
    PrsCopy(own_entry->szNick, sizeof own_entry->szNick, from_.resource);
    own_entry->nAffiliation = room->nAffiliation;
    own_entry->bSelf = 1;
    own_entry->dwPresence = r_.presence;
    room->participants.push_back(own_entry);
    // Runs when the own entry is first made and not on later echoes. The list is the worker's and
    // may hold declines for several rooms, so those whose id and service match are handled and the
    // others stay.
    if (room->nAffiliation == ROOM_AFFILIATION_OWNER && worker_ != nullptr) {
      // Members who declined before the room was entered lose their
      // membership now.
      auto& declines = worker_->m_vDeclineRecords;
      for (auto it = declines.begin(); it != declines.end();) {
        if (std::strncmp(it->szRoomId, room->roomJid.node, JID_PART_LEN) == 0 &&
            std::strncmp(it->szService, room->roomJid.domain, JID_PART_LEN) == 0) {
          SendRevokeMembership(room, &it->decliner, task_->GetClient());
          it = declines.erase(it);
        } else {
          ++it;
        }
      }
    }
  }

  switch (before) {
    case ROOM_STATE_ON_PRESENCE:
      XmppLog(XLOG_XMPP, 254, "ON_CREATE_UNIQUE_CHATROOM: 1 line 1457  \n");
      RoomTaskNotifyResult(room, 1);
      break;
    case ROOM_STATE_AVAILABLE:
    case ROOM_STATE_ENTERING_PERSISTENT:
    case ROOM_STATE_HOLD_PERSISTENT:
    case ROOM_STATE_TRYING_PERSISTENT:
      // In a room the user is in, the room echoes every presence change of
      // his with status 110: only the answer to the entry after a drop is
      // an entry again.
      if (before == ROOM_STATE_AVAILABLE && room->bRejoinRequested == 0) break;
      // Cleared with the first answer, otherwise the next echo of a presence change would count as
      // another entry.
      room->bRejoinRequested = 0;
      if (room->dwKind != ROOM_KIND_MEETING) {
        if (PrsHasCallback()) {
          TRoomEnterInfo info;
          std::memset(&info, 0, sizeof info);
          info.hRoom = reinterpret_cast<uint64_t>(room);
          info.dwAffiliation = static_cast<uint32_t>(room->nAffiliation);
          std::memcpy(info.szName, room->szRoomName, ROOM_NAME_LEN);
          info.szName[ROOM_NAME_LEN - 1] = '\0';
          std::memcpy(info.szRoomId, room->roomJid.node, JID_PART_LEN);
          std::memcpy(info.szService, room->roomJid.domain, JID_PART_LEN);
          info.bPersistent = room->bPersistent;
          g_cJingleData.Notify(ON_ENTER_PERSISTENT_ROOM, &info, sizeof info);
        }
        if (before == ROOM_STATE_AVAILABLE) {
          // Entered again: the occupants and the member list are reported
          // in full once more.
          QueryMembers(room);
          // Cleared so that the block further down reports the occupants again in this same call.
          // After a first entry the flags are left as they are.
          room->bOccupantsReported = 0;
          room->bMembersKnown = 0;
        }
      }
      break;
    case ROOM_STATE_NOTIFIED_CREATED:
      PrsNotifyAcceptResult(room, 1);
      break;
    default:
      break;
  }
  // ROOM_STATE_ON_SELF_PRESENCE is included because ParticipantHere moves a room there when
  // another occupant's presence came first. The query is then still owed.
  if (before == ROOM_STATE_ON_PRESENCE || before == ROOM_STATE_ON_SELF_PRESENCE) SendDiscoInfo(room);
  room->dwState = ROOM_STATE_AVAILABLE;
  SendRoomPresenceNow(room);

  // The member list is requested for owners and admins; with a lower affiliation nothing is asked.
  const bool may_ask = room->nAffiliation == ROOM_AFFILIATION_OWNER || room->nAffiliation == ROOM_AFFILIATION_ADMIN;
  // The test relies on the numeric order of the kinds: every kind above the enterprise one is
  // treated like a chat room here.
  if ((room->dwKind == ROOM_KIND_CHAT || room->dwKind > ROOM_KIND_ENTERPRISE) && room->bMembersAsked == 0 && may_ask) {
    // With the subject handled the query goes out at once and is marked as asked. Otherwise it is
    // posted with the delay of 1500 ms.
    if (room->bSubjectHandled != 0) {
      QueryMembers(room);
      room->bMembersAsked = 1;
    } else {
      PostMembersQuery(room);
    }
  }

  // Occupants whose presences came before the own one were stored without an event. With three
  // stored entries, one of them the own, this reports two joins, and the own event follows after
  // them.
  if (room->bOccupantsReported == 0) {
    for (const TRoomParticipant* p : room->participants) {
      if (p == own_entry) continue;
      const TJidRecord jid = p->jid;
      const uint32_t presence = p->dwPresence;
      PrsNotifyParticipant(room, jid, presence, nullptr, static_cast<uint32_t>(p->nAffiliation), 0,
                           ROOM_PRESENCE_JOINED);
    }
    room->bOccupantsReported = 1;
  }

  if (r_.item != nullptr) {
    // The own JID is the default, and the one in the item replaces it when present. Without an
    // item there is no own event at all.
    TJidRecord jid = own_;
    const std::string& item_jid = r_.item->Attr(kPrsQnJid);
    if (!item_jid.empty()) Str2Jid(item_jid.c_str(), &jid);
    const uint32_t presence = r_.presence;
    PrsNotifyParticipant(room, jid, presence, r_.has_status ? r_.status : nullptr,
                         static_cast<uint32_t>(room->nAffiliation), 1, own_kind);
  }

  // A persistent room entered for the first time joins the saved list here. The lookup keeps a
  // room that is already saved from being added twice.
  if (room->bPersistent != 0 && PrsFindSaved(room) == g_cJingleData.m_vPersistentRooms.end()) {
    TPersistentRoom saved;
    std::memcpy(saved.szRoomId, room->roomJid.node, JID_PART_LEN);
    std::memcpy(saved.szService, room->roomJid.domain, JID_PART_LEN);
    g_cJingleData.m_vPersistentRooms.push_back(saved);
    g_cJingleData.m_bPersistentRoomsChanged = 1;
    const auto count = static_cast<unsigned>(g_cJingleData.m_vPersistentRooms.size());
    // Rooms tried in a batch are saved together: of three tried rooms the first two only leave the
    // trying list, and the answer for the last one sends the list once.
    if (before == ROOM_STATE_TRYING_PERSISTENT) {
      if (PrsDropTrying(worker_, room)) {
        XmppLog(XLOG_XMPP, 254,
                "=====[ the try entering the last persistent room, count = %u, unvailable count = %u ] \r\n", count,
                PrsCountUnavailable());
        SaveRooms();
      }
    } else {
      XmppLog(XLOG_XMPP, 254, "[ enter the persistent room: %s@%s count = %u, unvailable count = %u ] \r\n",
              PrsText(room->roomJid.node).c_str(), PrsText(room->roomJid.domain).c_str(), count,
              PrsCountUnavailable());
      SaveRooms();
    }
  }
  return true;
}

bool PrsHandler::Destroyed(TRoomRecord* room) {
  TRoomIdInfo info;
  std::memset(&info, 0, sizeof info);
  info.hRoom = reinterpret_cast<uint64_t>(room);
  std::memcpy(info.szRoomId, room->roomJid.node, JID_PART_LEN);
  std::memcpy(info.szService, room->roomJid.domain, JID_PART_LEN);
  // Sent while the record still exists, since the event carries it as a handle. The removal at the
  // end ends that handle.
  g_cJingleData.Notify(ON_ROOM_DESTROYED, &info, sizeof info);
  if (room->bPersistent != 0) {
    const std::string id = PrsText(room->roomJid.node);
    const std::string service = PrsText(room->roomJid.domain);
    // The deletion is sent for a persistent room without looking it up in the local list first, in
    // contrast to OwnLeft, which does so when the room is found there.
    SendDeleteSaved(room);
    g_cJingleData.RemoveRoomMsgIds(id.c_str(), service.c_str());
    PrsRemoveSaved(room);
    g_cJingleData.m_bPersistentRoomsChanged = 1;
    XmppLog(XLOG_XMPP, 254, "=====[ persistent room destroyed: %s@%s count = %u, unvailable count = %u ] \r\n",
            id.c_str(), service.c_str(), static_cast<unsigned>(g_cJingleData.m_vPersistentRooms.size()),
            PrsCountUnavailable());
    SaveRooms();
  }
  RemoveRoom(room);
  return true;
}

bool PrsHandler::Participant(TRoomRecord* room) {
  // In these rooms the nickname is the participant's full JID. In the
  // enterprise room an occupant's presence is taken as that user's presence
  // everywhere: only the real JID the room reports names him, a nickname
  // anyone can choose never does.
  std::string text = r_.item->Attr(kPrsQnJid);
  if (text.empty() && room->dwKind == ROOM_KIND_ENTERPRISE) {
    XmppLog(XLOG_XMPP, 1,
            "[xmppChatRoomTask::Handle_presence] occupant [%.200s] of the enterprise room %s@%s without a real jid, "
            "ignored\n",
            PrsText(from_.resource).c_str(), PrsText(room->roomJid.node).c_str(), PrsText(room->roomJid.domain).c_str());
    return true;
  }
  // The nickname stands in for a missing real JID in the remaining rooms. It must parse as a JID,
  // so a nickname that does not is logged and ignored below.
  if (text.empty()) text = PrsText(from_.resource);
  TJidRecord jid = {};
  if (text.empty() || Str2Jid(text.c_str(), &jid) != 0) {
    XmppLog(XLOG_XMPP, 1, "[xmppChatRoomTask::Handle_presence] participant jid [%.200s] not usable, ignored\n",
            text.c_str());
    return true;
  }

  if (room->dwKind == ROOM_KIND_ENTERPRISE) {
    // An enterprise occupant becomes a status update for the worker instead of a participant
    // entry, so neither joins nor departures in this room reach the participant methods.
    Status status;
    status.jid = Jid(text);
    // The type wins over a show element here: an unavailable presence gives 0 even if it names a
    // show, and available follows from that value.
    status.show = r_.unavailable ? 0 : static_cast<int32_t>(r_.presence);
    status.available = status.show != 0;
    if (r_.has_status) status.status = r_.status;
    status.share_v1 = r_.share_v1 != 0;
    status.audio = r_.audio != 0;
    status.video = r_.video != 0;
    status.call = r_.call != 0;
    status.share_v2 = r_.share_v2 != 0;
    status.utf8 = r_.utf8 != 0;
    // Tests for any caps element, so a user of another program counts as having caps although all
    // the feature flags above are false.
    status.no_caps = !r_.any_caps;
    status.know_capabilities = true;
    status.version = r_.ver;
    status.from_room = true;
    if (worker_ != nullptr) worker_->OnStatusUpdate(status, 0);
    return true;
  }

  // The full JID is compared, resource included. The same user on a second device is therefore an
  // ordinary participant with an entry of his own.
  if (text == own_text_) return OwnEntryChanged(room);
  TRoomParticipant* entry = PrsFindEntry(room, jid);
  if (r_.unavailable && entry != nullptr) return ParticipantLeft(room, entry, jid);
  // A departure of someone not in the list leaves nothing to remove or report.
  if (r_.unavailable) return true;
  return ParticipantHere(room, entry, jid);
}

// Ends the room after the user was taken out of it. It is reached from Run with status 110 and
// from OwnEntryChanged when the item carries the own JID; in the second case neither removal code
// need be present.
bool PrsHandler::OwnRemoved(TRoomRecord* room, int32_t affiliation) {
  const std::string id = PrsText(room->roomJid.node);
  const std::string service = PrsText(room->roomJid.domain);
  room->nAffiliation = affiliation;
  const bool removed = r_.kicked || r_.affiliation_removed;
  int32_t kind = ROOM_PRESENCE_LEFT;
  // A removal that follows the user's own quitting is reported as a leave. Without a removal code
  // the kind stays a leave too, and the saved entry is kept.
  if (removed) kind = room->bQuitByUser != 0 ? ROOM_PRESENCE_LEFT : ROOM_PRESENCE_KICKED;
  if (removed && room->bPersistent != 0) g_cJingleData.RemoveRoomMsgIds(id.c_str(), service.c_str());
  if (PrsHasCallback()) {
    PrsSetPresenceOf(room, own_, 0);
    const uint32_t presence = 0;
    PrsNotifyParticipant(room, own_, presence, nullptr, static_cast<uint32_t>(room->nAffiliation), 1, kind);
  }
  // The saved entry is removed by the last operand, so that happens for a removal from a
  // persistent room alone, and the list is sent only if the room was in it.
  if (removed && room->bPersistent != 0 && PrsRemoveSaved(room)) {
    XmppLog(XLOG_XMPP, 254,
            "=====[ be kicked off the persistent chatroom: %s@%s, count = %u, unvailable count =%u ] \r\n",
            id.c_str(), service.c_str(), static_cast<unsigned>(g_cJingleData.m_vPersistentRooms.size()),
            PrsCountUnavailable());
    SaveRooms();
  }
  RemoveRoom(room);
  return true;
}

bool PrsHandler::OwnEntryChanged(TRoomRecord* room) {
  const int32_t affiliation = GetAffiliationType(r_.item->Attr(kPrsQnAffiliation).c_str());
  const std::string id = PrsText(room->roomJid.node);
  const std::string service = PrsText(room->roomJid.domain);
  if (r_.unavailable) return OwnRemoved(room, affiliation);
  const int32_t previous = room->nAffiliation;
  // A presence that repeats the known affiliation ends here, so the event below stands for a real
  // change.
  if (affiliation == previous) return true;
  const bool ordinary = room->dwKind != ROOM_KIND_MEETING && room->dwKind != ROOM_KIND_ENTERPRISE;
  if (ordinary) {
    const bool new_may_ask = affiliation == ROOM_AFFILIATION_OWNER || affiliation == ROOM_AFFILIATION_ADMIN;
    const bool old_may_ask = previous == ROOM_AFFILIATION_OWNER || previous == ROOM_AFFILIATION_ADMIN;
    // Example: a member made admin in a room whose subject is handled gets the member list asked
    // for now, once, because the flag is set right after.
    if (room->bSubjectHandled != 0 && room->bMembersAsked == 0 && new_may_ask) {
      QueryMembers(room);
      room->bMembersAsked = 1;
    } else if (room->bMembersAsked == 0 && old_may_ask) {
      PostMembersQuery(room);
    }
    if (TRoomParticipant* own_entry = PrsFindOwnEntry(room, own_)) {
      own_entry->nAffiliation = affiliation;
    } else {
      XmppLog(XLOG_XMPP, 1,
              "[xmppChatRoomTask::Handle_presence] own affiliation %d in %s@%s without an own occupant entry\n",
              affiliation, id.c_str(), service.c_str());
    }
  }
  // Carries the old and the new value, in that order. The old one was copied at the start, so the
  // record can be updated after the event.
  TRoomAffiliationInfo info = {reinterpret_cast<uint64_t>(room), previous, affiliation};
  g_cJingleData.Notify(ON_ROOM_AFFILIATION_CHANGED, &info, sizeof info);
  room->nAffiliation = affiliation;
  return true;
}

// Removes one participant entry. It must be an element of the room's list, since its position is
// searched and erased without a test, and it is deleted at the end, so callers must not use it
// afterwards.
bool PrsHandler::ParticipantLeft(TRoomRecord* room, TRoomParticipant* entry, const TJidRecord& jid) {
  const bool removed = r_.kicked || r_.affiliation_removed;
  entry->nAffiliation = GetAffiliationType(r_.item->Attr(kPrsQnAffiliation).c_str());
  const std::string nick = PrsText(from_.resource);
  // Pictures still being received from this nickname cannot be completed any more. Each is
  // reported as failed, its file closed and its record freed. The iterator advances either by hand
  // or through erase, not both, so no neighbour is skipped.
  for (auto it = room->pictures.begin(); it != room->pictures.end();) {
    TRoomPictureRecv* picture = *it;
    if (std::strncmp(picture->szNick, nick.c_str(), sizeof picture->szNick) != 0) {
      ++it;
      continue;
    }
    if (PrsHasCallback()) {
      TRoomPictureFailInfo info;
      std::memset(&info, 0, sizeof info);
      info.hRoom = reinterpret_cast<uint64_t>(room);
      info.sender = picture->sender;
      std::memcpy(info.szSid, picture->szSid, sizeof info.szSid);
      info.dwReason = 3;
      std::memcpy(info.szRoomId, room->roomJid.node, JID_PART_LEN);
      std::memcpy(info.szService, room->roomJid.domain, JID_PART_LEN);
      g_cJingleData.Notify(ON_CHATROOM_PIC_FAIL, &info, sizeof info);
      XmppLog(XLOG_FILE, 254, "[XmppChatRoomTask LibJingleEx::ON_CHATROOM_PIC_FAIL] \n");
    }
    // The file may not have been opened yet, so null is allowed. It is closed before the record
    // that holds the pointer is deleted.
    if (picture->pFile != nullptr) std::fclose(static_cast<FILE*>(picture->pFile));
    delete picture;
    it = room->pictures.erase(it);
  }
  if (PrsHasCallback()) {
    // Set to 0 before the event, as in the own leave: if the user has another entry in the room,
    // the best presence then comes from that one.
    PrsSetPresenceOf(room, jid, 0);
    const uint32_t presence = 0;
    PrsNotifyParticipant(room, jid, presence, nullptr, static_cast<uint32_t>(entry->nAffiliation), 0,
                         removed ? ROOM_PRESENCE_KICKED : ROOM_PRESENCE_LEFT);
  }
  // A removed user is no longer a member, so his entry goes too. Members are matched by bare JID,
  // whatever the device. The loop stops at the first match because the erase ends the iterator.
  if (removed) {
    auto& members = room->members;
    for (auto it = members.begin(); it != members.end(); ++it) {
      if (IsSameBareJid((*it)->jid, jid)) {
        delete *it;
        members.erase(it);
        break;
      }
    }
  }
  // Looks for the same user on another device. If his phone stays while his desktop leaves, the
  // phone's entry matches the bare JID and his membership is kept.
  const bool other_entry = std::any_of(room->participants.begin(), room->participants.end(),
                                       [&](const TRoomParticipant* p) { return p != entry && IsSameBareJid(p->jid, jid); });
  if (room->nAffiliation == ROOM_AFFILIATION_OWNER && room->dwKind == ROOM_KIND_CHAT && room->bPersistent == 0 &&
      !removed && !other_entry) {
    // Members who leave an ordinary room lose their membership.
    SendRevokeMembership(room, &jid, task_->GetClient());
  }
  // Taken out of the list before it is deleted, so that the list does not hold a dangling pointer.
  // The jid used above is the caller's copy and does not depend on the entry.
  room->participants.erase(std::find(room->participants.begin(), room->participants.end(), entry));
  delete entry;
  return true;
}

// Adds or updates a participant who is present. The arrival also proves that the room exists,
// which settles an entry whose own presence has not come yet.
bool PrsHandler::ParticipantHere(TRoomRecord* room, TRoomParticipant* entry, const TJidRecord& jid) {
  int32_t kind = ROOM_PRESENCE_CHANGED;
  if (entry == nullptr) {
    kind = ROOM_PRESENCE_JOINED;
    entry = new TRoomParticipant();
    entry->jid = jid;
    PrsCopy(entry->szNick, sizeof entry->szNick, from_.resource);
    room->participants.push_back(entry);
  }
  // Overwritten with every presence: one without a caps element of this client's node sets the
  // flags back to 0 and empties the version.
  entry->bShareV1 = r_.share_v1;
  entry->bAudio = r_.audio;
  entry->bVideo = r_.video;
  entry->bCall = r_.call;
  entry->bShareV2 = r_.share_v2;
  entry->bUtf8 = r_.utf8;
  entry->bNoCaps = r_.any_caps ? 0 : 1;
  PrsCopy(entry->szVer, sizeof entry->szVer, r_.ver.c_str());

  switch (room->dwState) {
    case ROOM_STATE_NOTIFIED_CREATED:
      // Another occupant shows that the invited room is still there. The state moves to available,
      // so the own presence that follows finds no open invitation and does not report the result a
      // second time.
      PrsNotifyAcceptResult(room, 1);
      SendDiscoInfo(room);
      room->dwState = ROOM_STATE_AVAILABLE;
      break;
    case ROOM_STATE_ON_PRESENCE:
      // The unique room existed already.
      XmppLog(XLOG_XMPP, 254, "ON_CREATE_UNIQUE_CHATROOM: 1 line 2225  \n");
      RoomTaskNotifyResult(room, 1);
      // This state marks the result as already reported: OwnInRoom then sends the disco query but
      // no second result.
      room->dwState = ROOM_STATE_ON_SELF_PRESENCE;
      break;
    case ROOM_STATE_ENTERING_PERSISTENT:
    case ROOM_STATE_HOLD_PERSISTENT:
      // Several occupants usually arrive before the own presence. The flag lets the first of them
      // raise the event and keeps the others from repeating it.
      if (room->bEnterExReported == 0) {
        TRoomNameInfo info;
        std::memset(&info, 0, sizeof info);
        info.hRoom = reinterpret_cast<uint64_t>(room);
        std::memcpy(info.szName, room->szRoomName, ROOM_NAME_LEN);
        info.szName[ROOM_NAME_LEN - 1] = '\0';
        std::memcpy(info.szRoomId, room->roomJid.node, JID_PART_LEN);
        std::memcpy(info.szService, room->roomJid.domain, JID_PART_LEN);
        g_cJingleData.Notify(ON_ENTER_PERSISTENT_ROOM_FOR_ANDROID, &info, sizeof info);
        room->bEnterExReported = 1;
      }
      break;
    default:
      break;
  }
  entry->nAffiliation = GetAffiliationType(r_.item->Attr(kPrsQnAffiliation).c_str());
  entry->dwPresence = r_.presence;
  // Until the own presence has arrived the occupant is stored and not announced, and OwnInRoom
  // then reports the stored ones together. Afterwards each presence is reported here, as a join or
  // a change.
  if (room->bOccupantsReported != 0) {
    const uint32_t presence = r_.presence;
    PrsNotifyParticipant(room, jid, presence, r_.has_status ? r_.status : nullptr,
                         static_cast<uint32_t>(entry->nAffiliation), 0, kind);
  }
  return true;
}

}  // namespace

bool XmppChatRoomTask::Handle_presence(const XmlElement* stanza) {
  if (stanza == nullptr) return false;
  // Held for the whole handling, since the room list and the records are shared data. The handler
  // is declared after the lock and so is destroyed before it is released.
  JAutoLock lock;
  PrsHandler handler(this, stanza);
  return handler.Run();
}

}  // namespace buzz
