// The framework in one process: the platform, the data store, the service
// manager, the bus and two sample components on the component bases
// (sample_components.h), driven through the bus from a fake desktop side.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>

#include "msg_bus.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtdss/mtdss.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtsysctrl/mtsysctrl.h"
#include "sample_components.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "zur/app.h"
#include "zur/node.h"
#include "zurtest/temp_dir.h"
#include "mtpbtest/records.h"

namespace {

using namespace std::chrono_literals;
using mtbustest::BusHarness;
using mtbustest::BusHarnessOptions;
using mtbustest::FakePeer;
using sample::ClientLog;
using sample::ServerLog;

using Lines = std::vector<std::string>;

using mtpbtest::U32;

mt::TString Text(const char* v) {
  mt::TString r;
  r.set_value(v);
  return r;
}

bool AppRuns(uint16_t appId) {
  CAppRef app(appId);
  return static_cast<bool>(app);
}

std::string KeyOf(uint16_t appId, uint32_t node = 0) {
  return std::to_string(ZurMakeIID(appId, 1)) + "*" + std::to_string(node);
}

// The service manager's table as it stands in the data store.
mt::TServiceInfo Row(const char* alias) {
  mt::TMutiTServiceInfoRtData table;
  EXPECT_EQ(mtDscGetData("emMt_Rt_SysCtrlSrvInfo", &table), 0);
  for (const mt::TServiceInfo& row : table.tserviceinfo())
    if (row.sysalias() == alias) return row;
  ADD_FAILURE() << "no row " << alias << " in emMt_Rt_SysCtrlSrvInfo";
  return {};
}

class FrameworkAcceptance : public ::testing::Test {
 protected:
  void SetUp() override {
    ServerLog().Take();
    ClientLog().Take();
    dir_ = zurtest::MakeTempDir("mtbus-accept");
    ASSERT_FALSE(dir_.empty());

    // Start order of the stack: data store, registry, manager, bus, the
    // manager's subscriptions; the harness stops them in reverse.
    bus_.Start(
        "dss",
        [this] {
          uint16_t port = 0;  // any free port
          if (InitDSS(&port, dir_.c_str()) != 1) return 0;
          InitMtDsc(port);
          return 1;
        },
        [] {
          mtDscQuit();
          QuitDSS();
          return 1;
        });
    ASSERT_EQ(CSysCtrlLoadLib::GetInstance()->OnAdd("sample", &sample::SampleServerStart, &sample::SampleServerStop), 1);
    ASSERT_EQ(CSysCtrlLoadLib::GetInstance()->OnAdd("mute", &sample::MuteStart, &sample::MuteStop), 1);
    bus_.Start("MtSysCtrl", &MtSysCtrlAppStart, &MtSysCtrlAppStop);
    bus_.StartDispatch();
    ASSERT_EQ(MtSysCtrlSubscribeMsg(), 1);
    bus_.Start("samplecli", &sample::SampleClientStart, &sample::SampleClientStop);

    // The desktop side asks the manager to start the registered component.
    api_.Subscribe({ev::Ev_MT_SampleState_Ntf});
    api_.Send(ev::Ev_MT_SrvStart_Cmd, Text("sample"));
    bus_.RunUntilIdle();
    ASSERT_TRUE(AppRuns(sample::kServerApp));
  }

  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }

  std::string dir_;
  BusHarness bus_{BusHarnessOptions{.manualClock = true, .startDispatch = false}};
  FakePeer api_ = bus_.Fake("api");
};

TEST_F(FrameworkAcceptance, RequestAlongTheRequestPathComesBackToTheRequester) {
  CMtMsg ask;
  ask.SetMsgId(ev::Ev_MT_SampleAsk_Req);
  ask.AddBody(U32(41));
  api_.Send(ask);
  bus_.RunUntilIdle();

  // The client forwarded it with the asker's key on the path; the server saw
  // the client as sender.
  EXPECT_EQ(ServerLog().Take(), Lines{"get 41 from " + KeyOf(sample::kClientApp) + " path 1"});
  // The server's reply named the client; the client popped the asker.
  EXPECT_EQ(ClientLog().Take(), Lines{"rsp 42 from " + KeyOf(sample::kServerApp)});
  api_.Expect(ev::Ev_MT_SampleAsk_Rsp).With(U32(42)).WithSession(KeyOf(sample::kClientApp)).WithPath({});
  api_.ExpectNothingElse();
}

TEST_F(FrameworkAcceptance, NotificationReachesEverySubscriberAndItsOwnSender) {
  api_.Send(ev::Ev_MT_SampleTrigger_Cmd, U32(5));
  bus_.RunUntilIdle();
  api_.Expect(ev::Ev_MT_SampleState_Ntf).With(U32(5)).WithSession(KeyOf(sample::kServerApp));
  api_.ExpectNothingElse();
  EXPECT_EQ(ClientLog().Take(), Lines{"state 5"});
  EXPECT_EQ(ServerLog().Take(), Lines{"own state 5"});  // it subscribed its own notification

  // Unsubscribed, the client hears no more; the others still do.
  api_.Send(ev::Ev_MT_SampleUnwatch_Cmd);
  bus_.RunUntilIdle();
  EXPECT_EQ(ClientLog().Take(), Lines{"unwatched"});
  api_.Send(ev::Ev_MT_SampleTrigger_Cmd, U32(6));
  bus_.RunUntilIdle();
  api_.Expect(ev::Ev_MT_SampleState_Ntf).With(U32(6));
  EXPECT_EQ(ClientLog().Take(), Lines{});
  EXPECT_EQ(ServerLog().Take(), Lines{"own state 6"});
}

