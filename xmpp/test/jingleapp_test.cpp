// The client application: login states, length checks, the requests it
// forwards, server time on the manual clock, status, chat states, held
// invitations, held persistent rooms, screened rooms, received files and
// the file-name helpers.

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "fileshare/innerTypes.h"
#include "jingle_fixture.h"
#include "talk/libjingle/clientTexts.h"
#include "task/xmppprivatetask.h"
#include "talk/libjingle/utilsFunc.h"
#include "zur/clock.h"
#include "zurtest/temp_dir.h"

namespace {

using namespace jingletest;

class JingleAppTest : public JingleTest {};

TEST_F(JingleAppTest, ShortLoginBodyIsDroppedAndTheInstanceStillLogs) {
  InitClient();
  // As Login does, without its body: the worker and the start semaphore.
  g_cJingleData.SetAppHandle(1);
  g_cJingleData.SetJingleIfState(STATE_LOGGING);
  std::vector<uint8_t> short_login(1455, 0);
  PostToApp(EV_MT_JINGLE_LOGIN_CMD, short_login.data(), short_login.size());
  Settle();
  EXPECT_EQ(JingleAppState(), JINGLE_INS_LOGGING);
  EXPECT_EQ(Stage::Get().forwarded.Count(IsForward(EV_JINGLE_XMPP_LOGIN_REQ)), 0u);
  // A logout then goes to Logouting, and the worker's answer ends it.
  EXPECT_EQ(LibJingleEx::Logout(&g_cJingleData), 0u);
  EXPECT_EQ(Stage::Get().forwarded.Count(IsForward(EV_JINGLE_XMPP_LOGOUT_REQ)), 1u);
  EXPECT_EQ(JingleAppState(), JINGLE_INS_IDLE);
  EXPECT_EQ(g_cJingleData.GetXmppApp(), nullptr);
}

TEST_F(JingleAppTest, LogoutEventInIdleStopsTheWorkerAndGivesTheSemaphore) {
  InitClient();
  g_cJingleData.SetAppHandle(1);
  ASSERT_NE(g_cJingleData.GetXmppApp(), nullptr);
  EXPECT_FALSE(g_cJingleData.TakeStartSemByTime(0));
  PostToApp(EV_MT_JINGLE_LOGOUT_CMD);
  ASSERT_TRUE(WaitFor([] { return g_cJingleData.GetXmppApp() == nullptr; }));
  Settle();
  EXPECT_TRUE(g_cJingleData.TakeStartSemByTime(0));
  g_cJingleData.GiveStartSem();
  EXPECT_EQ(Stage::Get().notices.Count(IsNotice(ON_XMPP_STATE)), 0u);
  EXPECT_EQ(JingleAppState(), JINGLE_INS_IDLE);
}

TEST_F(JingleAppTest, ServerTimeQueriesAndHalfTheRoundTrip) {
  ZurManualClock clock;
  SignIn();
  // A query right after the acknowledgement...
  EXPECT_TRUE(Stage::Get().forwarded.WaitCount(IsForward(EV_JINGLE_XMPP_QUERY_SERVERTIME_CMD), 1));
  EXPECT_EQ(Stage::Get().forwarded.Count(IsForward(EV_JINGLE_XMPP_QUERY_SERVERTIME_CMD)), 1u);
  // ...answered 400 ms later: the time belongs to the tick 200 ms before the answer.
  AdvanceClock(clock, 400);
  char text[255] = {};
  CopyXmppText("20230712T11:24:16", text, sizeof(text));
  PostToApp(EV_XMPP_JINGLE_SET_SERVERTIME_NTY, text, sizeof(text));
  Settle();
  const uint32_t instant = 1689161056;  // 2023-07-12 11:24:16 UTC
  uint32_t now = 0;
  ASSERT_EQ(LibJingleEx::GetServerTime(handle_, &now), 0u);
  EXPECT_EQ(now, instant);
  AdvanceClock(clock, 799);
  ASSERT_EQ(LibJingleEx::GetServerTime(handle_, &now), 0u);
  EXPECT_EQ(now, instant);
  AdvanceClock(clock, 1);  // 1000 ms after the credited tick
  ASSERT_EQ(LibJingleEx::GetServerTime(handle_, &now), 0u);
  EXPECT_EQ(now, instant + 1);
  // And one query every 60000 ms while in Service.
  AdvanceClock(clock, 60000);
  EXPECT_TRUE(Stage::Get().forwarded.WaitCount(IsForward(EV_JINGLE_XMPP_QUERY_SERVERTIME_CMD), 2));
  Settle();  // the timer is set again once the expiry is handled
  AdvanceClock(clock, 59900);
  Settle();
  EXPECT_EQ(Stage::Get().forwarded.Count(IsForward(EV_JINGLE_XMPP_QUERY_SERVERTIME_CMD)), 2u);
  AdvanceClock(clock, 200);  // the platform timer fires at a tick after its expiry
  EXPECT_TRUE(Stage::Get().forwarded.WaitCount(IsForward(EV_JINGLE_XMPP_QUERY_SERVERTIME_CMD), 3));
}

// An answer that is no time keeps the server time known before.
TEST_F(JingleAppTest, ServerTimeThatDoesNotConvertIsNotStored) {
  ZurManualClock clock;
  SignIn();
  char text[255] = {};
  CopyXmppText("20230712T11:24:16", text, sizeof(text));
  PostToApp(EV_XMPP_JINGLE_SET_SERVERTIME_NTY, text, sizeof(text));
  Settle();
  uint32_t now = 0;
  ASSERT_EQ(LibJingleEx::GetServerTime(handle_, &now), 0u);
  EXPECT_EQ(now, 1689161056u);
  for (const char* bad : {"20231312T11:24:16", "garbage", "", "20230230T11:24:16"}) {
    char body[255] = {};
    CopyXmppText(bad, body, sizeof(body));
    PostToApp(EV_XMPP_JINGLE_SET_SERVERTIME_NTY, body, sizeof(body));
    Settle();
    ASSERT_EQ(LibJingleEx::GetServerTime(handle_, &now), 0u);
    EXPECT_EQ(now, 1689161056u) << bad;
  }
}

TEST(JingleServerTimeText, Conversion) {
  struct Case {
    const char* text;
    int64_t expected;
  } cases[] = {
      {"20230712T11:24:16", 1689161056}, {"19700101T00:00:00", 0},     {"20230712T11:24", 0},
      {"2023-07-12T11:24:16", 0},        {"20231312T11:24:16", 0},     {"20230712 11:24:16", 0},
      {"2023071xT11:24:16", 0},          {"20240229T23:59:59", 1709251199},
  };
  for (const Case& c : cases) EXPECT_EQ(JingleParseServerTime(c.text), c.expected) << c.text;
  EXPECT_EQ(JingleParseServerTime(nullptr), 0);
}

TEST_F(JingleAppTest, ChatStateIsPostedOnlyWhenItChanges) {
  SignIn();
  const TJidRecord peer = Jid("bob", "localhost", "desk");
  TChatMessage msg = {};
  uint32_t time = 0;
  ASSERT_EQ(LibJingleEx::SendCharState(handle_, &peer, 1), 0u);
  ASSERT_EQ(LibJingleEx::SendCharState(handle_, &peer, 1), 0u);
  Settle();
  EXPECT_EQ(Stage::Get().forwarded.Count(IsForward(EV_JINGLE_XMPP_SEND_CHARSTATE_CMD)), 1u);
  ASSERT_EQ(LibJingleEx::SendMsg(handle_, &peer, &msg, &time, 1), 0u);
  ASSERT_EQ(LibJingleEx::SendCharState(handle_, &peer, 1), 0u);
  Settle();
  EXPECT_EQ(Stage::Get().forwarded.Count(IsForward(EV_JINGLE_XMPP_SEND_CHARSTATE_CMD)), 2u);
  Forwarded f;
  ASSERT_TRUE(Stage::Get().forwarded.Next(IsForward(EV_JINGLE_XMPP_SEND_CHARSTATE_CMD), &f));
  ASSERT_EQ(f.Bytes().size(), 196u);
  EXPECT_EQ(TextAt(f.Bytes(), 0, 64), "bob");
  EXPECT_EQ(ReadAt<uint32_t>(f.Bytes(), 192), 1u);
  // Messages to peers no chat state went to leave the presence table as is.
  size_t entries = 0;
  {
    JAutoLock lock;
    entries = g_cJingleData.m_vMemberGroups.size();
  }
  for (int i = 0; i < 50; ++i) {
    const TJidRecord other = Jid(("peer" + std::to_string(i)).c_str(), "localhost", "desk");
    ASSERT_EQ(LibJingleEx::SendMsg(handle_, &other, &msg, &time, 1), 0u);
  }
  Settle();
  EXPECT_EQ(Stage::Get().forwarded.Count(IsForward(EV_JINGLE_XMPP_SEND_P2PMSG_CMD)), 51u);
  JAutoLock lock;
  EXPECT_EQ(g_cJingleData.m_vMemberGroups.size(), entries);
}

TEST_F(JingleAppTest, StatusMaskCases) {
  SignIn();
  auto forwarded_ids = [] {
    std::vector<uint32_t> ids;
    for (const Forwarded& f : Stage::Get().forwarded.All())
      if (f.id == EV_JINGLE_XMPP_SET_STATUS_CMD || f.id == XMPP_MSG_LEAVE_MEETING_ROOM) ids.push_back(f.id);
    return ids;
  };
  ASSERT_EQ(LibJingleEx::SetStatus(handle_, 3, 0, 4, 0), 0u);  // mask 0
  Settle();
  EXPECT_TRUE(forwarded_ids().empty());
  ASSERT_EQ(LibJingleEx::SetStatus(handle_, 6, 0, 0, 1), 0u);  // status 6
  ASSERT_EQ(LibJingleEx::SetStatus(handle_, 6, 0, 0, 1), 0u);  // unchanged
  Settle();
  EXPECT_EQ(forwarded_ids(), (std::vector<uint32_t>{EV_JINGLE_XMPP_SET_STATUS_CMD}));
  Stage::Get().forwarded.Clear();
  ASSERT_EQ(LibJingleEx::SetStatus(handle_, 1, 0, 8, 2), 0u);  // only the second value, status 6 kept
  Settle();
  EXPECT_EQ(forwarded_ids(),
            (std::vector<uint32_t>{XMPP_MSG_LEAVE_MEETING_ROOM, EV_JINGLE_XMPP_SET_STATUS_CMD}));
  Forwarded f;
  ASSERT_TRUE(Stage::Get().forwarded.Next(IsForward(EV_JINGLE_XMPP_SET_STATUS_CMD), &f));
  ASSERT_EQ(f.Bytes().size(), 12u);
  EXPECT_EQ(ReadAt<uint32_t>(f.Bytes(), 4), 8u);
  EXPECT_EQ(ReadAt<uint32_t>(f.Bytes(), 8), 2u);
}

TEST_F(JingleAppTest, DeclinedInvitationRemovesTheRoom) {
  SignIn();
  TRoomRecord* room = g_cJingleData.AddRoom("invited", 0, 6, 0, 0);
  {
    JAutoLock lock;
    CopyXmppText("r1", room->roomJid.node, 64);
    CopyXmppText("conf.localhost", room->roomJid.domain, 64);
  }
  ASSERT_EQ(LibJingleEx::AcceptInvite("r1@conf.localhost", 0), 0u);
  Settle();
  EXPECT_EQ(g_cJingleData.FindRoomByJid("r1", "conf.localhost"), nullptr);
  EXPECT_EQ(Stage::Get().forwarded.Count(IsForward(EV_JINGLE_XMPP_ACCEPTINVITE_CMD)), 0u);
  TRoomRecord* other = g_cJingleData.AddRoom("invited", 0, 6, 0, 0);
  {
    JAutoLock lock;
    CopyXmppText("r2", other->roomJid.node, 64);
    CopyXmppText("conf.localhost", other->roomJid.domain, 64);
  }
  ASSERT_EQ(LibJingleEx::AcceptInvite("r2@conf.localhost", 1), 0u);
  Forwarded f;
  ASSERT_TRUE(Stage::Get().forwarded.Next(IsForward(EV_JINGLE_XMPP_ACCEPTINVITE_CMD), &f));
  EXPECT_EQ(TextAt(f.Bytes(), 0, 64), "r2");
  EXPECT_EQ(f.Bytes().size(), 192u);
}

void AddHeldRooms(uint32_t count, uint32_t state, uint32_t kind = 0) {
  for (uint32_t i = 0; i < count; ++i) {
    TRoomRecord* room = g_cJingleData.AddRoom("held", 1, state, kind, 0);
    ASSERT_NE(room, nullptr);
    JAutoLock lock;
    snprintf(room->roomJid.node, 64, "held%u-%u", kind, i);
    CopyXmppText("conf.localhost", room->roomJid.domain, 64);
    snprintf(room->szRoomName, sizeof(room->szRoomName), "Room %u", i);
  }
}

TEST_F(JingleAppTest, HeldPersistentRoomsInBatchesOf61) {
  SignIn();
  ASSERT_EQ(LibJingleEx::GetHoldPersistentRoom(handle_), 0u);
  ASSERT_TRUE(Stage::Get().notices.WaitCount(IsNotice(ON_PERSISTENT_CHATROOMS_FIN), 1));
  EXPECT_EQ(Stage::Get().notices.Count(IsNotice(ON_PERSISTENT_CHATROOMS)), 0u);

  Stage::Get().notices.Clear();
  AddHeldRooms(122, 10);
  AddHeldRooms(3, 5, 1);  // meeting rooms are not reported
  ASSERT_EQ(LibJingleEx::GetHoldPersistentRoom(handle_), 0u);
  ASSERT_TRUE(Stage::Get().notices.WaitCount(IsNotice(ON_PERSISTENT_CHATROOMS_FIN), 1));
  std::vector<Notice> all = Stage::Get().notices.All();
  ASSERT_EQ(all.size(), 3u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(all[i].id, ON_PERSISTENT_CHATROOMS);
    ASSERT_EQ(all[i].data.size(), 4u + 61u * 324u);
    EXPECT_EQ(ReadAt<uint32_t>(all[i].data, 0), 61u);
  }
  EXPECT_EQ(all[2].id, ON_PERSISTENT_CHATROOMS_FIN);
  EXPECT_EQ(TextAt(all[0].data, 4, 64), "held0-0");
  EXPECT_EQ(TextAt(all[0].data, 4 + 64, 64), "conf.localhost");
  EXPECT_EQ(TextAt(all[0].data, 4 + 192, 132), "Room 0");
  EXPECT_EQ(TextAt(all[1].data, 4 + 60 * 324, 64), "held0-121");

  // The worker's own report (22051) takes the rooms in state 10 only.
  Stage::Get().notices.Clear();
  AddHeldRooms(1, 5);
  PostToApp(EV_XMPP_JINGLE_HOLD_PERSISTENT_ROOM_NTY);
  ASSERT_TRUE(Stage::Get().notices.WaitCount(IsNotice(ON_PERSISTENT_CHATROOMS_FIN), 1));
  EXPECT_EQ(Stage::Get().notices.Count(IsNotice(ON_PERSISTENT_CHATROOMS)), 2u);
}

TEST_F(JingleAppTest, ReadyWaitsForThePersistentRoomAnswer) {
  SignIn();
  {
    JAutoLock lock;
    auto* held = new THeldInvitation();
    *held = {};
    held->inviter = Jid("bob", "localhost", "desk");
    held->bPersistent = 1;
    CopyXmppText("Planning", held->szRoomName, sizeof(held->szRoomName));
    CopyXmppText("plan", held->szRoomId, sizeof(held->szRoomId));
    CopyXmppText("conf.localhost", held->szService, sizeof(held->szService));
    held->dwValue = 1;             // it came as a headline
    held->qwValue = 1766300000u;   // its delay stamp
    g_cJingleAppLists.heldInvitations.push_back(held);
    g_cJingleData.m_bPersistentRoomsLoaded = 0;
  }
  ASSERT_EQ(LibJingleEx::SetReady(handle_), 0u);
  Settle();
  EXPECT_EQ(Stage::Get().notices.Count(IsNotice(ON_MULTICHAT_CREATE)), 0u);
  {
    JAutoLock lock;
    g_cJingleData.m_bPersistentRoomsLoaded = 1;
  }
  Stage::Get().probe_data_lock = true;  // raised with the data lock let go
  ASSERT_EQ(LibJingleEx::SetReady(handle_), 0u);
  Notice notice;
  ASSERT_TRUE(Stage::Get().notices.Next(IsNotice(ON_MULTICHAT_CREATE), &notice));
  EXPECT_EQ(Stage::Get().notices_under_data_lock, 0);
  ASSERT_EQ(notice.data.size(), 468u);
  TRoomRecord* room = g_cJingleData.FindRoomByJid("plan", "conf.localhost");
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->dwState, 6u);
  // The held flags become the room's: the headline flag and the join time
  // (delayed room messages before it are history already seen).
  EXPECT_EQ(room->bHeadlineInvite, 1u);
  EXPECT_EQ(room->dwLastMsgTime, 1766300000u);
  EXPECT_EQ(room->dwDelivered, 0u);
  EXPECT_EQ(ReadAt<uint64_t>(notice.data, 0), reinterpret_cast<uintptr_t>(room));
  EXPECT_EQ(TextAt(notice.data, 8, 64), "bob");
  EXPECT_EQ(ReadAt<uint32_t>(notice.data, 200), 1u);
  EXPECT_EQ(TextAt(notice.data, 208, 132), "Planning");
  EXPECT_EQ(TextAt(notice.data, 340, 64), "plan");
  EXPECT_EQ(TextAt(notice.data, 404, 64), "conf.localhost");
  JAutoLock lock;
  EXPECT_TRUE(g_cJingleAppLists.heldInvitations.empty());
}

