// Module 6: the port usage report (Ev_MT_BLL_DiagnoseGetPortInfo_Req).

#include "modules/mtservicediagnosehandler.h"

#include <algorithm>
#include <vector>

#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrpcserver/mtrpcclient.h"
#include "port.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace {

constexpr uint32_t kDiagPortsH323Calling = 1720;
constexpr uint32_t kDiagPortsSipCalling = 5060;
constexpr uint32_t kDiagPortsMtc = 60001;
constexpr uint32_t kDiagPortsUdpEnd = 65535;
constexpr uint32_t kDiagPortsTcpCfgSpan = 20;  // configured ports: the TCP end above the base
constexpr uint32_t kDiagPortsPxySpan = 40;
constexpr uint32_t kDiagPortsOrbWindows = 1;
constexpr uint32_t kDiagPortsOrbWindowsS = 51;

// The one port stored under key as a TU16; false when it cannot be read.
bool DiagPortsReadU16(const char* key, uint32_t* port) {
  mt::TU16 value;
  if (mtDscGetData(key, &value) != 0) return false;
  *port = value.value();
  return true;
}

// The pool's entry for key into a fresh record: zeros when the pool refuses.
mt::port::TPort DiagPortsPool(const char* key) {
  mt::port::TPort ports;
  if (!RPC_GetPort(key, &ports, 1)) ports.Clear();  // the call's failure is logged there
  return ports;
}

// A list of the report with one port.
void DiagPortsAddOne(mt::TMTTotalUsedPort& report, mt::EmPortType type, uint32_t port) {
  mt::TMTUsedPortList* list = report.add_list();
  list->set_type(type);
  list->add_list()->set_port(port);
}

void DiagPortsAddNamed(mt::TMTUsedPortList* list, uint32_t port, const char* name) {
  mt::TMTUsedPort* used = list->add_list();
  used->set_port(port);
  used->set_name(name);
}

// The H.323 calling port the stack takes by model when it has stored none.
uint32_t DiagPortsCallingPort(const mt::TMTPortCfg& cfg) {
  uint32_t port = 0;
  if (DiagPortsReadU16("emMt_Rt_H323CallingPort", &port)) return port;
  const uint32_t model = MtGetCurModel();
  const bool pooled = MtIsMobileModel() != 0 || MtCurModelFlagA() == 0 || model == kDiagPortsOrbWindows ||
                      model == kDiagPortsOrbWindowsS;
  if (!pooled) return kDiagPortsH323Calling;
  if (cfg.is_used()) return 0;
  return DiagPortsPool("PORTS_H323NonStandCallingPort").tcp_start();
}

// The H.323 TCP range (base, end).
void DiagPortsTcpRange(const mt::TMTPortCfg& cfg, uint32_t* base, uint32_t* end) {
  uint32_t computedEnd = 0;
  if (!DiagPortsReadU16("emMt_Rt_H323TcpBasePort", base)) {
    uint32_t b = 0;
    if (cfg.is_used()) {
      b = cfg.tcp_base_port() & 0xFFFFu;
      computedEnd = b + kDiagPortsTcpCfgSpan;
    } else {
      mt::port::TPort ports;
      // A refused pool gives no range (0), not the start minus one.
      if (RPC_GetPort("PORTS_H323TcpPortRange", &ports, 1)) {  // refused: logged there
        b = ports.tcp_start();
        computedEnd = ports.tcp_start() + ports.tcp_count() - 1;
      }
    }
    *base = b & 0xFFFFu;
  }
  if (!DiagPortsReadU16("emMt_Rt_H323TcpEndPort", end)) *end = computedEnd & 0xFFFFu;
}

// The H.323 proxy range (base, end).
void DiagPortsPxyRange(const mt::TMTPortCfg& cfg, uint32_t* base, uint32_t* end) {
  uint32_t computedEnd = 0;
  if (!DiagPortsReadU16("emMt_Rt_H323pxyBasePort", base)) {
    *base = 0;
    if (!cfg.is_used()) {
      mt::port::TPort ports;
      // A refused pool gives no range (0), not 0 + 40.
      if (RPC_GetPort("PORTS_H323PXY", &ports, 1)) {  // refused: logged there
        *base = ports.udp_start();
        computedEnd = ports.udp_start() + kDiagPortsPxySpan;
      }
    }
  }
  if (!DiagPortsReadU16("emMt_Rt_H323pxyEndPort", end)) *end = computedEnd;
}

uint32_t DiagPortsBfcp(const mt::TMTPortCfg& cfg) {
  uint32_t port = 0;
  if (DiagPortsReadU16("emMt_Rt_SipbfcpPort", &port)) return port;
  if (cfg.is_used()) return 0;
  return DiagPortsPool("PORTS_BFCP").udp_start();
}

// The local RTP and RTCP ports of the connected channels, at or above the
// UDP base, ascending (each once per occurrence).
std::vector<uint32_t> DiagPortsChanPorts(const mt::TMutiChanDsInfo& chans) {
  std::vector<uint32_t> ports;
  for (const mt::TChanDsInfo& chan : chans.chan_info()) {
    for (const mt::TOneChanDSInfo& one : chan.one_chan_info()) {
      if (one.chan_state() == 0) continue;
      for (uint32_t port : {one.chan_addr().local_rtp().port(), one.chan_addr().local_rtcp().port()}) {
        if (port >= g_wDiagUdpBasePort) ports.push_back(port);
      }
    }
  }
  std::sort(ports.begin(), ports.end());
  return ports;
}

