// The IM login: the real "im" on the bus with the real XMPP client against
// prosody on loopback, the platform clock moved by the test. Covers the
// answer of a login, the refused password, the deferral while an older
// handle is held (the newest request wins, 2003 after ten deferrals), the
// 20 s retry after a lost connection, every row of the logout, the inner
// notices that only im itself may send, the passwords kept out of every log
// line and wiped at logout, and the small requests of the handler.

#include <arpa/inet.h>
#include <log4cplus/logger.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "im_env.h"
#include "im_login_handler.h"
#include "im_mgr.h"
#include "im_cache.h"
#include "im_common.h"
#include "mtbustest/body_values.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtlogtest/log_capture.h"
#include "mtpbtest/records.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structim.pb.h"
#include "xmpp/jinglerecords.h"
#include "xmpp/libjingleex.h"
#include "xmpptest/prosody.h"
#include "zurtest/scoped_env.h"

namespace login_test {

using namespace std::chrono_literals;

constexpr char kLoginTestImParam[] = "emMt_Cfg_LoginIMParam";
// A platform timer fires in the clock step after its due time: the 1000 ms
// pause of a login request is over after 1100 ms of 100 ms steps.
constexpr uint32_t kLoginTestPause = 1100;

using mtpbtest::U32;

std::vector<uint32_t> U32Bodies(const CMtMsg& msg) {
  std::vector<uint32_t> out;
  for (uint32_t i = 0; i < msg.GetBodyCount(); ++i) out.push_back(mtbustest::BodyU32(msg, i));
  return out;
}

CMtImMsgLoginHandler& Handler() { return *g_pcImLoginHandler; }
uint32_t& Held() { return CMtImAbstractHandler::m_adwXmppHandles[0]; }
// The handle the last login took, as it wrote it to the data store. A
// session the server ends at once (no TLS, a wrong password) can have given
// its handle back before the test looks at Held().
uint32_t LoggedInHandle() {
  mt::TU32 stored;
  return mtDscGetData("emMt_Rt_IMHandle", &stored) == 0 ? stored.value() : 0;
}

// Every log record (INFO too) while it lives.
class LoginTestLog {
 public:
  LoginTestLog() : capture_(new mtlogtest::LogCapture()), ref_(capture_) {
    mtLogEnableAll(1);
    log4cplus::Logger::getRoot().addAppender(ref_);
  }
  ~LoginTestLog() {
    log4cplus::Logger::getRoot().removeAppender(ref_);
    mtLogEnableAll(0);
  }
  std::string Text() { return capture_->Text(); }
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

class LoginTest : public imtest::ImServiceTest {
 protected:
  void SetUp() override {
    imtest::ImServiceTest::SetUp();
    spy_ = Bus().Fake("mtapi");
    Svc().Subscribe({ev::Ev_MT_ImLogin_Rsp, ev::Ev_MT_ImDisconnected_Ntf});
    Run();
  }
  void TearDown() override {
    Held() = Held() == kStale ? 0 : Held();
    imtest::ImServiceTest::TearDown();
  }

