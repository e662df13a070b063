// The group-chat handler on the running "im" with the real XMPP client
// against prosody: bodies that do not fit, the handle check, the delayed-room
// and sent-message limits, refused requests, the member page by position,
// the conference service of the client API, meeting rooms asked for before
// the conference service is known, and the room roads with the peers.

#include <gtest/gtest.h>


#include <log4cplus/logger.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "xmpptest/client_data_lock.h"
#include "im_cache.h"
#include "im_common.h"
#include "im_group_handler.h"
#include "im_login_handler.h"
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
    xmpptest::ProsodyOptions options;
    options.muc = false;
    noMuc_ = std::make_unique<xmpptest::Prosody>(options);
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

  // A temporary room asked for where the client knows no conference service:
  // its first try is refused at once and logged.
  void AskForATemporaryRoomRefusedAtOnce(GroupTestLog& log, const mt::TU32& h,
                                         const mt::TImMulitChatCreateInfo& info) {
    Send(Request(ev::Ev_MT_ImMulitChatCreate_Req, {&h, &info}));
    Run();
    EXPECT_EQ(log.Count("CreateUniqueRoom failed[12]"), 1u) << log.Text();
  }
  // The second try is refused too: the creation is answered with the
  // client's code and the request's bodies, and nothing else comes.
  void ExpectTheSecondTryAnsweredWithTheCode(GroupTestLog& log, const mt::TU32& h,
                                             const mt::TImMulitChatCreateInfo& info) {
    Svc()
        .Expect(ev::Ev_MT_ImMulitChatCreate_Rsp)
        .WithPath(RequestPath())
        .With(U32(JINGLE_ERR_NO_CONFERENCE_SERVICE))
        .With(h)
        .With(info);
    EXPECT_EQ(log.Count("CreateUniqueRoom failed[12]"), 2u);
    Svc().ExpectNothingElse();
  }

  // A meeting room asked for where the client knows no conference service,
  // past the second try's timer (500 ms on the platform's wheel of 100 ms
  // steps).
  void AskForAMeetingRoomPastTheSecondTry(const mt::TU32& h, const mt::TImMulitChatCreateInfo& info) {
    Send(Request(ev::Ev_MT_ImMulitChatCreate_Req, {&h, &info}));
    Run();
    Advance(600);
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
  AskForATemporaryRoomRefusedAtOnce(log, h, info);
  Advance(400);
  Svc().ExpectNone(ev::Ev_MT_ImMulitChatCreate_Rsp);
  Advance(200);  // a timer of 500 ms: the platform's wheel turns in steps of 100 ms
  ExpectTheSecondTryAnsweredWithTheCode(log, h, info);
  EXPECT_EQ(UsedDelayedRooms(), 0u);
  EXPECT_EQ(WaitingMeetings(), 0u);
}

