// The relay's chat-room converters fed with the notifications as the XMPP
// client raises them (its room records, byte for byte), on the real bus: a
// fake terminal service receives the room messages it subscribed, a fake in
// im's place the results the group-chat handler completes its requests with
// (they reach im's instance from im's instance, never the subscribers).

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "im_common.h"
#include "im_relay.h"
#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/error_log_capture.h"
#include "mtlogtest/log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "xmpp/jinglerecords.h"
#include "zurtest/temp_dir.h"

namespace relay_rooms_test {

using mtbustest::BusHarness;
using mtbustest::FakePeer;
using mtpbtest::Bool;
using mtpbtest::Str;
using mtpbtest::U32;

// A client handle above 4 GiB and a room handle above 4 GiB: the bus
// carries their low 32 bits.
void* const kApp = reinterpret_cast<void*>(uintptr_t{0x00005A5A12345678});
// Must stay the low half of kApp above: the tests pass the full pointer in and look for this
// value.
constexpr uint32_t kAppLow = 0x12345678;
constexpr uint64_t kRoom = 0x00007F00CAFE0040ull;
constexpr uint32_t kRoomLow = 0xCAFE0040u;
const char* const kNode = "r1a2b3";
const char* const kService = "conference.localhost";
const char* const kRoomId = "r1a2b3@conference.localhost";

// Clears the whole field first, so the bytes after the text are zero when the record is later sent
// raw. At most size - 1 characters are copied, which keeps a terminator; size must not be 0.
void Copy(char* dst, size_t size, const std::string& text) {
  std::memset(dst, 0, size);
  std::memcpy(dst, text.data(), std::min(text.size(), size - 1));
}

// Uses Copy for each part, so an over-long part is cut to its field and still terminated.
TJidRecord Jid(const std::string& node, const std::string& domain, const std::string& resource = "") {
  TJidRecord j = {};
  Copy(j.node, sizeof j.node, node);
  Copy(j.domain, sizeof j.domain, domain);
  Copy(j.resource, sizeof j.resource, resource);
  return j;
}

// Works for the records that have szRoomId and szService as arrays; sizeof gives the field size
// here only because they are not pointers. Node and service are set apart, and the converters join
// them with an @.
template <class T>
void SetRoom(T& r, const std::string& node = kNode, const std::string& service = kService) {
  Copy(r.szRoomId, sizeof r.szRoomId, node);
  Copy(r.szService, sizeof r.szService, service);
}

// Tests of zeroed records pass "@", which is what an empty node and an empty service join to.
mt::TRoomId RoomId(const std::string& id = kRoomId) {
  mt::TRoomId r;
  r.set_roomid(id);
  return r;
}

// A shorter len cuts the record to imitate one that did not arrive whole. It must not exceed
// sizeof(T), since the bytes are read straight from the object.
template <class T>
std::string Raw(const T& record, size_t len = sizeof(T)) {
  // Built with an explicit length, so the zero bytes inside the record are kept.
  return std::string(reinterpret_cast<const char*>(&record), len);
}

// The bus names of the room converters, subscribed by the terminal service;
// the inner ones are im's own: subscribed here to show they never come so.
const char* const kBusNames[] = {
    ev::Ev_MT_ImChatroomServiceAvailable_Ntf,   ev::Ev_MT_ImMulitChatMemberLeave_Ntf,
    ev::Ev_MT_ImMulitChatAddMember_Ntf,         ev::Ev_MT_ImMulitChatMemberStatusChange_Ntf,
    ev::Ev_MT_ImMulitChatDelMember_Ntf,         ev::Ev_MT_ImMulitChatDestroy_Ntf,
    ev::Ev_MT_ImSendMulitSMS_Ntf,               ev::Ev_MT_ImEnterPersistentRoom_Ntf,
    ev::Ev_MT_ImEnterPersistentRoomForAndroid_Ntf, ev::Ev_MT_ImNotifyRoomConfig_Ntf,
    ev::Ev_MT_ImDecline_Ntf,                    ev::Ev_MT_ImChatroomRosterItemsAdd_Ntf,
    ev::Ev_MT_ImChatroomRosterItemsDel_Ntf,     ev::Ev_MT_ImChatroomPictureOpen_Ntf,
    ev::Ev_MT_ImChatroomPictureData_Ntf,        ev::Ev_MT_ImChatroomPictureClose_Ntf,
    ev::Ev_MT_ImChatroomPictureFail_Ntf,        ev::Ev_MT_ImChatroomMemberAdd_Ntf,
    ev::Ev_MT_ImPersistentChatrooms_Ntf,        ev::Ev_MT_ImPersistentChatrooms_Fin_Ntf,
    ev::Ev_MT_ImEnterPersistentRoomFail_Ntf,
    ev::Ev_MT_ImInnerNotifyCreateChatRoom_Ntf,  ev::Ev_MT_ImInnerMulitChatCreate_Ntf,
    ev::Ev_MT_ImInnerNotifyAcceptInvite_Ntf,
};

// Raises notifications through OnXmppNotify, the client's callback, with the log, the data service
// and the bus running around it. Room messages are expected on ui_ and im's inner results on self_
// through Inner. TearDown fails the test if either holds more or an ERROR line was logged.
class RelayRoomsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Capturing starts before the services do, so an error during their start counts as well.
    log_.emplace(logDir_.path() + "/mtlog.txt");
    ASSERT_TRUE(log_->started());
    mtLogRegModule(kImModule, "im", 0);
    uint16_t port = 0;
    // InitDSS returns 1 on success and fills in the port, which InitMtDsc needs on the next line.
    ASSERT_EQ(InitDSS(&port, nullptr), 1);
    InitMtDsc(port);
    self_ = bus_.Fake("im", kImAppId);
    ui_ = bus_.Fake("mtservice");
    for (const char* name : kBusNames) ui_.Subscribe({name});
    // Lets the subscriptions take effect before a test raises its first notification.
    bus_.RunUntilIdle();
  }
  void TearDown() override {
    // Drains the bus so that late messages are seen by the two checks that follow.
    bus_.RunUntilIdle();
    ui_.ExpectNothingElse();
    self_.ExpectNothingElse();
    // The client side is closed before the service it talks to, the reverse of SetUp.
    mtDscQuit();
    QuitDSS();
    // Read after both services have stopped, so errors logged while they shut down are caught too.
    EXPECT_EQ(log_->Text(), "");  // no ERROR line
    log_.reset();
  }

  // Runs the bus until it is idle, so the results can be expected as soon as this returns. The
  // string carries both data and length; its pointer is not null even for an empty string, which
  // is why NotifyNull exists.
  void Notify(uint32_t id, const std::string& payload) {
    OnXmppNotify(id, kApp, 0, payload.data(), static_cast<uint32_t>(payload.size()));
    bus_.RunUntilIdle();
  }
  void NotifyNull(uint32_t id) {
    OnXmppNotify(id, kApp, 0, nullptr, 0);
    bus_.RunUntilIdle();
  }
  // An inner result that reached im's instance from im's instance.
  mtbustest::Expectation Inner(const char* name) { return self_.Expect(name).From(kImInsId); }

  // Declared first and so destroyed last: the directory outlives the log written into it.
  zurtest::TempDir logDir_{"mtim_relay_rooms_test"};
  // Optional so that SetUp can start it and TearDown can end it at a chosen moment.
  std::optional<mtlogtest::ErrorLogCapture> log_;
  BusHarness bus_;
  FakePeer self_;
  FakePeer ui_;
};

