// The IM service's frame: the application's start and stop, its reports
// and keep-alive, the instance and the manager, the handler base, the
// shared routines, posting and the two log outputs.

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "im_cache.h"
#include "im_common.h"
#include "im_env.h"
#include "im_handler.h"
#include "im_instance.h"
#include "im_login_handler.h"
#include "im_mgr.h"
#include "im_relay.h"
#include "mtdsc/mtdsc.h"
#include "mtabstractinstance/mtlifecycle.h"
#include "mtim/start.h"
#include "mtpbtest/records.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structim.pb.h"
#include "xmpp/libjingleex.h"
#include "zur/app.h"
#include "zur/shell.h"
#include "zurtest/print_capture.h"

namespace frame_test {

using namespace std::chrono_literals;

class FrameAppTest : public imtest::ImServiceTest {
 protected:
  FrameAppTest() : ImServiceTest({.startIm = false}) {}
};

class FrameImTest : public imtest::ImServiceTest {};

// Keep-alives of application 123 taken from the peer's inbox (the bus
// sends its own too).
int FrameImKeepAlives(mtbustest::FakePeer& peer) {
  int count = 0;
  for (const std::string& name : peer.PendingNames()) {
    if (name != ev::Ev_MT_SrvKeepAlive_Ntf) continue;
    auto got = peer.Prepone(ev::Ev_MT_SrvKeepAlive_Ntf);
    const auto* app = got.Found() ? got.Msg().GetBody<mt::TU32>(0) : nullptr;
    if (app != nullptr && app->value() == 123 && got.Msg().GetBodyCount() == 1) ++count;
  }
  return count;
}

// Runs a command line as the shell does; the command's result.
int FrameShell(const std::string& line) {
  int result = -1;
  EXPECT_EQ(ZurShellRunLine(line.c_str(), &result), 0) << line;
  return result;
}

// The number of threads of this process.
size_t FrameThreadCount() {
  size_t n = 0;
  if (DIR* dir = opendir("/proc/self/task")) {
    while (dirent* e = readdir(dir)) {
      if (e->d_name[0] != '.') ++n;
    }
    closedir(dir);
  }
  return n;
}

// A loopback port nobody listens on (bound, then closed).
uint16_t FrameClosedPort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  uint16_t port = 0;
  if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
    port = ntohs(a.sin_port);
  }
  close(s);
  return port;
}

void FrameNoClient(uint32_t, void*, uint64_t, const void*, uint32_t) {}

// ---------------------------------------------------------------- start, reports, stop

TEST_F(FrameAppTest, StartReportsThenKeepsAliveEveryFiveSecondsWhileLoggedOut) {
  auto mgr = Bus().Fake("MtSysCtrl");
  mgr.Subscribe({ev::Ev_MT_SrvStartResult_Ntf, ev::Ev_MT_SrvKeepAlive_Ntf});
  Run();
  StartIm();
  mt::TSrvKeepLiveInfo info;
  info.set_sysalias("im");
  info.set_mtaid(123);
  info.set_time(5000);
  mt::TString version;
  version.set_value("mtim-1.1.20140317");
  mgr.Expect(ev::Ev_MT_SrvStartResult_Ntf).With(mtpbtest::Bool(true)).With(info).With(version).From(kImInsId);
  EXPECT_EQ(FrameImKeepAlives(mgr), 0);
  // The platform's timers round up to its next tick and the clock moves in
  // steps of 100 ms: each keep-alive comes 5 to 5.2 s after the last.
  const uint64_t started = NowMs();
  std::vector<uint64_t> at;
  while (NowMs() - started < 21000) {
    Advance(100);
    for (int n = FrameImKeepAlives(mgr); n > 0; --n) at.push_back(NowMs() - started);
  }
  ASSERT_EQ(at.size(), 4u) << ::testing::PrintToString(at);
  EXPECT_LE(at[0], 5200u);
  for (size_t i = 1; i < at.size(); ++i) {
    EXPECT_GE(at[i] - at[i - 1], 5000u) << ::testing::PrintToString(at);
    EXPECT_LE(at[i] - at[i - 1], 5200u) << ::testing::PrintToString(at);
  }
  mgr.ExpectNothingElse();
  EXPECT_EQ(LibJingleEx::GetJingleIfState(), STATE_IDLE);
}

