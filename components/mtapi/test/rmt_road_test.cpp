// Two processes: the whole stack in this process with its access gateway
// listening on a free loopback port, and the remote peer program (a client
// API of application type 1) whose session logs in there under the
// business-security mode (SM4 session key). The peer's session holds the
// remote data share: a change it sets goes up enciphered, the stack stores
// it and its notification comes back to the peer's cache and observer; a
// change made by the desktop's own session in this process reaches the
// peer's cache as well; a request answered on the bus (here by a fake peer,
// along the request's route) reaches the peer's cache as the response; and a
// notification of the telnet switch opens and closes the peer's own debug
// shell (on loopback, behind its login).

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core_fixture.h"
#include "mtaccess/mtaccess.h"
#include "mtapi/mtapi.h"
#include "mtapi/mtapi_cfgget.h"
#include "mtapi/mtapi_cfgreq.h"
#include "mtapi/mtapi_cfgset.h"
#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtstackctrl/mtstackctrl.h"
#include "stack_road_fixture.h"
#include "structbase.pb.h"
#include "zurtest/peer_process.h"
#include "zurtest/procfs.h"

namespace {

using std::chrono::milliseconds;

constexpr char kRmtRoadPwd[] = "rmt-road-inner-secret";

// The stack and the desktop's session 1 in this process, the gateway's
// listener and the peer logged in over it: started once for the suite (a
// process starts the stack once).
struct RmtRoadRig {
  std::string base;
  std::unique_ptr<mtbustest::BusHarness> bus;
  bool stackStarted = false;
  bool apiStarted = false;
  bool ready = false;
  uint16_t port = 0;
  zurtest::PeerProcess peer;

  void Start() {
    signal(SIGPIPE, SIG_IGN);
    // The peer is a session of another process with the inner password.
    ASSERT_EQ(setenv("MTSTACK_ACCESS_REMOTE_INNER_PWD", "1", 1), 0);
    base = stackroad::StackRoadBegin("rmtroad", kRmtRoadPwd);
    ASSERT_FALSE(base.empty());
    MtAccessSetBusiSecOverride(1);
    coretest::CoreObserver::Clear();
    coretest::CoreObserver::SetReentry(nullptr);
    coretest::CoreObserver::result = 0;
    bus = std::make_unique<mtbustest::BusHarness>(mtbustest::BusHarnessOptions{false, false});  // real clock
    ASSERT_EQ(bus->Call([] { return MtStackStart(stackroad::StackRoadRecord()); }), 0);
    stackStarted = true;
    port = MtAccessOpenListener(nullptr, 0);
    ASSERT_NE(port, 0);

    // The desktop's own session in this process.
    ASSERT_EQ(bus->Call([] { return ZrtMt_BSInitalize(0, 0, nullptr); }), 0u);
    apiStarted = true;
    ASSERT_EQ(ZrtMt_SetNotifyCallback(&coretest::CoreObserver::Callback), 0u);
    TMtCreateSessionParam_Api param{};
    param.emAppType = 7;  // the desktop
    param.emMode = 1;     // inner password
    std::strncpy(param.achPassword, kRmtRoadPwd, sizeof param.achPassword - 1);
    param.wPort = 60001;
    uint32_t sessionId = 0;
    ASSERT_EQ(bus->Call([&] { return ZrtMt_CreateSession(&sessionId, &param); }), 0u);
    std::memset(&param, 0, sizeof param);
    ASSERT_EQ(sessionId, 1u);
    ASSERT_TRUE(bus->RunUntil([] { return !coretest::CoreObserver::EventsOf(kMtApiEvLoginResult).empty(); }));

    // The peer: its password by the environment, commands by its stdin.
    std::vector<std::string> env = {std::string("MTAPI_PEER_PASSWORD=") + kRmtRoadPwd,
                                    "MTAPI_PEER_SHELL_LOGIN=rmt-road:Rmt-Road-Shell-5810"};
    for (const char* keep : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "TSAN_OPTIONS", "PATH"}) {
      if (const char* v = std::getenv(keep)) env.push_back(std::string(keep) + "=" + v);
    }
    peer.set_environment(env);
    peer.set_stdin_pipe(true);
    ASSERT_TRUE(peer.Start({MTAPI_REMOTE_PEER, std::to_string(port)}));
    ASSERT_TRUE(Await("@@ KEY ")) << peer.Log();
    ASSERT_NE(peer.Log().find("@@ EV 1025 1"), std::string::npos) << peer.Log();
    ASSERT_NE(peer.Log().find("@@ KEY 4 32"), std::string::npos) << "an SM4 session key\n" << peer.Log();
    ready = true;
  }