TEST_F(JingleAppTest, DelayedRoomEventsAfterReady) {
  SignIn();
  TRoomRecord* room = g_cJingleData.AddRoom("talk", 0, 5, 0, 0);
  {
    JAutoLock lock;
    CopyXmppText("r9", room->roomJid.node, 64);
    CopyXmppText("conf.localhost", room->roomJid.domain, 64);
    auto* carol = new TRoomParticipant();
    carol->jid = Jid("carol", "localhost", "desk");
    carol->dwPresence = PRESENCE_ONLINE;
    room->participants.push_back(carol);
    auto* delayed = new TDelayedRoomPresence();
    std::memset(delayed, 0, sizeof(*delayed));
    delayed->room = Jid("r9", "conf.localhost");
    delayed->member = Jid("carol", "localhost", "desk");
    delayed->nAffiliation = 2;
    g_cJingleAppLists.delayedPresences.push_back(delayed);
    auto* unknown_room = new TDelayedRoomPresence();
    std::memset(unknown_room, 0, sizeof(*unknown_room));
    unknown_room->room = Jid("gone", "conf.localhost");
    g_cJingleAppLists.delayedPresences.push_back(unknown_room);
    g_cJingleData.m_bPersistentRoomsLoaded = 1;
  }
  Stage::Get().probe_data_lock = true;  // raised with the data lock let go
  ASSERT_EQ(LibJingleEx::SetReady(handle_), 0u);
  Notice notice;
  ASSERT_TRUE(Stage::Get().notices.Next(IsNotice(ON_PARTICIPANT_PRESENCE), &notice));
  EXPECT_EQ(Stage::Get().notices_under_data_lock, 0);
  ASSERT_EQ(notice.data.size(), 360u);
  EXPECT_EQ(TextAt(notice.data, 8, 64), "carol");
  EXPECT_EQ(ReadAt<int32_t>(notice.data, 216), 2);   // affiliation
  EXPECT_EQ(ReadAt<uint32_t>(notice.data, 220), 0u);  // not self
  EXPECT_EQ(ReadAt<uint32_t>(notice.data, 224), 0u);  // left, not removed
  EXPECT_EQ(TextAt(notice.data, 232, 64), "r9");
  Settle();
  JAutoLock lock;
  EXPECT_TRUE(room->participants.empty());
  EXPECT_TRUE(g_cJingleAppLists.delayedPresences.empty());
}

