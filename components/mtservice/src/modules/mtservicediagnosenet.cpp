// Module 6: the network diagnosis (gateway, internet, DNS, address servers),
// one ping at a time through the network component.
//
// Each probe gets kDiagStepMs for its result: nothing in this system answers
// the pings, so a step without a result counts as failed and the diagnosis
// goes on as for a failure. A result is taken only while a probe awaits one
// and only when its userid is that probe's step number; any other result
// belongs to a step that is over and is passed over. An older result of the
// same step number stands for the awaited probe's: it asked the same
// question (the same gateway, DNS server or list), and nothing can wedge.

#include <cstring>

#include "modules/mtservicediagnosehandler.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "mtutils/mtutils.h"
#include "structnet.pb.h"

namespace {

// Step numbers of the probes and the notifications.
enum : uint32_t { kDiagNetLan = 0, kDiagNetInternet = 1, kDiagNetDns = 2, kDiagNetServer = 3 };

// The card in use: eth2 when cur_cardid is 1, else eth1 (an empty record
// when missing or unreadable).
const mt::TEthnetCardInfo& DiagNetCard(const mt::TEthnetCfg& cfg) { return cfg.cur_cardid() == 1 ? cfg.eth2() : cfg.eth1(); }

mt::TEthnetCfg DiagNetReadEthnet() {
  mt::TEthnetCfg cfg;
  (void)mtDscGetData("emHD_Cfg_EthnetCfg", &cfg);  // unreadable: the empty record
  return cfg;
}

// Unreadable: automatic selection off, no server.
mt::TMtAPSSvrList DiagNetReadApsList() {
  mt::TMtAPSSvrList list;
  (void)mtDscGetData("emMt_Cfg_APSList", &list);
  return list;
}

}  // namespace

// ---------------------------------------------------------------- start and stop

uint32_t CMtServiceDiagnoseHandler::OnDiagnoseServerTestCmd(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlDiagnose, "[CMtServiceDiagnoseHandler::OnDiagnoseServerTestCmd] pcMtMsg(0x%0x)",
              static_cast<unsigned>(reinterpret_cast<uintptr_t>(msg)));
  if (g_bServiceDiagnoseDebug != 0) {
    m_bStartServerTest = m_bStartServerTest != 0 ? 0 : 1;
  } else {
    const mt::TBOOL32* start = msg != nullptr ? msg->GetBody<mt::TBOOL32>(0) : nullptr;
    m_bStartServerTest = start != nullptr && start->value() ? 1 : 0;
  }
  if (m_bStartServerTest == 1) {
    ReadDiagProbeLists();  // the settings as they are now
    (void)OnDiagnoseLANCmd();
  } else {
    // A probe already out still delivers its result (it is awaited); nothing
    // further goes out, and no time-out ends the step.
    KillTimer(kDiagStepTimer);
  }
  return 1;
}

// ---------------------------------------------------------------- probes

uint32_t CMtServiceDiagnoseHandler::OnNetPingTestReq(uint32_t ip, uint32_t step) {
  char achAddress[16];
  (void)mtIpToStr(ip, achAddress);
  MT_LOG_INFO(kMdlDiagnose, "[CMtServiceDiagnoseHandler::OnNetPingTestReq] achAddress(%s), m_bStartServerTest(%d)",
              achAddress, m_bStartServerTest);
  return DiagSendProbe(achAddress, step);
}

uint32_t CMtServiceDiagnoseHandler::OnNetPingTestReq(const char* address, uint32_t step) {
  char achAddress[17] = {};
  if (address != nullptr) std::strncpy(achAddress, address, 16);
  MT_LOG_INFO(kMdlDiagnose, "[CMtServiceDiagnoseHandler::OnNetPingTestReq ] achAddress(%s), m_bStartServerTest(%d)",
              achAddress, m_bStartServerTest);
  return DiagSendProbe(achAddress, step);
}

uint32_t CMtServiceDiagnoseHandler::DiagSendProbe(const char* address, uint32_t step) {
  if (m_bStartServerTest != 1) return 0;
  SendPingTestReq(address, step);
  m_dwDiagProbeStep = step;
  m_bDiagProbeAwaited = true;
  DiagArmStepTimer();
  return 1;
}

void CMtServiceDiagnoseHandler::DiagArmStepTimer() {
  KillTimer(kDiagStepTimer);
  SetTimer(kDiagStepTimer, kDiagStepMs);
}