TEST_F(FrameworkAcceptance, ServiceManagerStartsOnItsTaskAndWatchesKeepAlives) {
  // The start function ran on the manager's task.
  EXPECT_EQ(sample::LastStartThread(), "MtSysCtrl");

  // The start result is in the stored table.
  const mt::TServiceInfo started = Row("sample");
  EXPECT_EQ(started.mtaid(), sample::kServerApp);
  EXPECT_EQ(started.time(), sample::kServerKeepAliveTime);
  EXPECT_EQ(started.version(), "sample-1.0");
  EXPECT_EQ(started.srvstate(), mt::emSysSrvState_Running);
  EXPECT_EQ(started.srvklstate(), mt::emSysKLState_Alive);

  // A second registered component that reports its start, sends one
  // keep-alive and then says nothing.
  api_.Send(ev::Ev_MT_SrvStart_Cmd, Text("mute"));
  bus_.RunUntilIdle();
  ASSERT_TRUE(AppRuns(sample::kMuteApp));
  EXPECT_EQ(Row("mute").srvklstate(), mt::emSysKLState_Alive);
  EXPECT_EQ(Row("mute").time(), sample::kMuteKeepAliveTime);

  // Twelve seconds later: the keep-alives moved the sample's time stamp; the
  // silent one is flagged; the bus, which reports with its id, is alive.
  bus_.AdvanceBy(12s);
  const mt::TServiceInfo later = Row("sample");
  EXPECT_EQ(later.srvklstate(), mt::emSysKLState_Alive);
  EXPECT_GE(later.timestamp(), started.timestamp() + 10);
  EXPECT_EQ(Row("mute").srvklstate(), mt::emSysKLState_Err);
  EXPECT_EQ(Row("dispatch").srvklstate(), mt::emSysKLState_Alive);
}

// A subscriber behind a TCP node (both ends in this process) loses its
// subscriptions when the node drops.
std::atomic<uint32_t> g_accepted{0};
int AcceptCb(uint32_t node, uint16_t*, uint32_t, uint16_t) {
  g_accepted.store(node);
  return 1;
}

TEST_F(FrameworkAcceptance, DroppedNodeTakesItsSubscriptions) {
  FakePeer far = bus_.Fake("far");
  ZurNodeOpenApp(MT_DISPATCH_APPID);  // the bus serves a subscriber of another process here
  const int listenSock = ZurCreateTcpNode(0, 0, true, &AcceptCb);
  ASSERT_GE(listenSock, 0);
  sockaddr_in a{};
  socklen_t len = sizeof(a);
  ASSERT_EQ(getsockname(listenSock, reinterpret_cast<sockaddr*>(&a), &len), 0);
  g_accepted.store(0);
  const uint32_t out = ZurConnectTcpNode(htonl(INADDR_LOOPBACK), ntohs(a.sin_port), 10, 3, 2000, nullptr, 0);
  ASSERT_NE(out, 0u);
  ASSERT_TRUE(bus_.RunUntil([] { return g_accepted.load() != 0; }));  // told by the node thread

  mt::TSubsMsgID ids;
  ids.add_msgid(ev::Ev_MT_SampleState_Ntf);
  CMtMsg sub;
  sub.SetMsgId(ev::Ev_MT_Subscribe_Cmd);
  sub.AddBody(ids);
  ASSERT_EQ(MtPostMsgToDispatch(sub, far.InsId(), 0, out), 1);  // over the node
  const TAppInsNodeSession farKey{far.InsId(), g_accepted.load()};
  ASSERT_TRUE(bus_.RunUntil([&] { return CMsgBus::GetInstance()->GetSubsUnit()->HasSession(farKey); }));

  api_.Send(ev::Ev_MT_SampleTrigger_Cmd, U32(7));
  far.Await(ev::Ev_MT_SampleState_Ntf).With(U32(7)).WithSession(KeyOf(sample::kServerApp));
  api_.Expect(ev::Ev_MT_SampleState_Ntf).With(U32(7));

  ASSERT_EQ(ZurDisconnectTcpNode(out), 1);
  // The bus hears of it through the node's disconnect news.
  ASSERT_TRUE(bus_.RunUntil([&] { return !CMsgBus::GetInstance()->GetSubsUnit()->HasSession(farKey); }));
  CMsgBus::GetInstance()->GetRecord(0).SetMaxCount(0);
  CMsgBus::GetInstance()->GetRecord(0).SetMaxCount(100);
  api_.Send(ev::Ev_MT_SampleTrigger_Cmd, U32(8));
  api_.Expect(ev::Ev_MT_SampleState_Ntf).With(U32(8));
  bus_.RunUntilIdle();
  // Delivered to the local subscribers only: nothing went towards the node.
  for (const CMsgDispatchRecord::Entry& e : CMsgBus::GetInstance()->GetRecord(0).Snapshot())
    EXPECT_EQ(e.dst.dwNodeId, 0u) << e.name << " to " << e.dst.dwInsId;
  far.ExpectNothingElse();
  EXPECT_EQ(ClientLog().Take(), (Lines{"state 7", "state 8"}));
  ZurCloseTcpNode(listenSock);
  ZurNodeCloseApp(MT_DISPATCH_APPID);
}

}  // namespace