TEST_F(JingleAppTest, CustomConfigWithTwoItems) {
  SignIn();
  {
    JAutoLock lock;
    g_cJingleData.m_bCustomCfgAvailable = 1;
  }
  TCustomConfigItem items[2] = {};
  CopyXmppText("Theme", items[0].szKey, 32);
  CopyXmppText("dark", items[0].szValue, 4096);
  CopyXmppText("lang", items[1].szKey, 32);
  CopyXmppText("fr", items[1].szValue, 4096);
  ASSERT_EQ(LibJingleEx::SetCustomCfg(handle_, items, 2), 0u);
  Forwarded f;
  ASSERT_TRUE(Stage::Get().forwarded.Next(IsForward(EV_JINGLE_XMPP_SETCUSTOMCFG_CMD), &f));
  const auto body = f.Bytes();
  ASSERT_EQ(body.size(), 16520u);
  EXPECT_EQ(ReadAt<uint64_t>(body, 16512), 2u);
  EXPECT_EQ(TextAt(body, 4128, 32), "lang");
  JAutoLock lock;
  EXPECT_STREQ(g_cJingleData.m_pCustomCfg->Get("theme"), "dark");
  EXPECT_STREQ(g_cJingleData.m_pCustomCfg->Get("lang"), "fr");
}