  void SendLogin(const mt::TImUserLogin& login) {
    Svc().Send(Request(ev::Ev_MT_ImLogin_Req, {&login}));
    Run();
  }
  // A login that may have to wait for its pause (every request after the
  // first): the answer's handle once the client is in service, else 0.
  // The request may wait for its pause and then, while the session before
  // still holds the handle (its end on a busy machine may come late), for
  // the handler's next tries: the platform clock goes on while the handler
  // holds the request and no answer has come, a wait at a time (bounded).
  uint32_t LoginNow(const mt::TImUserLogin& login) {
    SendLogin(login);
    for (int step = 0; step < 10 && (Handler().HasPausedLogin() || Handler().HasWaitingLogin()); ++step) {
      const std::vector<std::string> pending = Svc().PendingNames();
      if (std::find(pending.begin(), pending.end(), ev::Ev_MT_ImLogin_Rsp) != pending.end()) break;
      Advance(Handler().HasPausedLogin() ? kLoginTestPause : kImRetryLoginImMs);
    }
    auto rsp = Svc().Await(ev::Ev_MT_ImLogin_Rsp, 20s);
    if (!rsp.Found()) return 0;
    EXPECT_EQ(mtbustest::BodyU32(rsp.Msg(), 0), 0u) << login.no();
    if (mtbustest::BodyU32(rsp.Msg(), 0) != 0) return 0;
    EXPECT_TRUE(RunUntil([] { return LibJingleEx::GetJingleIfState() == STATE_SERVICE; }));
    Run();
    return mtbustest::BodyU32(rsp.Msg(), 1);
  }
  // Logout of the held handle; the notice is taken (the subscription stays).
  void LogoutNow(uint32_t handle) {
    const mt::TU32 h = U32(handle);
    Svc().Send(Request(ev::Ev_MT_ImLogOut_Cmd, {&h}));
    Svc().Await(ev::Ev_MT_ImDisconnected_Ntf, 20s).With(h);
    EXPECT_TRUE(RunUntil([] { return LibJingleEx::GetJingleIfState() == STATE_IDLE; }));
    Run();
  }
  // Moves the clock in 100 ms steps until done() holds: the time it took
  // (above limitMs when it never held).
  uint64_t AdvanceUntil(const std::function<bool()>& done, uint64_t limitMs) {
    const uint64_t start = NowMs();
    while (!done() && NowMs() - start <= limitMs) Advance(100);
    return NowMs() - start;
  }
  void WriteXnuPort(uint16_t port) {
    mt::TMtXMPPInfo xnu;
    xnu.set_domain("localhost");
    xnu.set_ip(inet_addr("127.0.0.1"));
    xnu.set_port(port);
    ASSERT_EQ(mtDscSetData("emMt_Rt_XNU", &xnu), 0);
  }
  static constexpr uint32_t kStale = 0x5A5A0001;  // a handle the client does not know
  mtbustest::FakePeer spy_;
};

// ---------------------------------------------------------------- login

TEST_F(LoginTest, LoginAnswersZeroWithTheHandleAndTakesTheLoginDoneNotice) {
  AddUser("alice", "Pw-alice-1");
  spy_.Subscribe({ev::Ev_MT_ImLogin_Req, ev::Ev_MT_ImPushMemberStatus_Ntf});
  Run();
  const uint32_t handle = Login("alice", "Pw-alice-1");
  ASSERT_NE(handle, 0u);
  EXPECT_EQ(Held(), handle);
  mt::TU32 stored;
  ASSERT_EQ(mtDscGetData("emMt_Rt_IMHandle", &stored), 0);
  EXPECT_EQ(stored.value(), handle);
  EXPECT_EQ(Handler().StoredLogin().no(), "alice@localhost");
  spy_.Clear();

  // The login-done notice stopped the 20 s guard and started the
  // member-status flush (first after 6 s, then every 2 s).
  ImLockMemberStatus();
  mt::TDeviceOnlineStateCacheItem* item = ImPresenceCacheUnlocked().add_array();
  item->set_app(handle);
  item->mutable_status()->set_no("zed@localhost");
  ImPresenceCacheUnlocked().set_array_count(ImPresenceCacheUnlocked().array_size());
  ImUnlockMemberStatus();
  Advance(5900ms);
  spy_.ExpectNone(ev::Ev_MT_ImPushMemberStatus_Ntf);
  Advance(200ms);
  bool flushed = false;
  for (size_t n = spy_.Pending(); n > 0; --n) {
    auto got = spy_.Prepone(ev::Ev_MT_ImPushMemberStatus_Ntf);
    ASSERT_TRUE(got.Found());
    const auto* list = got.Msg().GetBody<mt::TDeviceOnlineStateCacheList>(0);
    ASSERT_NE(list, nullptr);
    for (const auto& i : list->array()) flushed = flushed || i.status().no() == "zed@localhost";
  }
  EXPECT_TRUE(flushed);
  Advance(15s);
  spy_.ExpectNone(ev::Ev_MT_ImLogin_Req);  // no retry: the login is done
  Svc().ExpectNone(ev::Ev_MT_ImDisconnected_Ntf);
  EXPECT_EQ(Held(), handle);
  LogoutNow(handle);
}

TEST_F(LoginTest, RefusedPasswordAnswers2009AndFreesTheHandle) {
  LoginTestLog log;  // the logout that follows is logged as a warning
  AddUser("alice", "Pw-alice-1");
  SendLogin(LoginRecord("alice", "Pw-not-hers"));
  const uint32_t handle = LoggedInHandle();
  ASSERT_NE(handle, 0u);
  auto rsp = Svc().Await(ev::Ev_MT_ImLogin_Rsp, 20s);
  ASSERT_TRUE(rsp.Found());
  EXPECT_EQ(U32Bodies(rsp.Msg()), (std::vector<uint32_t>{kImErrUnauthorized, handle}));
  EXPECT_TRUE(RunUntil([] { return LibJingleEx::GetJingleIfState() == STATE_IDLE; }));
  Run();
  EXPECT_EQ(Held(), 0u);
  Svc().ExpectNone(ev::Ev_MT_ImDisconnected_Ntf);
  EXPECT_EQ(TakeErrors().find("ios will Logout"), std::string::npos);
  EXPECT_GE(log.Count("[CMtImMsgLoginHandler::OnInnerDisconnectedNtf] ios will Logout"), 1u);
}

// Requests without a server address or without a login record: no answer,
// and the login held stays as it was.
TEST_F(LoginTest, RequestWithoutAddressOrRecordIsDropped) {
  AddUser("alice", "Pw-alice-1");
  const uint32_t handle = Login("alice", "Pw-alice-1");
  ASSERT_NE(handle, 0u);
  mt::TImUserLogin noAddress = LoginRecord("alice", "Pw-alice-1", "np");
  noAddress.set_ip(0);
  noAddress.set_no("bob@localhost");
  const mt::TString wrongType;
  struct Case {
    const char* name;
    CMtMsg msg;
  };
  std::vector<Case> cases;
  cases.push_back({"ip 0, no ipv6", Request(ev::Ev_MT_ImLogin_Req, {&noAddress})});
  cases.push_back({"no body", Request(ev::Ev_MT_ImLogin_Req)});
  cases.push_back({"body of another type", Request(ev::Ev_MT_ImLogin_Req, {&wrongType})});
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    Svc().Send(c.msg);
    Run();
    Advance(kLoginTestPause);
    Svc().ExpectNone(ev::Ev_MT_ImLogin_Rsp);
    EXPECT_EQ(Held(), handle);
    EXPECT_EQ(Handler().StoredLogin().no(), "alice@localhost");
    EXPECT_FALSE(Handler().HasWaitingLogin());
  }
  EXPECT_EQ(Handler().RetryCount(), 0);
  LogoutNow(handle);
}

// Every request after the first waits 1000 ms on the platform clock while
// im goes on with other requests; of two waiting requests the newer one is
// handled.
TEST_F(LoginTest, LaterRequestWaitsOnThePlatformClockAndTheNewestIsTaken) {
  AddUser("alice", "Pw-alice-1");
  AddUser("bob", "Pw-bob-2");
  const uint32_t first = Login("alice", "Pw-alice-1");
  ASSERT_NE(first, 0u);
  LogoutNow(first);
  SendLogin(LoginRecord("alice", "Pw-alice-1"));
  EXPECT_EQ(Held(), 0u) << "the second request did not wait";
  EXPECT_TRUE(Handler().HasPausedLogin());
  const mt::TU32 none = U32(0);
  Svc().Send(Request(ev::Ev_MT_ImSetReady_Req, {&none}));
  Svc().Expect(ev::Ev_MT_ImSetReady_Rsp).With(U32(kImErrInvalidHandle)).With(none);
  Advance(500);
  SendLogin(LoginRecord("bob", "Pw-bob-2"));  // its pause starts now
  Advance(900);
  EXPECT_EQ(Held(), 0u);
  Svc().ExpectNone(ev::Ev_MT_ImLogin_Rsp);
  Advance(200);
  EXPECT_NE(Held(), 0u);
  EXPECT_EQ(Handler().StoredLogin().no(), "bob@localhost");
  auto rsp = Svc().Await(ev::Ev_MT_ImLogin_Rsp, 20s);
  ASSERT_TRUE(rsp.Found());
  EXPECT_EQ(U32Bodies(rsp.Msg()), (std::vector<uint32_t>{0, Held()}));
  EXPECT_EQ(Handler().LoginCount(), 3u);
  EXPECT_TRUE(RunUntil([] { return LibJingleEx::GetJingleIfState() == STATE_SERVICE; }));
  Run();
  LogoutNow(Held());
}

// ---------------------------------------------------------------- deferral

// A held handle that the client never releases: the request is tried every
// 3 s (its pause and the 2 s retry), the older handle is logged out at the
// fourth deferral, and after the tenth the request fails with 2003; later
// requests fail at once. The retries stay inside im: a subscriber of the
// login request sees only the desktop's own request, never the password
// again.
TEST_F(LoginTest, HeldHandleDefersTenTimesThenAnswers2003) {
  AddUser("alice", "Pw-alice-1");
  LoginTestLog log;
  spy_.Subscribe({ev::Ev_MT_ImLogin_Req});
  Run();
  Held() = kStale;
  SendLogin(LoginRecord("alice", "Pw-alice-1"));
  spy_.Expect(ev::Ev_MT_ImLogin_Req).From(Svc());  // the desktop's own request
  EXPECT_EQ(Handler().RetryCount(), 1);
  EXPECT_TRUE(Handler().HasWaitingLogin());
  for (uint8_t n = 2; n <= 10; ++n) {
    SCOPED_TRACE(n);
    // The 2 s retry and the request's 1 s pause (each a step late), each
    // a further login request handled.
    const uint32_t count = Handler().LoginCount();
    const uint64_t took = AdvanceUntil([n] { return Handler().RetryCount() == n; }, 4000);
    EXPECT_GE(took, 3000u);
    EXPECT_LE(took, 3200u);
    EXPECT_EQ(Handler().LoginCount(), count + 1);
    Svc().ExpectNone(ev::Ev_MT_ImLogin_Rsp);
    spy_.ExpectNone(ev::Ev_MT_ImLogin_Req);
  }
  EXPECT_EQ(log.Count("[CMtImMsgLoginHandler::OnLogin] LibJingleEx::Logout m_adwXmppHandles[0]"), 1u);
  // The eleventh try answers, as each deferral came: after 3000 to 3200 ms
  // (either timer may fire in its due step or one step later).
  Advance(2900);
  Svc().ExpectNone(ev::Ev_MT_ImLogin_Rsp);
  Advance(300);
  Svc().Expect(ev::Ev_MT_ImLogin_Rsp).With(U32(kImErrNoFreeHandle)).With(U32(0)).WithBodyCount(2);
  EXPECT_FALSE(Handler().HasWaitingLogin());
  EXPECT_EQ(Held(), kStale);
  Advance(5000);
  spy_.ExpectNone(ev::Ev_MT_ImLogin_Req);
  Svc().ExpectNone(ev::Ev_MT_ImLogin_Rsp);

  // The count stays: a further request fails after its pause.
  SendLogin(LoginRecord("alice", "Pw-alice-1"));
  Advance(kLoginTestPause);
  Svc().Expect(ev::Ev_MT_ImLogin_Rsp).With(U32(kImErrNoFreeHandle)).With(U32(0));
  spy_.Expect(ev::Ev_MT_ImLogin_Req).From(Svc());
  spy_.ExpectNone(ev::Ev_MT_ImLogin_Req);
  Held() = 0;
}

// A request while a login is held waits; a newer request takes its place.
// At the fourth deferral the older session is logged out, its end frees
// the handle (no disconnection notice during the deferral), and the newest
// request logs in.
TEST_F(LoginTest, NewestDeferredRequestLogsInOnceTheOlderSessionEnds) {
  AddUser("alice", "Pw-alice-1");
  AddUser("bob", "Pw-bob-2");
  AddUser("carol", "Pw-carol-3");
  const uint32_t first = Login("alice", "Pw-alice-1");
  ASSERT_NE(first, 0u);

  SendLogin(LoginRecord("bob", "Pw-bob-2"));
  Advance(kLoginTestPause);
  EXPECT_EQ(Handler().RetryCount(), 1);
  SendLogin(LoginRecord("carol", "Pw-carol-3"));
  Advance(kLoginTestPause);
  EXPECT_EQ(Handler().RetryCount(), 2);
  Advance(6500);  // deferrals 3 and 4 (3.2 s each); the fourth logs alice out
  EXPECT_TRUE(RunUntil([] { return Held() == 0; })) << "the older session did not end";
  Svc().ExpectNone(ev::Ev_MT_ImDisconnected_Ntf);
  for (int i = 0; i < 10 && Held() == 0; ++i) Advance(1000);
  EXPECT_EQ(Handler().StoredLogin().no(), "carol@localhost");
  auto rsp = Svc().Await(ev::Ev_MT_ImLogin_Rsp, 20s);
  ASSERT_TRUE(rsp.Found());
  EXPECT_EQ(U32Bodies(rsp.Msg()), (std::vector<uint32_t>{0, Held()}));
  EXPECT_TRUE(RunUntil([] { return LibJingleEx::GetJingleIfState() == STATE_SERVICE; }));
  Run();
  EXPECT_EQ(Handler().RetryCount(), 0);
  Svc().ExpectNone(ev::Ev_MT_ImLogin_Rsp);
  LogoutNow(Held());
}

// ---------------------------------------------------------------- lost connection

// The server goes away: the desktop side hears of it, and 20 s later on the
// platform clock the stored login is tried again (here against the server
// back on another port, named by the address server's XMPP entry).
TEST_F(LoginTest, LostServerIsReportedAndTheLoginRetried20sLater) {
  LoginTestLog log;  // the logout that follows is logged as a warning
  xmpptest::Prosody own;
  ASSERT_TRUE(own.AddUser("dora", "Pw-dora-4"));
  ASSERT_TRUE(own.Start());
  WriteXnuPort(own.Port());
  mt::TImUserLogin record = LoginRecord("dora", "Pw-dora-4");
  record.set_port(1);  // the address server's entry names the port
  const uint32_t handle = LoginNow(record);
  ASSERT_NE(handle, 0u);
  spy_.Subscribe({ev::Ev_MT_ImLogin_Req, ev::Ev_MT_ImRetryLogin_Cmd});
  Run();

  own.Stop();
  Svc().Await(ev::Ev_MT_ImDisconnected_Ntf, 20s).With(U32(handle)).WithBodyCount(1);
  spy_.Expect(ev::Ev_MT_ImRetryLogin_Cmd).With(U32(handle));
  EXPECT_EQ(Held(), 0u);
  EXPECT_EQ(TakeErrors().find("ios will Logout"), std::string::npos);
  EXPECT_GE(log.Count("ios will Logout"), 1u);

  ASSERT_TRUE(own.Start());
  WriteXnuPort(own.Port());
  Advance(19900);
  EXPECT_FALSE(Handler().HasPausedLogin());
  Advance(200);
  // The stored login is taken again inside im (never posted on the bus).
  EXPECT_TRUE(Handler().HasPausedLogin());
  Advance(kLoginTestPause);
  auto rsp = Svc().Await(ev::Ev_MT_ImLogin_Rsp, 20s);
  ASSERT_TRUE(rsp.Found());
  EXPECT_EQ(U32Bodies(rsp.Msg()), (std::vector<uint32_t>{0, Held()}));
  EXPECT_EQ(Handler().StoredLogin().no(), "dora@localhost");
  EXPECT_TRUE(RunUntil([] { return LibJingleEx::GetJingleIfState() == STATE_SERVICE; }));
  Run();
  LogoutNow(Held());
  spy_.ExpectNone(ev::Ev_MT_ImLogin_Req);
  spy_.Clear();
}

// TLS is required by default: a server that offers none (the program's
// prosody) ends the login with sub-code 3, the disconnected notice, and a
// log line naming the setting that allows plain text. A server with TLS
// (the test CA's certificate) takes the login; with the setting, the plain
// server does too, with a warning.
TEST_F(LoginTest, AServerWithoutTlsEndsTheLoginUnlessPlainTextIsAllowed) {
  AddUser("alice", "Pw-alice-1");
  LoginTestLog log;
  const std::string named = "MTSTACK_IM_ALLOW_PLAINTEXT=1 allows plain text with a server that offers none";
  {
    zurtest::ScopedEnv strict({}, {"MTSTACK_IM_ALLOW_PLAINTEXT"});
    SendLogin(LoginRecord("alice", "Pw-alice-1"));
    const uint32_t handle = LoggedInHandle();
    ASSERT_NE(handle, 0u);
    Svc().Await(ev::Ev_MT_ImDisconnected_Ntf, 20s).With(U32(handle)).WithBodyCount(1);
    Svc().ExpectNone(ev::Ev_MT_ImLogin_Rsp);
    EXPECT_EQ(log.Count(named), 1u) << log.Text();
    EXPECT_EQ(TakeErrors().find("ios will Logout"), std::string::npos);
    EXPECT_GE(log.Count("ios will Logout"), 1u);
    EXPECT_TRUE(RunUntil([] { return LibJingleEx::GetJingleIfState() == STATE_IDLE; }));
    // No retry in plain text later either: the logout ends the retries.
    const mt::TU32 other = U32(5);
    Svc().Send(Request(ev::Ev_MT_ImLogOut_Cmd, {&other}));
    Run();
    Advance(25000);
    Svc().ExpectNone(ev::Ev_MT_ImLogin_Rsp);
    EXPECT_EQ(log.Count(named), 1u);
  }
  Svc().Clear();

  xmpptest::ProsodyOptions options;
  options.tls = true;
  xmpptest::Prosody secure(options);
  ASSERT_TRUE(secure.AddUser("erin", "Pw-erin-5"));
  ASSERT_TRUE(secure.Start());
  {
    zurtest::ScopedEnv strict({{"MTSTACK_IM_CA_FILE", secure.CaFile()}}, {"MTSTACK_IM_ALLOW_PLAINTEXT"});
    WriteXnuPort(secure.Port());
    mt::TImUserLogin record = LoginRecord("erin", "Pw-erin-5");
    record.set_port(1);  // the address server's entry names the port
    const uint32_t handle = LoginNow(record);
    ASSERT_NE(handle, 0u);
    LogoutNow(handle);
  }
  EXPECT_EQ(log.Count("a server without TLS gets the IM session in plain text"), 0u);

  // With the setting (as the fixture has it), the plain server takes it.
  WriteXnuPort(ServerPort());
  const uint32_t plain = LoginNow(LoginRecord("alice", "Pw-alice-1"));
  ASSERT_NE(plain, 0u);
  EXPECT_EQ(log.Count("[CMtImMsgLoginHandler::OnLogin] MTSTACK_IM_ALLOW_PLAINTEXT=1: a server without TLS gets the IM "
                      "session in plain text"),
            1u);
  LogoutNow(plain);
  EXPECT_EQ(log.Count(named), 1u);
}

// A login that never completes (the server does not answer): 20 s after
// LibJingleEx::Login the handle is given up as disconnected and the stored
// login tried again; it completes once the server answers.
TEST_F(LoginTest, GuardRetriesALoginThatNeverCompletes) {
  LoginTestLog log;  // the logout that follows is logged as a warning
  xmpptest::Prosody own;
  ASSERT_TRUE(own.AddUser("fred", "Pw-fred-5"));
  ASSERT_TRUE(own.Start());
  WriteXnuPort(own.Port());
  ASSERT_TRUE(own.Pause());
  spy_.Subscribe({ev::Ev_MT_ImLogin_Req, ev::Ev_MT_ImRetryLogin_Cmd});
  Run();
  SendLogin(LoginRecord("fred", "Pw-fred-5"));
  const uint32_t first = Held();
  ASSERT_NE(first, 0u);
  spy_.Clear();
  Advance(19900);
  spy_.ExpectNone(ev::Ev_MT_ImLogin_Req);
  Svc().ExpectNone(ev::Ev_MT_ImLogin_Rsp);
  Advance(200);
  Svc().Await(ev::Ev_MT_ImDisconnected_Ntf, 20s).With(U32(first)).WithBodyCount(1);
  EXPECT_TRUE(RunUntil([] { return Held() == 0; }));
  // The stored login waits for its pause inside im; nothing on the bus.
  EXPECT_TRUE(Handler().HasPausedLogin());
  spy_.ExpectNone(ev::Ev_MT_ImLogin_Req);
  spy_.Prepone(ev::Ev_MT_ImRetryLogin_Cmd).With(U32(first));  // arms the guard again
  EXPECT_EQ(TakeErrors().find("ios will Logout"), std::string::npos);
  EXPECT_GE(log.Count("ios will Logout"), 1u);

  own.Resume();
  Advance(kLoginTestPause);
  auto rsp = Svc().Await(ev::Ev_MT_ImLogin_Rsp, 20s);
  ASSERT_TRUE(rsp.Found());
  EXPECT_EQ(U32Bodies(rsp.Msg()), (std::vector<uint32_t>{0, Held()}));
  EXPECT_TRUE(RunUntil([] { return LibJingleEx::GetJingleIfState() == STATE_SERVICE; }));
  Run();
  spy_.Clear();
  const uint32_t count = Handler().LoginCount();
  Advance(21000);  // the login is done: no further retry
  EXPECT_EQ(Handler().LoginCount(), count);
  EXPECT_FALSE(Handler().HasPausedLogin());
  spy_.ExpectNone(ev::Ev_MT_ImLogin_Req);
  LogoutNow(Held());
  spy_.Clear();
}

// ---------------------------------------------------------------- logout

TEST_F(LoginTest, LogoutInEveryRow) {
  AddUser("alice", "Pw-alice-1");
  enum class Given { kHeld, kOther, kZero, kNumber, kNone };
  enum class Then { kNoticeHeld, kNothing, kNoticeGiven, kNoticeZero };
  struct Row {
    const char* name;
    bool loggedIn;
    Given given;
    Then then;
  };
  const Row rows[] = {
      {"the held handle", true, Given::kHeld, Then::kNoticeHeld},
      {"another handle while one is held", true, Given::kOther, Then::kNothing},
      {"a handle while none is held", false, Given::kNumber, Then::kNoticeGiven},
      {"0 while one is held", true, Given::kZero, Then::kNoticeHeld},
      {"0 while none is held", false, Given::kZero, Then::kNoticeZero},
      {"no body", true, Given::kNone, Then::kNothing},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The stored IM login parameters, as the terminal service keeps them.
    mt::TImUserLogin kept = LoginRecord("alice", "Pw-alice-1");
    kept.set_sock5password("Pw-socks-9");
    ASSERT_EQ(mtDscSetData(kLoginTestImParam, &kept), 0);
    uint32_t handle = 0;
    if (row.loggedIn) {
      handle = LoginNow(LoginRecord("alice", "Pw-alice-1"));
      ASSERT_NE(handle, 0u);
    }
    CMtMsg cmd = Request(ev::Ev_MT_ImLogOut_Cmd);
    const uint32_t value = row.given == Given::kHeld ? handle : row.given == Given::kOther ? handle + 1
                           : row.given == Given::kNumber                                   ? 77u
                                                                                          : 0u;
    if (row.given != Given::kNone) cmd.AddBody(U32(value));
    Svc().Send(cmd);
    Run();
    switch (row.then) {
      case Then::kNoticeHeld:
        Svc().Await(ev::Ev_MT_ImDisconnected_Ntf, 20s).With(U32(handle)).WithBodyCount(1);
        EXPECT_TRUE(RunUntil([] { return LibJingleEx::GetJingleIfState() == STATE_IDLE; }));
        Run();
        EXPECT_EQ(Held(), 0u);
        break;
      case Then::kNoticeGiven:
        // The command itself, renamed: back to the requester along its
        // path (and to the subscribers of the name, here the same peer).
        Svc().Expect(ev::Ev_MT_ImDisconnected_Ntf).With(U32(77)).WithBodyCount(1).WithPath(RequestPath());
        (void)Svc().Allow(ev::Ev_MT_ImDisconnected_Ntf);
        break;
      case Then::kNoticeZero:
        Svc().Expect(ev::Ev_MT_ImDisconnected_Ntf).With(U32(0)).WithBodyCount(1).WithPath({});
        break;
      case Then::kNothing:
        Advance(1000);
        Svc().ExpectNone(ev::Ev_MT_ImDisconnected_Ntf);
        EXPECT_EQ(Held(), handle);
        EXPECT_EQ(LibJingleEx::GetJingleIfState(), STATE_SERVICE);
        break;
    }
    // Every row forgets the login and wipes the stored passwords.
    EXPECT_EQ(Handler().StoredLogin().ByteSizeLong(), 0u);
    mt::TImUserLogin after;
    ASSERT_EQ(mtDscGetData(kLoginTestImParam, &after), 0);
    EXPECT_FALSE(after.has_userpwd());
    EXPECT_FALSE(after.has_sock5password());
    EXPECT_EQ(after.no(), "alice@localhost");
    if (Held() != 0) LogoutNow(Held());
    Svc().ExpectNothingElse();
  }
}

// A logout stops the guard of a login under way: nothing is retried.
TEST_F(LoginTest, LogoutStopsTheRetries) {
  AddUser("alice", "Pw-alice-1");
  spy_.Subscribe({ev::Ev_MT_ImLogin_Req});
  Run();
  Held() = kStale;
  SendLogin(LoginRecord("alice", "Pw-alice-1"));
  EXPECT_TRUE(Handler().HasWaitingLogin());
  const mt::TU32 other = U32(5);
  Svc().Send(Request(ev::Ev_MT_ImLogOut_Cmd, {&other}));
  Run();
  EXPECT_FALSE(Handler().HasWaitingLogin());
  spy_.Clear();
  Advance(25000);
  spy_.ExpectNone(ev::Ev_MT_ImLogin_Req);
  Svc().ExpectNone(ev::Ev_MT_ImLogin_Rsp);
  Held() = 0;
}

// ---------------------------------------------------------------- inner notices

// The relay's notices go straight to im from im; the same names from any
// other sender (posted to im's instance, or on the bus, where im does not
// subscribe them) are dropped.
// The login's notice comes from the client's notification thread: a logout
// the im handled before it ended that session. The late notice brings back
// neither the session's state (requests would pass the client's check) nor
// its timers.
TEST_F(LoginTest, ALoginNoticeThatComesAfterTheLogoutLeavesTheClientIdle) {
  AddUser("alice", "Pw-alice-1");
  const uint32_t handle = Login("alice", "Pw-alice-1");
  ASSERT_NE(handle, 0u);
  ASSERT_TRUE(Logout(handle));
  ASSERT_EQ(LibJingleEx::GetJingleIfState(), STATE_IDLE);
  auto* infos = new mtlogtest::LogCapture(log4cplus::INFO_LOG_LEVEL);
  const log4cplus::SharedAppenderPtr infosRef(infos);
  log4cplus::Logger::getRoot().addAppender(infosRef);
  mtLogEnableAll(1);
  const bool posted = ImPostToSelf(MtMakeMsg(ev::Ev_MT_ImInnerLogin_Ntf));
  Run();
  mtLogEnableAll(0);
  log4cplus::Logger::getRoot().removeAppender(infosRef);
  ASSERT_TRUE(posted);
  EXPECT_EQ(LibJingleEx::GetJingleIfState(), STATE_IDLE);
  EXPECT_NE(infos->Text().find("[CMtImMsgLoginHandler::OnInnerLoginNtf] the session ended before this notice (state 0)"),
            std::string::npos)
      << infos->Text();
  EXPECT_EQ(infos->Text().find("Login Success. So Set Timer"), std::string::npos) << infos->Text();
}

TEST_F(LoginTest, InnerNoticesFromAnotherSenderAreDropped) {
  AddUser("alice", "Pw-alice-1");
  const uint32_t handle = Login("alice", "Pw-alice-1");
  ASSERT_NE(handle, 0u);
  auto* warns = new mtlogtest::LogCapture(log4cplus::WARN_LOG_LEVEL);
  const log4cplus::SharedAppenderPtr warnsRef(warns);
  log4cplus::Logger::getRoot().addAppender(warnsRef);
  auto stranger = Bus().Fake("stranger");
  struct Case {
    const char* name;
    std::vector<uint32_t> bodies;
    const char* warn;
  };
  const Case cases[] = {
      {ev::Ev_MT_ImInnerDisconnected_Ntf, {handle, 1}, "[CMtImMsgLoginHandler::OnInnerDisconnectedNtf] not from im"},
      {ev::Ev_MT_ImInnerLogin_Ntf, {}, "[CMtImMsgLoginHandler::OnInnerLoginNtf] not from im"},
      {ev::Ev_MT_ImKillRetryTimer_Ntf, {}, "[CMtImMsgLoginHandler::OnKillRetryTimerNtf] not from im"},
      {ev::Ev_MT_ImInnerDebug_Ntf, {2}, "[CMtImMsgLoginHandler::OnInnerDebug] not from im"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMtMsg msg;
    msg.SetMsgId(c.name);
    for (uint32_t v : c.bodies) msg.AddBody(U32(v));
    std::string wire;
    ASSERT_TRUE(msg.Encode(wire));
    ASSERT_EQ(stranger.PostRaw(kImInsId, EV_MTMSG, wire.data(), static_cast<uint16_t>(wire.size())), 0);
    stranger.Send(msg);
    Run();
    EXPECT_NE(warns->Text().find(c.warn), std::string::npos);
    // The copy on the bus is not even taken (the name is not subscribed):
    // one WARN, of the direct post.
    const std::string text = warns->Text();
    EXPECT_EQ(text.find(c.warn), text.rfind(c.warn));
  }
  log4cplus::Logger::getRoot().removeAppender(warnsRef);
  Advance(1000);
  Svc().ExpectNone(ev::Ev_MT_ImLogin_Rsp);
  Svc().ExpectNone(ev::Ev_MT_ImDisconnected_Ntf);
  EXPECT_EQ(Held(), handle);
  EXPECT_EQ(LibJingleEx::GetJingleIfState(), STATE_SERVICE);
  LogoutNow(handle);
}

// ---------------------------------------------------------------- passwords

TEST_F(LoginTest, PasswordsReachNoLogLine) {
  const std::string password = "Pw-erin-5531";
  const std::string proxyPassword = "Pw-socks-6642";
  AddUser("erin", password);
  LoginTestLog log;
  mt::TImUserLogin record = LoginRecord("erin", password);
  record.set_sock5password(proxyPassword);
  record.set_sock5username("proxyuser");
  ASSERT_EQ(mtDscSetData(kLoginTestImParam, &record), 0);
  const uint32_t handle = LoginNow(record);
  ASSERT_NE(handle, 0u);
  LogoutNow(handle);
  // A refused one, and its disconnection.
  mt::TImUserLogin wrong = LoginRecord("erin", "Pw-wrong-7753");
  SendLogin(wrong);
  Advance(kLoginTestPause);
  auto rsp = Svc().Await(ev::Ev_MT_ImLogin_Rsp, 20s);
  ASSERT_TRUE(rsp.Found());
  EXPECT_EQ(mtbustest::BodyU32(rsp.Msg(), 0), kImErrUnauthorized);
  EXPECT_TRUE(RunUntil([] { return LibJingleEx::GetJingleIfState() == STATE_IDLE; }));
  Run();
  (void)TakeErrors();

  const std::string text = log.Text();
  EXPECT_NE(text.find("[OnLogin] server all:"), std::string::npos) << "the login lines were not captured";
  EXPECT_NE(text.find("erin@localhost"), std::string::npos);
  for (const std::string& secret : {password, proxyPassword, std::string("Pw-wrong-7753")}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret << " is in a log line";
  }
}

// ---------------------------------------------------------------- the login settings

TEST(LoginSettingsTest, FilledFromTheRequest) {
  mt::TImUserLogin l;
  l.set_ip(inet_addr("10.1.2.3"));
  l.set_no("alice@im.example.test/desk");
  l.set_userpwd(std::string(100, 'p'));
  l.set_enterprisename("acme");
  l.set_fileshareenable(true);
  l.set_stunaddr("stun.example.test");
  l.set_stunport(3478);
  l.set_defaultsavedir("/save");
  l.set_audiocapability(true);
  l.set_picsavedir("/pics");
  l.set_usesock5(true);
  l.set_sck5addr("proxy.example.test");
  l.set_sock5port(1080);
  l.set_sock5username("pu");
  l.set_sock5password("pp");
  l.set_configpath("/cfg");
  TLoginSettings s;
  std::memset(&s, 0x55, sizeof s);
  CMtImMsgLoginHandler::FillLoginSettings(l, 5333, &s);
  EXPECT_STREQ(s.szUserName, "alice");
  EXPECT_STREQ(s.szDomain, "im.example.test");
  EXPECT_EQ(std::string(s.szPassword), std::string(63, 'p'));
  EXPECT_STREQ(s.szHost, "10.1.2.3");
  EXPECT_STREQ(s.szResource, "npi");  // an empty resource
  EXPECT_EQ(s.bUseTls, 1u);  // TLS required
  EXPECT_EQ(s.bUseCompression, 0u);
  EXPECT_EQ(s.wPort, 5333);
  EXPECT_STREQ(s.szEnterpriseName, "acme");
  EXPECT_EQ(s.bFileShare, 1u);
  EXPECT_STREQ(s.szStunHost, "stun.example.test");
  EXPECT_EQ(s.wStunPort, 3478);
  EXPECT_STREQ(s.szRelayHost, "");
  EXPECT_STREQ(s.szDefaultSavePath, "/save");
  EXPECT_EQ(s.bAudio, 1u);
  EXPECT_EQ(s.bVideo, 0u);
  EXPECT_EQ(s.bCall, 1u);
  EXPECT_EQ(s.dwInitialPresence, 5u);
  EXPECT_STREQ(s.szGroupChatPicPath, "/pics");
  EXPECT_EQ(s.dwSpare, 1u);  // not instant
  EXPECT_EQ(s.bUseSocks5, 1u);
  EXPECT_STREQ(s.szProxyHost, "proxy.example.test");
  EXPECT_EQ(s.wProxyPort, 1080);
  EXPECT_STREQ(s.szProxyUser, "pu");
  EXPECT_STREQ(s.szProxyPassword, "pp");
  EXPECT_STREQ(s.szConfigPath, "/cfg");

  struct Case {
    const char* ipv6;
    const char* resource;
    bool instant;
    const char* host;
    const char* wantResource;
    uint32_t notInstant;
  };
  const Case cases[] = {
      {"fd00::1", "lk", true, "fd00::1", "lk", 0},
      {"", "", false, "10.1.2.3", "npi", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    l.set_ipv6(c.ipv6);
    l.set_resource(c.resource);
    l.set_binstant(c.instant);
    CMtImMsgLoginHandler::FillLoginSettings(l, 0, &s);
    EXPECT_STREQ(s.szHost, c.host);
    EXPECT_STREQ(s.szResource, c.wantResource);
    EXPECT_EQ(s.dwSpare, c.notInstant);
    EXPECT_EQ(s.wPort, 0);
  }
  const std::string shown = CMtImMsgLoginHandler::LoginLogText(l);
  EXPECT_NE(shown.find("alice@im.example.test/desk"), std::string::npos);
  EXPECT_EQ(shown.find("ppp"), std::string::npos);
  EXPECT_EQ(shown.find("sock5password"), std::string::npos);
}

// ---------------------------------------------------------------- small requests

// TLS is asked for unless MTSTACK_IM_ALLOW_PLAINTEXT is exactly "1".
TEST(LoginSettingsTest, PlainTextOnlyWithTheSetting) {
  const struct {
    const char* value;  // null: unset
    uint32_t tls;
  } cases[] = {{nullptr, 1}, {"1", 0}, {"0", 1}, {"yes", 1}, {"", 1}};
  for (const auto& c : cases) {
    zurtest::ScopedEnv env({}, {"MTSTACK_IM_ALLOW_PLAINTEXT"});
    if (c.value != nullptr) env.Set("MTSTACK_IM_ALLOW_PLAINTEXT", c.value);
    mt::TImUserLogin l;
    l.set_no("alice@localhost");
    TLoginSettings s;
    CMtImMsgLoginHandler::FillLoginSettings(l, 5222, &s);
    EXPECT_EQ(s.bUseTls, c.tls) << (c.value != nullptr ? c.value : "unset");
  }
}

TEST_F(LoginTest, SmallRequestsCheckTheHandle) {
  AddUser("alice", "Pw-alice-1");
  // The answers come back along the request's path (nothing subscribed).
  const mt::TU32 none = U32(0);
  mt::TImNO bob;
  bob.set_no("bob@localhost");

  // Before a login: every handle is invalid; the debug print does nothing.
  Svc().Send(Request(ev::Ev_MT_ImSetReady_Req, {&none}));
  Svc().Expect(ev::Ev_MT_ImSetReady_Rsp).With(U32(kImErrInvalidHandle)).With(none).WithPath(RequestPath());
  Svc().Send(Request(ev::Ev_MT_ImGetServerTime_Req, {&none}));
  Svc().Expect(ev::Ev_MT_ImGetServerTime_Rsp).With(U32(kImErrInvalidHandle)).With(none).WithBodyCount(2);
  Svc().Send(Request(ev::Ev_MT_ImGetFriendConference_Req, {&none, &bob}));
  Svc().Expect(ev::Ev_MT_ImGetFriendConference_Rsp)
      .With(U32(kImErrFriendConfHandle))
      .With(none)
      .With(bob)
      .WithPath(RequestPath());
  // Bodies missing: dropped without an answer.
  Svc().Send(Request(ev::Ev_MT_ImSetReady_Req));
  Svc().Send(Request(ev::Ev_MT_ImGetFriendConference_Req, {&none}));
  Run();
  Svc().ExpectNothingElse();

  const uint32_t handle = Login("alice", "Pw-alice-1");
  ASSERT_NE(handle, 0u);
  const mt::TU32 h = U32(handle);
  Svc().Send(Request(ev::Ev_MT_ImSetReady_Req, {&h}));
  Svc().Expect(ev::Ev_MT_ImSetReady_Rsp).With(U32(0)).With(h).WithBodyCount(2).WithPath(RequestPath());
  Svc().Send(Request(ev::Ev_MT_ImGetServerTime_Req, {&h}));
  auto time = Svc().Expect(ev::Ev_MT_ImGetServerTime_Rsp);
  ASSERT_TRUE(time.Found());
  const std::vector<uint32_t> bodies = U32Bodies(time.Msg());
  ASSERT_EQ(bodies.size(), 3u);
  EXPECT_EQ(bodies[0], 0u);
  EXPECT_EQ(bodies[1], handle);
  EXPECT_GT(bodies[2], 1700000000u);  // seconds of the server's clock
  // The time-zone command takes any bodies and answers nothing.
  const mt::TString junk;
  Svc().Send(Request(ev::Ev_MT_ImModifyTimeZone_Cmd, {&junk, &h}));
  Run();
  Svc().ExpectNone(ev::Ev_MT_ImGetFriendConference_Rsp);
  Svc().ExpectNothingElse();
  LogoutNow(handle);
}

}  // namespace login_test