  void Stop() {
    peer.Stop();
    if (apiStarted) {
      (void)bus->Call([] { return ZrtMt_DestroySession(1); });
      (void)bus->Call([] { return ZrtMt_BSUninit(); });
    }
    if (port != 0) {
      EXPECT_EQ(MtAccessCloseListener(), 1);
    }
    if (stackStarted) {
      EXPECT_EQ(bus->Call([] { return stackroad::StackRoadStop(); }), 0);
    }
    bus.reset();
    MtAccessSetBusiSecOverride(-1);
    (void)unsetenv("MTSTACK_ACCESS_REMOTE_INNER_PWD");
    if (!base.empty()) {
      const std::string log = stackroad::StackRoadEnd(base);
      EXPECT_EQ(log.find("] ERROR - "), std::string::npos) << "a normal run logs no error";
      EXPECT_EQ(log.find(kRmtRoadPwd), std::string::npos);
    }
    EXPECT_EQ(peer.Log().find(kRmtRoadPwd), std::string::npos);
  }

  // Runs this process's bus until the peer printed `line`.
  bool Await(const std::string& line, milliseconds limit = milliseconds(20000)) {
    return bus->RunUntil([&] { return peer.Log().find(line) != std::string::npos; }, limit);
  }
  size_t Count(const std::string& line) const {
    const std::string log = peer.Log();
    size_t n = 0;
    for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++n;
    return n;
  }
  // A command of the peer and its answer (a line, or the head of one, that
  // the peer prints once more than before).
  bool Command(const std::string& command, const std::string& answer) {
    const size_t before = Count(answer);
    if (!peer.WriteLine(command)) return false;
    return bus->RunUntil([&] { return Count(answer) > before; }, milliseconds(20000));
  }
};

class RmtRoadTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    rig_ = new RmtRoadRig;
    rig_->Start();
  }
  static void TearDownTestSuite() {
    rig_->Stop();
    delete rig_;
    rig_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(rig_ && rig_->ready) << "the stack and the peer did not start"; }

  bool Await(const std::string& line) { return rig_->Await(line); }
  bool Command(const std::string& command, const std::string& answer) { return rig_->Command(command, answer); }
  std::string PeerLog() const { return rig_->peer.Log(); }

  static RmtRoadRig* rig_;
};
RmtRoadRig* RmtRoadTest::rig_ = nullptr;

TEST_F(RmtRoadTest, ThePeersSessionHoldsTheRemoteShare) {
  ASSERT_TRUE(Command("check", R"({"cmd":"check","rc":0})")) << PeerLog();
  // This process's desktop session holds the local one.
  EXPECT_EQ(ZrtMt_CFGCheckRmtDataShare(1), 1u);
}

TEST_F(RmtRoadTest, AnMtuSetByThePeerIsStoredAndComesBackToItsCache) {
  ASSERT_TRUE(Command("set ZrtMt_CFGSetMTUCfg 1400", R"({"cmd":"set","fn":"ZrtMt_CFGSetMTUCfg","rc":0})"))
      << PeerLog();
  ASSERT_TRUE(Await(R"({"ev":1061,"len":4,"len2":0,"u32":[1400]})")) << PeerLog();
  mt::TU32 stored;
  ASSERT_EQ(mtDscGetData("emMt_Cfg_MTU", &stored), 0);
  EXPECT_EQ(stored.value(), 1400u);
  ASSERT_TRUE(Command("get ZrtMt_CFGGetMTUCfg", R"({"cmd":"get","fn":"ZrtMt_CFGGetMTUCfg","rc":0,"len":4,"u32":[1400]})"))
      << PeerLog();
}

TEST_F(RmtRoadTest, AnApsListSetByTheDesktopsSessionReachesThePeersCache) {
  TMtXAPSvrList_Api list{};
  list.bIsAutoSelect = 1;
  list.byCurIndex = 2;
  list.bySrvAddrListCount = 1;
  std::strncpy(list.atSrvAddrList[0].achDomain, "aps.example", sizeof list.atSrvAddrList[0].achDomain - 1);
  EXPECT_EQ(ZrtMt_CFGSetAPSListCfg(&list, 1), 0u);
  ASSERT_TRUE(Await(R"({"ev":1065,"len":2772,"len2":0})")) << PeerLog();
  ASSERT_TRUE(Command("get ZrtMt_CFGGetAPSListCfg",
                      R"({"cmd":"get","fn":"ZrtMt_CFGGetAPSListCfg","rc":0,"len":2772,"u32":[1,2,)"))
      << PeerLog();
}

