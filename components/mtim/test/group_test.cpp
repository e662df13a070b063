// The group-chat handler on the running "im" with the real XMPP client
// against prosody: bodies that do not fit, the handle check, the delayed-room
// and sent-message limits, refused requests, the member page by position,
// the conference service of the client API, meeting rooms asked for before
// the conference service is known, and the room roads with the peers.

#include <gtest/gtest.h>

#include <log4cplus/logger.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "im_cache.h"
#include "im_common.h"
#include "im_group_handler.h"
#include "im_relay.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/log_capture.h"
#include "mtpbtest/records.h"
#include "roster_env.h"
#include "structbase.pb.h"
#include "structim.pb.h"
#include "xmpp/jinglerecords.h"
#include "xmpp/libjingleex.h"
#include "xmpptest/json_peer.h"
#include "xmpptest/prosody.h"

namespace group_test {

using namespace std::chrono_literals;
using mtpbtest::Bool;
using mtpbtest::Str;
using mtpbtest::U32;

constexpr size_t kGroupTestBodyLen = 2520;
constexpr size_t kGroupTestContentAt = 132;  // content text of the bus chat body
constexpr size_t kGroupTestTimeAt = 64;
constexpr char kGroupTestService[] = "conference.localhost";

std::string GroupTestBody(const std::string& text, size_t len = kGroupTestBodyLen) {
  std::string body(kGroupTestBodyLen, '\0');
  std::memcpy(body.data() + kGroupTestContentAt, text.data(), std::min<size_t>(text.size(), 1599));
  body.resize(len, '\0');
  return body;
}

std::string GroupTestBodyText(const std::string& body) {
  if (body.size() < kGroupTestContentAt) return {};
  const char* p = body.data() + kGroupTestContentAt;
  return std::string(p, strnlen(p, std::min<size_t>(1600, body.size() - kGroupTestContentAt)));
}

uint32_t GroupTestBodyTime(const std::string& body) {
  uint32_t t = 0;
  if (body.size() >= kGroupTestTimeAt + 4) std::memcpy(&t, body.data() + kGroupTestTimeAt, 4);
  return t;
}

mt::TRoomId RoomId(const std::string& id) {
  mt::TRoomId r;
  r.set_roomid(id);
  return r;
}

mt::TImMultiChatMessage RoomMessage(const std::string& roomId, const std::string& text, uint32_t handle = 0,
                                    size_t len = kGroupTestBodyLen) {
  mt::TImMultiChatMessage m;
  if (handle != 0) m.set_sessionid(handle);
  if (!roomId.empty()) *m.mutable_roomid() = RoomId(roomId);
  m.mutable_messagebuf()->set_msglen(kGroupTestBodyLen);
  m.mutable_messagebuf()->set_mgsbody(GroupTestBody(text, len));
  return m;
}

mt::TImMulitChatCreateInfo CreateInfo(const std::string& name, const std::string& e164 = {},
                                      const std::string& roomId = {}) {
  mt::TImMulitChatCreateInfo info;
  info.set_chatname(name);
  if (!e164.empty()) info.set_confe164(e164);
  if (!roomId.empty()) info.set_roomid(roomId);
  return info;
}

mt::TImMultiChatMemberInfo Members(const std::string& roomId, std::initializer_list<const char*> numbers,
                                   uint32_t handle = 0) {
  mt::TImMultiChatMemberInfo m;
  if (handle != 0) m.set_sessionid(handle);
  if (!roomId.empty()) *m.mutable_roomid() = RoomId(roomId);
  for (const char* no : numbers) m.mutable_nolist()->add_array()->set_no(no);
  m.mutable_nolist()->set_array_count(static_cast<uint32_t>(numbers.size()));
  return m;
}

// Every log record of im while the capture lives.
class GroupTestLog {
 public:
  GroupTestLog() : capture_(new mtlogtest::LogCapture()), ref_(capture_) {
    mtLogEnableAll(1);
    log4cplus::Logger::getRoot().addAppender(ref_);
  }
  ~GroupTestLog() {
    log4cplus::Logger::getRoot().removeAppender(ref_);
    mtLogEnableAll(0);
  }
  std::string Text() { return capture_->Text(); }
  size_t Count(const std::string& part) {
    const std::string text = capture_->Text();
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
  }

