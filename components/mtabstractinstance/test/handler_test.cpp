// The handler base without a platform: the maps, virtual members, binding
// replacement, and what a handler without an owner does.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <thread>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"

namespace {

// Its handlers give distinct results (5, 2, 0, a sum), so the value a test gets back from
// HandleMsg tells which member ran.
class CBaseHandler : public CAbstractMsgHandler {
 public:
  using CAbstractMsgHandler::CAbstractMsgHandler;
  virtual uint32_t OnVirtual(CMtMsg*, uint32_t, uint32_t) { return 5; }
  // Adding both ids makes the result depend on each, so a dropped or altered argument would show.
  uint32_t OnSource(CMtMsg*, uint32_t srcId, uint32_t srcNode) { return srcId + srcNode; }
  uint32_t OnZero(CMtMsg*, uint32_t, uint32_t) { return 0; }
  uint32_t OnTwo(CMtMsg*, uint32_t, uint32_t) { return 2; }
  // The result depends on the event, which proves that the message itself reaches the handler and
  // not just the call.
  int OnTimer(CMessage* m) { return m->event + 1; }
};

class CDerivedHandler : public CBaseHandler {
 public:
  using CBaseHandler::CBaseHandler;
  uint32_t OnVirtual(CMtMsg*, uint32_t, uint32_t) override { return 7; }
};

// Messages do not copy, so the local leaves by move or elision.
CMtMsg Named(const char* name) {
  CMtMsg m;
  m.SetMsgId(name);
  return m;
}

TEST(MsgHandler, RoutesByNameAndTimerId) {
  CDerivedHandler h;
  // The pointer names the base member, yet calling through a pointer to a virtual member uses the
  // object's real type. On this derived object the call gives 7, not 5.
  EXPECT_EQ(1, h.RegMsgHandler(ev::Ev_MT_V_Cmd, &CBaseHandler::OnVirtual));
  EXPECT_EQ(1, h.RegMsgHandler(ev::Ev_MT_S_Cmd, &CBaseHandler::OnSource));
  EXPECT_EQ(1, h.RegMsgHandler(ev::Ev_MT_Z_Cmd, &CBaseHandler::OnZero));
  EXPECT_EQ(1, h.RegTimerHandler(29412, &CBaseHandler::OnTimer));

  struct Row {
    const char* name;
    uint32_t expected;
  } rows[] = {
      {ev::Ev_MT_V_Cmd, 7},      // a virtual member dispatches to the override
      {ev::Ev_MT_S_Cmd, 0x6B0001 + 3},
      {ev::Ev_MT_Z_Cmd, 0},      // handler says 0: same as unbound
      {ev::Ev_MT_None_Cmd, 0},   // unbound
      {"ev_mt_v_cmd", 0},      // names are case-sensitive
  };
  for (const Row& r : rows) {
    CMtMsg m = Named(r.name);
    // The rows share source 0x6B0001 and node 3, so OnSource must return 0x6B0004. Handlers that
    // ignore both ids are unaffected.
    EXPECT_EQ(r.expected, h.HandleMsg(&m, 0x6B0001, 3)) << r.name;
  }
  // A null message gives 0, the same answer as an unbound name.
  EXPECT_EQ(0u, h.HandleMsg(static_cast<CMtMsg*>(nullptr), 0, 0));

  CMessage timer{};
  timer.event = 29412;
  EXPECT_EQ(29413, h.HandleMsg(&timer));
  // One below the bound id: the lookup needs an exact match, so OnTimer does not run and the
  // result is 0 rather than 29412.
  timer.event = 29411;
  EXPECT_EQ(0, h.HandleMsg(&timer));
}

TEST(MsgHandler, RebindingReplacesAndUnbindingRemoves) {
  CBaseHandler h;
  EXPECT_EQ(1, h.RegMsgHandler(ev::Ev_MT_A_Cmd, &CBaseHandler::OnVirtual));
  EXPECT_EQ(1, h.RegMsgHandler(ev::Ev_MT_A_Cmd, &CBaseHandler::OnTwo));
  CMtMsg m = Named(ev::Ev_MT_A_Cmd);
  // 2 comes from OnTwo. A result of 5 would mean the first binding had survived the second.
  EXPECT_EQ(2u, h.HandleMsg(&m, 0, 0));
  EXPECT_TRUE(h.IsMsgRegistered(ev::Ev_MT_A_Cmd));
  EXPECT_EQ(1, h.UnRegMsgHandler(ev::Ev_MT_A_Cmd));
  EXPECT_EQ(1, h.UnRegMsgHandler(ev::Ev_MT_A_Cmd));  // absent: still 1
  EXPECT_FALSE(h.IsMsgRegistered(ev::Ev_MT_A_Cmd));
  EXPECT_EQ(0u, h.HandleMsg(&m, 0, 0));

  EXPECT_EQ(1, h.RegTimerHandler(1, &CBaseHandler::OnTimer));
  EXPECT_TRUE(h.IsTimerRegistered(1));
  EXPECT_EQ(1, h.UnRegTimerHandler(1));
  EXPECT_FALSE(h.IsTimerRegistered(1));

  EXPECT_EQ(1, h.RegMsgHandler(ev::Ev_MT_B_Cmd, &CBaseHandler::OnTwo));
  EXPECT_EQ(1, h.RegMsgHandler(ev::Ev_MT_A_Cmd, &CBaseHandler::OnTwo));
  // B was bound before A, yet A comes first: the names come back sorted, not in order of binding.
  // The extra parentheses keep the macro from splitting its argument at the comma inside the
  // braces.
  EXPECT_EQ((std::vector<std::string>{ev::Ev_MT_A_Cmd, ev::Ev_MT_B_Cmd}), h.GetMsgNames());
  EXPECT_EQ(1, h.RegTimerHandler(2, &CBaseHandler::OnTimer));
  h.ExitRoutes();  // no owner: no timer to kill, maps emptied
  EXPECT_TRUE(h.GetMsgNames().empty());
  EXPECT_FALSE(h.IsTimerRegistered(2));
}

TEST(MsgHandler, WithoutOwnerTimersDoNothingAndPostsUseTheSetSource) {
  CBaseHandler h;
  EXPECT_EQ(nullptr, h.GetOwner());
  h.SetTimer(1, 100);  // nothing happens
  h.KillTimer(1);
  EXPECT_EQ(0u, h.GetPostSrcId());
  h.SetPostSrcId(0x660001);
  EXPECT_EQ(0x660001u, h.GetPostSrcId());
  // No platform here: the post fails and says so.
  CMtMsg m = Named(ev::Ev_MT_X_Ntf);
  EXPECT_EQ(0, h.Post(m));
}

// Without a bus every way of posting gives 0, and InitRoutes passes the
// failed subscription on although both tables are bound.
class CRoutedHandler : public CBaseHandler {
 public:
  using CBaseHandler::CBaseHandler;
  static const TMtMsgRoute<CRoutedHandler> kRoutes[];
  static const TMtTimerRoute<CRoutedHandler> kTimers[];
  int Init();
};
const TMtMsgRoute<CRoutedHandler> CRoutedHandler::kRoutes[] = {{ev::Ev_MT_R_Cmd, &CRoutedHandler::OnTwo}};
const TMtTimerRoute<CRoutedHandler> CRoutedHandler::kTimers[] = {{7, &CRoutedHandler::OnTimer}};
// Has to stand below both table definitions: inside the class the arrays have no bound yet, and
// InitRoutes is given no separate count.
int CRoutedHandler::Init() { return InitRoutes(kRoutes, kTimers); }

TEST(MsgHandler, WithoutABusPostsFailAndInitRoutesReportsIt) {
  CRoutedHandler h;
  h.SetPostSrcId(0x660001);
  // A result of 0 does not mean that nothing was bound. The checks below find both routes in
  // place, so a caller that gives up here still has a handler with filled maps.
  EXPECT_EQ(0, h.Init());
  EXPECT_TRUE(h.IsMsgRegistered(ev::Ev_MT_R_Cmd));
  EXPECT_TRUE(h.IsTimerRegistered(7));

  CMtMsg req = Named(ev::Ev_MT_R_Req);
  req.SetSessionId("1*0");
  const std::vector<std::string> names = {ev::Ev_MT_R_Cmd};
  struct Row {
    const char* what;
    // The lambdas capture by reference, so h, req and names must outlive the table. Those that
    // post build a new message per call, which keeps one row from affecting the next.
    std::function<int()> post;
  } rows[] = {
      {"Post", [&] { CMtMsg m = Named(ev::Ev_MT_R_Ntf); return h.Post(m); }},
      {"PostNotify", [&] { CMtMsg m = Named(ev::Ev_MT_R_Ntf); return h.PostNotify(m); }},
      {"Reply", [&] { CMtMsg m = Named(ev::Ev_MT_R_Rsp); return h.Reply(req, m); }},
      {"PostRequest", [&] { CMtMsg m = Named(ev::Ev_MT_R2_Req); return h.PostRequest(m); }},
      {"PostReply", [&] { CMtMsg m = Named(ev::Ev_MT_R_Rsp); m.SetReqPath({"1*0"}); return h.PostReply(m); }},
      {"SubscribeMsgs", [&] { return h.SubscribeMsgs(names); }},
      {"UnSubscribeMsgs", [&] { return h.UnSubscribeMsgs(names); }},
      {"SubscribeMsgMap", [&] { return h.SubscribeMsgMap(); }},
  };
  for (const Row& r : rows) EXPECT_EQ(0, r.post()) << r.what;
}

}  // namespace