// The INFO records of the test's span (attached for the scope).
class InfoLines {
 public:
  // ref_ takes over the new appender and keeps it alive; capture_ is a plain pointer to the same
  // object, used to read the text. capture_ has to be declared before ref_, because ref_ is
  // initialised from it.
  InfoLines() : capture_(new mtlogtest::LogCapture(log4cplus::INFO_LOG_LEVEL)), ref_(capture_) {
    log4cplus::Logger::getRoot().addAppender(ref_);
    mtLogEnableAll(1);
  }
  // Undoes the constructor in reverse, so that lines logged after the scope are not collected.
  ~InfoLines() {
    mtLogEnableAll(0);
    log4cplus::Logger::getRoot().removeAppender(ref_);
  }
  std::string Text() { return capture_->Text(); }
  // Counts matches in the text captured so far. The search goes on one character after each match,
  // so overlapping ones would count as well.
  size_t Count(const std::string& part) {
    const std::string text = Text();
    size_t n = 0;
    for (size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1)) ++n;
    return n;
  }

 private:
  mtlogtest::LogCapture* capture_;
  log4cplus::SharedAppenderPtr ref_;
};

// ---------------------------------------------------------------- 9, 10, 11, 39

TEST_F(RelayRoomsTest, ServiceFoundSetsTheKeyTrueAndPostsFalse) {
  // The key is set to false first; reading true afterwards then proves that the notification wrote
  // it.
  mt::TBOOL32 before = Bool(false);
  ASSERT_EQ(mtDscSetData("emHD_Rt_ImChatroomAvailable", &before), 0);
  NotifyNull(ON_CHATROOM_SERVICE_AVAILABLE);
  mt::TBOOL32 now;
  ASSERT_EQ(mtDscGetData("emHD_Rt_ImChatroomAvailable", &now), 0);
  EXPECT_TRUE(now.value());
  // The body says false although the key has just become true, so the two must not be taken for
  // the same value.
  ui_.Expect(ev::Ev_MT_ImChatroomServiceAvailable_Ntf).With(U32(kAppLow)).With(Bool(false)).WithBodyCount(2);
  // im's own copy comes from the relay, not from the bus.
  Inner(ev::Ev_MT_ImChatroomServiceAvailable_Ntf).With(U32(kAppLow)).With(Bool(false)).WithBodyCount(2);
}

TEST_F(RelayRoomsTest, CreationResultGoesToImWithTheResultFirst) {
  struct Case {
    int32_t result;
    // The result travels as unsigned 32 bits: -1 becomes 4294967295, which a receiver has to turn
    // back into a signed number.
    uint32_t carried;
  } const cases[] = {{0, 0}, {1, 1}, {-1, 4294967295u}};
  InfoLines info;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    TRoomResultInfo r = {};
    r.hRoom = kRoom;
    r.nResult = c.result;
    SetRoom(r);
    Notify(ON_CREATE_UNIQUE_CHATROOM, Raw(r));
    // The result stands before the handle in this message; in most others here the handle is the
    // first body. Node and service are sent as two texts and not joined into one id.
    Inner(ev::Ev_MT_ImInnerNotifyCreateChatRoom_Ntf)
        .With(U32(c.carried))
        .With(U32(kAppLow))
        .With(U32(kRoomLow))
        .With(Str(kNode))
        .With(Str(kService))
        .WithBodyCount(5);
  }
  // The log shows the signed value, where the bus carried 4294967295.
  EXPECT_EQ(info.Count("[OnCreateUniqueChatRoom] errid:-1"), 1u) << info.Text();
}

