// The flat API: its checks and result codes, the bodies it posts, the
// session calls with the logout's bounded wait, the teardown and the
// SIGPIPE handler.

#include <signal.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "fileshare/fileShareClient.h"
#include "jingle_fixture.h"
#include "talk/libjingle/jingleMsgs.h"
#include "xmppengine/sigslot.h"
#include "xmppengine/thread.h"
#include "zur/clock.h"

namespace {

using namespace jingletest;

// Exercises the client's flat calls against a staged back end and checks four outlets: the return
// code, the events posted to the application, the records forwarded to the worker and the notices
// to the caller. A test starts with InitClient for an idle client or SignIn for a running session,
// and plays the worker's answers with PostToApp. Counts of events are taken after Settle, and
// waits on other threads go through WaitFor or Next. The client data is one global object shared
// with those threads, so tests change its rooms and roster under JAutoLock.
class ApiTest : public JingleTest {};

TEST_F(ApiTest, SessionCallsBeforeAndAfterInit) {
  // The handle already points at the client data, so the 2 from both calls comes from the missing
  // Init and not from a null handle.
  void* handle = &g_cJingleData;
  TLoginSettings login = {};
  EXPECT_EQ(LibJingleEx::Login(&handle, &login, 0), 2u);
  EXPECT_EQ(LibJingleEx::Logout(handle), 2u);
  // A refused Init must not count as the first one: InitClient comes after it, and only the Init
  // that follows answers 1.
  EXPECT_EQ(LibJingleEx::Init(nullptr), 3u);
  InitClient();
  EXPECT_EQ(LibJingleEx::Init(&RecordNotice), 1u);
  EXPECT_EQ(LibJingleEx::GetJingleIfState(), STATE_IDLE);
  // Once initialised, a null handle or null settings gives 3, while a valid handle in the idle
  // state gives 11.
  EXPECT_EQ(LibJingleEx::Login(nullptr, &login, 0), 3u);
  EXPECT_EQ(LibJingleEx::Login(&handle, nullptr, 0), 3u);
  EXPECT_EQ(LibJingleEx::Logout(nullptr), 3u);
  EXPECT_EQ(LibJingleEx::Logout(handle), 11u);  // idle
  EXPECT_EQ(LibJingleEx::SetReady(handle), 11u);
  EXPECT_STREQ(LibJingleEx::GetVersion(), "2.0.0.0");
  // The return code does not tell whether a state was taken: 7 answers 0 and the state stays idle.
  EXPECT_EQ(LibJingleEx::SetJingleIfState(7), 0u);
  EXPECT_EQ(LibJingleEx::GetJingleIfState(), STATE_IDLE);
}

TEST_F(ApiTest, LoginDuringASessionAndReadyBeforeTheAcknowledgement) {
  InitClient();
  TLoginSettings login = {};
  ASSERT_EQ(LibJingleEx::Login(&handle_, &login, 5), 0u);
  EXPECT_EQ(handle_, &g_cJingleData);
  EXPECT_EQ(LibJingleEx::GetJingleIfState(), STATE_LOGGING);
  // A second login is refused with 65 while the first is still logging in, before any answer from
  // the worker.
  EXPECT_EQ(LibJingleEx::Login(&handle_, &login, 5), 65u);
  EXPECT_EQ(LibJingleEx::SetReady(handle_), 11u);  // no acknowledgement yet
  // The worker's acknowledgement is played only after the login request was forwarded, so the
  // application has handled the login by then.
  ASSERT_TRUE(Stage::Get().forwarded.Next(IsForward(EV_JINGLE_XMPP_LOGIN_REQ), nullptr));
  PostToApp(EV_XMPP_JINGLE_LOGIN_ACK);
  // The application sets the login-ready flag, then the state: no
  // SetJingleIfState(3) needed (both are waited for, one after the other).
  ASSERT_TRUE(WaitFor([] { return g_cJingleData.IsLoginReady(); }));
  ASSERT_TRUE(WaitFor([] { return LibJingleEx::GetJingleIfState() == STATE_SERVICE; }));
  EXPECT_EQ(LibJingleEx::SetReady(handle_), 0u);
  ASSERT_TRUE(Stage::Get().events.WaitCount(IsEvent(EV_MT_JINGLE_READY_NTY), 1));
}

// The client marks the session in service as soon as it hears of the open
// stream (reported before the worker acknowledges the login to the
// application): a SetReady then is kept until the acknowledgement, not lost.
TEST_F(ApiTest, ReadyBeforeTheAcknowledgementOfAServiceMarkedByTheClientIsKept) {
  InitClient();
  TLoginSettings login = {};
  ASSERT_EQ(LibJingleEx::Login(&handle_, &login, 5), 0u);
  ASSERT_TRUE(Stage::Get().forwarded.Next(IsForward(EV_JINGLE_XMPP_LOGIN_REQ), nullptr));
  // Stands for the client's early call. The interface state is now in service, but the application
  // has had no acknowledgement.
  EXPECT_EQ(LibJingleEx::SetJingleIfState(STATE_SERVICE), 0u);
  EXPECT_EQ(LibJingleEx::SetReady(handle_), 0u);
  ASSERT_TRUE(Stage::Get().events.WaitCount(IsEvent(EV_MT_JINGLE_READY_NTY), 1));
  // The ready event has been posted, yet readiness must not show. The check cannot race, because
  // the acknowledgement is posted only on the next line.
  EXPECT_FALSE(g_cJingleData.IsReady());
  PostToApp(EV_XMPP_JINGLE_LOGIN_ACK);
  EXPECT_TRUE(WaitFor([] { return g_cJingleData.IsReady(); }));
}

TEST_F(ApiTest, LogoutWhileALogoutRunsAndTheSessionEndNotice) {
  SignIn();
  // Without the staged answer the first Logout stays blocked, which leaves time to try a second
  // one.
  Stage::Get().answer_logout = false;
  Stage::Get().probe_logout = true;
  // 99 differs from the expected 0, so a result that was never stored cannot pass.
  std::atomic<uint32_t> first{99};
  std::thread logout([&] {
    first = LibJingleEx::Logout(handle_);
    Stage::Get().MarkLogoutReturned();
  });
  // The forwarded request proves that the first Logout is under way; only then do the state and
  // the second call have a fixed outcome.
  ASSERT_TRUE(Stage::Get().forwarded.Next(IsForward(EV_JINGLE_XMPP_LOGOUT_REQ), nullptr));
  EXPECT_EQ(LibJingleEx::GetJingleIfState(), STATE_LOGOUTING);
  // The second call returns 2 at once and does not wait for the first.
  EXPECT_EQ(LibJingleEx::Logout(handle_), 2u);
  // This sub code comes back to the caller: the 8-byte state notice holds 4 in its first word and
  // this 2 in the word at offset 4.
  const uint32_t sub_code = 2;
  PostToApp(EV_XMPP_JINGLE_LOGOUT_ACK, &sub_code, 4);
  logout.join();
  EXPECT_EQ(first.load(), 0u);
  EXPECT_EQ(LibJingleEx::GetJingleIfState(), STATE_IDLE);
  EXPECT_EQ(g_cJingleData.GetXmppApp(), nullptr);
  EXPECT_FALSE(g_cJingleData.IsLoginReady());
  Notice notice;
  ASSERT_TRUE(Stage::Get().notices.Next(IsNotice(ON_XMPP_STATE), &notice));
  ASSERT_EQ(notice.data.size(), 8u);
  EXPECT_EQ(ReadAt<uint32_t>(notice.data, 0), 4u);
  EXPECT_EQ(ReadAt<uint32_t>(notice.data, 4), 2u);
  // The notice came while the logout still waited: it cannot reach the
  // caller after a new login.
  EXPECT_EQ(Stage::Get().logout_returned_during_notice.load(), 0);
  // A new session starts at once: the start semaphore is free.
  TLoginSettings login = {};
  EXPECT_EQ(LibJingleEx::Login(&handle_, &login, 0), 0u);
}

// The worker never ends the session: Logout gives up after 10 s of
// platform time, stops and joins the worker itself and leaves the client idle.
TEST_F(ApiTest, LogoutStopsAWorkerThatNeverEndsTheSession) {
  SignIn();
  Stage::Get().answer_logout = false;
  // The logout's limit runs on this clock, so the test moves through the ten seconds itself
  // instead of sitting them out.
  ZurManualClock clock;
  const uint64_t start = clock.NowMs();
  std::atomic<bool> done{false};
  std::atomic<uint64_t> returned_at{0};
  std::atomic<uint32_t> rc{99};
  std::thread logout([&] {
    // The order matters: the return time is read before `done` is set, because the loop below
    // moves the clock on until it sees `done`.
    rc = LibJingleEx::Logout(handle_);
    returned_at = ZurClockNowMs();
    done = true;
  });
  ASSERT_TRUE(Stage::Get().forwarded.Next(IsForward(EV_JINGLE_XMPP_LOGOUT_REQ), nullptr));
  // Real time, apart from the manual clock: it ends the loop if the logout never returns.
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  while (!done && std::chrono::steady_clock::now() < deadline) {
    // Each round moves the platform time by 500 ms and waits up to 20 ms of real time, so 20
    // rounds cover the ten seconds in well under a real second.
    clock.Advance(500);
    WaitFor([&] { return done.load(); }, 20ms);
  }
  logout.join();
  EXPECT_EQ(rc.load(), 0u);
  EXPECT_GE(returned_at.load() - start, 10000u);
  // The extra 1000 ms are two clock steps, room for the clock to move on between the limit running
  // out and the time being read.
  EXPECT_LE(returned_at.load() - start, 11000u);
  EXPECT_EQ(LibJingleEx::GetJingleIfState(), STATE_IDLE);
  EXPECT_EQ(g_cJingleData.GetXmppApp(), nullptr);
  // The application is back in Idle: a new login is taken.
  ASSERT_TRUE(WaitFor([] { return JingleAppState() == JINGLE_INS_IDLE; }));
  TLoginSettings login = {};
  EXPECT_EQ(LibJingleEx::Login(&handle_, &login, 0), 0u);
  EXPECT_TRUE(Stage::Get().forwarded.Next(IsForward(EV_JINGLE_XMPP_LOGIN_REQ), nullptr));
}

// The teardown ends the session (the worker stopped and joined) and leaves
// the client initialised with its application: a second Init answers 1.
// Uninit ends the client; Init and Login then work again in the process
// (the start semaphore went back).
TEST_F(ApiTest, TeardownLeavesTheClientInitialised) {
  SignIn();
  // In a running session, asking for the idle state is the teardown. It does its work before
  // returning, so the checks below need no waiting.
  EXPECT_EQ(LibJingleEx::SetJingleIfState(STATE_IDLE), 0u);
  EXPECT_EQ(LibJingleEx::GetJingleIfState(), STATE_IDLE);
  EXPECT_EQ(g_cJingleData.GetXmppApp(), nullptr);
  EXPECT_TRUE(g_cJingleData.IsInited());
  EXPECT_TRUE(IsJingleAppRunning());
  EXPECT_EQ(LibJingleEx::Init(&RecordNotice), JINGLE_ERR_ALREADY_INITED);
  // Only this ends the application as well. After it Init answers 0 again, where a moment ago it
  // answered that the client was already initialised.
  LibJingleEx::Uninit();
  EXPECT_FALSE(g_cJingleData.IsInited());
  EXPECT_FALSE(IsJingleAppRunning());
  // Drops what the first session recorded, so that the login request awaited at the end belongs to
  // the second one.
  Stage::Get().Reset();
  ASSERT_EQ(LibJingleEx::Init(&RecordNotice), 0u);
  TLoginSettings login = {};
  ASSERT_EQ(LibJingleEx::Login(&handle_, &login, 0), 0u);  // would wait for ever on a taken semaphore
  EXPECT_TRUE(Stage::Get().forwarded.Next(IsForward(EV_JINGLE_XMPP_LOGIN_REQ), nullptr));
}

// Out of a session SetJingleIfState(0) only logs: the client stays
// initialised with its application.
TEST_F(ApiTest, IdleStateRequestOutOfASessionOnlyLogs) {
  InitClient();
  // The application has to be running before the idle request, or the later check that it still
  // runs would prove nothing.
  ASSERT_TRUE(WaitFor([] { return IsJingleAppRunning(); }));
  EXPECT_EQ(LibJingleEx::SetJingleIfState(STATE_IDLE), 0u);
  EXPECT_EQ(LibJingleEx::GetJingleIfState(), STATE_IDLE);
  EXPECT_TRUE(g_cJingleData.IsInited());
  EXPECT_TRUE(IsJingleAppRunning());
  EXPECT_EQ(LibJingleEx::Init(&RecordNotice), JINGLE_ERR_ALREADY_INITED);
  // The start semaphore was not given back a second time: it is free once.
  EXPECT_TRUE(g_cJingleData.TakeStartSemByTime(0));
  // A time of 0 only tries the semaphore. The first try takes the one permit, and the second has
  // to fail; a success would mean the idle request had added a permit.
  EXPECT_FALSE(g_cJingleData.TakeStartSemByTime(0));
  // Puts back the permit taken above, since a later session start needs it.
  g_cJingleData.GiveStartSem();
}

namespace api_test_worker {
// Holds the worker thread inside one of its messages until released.
class Blocker : public talk_base::MessageHandler {
 public:
  // `entered` is set before the wait, so a test that sees it knows the thread is already held
  // inside this message.
  void OnMessage(talk_base::Message*) override {
    entered = true;
    std::unique_lock<std::mutex> lock(mutex);
    cv.wait(lock, [this] { return released; });
  }
  // The flag changes under the mutex, so the waiting thread cannot miss it between its check and
  // its sleep. It is never set back: a later message passes straight through.
  void Release() {
    std::lock_guard<std::mutex> lock(mutex);
    released = true;
    cv.notify_all();
  }
  // Atomic because the test polls it without the mutex.
  std::atomic<bool> entered{false};
  std::mutex mutex;
  std::condition_variable cv;
  bool released = false;
};
}  // namespace api_test_worker

// A logout that runs out of time stops the worker while the application
// ends the same session (the forced close made the worker report the
// disconnect): the worker is joined and deleted once.
TEST_F(ApiTest, TimedOutLogoutAndTheApplicationsSessionEndAtOnce) {
  static api_test_worker::Blocker* blocker = new api_test_worker::Blocker();  // outlives the worker
  SignIn();
  Stage::Get().answer_logout = false;
  ZurManualClock clock;
  // Runs on the worker's thread and holds it there, so the logout that takes the worker has to
  // wait for it.
  g_cJingleData.PostDelayed(0, blocker, 1);
  ASSERT_TRUE(WaitFor([] { return blocker->entered.load(); }));
  std::atomic<bool> done{false};
  std::thread logout([&] {
    LibJingleEx::Logout(handle_);
    done = true;
  });
  ASSERT_TRUE(Stage::Get().forwarded.Next(IsForward(EV_JINGLE_XMPP_LOGOUT_REQ), nullptr));
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  // The worker's pointer turns null when the logout takes the worker, while the worker itself is
  // still held. That moment, not the logout's return, ends the loop.
  while (g_cJingleData.GetXmppApp() != nullptr && std::chrono::steady_clock::now() < deadline) {
    clock.Advance(500);
    WaitFor([] { return g_cJingleData.GetXmppApp() == nullptr; }, 20ms);
  }
  const bool taken = g_cJingleData.GetXmppApp() == nullptr;
  EXPECT_TRUE(taken);  // the logout took the worker and waits for it
  const uint32_t sub_code = 3;
  // Posted while the logout still waits for the held worker, so both ways of ending the session
  // overlap. Releasing the worker first could let the logout finish before the application saw the
  // disconnect.
  PostToApp(EV_XMPP_JINGLE_DISCONNECT_NTY, &sub_code, sizeof(sub_code));
  blocker->Release();
  EXPECT_TRUE(WaitFor([&] { return done.load(); }, 20s));
  logout.join();
  EXPECT_TRUE(WaitFor([] { return JingleAppState() == JINGLE_INS_IDLE; }));
  // Lets the work still queued run, so that a late second ending of the session would show in the
  // checks below.
  Settle();
  EXPECT_EQ(g_cJingleData.GetXmppApp(), nullptr);
  EXPECT_EQ(LibJingleEx::GetJingleIfState(), STATE_IDLE);
}

// The login record's passwords do not stay in the application's message
// once it has taken them.
TEST_F(ApiTest, LoginPasswordsAreWipedFromThePostedMessage) {
  static std::atomic<int> login_seen{0};
  static std::atomic<int> secret_left{0};
  // The counters are static because the observer captures nothing, so they are cleared here for
  // repeated runs in one process.
  login_seen = 0;
  secret_left = 0;
  SetJingleEventDoneObserver([](uint16_t event, const uint8_t* body, uint16_t len) {
    if (event != EV_MT_JINGLE_LOGIN_CMD) return;
    ++login_seen;
    // A null body becomes an empty text, which fails the size check below and counts as a failure
    // rather than as a wiped message.
    const std::string bytes(reinterpret_cast<const char*>(body), body != nullptr ? len : 0);
    // The body has to keep its full size and hold nothing but zero bytes, so a user name or domain
    // left behind counts as well as a password.
    if (bytes.size() != sizeof(TLoginSettings) || bytes.find("secret") != std::string::npos ||
        bytes.find("proxypw") != std::string::npos || bytes.find_first_not_of('\0') != std::string::npos)
      ++secret_left;
  });
  InitClient();
  TLoginSettings login = {};
  CopyXmppText("alice", login.szUserName, sizeof(login.szUserName));
  CopyXmppText("localhost", login.szDomain, sizeof(login.szDomain));
  CopyXmppText("secret", login.szPassword, sizeof(login.szPassword));
  CopyXmppText("proxypw", login.szProxyPassword, sizeof(login.szProxyPassword));
  ASSERT_EQ(LibJingleEx::Login(&handle_, &login, 1), 0u);
  ASSERT_TRUE(Stage::Get().forwarded.Next(IsForward(EV_JINGLE_XMPP_LOGIN_REQ), nullptr));
  Settle();
  // Without this check the test would also pass if the observer had never seen the login message.
  EXPECT_EQ(login_seen.load(), 1);
  EXPECT_EQ(secret_left.load(), 0);
  SetJingleEventDoneObserver(nullptr);
}

TEST_F(ApiTest, BlockNotesAroundTheStepsThatWait) {
  // Static, because the hooks below capture nothing and can reach only static data.
  static std::vector<std::string>* notes = new std::vector<std::string>();
  static std::atomic<int> open{0};
  notes->clear();
  // The first hook gets the text of a step and returns a token, the second runs when that step
  // ends. `open` goes up and down with them and has to be 0 again after the teardown.
  LibJingleEx::SetBlockNoteHooks(
      [](const char* note) -> uint64_t {
        notes->push_back(note);
        return static_cast<uint64_t>(++open);
      },
      [](uint64_t) { --open; });
  SignIn();
  EXPECT_EQ(LibJingleEx::SetJingleIfState(STATE_IDLE), 0u);
  LibJingleEx::SetBlockNoteHooks(nullptr, nullptr);
  EXPECT_EQ(open.load(), 0);
  ASSERT_GE(notes->size(), 5u);
  // The notes keep the order of the steps: the first belongs to the sign-in reaching the service
  // state, the last to the teardown going idle. Each text carries the function and the state, and
  // the first is also checked for its source file.
  EXPECT_NE((*notes)[0].find("--->g_cJingleData.SetJingleIfState() STATE_SERVICE"), std::string::npos);
  EXPECT_NE(notes->back().find("--->g_cJingleData.SetJingleIfState() isIdle"), std::string::npos);
  EXPECT_NE((*notes)[0].find("if.cpp:"), std::string::npos);
}

TEST_F(ApiTest, SigPipeIsOnlyRecorded) {
  SignIn();
  // The counter belongs to the whole process, so the test compares it with its value just before
  // the signal.
  const uint32_t before = JingleSigPipeCount();
  // raise returns only after the handler has run in this thread, so the counter can be read at
  // once.
  ASSERT_EQ(raise(SIGPIPE), 0);
  EXPECT_EQ(JingleSigPipeCount(), before + 1);
  EXPECT_EQ(LibJingleEx::GetJingleIfState(), STATE_SERVICE);  // no logout inside the handler
}

// ---------------------------------------------------------------- argument checks

TEST_F(ApiTest, ChecksBeforeTheLogin) {
  InitClient();
  const TJidRecord peer = Jid("bob", "localhost");
  TChatMessage msg = {};
  uint32_t time = 0;
  // The calls run while the table is built, in the order of the rows, and the loop only compares.
  // The order of checks differs between calls: DmsAddMember with a null member answers 3 although
  // nobody is logged in, while IsScreenedChatroom with null arguments answers 11.
  struct Case {
    const char* what;
    uint32_t rc;
    uint32_t expected;
  } cases[] = {
      {"SendMsg", LibJingleEx::SendMsg(handle_, &peer, &msg, &time, 1), 3},
      {"SendMsg logged out", LibJingleEx::SendMsg(&g_cJingleData, &peer, &msg, &time, 1), 11},
      {"SendCharState", LibJingleEx::SendCharState(&g_cJingleData, &peer, 1), 11},
      {"GetServerTime", LibJingleEx::GetServerTime(&g_cJingleData, &time), 11},
      {"SendRoomMessage", LibJingleEx::SendRoomMessage("room@conf", &msg, &time, 1), 11},
      {"InviteParticipant", LibJingleEx::InviteParticipant("room@conf", &peer), 11},
      {"CreateUniqueRoom", LibJingleEx::CreateUniqueRoom(&g_cJingleData, &handle_, "n", 0), 11},
      {"DmsAddMember", LibJingleEx::DmsAddMember(&g_cJingleData, nullptr), 3},
      {"IsScreenedChatroom", LibJingleEx::IsScreenedChatroom(nullptr, nullptr, nullptr), 11},
      {"GetHoldPersistentRoom null", LibJingleEx::GetHoldPersistentRoom(nullptr), 3},
  };
  for (const Case& c : cases) EXPECT_EQ(c.rc, c.expected) << c.what;
}

TEST_F(ApiTest, ChecksAndCodesInService) {
  SignIn();
  void* h = handle_;
  const TJidRecord peer = Jid("bob", "localhost", "desk");
  TChatMessage msg = {};
  uint32_t time = 0;
  char id[64] = {};
  void* out = nullptr;
  // The user's own account on another device. Inviting it gives 38, so the resource plays no part
  // in the check for oneself.
  const TJidRecord self_other_resource = Jid("alice", "localhost", "phone");
  // A block of zero bytes passed where a session or room handle belongs. The session calls answer
  // 39 and the room call 47.
  uint8_t not_a_session[64] = {};
  // The size limits are tested on both sides: 4194304 bytes, which is 4 * 1024 * 1024, is
  // accepted, while one byte more and 0 are refused. `id` receives the picture id and also serves
  // as a dummy pointer in later rows, whose calls are refused and must leave it unchanged for the
  // length check below.
  struct Case {
    const char* what;
    uint32_t rc;
    uint32_t expected;
  } cases[] = {
      {"SendCharState 0", LibJingleEx::SendCharState(h, &peer, 0), 3},
      {"SendCharState 3", LibJingleEx::SendCharState(h, &peer, 3), 3},
      {"SendCharState 1", LibJingleEx::SendCharState(h, &peer, 1), 0},
      {"SendCharState 2", LibJingleEx::SendCharState(h, &peer, 2), 0},
      {"SendMsg without time", LibJingleEx::SendMsg(h, &peer, &msg, nullptr, 1), 3},
      {"SendRoomPicture 0", LibJingleEx::SendRoomPicture("r@c", "/p", 0, id, sizeof id, 0), 3},
      {"SendRoomPicture 4194305", LibJingleEx::SendRoomPicture("r@c", "/p", 4194305, id, sizeof id, 0), 3},
      {"SendRoomPicture 4194304", LibJingleEx::SendRoomPicture("r@c", "/p", 4194304, id, sizeof id, 0), 0},
      {"SendOfflineFile 0", LibJingleEx::SendOfflineFile("bob@localhost", "/p", 0, &out), 3},
      {"SendOfflineFile 4194305", LibJingleEx::SendOfflineFile("bob@localhost", "/p", 4194305, &out), 3},
      {"SendOfflineFile 4194304", LibJingleEx::SendOfflineFile("bob@localhost", "/p", 4194304, &out), 0},
      {"NotifyInviterDeclineMsg 40", LibJingleEx::NotifyInviterDeclineMsg(h, "r", "c", &peer, 40, "n"), 3},
      {"NotifyInviterDeclineMsg 41", LibJingleEx::NotifyInviterDeclineMsg(h, "r", "c", &peer, 41, "n"), 0},
      {"InviteParticipant self", LibJingleEx::InviteParticipant("r@c", &self_other_resource), 38},
      {"InviteParticipant peer", LibJingleEx::InviteParticipant("r@c", &peer), 0},
      {"SendRoomMessage unknown room", LibJingleEx::SendRoomMessage("r@c", &msg, &time, 1), 10},
      {"EnterPersistentRoom unknown", LibJingleEx::EnterPersistentRoom(h, &peer), 12},
      {"CreateUniqueRoom without service", LibJingleEx::CreateUniqueRoom(h, &out, "n", 1), 12},
      {"ScreenChatroomsMsg 0", LibJingleEx::ScreenChatroomsMsg(h, reinterpret_cast<const TRoomPair*>(id), 0), 3},
      {"EnterEnterpriseStatusRoom 64", LibJingleEx::EnterEnterpriseStatusRoom(
                                           h, "0123456789012345678901234567890123456789012345678901234567890123"),
       3},
      {"SetCustomCfg no config", LibJingleEx::SetCustomCfg(h, reinterpret_cast<const TCustomConfigItem*>(id), 1), 50},
      {"SetCustomCfg 5", LibJingleEx::SetCustomCfg(h, reinterpret_cast<const TCustomConfigItem*>(id), 5), 3},
      {"AcceptSession dead handle", LibJingleEx::AcceptSession(not_a_session, nullptr), 39},
      {"DeclineSession dead handle", LibJingleEx::DeclineSession(not_a_session), 39},
      {"CancelSession dead handle", LibJingleEx::CancelSession(not_a_session, 1), 39},
      {"GetRoomId not a room", LibJingleEx::GetRoomId(not_a_session, reinterpret_cast<TRoomPair*>(id)), 47},
      {"DmsDelGroup not ready", LibJingleEx::DmsDelGroup(h, 3, 0), 59},
  };
  for (const Case& c : cases) EXPECT_EQ(c.rc, c.expected) << c.what;
  // The picture id went out to the caller: 8 random characters.
  EXPECT_EQ(strlen(id), 8u);
  Settle();
  // Only the accepted calls were posted.
  EXPECT_EQ(Stage::Get().events.Count(IsEvent(EV_MT_JINGLE_SEND_CHARSTATE_CMD)), 2u);
  EXPECT_EQ(Stage::Get().events.Count(IsEvent(EV_MT_JINGLE_NOTIFYINVITERDECLINE_CMD)), 1u);
  EXPECT_EQ(Stage::Get().events.Count(IsEvent(EV_MT_JINGLE_SEND_ROOMPICTURE_CMD)), 1u);
  EXPECT_EQ(Stage::Get().events.Count(IsEvent(EV_MT_JINGLE_INVITE_PARTICIPANT_CMD)), 1u);
  // An offline file is counted among the records forwarded to the worker, where the other accepted
  // calls are counted as events of the application.
  EXPECT_EQ(Stage::Get().forwarded.Count(IsForward(EV_JINGLE_XMPP_SEND_OFFLINEFILE_CMD)), 1u);
}

// The room limits of AcceptInvite: rooms in state 6 and rooms of kinds 1
// and 2 are not counted; an invitation not in the room list is refused.
// With the conference service known, CreateUniqueRoom stops at the limit of
// its kind (20 temporary: 41, 127 persistent: 42), and CreateOrEnterRoom
// (a meeting room) ignores both limits; it refuses a room it already has,
// found under the conference service when none is given.
TEST_F(ApiTest, RoomCreationLimitsWithTheConferenceService) {
  SignIn();
  // Without a known conference service CreateUniqueRoom answers 12, and no limit would be reached.
  g_cJingleData.SetConferenceJid("conference.localhost");
  void* room = nullptr;
  // Rooms count from the call itself, without an answer from the worker: after 20 calls the 21st
  // is refused.
  for (int i = 0; i < 20; ++i) ASSERT_EQ(LibJingleEx::CreateUniqueRoom(handle_, &room, "t", 0), 0u) << i;
  EXPECT_EQ(LibJingleEx::CreateUniqueRoom(handle_, &room, "t", 0), static_cast<uint32_t>(JINGLE_ERR_MAX_TEMP_ROOMS));
  for (int i = 0; i < 127; ++i) ASSERT_EQ(LibJingleEx::CreateUniqueRoom(handle_, &room, "p", 1), 0u) << i;
  EXPECT_EQ(LibJingleEx::CreateUniqueRoom(handle_, &room, "p", 1),
            static_cast<uint32_t>(JINGLE_ERR_MAX_PERSISTENT_ROOMS));
  void* meeting = nullptr;
  ASSERT_EQ(LibJingleEx::CreateOrEnterRoom(handle_, &meeting, "m1", "meeting", ""), 0u);
  ASSERT_NE(meeting, nullptr);
  {
    // The record is addressed once the worker answers; the test plays it.
    JAutoLock lock;
    // The handle given to the caller is the address of the room record, so the test can fill in
    // the domain directly.
    auto* record = static_cast<TRoomRecord*>(meeting);
    CopyXmppText("conference.localhost", record->roomJid.domain, sizeof(record->roomJid.domain));
  }
  // The empty service is replaced by the conference service, so "m1" is found under
  // "conference.localhost" just as with the service spelled out.
  EXPECT_EQ(LibJingleEx::CreateOrEnterRoom(handle_, &room, "m1", "again", ""),
            static_cast<uint32_t>(JINGLE_ERR_ROOM_EXISTS));
  EXPECT_EQ(LibJingleEx::CreateOrEnterRoom(handle_, &room, "m1", "again", "conference.localhost"),
            static_cast<uint32_t>(JINGLE_ERR_ROOM_EXISTS));
  EXPECT_EQ(LibJingleEx::CreateOrEnterRoom(handle_, &room, "m2", "other", ""), 0u);
  // The counts are by kind and then by persistence: 20 temporary and 127 persistent chat rooms,
  // and the 2 meeting rooms apart from both.
  EXPECT_EQ(g_cJingleData.CountRooms(0, 0), 20u);
  EXPECT_EQ(g_cJingleData.CountRooms(0, 1), 127u);
  EXPECT_EQ(g_cJingleData.CountRooms(1, 0), 2u);
  Settle();
  // 20 + 127 = 147 creations were posted; the two refused ones posted nothing.
  EXPECT_EQ(Stage::Get().events.Count(IsEvent(EV_MT_JINGLE_CREATE_UNIQUEROOM_CMD)), 147u);
  EXPECT_EQ(Stage::Get().events.Count(IsEvent(EV_MT_JINGLE_CREATEORENTERROOM_CMD)), 2u);
}

TEST_F(ApiTest, AcceptInviteRoomLimits) {
  SignIn();
  // Fills the room list directly, without the creation calls and their limits, so any mix of
  // persistence, state and kind can be set up.
  auto add_rooms = [](uint32_t n, uint32_t persistent, uint32_t state, uint32_t kind) {
    for (uint32_t i = 0; i < n; ++i) {
      TRoomRecord* room = g_cJingleData.AddRoom("r", persistent, state, kind, 0);
      ASSERT_NE(room, nullptr);
      JAutoLock lock;
      snprintf(room->roomJid.node, sizeof(room->roomJid.node), "fill-%u-%u-%u-%u", persistent, state, kind, i);
      snprintf(room->roomJid.domain, sizeof(room->roomJid.domain), "conf.localhost");
    }
  };
  // An invitation is a room record in state 6, and AcceptInvite finds it by the node and domain
  // written here.
  auto invite = [](const char* id, uint32_t persistent) {
    TRoomRecord* room = g_cJingleData.AddRoom("invited", persistent, 6, 0, 0);
    JAutoLock lock;
    snprintf(room->roomJid.node, sizeof(room->roomJid.node), "%s", id);
    snprintf(room->roomJid.domain, sizeof(room->roomJid.domain), "conf.localhost");
  };
  EXPECT_EQ(LibJingleEx::AcceptInvite("nowhere@conf.localhost", 1), 47u);
  invite("tmp", 0);
  invite("per", 1);
  // Of the rooms added here only these 19 count as temporary; the 30 in state 6 and the 10 of
  // kinds 1 and 2 do not. The accept below therefore passes.
  add_rooms(19, 0, 5, 0);
  add_rooms(30, 0, 6, 0);  // on inviting
  add_rooms(5, 0, 5, 1);   // meeting rooms
  add_rooms(5, 1, 5, 2);   // status push rooms
  EXPECT_EQ(LibJingleEx::AcceptInvite("tmp@conf.localhost", 1), 0u);
  // The 20th counted room. From here the same invitation is refused with 41.
  add_rooms(1, 0, 5, 0);
  EXPECT_EQ(LibJingleEx::AcceptInvite("tmp@conf.localhost", 1), 41u);
  EXPECT_EQ(LibJingleEx::AcceptInvite("tmp@conf.localhost", 0), 41u);  // a decline too
  // Persistent rooms have their own limit: with 126 the accept passes although the temporary ones
  // are full, and one more makes 127 and gives 42.
  add_rooms(126, 1, 5, 0);
  EXPECT_EQ(LibJingleEx::AcceptInvite("per@conf.localhost", 1), 0u);
  add_rooms(1, 1, 5, 0);
  EXPECT_EQ(LibJingleEx::AcceptInvite("per@conf.localhost", 1), 42u);
}

// ---------------------------------------------------------------- DMS

// A roster group of the client data with `members` visible members; the
// DMS data and the roster count as received.
void AddDmsGroup(uint64_t id, const char* name, uint32_t members, bool removed = false) {
  JAutoLock lock;
  // While the roster and the DMS data do not count as received, the group and member calls answer
  // 59. The tests rely on this by making one call before they use this helper.
  g_cJingleData.m_bRosterReceived = 1;
  g_cJingleData.m_bDmsGroupsReceived = 1;
  g_cJingleData.m_bDmsMembersReceived = 1;
  // Ids come from the data's counter: lift it so that the next named group
  // gets `id`.
  g_cJingleData.m_dwLastGroupId = static_cast<uint32_t>(id) - 1;
  TRosterGroup* group = g_cJingleData.AddGroup(id == 1 ? "" : name);
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->dwGroupId, id);
  group->bRemoved = removed ? 1 : 0;
  for (uint32_t i = 0; i < members; ++i) {
    TRosterMember member;
    char text[64];
    // DmsAddMemberChecksInOrder depends on this pattern: the first member of group 3 is
    // "m0-3@localhost".
    snprintf(text, sizeof(text), "m%u-%llu@localhost", i, static_cast<unsigned long long>(id));
    Str2Jid(text, &member.jid);
    // Subscribed both ways, so adding such a member again is refused with 57 until the test
    // changes its subscription.
    member.dwSubscription = ROSTER_SUB_BOTH;
    g_cJingleData.AddMember(group, &member);
  }
}