 private:
  mtlogtest::LogCapture* capture_;
  log4cplus::SharedAppenderPtr ref_;
};

class GroupTest : public roster_env::RosterEnvTest {
 protected:
  void SetUp() override {
    roster_env::RosterEnvTest::SetUp();
    ResetTables();
  }
  void TearDown() override {
    if (handle_ != 0) {
      EXPECT_TRUE(Logout(handle_));
    }
    roster_env::RosterEnvTest::TearDown();
    ResetTables();
  }
  // The delayed rooms, the sent-message places and the waiting meeting
  // rooms are the process's: empty for each test.
  static void ResetTables() {
    ImLockSentMsgCache();
    ImSentMsgCacheUnlocked() = TImSentMsgCache{};
    ImUnlockSentMsgCache();
    for (uint32_t i = 0; i < kImDelayRooms; ++i) ImDelayChatRooms()[i].Clear();
    CMucWaitList& list = CMucWaitList::Instance();
    list.Lock();
    list.Clear();
    list.Unlock();
  }
  static uint32_t WaitingMeetings() {
    CMucWaitList& list = CMucWaitList::Instance();
    list.Lock();
    const uint32_t n = list.CountInUse();
    list.Unlock();
    return n;
  }
  static uint32_t UsedDelayedRooms() {
    uint32_t n = 0;
    for (uint32_t i = 0; i < kImDelayRooms; ++i) n += ImDelayChatRooms()[i].used() ? 1 : 0;
    return n;
  }
  void LoginAlice() {
    AddUser("alice", "secret");
    handle_ = Login("alice", "secret");
    ASSERT_NE(handle_, 0u);
  }
  // A login to a server of the test's own whose conference service the
  // client never finds.
  void LoginWithoutConferenceService() {
    noMuc_ = std::make_unique<xmpptest::Prosody>();
    ASSERT_TRUE(noMuc_->AddUser("carol", "carolpw"));
    ASSERT_TRUE(noMuc_->Start());
    mt::TImUserLogin login = LoginRecord("carol", "carolpw");
    login.set_port(noMuc_->Port());
    handle_ = Login(login);
    ASSERT_NE(handle_, 0u);
    char service[128] = {};
    ASSERT_EQ(LibJingleEx::GetConferenceService(service, sizeof service),
              static_cast<uint32_t>(JINGLE_ERR_NO_CONFERENCE_SERVICE));
  }