// The stop ends the application with the end report: TBOOL32 false and the
// application id 123.
TEST_F(FrameAppTest, StopPostsTheEndReport) {
  auto mgr = Bus().Fake("MtSysCtrl");
  mgr.Subscribe({ev::Ev_MT_SrvStartResult_Ntf, ev::Ev_MT_SrvEndtResult_Ntf});
  Run();
  StartIm();
  mgr.Expect(ev::Ev_MT_SrvStartResult_Ntf).From(kImInsId);
  mgr.ExpectNone(ev::Ev_MT_SrvEndtResult_Ntf);
  StopIm();
  mgr.Expect(ev::Ev_MT_SrvEndtResult_Ntf).With(mtpbtest::Bool(false)).With(mtpbtest::U32(123)).From(kImInsId);
  mgr.ExpectNothingElse();
}

// The service manager's start word 0: no kernel connection is made.
TEST_F(FrameAppTest, StartWordZeroNeverConnects) {
  MtSetKernelPort(FrameClosedPort());
  uint32_t word = 0;
  EXPECT_EQ(Bus().Call([&] { return ImStart(&word); }), 1);
  EXPECT_EQ(MtGetKernelNodeId(), 0u);
  EXPECT_TRUE(static_cast<bool>(CAppRef(kImAppId)));
  EXPECT_EQ(Bus().Call([] { return ImStop(); }), 1);
  // A non-zero word connects to the kernel: nobody listens there.
  word = 1;
  EXPECT_EQ(Bus().Call([&] { return ImStart(&word); }), 0);
  EXPECT_EQ(TakeErrors(), "MDL_IM [ImStart]connect to kernel failed!\n\n");
  EXPECT_FALSE(static_cast<bool>(CAppRef(kImAppId)));
  MtSetKernelPort(kMtDefaultKernelPort);
}

// The client takes one initialisation per process: a second leaves im
// without a manager, silent.
TEST_F(FrameAppTest, RefusedClientInitLeavesTheServiceSilent) {
  ASSERT_EQ(LibJingleEx::Init(&FrameNoClient), 0u);
  auto mgr = Bus().Fake("MtSysCtrl");
  mgr.Subscribe({ev::Ev_MT_SrvStartResult_Ntf, ev::Ev_MT_SrvKeepAlive_Ntf, ev::Ev_MT_Subscribe_Cmd});
  Svc().Subscribe({ev::Ev_MT_ImDisconnected_Ntf});
  Run();
  StartIm();
  mgr.ExpectNone(ev::Ev_MT_SrvStartResult_Ntf);
  // Nothing subscribed: a logout request reaches nobody and is not answered.
  mt::TU32 zero;
  zero.set_value(0);
  Send(Request(ev::Ev_MT_ImLogOut_Cmd, {&zero}));
  Run();
  Advance(6000);
  EXPECT_EQ(FrameImKeepAlives(mgr), 0);
  Svc().ExpectNothingElse();
  // The stop tears the idle client down: the next start initialises it.
  StopIm();
  StartIm();
  mgr.Expect(ev::Ev_MT_SrvStartResult_Ntf).From(kImInsId);
  Send(Request(ev::Ev_MT_ImLogOut_Cmd, {&zero}));
  Svc().Expect(ev::Ev_MT_ImDisconnected_Ntf).With(zero);
}

// The stop logs the session out and tears the client down: no XMPP
// session, worker or client application is left, and a later start in the
// same process initialises the client again.
TEST_F(FrameAppTest, StopEndsTheClientAndALaterStartLogsInAgain) {
  AddUser("frame-stop", "stop-pw");
  const size_t before = FrameThreadCount();
  StartIm();
  const uint32_t handle = Login("frame-stop", "stop-pw");
  ASSERT_NE(handle, 0u);
  EXPECT_GT(FrameThreadCount(), before);
  StopIm();
  EXPECT_EQ(LibJingleEx::GetJingleIfState(), STATE_IDLE);
  EXPECT_FALSE(static_cast<bool>(CAppRef(133)));
  EXPECT_FALSE(static_cast<bool>(CAppRef(kImAppId)));
  EXPECT_TRUE(RunUntil([&] { return FrameThreadCount() <= before; }, 5s))
      << FrameThreadCount() << " threads, " << before << " before the start";
  StartIm();
  const uint32_t again = Login("frame-stop", "stop-pw");
  ASSERT_NE(again, 0u);
  EXPECT_TRUE(Logout(again));
}