// The 500 ms before the second try are a timer of the im task, which serves
// other requests meanwhile: a request refused at once is answered before
// the waiting creation's answer.
TEST_F(GroupTest, TheImTaskServesOtherRequestsWhileACreationWaitsForItsSecondTry) {
  LoginWithoutConferenceService();
  GroupTestLog log;
  const mt::TU32 h = U32(handle_);
  const mt::TImMulitChatCreateInfo info = CreateInfo("talk");
  AskForATemporaryRoomRefusedAtOnce(log, h, info);
  const mt::TU32 stale = U32(handle_ + 1);
  Send(Request(ev::Ev_MT_ImMulitChatCreate_Req, {&stale, &info}));
  Run();
  Svc()
      .Expect(ev::Ev_MT_ImMulitChatCreate_Rsp)
      .WithPath(RequestPath())
      .With(U32(kImErrInvalidHandle))
      .With(stale)
      .With(info);
  Svc().ExpectNothingElse();
  Advance(600);
  ExpectTheSecondTryAnsweredWithTheCode(log, h, info);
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
    // The first try, then a timer of 500 ms (the platform's wheel turns in
    // steps of 100 ms).
    EXPECT_EQ(log.Count("try to enter chat-room for visual meeting, e164 = " + infos.back().confe164()), 1u);
    EXPECT_EQ(log.Count("try to enter chat-room for visual meeting again"), i);
    Advance(400);
    EXPECT_EQ(log.Count("try to enter chat-room for visual meeting again"), i);
    Advance(200);
    EXPECT_EQ(log.Count("try to enter chat-room for visual meeting again"), i + 1);
    EXPECT_EQ(log.Count("waiting for muc jid......"), std::min<uint32_t>(i + 1, 8));
    EXPECT_EQ(WaitingMeetings(), std::min<uint32_t>(i + 1, 8));
  }
  EXPECT_EQ(log.Count("all 8 waiting places taken, e164 = 8001238 dropped"), 1u);
  Svc().ExpectNothingElse();
  // A service notice on the bus from another sender is not im's: nothing
  // moves.
  CMtMsg available;
  available.SetMsgId(ev::Ev_MT_ImChatroomServiceAvailable_Ntf);
  available.AddBody(h);
  available.AddBody(Bool(false));
  Svc().Send(available);
  Run();
  EXPECT_EQ(log.Count("OnMucAvailable"), 0u);
  EXPECT_EQ(WaitingMeetings(), 8u);
  // The relay reports the service; the client still knows none: each parked
  // request is answered at once with the client's code, in place order; the
  // ninth, never parked, is not answered.
  OnXmppNotify(ON_CHATROOM_SERVICE_AVAILABLE, CMtImMsgLoginHandler::ClientOf(handle_), 0, nullptr, 0);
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

TEST_F(GroupTest, ServiceNoticeOfAnotherClientLeavesTheParkedRequestsWaiting) {
  LoginWithoutConferenceService();
  GroupTestLog log;
  const mt::TU32 h = U32(handle_);
  const mt::TImMulitChatCreateInfo info = CreateInfo("meeting", "8005550");
  AskForAMeetingRoomPastTheSecondTry(h, info);
  ASSERT_EQ(WaitingMeetings(), 1u);
  // im's copy of the notice as the relay posts it, for a client that is not
  // the logged-in one: nothing is tried.
  CMtMsg other;
  other.SetMsgId(ev::Ev_MT_ImChatroomServiceAvailable_Ntf);
  other.AddBody(U32(handle_ + 1));
  other.AddBody(Bool(false));
  ASSERT_TRUE(ImPostToSelf(other));
  Run();
  EXPECT_EQ(log.Count("is not the logged-in client, ignored"), 1u) << log.Text();
  EXPECT_EQ(WaitingMeetings(), 1u);
  Svc().ExpectNone(ev::Ev_MT_ImMulitChatCreate_Rsp);
  // The own client's notice answers it (the client still knows no service).
  CMtMsg own;
  own.SetMsgId(ev::Ev_MT_ImChatroomServiceAvailable_Ntf);
  own.AddBody(h);
  own.AddBody(Bool(false));
  ASSERT_TRUE(ImPostToSelf(own));
  Svc()
      .Expect(ev::Ev_MT_ImMulitChatCreate_Rsp)
      .WithPath(RequestPath())
      .With(U32(JINGLE_ERR_NO_CONFERENCE_SERVICE))
      .With(h)
      .With(info);
  EXPECT_EQ(WaitingMeetings(), 0u);
  Svc().ExpectNothingElse();
}