TEST_F(RelayRoomsTest, InvitationCarriesTheRoomTypeAndTheBareInviter) {
  struct Case {
    // Only type 1 makes a conference. Type 2 falls back to a normal chat and shows that the
    // persistent flag is carried apart from the type.
    uint32_t type;
    uint32_t persistent;
    mt::EmMtMultiChatType carried;
    bool conference;
  } const cases[] = {
      {0, 0, mt::em_multichat_normal, false},
      {1, 0, mt::em_multichat_conf, true},
      {2, 1, mt::em_multichat_normal, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    TRoomInviteInfo r = {};
    r.hRoom = kRoom;
    // The inviter has a resource, and the expected number is the address without it.
    r.inviter = Jid("bob", "localhost", "np");
    r.bPersistent = c.persistent;
    r.dwType = c.type;
    Copy(r.szName, sizeof r.szName, "Weekly sync");
    SetRoom(r, "8001234", kService);
    Notify(ON_ROOM_INVITED, Raw(r));
    mt::TImMulitChatCreateInfo want;
    want.set_sessionid(kRoomLow);
    want.set_chatname("Weekly sync");
    want.set_persistent(c.persistent != 0);
    want.set_roomid("8001234@conference.localhost");
    want.set_inviterno("bob@localhost");
    want.set_multichattype(c.carried);
    // For a conference the room's node, 8001234, is also its E.164 number. The expectation leaves
    // the field unset for the other types.
    if (c.conference) want.set_confe164("8001234");
    Inner(ev::Ev_MT_ImInnerMulitChatCreate_Ntf).With(U32(kAppLow)).With(want).WithBodyCount(2);
  }
}

TEST_F(RelayRoomsTest, AcceptResultGoesToImAsAFlag) {
  InfoLines info;
  for (uint32_t result : {1u, 0u, 7u}) {
    SCOPED_TRACE(result);
    TRoomResultInfo r = {};
    r.hRoom = kRoom;
    // 7 shows that a nonzero result other than 1 is success too.
    r.nResult = static_cast<int32_t>(result);
    // This notice is shorter than the full record, so the rest of it is not sent. No room address
    // is set because the message has none.
    Notify(ON_ACCEPT_INVITE_RESULT, Raw(r, kAcceptInviteResultLen));
    Inner(ev::Ev_MT_ImInnerNotifyAcceptInvite_Ntf)
        .With(U32(kAppLow))
        .With(U32(kRoomLow))
        .With(Bool(result != 0))
        .WithBodyCount(3);
  }
  // The log keeps the raw number 7, which the bus message reduces to true.
  EXPECT_EQ(info.Count("[mtimonxmpphandler OnNotifyAcceptInviteResult] bResult = 7 \n"), 1u) << info.Text();
}

// ---------------------------------------------------------------- 12

struct ParticipantCase {
  int32_t kind;
  const char* name;  // null: nothing posted
};

// Builds the record with the address of the presence value and not the value itself. The caller's
// variable must therefore live until Notify has returned; a null pointer becomes address 0,
// meaning that no presence was given.
TRoomParticipantInfo Participant(const TJidRecord& jid, const uint32_t* presence, uint32_t affiliation,
                                 uint32_t self, int32_t kind, uint32_t best) {
  TRoomParticipantInfo r = {};
  r.hRoom = kRoom;
  r.jid = jid;
  r.pPresence = reinterpret_cast<uintptr_t>(presence);
  r.pStatus = 0;
  r.dwAffiliation = affiliation;
  r.bSelf = self;
  r.nKind = kind;
  r.dwBestPresence = best;
  SetRoom(r);
  return r;
}

TEST_F(RelayRoomsTest, ParticipantKindChoosesTheName) {
  const ParticipantCase cases[] = {
      {ROOM_PRESENCE_LEFT, ev::Ev_MT_ImMulitChatMemberLeave_Ntf},
      {ROOM_PRESENCE_JOINED, ev::Ev_MT_ImMulitChatAddMember_Ntf},
      {ROOM_PRESENCE_CHANGED, ev::Ev_MT_ImMulitChatMemberStatusChange_Ntf},
      {ROOM_PRESENCE_KICKED, ev::Ev_MT_ImMulitChatDelMember_Ntf},
      {4, nullptr},
      {-1, nullptr},
  };
  // Passed by address. The presence gives the member's state, do not disturb, while the separate
  // best presence, 6, gives maxstate, conference.
  const uint32_t presence = PRESENCE_DND;
  for (const ParticipantCase& c : cases) {
    SCOPED_TRACE(c.kind);
    Notify(ON_PARTICIPANT_PRESENCE, Raw(Participant(Jid("carol", "localhost", "lk"), &presence, 2, 0, c.kind, 6)));
    // Kinds 4 and -1 post nothing. There is nothing to expect here, and TearDown reports a message
    // that came all the same.
    if (c.name == nullptr) continue;
    mt::TImMultiChatMemberInfoEx want;
    want.set_sessionid(kRoomLow);
    want.set_no("carol@localhost");
    want.set_self(false);
    // The terminal type is derived from the resource of the address, here "lk"; the number sent
    // beside it no longer has the resource.
    want.set_mttype(mt::im_mt_type_luma_link);
    want.set_state(mt::em_state_no_disturb);
    want.set_maxstate(mt::em_state_conference);
    *want.mutable_roomid() = RoomId();
    ui_.Expect(c.name).With(U32(kAppLow)).With(want).WithBodyCount(2);
  }
}

TEST_F(RelayRoomsTest, ParticipantPresenceOwnerAndSelf) {
  const uint32_t away = PRESENCE_AWAY;
  const uint32_t dnd = PRESENCE_DND;
  const uint32_t gone = PRESENCE_NONE;
  // Affiliation 1 is the owner; 2, 3 and 0 are not. A self value of 5 must read as true.
  struct Case {
    const uint32_t* presence;
    uint32_t affiliation;
    uint32_t self;
    mt::EmMtOnlineState state;
    bool owner;
  } const cases[] = {
      {nullptr, 1, 1, mt::em_state_online, true},  // no value: online
      {&dnd, 2, 0, mt::em_state_no_disturb, false},
      {&away, 3, 5, mt::em_state_leave, false},
      {&gone, 0, 0, mt::em_state_offline, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.affiliation);
    // Kind 1 is a join, so the result comes as an added member. The best presence is the same in
    // each case, so a change of state must come from the pointed-to value.
    Notify(ON_PARTICIPANT_PRESENCE,
           Raw(Participant(Jid("dave", "localhost", "tv"), c.presence, c.affiliation, c.self, 1, PRESENCE_ONLINE)));
    auto got = ui_.Expect(ev::Ev_MT_ImMulitChatAddMember_Ntf);
    ASSERT_TRUE(got.Found());
    // The fields are checked one by one from body 1, body 0 being the handle, because the test has
    // to tell an absent field from one that is false.
    const auto* m = got.Msg().GetBody<mt::TImMultiChatMemberInfoEx>(1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->state(), c.state);
    EXPECT_EQ(m->maxstate(), mt::em_state_online);
    // For a member who is not the owner the field is left out and not set to false. The self flag
    // differs: it is present in both cases.
    EXPECT_EQ(m->has_owner(), c.owner);
    if (c.owner) {
      EXPECT_TRUE(m->owner());
    }
    ASSERT_TRUE(m->has_self());
    EXPECT_EQ(m->self(), c.self != 0);
    EXPECT_EQ(m->mttype(), mt::im_mt_type_luma_link_tv);
    EXPECT_EQ(m->no(), "dave@localhost");
  }
}

// ---------------------------------------------------------------- 14, 15

TEST_F(RelayRoomsTest, DestroyedRoomCarriesItsHandleAndId) {
  TRoomIdInfo r = {};
  r.hRoom = kRoom;
  SetRoom(r);
  Notify(ON_ROOM_DESTROYED, Raw(r));
  // Three bodies: the client handle, the low half of the room handle and the joined room id.
  ui_.Expect(ev::Ev_MT_ImMulitChatDestroy_Ntf).With(U32(kAppLow)).With(U32(kRoomLow)).With(RoomId()).WithBodyCount(3);
}

TEST_F(RelayRoomsTest, RoomMessageCarriesTheSecurityTheBareSenderAndTheWholeBody) {
  // Held on the heap because the record contains a whole chat message and is large for the stack.
  auto r = std::make_unique<TRoomMessageInfo>();
  std::memset(r.get(), 0, sizeof *r);
  r->hRoom = kRoom;
  r->sender = Jid("frank", "localhost", "np");
  r->bDelayed = 1;
  // With no zero in the field, the converter has to stop at the field's end. The expected id is
  // exactly these 32 characters.
  std::memset(r->szMessageId, 'm', sizeof r->szMessageId);  // 32 characters, no terminator
  Copy(r->msg.szContent, sizeof r->msg.szContent, "hello room");
  Copy(r->msg.szHeader, sizeof r->msg.szHeader, "Frank");
  r->msg.tTime = 1700000000;
  r->msg.dwSecurity = CHAT_SECURITY_FAILED;
  SetRoom(*r);
  Notify(ON_GROUPCHAT_MESSAGE, Raw(*r));

  mt::TImMultiChatMessage want;
  want.set_sessionid(kRoomLow);
  *want.mutable_roomid() = RoomId();
  want.set_mttype(mt::im_mt_type_nova_desk_phone);
  want.set_srcno("frank@localhost");
  // The length is that of the whole chat content, 2520 bytes, and not that of the text "hello
  // room".
  want.mutable_messagebuf()->set_msglen(2520);
  const auto msg = r->msg;  // a copy: the notice's record is packed
  want.mutable_messagebuf()->set_mgsbody(ImXmppMsgToChatContent(msg));
  want.set_msgid(std::string(32, 'm'));
  // The first body, 2015, is what the failed security state becomes; a message whose state is 0
  // has 0 there. The handle follows as the second body.
  auto got = ui_.Expect(ev::Ev_MT_ImSendMulitSMS_Ntf).With(U32(2015)).With(U32(kAppLow)).With(want).WithBodyCount(3);
  ASSERT_TRUE(got.Found());
  const auto* out = got.Msg().GetBody<mt::TImMultiChatMessage>(2);
  // The content holds zero bytes, so its size is checked: a copy that stopped at the first zero
  // would be shorter.
  EXPECT_EQ(out->messagebuf().mgsbody().size(), 2520u);
  EXPECT_NE(out->messagebuf().mgsbody().find("hello room"), std::string::npos);
  EXPECT_FALSE(out->has_contextid());
}

// ---------------------------------------------------------------- 36, 37, 38

TEST_F(RelayRoomsTest, PersistentRoomEnteredWithAndWithoutTheFlag) {
  struct Case {
    // 276 bytes is the record with its flag, 272 the same without the last 4 bytes. When the flag
    // is missing the room counts as persistent, so the third case expects true although the record
    // in memory holds 0.
    uint32_t len;
    uint32_t flag;
    uint32_t affiliation;
    bool persistent;
  } const cases[] = {
      {276, 1, 1, true},
      {276, 0, 2, false},
      {272, 0, 1, true},  // ends before the flag
  };
  for (const Case& c : cases) {
    // Gives each case its own number: 2761, 2760 and 2720.
    SCOPED_TRACE(c.len * 10 + c.flag);
    TRoomEnterInfo r = {};
    r.hRoom = kRoom;
    r.dwAffiliation = c.affiliation;
    Copy(r.szName, sizeof r.szName, "Team");
    SetRoom(r);
    r.bPersistent = c.flag;
    Notify(ON_ENTER_PERSISTENT_ROOM, Raw(r, c.len));
    mt::TImMulitChatCreateInfo want;
    want.set_sessionid(kRoomLow);
    want.set_chatname("Team");
    want.set_persistent(c.persistent);
    want.set_multichattype(mt::em_multichat_normal);
    // Set for affiliation 1 alone; the expectation leaves the field unset for others.
    if (c.affiliation == 1) want.set_owner(true);
    want.set_roomid(kRoomId);
    ui_.Expect(ev::Ev_MT_ImEnterPersistentRoom_Ntf).With(U32(kAppLow)).With(want).WithBodyCount(2);
  }
}

TEST_F(RelayRoomsTest, SecondFormOfEnteringAndRenameCarryTheName) {
  TRoomNameInfo r = {};
  r.hRoom = kRoom;
  Copy(r.szName, sizeof r.szName, "Renamed room");
  SetRoom(r);
  Notify(ON_ENTER_PERSISTENT_ROOM_FOR_ANDROID, Raw(r));
  mt::TImMulitChatCreateInfo entered;
  entered.set_sessionid(kRoomLow);
  entered.set_chatname("Renamed room");
  // Expected as true although the test gives no flag: entering this way implies a persistent room.
  entered.set_persistent(true);
  entered.set_roomid(kRoomId);
  ui_.Expect(ev::Ev_MT_ImEnterPersistentRoomForAndroid_Ntf).With(U32(kAppLow)).With(entered).WithBodyCount(2);

  // The same bytes under another id give a rename, which has its own message type without the
  // persistent field.
  Notify(ON_ROOM_CONFIG, Raw(r));
  mt::TImChatRoomInfo renamed;
  renamed.set_sessionid(kRoomLow);
  renamed.set_chatname("Renamed room");
  *renamed.mutable_roomid() = RoomId();
  ui_.Expect(ev::Ev_MT_ImNotifyRoomConfig_Ntf).With(U32(kAppLow)).With(renamed).WithBodyCount(2);
}

// ---------------------------------------------------------------- 42

TEST_F(RelayRoomsTest, DeclineReasonsAreMappedAndUnknownOnesDropped) {
  struct Case {
    uint32_t reason;
    // An empty value means that no message may be posted. 4 is the first reason past the known
    // ones, 0xFFFFFFFF the largest possible.
    std::optional<mt::EImDeclineReason> carried;
  } const cases[] = {
      {0, mt::im_decline_reason_unknown},
      {1, mt::im_decline_reason_max_persistent_room_count},
      {2, mt::im_decline_reason_max_temporary_room_count},
      {3, mt::im_decline_reason_from_weibo},
      {4, std::nullopt},
      {0xFFFFFFFFu, std::nullopt},
  };
  InfoLines info;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    TDeclineNotice r = {};
    SetRoom(r);
    Copy(r.szName, sizeof r.szName, "Planning");
    r.dwReason = c.reason;
    r.decliner = Jid("gina", "localhost", "lk");
    Notify(ON_DECLINE, Raw(r));
    // Nothing to expect for a dropped reason; TearDown would find a message posted for it.
    if (!c.carried) continue;
    mt::TDeclineInfo want;
    want.set_roomid(kRoomId);
    want.set_declineno("gina@localhost");
    want.set_chatname("Planning");
    want.set_reason(*c.carried);
    ui_.Expect(ev::Ev_MT_ImDecline_Ntf).With(U32(kAppLow)).With(want).WithBodyCount(2);
  }
  // Six notices, four lines: a dropped reason is not logged either.
  EXPECT_EQ(info.Count("####[gina@localhost declined to you, Planning]"), 4u) << info.Text();
}