TEST_F(ApiTest, DmsModifyGroupCodes) {
  SignIn();
  TDmsGroup group = {};
  group.dwGroupId = 5;
  CopyXmppText("friends", group.szName, sizeof(group.szName));
  EXPECT_EQ(LibJingleEx::DmsModifyGroup(handle_, &group), 59u);
  AddDmsGroup(1, "default", 0);
  AddDmsGroup(5, "friends", 0);
  AddDmsGroup(6, "family", 0);
  AddDmsGroup(7, "gone", 0, true);
  // Each refused row breaks one rule, and the codes keep the cases apart: 53 for a parent, 61 for
  // the default group, 55 for an unknown id, 56 for a removed group, 62 for a name that another
  // group has. The unchanged name answers 0 but posts nothing.
  struct Case {
    const char* what;
    uint64_t id;
    uint64_t parent;
    const char* name;
    uint32_t expected;
  } cases[] = {
      {"same name", 5, 0, "friends", 0}, {"parent", 5, 2, "x", 53},        {"default group", 1, 0, "x", 61},
      {"no group", 9, 0, "x", 55},       {"removed", 7, 0, "x", 56},       {"name taken", 5, 0, "family", 62},
      {"renamed", 5, 0, "pals", 0},
  };
  for (const Case& c : cases) {
    TDmsGroup g = {};
    g.dwGroupId = c.id;
    g.dwParentId = c.parent;
    CopyXmppText(c.name, g.szName, sizeof(g.szName));
    EXPECT_EQ(LibJingleEx::DmsModifyGroup(handle_, &g), c.expected) << c.what;
  }
  Settle();
  // Only the rename was posted.
  std::vector<Event> posted;
  for (const Event& e : Stage::Get().events.All())
    if (e.id == EV_MT_JINGLE_DMSMDYGROUP_CMD) posted.push_back(e);
  // Two rows answer 0, but only "pals" is a real change, so exactly one event is expected.
  ASSERT_EQ(posted.size(), 1u);
  ASSERT_EQ(posted[0].body.size(), 88u);
  EXPECT_EQ(TextAt(posted[0].body, 16, 68), "pals");
}