TEST_F(JingleAppTest, ScreenedRoomsKeepOnlyHeldPersistentRooms) {
  SignIn();
  {
    JAutoLock lock;
    g_cJingleData.m_bCustomCfgAvailable = 1;
    g_cJingleData.m_bPersistentRoomsLoaded = 1;
    TPersistentRoom held = {};
    CopyXmppText("keep", held.szRoomId, 64);
    CopyXmppText("conf.localhost", held.szService, 64);
    g_cJingleData.m_vPersistentRooms.push_back(held);
    g_cJingleData.m_pCustomCfg->Set("_screened_chatrooms_", "keep@conf.localhost drop@conf.localhost");
  }
  TCustomConfigItem item = {};
  CopyXmppText("_screened_chatrooms_", item.szKey, sizeof item.szKey);
  EXPECT_EQ(LibJingleEx::GetCustomCfg(handle_, &item), 50u) << "not readable before the list is reconciled";
  PostToApp(EV_XMPP_JINGLE_SAVE_SCREENED_ROOMS_CFG);
  ASSERT_TRUE(Stage::Get().notices.WaitCount(IsNotice(ON_CONFIG_DATA_READY), 1));
  {
    JAutoLock lock;
    EXPECT_STREQ(g_cJingleData.m_pCustomCfg->Get("_screened_chatrooms_"), "keep@conf.localhost");
  }
  // From now on the screened rooms are read (and changed) like any item.
  ASSERT_EQ(LibJingleEx::GetCustomCfg(handle_, &item), 0u);
  EXPECT_STREQ(item.szValue, "keep@conf.localhost");
}