TEST_F(GroupTest, ParkedMeetingRequestsEndWithTheSession) {
  LoginWithoutConferenceService();
  const mt::TU32 h = U32(handle_);
  const mt::TImMulitChatCreateInfo info = CreateInfo("meeting", "8005551");
  AskForAMeetingRoomPastTheSecondTry(h, info);
  ASSERT_EQ(WaitingMeetings(), 1u);
  // Another session's parked request is not this logout's.
  const mt::TImMulitChatCreateInfo others = CreateInfo("other", "8005552");
  CMucWaitList& list = CMucWaitList::Instance();
  list.Lock();
  ASSERT_GE(list.Park(handle_ + 1, others, std::string(), 0), 0);
  list.Unlock();
  ASSERT_TRUE(Logout(handle_));
  handle_ = 0;
  EXPECT_EQ(WaitingMeetings(), 1u);
  list.Lock();
  uint32_t left = 0;
  for (uint32_t i = 0; i < CMucWaitList::kPlaces; ++i) {
    if (list.InUse(i)) left = list.At(i).app();
  }
  list.Unlock();
  EXPECT_NE(left, h.value());
  Run();
  Svc().ExpectNone(ev::Ev_MT_ImMulitChatCreate_Rsp);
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

// ---------------------------------------------------------------- rooms at prosody

Json::Value GroupTestCmd(const std::string& name, std::initializer_list<std::pair<const char*, Json::Value>> fields) {
  Json::Value cmd = xmpptest::Cmd(name);
  for (const auto& [key, value] : fields) cmd[key] = value;
  return cmd;
}

class GroupRoomTest : public GroupTest {
 protected:
  // Alice logged in to `server` (the shared one by default), the client
  // knowing its conference service.
  void LoginAliceAt(xmpptest::Prosody& server) {
    ASSERT_TRUE(server.AddUser("alice", "secret"));
    Svc().Subscribe({ev::Ev_MT_ImPersistentChatrooms_Fin_Ntf});
    Run();
    mt::TImUserLogin login = LoginRecord("alice", "secret");
    login.set_port(server.Port());
    handle_ = Login(login);
    ASSERT_NE(handle_, 0u);
    ASSERT_TRUE(RunUntil([] {
      char service[128] = {};
      return LibJingleEx::GetConferenceService(service, sizeof service) == 0;
    })) << "the client never found the conference service";
    char service[128] = {};
    ASSERT_EQ(LibJingleEx::GetConferenceService(service, sizeof service), 0u);
    EXPECT_STREQ(service, kGroupTestService);
    // Ready for invitations: until the desktop side is ready and the saved
    // rooms are loaded the client holds them back.
    const mt::TU32 h = U32(handle_);
    Send(Request(ev::Ev_MT_ImSetReady_Req, {&h}));
    auto ready = Svc().Await(ev::Ev_MT_ImSetReady_Rsp);
    ASSERT_TRUE(ready.Found());
    ready.With(U32(0));
    ASSERT_TRUE(Svc().Await(ev::Ev_MT_ImPersistentChatrooms_Fin_Ntf, 20s).Found()) << "the saved rooms never loaded";
    // The client sends its initial presence a second (platform time) after
    // the stream opened; until then the server keeps stanzas to the bare
    // JID (a room's invitation) offline.
    Advance(1000);
    Run();
    char small[8] = {};
    EXPECT_EQ(LibJingleEx::GetConferenceService(small, sizeof small), static_cast<uint32_t>(JINGLE_ERR_INVALID_ARG));
    EXPECT_EQ(small[0], '\0');
  }
  // A temporary room created through im: its answer's info (owner true).
  mt::TImMulitChatCreateInfo CreateRoom(const std::string& name) {
    const mt::TU32 h = U32(handle_);
    const mt::TImMulitChatCreateInfo info = CreateInfo(name);
    Send(Request(ev::Ev_MT_ImMulitChatCreate_Req, {&h, &info}));
    auto e = Svc().Await(ev::Ev_MT_ImMulitChatCreate_Rsp, 20s);
    if (!e.Found()) {
      ADD_FAILURE() << "no answer to the creation of " << name;
      return {};
    }
    e.From(kImInsId).WithPath(RequestPath()).WithBodyCount(3).With(U32(0)).With(h);
    const auto* got = e.Msg().GetBody<mt::TImMulitChatCreateInfo>(2);
    if (got == nullptr) {
      ADD_FAILURE() << "an answer without its info";
      return {};
    }
    return *got;
  }
  void StartBob(xmpptest::Prosody& server) {
    ASSERT_TRUE(server.AddUser("bob", "bobpw"));
    ASSERT_TRUE(bob_.StartSlixmpp());
    ASSERT_TRUE(bob_.Call(xmpptest::SlixLogin("bob@localhost/pc", "bobpw", server.Port())).get("ok", false).asBool());
  }

  xmpptest::JsonPeer bob_;
};

TEST_F(GroupRoomTest, UniqueRoomMessagesBothWaysAndTheScreenedRoom) {
  LoginAliceAt(Server());
  const mt::TImMulitChatCreateInfo room = CreateRoom("Team");
  EXPECT_EQ(room.chatname(), "Team");
  EXPECT_TRUE(room.owner());
  EXPECT_NE(room.sessionid(), 0u);
  const std::string suffix = std::string("@") + kGroupTestService;
  ASSERT_GT(room.roomid().size(), suffix.size());
  EXPECT_EQ(room.roomid().substr(room.roomid().size() - suffix.size()), suffix);
  EXPECT_EQ(UsedDelayedRooms(), 0u);

  // A members-only room: bob is added as a member (an empty number and a
  // number that is no JID are skipped), then joins.
  StartBob(Server());
  const mt::TU32 h = U32(handle_);
  const mt::TImMultiChatMemberInfo members = Members(room.roomid(), {"bob@localhost", "@@"});
  Send(Request(ev::Ev_MT_ImMulitChatAddMember_Req, {&h, &members}));
  mt::TImMultiChatMemberInfo resolved = members;
  resolved.set_sessionid(room.sessionid());
  Svc().Expect(ev::Ev_MT_ImMulitChatAddMember_Rsp).WithPath(RequestPath()).WithBodyCount(3).With(U32(0)).With(h).With(resolved);
  ASSERT_TRUE(bob_.WaitRoomEvent("room_invite", room.roomid())) << "bob was not invited";
  const Json::Value joined = bob_.Call(xmpptest::SlixJoin(room.roomid(), "bob"));
  ASSERT_TRUE(joined.get("ok", false).asBool()) << joined;
  Svc().Subscribe({ev::Ev_MT_ImSendMulitSMS_Ntf});
  Run();

  // A message: the instant answer at once, the final one on the room's echo.
  const mt::TImMultiChatMessage message = RoomMessage(room.roomid(), "hello <room> & all");
  Send(Request(ev::Ev_MT_ImSendMulitSMS_Req, {&h, &message}));
  // (The room's copy of the message may come before the instant answer.)
  auto instant = Svc().Await(ev::Ev_MT_ImSendMulitSMSInstant_Rsp);
  ASSERT_TRUE(instant.Found());
  instant.From(kImInsId).WithPath(RequestPath()).WithBodyCount(2).With(h);
  const auto* sent = instant.Msg().GetBody<mt::TImMultiChatMessage>(1);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->sessionid(), room.sessionid());  // looked up from the room id
  ASSERT_EQ(sent->messagebuf().mgsbody().size(), kGroupTestBodyLen);
  EXPECT_EQ(GroupTestBodyText(sent->messagebuf().mgsbody()), "hello <room> & all");
  EXPECT_NE(GroupTestBodyTime(sent->messagebuf().mgsbody()), 0u);
  auto got = bob_.WaitRoomEvent("room_message", room.roomid(),
                                [](const Json::Value& v) { return v.get("nick", "").asString() != "bob"; });
  ASSERT_TRUE(got);
  EXPECT_EQ((*got)["content"].asString(), "hello <room> & all") << *got;
  auto final = Svc().Await(ev::Ev_MT_ImSendMulitSMS_Rsp);
  ASSERT_TRUE(final.Found());
  final.WithPath(RequestPath()).WithBodyCount(3).With(U32(0)).With(h).With(*sent);

  // The other way: bob's message reaches the requester's side as a notice.
  Json::Value say = GroupTestCmd("groupchat", {{"room", room.roomid()}, {"body", "hi alice"}, {"id", "g-1"}});
  say["xml"].append("<xbody xmlns='plexa:xchat' ver='1.1'><content>hi alice</content></xbody>");
  ASSERT_TRUE(bob_.Call(say).isMember("reply"));
  // (The room's copy of alice's own message may come first.)
  std::optional<mtbustest::Expectation> fromBob;
  for (int i = 0; i < 3 && !fromBob; ++i) {
    auto in = Svc().Await(ev::Ev_MT_ImSendMulitSMS_Ntf);
    ASSERT_TRUE(in.Found());
    const auto* m = in.Msg().GetBody<mt::TImMultiChatMessage>(2);
    ASSERT_NE(m, nullptr);
    if (m->srcno() != "alice@localhost") fromBob = in;
  }
  ASSERT_TRUE(fromBob);
  fromBob->WithBody(1, h);
  const auto* msg = fromBob->Msg().GetBody<mt::TImMultiChatMessage>(2);
  ASSERT_NE(msg, nullptr);
  EXPECT_EQ(msg->roomid().roomid(), room.roomid());
  EXPECT_EQ(msg->srcno(), "bob@localhost");
  EXPECT_EQ(msg->msgid(), "g-1");
  EXPECT_EQ(GroupTestBodyText(msg->messagebuf().mgsbody()), "hi alice");

  // Screened: both answers at once, no place waits for the echo.
  TRoomPair pair{};
  const size_t at = room.roomid().find('@');
  std::strncpy(pair.roomId, room.roomid().substr(0, at).c_str(), sizeof pair.roomId - 1);
  std::strncpy(pair.service, kGroupTestService, sizeof pair.service - 1);
  ASSERT_EQ(LibJingleEx::ScreenChatroomsMsg(CMtImMsgLoginHandler::ClientOf(handle_), &pair, 1), 0u);
  ASSERT_TRUE(RunUntil([&] {
    uint32_t screened = 0;
    return LibJingleEx::IsScreenedChatroom(Client(), &pair, &screened) == 0 && screened == 1;
  }));
  Svc().Clear();
  const mt::TImMultiChatMessage muted = RoomMessage(room.roomid(), "into the muted room", room.sessionid());
  Send(Request(ev::Ev_MT_ImSendMulitSMS_Req, {&h, &muted}));
  auto first = Svc().Expect(ev::Ev_MT_ImSendMulitSMSInstant_Rsp);
  ASSERT_TRUE(first.Found());
  const auto* stamped = first.Msg().GetBody<mt::TImMultiChatMessage>(1);
  ASSERT_NE(stamped, nullptr);
  Svc().Expect(ev::Ev_MT_ImSendMulitSMS_Rsp).WithPath(RequestPath()).With(U32(0)).With(h).With(*stamped);
  ImLockSentMsgCache();
  uint32_t used = 0;
  for (const auto& place : ImSentMsgCacheUnlocked().atGroup) used += place.used() ? 1 : 0;
  ImUnlockSentMsgCache();
  EXPECT_EQ(used, 0u);
  Svc().ExpectNone(ev::Ev_MT_ImSendMulitSMS_Rsp);
}