// ---------------------------------------------------------------- 44, 45

std::string Roster(uint64_t count, size_t entries) {
  // Builds a roster notice whose stated count and number of entries are independent, so that they
  // can be made to disagree. entries must stay within ROOM_ROSTER_PAGE: the loop stops there, but
  // the length at the end is computed from entries as given.
  auto r = std::make_unique<TRoomRosterInfo>();  // zero-filled
  r->hRoom = kRoom;
  SetRoom(*r);
  r->dwCount = count;
  for (size_t i = 0; i < entries && i < ROOM_ROSTER_PAGE; ++i) {
    r->items[i].jid = Jid("m" + std::to_string(i), "localhost", i == 0 ? "lk" : "");
    // Entry 0 is the owner with 1; after it odd entries get -1 and even ones 2, neither of which
    // may read as owner.
    r->items[i].nAffiliation = i == 0 ? 1 : (i % 2 == 0 ? 2 : -1);
    r->items[i].bSelf = i == 1 ? 1 : 0;
  }
  // The payload ends after the last given entry, so a short list is a short payload and not a full
  // page of zeros.
  return Raw(*r, kRoomRosterHeadLen + entries * sizeof(TRoomMemberItem));
}

mt::TImMultiChatRosterItem RosterItem(const std::string& no, bool owner, bool self) {
  mt::TImMultiChatRosterItem item;
  item.set_no(no);
  item.set_owner(owner);
  item.set_self(self);
  return item;
}

