// The relay's converters of the chat-room notifications: the conference
// service found, rooms created, entered, renamed and destroyed, invitations
// and their results, participants, room messages, declined invitations, room
// member lists, pictures sent into rooms and the user's persistent rooms.
//
// They run on the XMPP client's threads (the worker, and the client
// application's task for the persistent-room series and held invitations),
// keep nothing between calls and post through ImPostToDispatch; the three
// results the group-chat handler completes a pending request with (creation,
// invitation, accepted invitation) are im's own business and go to im's
// instance only (ImPostToSelf); the service notice goes to the bus and to
// im's instance (im does not take it from the bus: a bus post to an im that
// is stopping fails). The only lasting effect is the data-store key of the
// conference service.

#include <cstdint>
#include <cstring>
#include <string>

#include "im_common.h"
#include "im_relay.h"
#include "im_scalars.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structim.pb.h"

namespace {

// A limit in bytes, without a terminator; it is the default of RelayRoomsIdText.
constexpr size_t kRelayRoomsIdMax = 256;         // a room id text on the bus
constexpr size_t kRelayRoomsPersistentIdMax = 127;  // a saved room's id in the list
constexpr size_t kRelayRoomsPathField = 256;     // file name / path of a picture
constexpr uint64_t kRelayRoomsRosterPage = ROOM_ROSTER_PAGE;
// A list longer than this is split: 61 rooms go out as one packet of 40 and one of 21.
constexpr uint32_t kRelayRoomsListPage = 40;     // rooms in one persistent-room packet
// The client sends at most this many saved rooms in one notification (all
// of them fit in the longest payload read).
constexpr uint32_t kRelayRoomsListMax = 61;
// The room count in the first 4 bytes is read apart from the rest, so the rest alone may fill the
// longest payload CImPayload accepts.
constexpr uint32_t kRelayRoomsListMaxLen = 4 + kImMaxPayload;
constexpr int32_t kRelayRoomsOnline = PRESENCE_ONLINE;

// ---------------------------------------------------------------- payload fields

// The room's node and service, as most payloads end.
struct TRelayRoomsAddress {
  std::string node;
  std::string domain;
};

// Takes two fixed fields, node first, wherever the cursor stands. Callers must have read or
// skipped everything in front of them; a payload that has ended gives two empty texts.
TRelayRoomsAddress RelayRoomsReadAddress(CImPayload& in) {
  TRelayRoomsAddress a;
  a.node = in.Text(JID_PART_LEN);
  a.domain = in.Text(JID_PART_LEN);
  return a;
}

// Joins the parts as node@domain and cuts the result at the end, so an over-long id loses part of
// its domain first. With both parts empty the id is "@", not an empty text.
std::string RelayRoomsIdText(const TRelayRoomsAddress& a, size_t max = kRelayRoomsIdMax) {
  std::string id = a.node + "@" + a.domain;
  if (id.size() > max) id.resize(max);
  return id;
}

// Some bus messages hold the room id as a TRoomId and others as plain text; both forms get their
// text from RelayRoomsIdText and so agree for the same room.
mt::TRoomId RelayRoomsRoomId(const TRelayRoomsAddress& a) {
  mt::TRoomId r;
  r.set_roomid(RelayRoomsIdText(a));
  return r;
}

// Room handles and counts are 64 bits wide in the payload and 32 on the bus. The upper half is
// dropped: 0x100000005 gives 5.
uint32_t RelayRoomsLow(uint64_t v) { return static_cast<uint32_t>(v); }

// The terminal type is judged from the JID's resource alone, so a JID without one is passed on as
// an empty text.
mt::EmMtImTerminalType RelayRoomsTerminal(const TJidRecord& jid) {
  return static_cast<mt::EmMtImTerminalType>(ImGetTerminalType(jid.resource));
}

mt::EmMtOnlineState RelayRoomsPresence(int32_t show) {
  return static_cast<mt::EmMtOnlineState>(ImPresenceFromXmpp(show));
}

// The participant's presence value behind the address the client hands over
// (its own memory, valid during the call): 0 is no value (online).
int32_t RelayRoomsPresenceAt(uint64_t address) {
  if (address == 0) return kRelayRoomsOnline;
  uint32_t value = 0;
  // Copies the 4 bytes instead of reading through a typed pointer, so the address needs no
  // particular alignment. It must happen while the notification is being handled; the address may
  // not be kept for later.
  std::memcpy(&value, reinterpret_cast<const void*>(static_cast<uintptr_t>(address)), sizeof value);
  return static_cast<int32_t>(value);
}

// The order of the list is the order of the bodies, which the receiver relies on. The pointers are
// dereferenced without a test, so none may be null, and the messages must live until the call
// returns.
void RelayRoomsPostSelf(const char* name, std::initializer_list<const google::protobuf::Message*> bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  for (const google::protobuf::Message* b : bodies) msg.AddBody(*b);
  (void)ImPostToSelf(msg);
}

// The same building of a message as in RelayRoomsPostSelf, but sent to the bus; the choice between
// the two decides who can see the notification.
void RelayRoomsPost(const char* name, std::initializer_list<const google::protobuf::Message*> bodies) {
  CMtMsg msg;
  msg.SetMsgId(name);
  for (const google::protobuf::Message* b : bodies) msg.AddBody(*b);
  (void)ImPostToDispatch(msg);
}

// ---------------------------------------------------------------- 9, 10, 11

void RelayRoomsServiceAvailable(uint32_t hApp) {
  // The stored value and the one in the notice differ: the data store gets true, while the second
  // body of the message is false. The store is written before either post.
  const mt::TBOOL32 available = ImBool(true);
  (void)mtDscSetData("emHD_Rt_ImChatroomAvailable", &available);
  const mt::TU32 h = ImU32(hApp);
  const mt::TBOOL32 flag = ImBool(false);
  RelayRoomsPost(ev::Ev_MT_ImChatroomServiceAvailable_Ntf, {&h, &flag});
  // im's own copy (the parked meeting-room requests), dropped once im is
  // not running.
  RelayRoomsPostSelf(ev::Ev_MT_ImChatroomServiceAvailable_Ntf, {&h, &flag});
}

void RelayRoomsCreated(uint32_t hApp, const void* data, uint32_t len) {
  CImPayload in(data, len);
  const uint64_t room = in.Num<uint64_t>();
  // Read as signed so that the log shows a negative error as such; on the bus it travels as
  // unsigned, where -1 becomes 4294967295.
  const int32_t result = in.Num<int32_t>();
  const TRelayRoomsAddress a = RelayRoomsReadAddress(in);
  MT_LOG_INFO(kImModule, "[OnCreateUniqueChatRoom] errid:%d", result);
  const mt::TU32 r = ImU32(static_cast<uint32_t>(result));
  const mt::TU32 h = ImU32(hApp);
  const mt::TU32 handle = ImU32(RelayRoomsLow(room));
  const mt::TString node = ImString(a.node);
  const mt::TString domain = ImString(a.domain);
  // The result comes first and hApp second here, whereas most of the room messages start with
  // hApp. Node and domain go out as two texts, not joined into an id.
  RelayRoomsPostSelf(ev::Ev_MT_ImInnerNotifyCreateChatRoom_Ntf, {&r, &h, &handle, &node, &domain});
}

void RelayRoomsInvited(uint32_t hApp, const void* data, uint32_t len) {
  // The inviter, two flags and the room's name stand between the handle and the address, and each
  // must be read even on paths that need little of it, since the address comes last.
  CImPayload in(data, len);
  const uint64_t room = in.Num<uint64_t>();
  const TJidRecord inviter = in.Jid();
  const uint32_t persistent = in.Num<uint32_t>();
  const uint32_t type = in.Num<uint32_t>();
  const std::string name = in.Text(ROOM_NAME_LEN);
  const TRelayRoomsAddress a = RelayRoomsReadAddress(in);

  mt::TImMulitChatCreateInfo info;
  info.set_sessionid(RelayRoomsLow(room));
  info.set_chatname(name);
  info.set_persistent(persistent != 0);
  info.set_roomid(RelayRoomsIdText(a));
  info.set_inviterno(ImJidText(inviter, true));
  if (type == 1) {  // a conference's room
    info.set_multichattype(mt::em_multichat_conf);
    // For a conference's room the node doubles as the conference number. An ordinary room leaves
    // this field unset.
    info.set_confe164(a.node);
  } else {
    info.set_multichattype(mt::em_multichat_normal);
  }
  const mt::TU32 h = ImU32(hApp);
  // Goes to im's own instance only, so the rest of the bus does not see the raw invitation.
  RelayRoomsPostSelf(ev::Ev_MT_ImInnerMulitChatCreate_Ntf, {&h, &info});
}

// ---------------------------------------------------------------- 12

void RelayRoomsParticipant(uint32_t hApp, const void* data, uint32_t len) {
  CImPayload in(data, len);
  const uint64_t room = in.Num<uint64_t>();
  const TJidRecord jid = in.Jid();
  const uint64_t presenceAt = in.Num<uint64_t>();
  // Stepped over without being followed, only to bring the cursor to the affiliation behind it.
  in.Skip(8);  // status text address
  const uint32_t affiliation = in.Num<uint32_t>();
  const uint32_t self = in.Num<uint32_t>();
  const int32_t kind = in.Num<int32_t>();
  const uint32_t best = in.Num<uint32_t>();
  const TRelayRoomsAddress a = RelayRoomsReadAddress(in);

  const char* name = nullptr;
  // The kind selects the message name alone; the four cases share one body. A kind outside them
  // returns before the presence address is followed and before anything is posted.
  switch (kind) {
    case ROOM_PRESENCE_LEFT: name = ev::Ev_MT_ImMulitChatMemberLeave_Ntf; break;
    case ROOM_PRESENCE_JOINED: name = ev::Ev_MT_ImMulitChatAddMember_Ntf; break;
    case ROOM_PRESENCE_CHANGED: name = ev::Ev_MT_ImMulitChatMemberStatusChange_Ntf; break;
    case ROOM_PRESENCE_KICKED: name = ev::Ev_MT_ImMulitChatDelMember_Ntf; break;
    default: return;
  }
  const int32_t presence = RelayRoomsPresenceAt(presenceAt);

  mt::TImMultiChatMemberInfoEx member;
  member.set_sessionid(RelayRoomsLow(room));
  member.set_no(ImJidText(jid, true));
  // The owner field is written only for affiliation 1 and otherwise stays unset, while the self
  // flag below is written in both cases.
  if (affiliation == 1) member.set_owner(true);
  member.set_self(self != 0);
  member.set_mttype(RelayRoomsTerminal(jid));
  // The two states come from different places: this one from the value behind the address, the
  // maximum from the number in the payload itself. Both pass through the same conversion.
  member.set_state(RelayRoomsPresence(presence));
  member.set_maxstate(RelayRoomsPresence(static_cast<int32_t>(best)));
  *member.mutable_roomid() = RelayRoomsRoomId(a);
  const mt::TU32 h = ImU32(hApp);
  RelayRoomsPost(name, {&h, &member});
}

// ---------------------------------------------------------------- 14, 15

void RelayRoomsDestroyed(uint32_t hApp, const void* data, uint32_t len) {
  CImPayload in(data, len);
  const uint64_t room = in.Num<uint64_t>();
  const TRelayRoomsAddress a = RelayRoomsReadAddress(in);
  const mt::TU32 h = ImU32(hApp);
  // The room is named twice in the message, by the low half of its handle and by its id text.
  const mt::TU32 handle = ImU32(RelayRoomsLow(room));
  const mt::TRoomId id = RelayRoomsRoomId(a);
  RelayRoomsPost(ev::Ev_MT_ImMulitChatDestroy_Ntf, {&h, &handle, &id});
}

void RelayRoomsMessage(uint32_t hApp, const void* data, uint32_t len) {
  MT_LOG_DEBUG(kImModule, "[OnXmppMessage: OnGroupChatMessage]: Ev_MT_ImSendMulitSMS_Ntf \n");
  CImPayload in(data, len);
  const uint64_t room = in.Num<uint64_t>();
  const TJidRecord sender = in.Jid();
  // Not passed on, but it has to be stepped over or the message id would start 4 bytes too early.
  in.Skip(4);  // delayed flag
  const std::string msgId = in.Text(MAX_RAND_ID_LENGTH);
  // The message is taken whole or as zeros. If it does not fit, the cursor goes to the end and the
  // address behind it reads as empty too.
  const TChatMessage chat = in.Record<TChatMessage>();
  const TRelayRoomsAddress a = RelayRoomsReadAddress(in);

  mt::TImMultiChatMessage out;
  out.set_sessionid(RelayRoomsLow(room));
  *out.mutable_roomid() = RelayRoomsRoomId(a);
  out.set_mttype(RelayRoomsTerminal(sender));
  out.set_srcno(ImJidText(sender, true));
  mt::TImChatBuf* buf = out.mutable_messagebuf();
  // The length is the fixed size of the content format, not the length of this particular text.
  buf->set_msglen(static_cast<uint32_t>(kImChatContentLen));
  buf->set_mgsbody(ImXmppMsgToChatContent(chat));
  out.set_msgid(msgId);
  // The security value is a body of its own and stands first, ahead of hApp; swapping the two
  // would still build, since both are TU32.
  const mt::TU32 security = ImU32(static_cast<uint32_t>(chat.dwSecurity));
  const mt::TU32 h = ImU32(hApp);
  RelayRoomsPost(ev::Ev_MT_ImSendMulitSMS_Ntf, {&security, &h, &out});
}

// ---------------------------------------------------------------- 36, 37, 38, 39

void RelayRoomsEnteredPersistent(uint32_t hApp, const void* data, uint32_t len) {
  CImPayload in(data, len);
  const uint64_t room = in.Num<uint64_t>();
  const uint32_t affiliation = in.Num<uint32_t>();
  const std::string name = in.Text(ROOM_NAME_LEN);
  // The address is not the end of this payload: the persistence flag follows it, so the flag can
  // be tested for only after this read.
  const TRelayRoomsAddress a = RelayRoomsReadAddress(in);
  // An older client ends the record before the flag: its rooms are persistent.
  const bool persistent = in.Has(4) ? in.Num<uint32_t>() != 0 : true;

  mt::TImMulitChatCreateInfo info;
  info.set_sessionid(RelayRoomsLow(room));
  info.set_chatname(name);
  info.set_persistent(persistent);
  info.set_multichattype(mt::em_multichat_normal);
  // Set only for affiliation 1; otherwise the field stays absent and is not written as false.
  if (affiliation == 1) info.set_owner(true);
  info.set_roomid(RelayRoomsIdText(a));
  const mt::TU32 h = ImU32(hApp);
  RelayRoomsPost(ev::Ev_MT_ImEnterPersistentRoom_Ntf, {&h, &info});
}

// Two notifications with the same payload layout end in different messages, so the fields are read
// once and the id decides what is built from them.
void RelayRoomsNamed(uint32_t id, uint32_t hApp, const void* data, uint32_t len) {
  CImPayload in(data, len);
  const uint64_t room = in.Num<uint64_t>();
  const std::string name = in.Text(ROOM_NAME_LEN);
  const TRelayRoomsAddress a = RelayRoomsReadAddress(in);
  const mt::TU32 h = ImU32(hApp);
  if (id == ON_ENTER_PERSISTENT_ROOM_FOR_ANDROID) {
    mt::TImMulitChatCreateInfo info;
    info.set_sessionid(RelayRoomsLow(room));
    info.set_chatname(name);
    // This payload has no persistence flag, so the value is fixed by the kind of notification.
    info.set_persistent(true);
    info.set_roomid(RelayRoomsIdText(a));
    RelayRoomsPost(ev::Ev_MT_ImEnterPersistentRoomForAndroid_Ntf, {&h, &info});
    return;
  }
  // The configuration notice uses another record, which holds the room id as a TRoomId and not as
  // plain text.
  mt::TImChatRoomInfo info;
  info.set_sessionid(RelayRoomsLow(room));
  info.set_chatname(name);
  *info.mutable_roomid() = RelayRoomsRoomId(a);
  RelayRoomsPost(ev::Ev_MT_ImNotifyRoomConfig_Ntf, {&h, &info});
}

void RelayRoomsAcceptResult(uint32_t hApp, const void* data, uint32_t len) {
  CImPayload in(data, len);
  const uint64_t room = in.Num<uint64_t>();
  // Any value but 0 is success. A payload cut short reads as 0 and so reports a failed acceptance.
  const uint32_t result = in.Num<uint32_t>();
  MT_LOG_INFO(kImModule, "[mtimonxmpphandler OnNotifyAcceptInviteResult] bResult = %d \n", static_cast<int>(result));
  const mt::TU32 h = ImU32(hApp);
  const mt::TU32 handle = ImU32(RelayRoomsLow(room));
  const mt::TBOOL32 ok = ImBool(result != 0);
  RelayRoomsPostSelf(ev::Ev_MT_ImInnerNotifyAcceptInvite_Ntf, {&h, &handle, &ok});
}

// ---------------------------------------------------------------- 42

void RelayRoomsDeclined(uint32_t hApp, const void* data, uint32_t len) {
  // Here the address comes first and not last, and there is no room handle, so the receiver can
  // know the room only by its id text.
  CImPayload in(data, len);
  const TRelayRoomsAddress a = RelayRoomsReadAddress(in);
  const std::string name = in.Text(ROOM_NAME_LEN);
  const uint32_t reason = in.Num<uint32_t>();
  const TJidRecord decliner = in.Jid();
  mt::EImDeclineReason mapped;
  // The client's numbers are mapped one by one and not cast, which keeps the bus values
  // independent of them. A payload that ends early gives 0 and is reported as unknown.
  switch (reason) {
    case 0: mapped = mt::im_decline_reason_unknown; break;
    case 1: mapped = mt::im_decline_reason_max_persistent_room_count; break;
    case 2: mapped = mt::im_decline_reason_max_temporary_room_count; break;
    case 3: mapped = mt::im_decline_reason_from_weibo; break;
    // A reason outside 0 to 3 drops the whole notice; neither the log line nor the post below is
    // reached.
    default: return;
  }
  mt::TDeclineInfo info;
  info.set_roomid(RelayRoomsIdText(a));
  info.set_declineno(ImJidText(decliner, true));
  info.set_chatname(name);
  info.set_reason(mapped);
  MT_LOG_INFO(kImModule, "####[%s declined to you, %s]", info.declineno().c_str(), info.chatname().c_str());
  const mt::TU32 h = ImU32(hApp);
  RelayRoomsPost(ev::Ev_MT_ImDecline_Ntf, {&h, &info});
}

// ---------------------------------------------------------------- 44, 45

void RelayRoomsRoster(uint32_t id, uint32_t hApp, const void* data, uint32_t len) {
  CImPayload in(data, len);
  const uint64_t room = in.Num<uint64_t>();
  const TRelayRoomsAddress a = RelayRoomsReadAddress(in);
  uint64_t count = in.Num<uint64_t>();
  // The limit must come before the multiplication below: it keeps the block size small whatever
  // count the payload claims.
  if (count > kRelayRoomsRosterPage) count = kRelayRoomsRosterPage;
  const size_t block = static_cast<size_t>(count) * sizeof(TRoomMemberItem);
  // Tested once for the entire block, so that entries are read all or not at all. If the block is
  // incomplete, each of the entries keeps the zeros of its initializer.
  const bool whole = in.Has(block);

  const char* name = id == ON_ROOM_ROSTER_ADDED ? ev::Ev_MT_ImChatroomRosterItemsAdd_Ntf
                                                : ev::Ev_MT_ImChatroomRosterItemsDel_Ntf;
  const mt::TU32 h = ImU32(hApp);
  mt::TImMultiChatRosterItemList list;
  // Clear also removes the session and the room id, so both are written again for every new
  // packet.
  auto start = [&] {
    list.Clear();
    list.set_sessionid(RelayRoomsLow(room));
    *list.mutable_roomid() = RelayRoomsRoomId(a);
  };
  auto post = [&] {
    // The count is taken from the list at the moment of posting, so it matches the entries really
    // sent.
    list.set_array_count(static_cast<uint32_t>(list.array_size()));
    RelayRoomsPost(name, {&h, &list});
  };
  start();
  for (uint64_t i = 0; i < count; ++i) {
    TRoomMemberItem item{};
    if (whole) {
      // Read field by field and not as one record, because Jid() also terminates the three texts.
      // The reads must together consume one TRoomMemberItem, as the block test above assumes.
      item.jid = in.Jid();
      item.nAffiliation = in.Num<int32_t>();
      item.bSelf = in.Num<int32_t>();
    }
    mt::TImMultiChatRosterItem* out = list.add_array();
    out->set_no(ImJidText(item.jid, false));
    out->set_owner(item.nAffiliation == 1);
    out->set_self(item.bSelf != 0);
    // A full page is sent from inside the loop and the list starts anew, so the post after the
    // loop finds it empty and does not send it twice. With a count of 0 nothing is sent.
    if (list.array_size() == static_cast<int>(kRelayRoomsRosterPage)) {
      post();
      start();
    }
  }
  if (list.array_size() > 0) post();
}

// ---------------------------------------------------------------- 46-49, 50

void RelayRoomsPicture(uint32_t id, uint32_t hApp, const void* data, uint32_t len) {
  CImPayload in(data, len);
  const uint64_t room = in.Num<uint64_t>();
  const TJidRecord sender = in.Jid();
  const std::string sid = in.Text(MAX_RAND_ID_LENGTH);
  uint64_t number = 0;  // size, percentage or reason
  std::string text;     // file name or path
  // The layout depends on the id: opening has a number and a text, data and failure a number only,
  // closing a text only. The address follows, so a wrong choice here would shift it.
  if (id == ON_CHATROOM_PIC_CLOSE) {
    text = in.Text(kRelayRoomsPathField);
  } else {
    number = in.Num<uint64_t>();
    if (id == ON_CHATROOM_PIC_OPEN) text = in.Text(kRelayRoomsPathField);
  }
  const TRelayRoomsAddress a = RelayRoomsReadAddress(in);

  mt::TMultiChatPicId pic;
  pic.set_sessionid(RelayRoomsLow(room));
  pic.set_no(ImJidText(sender, true));
  pic.set_devicetype(RelayRoomsTerminal(sender));
  pic.set_sid(sid);
  *pic.mutable_roomid() = RelayRoomsRoomId(a);
  const mt::TU32 h = ImU32(hApp);
  // For an opening this is the file's size, of which the low 32 bits go out.
  const mt::TU32 n = ImU32(RelayRoomsLow(number));
  const mt::TString t = ImString(text);
  switch (id) {
    case ON_CHATROOM_PIC_OPEN: RelayRoomsPost(ev::Ev_MT_ImChatroomPictureOpen_Ntf, {&h, &pic, &n, &t}); break;
    case ON_CHATROOM_PIC_DATA: RelayRoomsPost(ev::Ev_MT_ImChatroomPictureData_Ntf, {&h, &pic, &n}); break;
    case ON_CHATROOM_PIC_CLOSE: RelayRoomsPost(ev::Ev_MT_ImChatroomPictureClose_Ntf, {&h, &pic, &t}); break;
    // Stands for the failure notice, since the dispatcher sends only the four picture ids here.
    // Its number is the reason.
    default: RelayRoomsPost(ev::Ev_MT_ImChatroomPictureFail_Ntf, {&h, &pic, &n}); break;
  }
}

void RelayRoomsMemberAdded(uint32_t hApp, const void* data, uint32_t len) {
  CImPayload in(data, len);
  const uint64_t room = in.Num<uint64_t>();
  const TJidRecord member = in.Jid();
  const TRelayRoomsAddress a = RelayRoomsReadAddress(in);
  mt::TImMultiChatAddMembernotify out;
  // The room is given by handle and by id, as in the participant messages, but the record carries
  // no presence or affiliation.
  out.set_sessionid(RelayRoomsLow(room));
  out.set_no(ImJidText(member, false));
  *out.mutable_roomid() = RelayRoomsRoomId(a);
  const mt::TU32 h = ImU32(hApp);
  RelayRoomsPost(ev::Ev_MT_ImChatroomMemberAdd_Ntf, {&h, &out});
}

// ---------------------------------------------------------------- 51, 53

void RelayRoomsPersistentList(uint32_t hApp, const void* data, uint32_t len) {
  // Stays 0 if the payload is missing, so the loop below does not run and no packet is posted.
  uint32_t total = 0;
  if (data == nullptr || len == 0) {
    mtUtilsPrint("SAFE_MEMCPY Invalid Param(pDst:%0x,dwDstSize:%d,pSrc:%0x,dwSrcSize:%d)(%s:(%d))!",
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(&total)), static_cast<int>(sizeof total),
                 static_cast<unsigned>(reinterpret_cast<uintptr_t>(data)), static_cast<int>(len), __FILE__, __LINE__);
  } else {
    // A payload of fewer than 4 bytes fills only as many bytes of the count as it has.
    std::memcpy(&total, data, len < sizeof total ? len : sizeof total);
  }
  MT_LOG_INFO(kImModule, "[OnPersistentChatroomsNotify] chat room Total Number: %d ", static_cast<int>(total));
  // More rooms than one notification carries cannot come from the client;
  // the rest would be empty entries without end.
  const uint32_t count = total < kRelayRoomsListMax ? total : kRelayRoomsListMax;
  // The 4 bytes of the count and at least one byte of room data are needed before the pointer is
  // moved past the count. If this fails, the reader is empty and the fields in the loop read as
  // empty.
  const bool readable = data != nullptr && len >= 5 && len <= kRelayRoomsListMaxLen;
  CImPayload in(readable ? static_cast<const char*>(data) + 4 : nullptr, readable ? len - 4 : 0);