TEST_F(GroupRoomTest, InvitationIntoARoomOfAnotherServiceIsDeclinedWithoutANotice) {
  LoginAliceAt(Server());
  GroupTestLog log;
  Svc().Subscribe({ev::Ev_MT_ImMulitChatCreate_Ntf});
  Run();
  struct Case {
    const char* room;
    bool foreign;
  };
  for (const Case& c : {Case{"r9@rooms.example.net", true}, Case{"r9@conference.localhost.example.net", true},
                        Case{"no-service", true}, Case{"r9@conference.localhost", false}}) {
    SCOPED_TRACE(c.room);
    mt::TImMulitChatCreateInfo info = CreateInfo("elsewhere", {}, c.room);
    info.set_sessionid(0x9999);
    info.set_inviterno("mallory@localhost");
    CMtMsg invited;
    invited.SetMsgId(ev::Ev_MT_ImInnerMulitChatCreate_Ntf);
    invited.AddBody(U32(handle_));
    invited.AddBody(info);
    ASSERT_TRUE(ImPostToSelf(invited));  // as the relay posts it
    Run();
    EXPECT_EQ(log.Count(std::string("into ") + c.room + " declined: not a room of the own conference service"),
              c.foreign ? 1u : 0u);
    // A room of the own service that the client holds no invitation for is
    // declined by the client's answer; no place is taken either way.
    EXPECT_EQ(UsedDelayedRooms(), 0u);
  }
  Svc().ExpectNothingElse();
}