TEST_F(RelayRoomsTest, MemberListOfTwentyIsOneMessage) {
  // Both notices share one record layout and one message type; the id decides the name under which
  // the list is posted.
  for (uint32_t id : {uint32_t{ON_ROOM_ROSTER_ADDED}, uint32_t{ON_ROOM_ROSTER_DELETED}}) {
    SCOPED_TRACE(id);
    Notify(id, Roster(20, 20));
    mt::TImMultiChatRosterItemList want;
    want.set_sessionid(kRoomLow);
    want.set_array_count(20);
    // Members keep their full address: m0 has a resource and arrives as "m0@localhost/lk", the
    // others have none and get no slash. Entry 1 is the user's own.
    for (int i = 0; i < 20; ++i) {
      *want.add_array() = RosterItem("m" + std::to_string(i) + "@localhost" + (i == 0 ? "/lk" : ""), i == 0, i == 1);
    }
    *want.mutable_roomid() = RoomId();
    ui_.Expect(id == ON_ROOM_ROSTER_ADDED ? ev::Ev_MT_ImChatroomRosterItemsAdd_Ntf
                                          : ev::Ev_MT_ImChatroomRosterItemsDel_Ntf)
        .With(U32(kAppLow))
        .With(want)
        .WithBodyCount(2);
  }
}

TEST_F(RelayRoomsTest, MemberListCountsEdges) {
  struct Case {
    // A 64-bit count. The last case, 2^40, has 0 in its low 32 bits, so a count cut to 32 bits
    // before the limit would post nothing instead of 20 items.
    uint64_t count;
    size_t entries;  // entries in the payload
    int items;       // items posted (0: none)
    bool named;      // the entries were read
  } const cases[] = {
      {0, 0, 0, false},
      {0, 3, 0, false},
      {25, 20, 20, true},   // cut to 20
      {3, 2, 3, false},     // the block is not whole: all empty
      {2, 3, 2, true},
      {uint64_t{1} << 40, 20, 20, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count * 100 + c.entries);
    Notify(ON_ROOM_ROSTER_ADDED, Roster(c.count, c.entries));
    // An empty list posts no message, even when entries follow the zero count.
    if (c.items == 0) continue;
    auto got = ui_.Expect(ev::Ev_MT_ImChatroomRosterItemsAdd_Ntf);
    ASSERT_TRUE(got.Found());
    const auto* list = got.Msg().GetBody<mt::TImMultiChatRosterItemList>(1);
    ASSERT_NE(list, nullptr);
    // The count in the message is the number of items posted, not the one the client stated: 25
    // becomes 20.
    EXPECT_EQ(list->array_count(), static_cast<uint32_t>(c.items));
    ASSERT_EQ(list->array_size(), c.items);
    // With a count of 3 and two entries in the payload, none is read: three items are posted and
    // even the first is empty.
    EXPECT_EQ(list->array(0).no(), c.named ? "m0@localhost/lk" : "");
    EXPECT_EQ(list->array(0).owner(), c.named);
    EXPECT_EQ(list->roomid().roomid(), kRoomId);
  }
  ui_.ExpectNone(ev::Ev_MT_ImChatroomRosterItemsAdd_Ntf);
}

// ---------------------------------------------------------------- 46-49, 50

mt::TMultiChatPicId PicId() {
  // The part that the four picture messages share. The device type comes from the sender's
  // resource "wb", and the number is the address without it.
  mt::TMultiChatPicId id;
  id.set_sessionid(kRoomLow);
  id.set_no("hank@localhost");
  id.set_devicetype(mt::im_mt_type_web);
  id.set_sid("pic-0001");
  *id.mutable_roomid() = RoomId();
  return id;
}

TEST_F(RelayRoomsTest, PictureStepsCarryTheTransferAndTheirValue) {
  const TJidRecord sender = Jid("hank", "localhost", "wb");
  TRoomPictureOpenInfo open = {};
  open.hRoom = kRoom;
  open.sender = sender;
  Copy(open.szSid, sizeof open.szSid, "pic-0001");
  // More than 32 bits: the message carries the low half, 0x400.
  open.dwSize = 0x100000400ull;
  Copy(open.szFileName, sizeof open.szFileName, "photo.png");
  SetRoom(open);
  Notify(ON_CHATROOM_PIC_OPEN, Raw(open));
  ui_.Expect(ev::Ev_MT_ImChatroomPictureOpen_Ntf)
      .With(U32(kAppLow)).With(PicId()).With(U32(0x400)).With(Str("photo.png")).WithBodyCount(4);

  TRoomPictureDataInfo step = {};
  step.hRoom = kRoom;
  step.sender = sender;
  Copy(step.szSid, sizeof step.szSid, "pic-0001");
  // The progress of the transfer, carried as the third body after the handle and the picture id.
  step.dwPercent = 55;
  SetRoom(step);
  Notify(ON_CHATROOM_PIC_DATA, Raw(step));
  ui_.Expect(ev::Ev_MT_ImChatroomPictureData_Ntf).With(U32(kAppLow)).With(PicId()).With(U32(55)).WithBodyCount(3);

  TRoomPictureCloseInfo close = {};
  close.hRoom = kRoom;
  close.sender = sender;
  Copy(close.szSid, sizeof close.szSid, "pic-0001");
  // The path of the received file takes the place of the number in this step.
  Copy(close.szFilePath, sizeof close.szFilePath, "/tmp/pics/photo.png");
  SetRoom(close);
  Notify(ON_CHATROOM_PIC_CLOSE, Raw(close));
  ui_.Expect(ev::Ev_MT_ImChatroomPictureClose_Ntf)
      .With(U32(kAppLow)).With(PicId()).With(Str("/tmp/pics/photo.png")).WithBodyCount(3);

  TRoomPictureFailInfo fail = {};
  fail.hRoom = kRoom;
  fail.sender = sender;
  Copy(fail.szSid, sizeof fail.szSid, "pic-0001");
  // The reason is passed on as it is, 3 in and 3 out.
  fail.dwReason = 3;
  SetRoom(fail);
  Notify(ON_CHATROOM_PIC_FAIL, Raw(fail));
  ui_.Expect(ev::Ev_MT_ImChatroomPictureFail_Ntf).With(U32(kAppLow)).With(PicId()).With(U32(3)).WithBodyCount(3);
}