// The conference-room query takes the caller's route snapshot (bytes,
// length 80, count) and posts the friend's JID record alone.
TEST_F(ApiTest, ConferenceRoomQueryPostsTheJidAlone) {
  SignIn();
  const TJidRecord friend_jid = Jid("bob", "localhost", "");
  char route[82] = {};
  std::memcpy(route, "ui-7", 4);
  std::memcpy(route + 16, "mtservice-1", 11);
  // The byte after the 80 bytes of route text repeats the count passed as the last argument.
  route[80] = 2;
  EXPECT_EQ(LibJingleEx::QueryConferenceRoom(handle_, &friend_jid, route, 80, 2), 0u);
  EXPECT_EQ(LibJingleEx::QueryConferenceRoom(handle_, nullptr, route, 80, 2), 3u);
  Settle();
  std::vector<Event> posted;
  for (const Event& e : Stage::Get().events.All())
    if (e.id == EV_MT_JINGLE_QUERYCONFROOM_CMD) posted.push_back(e);
  ASSERT_EQ(posted.size(), 1u);
  // The size is checked exactly, so no part of the route can follow the JID in the body.
  ASSERT_EQ(posted[0].body.size(), sizeof(TJidRecord));
  EXPECT_EQ(std::memcmp(posted[0].body.data(), &friend_jid, sizeof friend_jid), 0);
}