void CMtServiceDiagnoseHandler::SendPingTestReq(const char* address, uint32_t step) {
  mt::TPingTestParam param;
  param.set_dst_info(address != nullptr ? address : "");
  param.set_userid(step);
  mt::TPingCmdOption* option = param.mutable_ping_option();
  option->set_packagesize(64);
  option->set_timeout(5);
  option->set_ttl(128);
  option->set_count(1);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_NET_PingTest_Req);
  msg.AddBody(param);
  (void)PostMsgToDispatch(msg, emRouteRequest, 0);
}

void CMtServiceDiagnoseHandler::NotifyServerTestResult(uint32_t step, bool ok) {
  mt::TServerTestResult result;
  result.set_userid(step);
  result.set_isok(ok);
  NotifySubscribers(ev::Ev_MT_BLL_Diagnose_ServerTest_Ntf, {&result});
}

// ---------------------------------------------------------------- the steps

uint32_t CMtServiceDiagnoseHandler::OnDiagnoseLANCmd() {
  MT_LOG_INFO(kMdlDiagnose, "[CMtServiceDiagnoseHandler::OnDiagnoseLANCmd]");
  const mt::TEthnetCfg cfg = DiagNetReadEthnet();
  const mt::TEthnetCardInfo& card = DiagNetCard(cfg);
  (void)OnNetPingTestReq(card.enable_ip_dhcp() ? card.dhcp_gateway() : card.static_gateway_ip(), kDiagNetLan);
  m_emPingType = emPingLan;
  return 1;
}

uint32_t CMtServiceDiagnoseHandler::OnDiagnoseInternetCmd() {
  const std::vector<std::string>& list = DiagProbeList();
  const uint32_t count = static_cast<uint32_t>(list.size());
  // The count is named after the list in use.
  const char* const listName = g_bServiceDiagnoseDebug != 0 ? "Debug" : "";
  MT_LOG_INFO(kMdlDiagnose,
              "[CMtServiceDiagnoseHandler::OnDiagnoseInternetCmd] s_nInternetIpNumber%s(%d), m_nInternetIpIndex(%d)\n",
              listName, count, m_nInternetIpIndex);
  if (m_nInternetIpIndex < count) {
    (void)OnNetPingTestReq(list[m_nInternetIpIndex].c_str(), kDiagNetInternet);
    ++m_nInternetIpIndex;
    m_emPingType = emPingInternet;
    return 1;
  }
  MT_LOG_INFO(kMdlDiagnose,
              "[CMtServiceDiagnoseHandler::OnDiagnoseInternetCmd] error, s_nInternetIpNumber%s(%d), "
              "m_nInternetIpIndex(%d)\n",
              listName, count, m_nInternetIpIndex);
  m_nInternetIpIndex = 0;
  return 1;
}

uint32_t CMtServiceDiagnoseHandler::OnDiagnoseDNSCmd() {
  const mt::TEthnetCfg cfg = DiagNetReadEthnet();
  MT_LOG_INFO(kMdlDiagnose, "[CMtServiceDiagnoseHandler::OnDiagnoseDNSCmd]");
  const mt::TEthnetCardInfo& card = DiagNetCard(cfg);
  (void)OnNetPingTestReq(card.enable_dns_dhcp() ? card.dhcp_dns() : card.static_dns(), kDiagNetDns);
  m_emPingType = emPingDns;
  return 1;
}

uint32_t CMtServiceDiagnoseHandler::OnDiagnoseSelectedServerCmd() {
  MT_LOG_INFO(kMdlDiagnose,
              "[CMtServiceDiagnoseHandler::OnDiagnoseSelectedServerCmd] m_nServerAddrListSize(%d), "
              "m_nServerAddrListIndex(%d)\n",
              m_nServerAddrListSize, m_nServerAddrListIndex);
  const mt::TMtAPSSvrList list = DiagNetReadApsList();
  const int entries = list.srv_addr_list_size();
  // With automatic selection the next server of the walk, else the one
  // selected; none when that is not an entry of the list.
  int entry = -1;
  if (list.is_auto_select()) {
    if (m_nServerAddrListIndex < m_nServerAddrListSize) entry = static_cast<int>(m_nServerAddrListIndex);
  } else {
    entry = static_cast<int>(list.cur_index());
  }
  if (entry >= 0 && entry < entries) {
    (void)OnNetPingTestReq(list.srv_addr_list(entry).aps_login_ip(), kDiagNetServer);
  } else if (m_bStartServerTest == 1) {
    // No server to probe: no result comes, and the step fails when its
    // time is up.
    MT_LOG_INFO(kMdlDiagnose, "[CMtServiceDiagnoseHandler::OnDiagnoseSelectedServerCmd] no address server to probe");
    DiagArmStepTimer();
  }
  ++m_nServerAddrListIndex;
  m_emPingType = emPingServer;
  return 1;
}