TEST_F(RelayRoomsTest, MemberAddedCarriesItsFullJid) {
  TRoomMemberAddInfo r = {};
  r.hRoom = kRoom;
  r.member = Jid("ivy", "localhost", "nka");
  SetRoom(r);
  Notify(ON_CHATROOM_MEMBER_ADD, Raw(r));
  mt::TImMultiChatAddMembernotify want;
  want.set_sessionid(kRoomLow);
  // The resource stays in the address here, while the participant notices drop it and turn it into
  // a terminal type.
  want.set_no("ivy@localhost/nka");
  *want.mutable_roomid() = RoomId();
  ui_.Expect(ev::Ev_MT_ImChatroomMemberAdd_Ntf).With(U32(kAppLow)).With(want).WithBodyCount(2);
}

// ---------------------------------------------------------------- 51, 52, 53

// The client's list: a u32 count, then the entries.
std::string SavedRooms(uint32_t count, const std::vector<TPersistentRoomEntry>& entries) {
  // The count is written as given and not taken from the entries, so a test can state more rooms
  // than it sends. Entries follow it directly, with the first at byte 4.
  std::string p = Raw(count);
  for (const TPersistentRoomEntry& e : entries) p += Raw(e);
  return p;
}

TPersistentRoomEntry SavedRoom(const std::string& node, const std::string& service, const std::string& name) {
  TPersistentRoomEntry e = {};
  // The room's node and service are held in an address record, so the service goes into its domain
  // part.
  e.room = Jid(node, service);
  Copy(e.szName, sizeof e.szName, name);
  return e;
}

// Makes n rooms with numbered ids and names, p0 with "Room 0", p1 with "Room 1", so that order and
// gaps show in the result.
std::vector<TPersistentRoomEntry> SavedRooms(int n) {
  std::vector<TPersistentRoomEntry> v;
  for (int i = 0; i < n; ++i) v.push_back(SavedRoom("p" + std::to_string(i), kService, "Room " + std::to_string(i)));
  return v;
}

// The packets posted, each checked to carry the hApp and its own count.
std::vector<mt::TPersistentChatroomList> Packets(FakePeer& ui) {
  // Takes the room packets off the front of the queue in order and stops at the first message of
  // another name. Notify has already run the bus until idle, so an empty queue means there are no
  // more.
  std::vector<mt::TPersistentChatroomList> out;
  for (;;) {
    if (ui.Pending() == 0) break;
    const auto names = ui.PendingNames();
    // The name is looked at before Expect is called, so another message stays queued for the test
    // and does not count as a failure.
    if (names.front() != ev::Ev_MT_ImPersistentChatrooms_Ntf) break;
    auto got = ui.Expect(ev::Ev_MT_ImPersistentChatrooms_Ntf).With(U32(kAppLow)).WithBodyCount(2);
    const auto* list = got.Msg().GetBody<mt::TPersistentChatroomList>(1);
    if (list == nullptr) break;
    EXPECT_EQ(list->array_count(), static_cast<uint32_t>(list->array_size()));
    // Copied, because the expectation that gives access to the message ends with this pass of the
    // loop.
    out.push_back(*list);
  }
  return out;
}

TEST_F(RelayRoomsTest, SavedRoomsComeInPacketsOfForty) {
  struct Case {
    uint32_t count;
    // 61 rooms make a full packet of 40 and one of 21. Exactly 40 make one packet with no empty
    // one after it, and 0 make none.
    std::vector<int> packets;
  } const cases[] = {{61, {40, 21}}, {40, {40}}, {39, {39}}, {1, {1}}, {0, {}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    // Made anew for each case, so that the line counts below start from zero.
    InfoLines info;
    Notify(ON_PERSISTENT_CHATROOMS, SavedRooms(c.count, SavedRooms(static_cast<int>(c.count))));
    const auto packets = Packets(ui_);
    ASSERT_EQ(packets.size(), c.packets.size());
    // Runs on across packets, which proves that the second begins where the first ended, at p40.
    int next = 0;
    for (size_t i = 0; i < packets.size(); ++i) {
      ASSERT_EQ(packets[i].array_size(), c.packets[i]);
      for (const auto& item : packets[i].array()) {
        EXPECT_EQ(item.roomid(), "p" + std::to_string(next) + "@" + kService);
        EXPECT_EQ(item.chatname(), "Room " + std::to_string(next));
        ++next;
      }
    }
    EXPECT_EQ(info.Count("[OnPersistentChatroomsNotify] chat room Total Number: " + std::to_string(c.count) + " "),
              1u);
    // One line for each full packet: 61 / 40 = 1, 40 / 40 = 1, 39 / 40 = 0.
    EXPECT_EQ(info.Count("[OnPersistentChatroomsNotify] post ev_ImPersistentChatroomsNotify, hApp = "),
              c.count / 40);
    // A last packet is logged when a remainder is left: 21 for 61 rooms, none for 40.
    EXPECT_EQ(info.Count("[OnPersistentChatroomsNotify] post the last packet ev_ImPersistentChatroomsNotify"),
              c.count % 40 != 0 ? 1u : 0u);
    EXPECT_EQ(info.Count("[OnPersistentChatroomsNotify] room_id:"), c.count);
    if (c.count == 0) {
      // With no rooms, the line with the total is the module's only one.
      EXPECT_EQ(info.Count("MDL_IM "), 1u) << info.Text();
    }
  }
  // The end of the list is a separate notice with no payload, and its message carries the handle
  // alone.
  NotifyNull(ON_PERSISTENT_CHATROOMS_FIN);
  ui_.Expect(ev::Ev_MT_ImPersistentChatrooms_Fin_Ntf).With(U32(kAppLow)).WithBodyCount(1);
}

TEST_F(RelayRoomsTest, SavedRoomIdOfTheLongestNodeAndServiceIsWhole) {
  const std::string node(63, 'n');
  // 53 + 10 = 63 characters, so the id is 63 + 1 + 63 = 127. An id built in a shorter buffer would
  // lose its end and name another room.
  const std::string service = std::string(53, 's') + ".localhost";
  Notify(ON_PERSISTENT_CHATROOMS, SavedRooms(1, {SavedRoom(node, service, std::string(131, 'x'))}));
  const auto packets = Packets(ui_);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].array(0).roomid(), node + "@" + service);
  EXPECT_EQ(packets[0].array(0).roomid().size(), 127u);
  EXPECT_EQ(packets[0].array(0).chatname(), std::string(131, 'x'));
}