// A presence report that reaches the relay while the stop tears the client
// down (after the instance is gone, before the client is): the presence
// cache is freed after the client, so it ends empty, and nothing is posted
// after the stop.
std::atomic<void*> g_pvFrameStopApp{nullptr};
void FrameReportWhileStopping(const char* text) {
  ImOnXmppDebugLog(text);
  if (std::strstr(text, "Uninit...") == nullptr) return;
  TFriendPresenceInfo p = {};
  std::strcpy(p.jid.node, "late");
  std::strcpy(p.jid.domain, "localhost");
  std::strcpy(p.jid.resource, "lk");
  p.nPresence = 5;
  p.nBestPresence = 5;
  p.bChanged = 1;
  OnXmppNotify(ON_FRIEND_PRESENCE, g_pvFrameStopApp.load(), 0, &p, sizeof p);
}

size_t FramePresenceCount() {
  ImLockMemberStatus();
  const size_t n = static_cast<size_t>(ImPresenceCacheUnlocked().array_size());
  ImUnlockMemberStatus();
  return n;
}

TEST_F(FrameAppTest, StopFreesThePresenceCacheAfterTheClient) {
  AddUser("frame-pres", "pres-pw");
  auto ui = Bus().Fake("mtapi");
  ui.Subscribe({ev::Ev_MT_ImPushMemberStatus_Ntf});
  Run();
  StartIm();
  const uint32_t handle = Login("frame-pres", "pres-pw");
  ASSERT_NE(handle, 0u);
  g_pvFrameStopApp = CMtImMsgLoginHandler::ClientOf(handle);
  LibJingleEx::SetDebugInfoHandler(&ImOnXmppStanzaLog, &FrameReportWhileStopping);
  StopIm();
  LibJingleEx::SetDebugInfoHandler(nullptr, nullptr);
  EXPECT_EQ(FramePresenceCount(), 0u) << "a report during the stop made the cache again";
  ImFreePresenceCache();
  ui.Clear();  // what came before the stop
  Advance(10000);
  ui.ExpectNone(ev::Ev_MT_ImPushMemberStatus_Ntf);
  g_pvFrameStopApp = nullptr;
}

// The conference service reported while the stop tears the client down
// (im's instance gone, the bus still running) and once more after the stop:
// the bus's subscribers get the notice, im (which takes it from the relay
// only) is never posted to by the bus, and no post fails.
void FrameServiceWhileStopping(const char* text) {
  ImOnXmppDebugLog(text);
  if (std::strstr(text, "Uninit...") == nullptr) return;
  OnXmppNotify(ON_CHATROOM_SERVICE_AVAILABLE, g_pvFrameStopApp.load(), 0, nullptr, 0);
}

TEST_F(FrameAppTest, ServiceNoticeWhileImStopsReachesTheBusWithoutAFailedPost) {
  AddUser("frame-muc", "muc-pw");
  auto ui = Bus().Fake("mtapi");
  ui.Subscribe({ev::Ev_MT_ImChatroomServiceAvailable_Ntf});
  Run();
  StartIm();
  const uint32_t handle = Login("frame-muc", "muc-pw");
  ASSERT_NE(handle, 0u);
  // The login's own notice (discovery ends a little after the login).
  ASSERT_TRUE(ui.Await(ev::Ev_MT_ImChatroomServiceAvailable_Ntf, 20s).Found());
  ui.Clear();
  g_pvFrameStopApp = CMtImMsgLoginHandler::ClientOf(handle);
  LibJingleEx::SetDebugInfoHandler(&ImOnXmppStanzaLog, &FrameServiceWhileStopping);
  StopIm();
  LibJingleEx::SetDebugInfoHandler(nullptr, nullptr);
  OnXmppNotify(ON_CHATROOM_SERVICE_AVAILABLE, g_pvFrameStopApp.load(), 0, nullptr, 0);
  Run();
  const uint32_t low = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g_pvFrameStopApp.load()));
  ui.Expect(ev::Ev_MT_ImChatroomServiceAvailable_Ntf).With(mtpbtest::U32(low)).With(mtpbtest::Bool(false));
  ui.Expect(ev::Ev_MT_ImChatroomServiceAvailable_Ntf).With(mtpbtest::U32(low)).With(mtpbtest::Bool(false));
  ui.ExpectNone(ev::Ev_MT_ImChatroomServiceAvailable_Ntf);
  g_pvFrameStopApp = nullptr;
}