// The media list during a call: the connected channels' local ports.
void DiagPortsInCall(mt::TMTUsedPortList* list) {
  mt::TMutiChanDsInfo chans;
  (void)mtDscGetData("emMt_Rt_ChanInfo", &chans);  // unreadable: no channel
  // The channels' records carry their media keys: masked in the text.
  MT_LOG_INFO(kMdlDiagnose, " chan info = %s\n", DescribeRecord(chans).c_str());
  MT_LOG_INFO(kMdlDiagnose, " chan size = %d\n", chans.chan_info_size());
  const std::vector<uint32_t> ports = DiagPortsChanPorts(chans);
  if (ports.empty()) {
    MT_LOG_WARN(kMdlDiagnose, "no conf port info........\n");
    return;
  }
  for (uint32_t port : ports) list->add_list()->set_port(port);
  MT_LOG_INFO(kMdlDiagnose, " ptUsedPortList = %s\n", DescribeRecord(*list).c_str());
}

// The media list outside a call: the configured range, or the pool's media
// entries (the send entries only when sending does not share the receive
// ports).
void DiagPortsOutOfCall(const mt::TMTPortCfg& cfg, bool samePort, mt::TMTUsedPortList* list) {
  if (cfg.is_used()) {
    DiagPortsAddNamed(list, g_wDiagUdpBasePort, "udp_base_port");
    DiagPortsAddNamed(list, kDiagPortsUdpEnd, "udp_end_port");
    return;
  }
  struct TDiagPortsMedia {
    const char* key;
    uint32_t count;  // P, or P and P + 1
  };
  static constexpr TDiagPortsMedia kRecv[] = {
      {"PORTS_RecvAud0", 2}, {"PORTS_RecvVid0", 2}, {"PORTS_RecvAssVid", 2}, {"PORTS_SendFecc", 1}, {"PORTS_RecvFecc", 1},
  };
  static constexpr TDiagPortsMedia kSend[] = {
      {"PORTS_SendAud0", 2}, {"PORTS_SendVid0", 2}, {"PORTS_SendAssVid", 2},
  };
  // One record read entry after entry: a refused entry repeats the one before.
  mt::port::TPort ports;
  auto add = [&](const TDiagPortsMedia& media) {
    (void)RPC_GetPort(media.key, &ports, 1);  // refused: the record as it was (logged there)
    for (uint32_t i = 0; i < media.count; ++i) list->add_list()->set_port(ports.udp_start() + i);
  };
  for (const TDiagPortsMedia& media : kRecv) add(media);
  if (samePort) return;
  for (const TDiagPortsMedia& media : kSend) add(media);
}

}  // namespace

uint32_t CMtServiceDiagnoseHandler::OnGetPortInfoReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 1;
  mt::TMTPortCfg cfg;
  (void)mtDscGetData("emMt_Cfg_Port", &cfg);  // unreadable: the pool's ports

  mt::TMTTotalUsedPort report;
  (void)AddUsedPortList(report, "emMt_Rt_ImUsedPorts", mt::emImPort);
  (void)AddUsedPortList(report, "emMt_Rt_McUsedPorts", mt::emMcPort);
  (void)AddUsedPortList(report, "emMt_Rt_VodUsedPorts", mt::emVodPort);

  const uint32_t calling = DiagPortsCallingPort(cfg);
  DiagPortsAddOne(report, mt::emH323CallingPort, calling);
  uint32_t tcpBase = 0;
  uint32_t tcpEnd = 0;
  DiagPortsTcpRange(cfg, &tcpBase, &tcpEnd);
  DiagPortsAddOne(report, mt::emH323TcpBasePort, tcpBase);
  DiagPortsAddOne(report, mt::emH323TcpEndPort, tcpEnd);
  uint32_t pxyBase = 0;
  uint32_t pxyEnd = 0;
  DiagPortsPxyRange(cfg, &pxyBase, &pxyEnd);
  DiagPortsAddOne(report, mt::emH323pxyBasePort, pxyBase);
  DiagPortsAddOne(report, mt::emH323pxyEndPort, pxyEnd);
  DiagPortsAddOne(report, mt::emSipBfcpPort, DiagPortsBfcp(cfg));
  DiagPortsAddOne(report, mt::emSipCallingPort, kDiagPortsSipCalling);
  DiagPortsAddOne(report, mt::emGKPort, calling == 0 ? 0 : calling - 1);

  mt::TMtCallLinkSate link;
  (void)mtDscGetData("emMt_Rt_CallInfo", &link);  // unreadable: no call
  mt::TMTUsedPortList* media = report.add_list();
  media->set_type(mt::emConfChanPort);
  if (link.call_state() != 0) {
    DiagPortsInCall(media);
  } else {
    mt::TBOOL32 samePort;
    if (!cfg.is_used()) (void)ReadFlagKey("emMt_Cfg_TRtpSamePort", &samePort);  // unreadable: own send ports
    DiagPortsOutOfCall(cfg, samePort.value(), media);
  }

  DiagPortsAddOne(report, mt::emMTCPort, kDiagPortsMtc);
  MT_LOG_INFO(kMdlDiagnose, "tMTTotalUsedPort = %s\n", DescribeRecord(report).c_str());
  AnswerRequest(*msg, ev::Ev_MT_BLL_DiagnoseGetPortInfo_Rsp, {&report});
  return 1;
}

uint32_t CMtServiceDiagnoseHandler::AddUsedPortList(mt::TMTTotalUsedPort& report, const char* key, uint32_t type) {
  mt::TMTUsedPortList list;
  if (mtDscGetData(key, &list) != 0) return 1;
  mt::TMTUsedPortList* copy = report.add_list();
  *copy = list;
  copy->set_type(static_cast<mt::EmPortType>(type));
  return 0;
}