TEST_F(ApiTest, DmsBatchAddMembersDedupesAndStopsAtTheLimit) {
  SignIn();
  AddDmsGroup(3, "work", 0);
  TDmsMember three[3] = {};
  CopyXmppText("Carol@localhost", three[0].szJid, 64);
  CopyXmppText("dave@localhost", three[1].szJid, 64);
  CopyXmppText("carol@LOCALHOST", three[2].szJid, 64);
  // The first and the third entry differ only in case and count as one member, so three entries
  // give two posted events.
  EXPECT_EQ(LibJingleEx::DmsBatchAddMembers(handle_, three, 3, 3), 0u);
  Settle();
  EXPECT_EQ(Stage::Get().events.Count(IsEvent(EV_MT_JINGLE_DMSADDMEMBER_CMD)), 2u);

  // Removes the two events above, so that the next count starts at 0.
  Stage::Get().events.Clear();
  // The 250 members sit in group 4 while the new ones go to group 3, which shows that the limit is
  // over all groups.
  AddDmsGroup(4, "many", 250);
  TDmsMember ten[10] = {};
  for (int i = 0; i < 10; ++i) snprintf(ten[i].szJid, 64, "new%d@localhost", i);
  // Not all or nothing: the first six are posted, which makes 250 + 6 = 256, and the seventh ends
  // the call with 64.
  EXPECT_EQ(LibJingleEx::DmsBatchAddMembers(handle_, ten, 10, 3), 64u);
  Settle();
  std::vector<Event> posted;
  for (const Event& e : Stage::Get().events.All())
    if (e.id == EV_MT_JINGLE_DMSADDMEMBER_CMD) posted.push_back(e);
  ASSERT_EQ(posted.size(), 6u);
  for (size_t i = 0; i < posted.size(); ++i) {
    ASSERT_EQ(posted[i].body.size(), 280u);
    EXPECT_EQ(TextAt(posted[i].body, 0, 64), "new" + std::to_string(i) + "@localhost");
    // The group id in each body is the call's last argument; the entries themselves were left at
    // group 0.
    EXPECT_EQ(ReadAt<uint32_t>(posted[i].body, 72), 3u);
  }
  EXPECT_EQ(LibJingleEx::DmsBatchAddMembers(handle_, ten, 0, 3), 3u);
  EXPECT_EQ(LibJingleEx::DmsBatchAddMembers(handle_, ten, 10, 9), 55u);
}