// The IM passwords leave the data store at the stop (as at a logout); the
// rest of the stored IM login stays.
TEST_F(FrameAppTest, StopWipesTheStoredImPasswords) {
  AddUser("frame-pw", "pw-pw");
  StartIm();
  mt::TImUserLogin kept = LoginRecord("frame-pw", "pw-pw");
  kept.set_sock5password("Pw-socks-4410");
  ASSERT_EQ(mtDscSetData("emMt_Cfg_LoginIMParam", &kept), 0);
  const uint32_t handle = Login("frame-pw", "pw-pw");
  ASSERT_NE(handle, 0u);
  StopIm();
  mt::TImUserLogin after;
  ASSERT_EQ(mtDscGetData("emMt_Cfg_LoginIMParam", &after), 0);
  EXPECT_FALSE(after.has_userpwd());
  EXPECT_FALSE(after.has_sock5password());
  EXPECT_EQ(after.no(), "frame-pw@localhost");
}

// Inner notices count as im's own only from its working instance on the
// local node.
TEST(FrameSelf, OnlyTheWorkingInstanceOnTheLocalNode) {
  EXPECT_TRUE(ImFromSelf(kImInsId, 0));
  EXPECT_FALSE(ImFromSelf(kImInsId, 2));
  EXPECT_FALSE(ImFromSelf(kImInsId + 1, 0));
  EXPECT_FALSE(ImFromSelf(0, 0));
}

TEST_F(FrameAppTest, KeepAliveGoesOnAfterALogout) {
  AddUser("frame-ka", "ka-pw");
  auto mgr = Bus().Fake("MtSysCtrl");
  mgr.Subscribe({ev::Ev_MT_SrvKeepAlive_Ntf});
  Run();
  StartIm();
  const uint32_t handle = Login("frame-ka", "ka-pw");
  ASSERT_NE(handle, 0u);
  ASSERT_TRUE(Logout(handle));
  (void)FrameImKeepAlives(mgr);
  int count = 0;
  for (int i = 0; i < 110; ++i) {
    Advance(100);
    count += FrameImKeepAlives(mgr);
  }
  EXPECT_EQ(count, 2);
}

// ---------------------------------------------------------------- instance and manager

TEST_F(FrameImTest, HistoryKeepsTheLastFiftyNamesAHandlerTook) {
  zurtest::PrintCapture print(&im_internal::SetPrintHookForTest);
  Svc().Subscribe({ev::Ev_MT_ImDisconnected_Ntf});
  Run();
  mt::TU32 zero;
  zero.set_value(0);
  // A name no handler binds, straight to im: not taken, not recorded.
  CMtMsg unknown;
  unknown.SetMsgId(ev::Ev_MT_SrvKeepAlive_Ntf);
  ASSERT_TRUE(ImPostToSelf(unknown));
  Run();
  FrameShell("mtimlastevent");
  Run();
  EXPECT_EQ(print.Joined(), "");
  for (int i = 0; i < 51; ++i) Send(Request(ev::Ev_MT_ImLogOut_Cmd, {&zero}));
  Run();
  for (int i = 0; i < 51; ++i) Svc().Expect(ev::Ev_MT_ImDisconnected_Ntf);
  ASSERT_TRUE(ImPostToSelf(unknown));
  Run();
  FrameShell("mtimlastevent");
  Run();
  std::string want;
  for (int i = 0; i < 50; ++i) want += "byIdx: " + std::to_string(i) + ", event-id: Ev_MT_ImLogOut_Cmd \n";
  EXPECT_EQ(print.Joined(), want);
}

TEST(FrameManager, UnknownNamesAreNotTakenAndEveryPlatformEventIsHandled) {
  CMtImMsgHandlerMgr mgr(nullptr);
  for (int place = 0; place < CMtImMsgHandlerMgr::kHandlers; ++place) EXPECT_NE(mgr.Handler(place), nullptr);
  EXPECT_EQ(g_pcImMsgHandlerMgr, &mgr);
  EXPECT_EQ(static_cast<CMtImAbstractHandler*>(g_pcImLoginHandler), mgr.Handler(2));
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_SetAecCfg_Ntf);  // a bus name no IM handler binds
  EXPECT_EQ(mgr.HandleMsg(&msg, 0, 0), 0u);
  CMessage event{};
  event.event = 31999;  // a timer no handler binds
  EXPECT_EQ(mgr.HandleMsg(&event), 1);
}

// ---------------------------------------------------------------- handler base