// A room message sent while the XMPP client's worker holds the client's data
// lock and relays an echo (which takes the sent-message semaphore): the send
// must not wait for the data lock with the semaphore held.
TEST_F(GroupRoomTest, RoomMessageSentWhileTheWorkerRelaysAnEchoUnderTheDataLock) {
  LoginAliceAt(Server());
  const mt::TImMulitChatCreateInfo room = CreateRoom("Locked");
  const mt::TU32 h = U32(handle_);
  GroupTestLog log;
  std::atomic<bool> holding{false};
  std::atomic<bool> sawPlace{false};
  std::thread worker([&] {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    ImLockSentMsgCache();
    holding = true;
    // Until the handler is past its room lookups and waits for the
    // semaphore (nothing else takes the data lock on its way there).
    while (log.Count("bScreened = 0") == 0 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::yield();
    }
    {
      xmpptest::ClientDataLock data;  // as the worker's message task holds it
      ImUnlockSentMsgCache();
      // The relay of another message's echo needs the semaphore.
      while (!sawPlace && std::chrono::steady_clock::now() < deadline) {
        if (!ImTryLockSentMsgCache()) {
          std::this_thread::yield();
          continue;
        }
        for (const auto& place : ImSentMsgCacheUnlocked().atGroup) {
          if (place.used() && place.contextid() != 0) sawPlace = true;
        }
        ImUnlockSentMsgCache();
      }
    }
  });
  while (!holding) std::this_thread::yield();
  const mt::TImMultiChatMessage message = RoomMessage(room.roomid(), "past the lock");
  Send(Request(ev::Ev_MT_ImSendMulitSMS_Req, {&h, &message}));
  auto instant = Svc().Await(ev::Ev_MT_ImSendMulitSMSInstant_Rsp, 20s);
  worker.join();
  EXPECT_TRUE(sawPlace) << "the semaphore stayed taken while the send waited for the data lock";
  ASSERT_TRUE(instant.Found());
  const auto* sent = instant.Msg().GetBody<mt::TImMultiChatMessage>(1);
  ASSERT_NE(sent, nullptr);
  EXPECT_NE(GroupTestBodyTime(sent->messagebuf().mgsbody()), 0u);
  // The room's echo: the final answer carries the send time stamped into
  // the place after the send.
  auto final = Svc().Await(ev::Ev_MT_ImSendMulitSMS_Rsp, 20s);
  ASSERT_TRUE(final.Found());
  final.WithPath(RequestPath()).WithBodyCount(3).With(U32(0)).With(h).With(*sent);
  ImLockSentMsgCache();
  uint32_t used = 0;
  for (const auto& place : ImSentMsgCacheUnlocked().atGroup) used += place.used() ? 1 : 0;
  ImUnlockSentMsgCache();
  EXPECT_EQ(used, 0u);
}