TEST_F(ApiTest, DmsAddMemberChecksInOrder) {
  SignIn();
  TDmsMember member = {};
  member.dwGroupId = 3;
  CopyXmppText("carol@localhost", member.szJid, 64);
  EXPECT_EQ(LibJingleEx::DmsAddMember(handle_, &member), 59u);
  AddDmsGroup(3, "work", 1);
  TDmsMember self = member;
  CopyXmppText("alice@localhost", self.szJid, 64);
  // The signed-in user cannot be added: the bare JID of the session gives 30, although the group
  // exists.
  EXPECT_EQ(LibJingleEx::DmsAddMember(handle_, &self), 30u);
  TDmsMember bad = member;
  bad.dwType = 1;
  // The slash makes this text no valid member JID, and the call answers 4.
  CopyXmppText("a/b@localhost", bad.szJid, 64);
  EXPECT_EQ(LibJingleEx::DmsAddMember(handle_, &bad), 4u);
  TDmsMember nogroup = member;
  nogroup.dwGroupId = 8;
  EXPECT_EQ(LibJingleEx::DmsAddMember(handle_, &nogroup), 55u);
  TDmsMember existing = member;
  CopyXmppText("m0-3@localhost", existing.szJid, 64);
  EXPECT_EQ(LibJingleEx::DmsAddMember(handle_, &existing), 57u);
  {
    JAutoLock lock;
    // The member is unlinked now (type 0, subscription "from", no ask).
    g_cJingleData.FindGroup(3)->pChild->dwSubscription = ROSTER_SUB_FROM;
  }
  // The same member that gave 57 is accepted now, because it is still listed but no longer linked
  // both ways.
  EXPECT_EQ(LibJingleEx::DmsAddMember(handle_, &existing), 0u);
  EXPECT_EQ(LibJingleEx::DmsAddMember(handle_, &member), 0u);
  // Group 0 is an argument error with 3, unlike group 8 above, which is well formed but unknown
  // and gives 55.
  member.dwGroupId = 0;
  EXPECT_EQ(LibJingleEx::DmsAddMember(handle_, &member), 3u);
}