TEST(FrameHandler, HandleCheck) {
  ASSERT_EQ(CMtImAbstractHandler::m_adwXmppHandles[0], 0u);
  uint32_t index = 9;
  EXPECT_FALSE(CMtImAbstractHandler::IsValidHandle(0, &index));
  EXPECT_FALSE(CMtImAbstractHandler::IsValidHandle(7, &index));
  EXPECT_EQ(index, 9u);
  EXPECT_TRUE(CMtImAbstractHandler::GetFreeHandleIndex(&index));
  EXPECT_EQ(index, 0u);
  CMtImAbstractHandler::m_adwXmppHandles[0] = 7;
  index = 9;
  EXPECT_FALSE(CMtImAbstractHandler::IsValidHandle(0, &index));
  EXPECT_FALSE(CMtImAbstractHandler::IsValidHandle(8, &index));
  EXPECT_TRUE(CMtImAbstractHandler::IsValidHandle(7, &index));
  EXPECT_EQ(index, 0u);
  EXPECT_TRUE(CMtImAbstractHandler::IsValidHandle(7));
  EXPECT_FALSE(CMtImAbstractHandler::GetFreeHandleIndex(&index));
  CMtImAbstractHandler::m_adwXmppHandles[0] = 0;

  CMtMsg msg;
  EXPECT_EQ(CMtImAbstractHandler::RequestHandle(msg), 0u);
  msg.AddBody(mtpbtest::Bool(true));
  EXPECT_EQ(CMtImAbstractHandler::RequestHandle(msg), 0u);
  CMtMsg req;
  req.AddBody(mtpbtest::U32(42));
  EXPECT_EQ(CMtImAbstractHandler::RequestHandle(req), 42u);
}

TEST(FrameHandler, DelayedRoomPlaces) {
  mt::TDelayChatRoomInfo* rooms = ImDelayChatRooms();
  EXPECT_EQ(CMtImAbstractHandler::GetFreeDelayChatRoom(), 0);
  EXPECT_EQ(CMtImAbstractHandler::FindDelayChatRoom(1, 2), -1);
  rooms[0].set_used(true);
  rooms[0].set_app(1);
  rooms[0].set_room(2);
  rooms[2].set_used(true);
  rooms[2].set_app(1);
  rooms[2].set_room(2);
  EXPECT_EQ(CMtImAbstractHandler::GetFreeDelayChatRoom(), 1);
  EXPECT_EQ(CMtImAbstractHandler::FindDelayChatRoom(1, 2), 0);
  EXPECT_EQ(CMtImAbstractHandler::FindDelayChatRoom(1, 3), -1);
  for (uint32_t i = 0; i < kImDelayRooms; ++i) rooms[i].set_used(true);
  EXPECT_EQ(CMtImAbstractHandler::GetFreeDelayChatRoom(), -1);
  for (uint32_t i = 0; i < kImDelayRooms; ++i) rooms[i].Clear();
}

// The error answer goes back along the request's route with the result first.
TEST_F(FrameImTest, ReplyResultAnswersTheRequesterWithTheResultFirst) {
  auto asker = Bus().Fake("mtapi");
  CMtMsg req;
  req.SetMsgId(ev::Ev_MT_ImLogin_Req);
  req.SetSessionId(asker.Key());
  req.SetSeqId(77);
  req.SetUserData("ud");
  req.SetReqPath({"a*1", "b*2"});
  req.AddBody(mtpbtest::U32(5));
  CMtImAbstractHandler::ReplyResult(ev::Ev_MT_ImLogin_Rsp, 2004, req);
  asker.Expect(ev::Ev_MT_ImLogin_Rsp)
      .With(mtpbtest::U32(2004))
      .With(mtpbtest::U32(5))
      .WithBodyCount(2)
      .WithPath({"a*1", "b*2"})
      .WithUserData("ud")
      .From(kImInsId);
  CMtMsg bare;
  bare.SetSessionId(asker.Key());
  CMtImAbstractHandler::ReplyOk(ev::Ev_MT_ImLogin_Rsp, bare);
  asker.Expect(ev::Ev_MT_ImLogin_Rsp).With(mtpbtest::U32(0)).WithBodyCount(1);
  asker.ExpectNothingElse();
}

// ---------------------------------------------------------------- posting