TEST_F(RelayRoomsTest, SavedRoomsShortOrMissingEntriesAreEmpty) {
  // Count 3 with one entry and half of the next.
  std::string p = SavedRooms(3, SavedRooms(2));
  // 4 bytes of count, one whole entry and 100 bytes of the second.
  p.resize(4 + sizeof(TPersistentRoomEntry) + 100);
  Notify(ON_PERSISTENT_CHATROOMS, p);
  auto packets = Packets(ui_);
  ASSERT_EQ(packets.size(), 1u);
  // The count is still honoured: entry 0 is read, entry 1 did not arrive whole and is empty, and
  // entry 2 is missing. An empty room has the id "@" and an empty name.
  ASSERT_EQ(packets[0].array_size(), 3);
  EXPECT_EQ(packets[0].array(0).roomid(), std::string("p0@") + kService);
  EXPECT_EQ(packets[0].array(1).roomid(), "@");
  EXPECT_EQ(packets[0].array(2).chatname(), "");

  // Only two bytes of the count: what they hold, no entries.
  const char two[2] = {2, 0};
  // The bytes 2, 0 read as the little-endian number 2, so two empty rooms are posted.
  Notify(ON_PERSISTENT_CHATROOMS, std::string(two, 2));
  packets = Packets(ui_);
  ASSERT_EQ(packets.size(), 1u);
  ASSERT_EQ(packets[0].array_size(), 2);
  EXPECT_EQ(packets[0].array(1).roomid(), "@");

  // Longer than the count and 20000 bytes: the entries are not read.
  std::string big = SavedRooms(2, SavedRooms(2));
  // 4 + 20001 bytes, one more than allowed. The added zeros lie behind two valid entries, so it is
  // the length alone that keeps them from being read.
  big.resize(20005, '\0');
  Notify(ON_PERSISTENT_CHATROOMS, big);
  packets = Packets(ui_);
  ASSERT_EQ(packets.size(), 1u);
  // The count stands apart from the limited part and is still read, so the rooms are posted but
  // empty.
  EXPECT_EQ(packets[0].array(0).roomid(), "@");
  // At 20004 bytes they are.
  big.resize(20004);
  Notify(ON_PERSISTENT_CHATROOMS, big);
  packets = Packets(ui_);
  ASSERT_EQ(packets.size(), 1u);
  EXPECT_EQ(packets[0].array(1).roomid(), std::string("p1@") + kService);
}

