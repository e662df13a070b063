// The diagnose module's port usage report at the bus, with the real service,
// the real media RPC server and its port pool in the test process, and a
// fake desktop side: the run-time keys first, the port configuration, the
// pool, the model's calling port, the media ports during and outside a call
// and the fixed SIP and MTC ports.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "chan_rpc_fixture.h"
#include "modules/mtservicediagnosehandler.h"
#include "mtbustest/bus_harness.h"
#include "mtlogtest/error_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservice/start.h"
#include "mtservicetest/service_fixture.h"
#include "service_test_util.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace diag_ports_test {
namespace {

using chantest::MediaRpc;
using chantest::MediaRpcOptions;
using mtbustest::FakePeer;
using mtpbtest::Bool;
using mtpbtest::U16;
using svctest::WriteKey;

// Models: 9 is neither mobile nor without flag A, nor one of the Windows
// desktops; 1 and 51 are those desktops, 2 a mobile model, 12 one without
// flag A.
constexpr uint32_t kPlainModel = 9;

// The service with the desktop side, the media RPC server with the port
// pool started before it (so that the module reads the UDP base), and every
// log record captured from before the service starts.
class DiagPortsEnv {
 public:
  explicit DiagPortsEnv(uint32_t model = kPlainModel, const MediaRpcOptions& rpc = {}) : fx_({.model = model}) {
    log_ = std::make_unique<svctest::ServiceLogCapture>(fx_.Base() + "/diag_ports.log");
    errors_ = std::make_unique<mtlogtest::ErrorLogCapture>();
    rpc_ = std::make_unique<MediaRpc>(rpc);
    EXPECT_TRUE(rpc_->Started());
    fx_.Bus().Start("mtservice", &MtServiceStart, &MtServiceStop);
    ui = fx_.Bus().Fake("ui");
    fx_.Bus().RunUntilIdle();
  }
  ~DiagPortsEnv() {
    rpc_.reset();  // while the data store runs
  }
  mtbustest::BusHarness& Bus() { return fx_.Bus(); }
  std::string Errors() { return errors_->Text(); }
  std::string Log() { return log_->Text(); }

  // The report the desktop side gets for one request.
  mt::TMTTotalUsedPort Report() {
    ui.Send(ev::Ev_MT_BLL_DiagnoseGetPortInfo_Req);
    auto got = ui.Expect(ev::Ev_MT_BLL_DiagnoseGetPortInfo_Rsp).WithBodyCount(1);
    Bus().RunUntilIdle();
    ui.ExpectNothingElse();
    const auto* report = got.Found() ? got.Msg().GetBody<mt::TMTTotalUsedPort>(0) : nullptr;
    EXPECT_NE(report, nullptr);
    return report != nullptr ? *report : mt::TMTTotalUsedPort();
  }

 private:
  mtservicetest::ServiceFixture fx_;
  std::unique_ptr<svctest::ServiceLogCapture> log_;
  std::unique_ptr<mtlogtest::ErrorLogCapture> errors_;
  std::unique_ptr<MediaRpc> rpc_;