TEST_F(FrameImTest, PostingOverTheEnvelopeLimitFailsAndLogs) {
  Svc().Subscribe({ev::Ev_MT_ImDisconnected_Ntf});
  Run();
  CMtMsg big;
  big.SetMsgId(ev::Ev_MT_ImDisconnected_Ntf);
  mt::TString text;
  text.set_value(std::string(70000, 'x'));
  big.AddBody(text);
  EXPECT_FALSE(ImPostToDispatch(big));
  EXPECT_EQ(TakeErrors(), "MDL_IM [ImPostToDispatch] zurpost failed, msg=Ev_MT_ImDisconnected_Ntf,res=-1\n\n");
  CMtMsg small;
  small.SetMsgId(ev::Ev_MT_ImDisconnected_Ntf);
  small.AddBody(mtpbtest::U32(3));
  EXPECT_TRUE(ImPostToDispatch(small));
  Svc().Expect(ev::Ev_MT_ImDisconnected_Ntf).With(mtpbtest::U32(3)).From(kImInsId);
  Svc().ExpectNothingElse();
}

// ---------------------------------------------------------------- route snapshot

std::vector<std::string> FrameSlots(const TImRoute& r) {
  std::vector<std::string> out;
  for (int i = 0; i < r.wCount; ++i) out.emplace_back(r.aszSlot[i]);
  return out;
}