// ---------------------------------------------------------------- bodies

TEST_F(ApiTest, BodyLayouts) {
  SignIn();
  const TJidRecord peer = Jid("bob", "localhost", "desk");
  TChatMessage msg = {};
  CopyXmppText("hello", msg.szContent, sizeof(msg.szContent));
  uint32_t time = 1;
  ASSERT_EQ(LibJingleEx::SendMsg(handle_, &peer, &msg, &time, 4242), 0u);
  ASSERT_EQ(LibJingleEx::GetVCard(handle_, nullptr), 0u);
  ASSERT_EQ(LibJingleEx::GetVCard(handle_, &peer), 0u);
  // Room for three characters and the terminator, to show that the caller's copy is cut while the
  // posted id stays whole.
  char pic[4] = {};
  ASSERT_EQ(LibJingleEx::SendRoomPicture("room1@conf.localhost", "/tmp/p.png", 1234, pic, sizeof pic, 9), 0u);
  EXPECT_EQ(strlen(pic), 3u);  // cut to the caller's buffer
  LibJingleEx::SetLumasocialName("bob@localhost", "Bobby Tables The Third", 0);
  TCustomBody custom = {};
  custom.nType = 1;
  ASSERT_EQ(LibJingleEx::SendCustomMsg(handle_, &peer, &custom), 0u);
  ASSERT_EQ(LibJingleEx::GetChatRoomMembers("room1@conf.localhost"), 0u);
  ASSERT_EQ(LibJingleEx::SetStatus(handle_, 4, 0, 9, 3), 0u);
  Settle();

  // Finds the nth posted body of an event id, counting from 0. If there is none it returns an
  // empty body, so the size assertions fail before any offset is read.
  auto body_of = [](uint16_t id, size_t nth = 0) {
    size_t seen = 0;
    for (const Event& e : Stage::Get().events.All())
      if (e.id == id && seen++ == nth) return e.body;
    return std::vector<uint8_t>();
  };
  const auto sent = body_of(EV_MT_JINGLE_SEND_P2PMSG_CMD);
  // 192 bytes of JID, the message, then two 32-bit words at 3496 and 3500, which end the body at
  // 3504.
  ASSERT_EQ(sent.size(), 3504u);
  EXPECT_EQ(TextAt(sent, 0, 64), "bob");
  EXPECT_EQ(TextAt(sent, 128, 64), "desk");
  EXPECT_EQ(TextAt(sent, 192 + offsetof(TChatMessage, szContent), 64), "hello");
  EXPECT_EQ(ReadAt<uint32_t>(sent, 3496), time);
  EXPECT_EQ(ReadAt<uint32_t>(sent, 3500), 4242u);

  const auto own = body_of(EV_MT_JINGLE_GETVCARD_CMD, 0);
  ASSERT_EQ(own.size(), 196u);
  // The first word is 1 for the user's own card, and the JID behind it is all zero; with a peer
  // given, the word is 0 and the JID is filled.
  EXPECT_EQ(ReadAt<uint32_t>(own, 0), 1u);
  EXPECT_EQ(std::vector<uint8_t>(own.begin() + 4, own.end()), std::vector<uint8_t>(192, 0));
  const auto other = body_of(EV_MT_JINGLE_GETVCARD_CMD, 1);
  ASSERT_EQ(other.size(), 196u);
  EXPECT_EQ(ReadAt<uint32_t>(other, 0), 0u);
  EXPECT_EQ(TextAt(other, 4, 64), "bob");

  const auto picture = body_of(EV_MT_JINGLE_SEND_ROOMPICTURE_CMD);
  ASSERT_EQ(picture.size(), 440u);
  EXPECT_EQ(TextAt(picture, 8, 64), "room1");
  EXPECT_EQ(TextAt(picture, 72, 64), "conf.localhost");
  EXPECT_EQ(TextAt(picture, 136, 256), "/tmp/p.png");
  EXPECT_EQ(ReadAt<uint64_t>(picture, 392), 1234u);
  // The caller's three characters have to be the start of the full eight-character id in the body.
  EXPECT_EQ(TextAt(picture, 400, 32).substr(0, 3), std::string(pic));
  EXPECT_EQ(TextAt(picture, 400, 32).size(), 8u);
  EXPECT_EQ(ReadAt<uint32_t>(picture, 432), 9u);

  const auto name = body_of(EV_MT_JINGLE_SETTRUENAME_CMD);
  ASSERT_EQ(name.size(), 84u);
  EXPECT_EQ(TextAt(name, 0, 64), "bob@localhost");
  // The field holds 16 bytes with the terminator, so 15 characters of the name remain.
  EXPECT_EQ(TextAt(name, 64, 16), "Bobby Tables Th");  // cut to 15 characters

  const auto customs = body_of(EV_MT_JINGLE_SENDCUSTOMMSG_CMD);
  ASSERT_EQ(customs.size(), 4320u);
  EXPECT_EQ(TextAt(customs, 8, 64), "bob");
  EXPECT_EQ(ReadAt<int32_t>(customs, 200), 1);

  const auto members = body_of(EV_MT_JINGLE_GET_ROOM_MEMBERS_CMD);
  ASSERT_EQ(members.size(), 168u);
  EXPECT_EQ(TextAt(members, 8, 64), "room1");
  EXPECT_EQ(TextAt(members, 72, 64), "conf.localhost");

  const auto status = body_of(EV_MT_JINGLE_SET_STATUS_CMD);
  // Three words for four arguments: 4, 9 and 3 are found here, and the 0 passed between 4 and 9
  // has no place of its own.
  ASSERT_EQ(status.size(), 12u);
  EXPECT_EQ(ReadAt<uint32_t>(status, 0), 4u);
  EXPECT_EQ(ReadAt<uint32_t>(status, 4), 9u);
  EXPECT_EQ(ReadAt<uint32_t>(status, 8), 3u);

  // What the application forwards for the chat message: the 3512-byte record.
  Forwarded f;
  ASSERT_TRUE(Stage::Get().forwarded.Next(IsForward(EV_JINGLE_XMPP_SEND_P2PMSG_CMD), &f));
  const auto record = f.Bytes();
  // The last two fields are 64-bit here, against 32-bit in the posted body: the time stays at
  // 3496, the id moves to 3504, and the record ends at 3512.
  ASSERT_EQ(record.size(), 3512u);
  EXPECT_EQ(ReadAt<uint64_t>(record, 3496), time);
  EXPECT_EQ(ReadAt<uint64_t>(record, 3504), 4242u);
}