  const mt::TU32 h = ImU32(hApp);
  mt::TPersistentChatroomList list;
  list.set_array_count(0);
  for (uint32_t i = 0; i < count; ++i) {
    const TJidRecord room = in.Jid();
    const std::string name = in.Text(ROOM_NAME_LEN);
    // The entry has no separate address: the id is built from the JID's node and domain, and the
    // resource is left out.
    TRelayRoomsAddress a;
    a.node = std::string(room.node, strnlen(room.node, sizeof room.node));
    a.domain = std::string(room.domain, strnlen(room.domain, sizeof room.domain));
    mt::TPersistentChatroomItem* item = list.add_array();
    // Uses the shorter limit of 127 bytes, not the 256 of the other room messages.
    item->set_roomid(RelayRoomsIdText(a, kRelayRoomsPersistentIdMax));
    item->set_chatname(name);
    MT_LOG_INFO(kImModule, "[OnPersistentChatroomsNotify] room_id:%s, room_name:%s ", item->roomid().c_str(),
                item->chatname().c_str());
    // Updated with each entry, so the count is right both for a full packet in the loop and for
    // the last one after it.
    list.set_array_count(static_cast<uint32_t>(list.array_size()));
    if (list.array_size() == static_cast<int>(kRelayRoomsListPage)) {
      MT_LOG_INFO(kImModule, "[OnPersistentChatroomsNotify] post ev_ImPersistentChatroomsNotify, hApp = %p \n",
                  reinterpret_cast<void*>(static_cast<uintptr_t>(hApp)));
      RelayRoomsPost(ev::Ev_MT_ImPersistentChatrooms_Ntf, {&h, &list});
      // Makes the list empty for the next packet. With exactly 40 rooms it stays empty and the
      // post after the loop is skipped.
      list.Clear();
      list.set_array_count(0);
    }
  }
  if (list.array_size() > 0) {
    MT_LOG_INFO(kImModule, "[OnPersistentChatroomsNotify] post the last packet ev_ImPersistentChatroomsNotify, size = %d ",
                list.array_size());
    RelayRoomsPost(ev::Ev_MT_ImPersistentChatrooms_Ntf, {&h, &list});
  }
}