TEST_F(RmtRoadTest, TheTerminalTimeSwitchOfTheDesktopsSessionReachesThePeersCache) {
  EXPECT_EQ(ZrtMt_CFGSetShowMtTimeCfg(1, 1), 0u);
  ASSERT_TRUE(Await(R"({"ev":1533,"len":4,"len2":0,"u32":[1]})")) << PeerLog();
  ASSERT_TRUE(Command("get ZrtMt_CFGGetShowMtTimeCfg",
                      R"({"cmd":"get","fn":"ZrtMt_CFGGetShowMtTimeCfg","rc":0,"len":4,"u32":[1]})"))
      << PeerLog();
}

// The control-OSD order and the terminal-kind flag under the names the
// terminal service keeps them: its notification of a set order reaches the
// peer's cache, and the peer's requests are the ones it answers.
TEST_F(RmtRoadTest, TheOsdOrderTravelsUnderTheTerminalServicesNames) {
  TMTOrder_Api order{};
  order.byCount = 3;
  order.abyOrder[0] = 7;
  order.abyOrder[1] = 2;
  order.abyOrder[2] = 5;
  EXPECT_EQ(ZrtMt_CFGSetTAVOCtrlOsdFuncCfg(order, 1), 0u);
  ASSERT_TRUE(Await(R"({"ev":1547,"len":130,"len2":0})")) << PeerLog();
  mt::TMTOrder stored;
  ASSERT_EQ(mtDscGetData("emMt_Cfg_OVRACtrlOsdFunc", &stored), 0);
  EXPECT_EQ(stored.count(), 3);
  // The first word: the count, then the first three bytes of the order.
  const std::string cached = R"({"cmd":"get","fn":"ZrtMt_CFGGetTAVOCtrlOsdFuncCfg","rc":0,"len":130,"u32":[84018947,)";
  ASSERT_TRUE(Command("get ZrtMt_CFGGetTAVOCtrlOsdFuncCfg", cached)) << PeerLog();
  ASSERT_TRUE(Command("req ZrtMt_CFGGetTAVOCtrlOsdFuncCfgReq",
                      R"({"cmd":"req","fn":"ZrtMt_CFGGetTAVOCtrlOsdFuncCfgReq","rc":0})"))
      << PeerLog();
  ASSERT_TRUE(Await(R"({"ev":1548,"len":130,"len2":0})")) << PeerLog();

  // The terminal-kind flag: the service answers from emMt_Rt_IsOVRATerl.
  const mt::TBOOL32 on = mtpbtest::Bool(true);
  ASSERT_EQ(mtDscSetData("emMt_Rt_IsOVRATerl", &on), 0);
  BOOL32 local = 0;
  EXPECT_EQ(ZrtMt_CFGGetIsTAVOTerlRt(&local, 1), 0u);
  EXPECT_EQ(local, 1);
  ASSERT_TRUE(Command("req ZrtMt_CFGGetIsTAVOTerlRtReq", R"({"cmd":"req","fn":"ZrtMt_CFGGetIsTAVOTerlRtReq","rc":0})"))
      << PeerLog();
  ASSERT_TRUE(Await(R"({"ev":1600,"len":4,"len2":0,"u32":[1]})")) << PeerLog();
  ASSERT_TRUE(Command("get ZrtMt_CFGGetIsTAVOTerlRt",
                      R"({"cmd":"get","fn":"ZrtMt_CFGGetIsTAVOTerlRt","rc":0,"len":4,"u32":[1]})"))
      << PeerLog();
  const mt::TBOOL32 off = mtpbtest::Bool(false);
  ASSERT_EQ(mtDscSetData("emMt_Rt_IsOVRATerl", &off), 0);
}