TEST_F(ApiTest, RoomMessageGoesStraightToTheWorker) {
  SignIn();
  // State 2 is not yet entered, so the first send answers 13. After the change to state 5 the same
  // call is accepted.
  TRoomRecord* room = g_cJingleData.AddRoom("talk", 0, 2, 0, 0);
  {
    JAutoLock lock;
    CopyXmppText("room7", room->roomJid.node, 64);
    CopyXmppText("conf.localhost", room->roomJid.domain, 64);
  }
  TChatMessage msg = {};
  uint32_t time = 0;
  EXPECT_EQ(LibJingleEx::SendRoomMessage("room7@conf.localhost", &msg, &time, 3), 13u);  // not entered
  {
    JAutoLock lock;
    room->dwState = 5;
  }
  EXPECT_EQ(LibJingleEx::SendRoomMessage("room7@conf.localhost", &msg, &time, 3), 0u);
  Forwarded f;
  ASSERT_TRUE(Stage::Get().forwarded.Next(IsForward(EV_JINGLE_XMPP_SEND_ROOMMESSAGE_CMD), &f));
  const auto record = f.Bytes();
  ASSERT_EQ(record.size(), 3512u);
  EXPECT_EQ(TextAt(record, 0, 64), "room7");
  EXPECT_EQ(TextAt(record, 64, 64), "conf.localhost");
  EXPECT_EQ(ReadAt<uint64_t>(record, 3504), 3u);
  TRoomPair pair = {};
  EXPECT_EQ(LibJingleEx::GetRoomId(room, &pair), 0u);
  EXPECT_STREQ(pair.roomId, "room7");
  // The handle and the id pair lead to each other: the pair read from the handle finds the same
  // record again.
  EXPECT_EQ(LibJingleEx::GetRoomHandle(handle_, &pair), room);
}

