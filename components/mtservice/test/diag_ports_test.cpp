// The diagnose module's port usage report at the bus, with the real service,
// the real media RPC server and its port pool in the test process, and a
// fake desktop side: the run-time keys first, the port configuration, the
// pool, the model's calling port, the media ports during and outside a call
// and the fixed SIP and MTC ports.

#include <utility>
#include <vector>

#include "diag_env.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace diag_ports_test {
namespace {

using chantest::MediaRpcOptions;
using mtpbtest::Bool;
using mtpbtest::U16;
using svctest::WriteKey;

// Models: 9 is neither mobile nor without flag A, nor one of the Windows
// desktops; 1 and 51 are those desktops, 2 a mobile model, 12 one without
// flag A.
constexpr uint32_t kPlainModel = 9;

// The service with the media RPC server and its port pool started before
// it (so that the module reads the UDP base).
class DiagPortsEnv : public diagtest::DiagEnv {
 public:
  explicit DiagPortsEnv(uint32_t model = kPlainModel, const MediaRpcOptions& rpc = {},
                        std::function<void()> beforeService = {})
      : DiagEnv({.model = model, .rpc = rpc, .beforeService = std::move(beforeService)}) {}

  // The report the desktop side gets for one request.
  mt::TMTTotalUsedPort Report() {
    ui.Send(ev::Ev_MT_BLL_DiagnoseGetPortInfo_Req);
    auto got = ui.Expect(ev::Ev_MT_BLL_DiagnoseGetPortInfo_Rsp).WithBodyCount(1);
    ExpectQuiet();
    const auto* report = got.Found() ? got.Msg().GetBody<mt::TMTTotalUsedPort>(0) : nullptr;
    EXPECT_NE(report, nullptr);
    return report != nullptr ? *report : mt::TMTTotalUsedPort();
  }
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

// ---------------------------------------------------------------- 16-bit ports

mt::TMTPortCfg ConfiguredPorts(uint32_t tcpBase, uint32_t udpBase) {
  mt::TMTPortCfg cfg;
  cfg.set_is_used(true);
  cfg.set_tcp_base_port(tcpBase);
  cfg.set_udp_base_port(udpBase);
  return cfg;
}

// The configured bases are 32 bits wide; the report takes their low 16 bits
// (the UDP base as the module found it when built), and the TCP end wraps.
TEST(DiagPorts, ConfiguredPortsKeepTheirLow16Bits) {
  DiagPortsEnv env(1, {}, [] { WriteKey("emMt_Cfg_Port", ConfiguredPorts(65536 + 61010, 65536 + 61040)); });
  EXPECT_EQ(g_wDiagUdpBasePort, 61040u);
  const std::vector<Port> media = {{61040, "udp_base_port"}, {65535, "udp_end_port"}};
  struct {
    const char* what;
    uint32_t tcpBase;
    uint32_t base, end;
  } const cases[] = {
      {"above 65535", 65536 + 61010, 61010, 61030},
      {"end past 65535", 65530, 65530, 14},
      {"both", 65536 + 65530, 65530, 14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Read at every request; the UDP base stays the one read at the start.
    WriteKey("emMt_Cfg_Port", ConfiguredPorts(c.tcpBase, 7));
    ExpectReport(env.Report(), Report({}, {0, c.base, c.end, 0, 0, 0, 0}, media));
  }
  EXPECT_EQ(env.Errors(), "");
}

// ---------------------------------------------------------------- a refused pool

// The ERROR lines of the module ("<module> <text>\n" each), in order.
std::string ErrorsOf(const std::string& errors, const std::string& module) {
  std::string lines;
  size_t at = 0;
  while (at < errors.size()) {
    size_t end = errors.find('\n', at);
    end = end == std::string::npos ? errors.size() : end + 1;
    if (errors.compare(at, module.size() + 1, module + " ") == 0) lines += errors.substr(at, end - at);
    at = end;
  }
  return lines;
}

std::string Repeat(const std::string& line, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += line;
  return text;
}

constexpr char kDiagPortsRefused[] = "MDL_RPCCLIENT [RPC_GetPort]execute failed!\n";

// The fixed pool with the UDP base near the top: the receive pairs fit
// (65530-65535), the FECC and send entries lie past 65535 and are refused.
// Each refused media entry repeats the last good one (65534 of the
// assistant video pair), not a fresh empty record; the proxy and BFCP
// entries, read into records of their own, read 0 (not the TCP range's
// UDP start).
TEST(DiagPorts, ARefusedMediaEntryRepeatsTheLastGoodOne) {
  DiagPortsEnv env(kPlainModel, {.udpBase = 65530});
  EXPECT_EQ(g_wDiagUdpBasePort, 65530u);
  const std::vector<Port> media = {{65530}, {65531}, {65532}, {65533}, {65534}, {65535}, {65534},
                                   {65534}, {65534}, {65535}, {65534}, {65535}, {65534}, {65535}};
  ExpectReport(env.Report(), Report({}, {1720, 60010, 60019, 0, 0, 0, 1719}, media));
  // Refused: the proxy, BFCP, FECC send and receive, the three send pairs.
  EXPECT_EQ(env.Errors(), Repeat(kDiagPortsRefused, 7));
}

// The fixed pool with the TCP base near the top: every entry but the TCP
// range takes TCP ports from 20 above the base, so all the others are
// refused. The first media entry refused reads from an empty record (P = 0),
// not the TCP range's; a refused TCP range reads 0 for both ends (not the
// start minus one).
TEST(DiagPorts, ATcpBaseNearTheTopRefusesAllButTheTcpRange) {
  const std::vector<Port> media = {{0}, {1}, {0}, {1}, {0}, {1}, {0}, {0}, {0}, {1}, {0}, {1}, {0}, {1}};
  struct {
    uint32_t tcpBase;
    uint32_t base, end;
    int refused;
  } const cases[] = {
      {65526, 65526, 65535, 11},  // 65526 + 10 = 65536: the range still fits
      {65527, 0, 0, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tcpBase);
    // A desktop model: its calling port comes from the pool too (refused: 0).
    DiagPortsEnv env(1, {.tcpBase = c.tcpBase});
    ExpectReport(env.Report(), Report({}, {0, c.base, c.end, 0, 0, 0, 0}, media));
    EXPECT_EQ(env.Errors(), Repeat(kDiagPortsRefused, c.refused));
  }
}

// Without the port configuration the server offers no pool: every pool call
// is refused and the configuration reads as not in use. The ranges then
// read 0 (not the start minus one, not 0 + 40), each media entry repeats the
// one before from an empty record (a pair P and P + 1 from P = 0), and the
// models that take the calling port from the pool call on 0 with a
// gatekeeper port of 0.
TEST(DiagPorts, ARefusedPoolGivesZeroRangesAndRepeatedMediaPorts) {
  const std::vector<Port> media = {{0}, {1}, {0}, {1}, {0}, {1}, {0}, {0}, {0}, {1}, {0}, {1}, {0}, {1}};
  struct {
    uint32_t model;
    uint32_t calling, gk;
    int calls;  // pool calls, each refused
  } const cases[] = {
      {kPlainModel, 1720, 1719, 11}, {1, 0, 0, 12}, {51, 0, 0, 12}, {2, 0, 0, 12}, {12, 0, 0, 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    DiagPortsEnv env(c.model, {.portCfg = false});
    ExpectReport(env.Report(), Report({}, {c.calling, 0, 0, 0, 0, 0, c.gk}, media));
    const std::string errors = env.Errors();
    EXPECT_EQ(ErrorsOf(errors, "MDL_RPCCLIENT"), Repeat("MDL_RPCCLIENT [RPC_GetPort]cClient.isFault!\n", c.calls));
    // The server's own line on the pool it could not start.
    EXPECT_NE(errors.find("InitPort failed"), std::string::npos) << errors;
    EXPECT_EQ(ErrorsOf(errors, "MDL_DIAGNOSE"), "");
  }
}

}  // namespace
}  // namespace diag_ports_test