TEST_F(GroupRoomTest, InvitationWhileTwentyTemporaryRoomsAreHeldIsDeclinedWithTheLimit) {
  LoginAliceAt(Server());
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(CreateRoom("held " + std::to_string(i)).owner());
  }
  Svc().Subscribe({ev::Ev_MT_ImMulitChatCreate_Ntf});
  Run();
  GroupTestLog log;
  // The mediated invitation goes to alice's bare JID: it reaches the client
  // once its initial presence is out. Another resource of alice sees it.
  xmpptest::JsonPeer watch;
  ASSERT_TRUE(watch.StartSlixmpp());
  ASSERT_TRUE(watch.Call(xmpptest::SlixLogin("alice@localhost/watch", "secret", Server().Port()))
                  .get("ok", false)
                  .asBool());
  ASSERT_TRUE(watch.Wait([](const Json::Value& v) {
    return v.get("event", "").asString() == "presence" && v.get("from", "").asString() == "alice@localhost/lk" &&
           v.get("type", Json::Value()).isNull();
  })) << "alice's initial presence never went out";
  ASSERT_TRUE(Server().AddUser("dave", "davepw"));
  xmpptest::JsonPeer dave;
  ASSERT_TRUE(StartXmppPeer(dave));
  ASSERT_TRUE(XmppPeerSignIn(dave, "dave", "davepw"));
  ASSERT_EQ(dave.Call(GroupTestCmd("create_room", {{"name", "Dave's"}, {"persistent", 0}}))["result"].asUInt(), 0u);
  auto created = dave.WaitEvent("ON_CREATE_UNIQUE_CHATROOM");
  ASSERT_TRUE(created);
  ASSERT_EQ((*created)["result"].asInt(), 0) << *created;
  const std::string room = (*created)["room"].asString();
  ASSERT_EQ(dave.Call(GroupTestCmd("invite", {{"room", room}, {"jid", "alice@localhost"}}))["result"].asUInt(), 0u);
  // im answers the invitation on its task: the bus runs while the peer is
  // watched.
  std::optional<Json::Value> declined;
  ASSERT_TRUE(RunUntil([&] { return (declined = dave.WaitEvent("ON_DECLINE", 50ms)).has_value(); }, 20s))
      << "no decline reached the inviter\n" << log.Text();
  EXPECT_EQ((*declined)["room"].asString(), room) << *declined;
  EXPECT_EQ((*declined)["reason"].asUInt(), 2u) << *declined;  // the temporary-room limit
  const std::string decliner = (*declined)["decliner"].asString();
  EXPECT_EQ(decliner.substr(0, decliner.find('/')), "alice@localhost") << *declined;
  Run();
  EXPECT_EQ(log.Count("into " + room + ", code = 41"), 1u) << log.Text();
  EXPECT_EQ(UsedDelayedRooms(), 0u);
  Svc().ExpectNone(ev::Ev_MT_ImMulitChatCreate_Ntf);
  (void)dave.Call(xmpptest::Cmd("logout"));
}

// The conference service is the session's: after a login that found it, a
// logout and a login to a server without one, the client knows none and a
// meeting room asked for is tried twice and parked.
TEST_F(GroupRoomTest, ConferenceServiceOfAnEarlierSessionIsForgottenAtTheNextLogin) {
  LoginAliceAt(Server());
  ASSERT_TRUE(Logout(handle_));
  handle_ = 0;
  // A new im in the same program (as the next test's).
  StopIm();
  StartIm();
  LoginWithoutConferenceService();
  GroupTestLog log;
  const mt::TU32 h = U32(handle_);
  const mt::TImMulitChatCreateInfo info = CreateInfo("meeting", "8007770");
  AskForAMeetingRoomPastTheSecondTry(h, info);
  EXPECT_EQ(log.Count("try to enter chat-room for visual meeting again"), 1u) << log.Text();
  EXPECT_EQ(log.Count("waiting for muc jid......"), 1u);
  EXPECT_EQ(WaitingMeetings(), 1u);
  Svc().ExpectNone(ev::Ev_MT_ImMulitChatCreate_Rsp);
}

}  // namespace group_test