TEST_F(ApiTest, OfflineFileAndUnTempSubscribeRecords) {
  SignIn();
  void* file = nullptr;
  ASSERT_EQ(LibJingleEx::SendOfflineFile("bob@localhost", "/tmp/a.txt", 10, &file), 0u);
  Forwarded f;
  ASSERT_TRUE(Stage::Get().forwarded.Next(IsForward(EV_JINGLE_XMPP_SEND_OFFLINEFILE_CMD), &f));
  auto* offline = f.As<SendOfflineFileMsg>();
  ASSERT_NE(offline, nullptr);
  // The handle given to the caller is the forwarded record itself, and its `self` field holds the
  // same address.
  EXPECT_EQ(static_cast<void*>(offline), file);
  EXPECT_EQ(offline->self, offline);
  EXPECT_STREQ(offline->szPeer, "bob@localhost");
  EXPECT_EQ(offline->dwSize, 10u);
  EXPECT_EQ(std::string(offline->szSessionId).rfind("sid", 0), 0u);
  // "sid" and eight more characters make 11.
  EXPECT_EQ(strlen(offline->szSessionId), 11u);
  const TJidRecord peer = Jid("bob", "localhost");
  ASSERT_EQ(LibJingleEx::UnTempSubscribe(handle_, &peer), 0u);
  ASSERT_TRUE(Stage::Get().forwarded.Next(IsForward(EV_JINGLE_XMPP_UNTEMPSUBSCRIBE_CMD), &f));
  EXPECT_EQ(TextAt(f.Bytes(), 0, 64), "bob");
}

// The file session request owns the client it carries until the worker takes
// it: a dropped request frees it, a taken one leaves it to the taker. (A
// signal connected to the client loses its connection when the client is
// deleted.)
TEST_F(ApiTest, FileSessionRequestOwnsItsClientUntilTaken) {
  SignIn();
  const TJidRecord peer = Jid("bob", "localhost", "desk");
  TFileShareManifest manifest = {};
  manifest.dwCount = 1;
  // Each probe counts its connections. The client's destructor drops its connection, so a size of
  // 0 shows the client was deleted without touching freed memory.
  sigslot::signal<> dropped_probe;
  sigslot::signal<> taken_probe;
  for (const bool take : {false, true}) {
    void* session = nullptr;
    ASSERT_EQ(LibJingleEx::CreateSession(handle_, &session, &peer, &manifest, "/tmp"), 0u);
    Forwarded f;
    ASSERT_TRUE(Stage::Get().forwarded.Next(IsForward(EV_JINGLE_XMPP_CREATE_FILESESSION_CMD), &f));
    auto* share = f.As<ShareData>();
    ASSERT_NE(share, nullptr);
    ASSERT_EQ(static_cast<void*>(share->m_pFileShareClient), session);
    auto* client = static_cast<FileShareClient*>(session);
    sigslot::signal<>& probe = take ? taken_probe : dropped_probe;
    probe.connect(client, &FileShareClient::CloseStream);
    // Release hands the client over and clears the record's pointer, so the record's end no longer
    // deletes it.
    FileShareClient* taken = take ? share->Release() : nullptr;
    EXPECT_EQ(taken, take ? client : nullptr);
    EXPECT_EQ(share->m_pFileShareClient, take ? nullptr : client);
    Stage::Get().forwarded.Clear();  // the record is deleted here
    // The local copy holds the record as well, so the record goes away only when both the stage's
    // list and `f` have let go of it.
    f = Forwarded();
    EXPECT_EQ(probe.size(), take ? 1u : 0u);
    // In the first round this is a null pointer and does nothing; in the second the test is the
    // owner and has to delete the client.
    delete taken;
    EXPECT_EQ(probe.size(), 0u);
  }
}

TEST_F(ApiTest, NotificationRelayPassesTheClientAndUserData) {
  // Static, because the callback passed to Init captures nothing.
  static std::atomic<uint64_t> user{0};
  static std::atomic<void*> client{nullptr};
  SignIn();
  LibJingleEx::SetJingleIfState(STATE_IDLE);
  // Init has to run again to register the new callback, and on a client that is still initialised
  // it would be refused.
  EndIdleClient();  // the teardown keeps the client initialised
  ASSERT_EQ(LibJingleEx::Init([](uint32_t, void* c, uint64_t u, const void*, uint32_t) {
              client = c;
              user = u;
            }),
            0u);
  TLoginSettings login = {};
  ASSERT_EQ(LibJingleEx::Login(&handle_, &login, 0xABCDEF), 0u);
  // A refused login is the shortest way to a notice: it needs no running session.
  const uint32_t sub_code = 1;
  PostToApp(EV_XMPP_JINGLE_LOGIN_NACK, &sub_code, 4);
  ASSERT_TRUE(WaitFor([] { return client.load() != nullptr; }));
  EXPECT_EQ(client.load(), &g_cJingleData);
  // The value given to Login comes back unchanged with the notice, next to the client pointer.
  EXPECT_EQ(user.load(), 0xABCDEFu);
}

}  // namespace