 public:
  FakePeer ui;
};

// ---- expected reports, from their parts

struct Port {
  uint32_t port;
  const char* name = nullptr;
};

mt::TMTUsedPortList List(mt::EmPortType type, const std::vector<Port>& ports) {
  mt::TMTUsedPortList list;
  list.set_type(type);
  for (const Port& p : ports) {
    mt::TMTUsedPort* used = list.add_list();
    used->set_port(p.port);
    if (p.name != nullptr) used->set_name(p.name);
  }
  return list;
}

// The one-port lists 4 to 11 in report order.
struct Singles {
  uint32_t calling, tcpBase, tcpEnd, pxyBase, pxyEnd, bfcp, gk;
};

mt::TMTTotalUsedPort Report(const std::vector<mt::TMTUsedPortList>& lead, const Singles& s,
                            const std::vector<Port>& media) {
  mt::TMTTotalUsedPort report;
  for (const auto& list : lead) *report.add_list() = list;
  *report.add_list() = List(mt::emH323CallingPort, {{s.calling}});
  *report.add_list() = List(mt::emH323TcpBasePort, {{s.tcpBase}});
  *report.add_list() = List(mt::emH323TcpEndPort, {{s.tcpEnd}});
  *report.add_list() = List(mt::emH323pxyBasePort, {{s.pxyBase}});
  *report.add_list() = List(mt::emH323pxyEndPort, {{s.pxyEnd}});
  *report.add_list() = List(mt::emSipBfcpPort, {{s.bfcp}});
  *report.add_list() = List(mt::emSipCallingPort, {{5060}});
  *report.add_list() = List(mt::emGKPort, {{s.gk}});
  *report.add_list() = List(mt::emConfChanPort, media);
  *report.add_list() = List(mt::emMTCPort, {{60001}});
  return report;
}

// The fixed pool from the default bases (TCP 60010, UDP 60040): receive
// audio, video and assistant video pairs, FECC send and receive.
const std::vector<Port> kPoolRecvPorts = {{60040}, {60041}, {60042}, {60043}, {60044}, {60045}, {60050}, {60048}};
// The send pairs of audio, video and assistant video.
const std::vector<Port> kPoolSendPorts = {{60051}, {60052}, {60053}, {60054}, {60055}, {60056}};

std::vector<Port> PoolMedia(bool withSend) {
  std::vector<Port> ports = kPoolRecvPorts;
  if (withSend) ports.insert(ports.end(), kPoolSendPorts.begin(), kPoolSendPorts.end());
  return ports;
}

// TCP range 60010-60019, proxy from 60057 (end 40 above), BFCP 60050.
Singles PoolSingles(uint32_t calling) {
  return {calling, 60010, 60019, 60057, 60097, 60050, calling == 0 ? 0 : calling - 1};
}

void ExpectReport(const mt::TMTTotalUsedPort& got, const mt::TMTTotalUsedPort& expected) {
  EXPECT_EQ(got.DebugString(), expected.DebugString());
}

// ---------------------------------------------------------------- single ports

TEST(DiagPorts, NoRunTimeKeysAPlainModelCallsOn1720AndTheGatekeeperOn1719) {
  DiagPortsEnv env;
  EXPECT_EQ(g_wDiagUdpBasePort, 60040u);
  ExpectReport(env.Report(), Report({}, PoolSingles(1720), PoolMedia(true)));
  EXPECT_NE(env.Log().find("tMTTotalUsedPort = "), std::string::npos);
  EXPECT_EQ(env.Errors(), "");
}

TEST(DiagPorts, TheDesktopMobileAndFlaglessModelsTakeTheCallingPortFromThePool) {
  for (uint32_t model : {1u, 51u, 2u, 12u}) {
    SCOPED_TRACE(model);
    DiagPortsEnv env(model);
    ExpectReport(env.Report(), Report({}, PoolSingles(60020), PoolMedia(true)));
    EXPECT_EQ(env.Errors(), "");
  }
}

TEST(DiagPorts, ACallingPortOfZeroGivesAGatekeeperPortOfZero) {
  DiagPortsEnv env;
  WriteKey("emMt_Rt_H323CallingPort", U16(0));
  ExpectReport(env.Report(), Report({}, PoolSingles(0), PoolMedia(true)));
  EXPECT_EQ(env.Errors(), "");
}

TEST(DiagPorts, ConfiguredPortsGiveTheTcpRangeOfTwentyAndNoProxy) {
  // The pool draws at random and is not asked: the configuration names the
  // ports. The Windows desktop's calling port is then 0.
  DiagPortsEnv env(1, {.random = true, .tcpBase = 61010, .udpBase = 61040});
  EXPECT_EQ(g_wDiagUdpBasePort, 61040u);
  ExpectReport(env.Report(), Report({}, {0, 61010, 61030, 0, 0, 0, 0},
                                    {{61040, "udp_base_port"}, {65535, "udp_end_port"}}));
  EXPECT_EQ(env.Errors(), "");
}

TEST(DiagPorts, RunTimeKeysComeFirst) {
  struct {
    const char* what;
    std::vector<std::pair<const char*, uint32_t>> keys;
    Singles singles;
  } const cases[] = {
      {"all stored",
       {{"emMt_Rt_H323CallingPort", 1730},
        {"emMt_Rt_H323TcpBasePort", 61100},
        {"emMt_Rt_H323TcpEndPort", 61109},
        {"emMt_Rt_H323pxyBasePort", 62000},
        {"emMt_Rt_H323pxyEndPort", 62039},
        {"emMt_Rt_SipbfcpPort", 61500}},
       {1730, 61100, 61109, 62000, 62039, 61500, 1729}},
      // A stored base without its end: the end is 0, not the pool's.
      {"bases without ends",
       {{"emMt_Rt_H323TcpBasePort", 61100}, {"emMt_Rt_H323pxyBasePort", 62000}},
       {1720, 61100, 0, 62000, 0, 60050, 1719}},
      {"ends without bases",
       {{"emMt_Rt_H323TcpEndPort", 61109}, {"emMt_Rt_H323pxyEndPort", 62039}},
       {1720, 60010, 61109, 60057, 62039, 60050, 1719}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DiagPortsEnv env;
    for (const auto& [key, port] : c.keys) WriteKey(key, U16(port));
    ExpectReport(env.Report(), Report({}, c.singles, PoolMedia(true)));
    EXPECT_EQ(env.Errors(), "");
  }
}

// ---------------------------------------------------------------- component lists

TEST(DiagPorts, StoredComponentListsLeadInTheirOrderAndUnreadableOnesAreLeftOut) {
  DiagPortsEnv env;
  // Stored with another type: the report sets its own.
  mt::TMTUsedPortList im = List(mt::emConfChanPort, {{5222, "xmpp"}, {5223}});
  WriteKey("emMt_Rt_ImUsedPorts", im);
  WriteKey("emMt_Rt_VodUsedPorts", List(mt::emVodPort, {{554, "rtsp"}}));
  // emMt_Rt_McUsedPorts never stored: left out.
  ExpectReport(env.Report(), Report({List(mt::emImPort, {{5222, "xmpp"}, {5223}}), List(mt::emVodPort, {{554, "rtsp"}})},
                                    PoolSingles(1720), PoolMedia(true)));

  WriteKey("emMt_Rt_McUsedPorts", List(mt::emMcPort, {{7000}}));
  ExpectReport(env.Report(),
               Report({List(mt::emImPort, {{5222, "xmpp"}, {5223}}), List(mt::emMcPort, {{7000}}),
                       List(mt::emVodPort, {{554, "rtsp"}})},
                      PoolSingles(1720), PoolMedia(true)));
  EXPECT_EQ(env.Errors(), "");
}

TEST(DiagPorts, AddUsedPortListSaysWhetherItAppended) {
  DiagPortsEnv env;
  WriteKey("emMt_Rt_ImUsedPorts", List(mt::emMcPort, {{5222}}));
  mt::TMTTotalUsedPort report;  // emMt_Rt_McUsedPorts never stored
  EXPECT_EQ(CMtServiceDiagnoseHandler::AddUsedPortList(report, "emMt_Rt_McUsedPorts", mt::emMcPort), 1u);
  EXPECT_EQ(report.list_size(), 0);
  EXPECT_EQ(CMtServiceDiagnoseHandler::AddUsedPortList(report, "emMt_Rt_ImUsedPorts", mt::emImPort), 0u);
  ASSERT_EQ(report.list_size(), 1);
  EXPECT_EQ(report.list(0).DebugString(), List(mt::emImPort, {{5222}}).DebugString());
}

// ---------------------------------------------------------------- media ports

TEST(DiagPorts, OutsideACallSharedSendPortsLeaveTheSendPairsOut) {
  DiagPortsEnv env;
  mt::TMtCallLinkSate idle;
  idle.set_call_state(mt::emCallIdle);
  WriteKey("emMt_Rt_CallInfo", idle);
  WriteKey("emMt_Cfg_TRtpSamePort", Bool(true));
  ExpectReport(env.Report(), Report({}, PoolSingles(1720), PoolMedia(false)));
  WriteKey("emMt_Cfg_TRtpSamePort", Bool(false));
  ExpectReport(env.Report(), Report({}, PoolSingles(1720), PoolMedia(true)));
  EXPECT_EQ(env.Errors(), "");
}

mt::TOneChanDSInfo OneChan(uint32_t state, uint32_t rtp, uint32_t rtcp) {
  mt::TOneChanDSInfo one;
  one.set_chan_state(static_cast<mt::EmMtChanState>(state));
  if (rtp != 0) one.mutable_chan_addr()->mutable_local_rtp()->set_port(rtp);
  if (rtcp != 0) one.mutable_chan_addr()->mutable_local_rtcp()->set_port(rtcp);
  one.mutable_chan_addr()->mutable_peer_rtp()->set_port(40000);  // never reported
  one.mutable_encry_key()->set_key("fake-media-key-4711");
  return one;
}

void StoreCall() {
  mt::TMtCallLinkSate link;
  link.set_call_state(mt::emCallP2P);
  WriteKey("emMt_Rt_CallInfo", link);
}

TEST(DiagPorts, DuringACallTheConnectedChannelsLocalPortsAreSorted) {
  DiagPortsEnv env;
  StoreCall();
  mt::TMutiChanDsInfo chans;
  mt::TChanDsInfo* audio = chans.add_chan_info();
  audio->set_chan_type(mt::emChanSendAudio);
  *audio->add_one_chan_info() = OneChan(mt::emChanConnected, 60300, 60301);
  *audio->add_one_chan_info() = OneChan(mt::emChanIdle, 60400, 60401);  // not connected
  mt::TChanDsInfo* video = chans.add_chan_info();
  video->set_chan_type(mt::emChanRecvVideo);
  *video->add_one_chan_info() = OneChan(mt::emChanConnected, 30000, 60060);  // RTP below the base
  *video->add_one_chan_info() = OneChan(mt::emChanConnected, 60300, 60040);  // twice; RTCP at the base
  *video->add_one_chan_info() = OneChan(mt::emChanConnected, 30002, 0);      // neither
  WriteKey("emMt_Rt_ChanInfo", chans);
  ExpectReport(env.Report(),
               Report({}, PoolSingles(1720), {{60040}, {60060}, {60300}, {60300}, {60301}}));
  const std::string log = env.Log();
  EXPECT_NE(log.find(" chan size = 2"), std::string::npos);
  EXPECT_NE(log.find(" ptUsedPortList = "), std::string::npos);
  EXPECT_NE(log.find(" chan info = "), std::string::npos);
  EXPECT_NE(log.find("MDL_DIAGNOSE (mtservicediagnoseports.cpp:"), std::string::npos);
  EXPECT_EQ(log.find("fake-media-key"), std::string::npos);  // the media keys stay out of the log
  EXPECT_EQ(log.find("no conf port info"), std::string::npos);
  EXPECT_EQ(env.Errors(), "");
}

TEST(DiagPorts, DuringACallWithoutAConnectedChannelTheMediaListIsEmpty) {
  struct {
    const char* what;
    bool store;
  } const cases[] = {{"idle channels", true}, {"no channel record", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    DiagPortsEnv env;
    StoreCall();
    if (c.store) {
      mt::TMutiChanDsInfo chans;
      *chans.add_chan_info()->add_one_chan_info() = OneChan(mt::emChanIdle, 60300, 60301);
      WriteKey("emMt_Rt_ChanInfo", chans);
    }
    ExpectReport(env.Report(), Report({}, PoolSingles(1720), {}));
    EXPECT_NE(env.Log().find("MDL_DIAGNOSE no conf port info........"), std::string::npos);
    EXPECT_EQ(env.Errors(), "");
  }
}

// ---------------------------------------------------------------- a refused pool

// Without the port configuration the server offers no pool: every pool call
// is refused. The ranges then read 0 (not the start minus one, not 0 + 40),
// and each media entry repeats the one before, from an empty record (a pair
// P and P + 1 from P = 0).
TEST(DiagPorts, ARefusedPoolGivesZeroRangesAndRepeatedMediaPorts) {
  DiagPortsEnv env(kPlainModel, {.portCfg = false});
  const std::vector<Port> media = {{0}, {1}, {0}, {1}, {0}, {1}, {0}, {0}, {0}, {1}, {0}, {1}, {0}, {1}};
  ExpectReport(env.Report(), Report({}, {1720, 0, 0, 0, 0, 0, 1719}, media));
  std::string expected = "MDL_RPCSERVER [InitRpcServer]InitPort failed\n\n";
  for (int call = 0; call < 11; ++call) expected += "MDL_RPCCLIENT [RPC_GetPort]cClient.isFault!\n";
  EXPECT_EQ(env.Errors(), expected);
}

}  // namespace
}  // namespace diag_ports_test