TEST_F(JingleAppTest, WrongLengthsAndUnknownEventsChangeNothing) {
  SignIn();
  struct Case {
    uint16_t event;
    size_t len;
    uint32_t forward;
  } cases[] = {
      {EV_MT_JINGLE_SEND_P2PMSG_CMD, 3503, EV_JINGLE_XMPP_SEND_P2PMSG_CMD},
      {EV_MT_JINGLE_SEND_CHARSTATE_CMD, 197, EV_JINGLE_XMPP_SEND_CHARSTATE_CMD},
      {EV_MT_JINGLE_SET_STATUS_CMD, 0, EV_JINGLE_XMPP_SET_STATUS_CMD},
      {EV_MT_JINGLE_SETCUSTOMCFG_CMD, 16519, EV_JINGLE_XMPP_SETCUSTOMCFG_CMD},
      {EV_XMPP_JINGLE_SET_SERVERTIME_NTY, 254, 0},
      {EV_XMPP_JINGLE_DISCONNECT_NTY, 3, 0},
      {20999, 4, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> body(c.len, 1);
    PostToApp(c.event, body.data(), body.size());
  }
  Settle();
  for (const Case& c : cases)
    if (c.forward != 0) EXPECT_EQ(Stage::Get().forwarded.Count(IsForward(c.forward)), 0u) << c.event;
  EXPECT_EQ(Stage::Get().notices.Count(IsNotice(ON_XMPP_STATE)), 0u);
  EXPECT_EQ(JingleAppState(), JINGLE_INS_SERVICE);
}

TEST_F(JingleAppTest, DisconnectInServiceKeepsTheWorkerUntilTheLogout) {
  SignIn();
  const uint32_t sub_code = 3;
  PostToApp(EV_XMPP_JINGLE_DISCONNECT_NTY, &sub_code, 4);
  Notice notice;
  ASSERT_TRUE(Stage::Get().notices.Next(IsNotice(ON_XMPP_STATE), &notice));
  EXPECT_EQ(ReadAt<uint32_t>(notice.data, 4), 3u);
  Settle();
  EXPECT_EQ(JingleAppState(), JINGLE_INS_IDLE);
  EXPECT_NE(g_cJingleData.GetXmppApp(), nullptr);
  EXPECT_EQ(LibJingleEx::Logout(handle_), 0u);  // Idle takes the logout: worker stopped, semaphore given
  EXPECT_EQ(g_cJingleData.GetXmppApp(), nullptr);
}

TEST_F(JingleAppTest, ReceivedFileIsMovedIntoPlace) {
  SignIn();
  zurtest::TempDir dir;
  const std::string from = dir.path() + "/part.tmp";
  const std::string to = dir.path() + "/report.pdf";
  std::ofstream(from) << "content";
  auto* request = new TJingleMoveFile();
  request->dwTransferId = 31;
  request->source = from;
  request->destination = to;
  const uint64_t address = reinterpret_cast<uintptr_t>(request);
  PostToApp(EV_XMPP_JINGLE_MOVE_FILE_CMD, &address, sizeof(address));
  Notice notice;
  ASSERT_TRUE(Stage::Get().notices.Next(IsNotice(ON_FILE_COMPLETE), &notice));
  EXPECT_EQ(ReadAt<uint64_t>(notice.data, 0), 31u);
  EXPECT_EQ(TextAt(notice.data, 8, notice.data.size() - 8), to);
  EXPECT_EQ(access(from.c_str(), F_OK), -1);
  EXPECT_EQ(access(to.c_str(), F_OK), 0);
}

// The second move of a received item never lands on what is there (the
// session's own move put it in place already); the completion is reported.
TEST_F(JingleAppTest, ReceivedFileMoveNeverReplaces) {
  SignIn();
  zurtest::TempDir dir;
  const std::string from = dir.path() + "/part.tmp";
  const std::string to = dir.path() + "/report.pdf";
  std::ofstream(from) << "new";
  std::ofstream(to) << "old";
  auto* request = new TJingleMoveFile();
  request->dwTransferId = 32;
  request->source = from;
  request->destination = to;
  const uint64_t address = reinterpret_cast<uintptr_t>(request);
  PostToApp(EV_XMPP_JINGLE_MOVE_FILE_CMD, &address, sizeof(address));
  Notice notice;
  ASSERT_TRUE(Stage::Get().notices.Next(IsNotice(ON_FILE_COMPLETE), &notice));
  EXPECT_EQ(ReadAt<uint64_t>(notice.data, 0), 32u);
  std::string text;
  std::getline(std::ifstream(to), text);
  EXPECT_EQ(text, "old");
  EXPECT_EQ(access(from.c_str(), F_OK), 0);
}

// Out of Service the move request is dropped and freed (LeakSanitizer sees
// one left behind): nothing moves, nothing is reported.
TEST_F(JingleAppTest, MoveRequestOutOfServiceIsFreedAndNothingMoves) {
  InitClient();
  Settle();
  ASSERT_EQ(JingleAppState(), JINGLE_INS_IDLE);
  zurtest::TempDir dir;
  const std::string from = dir.path() + "/part.tmp";
  std::ofstream(from) << "content";
  for (int i = 0; i < 2; ++i) {
    auto* request = new TJingleMoveFile();
    request->dwTransferId = 40 + i;
    request->source = from;
    request->destination = dir.path() + "/moved.bin";
    const uint64_t address = reinterpret_cast<uintptr_t>(request);
    PostToApp(EV_XMPP_JINGLE_MOVE_FILE_CMD, &address, sizeof(address));
  }
  const uint8_t short_body[4] = {};
  PostToApp(EV_XMPP_JINGLE_MOVE_FILE_CMD, short_body, sizeof(short_body));  // no address: nothing to free
  Settle();
  EXPECT_EQ(Stage::Get().notices.Count(IsNotice(ON_FILE_COMPLETE)), 0u);
  EXPECT_EQ(access(from.c_str(), F_OK), 0);
  EXPECT_EQ(access((dir.path() + "/moved.bin").c_str(), F_OK), -1);
}

TEST(JingleFileNames, HistoryFileComesFromTheOwnBareJid) {
  using jingle_data_rooms::HistoryFileName;
  using jingle_data_rooms::OwnBareJid;
  EXPECT_EQ(HistoryFileName("/cfg", OwnBareJid(Jid("alice", "localhost", "desk"))),
            "/cfg/alice@localhost.chatroom_history.xml");
  EXPECT_EQ(HistoryFileName("/cfg/", OwnBareJid(Jid("alice", "localhost"))), "/cfg/alice@localhost.chatroom_history.xml");
  const TJidRecord refused[] = {Jid("..", "localhost"), Jid("a/b", "localhost"), Jid("alice", "x/../y"),
                                Jid("", "localhost"), Jid("alice", "")};
  for (const TJidRecord& jid : refused) EXPECT_EQ(HistoryFileName("/cfg", OwnBareJid(jid)), "") << jid.node;
  EXPECT_EQ(HistoryFileName("", OwnBareJid(Jid("alice", "localhost"))), "");
  // Full-width fields: the parts are read to their width, never past it.
  TJidRecord wide = {};
  std::memset(wide.node, 'n', sizeof(wide.node));
  std::memset(wide.domain, 'd', sizeof(wide.domain));
  EXPECT_EQ(OwnBareJid(wide), std::string(sizeof(wide.node), 'n') + "@" + std::string(sizeof(wide.domain), 'd'));
}

// The application writes the rooms' history under the own bare JID of the
// session and the client data reads the same file back, with no worker
// client behind either (the session's copy of the own JID names it).
TEST_F(JingleAppTest, RoomsHistoryWrittenAndReadUnderTheOwnBareJid) {
  zurtest::TempDir dir("xmpphistory");
  SignIn();
  {
    JAutoLock lock;
    TLoginSettings login = g_cJingleData.Login();
    CopyXmppText(dir.path().c_str(), login.szConfigPath, sizeof(login.szConfigPath));
    g_cJingleData.SetLoginInfo(login);
    TPersistentRoom held = {};
    CopyXmppText("room1", held.szRoomId, sizeof(held.szRoomId));
    CopyXmppText("conf.localhost", held.szService, sizeof(held.szService));
    g_cJingleData.m_vPersistentRooms.push_back(held);
    g_cJingleData.FindOrAddRoomMsgIds("room1", "conf.localhost");
  }
  PostToApp(EV_XMPP_JINGLE_SAVE_ROOMS_TALKS_CMD);
  Settle();
  const std::string path = dir.path() + "/alice@localhost.chatroom_history.xml";
  EXPECT_EQ(access(path.c_str(), F_OK), 0) << path;
  uint64_t version = 99;
  ASSERT_EQ(g_cJingleData.LoadChatRoomHistory(&version), 1u);
  JAutoLock lock;
  ASSERT_NE(g_cJingleData.m_pChatRoomHistory, nullptr);
  const buzz::XmlElement* room = g_cJingleData.m_pChatRoomHistory->FirstElement();
  ASSERT_NE(room, nullptr);
  EXPECT_EQ(room->Attr(buzz::QName("", "id")), "room1");
  g_cJingleData.m_vPersistentRooms.clear();
}

// The history file keeps its marks across the change of its writer: a file
// of the earlier form (every element in the history namespace) and one the
// application writes now both give the reader the saved rooms' ids, oldest
// first.
TEST_F(JingleAppTest, RoomsHistoryFilesOfBothFormsGiveTheSameMarks) {
  struct Case {
    const char* name;
    bool written_by_the_application;
  };
  const Case cases[] = {{"earlier form on disk", false}, {"written now", true}};
  SignIn();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zurtest::TempDir dir("xmpphistoryform");
    {
      JAutoLock lock;
      TLoginSettings login = g_cJingleData.Login();
      CopyXmppText(dir.path().c_str(), login.szConfigPath, sizeof(login.szConfigPath));
      g_cJingleData.SetLoginInfo(login);
      g_cJingleData.m_vPersistentRooms.clear();
      TPersistentRoom held = {};
      CopyXmppText("room1", held.szRoomId, sizeof(held.szRoomId));
      CopyXmppText("conf.localhost", held.szService, sizeof(held.szService));
      g_cJingleData.m_vPersistentRooms.push_back(held);
    }
    const std::string path = dir.path() + "/alice@localhost.chatroom_history.xml";
    if (c.written_by_the_application) {
      {
        JAutoLock lock;
        g_cJingleData.m_dwChatRoomHistoryVersion = 7;
        TRoomTalks* talks = g_cJingleData.FindOrAddRoomMsgIds("room1", "conf.localhost");
        ASSERT_NE(talks, nullptr);
        talks->ring.dwHead = talks->ring.dwTail = 0;
        AddMessageId(&talks->ring, "green-first");
        AddMessageId(&talks->ring, "green-second");
        // Not a held saved room: not written.
        AddMessageId(&g_cJingleData.FindOrAddRoomMsgIds("other", "conf.localhost")->ring, "green-other");
      }
      PostToApp(EV_XMPP_JINGLE_SAVE_ROOMS_TALKS_CMD);
      Settle();
    } else {
      std::ofstream file(path);
      file << "<history xmlns=\"" << NS_QUORVAN_CHATROOM_HISTORY << "\" version=\"7\">"
           << "<groupchat id=\"room1\" service=\"conf.localhost\"><item>green-first</item>"
           << "<item>green-second</item></groupchat></history>";
    }
    {
      // The reader starts from no marks.
      JAutoLock lock;
      for (const char* id : {"room1", "other"}) {
        if (TRoomTalks* talks = g_cJingleData.FindRoomMsgIds(id, "conf.localhost")) {
          talks->ring.dwHead = talks->ring.dwTail = 0;
        }
      }
    }
    uint64_t version = 0;
    ASSERT_EQ(g_cJingleData.LoadChatRoomHistory(&version), 1u);
    EXPECT_EQ(version, 7u);
    JAutoLock lock;
    ParseChatRoomHistory(g_cJingleData.m_pChatRoomHistory);
    TRoomTalks* talks = g_cJingleData.FindRoomMsgIds("room1", "conf.localhost");
    ASSERT_NE(talks, nullptr);
    EXPECT_EQ(FindMessageId(&talks->ring, "green-first"), 0);
    EXPECT_EQ(FindMessageId(&talks->ring, "green-second"), 1);
    TRoomTalks* other = g_cJingleData.FindRoomMsgIds("other", "conf.localhost");
    if (other != nullptr) EXPECT_EQ(FindMessageId(&other->ring, "green-other"), -1);
    g_cJingleData.m_vPersistentRooms.clear();
    g_cJingleData.m_dwChatRoomHistoryVersion = 0;
  }
}