// The payload has neither a handle nor a reason, so the notice names the room by id and name only.
void RelayRoomsEnterFailed(uint32_t hApp, const void* data, uint32_t len) {
  CImPayload in(data, len);
  const std::string name = in.Text(ROOM_NAME_LEN);
  const TRelayRoomsAddress a = RelayRoomsReadAddress(in);
  mt::TPersistentChatroomItem item;
  item.set_roomid(RelayRoomsIdText(a));
  item.set_chatname(name);
  const mt::TU32 h = ImU32(hApp);
  RelayRoomsPost(ev::Ev_MT_ImEnterPersistentRoomFail_Ntf, {&h, &item});
}

}  // namespace

// Runs one converter in the caller's thread and returns when it is done. That matters for the
// participant notice, whose presence address is valid only during the call. An id without a case
// is ignored.
void ImRelayRooms(uint32_t id, uint32_t hApp, const void* data, uint32_t len) {
  switch (id) {
    // Needs nothing from the payload, so only the client handle is passed on.
    case ON_CHATROOM_SERVICE_AVAILABLE: RelayRoomsServiceAvailable(hApp); break;
    case ON_CREATE_UNIQUE_CHATROOM: RelayRoomsCreated(hApp, data, len); break;
    case ON_ROOM_INVITED: RelayRoomsInvited(hApp, data, len); break;
    case ON_PARTICIPANT_PRESENCE: RelayRoomsParticipant(hApp, data, len); break;
    case ON_ROOM_DESTROYED: RelayRoomsDestroyed(hApp, data, len); break;
    case ON_GROUPCHAT_MESSAGE: RelayRoomsMessage(hApp, data, len); break;
    case ON_ENTER_PERSISTENT_ROOM: RelayRoomsEnteredPersistent(hApp, data, len); break;
    // This pair, like the roster and picture ids below, shares a converter and hands the id along,
    // because the converter picks the message by it.
    case ON_ENTER_PERSISTENT_ROOM_FOR_ANDROID:
    case ON_ROOM_CONFIG: RelayRoomsNamed(id, hApp, data, len); break;
    case ON_ACCEPT_INVITE_RESULT: RelayRoomsAcceptResult(hApp, data, len); break;
    case ON_DECLINE: RelayRoomsDeclined(hApp, data, len); break;
    case ON_ROOM_ROSTER_ADDED:
    case ON_ROOM_ROSTER_DELETED: RelayRoomsRoster(id, hApp, data, len); break;
    case ON_CHATROOM_PIC_OPEN:
    case ON_CHATROOM_PIC_DATA:
    case ON_CHATROOM_PIC_CLOSE:
    case ON_CHATROOM_PIC_FAIL: RelayRoomsPicture(id, hApp, data, len); break;
    case ON_CHATROOM_MEMBER_ADD: RelayRoomsMemberAdded(hApp, data, len); break;
    case ON_PERSISTENT_CHATROOMS: RelayRoomsPersistentList(hApp, data, len); break;
    // Carries nothing but hApp, so it needs no converter of its own.
    case ON_PERSISTENT_CHATROOMS_FIN: ImPostWithU32(ev::Ev_MT_ImPersistentChatrooms_Fin_Ntf, hApp); break;
    case ON_ENTER_PERSISTENT_ROOM_FAIL: RelayRoomsEnterFailed(hApp, data, len); break;
    default: break;
  }
}