TEST_F(RmtRoadTest, ARequestAnsweredAlongItsRouteReachesThePeersCache) {
  mtbustest::FakePeer fake = rig_->bus->Fake("rmtroadfake");
  fake.Subscribe({ev::Ev_MT_BLL_GetMTUCfg_Req});
  rig_->bus->RunUntilIdle();
  ASSERT_TRUE(Command("req ZrtMt_CFGGetMTUCfgReq", R"({"cmd":"req","fn":"ZrtMt_CFGGetMTUCfgReq","rc":0})"))
      << PeerLog();
  const mtbustest::Expectation request = fake.Await(ev::Ev_MT_BLL_GetMTUCfg_Req, milliseconds(20000));
  ASSERT_TRUE(request.Found());
  const mt::TU32 first = mtpbtest::U32(1350);
  fake.Reply(request, ev::Ev_MT_BLL_GetMTUCfg_Rsp, {first});
  ASSERT_TRUE(Await(R"({"ev":1062,"len":4,"len2":0,"u32":[1350]})")) << PeerLog();
  // Two requests, two answers of the fake (the terminal service answers
  // each as well, later or sooner).
  ASSERT_TRUE(Command("req ZrtMt_CFGGetMTUCfgReq", R"({"cmd":"req","fn":"ZrtMt_CFGGetMTUCfgReq","rc":0})"))
      << PeerLog();
  const mtbustest::Expectation again = fake.Await(ev::Ev_MT_BLL_GetMTUCfg_Req, milliseconds(20000));
  ASSERT_TRUE(again.Found());
  const mt::TU32 second = mtpbtest::U32(1360);
  fake.Reply(again, ev::Ev_MT_BLL_GetMTUCfg_Rsp, {second});
  ASSERT_TRUE(Await(R"({"ev":1062,"len":4,"len2":0,"u32":[1360]})")) << PeerLog();
  fake.Clear();
}

// The telnet and FTP account set by the peer goes up as any setter's post:
// under the session key, so it travels to this node enciphered.
TEST_F(RmtRoadTest, AnAccountSetByThePeerGoesUpUnderTheSessionKey) {
  mtbustest::FakePeer fake = rig_->bus->Fake("rmtroadaccount");
  fake.Subscribe({ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Cmd});
  ASSERT_TRUE(Command("account peer-admin peer-pass-71", R"({"cmd":"account","rc":0})")) << PeerLog();
  mtbustest::Expectation set = fake.Await(ev::Ev_MT_BLL_SetTelnetFtpUserInfoCfg_Cmd, milliseconds(20000));
  ASSERT_TRUE(set.Found()) << PeerLog();
  mt::TBytes user, password;
  user.set_value("cGVlci1hZG1pbg==");      // Base64 of "peer-admin"
  password.set_value("cGVlci1wYXNzLTcx");  // Base64 of "peer-pass-71"
  set.With(user).With(password);
  EXPECT_EQ(PeerLog().find("peer-pass-71"), std::string::npos) << "the password is never printed";
  fake.Clear();
}

TEST_F(RmtRoadTest, TheTelnetSwitchOpensAndClosesThePeersShell) {
  // The peer's listening sockets on 127.0.0.1.
  const auto listening = [this] {
    std::set<std::string> inodes;
    for (const zurtest::TcpListener& l : zurtest::TcpListeners())
      if (!l.v6 && l.address == "0100007F") inodes.insert(l.inode);
    std::vector<std::string> held;
    for (const std::string& inode : zurtest::SocketInodes(rig_->peer.pid())) {
      if (inodes.count(inode)) held.push_back(inode);
    }
    return held;
  };
  EXPECT_TRUE(listening().empty());
  // A notification of the switch comes from the bus as any component may
  // send it, and reaches every session that subscribed it: the peer's data
  // share switches its own shell before its observer hears of it.
  mtbustest::FakePeer fake = rig_->bus->Fake("rmtroadtelnet");
  fake.Send(ev::Ev_MT_BLL_SetUseZurTelnetCfg_Ntf, mtpbtest::Bool(true));
  ASSERT_TRUE(Await(R"({"ev":1630,"len":4,"len2":0,"u32":[1]})")) << PeerLog();
  EXPECT_EQ(listening().size(), 1u) << "the peer's shell does not listen after the switch on";
  ASSERT_TRUE(Command("get ZrtMt_CFGGetUseZurTelnetCfg",
                      R"({"cmd":"get","fn":"ZrtMt_CFGGetUseZurTelnetCfg","rc":0,"len":4,"u32":[1]})"))
      << PeerLog();
  // Off: the shell's task closes its socket.
  fake.Send(ev::Ev_MT_BLL_SetUseZurTelnetCfg_Ntf, mtpbtest::Bool(false));
  ASSERT_TRUE(Await(R"({"ev":1630,"len":4,"len2":0,"u32":[0]})")) << PeerLog();
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!listening().empty() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(listening().empty()) << "the peer's shell still listens after the switch off";
  fake.Clear();
}

}  // namespace