TEST(JingleFileNames, UniqueFilePath) {
  zurtest::TempDir dir;
  std::string path = dir.path() + "/a.txt";
  ASSERT_TRUE(GetUniqueFilePath(&path, true));
  EXPECT_EQ(path, dir.path() + "/a.txt");
  path = dir.path() + "/a.txt";
  ASSERT_TRUE(GetUniqueFilePath(&path, true));
  EXPECT_EQ(path, dir.path() + "/a-1.txt");
  path = dir.path() + "/a.txt";
  ASSERT_TRUE(GetUniqueFilePath(&path, false));
  EXPECT_EQ(path, dir.path() + "/a-2.txt");
  EXPECT_EQ(access(path.c_str(), F_OK), -1);  // not created
  path = dir.path() + "/";
  ASSERT_TRUE(GetUniqueFilePath(&path, false));
  EXPECT_EQ(path.rfind(dir.path() + "/gt", 0), 0u);
  EXPECT_EQ(access(path.c_str(), F_OK), -1);
}

}  // namespace

namespace {

using namespace jingletest;

// An event observer that holds the application's task inside one event
// (the marker) until released, as a flood of presences would.
struct BusyTask {
  std::mutex mutex;
  std::condition_variable changed;
  bool inside = false;
  bool released = false;
  static BusyTask& Get() {
    static auto* busy = new BusyTask;  // for the process: the task may still wait on it
    return *busy;
  }
};

void HoldOnMarker(uint16_t event, const uint8_t* body, uint16_t len) {
  RecordEvent(event, body, len);
  if (event != 21002) return;  // the fixture's marker event
  BusyTask& busy = BusyTask::Get();
  std::unique_lock<std::mutex> lock(busy.mutex);
  busy.inside = true;
  busy.changed.notify_all();
  busy.changed.wait_for(lock, 30s, [&] { return busy.released; });
}

// The end of the client while the application's task is busy (the IM
// service's stop after a logout under load): the end gives up after its
// bound, but the application stays running until its task has ended; the
// next end then finds it ended.
TEST_F(JingleAppTest, EndWhileTheTaskIsBusyKeepsTheApplicationUntilItsTaskEnds) {
  SignIn();
  ASSERT_TRUE(IsJingleAppRunning());
  ZurManualClock clock;
  SetJingleEventObserver(&HoldOnMarker);
  PostToApp(kMarker);
  BusyTask& busy = BusyTask::Get();
  {
    std::unique_lock<std::mutex> lock(busy.mutex);
    ASSERT_TRUE(busy.changed.wait_for(lock, 5s, [&] { return busy.inside; }));
  }
  std::atomic<bool> ended{false};
  std::thread stop([&] {
    LibJingleEx::Uninit();  // the IM service's stop: logout, then the end
    ended.store(true);
  });
  // The end waits on the platform clock: moved on until it gives up.
  const auto limit = std::chrono::steady_clock::now() + 20s;
  while (!ended.load() && std::chrono::steady_clock::now() < limit) {
    AdvanceClock(clock, 1000);
    Stage::Get().events.WaitMore(Stage::Get().events.Size(), 5ms);
  }
  stop.join();
  ASSERT_TRUE(ended.load());
  EXPECT_TRUE(IsJingleAppRunning()) << "marked ended while its task runs";

  {
    std::lock_guard<std::mutex> lock(busy.mutex);
    busy.released = true;
  }
  busy.changed.notify_all();
  // The task ends on the quit it was given; the next end sees it.
  std::atomic<bool> second{false};
  std::thread again([&] {
    DestroyJingleApp();
    second.store(true);
  });
  const auto limit2 = std::chrono::steady_clock::now() + 20s;
  while (!second.load() && std::chrono::steady_clock::now() < limit2) {
    AdvanceClock(clock, 10);
    Stage::Get().events.WaitMore(Stage::Get().events.Size(), 5ms);
  }
  again.join();
  EXPECT_FALSE(IsJingleAppRunning());
  // A new start makes a new application.
  InitClient();
  EXPECT_TRUE(IsJingleAppRunning());
  SetJingleEventObserver(&RecordEvent);
  Settle();
}

}  // namespace