TEST_F(RelayRoomsTest, SavedRoomsCountAboveOneNotificationStopsAtItsLast) {
  // The client sends at most 61 rooms at once; a larger count would post
  // empty entries without end.
  for (uint32_t count : {62u, 1000u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(count);
    Notify(ON_PERSISTENT_CHATROOMS, SavedRooms(count, SavedRooms(3)));
    const auto packets = Packets(ui_);
    ASSERT_EQ(packets.size(), 2u);
    // 40 + 21 = 61, the limit. The three entries that were sent are read, and from index 3 on the
    // rooms are empty.
    EXPECT_EQ(packets[0].array_size(), 40);
    EXPECT_EQ(packets[1].array_size(), 21);
    EXPECT_EQ(packets[0].array(2).roomid(), std::string("p2@") + kService);
    EXPECT_EQ(packets[0].array(3).roomid(), "@");
  }
  // A payload holding all 61 entries of a larger count: each is read, none
  // past them.
  Notify(ON_PERSISTENT_CHATROOMS, SavedRooms(70, SavedRooms(61)));
  const auto packets = Packets(ui_);
  ASSERT_EQ(packets.size(), 2u);
  ASSERT_EQ(packets[1].array_size(), 21);
  EXPECT_EQ(packets[0].array(0).roomid(), std::string("p0@") + kService);
  // Index 20 of the second packet is room 40 + 20 = 60, the last one. It must be real and not
  // empty.
  EXPECT_EQ(packets[1].array(20).roomid(), std::string("p60@") + kService);
  EXPECT_EQ(packets[1].array(20).chatname(), "Room 60");
}

TEST_F(RelayRoomsTest, SavedRoomsWithoutPayloadPrintTheGuardLineAndPostNothing) {
  ::testing::internal::CaptureStdout();
  NotifyNull(ON_PERSISTENT_CHATROOMS);
  const uint8_t one = 1;
  // A valid pointer with length 0 is passed directly, since Notify cannot pair this pointer with
  // that length. It must be treated like the null payload.
  OnXmppNotify(ON_PERSISTENT_CHATROOMS, kApp, 0, &one, 0);
  bus_.RunUntilIdle();
  const std::string out = ::testing::internal::GetCapturedStdout();
  size_t n = 0;
  for (size_t pos = out.find("SAFE_MEMCPY Invalid Param("); pos != std::string::npos;
       pos = out.find("SAFE_MEMCPY Invalid Param(", pos + 1)) {
    ++n;
  }
  // One guard line for each of the two calls.
  EXPECT_EQ(n, 2u) << out;
  ui_.ExpectNone(ev::Ev_MT_ImPersistentChatrooms_Ntf);
}

TEST_F(RelayRoomsTest, SavedRoomNotEnteredCarriesItsIdAndName) {
  // No room handle is set: the room was not entered, and the message identifies it by id and name.
  TPersistentRoomFailInfo r = {};
  Copy(r.szName, sizeof r.szName, "Archive");
  SetRoom(r);
  Notify(ON_ENTER_PERSISTENT_ROOM_FAIL, Raw(r));
  mt::TPersistentChatroomItem want;
  want.set_roomid(kRoomId);
  want.set_chatname("Archive");
  ui_.Expect(ev::Ev_MT_ImEnterPersistentRoomFail_Ntf).With(U32(kAppLow)).With(want).WithBodyCount(2);
}

// ---------------------------------------------------------------- null and over-long payloads

TEST_F(RelayRoomsTest, NullAndOverLongPayloadsPostZerosAndEmptyTexts) {
  // One byte over the limit, filled with a nonzero character: a field read from it by mistake
  // would show as "AAA..." or a large number and not as the expected zero.
  std::string big(kImMaxPayload + 1, '\x41');
  // Pass 0 sends no payload and pass 1 the over-long one. Both must give the same messages, so one
  // set of expectations serves both.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    auto notify = [&](uint32_t id) {
      if (pass == 0) {
        NotifyNull(id);
      } else {
        Notify(id, big);
      }
    };
    notify(ON_CREATE_UNIQUE_CHATROOM);
    Inner(ev::Ev_MT_ImInnerNotifyCreateChatRoom_Ntf)
        .With(U32(0)).With(U32(kAppLow)).With(U32(0)).With(Str("")).With(Str(""));
    notify(ON_ROOM_INVITED);
    mt::TImMulitChatCreateInfo invite;
    invite.set_sessionid(0);
    invite.set_chatname("");
    invite.set_persistent(false);
    // A room id is joined from two empty parts and keeps its @, while an empty address, such as
    // the inviter's below, becomes an empty text.
    invite.set_roomid("@");
    invite.set_inviterno("");
    invite.set_multichattype(mt::em_multichat_normal);
    Inner(ev::Ev_MT_ImInnerMulitChatCreate_Ntf).With(U32(kAppLow)).With(invite);
    notify(ON_ACCEPT_INVITE_RESULT);
    Inner(ev::Ev_MT_ImInnerNotifyAcceptInvite_Ntf).With(U32(kAppLow)).With(U32(0)).With(Bool(false));

    notify(ON_PARTICIPANT_PRESENCE);  // kind 0: left, presence at no address
    mt::TImMultiChatMemberInfoEx member;
    member.set_sessionid(0);
    member.set_no("");
    member.set_self(false);
    member.set_mttype(mt::im_mt_type_unknown);
    // The two states differ for a zeroed record: without a presence address the member counts as
    // online, while the best presence is a plain value whose 0 means offline.
    member.set_state(mt::em_state_online);
    member.set_maxstate(mt::em_state_offline);
    *member.mutable_roomid() = RoomId("@");
    ui_.Expect(ev::Ev_MT_ImMulitChatMemberLeave_Ntf).With(U32(kAppLow)).With(member);

    notify(ON_ROOM_DESTROYED);
    ui_.Expect(ev::Ev_MT_ImMulitChatDestroy_Ntf).With(U32(kAppLow)).With(U32(0)).With(RoomId("@"));
    notify(ON_GROUPCHAT_MESSAGE);
    // The security body is 0 here, since it comes from the zeroed record.
    auto msg = ui_.Expect(ev::Ev_MT_ImSendMulitSMS_Ntf).With(U32(0)).With(U32(kAppLow));
    ASSERT_TRUE(msg.Found());
    EXPECT_EQ(msg.Msg().GetBody<mt::TImMultiChatMessage>(2)->srcno(), "");
    EXPECT_EQ(msg.Msg().GetBody<mt::TImMultiChatMessage>(2)->roomid().roomid(), "@");
    notify(ON_ENTER_PERSISTENT_ROOM);
    mt::TImMulitChatCreateInfo entered;
    entered.set_sessionid(0);
    entered.set_chatname("");
    // True although all else is zero: the flag did not arrive, as with the 272-byte record, and
    // its absence means persistent.
    entered.set_persistent(true);
    entered.set_multichattype(mt::em_multichat_normal);
    entered.set_roomid("@");
    ui_.Expect(ev::Ev_MT_ImEnterPersistentRoom_Ntf).With(U32(kAppLow)).With(entered);
    notify(ON_ROOM_CONFIG);
    mt::TImChatRoomInfo renamed;
    renamed.set_sessionid(0);
    renamed.set_chatname("");
    *renamed.mutable_roomid() = RoomId("@");
    ui_.Expect(ev::Ev_MT_ImNotifyRoomConfig_Ntf).With(U32(kAppLow)).With(renamed);
    notify(ON_DECLINE);  // reason 0
    auto declined = ui_.Expect(ev::Ev_MT_ImDecline_Ntf);
    ASSERT_TRUE(declined.Found());
    EXPECT_EQ(declined.Msg().GetBody<mt::TDeclineInfo>(1)->reason(), mt::im_decline_reason_unknown);
    // No message is expected for an empty roster. One posted here would be left over for TearDown
    // to report.
    notify(ON_ROOM_ROSTER_ADDED);  // count 0: nothing
    notify(ON_CHATROOM_PIC_FAIL);
    mt::TMultiChatPicId pic;
    pic.set_sessionid(0);
    pic.set_no("");
    pic.set_devicetype(mt::im_mt_type_unknown);
    pic.set_sid("");
    *pic.mutable_roomid() = RoomId("@");
    ui_.Expect(ev::Ev_MT_ImChatroomPictureFail_Ntf).With(U32(kAppLow)).With(pic).With(U32(0));
    notify(ON_CHATROOM_MEMBER_ADD);
    mt::TImMultiChatAddMembernotify added;
    added.set_sessionid(0);
    added.set_no("");
    *added.mutable_roomid() = RoomId("@");
    ui_.Expect(ev::Ev_MT_ImChatroomMemberAdd_Ntf).With(U32(kAppLow)).With(added);
    notify(ON_ENTER_PERSISTENT_ROOM_FAIL);
    mt::TPersistentChatroomItem failed;
    failed.set_roomid("@");
    failed.set_chatname("");
    ui_.Expect(ev::Ev_MT_ImEnterPersistentRoomFail_Ntf).With(U32(kAppLow)).With(failed);
  }
}

TEST_F(RelayRoomsTest, ShortRecordsReadNothingAfterTheFieldThatDidNotFit) {
  // A room message cut inside the chat body: the room address is not read
  // from the body's bytes.
  auto r = std::make_unique<TRoomMessageInfo>();
  // Filled with a nonzero character, so text read from a field the test did not set shows up as z
  // and not as an empty string.
  std::memset(r.get(), 'z', sizeof *r);
  r->hRoom = kRoom;
  r->sender = Jid("jack", "localhost", "lk");
  // The last 10 bytes are missing, so the field they belong to is not whole.
  Notify(ON_GROUPCHAT_MESSAGE, Raw(*r, sizeof *r - 10));
  auto got = ui_.Expect(ev::Ev_MT_ImSendMulitSMS_Ntf);
  ASSERT_TRUE(got.Found());
  const auto* out = got.Msg().GetBody<mt::TImMultiChatMessage>(2);
  // The node field was read to its full 64 bytes, as it has no terminator. Nothing follows the @,
  // because the service did not arrive whole and is taken as empty instead of in part.
  EXPECT_EQ(out->roomid().roomid(), std::string(64, 'z') + "@");
  EXPECT_EQ(out->srcno(), "jack@localhost");
  // Fields ahead of the cut keep their values: both the handle and the sender are read as usual.
  EXPECT_EQ(out->sessionid(), kRoomLow);
}

}  // namespace relay_rooms_test