  uint32_t handle_ = 0;
  std::unique_ptr<xmpptest::Prosody> noMuc_;
};

// ---------------------------------------------------------------- bodies and handle

TEST_F(GroupTest, RequestsWithMissingOrMistypedBodiesAreDropped) {
  LoginAlice();
  const mt::TU32 h = U32(handle_);
  const mt::TString text = Str("x");
  const mt::TRoomId room = RoomId("r1@conference.localhost");
  const mt::TImMulitChatCreateInfo info = CreateInfo("n");
  const mt::TImMultiChatMessage message = RoomMessage("r1@conference.localhost", "m");
  const mt::TImSn sn = roster_env::Sn("1");
  struct Case {
    const char* name;
    std::vector<const google::protobuf::Message*> bodies;
  };
  const Case cases[] = {
      {ev::Ev_MT_ImMulitChatCreate_Req, {}},
      {ev::Ev_MT_ImMulitChatCreate_Req, {&h}},
      {ev::Ev_MT_ImMulitChatCreate_Req, {&h, &message}},
      {ev::Ev_MT_ImMulitChatCreate_Req, {&text, &info}},
      {ev::Ev_MT_ImMulitChatDestroy_Req, {&h, &h}},
      {ev::Ev_MT_ImMulitChatDestroy_Req, {&h, &room, &h}},
      {ev::Ev_MT_ImMulitChatAddMember_Req, {&h, &room}},
      {ev::Ev_MT_ImMulitChatDelMember_Req, {&h}},
      {ev::Ev_MT_ImMulitChatQuit_Req, {&h, &h, &text}},
      {ev::Ev_MT_ImSetChatroom_Req, {&h, &info}},
      {ev::Ev_MT_ImSendMulitSMS_Req, {&h}},
      {ev::Ev_MT_ImSendMulitSMS_Req, {&h, &info}},
      {ev::Ev_MT_ImSendMulitSMS_Req, {&text, &message}},
      {ev::Ev_MT_ImQueryEnterSavedPersistentChatrooms_Req, {&h, &room}},
      {ev::Ev_MT_ImGetHoldPersistentRoom_Req, {}},
      {ev::Ev_MT_ImGetHoldPersistentRoom_Req, {&text}},
      {ev::Ev_MT_ImQueryMemberInfoByGroupSnAndPosition_Req, {&h, &sn}},
      {ev::Ev_MT_ImQueryMemberInfoByGroupSnAndPosition_Req, {&h, &text, &h}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMtMsg msg = Request(c.name);
    for (const auto* body : c.bodies) msg.AddBody(*body);
    Send(msg);
    Run();
    Svc().ExpectNothingElse();
  }
  EXPECT_EQ(UsedDelayedRooms(), 0u);
}

TEST_F(GroupTest, InnerNoticesFromAnotherSenderAreDropped) {
  LoginAlice();
  // A pending creation that a stranger's result must not finish.
  mt::TDelayChatRoomInfo& place = ImDelayChatRooms()[0];
  place.set_used(true);
  place.set_app(handle_);
  place.set_room(0x1234);
  *place.mutable_info() = CreateInfo("pending");
  GroupTestLog log;
  auto stranger = Bus().Fake("stranger");
  struct Case {
    const char* name;
    std::function<void(CMtMsg&)> fill;
    const char* warn;
  };
  const uint32_t app = handle_;
  const Case cases[] = {
      {ev::Ev_MT_ImInnerNotifyCreateChatRoom_Ntf,
       [app](CMtMsg& m) {
         m.AddBody(U32(0));
         m.AddBody(U32(app));
         m.AddBody(U32(0x1234));
         m.AddBody(Str("r1"));
         m.AddBody(Str(kGroupTestService));
       },
       "[CMtImMsgGroupHandler::OnNotifyCreateChatRoomResult] not from im"},
      {ev::Ev_MT_ImInnerMulitChatCreate_Ntf,
       [app](CMtMsg& m) {
         m.AddBody(U32(app));
         mt::TImMulitChatCreateInfo info = CreateInfo("invited", {}, "r2@conference.localhost");
         info.set_sessionid(0x5678);
         m.AddBody(info);
       },
       "[CMtImMsgGroupHandler::OnInvited] not from im"},
      {ev::Ev_MT_ImInnerNotifyAcceptInvite_Ntf,
       [app](CMtMsg& m) {
         m.AddBody(U32(app));
         m.AddBody(U32(0x1234));
         m.AddBody(Bool(true));
       },
       "[CMtImMsgGroupHandler::OnIndicateAcceptInvite] not from im"},
  };
  Svc().Subscribe({ev::Ev_MT_ImMulitChatCreate_Ntf});
  Run();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMtMsg msg;
    msg.SetMsgId(c.name);
    c.fill(msg);
    std::string wire;
    ASSERT_TRUE(msg.Encode(wire));
    ASSERT_EQ(stranger.PostRaw(kImInsId, EV_MTMSG, wire.data(), static_cast<uint16_t>(wire.size())), 0);
    // On the bus the name is not subscribed by im: not even taken.
    stranger.Send(msg);
    Run();
    EXPECT_EQ(log.Count(c.warn), 1u);
  }
  Svc().ExpectNothingElse();
  EXPECT_TRUE(ImDelayChatRooms()[0].used());
  EXPECT_EQ(UsedDelayedRooms(), 1u);
}

TEST_F(GroupTest, InvalidHandleIsAnsweredWith2004AndTheRequestsBodies) {
  LoginAlice();
  const mt::TU32 bad = U32(handle_ + 1);
  const mt::TU32 room = U32(0);
  const mt::TRoomId roomId = RoomId("r1@conference.localhost");
  const mt::TImMulitChatCreateInfo info = CreateInfo("n");
  const mt::TImMultiChatMemberInfo members = Members("r1@conference.localhost", {"bob@localhost"});
  mt::TImChatRoomInfo name;
  name.set_chatname("new");
  *name.mutable_roomid() = roomId;
  const mt::TImMultiChatMessage message = RoomMessage("r1@conference.localhost", "m");
  mt::TPersistentChatroomList saved;
  saved.add_array()->set_roomid("p1@conference.localhost");
  const mt::TImSn sn = roster_env::Sn("1");
  const mt::TU32 position = U32(0);
  struct Case {
    const char* request;
    const char* answer;
    std::vector<const google::protobuf::Message*> bodies;
  };
  const Case cases[] = {
      {ev::Ev_MT_ImMulitChatCreate_Req, ev::Ev_MT_ImMulitChatCreate_Rsp, {&bad, &info}},
      {ev::Ev_MT_ImMulitChatDestroy_Req, ev::Ev_MT_ImMulitChatDestroy_Rsp, {&bad, &room, &roomId}},
      {ev::Ev_MT_ImMulitChatAddMember_Req, ev::Ev_MT_ImMulitChatAddMember_Rsp, {&bad, &members}},
      {ev::Ev_MT_ImMulitChatDelMember_Req, ev::Ev_MT_ImMulitChatDelMember_Rsp, {&bad, &members}},
      {ev::Ev_MT_ImMulitChatQuit_Req, ev::Ev_MT_ImMulitChatQuit_Rsp, {&bad, &room, &roomId}},
      {ev::Ev_MT_ImSetChatroom_Req, ev::Ev_MT_ImSetChatroom_Rsp, {&bad, &name}},
      {ev::Ev_MT_ImSendMulitSMS_Req, ev::Ev_MT_ImSendMulitSMS_Rsp, {&bad, &message}},
      {ev::Ev_MT_ImQueryEnterSavedPersistentChatrooms_Req, ev::Ev_MT_ImQueryEnterSavedPersistentChatrooms_Rsp,
       {&bad, &saved}},
      {ev::Ev_MT_ImQueryMemberInfoByGroupSnAndPosition_Req, ev::Ev_MT_ImQueryMemberInfoByGroupSnAndPosition_Rsp,
       {&bad, &sn, &position}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    CMtMsg msg = Request(c.request);
    for (const auto* body : c.bodies) msg.AddBody(*body);
    Send(msg);
    auto e = Svc().Expect(c.answer);
    e.From(kImInsId).WithPath(RequestPath()).WithBodyCount(static_cast<uint32_t>(c.bodies.size() + 1));
    e.With(U32(kImErrInvalidHandle));
    for (const auto* body : c.bodies) e.With(*body);
  }
  // The held persistent rooms are asked without the handle check: the
  // client's own answer (a session it does not know).
  Send(Request(ev::Ev_MT_ImGetHoldPersistentRoom_Req, {&bad}));
  auto hold = Svc().Expect(ev::Ev_MT_ImGetHoldPersistentRoom_Rsp);
  ASSERT_TRUE(hold.Found());
  hold.WithBodyCount(2).WithBody(1, bad);
  const auto* code = hold.Msg().GetBody<mt::TU32>(0);
  ASSERT_NE(code, nullptr);
  EXPECT_NE(code->value(), 0u);
  Svc().ExpectNothingElse();
}

// ---------------------------------------------------------------- limits and refusals

TEST_F(GroupTest, CreationWithoutAFreeDelayedRoomIsAnswered2008) {
  LoginAlice();
  for (uint32_t i = 0; i < kImDelayRooms; ++i) {
    ImDelayChatRooms()[i].set_used(true);
    ImDelayChatRooms()[i].set_app(handle_);
    ImDelayChatRooms()[i].set_room(1000 + i);
  }
  const mt::TU32 h = U32(handle_);
  for (const mt::TImMulitChatCreateInfo& info : {CreateInfo("temporary"), CreateInfo("meeting", "8001234")}) {
    Send(Request(ev::Ev_MT_ImMulitChatCreate_Req, {&h, &info}));
    Svc().Expect(ev::Ev_MT_ImMulitChatCreate_Rsp).WithPath(RequestPath()).With(U32(kImErrNoDelayRoom)).With(h).With(info);
  }
  Svc().ExpectNothingElse();
  EXPECT_EQ(WaitingMeetings(), 0u);
}

TEST_F(GroupTest, FortyWaitingRoomMessagesMakeTheNextOneBusy) {
  LoginAlice();
  ImLockSentMsgCache();
  for (uint32_t i = 0; i < 40; ++i) {
    mt::TCacheGroupChatMsg& place = ImSentMsgCacheUnlocked().atGroup[i];
    place.set_used(true);
    place.set_handle(handle_);
    place.set_contextid(500 + i);
  }
  ImUnlockSentMsgCache();
  const mt::TU32 h = U32(handle_);
  const mt::TImMultiChatMessage message = RoomMessage("r1@conference.localhost", "one too many");
  Send(Request(ev::Ev_MT_ImSendMulitSMS_Req, {&h, &message}));
  Svc().Expect(ev::Ev_MT_ImSendMulitSMS_Rsp)
      .WithPath(RequestPath())
      .WithBodyCount(3)
      .With(U32(kImErrSentCacheFull))
      .With(h)
      .With(message);
  Svc().ExpectNothingElse();
  // No place was given up, and no serial taken.
  ImLockSentMsgCache();
  uint32_t used = 0;
  for (const auto& place : ImSentMsgCacheUnlocked().atGroup) used += place.used() ? 1 : 0;
  const uint32_t serial = ImSentMsgCacheUnlocked().dwSerial;
  ImUnlockSentMsgCache();
  EXPECT_EQ(used, 40u);
  EXPECT_EQ(serial, 0u);
}

TEST_F(GroupTest, ShortChatBodiesAndRequestsWithoutARoomIdAreRefusedWith3) {
  LoginAlice();
  const mt::TU32 h = U32(handle_);
  const mt::TU32 room = U32(0x4321);  // a room handle, but no room id
  const mt::TRoomId noId;
  mt::TImChatRoomInfo name;
  name.set_sessionid(0x4321);
  name.set_chatname("new name");
  const mt::TImMultiChatMemberInfo members = Members("", {"bob@localhost"}, 0x4321);
  mt::TImMultiChatMessage noBody = RoomMessage("r1@conference.localhost", "");
  noBody.clear_messagebuf();
  const mt::TImMultiChatMessage shortBody = RoomMessage("r1@conference.localhost", "short", 0, kGroupTestBodyLen - 1);
  const mt::TImMultiChatMessage noRoom = RoomMessage("", "nowhere", 0x4321);
  struct Case {
    const char* request;
    const char* answer;
    std::vector<const google::protobuf::Message*> bodies;
  };
  const Case cases[] = {
      {ev::Ev_MT_ImSendMulitSMS_Req, ev::Ev_MT_ImSendMulitSMS_Rsp, {&h, &shortBody}},
      {ev::Ev_MT_ImSendMulitSMS_Req, ev::Ev_MT_ImSendMulitSMS_Rsp, {&h, &noBody}},
      {ev::Ev_MT_ImSendMulitSMS_Req, ev::Ev_MT_ImSendMulitSMS_Rsp, {&h, &noRoom}},
      {ev::Ev_MT_ImMulitChatDestroy_Req, ev::Ev_MT_ImMulitChatDestroy_Rsp, {&h, &room, &noId}},
      {ev::Ev_MT_ImMulitChatQuit_Req, ev::Ev_MT_ImMulitChatQuit_Rsp, {&h, &room, &noId}},
      {ev::Ev_MT_ImMulitChatAddMember_Req, ev::Ev_MT_ImMulitChatAddMember_Rsp, {&h, &members}},
      {ev::Ev_MT_ImMulitChatDelMember_Req, ev::Ev_MT_ImMulitChatDelMember_Rsp, {&h, &members}},
      {ev::Ev_MT_ImSetChatroom_Req, ev::Ev_MT_ImSetChatroom_Rsp, {&h, &name}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    CMtMsg msg = Request(c.request);
    for (const auto* body : c.bodies) msg.AddBody(*body);
    Send(msg);
    auto e = Svc().Expect(c.answer);
    e.WithPath(RequestPath()).WithBodyCount(static_cast<uint32_t>(c.bodies.size() + 1));
    e.With(U32(JINGLE_ERR_INVALID_ARG));
    for (const auto* body : c.bodies) e.With(*body);
  }
  Svc().ExpectNothingElse();
  ImLockSentMsgCache();
  uint32_t used = 0;
  for (const auto& place : ImSentMsgCacheUnlocked().atGroup) used += place.used() ? 1 : 0;
  ImUnlockSentMsgCache();
  EXPECT_EQ(used, 0u);
}

TEST_F(GroupTest, MessageToARoomTheClientDoesNotHoldIsAnsweredWithItsCode) {
  LoginAlice();
  const mt::TU32 h = U32(handle_);
  const mt::TImMultiChatMessage message = RoomMessage("nowhere@conference.localhost", "lost");
  Send(Request(ev::Ev_MT_ImSendMulitSMS_Req, {&h, &message}));
  // The room id is looked up: no handle for a room that is not held.
  Svc().Expect(ev::Ev_MT_ImSendMulitSMS_Rsp).WithPath(RequestPath()).With(U32(JINGLE_ERR_ROOM_NOT_FOUND)).With(h).With(message);
  Svc().ExpectNothingElse();
  ImLockSentMsgCache();
  uint32_t used = 0;
  for (const auto& place : ImSentMsgCacheUnlocked().atGroup) used += place.used() ? 1 : 0;
  ImUnlockSentMsgCache();
  EXPECT_EQ(used, 0u);
}

// ---------------------------------------------------------------- member pages

TEST_F(GroupTest, MemberPagesByPositionEndWithTheLastFlag) {
  const uint32_t handle = LoginWithRoster("gpage", roster_env::Contacts("gpc", 15, "Team", true));
  ASSERT_NE(handle, 0u);
  handle_ = handle;
  const uint32_t team = roster_env::ClientGroupId(Client(), "Team");
  ASSERT_NE(team, 0u);
  const mt::TU32 h = U32(handle);
  const mt::TImSn sn = roster_env::Sn("  " + std::to_string(team));  // leading blanks are skipped
  struct Page {
    uint32_t position;
    uint32_t count;
    bool last;
  };
  std::vector<std::string> seen;
  for (const Page& p : {Page{0, 10, false}, Page{10, 5, true}, Page{15, 0, true}, Page{3, 10, false}}) {
    SCOPED_TRACE(p.position);
    const mt::TU32 position = U32(p.position);
    Send(Request(ev::Ev_MT_ImQueryMemberInfoByGroupSnAndPosition_Req, {&h, &sn, &position}));
    auto e = Svc().Expect(ev::Ev_MT_ImQueryMemberInfoByGroupSnAndPosition_Rsp);
    ASSERT_TRUE(e.Found());
    e.From(kImInsId).WithPath(RequestPath()).WithBodyCount(6).With(U32(0)).With(h).With(sn).With(position);
    e.WithBody(5, Bool(p.last));
    const auto* list = e.Msg().GetBody<mt::TImMemberList>(4);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->array_count(), p.count);
    ASSERT_EQ(static_cast<uint32_t>(list->array_size()), p.count);
    for (const mt::TImMemberInfo& m : list->array()) {
      EXPECT_EQ(m.groupsn(), std::to_string(team));
      EXPECT_NE(m.membersn(), "0");
      EXPECT_EQ(m.membertype(), mt::em_member_im_id);
      if (p.position != 3) seen.push_back(m.memberno());
    }
  }
  std::sort(seen.begin(), seen.end());
  ASSERT_EQ(seen.size(), 15u);
  for (uint32_t i = 0; i < 15; ++i) {
    char jid[32];
    std::snprintf(jid, sizeof jid, "gpc%03u@localhost", i + 1);
    EXPECT_EQ(seen[i], jid);
  }
  // A group the client does not know: its code, with the request's bodies.
  const mt::TImSn none = roster_env::Sn("no number");
  const mt::TU32 zero = U32(0);
  Send(Request(ev::Ev_MT_ImQueryMemberInfoByGroupSnAndPosition_Req, {&h, &none, &zero}));
  Svc()
      .Expect(ev::Ev_MT_ImQueryMemberInfoByGroupSnAndPosition_Rsp)
      .WithBodyCount(4)
      .With(U32(JINGLE_ERR_NO_SUCH_GROUP))
      .With(h)
      .With(none)
      .With(zero);
  Svc().ExpectNothingElse();
}

// ---------------------------------------------------------------- before the conference service is known

TEST_F(GroupTest, TemporaryRoomBeforeTheServiceIsKnownIsTriedTwiceThenAnsweredWithTheCode) {
  LoginWithoutConferenceService();
  GroupTestLog log;
  const mt::TU32 h = U32(handle_);
  const mt::TImMulitChatCreateInfo info = CreateInfo("talk");
  Send(Request(ev::Ev_MT_ImMulitChatCreate_Req, {&h, &info}));
  Run();
  EXPECT_EQ(log.Count("CreateUniqueRoom failed[12]"), 1u) << log.Text();
  Advance(400);
  Svc().ExpectNone(ev::Ev_MT_ImMulitChatCreate_Rsp);
  Advance(100);
  Svc()
      .Expect(ev::Ev_MT_ImMulitChatCreate_Rsp)
      .WithPath(RequestPath())
      .With(U32(JINGLE_ERR_NO_CONFERENCE_SERVICE))
      .With(h)
      .With(info);
  EXPECT_EQ(log.Count("CreateUniqueRoom failed[12]"), 2u);
  Svc().ExpectNothingElse();
  EXPECT_EQ(UsedDelayedRooms(), 0u);
  EXPECT_EQ(WaitingMeetings(), 0u);
}

TEST_F(GroupTest, MeetingRoomsBeforeTheServiceIsKnownAreParkedEightAtMostAndAnsweredWhenItIs) {
  LoginWithoutConferenceService();
  GroupTestLog log;
  const mt::TU32 h = U32(handle_);
  std::vector<mt::TImMulitChatCreateInfo> infos;
  for (uint32_t i = 0; i < 9; ++i) {
    SCOPED_TRACE(i);
    infos.push_back(CreateInfo("meeting " + std::to_string(i), "800123" + std::to_string(i)));
    Send(Request(ev::Ev_MT_ImMulitChatCreate_Req, {&h, &infos.back()}));
    Run();
    // The first try, then a pause of 500 ms on the platform clock.
    EXPECT_EQ(log.Count("try to enter chat-room for visual meeting, e164 = " + infos.back().confe164()), 1u);
    EXPECT_EQ(log.Count("try to enter chat-room for visual meeting again"), i);
    Advance(400);
    EXPECT_EQ(log.Count("try to enter chat-room for visual meeting again"), i);
    Advance(100);
    EXPECT_EQ(log.Count("try to enter chat-room for visual meeting again"), i + 1);
    EXPECT_EQ(log.Count("waiting for muc jid......"), std::min<uint32_t>(i + 1, 8));
    EXPECT_EQ(WaitingMeetings(), std::min<uint32_t>(i + 1, 8));
  }
  EXPECT_EQ(log.Count("all 8 waiting places taken, e164 = 8001238 dropped"), 1u);
  Svc().ExpectNothingElse();
  // The service is reported; the client still knows none: each parked
  // request is answered at once with the client's code, in place order; the
  // ninth, never parked, is not answered.
  CMtMsg available;
  available.SetMsgId(ev::Ev_MT_ImChatroomServiceAvailable_Ntf);
  available.AddBody(h);
  available.AddBody(Bool(false));
  Svc().Send(available);
  Run();
  EXPECT_EQ(log.Count("OnMucAvailable"), 1u);
  for (uint32_t i = 0; i < 8; ++i) {
    SCOPED_TRACE(i);
    Svc()
        .Expect(ev::Ev_MT_ImMulitChatCreate_Rsp)
        .WithPath(RequestPath())
        .WithBodyCount(3)
        .With(U32(JINGLE_ERR_NO_CONFERENCE_SERVICE))
        .With(h)
        .With(infos[i]);
  }
  Svc().ExpectNothingElse();
  EXPECT_EQ(WaitingMeetings(), 0u);
  EXPECT_EQ(UsedDelayedRooms(), 0u);
}

// ---------------------------------------------------------------- the client's conference service

TEST_F(GroupTest, ConferenceServiceOfTheClientApi) {
  char out[64];
  std::memset(out, 'x', sizeof out);
  EXPECT_EQ(LibJingleEx::GetConferenceService(nullptr, 64), static_cast<uint32_t>(JINGLE_ERR_INVALID_ARG));
  EXPECT_EQ(LibJingleEx::GetConferenceService(out, 0), static_cast<uint32_t>(JINGLE_ERR_INVALID_ARG));
  // Not logged in: none known.
  EXPECT_EQ(LibJingleEx::GetConferenceService(out, sizeof out), static_cast<uint32_t>(JINGLE_ERR_NO_CONFERENCE_SERVICE));
  EXPECT_EQ(out[0], '\0');
}

}  // namespace group_test