// ---------------------------------------------------------------- results

uint32_t CMtServiceDiagnoseHandler::OnNetPingTestRsp(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlDiagnose, "[CMtServiceDiagnoseHandler::OnNetPingTestRsp] Beg, m_emPingType(%d)", m_emPingType);
  const mt::TPingResult* result = msg != nullptr ? msg->GetBody<mt::TPingResult>(0) : nullptr;
  if (result == nullptr) return 0;

  if (m_emPingType == emPingNone) {
    MT_LOG_INFO(kMdlDiagnose, "[CMtServiceDiagnoseHandler::OnNetPingTestRsp] not process");
    return 0;
  }
  if (!m_bDiagProbeAwaited || result->userid() != m_dwDiagProbeStep) {
    // Of a step that is over (it timed out, or another step's probe is out).
    MT_LOG_INFO(kMdlDiagnose,
                "[CMtServiceDiagnoseHandler::OnNetPingTestRsp] result of step %u ignored, %s\n", result->userid(),
                m_bDiagProbeAwaited ? "another step is awaited" : "no probe is awaited");
    return 1;
  }
  m_bDiagProbeAwaited = false;
  KillTimer(kDiagStepTimer);
  if (DiagStepOutcome(result->ping_errcode() == mt::emPingReply) == 0) return 0;
  MT_LOG_INFO(kMdlDiagnose, "[CMtServiceDiagnoseHandler::OnNetPingTestRsp] End");
  return 1;
}

int CMtServiceDiagnoseHandler::OnDiagStepTimeout(CMessage*) {
  if (m_bStartServerTest != 1 || m_emPingType == emPingNone) return 1;
  // The normal way on here: nothing in this system answers the pings.
  MT_LOG_INFO(kMdlDiagnose,
              "[CMtServiceDiagnoseHandler::OnDiagStepTimeout] no result of step %u within %u ms, counted as failed\n",
              m_emPingType - 1, kDiagStepMs);
  m_bDiagProbeAwaited = false;  // the step is over
  (void)DiagStepOutcome(false);
  return 1;
}

uint32_t CMtServiceDiagnoseHandler::DiagStepOutcome(bool ok) {
  auto end = [this](uint32_t step, bool stepOk) {
    m_emPingType = emPingNone;
    m_bStartServerTest = 0;
    NotifyServerTestResult(step, stepOk);
  };
  switch (m_emPingType) {
    case emPingLan:
      if (!ok) {
        end(kDiagNetLan, false);
        break;
      }
      NotifyServerTestResult(kDiagNetLan, true);
      m_nInternetIpIndex = 0;
      (void)OnDiagnoseInternetCmd();
      break;
    case emPingInternet:
      if (ok) {
        const std::vector<std::string>& list = DiagProbeList();
        const uint32_t index = m_nInternetIpIndex - 1;
        mtPrintf("[CMtServiceDiagnoseHandler::OnNetPingTestRsp]m_emPingType: %d, success ip: %s (index: %d)\n",
                 m_emPingType, index < list.size() ? list[index].c_str() : "", index);
        NotifyServerTestResult(kDiagNetInternet, true);
        (void)OnDiagnoseDNSCmd();
      } else if (m_nInternetIpIndex < DiagProbeList().size()) {
        (void)OnDiagnoseInternetCmd();
      } else {
        end(kDiagNetInternet, false);
      }
      break;
    case emPingDns: {
      if (!ok) {
        end(kDiagNetDns, false);
        break;
      }
      NotifyServerTestResult(kDiagNetDns, true);
      const mt::TMtAPSSvrList list = DiagNetReadApsList();
      m_nServerAddrListSize = list.is_auto_select() ? static_cast<uint32_t>(list.srv_addr_list_size()) : 1;
      m_nServerAddrListIndex = 0;
      (void)OnDiagnoseSelectedServerCmd();
      break;
    }
    case emPingServer:
      if (!ok && m_nServerAddrListIndex < m_nServerAddrListSize) {
        (void)OnDiagnoseSelectedServerCmd();
      } else {
        end(kDiagNetServer, ok);
      }
      break;
    default:
      MT_LOG_INFO(kMdlDiagnose, "[CMtServiceDiagnoseHandler::OnNetPingTestRsp] not process");
      return 0;
  }
  return 1;
}