TEST(FrameRoute, SnapshotCases) {
  struct Row {
    const char* what;
    std::string session;
    std::vector<std::string> path;
    std::vector<std::string> slots;
  };
  const std::string twenty = "12345678901234567890";
  const Row rows[] = {
      {"empty path", "9*0", {}, {"9*0"}},
      {"long session id", twenty, {"h1"}, {"123456789012345", "h1"}},
      {"long hop", "s", {twenty}, {"s", "123456789012345"}},
      {"six hops", "s", {"h1", "h2", "h3", "h4", "h5", "h6"}, {"s", "h6", "h5", "h4", "h3"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    CMtMsg msg;
    msg.SetSessionId(row.session);
    msg.SetReqPath(row.path);
    TImRoute route;
    std::memset(&route, 0x55, sizeof route);
    EXPECT_EQ(ImSaveRoute(msg, &route), 1);
    EXPECT_EQ(FrameSlots(route), row.slots);
    EXPECT_EQ(msg.GetReqPath(), row.path);  // put back as it was
    EXPECT_EQ(msg.GetSessionId(), row.session);
  }
  CMtMsg msg;
  EXPECT_EQ(ImSaveRoute(msg, nullptr), 0);
}

TEST(FrameRoute, RestoreExtendsThePathAndSetsTheSession) {
  CMtMsg req;
  req.SetSessionId("131*0");
  req.SetReqPath({"api*1", "qt*2"});
  TImRoute route;
  ASSERT_EQ(ImSaveRoute(req, &route), 1);
  // Through the cache record's bytes and back.
  const TImRoute back = ImRouteFromBytes(ImRouteBytes(route), route.wCount);
  CMtMsg answer;
  answer.SetReqPath({"x*9"});
  ImRestoreRoute(answer, back);
  EXPECT_EQ(answer.GetSessionId(), "131*0");
  EXPECT_EQ(answer.GetReqPath(), (std::vector<std::string>{"x*9", "api*1", "qt*2"}));
  // Count 0: nothing changes.
  TImRoute none{};
  CMtMsg untouched;
  untouched.SetSessionId("keep");
  ImRestoreRoute(untouched, none);
  EXPECT_EQ(untouched.GetSessionId(), "keep");
  EXPECT_TRUE(untouched.GetReqPath().empty());
  // An empty session id in slot 0 stays empty (the hops are not shifted).
  CMtMsg noSession;
  noSession.SetReqPath({"api*1"});
  ASSERT_EQ(ImSaveRoute(noSession, &route), 1);
  CMtMsg out;
  ImRestoreRoute(out, route);
  EXPECT_EQ(out.GetSessionId(), "");
  EXPECT_EQ(out.GetReqPath(), (std::vector<std::string>{"api*1"}));
}

// ---------------------------------------------------------------- conversions

TEST(FrameConvert, TerminalTypes) {
  const std::pair<const char*, uint32_t> rows[] = {
      {"lk", 1}, {"np", 2}, {"nk", 3}, {"ls", 4}, {"npi", 5}, {"nka", 6}, {"wb", 7}, {"tv", 8},
      {"NPI", 0}, {"", 0}, {"np ", 0}, {"lkx", 0},
  };
  for (const auto& [tag, type] : rows) EXPECT_EQ(ImGetTerminalType(tag), type) << tag;
  EXPECT_EQ(ImGetTerminalType(nullptr), 0u);
}

TEST(FrameConvert, PresenceAndMemberTypes) {
  const std::pair<int32_t, uint32_t> from[] = {{0, mt::em_state_offline}, {1, mt::em_state_offline},
                                               {2, mt::em_state_leave},   {3, mt::em_state_leave},
                                               {4, mt::em_state_no_disturb}, {5, mt::em_state_online},
                                               {6, mt::em_state_conference}, {7, mt::em_state_offline},
                                               {-1, mt::em_state_offline}};
  for (const auto& [xmpp, state] : from) EXPECT_EQ(ImPresenceFromXmpp(xmpp), state) << xmpp;
  const std::pair<uint32_t, int32_t> to[] = {{mt::em_state_leave, 3},       {mt::em_state_online, 5},
                                             {mt::em_state_no_disturb, 4},  {mt::em_state_conference, 6},
                                             {mt::em_state_offline, 1},     {mt::em_state_hidden, 1},
                                             {mt::em_state_invalid, 1}};
  for (const auto& [state, xmpp] : to) EXPECT_EQ(ImPresenceToXmpp(state), xmpp) << state;
  const std::pair<uint32_t, int32_t> members[] = {{0, -1}, {1, 0}, {2, 1}, {3, 2}, {4, -1}};
  for (const auto& [type, xmpp] : members) EXPECT_EQ(ImMemberTypeToXmpp(type), xmpp) << type;
  const std::pair<int32_t, uint32_t> back[] = {{-1, 0}, {0, 1}, {1, 2}, {2, 3}, {3, 0}};
  for (const auto& [xmpp, type] : back) EXPECT_EQ(ImMemberTypeFromXmpp(xmpp), type) << xmpp;
  EXPECT_EQ(ImCharStateToXmpp(4), 4u);
  EXPECT_EQ(ImCharStateFromXmpp(4), 4u);
}

std::vector<std::string> FrameRooms(const TImScreenedRooms& t) {
  std::vector<std::string> out;
  for (uint32_t i = 0; i < t.dwCount; ++i) out.emplace_back(t.aszRoom[i]);
  return out;
}

TEST(FrameConvert, ScreenedChatrooms) {
  auto table = std::make_unique<TImScreenedRooms>();
  table->dwCount = 99;
  ParseScreenedChatrooms(table.get(), "  room1  room2 ");
  EXPECT_EQ(FrameRooms(*table), (std::vector<std::string>{"room1", "room2"}));
  ParseScreenedChatrooms(table.get(), "   ");
  EXPECT_EQ(table->dwCount, 0u);
  std::string many;
  for (int i = 0; i < 40; ++i) many += "r" + std::to_string(i) + " ";
  many += std::string(200, 'y');
  ParseScreenedChatrooms(table.get(), many.c_str());
  ASSERT_EQ(table->dwCount, 32u);
  EXPECT_STREQ(table->aszRoom[31], "r31");
  ParseScreenedChatrooms(table.get(), (std::string(200, 'z') + " b").c_str());
  ASSERT_EQ(table->dwCount, 2u);
  EXPECT_EQ(std::string(table->aszRoom[0]), std::string(127, 'z'));
  EXPECT_STREQ(table->aszRoom[1], "b");
  ParseScreenedChatrooms(table.get(), nullptr);
  EXPECT_EQ(table->dwCount, 0u);
}

TEST(FrameConvert, IpTexts) {
  char buf[32];
  ImIpToStr(buf, inet_addr("10.1.2.3"));
  EXPECT_STREQ(buf, "10.1.2.3");
  ImIpToStrN(buf, sizeof buf, inet_addr("192.168.200.1"));
  EXPECT_STREQ(buf, "192.168.200.1");
  ImIpToStrN(buf, 6, inet_addr("192.168.200.1"));
  EXPECT_STREQ(buf, "192.1");
}

TEST(FrameConvert, JidTextsAreWhole) {
  TJidRecord jid{};
  const std::string node(60, 'n');
  const std::string domain(60, 'd');
  std::memcpy(jid.node, node.data(), node.size());
  std::memcpy(jid.domain, domain.data(), domain.size());
  std::strcpy(jid.resource, "lk");
  EXPECT_EQ(ImJidText(jid, true), node + "@" + domain);
  EXPECT_EQ(ImJidText(jid, false), node + "@" + domain + "/lk");
  TJidRecord back;
  ASSERT_TRUE(ImJidFromText("bob@example.com/np", &back));
  EXPECT_STREQ(back.node, "bob");
  EXPECT_STREQ(back.domain, "example.com");
  EXPECT_STREQ(back.resource, "np");
}

template <class T>
void FramePutLe(std::string& s, size_t at, T v) {
  std::memcpy(s.data() + at, &v, sizeof v);
}

TEST(FrameConvert, ChatBodyBothWays) {
  std::string body(2520, '\0');
  for (uint32_t i = 0; i < 5; ++i) FramePutLe<uint32_t>(body, 4 * i, 100 + i);
  const char attrs[8] = {1, 1, 1, 2, 3, 4, 5, 6};
  std::memcpy(body.data() + 20, attrs, 8);
  std::memcpy(body.data() + 28, "Sans", 4);
  FramePutLe<uint32_t>(body, 60, 0xFF00FF);
  FramePutLe<uint32_t>(body, 64, 1700000000);
  std::memcpy(body.data() + 68, "hdr", 3);
  std::memset(body.data() + 132, 'c', 1600);  // no NUL inside the field
  FramePutLe<int32_t>(body, 1732, 2);
  body[1736] = 3;
  for (uint32_t i = 0; i < 3; ++i) {
    FramePutLe<uint32_t>(body, 1740 + 260 * i, 10 + i);
    const std::string name = "pic" + std::to_string(i) + ".png";
    std::memcpy(body.data() + 1744 + 260 * i, name.data(), name.size());
  }
  auto chat = std::make_unique<TChatMessage>();
  std::memset(chat.get(), 0, sizeof *chat);
  ImChatContentToXmppMsg(body, 99, chat.get());
  EXPECT_EQ(chat->font.lfHeight, 100);
  EXPECT_EQ(chat->font.lfWeight, 104);
  EXPECT_EQ(chat->font.lfCharSet, 2);
  EXPECT_EQ(chat->font.lfQuality, 0);  // not carried
  EXPECT_EQ(chat->font.lfPitchAndFamily, 6);
  EXPECT_STREQ(chat->font.lfFaceName, "Sans");
  EXPECT_EQ(chat->dwColor, 0xFF00FFu);
  EXPECT_EQ(chat->tTime, 1700000000);
  EXPECT_STREQ(chat->szHeader, "hdr");
  EXPECT_EQ(std::string(chat->szContent), std::string(1600, 'c'));
  EXPECT_EQ(chat->dwChatType, 2u);
  EXPECT_EQ(chat->dwPicCount, 3u);
  EXPECT_EQ(chat->pics[2].dwIndex, 12u);
  EXPECT_STREQ(chat->pics[2].szPath, "pic2.png");
  EXPECT_STREQ(chat->pics[3].szPath, "");
  EXPECT_EQ(chat->dwContext, 99u);

  std::string again = ImXmppMsgToChatContent(*chat);
  ASSERT_EQ(again.size(), 2520u);
  std::string want = body;
  want[26] = 0;    // quality
  want[1731] = 0;  // content: at most 1599 characters and the NUL
  EXPECT_EQ(again, want);

  // A short body reads as zero-padded.
  std::memset(chat.get(), 0, sizeof *chat);
  ImChatContentToXmppMsg(std::string_view(body).substr(0, 70), 0, chat.get());
  EXPECT_STREQ(chat->szHeader, "hd");  // the two bytes present
  EXPECT_STREQ(chat->szContent, "");
  EXPECT_EQ(chat->dwPicCount, 0u);
}

// ---------------------------------------------------------------- caches

TEST(FrameCache, SentMessageCacheAndQueryListAreBounded) {
  EXPECT_EQ(std::size(TImSentMsgCache{}.atP2P), 40u);
  EXPECT_EQ(std::size(TImSentMsgCache{}.atGroup), 40u);
  ImWithSentMsgCache([](TImSentMsgCache& c) {
    c.atP2P[3].set_used(true);
    EXPECT_EQ(++c.dwSerial, 1u);
  });
  ImWithSentMsgCache([](TImSentMsgCache& c) {
    EXPECT_TRUE(c.atP2P[3].used());
    c = TImSentMsgCache{};
  });
  TImQueryUserList& list = ImQueryUserList();
  list.dwFirst = 3;
  list.atNode[2].dwNext = 4;
  { CMtImMsgHandlerMgr mgr(nullptr); }  // every handler empties it
  EXPECT_EQ(list.dwFirst, 0u);
  EXPECT_EQ(list.atNode[2].dwNext, 0u);
}

}  // namespace frame_test