namespace {

// Counts what gets through InstanceEntry to MessageProc, so a dropped message shows as an
// unchanged count.
class CPlainIns : public CAbstractIns {
 public:
  uint32_t MessageProc(CMessage*) override {
    ++handled;
    return 1;
  }
  int handled = 0;
};

// The message borrows content and does not own it: the caller's buffer must live until the message
// has been handled. Fields not set here are zero.
CMessage Event(uint16_t event, void* content = nullptr, uint16_t len = 0) {
  CMessage m{};
  m.event = event;
  m.content = static_cast<uint8_t*>(content);
  m.length = len;
  return m;
}

TEST(InstanceStates, InitRunsOnceAndQuitOnlyWhenRunning) {
  CPlainIns ins;
  // The same message is sent before init, while running and after quit, so the differing outcomes
  // come from the instance's state alone.
  CMessage early = Event(600);
  ins.InstanceEntry(&early);
  EXPECT_EQ(0, ins.handled);  // before init: dropped

  uint32_t param = 1;
  CMessage init = Event(EV_MTINS_INIT, &param, sizeof(param));
  ins.InstanceEntry(&init);
  EXPECT_EQ(CAbstractIns::emInsRunning, ins.GetInsState());
  ins.InstanceEntry(&early);
  // The count is 1, not 2: the init event was consumed by the state handling and did not reach
  // MessageProc.
  EXPECT_EQ(1, ins.handled);

  CMessage quit = Event(EV_MTINS_QUIT);
  ins.InstanceEntry(&quit);
  EXPECT_EQ(CAbstractIns::emInsIdle, ins.GetInsState());
  ins.InstanceEntry(&quit);  // idle: nothing
  ins.InstanceEntry(&early);
  EXPECT_EQ(1, ins.handled);  // after quit: dropped
}

// An instance that overrides none of the four entries takes nothing.
TEST(InstanceStates, DefaultMessageEntriesReportNotHandled) {
  CAbstractIns ins;
  CMtMsg bus = Named(ev::Ev_MT_X_Ntf);
  CMessage raw = Event(600);
  EXPECT_EQ(0u, ins.MessageProc(&bus, 0x6B0001, 0));
  EXPECT_EQ(0u, ins.MessageProc(&raw));
  EXPECT_EQ(0u, ins.DaemonMessageProc(&bus, nullptr, 0x6B0001, 0));
  EXPECT_EQ(0u, ins.DaemonMessageProc(&raw, nullptr));
}

// The suite name ends in DeathTest so that GoogleTest runs it ahead of ordinary suites, before
// other tests can leave threads behind.
TEST(InstanceStatesDeathTest, EntryOnAnotherTaskThanInitIsCaught) {
  // With the check compiled out, the foreign entry would not end the process and the death
  // expectation would fail.
  if (!CAbstractIns::TaskCheckOn()) GTEST_SKIP() << "built with MT_TASK_CHECK=0";
  ::testing::FLAGS_gtest_death_test_style = "threadsafe";
  // The block runs in a child process, which the threadsafe style starts by executing the test
  // binary anew. The join makes sure init has finished on the other thread before this one enters
  // the instance, and the text below is matched against the child's stderr.
  EXPECT_DEATH(
      {
        CPlainIns ins;
        uint32_t param = 0;
        CMessage init = Event(EV_MTINS_INIT, &param, sizeof(param));
        std::thread([&] { ins.InstanceEntry(&init); }).join();  // bound to that thread
        CMessage other = Event(600);
        ins.InstanceEntry(&other);
      },
      "entered from a foreign task");
}

}  // namespace
