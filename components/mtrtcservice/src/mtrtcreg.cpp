// Registration of the terminal with the RTC platform: the terminal service's
// register and unregister commands, the adapter's register and unregister
// responses, its disconnect and redirect notices, and the keep-alive that
// re-registers every time-to-live seconds.

#include "mtrtcreg.h"

#include <cstring>
#include <limits>
#include <string>
#include <type_traits>

#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtcadp.h"
#include "mtrtccommon.h"
#include "mtrtcconvert.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structnet.pb.h"
#include "zur/log.h"

// Names of the terminal service (subscribed), then the adapter binding's
// own names (taken from the service's instance only, never subscribed).
const TMtMsgRoute<CMtRtcReg> CMtRtcReg::kBusRoutes[] = {
    {ev::Ev_Mtpa_RegistReq_Cmd, &CMtRtcReg::OnRtcRegistCmd},
    {ev::Ev_Mtpa_UnRegistReq_Cmd, &CMtRtcReg::OnRtcUnRegistCmd},
};
const TMtMsgRoute<CMtRtcReg> CMtRtcReg::kSelfRoutes[] = {
    {ev::Ev_MtRtc_RegistReq_Ntf, &CMtRtcReg::OnRtcRegistNtf},
    {ev::Ev_MtRtc_UnRegistReq_Ntf, &CMtRtcReg::OnRtcUnRegistNtf},
    {ev::Ev_MtRtc_Disconnect_Ntf, &CMtRtcReg::OnRtcDisconnectNtf},
    {ev::Ev_MtRtc_Redirect_Ntf, &CMtRtcReg::OnRtcRedirectNtf},
};
const TMtTimerRoute<CMtRtcReg> CMtRtcReg::kTimers[] = {
    {kTimerRtcKeepalive, &CMtRtcReg::OnRtcKeepaliveTimer},
    {kTimerRtcWaitRegRsp, &CMtRtcReg::OnWaitRtcRegRspTimer},
    {kTimerRtcWaitKeepaliveRsp, &CMtRtcReg::OnWaitRtcKeepaliveRegRspTimer},
};

namespace {

constexpr uint32_t kRegResultRegistered = 1;      // register_rsp: registered
constexpr uint32_t kRegResultRegisterAgain = 0;   // register_rsp: register again
constexpr uint32_t kRegReasonUnreachable = 2;     // adapter reason: server unreachable
constexpr uint32_t kRegReasonTransportLost = 3;   // disconnect notice: transport deleted
constexpr uint32_t kRegUnreachable = 72;          // EmRegFailedReason emRtcRegistrarUnReachable
constexpr uint32_t kRegWaitRspMs = 20000;
constexpr uint32_t kRegDefaultTtl = 20;           // seconds, when the server grants none
constexpr uint32_t kRegMaxKeepaliveTimeouts = 3;
constexpr int32_t kRegFacilityForSetup = 4;       // reason of the facility answer to a redirect

constexpr char kRegKeyNetUsed[] = "emMt_Rt_NetUsedInfo";
constexpr char kRegKeyCallId[] = "emMt_Cfg_RtcCallid";

// Timer duration of a time to live, saturated.
uint32_t RegTtlMs(uint32_t ttl) {
  constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max() / 1000;
  return (ttl > kMax ? kMax : ttl) * 1000;
}

std::string RegAddrText(const mt::TNetAddr& addr) {
  tagPFC_IPADDR rec{};
  RtcNetAddrToAddr(addr, rec);
  return RtcAddrToText(rec);
}

// The handle of a registration event (body 0); false, logged, without one.
bool RegEventHandle(const CMtMsg& msg, const char* caller, int64_t& handle) {
  const auto* h = msg.GetBody<mt::TStackHandle>(0);
  if (h == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "%s no TStackHandle, msg dropped", caller);
    return false;
  }
  handle = h->call();
  return true;
}

}  // namespace

CMtRtcReg::CMtRtcReg(CInstance* owner) : CAbstractMsgHandler(owner) { ResetRegInfo(); }

CMtRtcReg::~CMtRtcReg() = default;

const std::string* CMtRtcReg::OwnRegRecord(const CMtMsg& msg, const char* caller) const {
  int64_t handle = -1;
  if (!RegEventHandle(msg, caller, handle)) return nullptr;
  if (handle != m_nRegHandle) {
    MT_LOG_INFO(kMdlMtRtcSer, "%s reg: %d, dwRegHandle=%d", caller, static_cast<int>(handle), m_nRegHandle);
    return nullptr;
  }
  const auto* bytes = msg.GetBody<mt::TBytes>(1);
  if (bytes == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "%s no TBytes record, msg dropped", caller);
    return nullptr;
  }
  return &bytes->value();
}

void CMtRtcReg::BuildMsgMap() {
  if (InitRoutes(kBusRoutes, kTimers) != 1) MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcReg::BuildMsgMap] subscribe failed");
  (void)RegRoutes(kSelfRoutes);
}

void CMtRtcReg::ResetRegInfo() { RtcDefaultRegReq(m_tRegInfo); }

int CMtRtcReg::SendRegRequest() {
  CMtRtcAdp* adp = RtcCurAdp();
  if (adp == nullptr || m_nRegHandle < 0) return -1;
  return adp->zrtSendRegCtrlMsg(m_nRegHandle, emRtcRegisterReq, &m_tRegInfo, sizeof(m_tRegInfo));
}

void CMtRtcReg::NotifyRtcRegResult(bool bRtcReg, bool bSuccess, uint32_t nReason) {
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcReg::NotifyRtcRegResult] bRtcReg: %d, bSuccess: %d, nReason: %d ", bRtcReg,
              bSuccess, nReason);
  mt::TU32 protocol;
  protocol.set_value(kRtcProtocol);
  mt::TBOOL32 success;
  success.set_value(bSuccess);
  mt::TU32 reason;
  reason.set_value(RtcRegResultToReason(nReason));
  (void)RtcPostNotify(bRtcReg ? ev::Ev_Mtpa_RegResult_Ntf : ev::Ev_Mtpa_UnRegResult_Ntf,
                      {&protocol, &success, &reason});
}

namespace {

// Stores the call id under emMt_Cfg_RtcCallid and tells the configuration
// service (Ev_MT_SetRtcCallidCfg_Cmd).
void RegStoreCallId(const std::string& callId) {
  mt::TString value;
  value.set_value(callId);
  if (mtDscSetData(kRegKeyCallId, &value) != 0)
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcReg] set emMt_Cfg_RtcCallid error");
  (void)RtcPostNotify(ev::Ev_MT_SetRtcCallidCfg_Cmd, {&value});
}

}  // namespace

uint32_t CMtRtcReg::OnRtcRegistCmd(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* protocol = msg->GetBody<mt::TU32>(0);
  const auto* req = msg->GetBody<mt::TMtRegistReq>(1);
  if (protocol == nullptr || req == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcReg::OnRtcRegistCmd] bodies missing or of another type, msg dropped");
    return 1;
  }
  if (protocol->value() != kRtcProtocol) {
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcReg::OnRtcRegistCmd] protocol %u is not rtc, ignored", protocol->value());
    return 1;
  }
  const mt::TNetAddr& rtcAddr = req->rtc_addr();
  if (rtcAddr.port() == 0 || (rtcAddr.ip() == 0 && rtcAddr.ip_v6().empty())) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcReg::OnRtcRegistCmd] rtc_addr has no address or port, ignored");
    return 1;
  }

  mt::TNetUsedInfo net;
  if (mtDscGetData(kRegKeyNetUsed, &net) != 0) net.Clear();
  const std::string wanted = req->SerializeAsString();
  if ((m_emRegState == emRegRegistering || m_emRegState == emRegRegistered) && net.ip() == m_dwLastIp) {
    if (m_emRegState == emRegRegistering && wanted != m_strSentReq) {
      // Another registration than the one on its way (a login's settings
      // came in after the address server's answer asked with what it had):
      // it takes the place of the first, whose answer is not waited for.
      MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcReg::OnRtcRegistCmd] a changed request replaces the one in flight");
      KillTimer(kTimerRtcWaitRegRsp);
      if (CMtRtcAdp* adp = RtcCurAdp(); adp != nullptr && m_nRegHandle >= 0)
        (void)adp->zrtCloseReg(m_nRegHandle, m_tRegInfo.m_achCallId);
      m_nRegHandle = -1;
    } else {
      if (m_emRegState == emRegRegistered) NotifyRtcRegResult(true, true, 0);
      MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcReg::OnRtcRegistCmd] current reg state: %d, not reg ", m_emRegState);
      m_dwLastIp = net.ip();
      return 1;
    }
  }

  std::string alias;
  for (const auto& a : req->alias().alias()) {
    if (a.type() == mt::emE164) {
      alias = a.alias();
      break;
    }
  }
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcReg::OnRtcRegistCmd] alias: %s username: %s localaddr: %s rtcaddr: %s",
              alias.c_str(), req->username().alias().c_str(), RegAddrText(req->local_addr()).c_str(),
              RegAddrText(rtcAddr).c_str());
  ResetRegInfo();
  RtcRegReqFromParam(*req, m_tRegInfo);

  if (m_nRegHandle < 0 || m_emRegState == emRegUnRegistering) {
    CMtRtcAdp* adp = RtcCurAdp();
    int handle = -1;
    const int ret = adp != nullptr ? adp->zrtCreateNewRegist(static_cast<int>(m_dwAppHandle), &handle) : -1;
    m_nRegHandle = ret == 0 ? handle : -1;
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcReg::OnRtcRegistCmd] dwRegHandle:%d,nRet:%d", m_nRegHandle, ret);
    if (ret != 0 || m_nRegHandle < 0) {
      m_nRegHandle = -1;
      m_emRegState = emRegFailed;
      NotifyRtcRegResult(true, false, kRegReasonUnreachable);
      MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcReg::OnRtcRegistCmd] create rtc reg handle failed ");
      m_dwLastIp = net.ip();
      return 1;
    }
  }

  mt::TString storedId;
  if (mtDscGetData(kRegKeyCallId, &storedId) != 0) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcReg::OnRtcRegistCmd] get emMt_Cfg_RtcCallid error");
  } else if (!storedId.value().empty()) {
    // Register again under the id of the previous registration.
    RtcSetField(m_tRegInfo.m_achCallId, storedId.value());
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcReg::OnRtcRegistCmd] callid %d %s", static_cast<int>(storedId.value().size()),
                storedId.value().c_str());
  }

  if (SendRegRequest() != 0) {
    m_emRegState = emRegFailed;
    NotifyRtcRegResult(true, false, kRegReasonUnreachable);
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcReg::OnRtcRegistCmd] send out rtc reg failed ");
  } else {
    m_emRegState = emRegRegistering;
    m_strSentReq = wanted;
    const std::string regId = RtcFieldText(m_tRegInfo.m_achCallId);
    RegStoreCallId(regId);
    SetTimer(kTimerRtcWaitRegRsp, kRegWaitRspMs);
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcReg::OnRtcRegistCmd] reg_id: %s ", regId.c_str());
  }
  m_dwLastIp = net.ip();
  return 1;
}

uint32_t CMtRtcReg::OnRtcUnRegistCmd(CMtMsg* msg, uint32_t, uint32_t) {
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcReg::OnRtcUnRegistCmd] current regstate ：%d ", m_emRegState);
  const auto* protocol = msg->GetBody<mt::TU32>(0);
  if (protocol == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcReg::OnRtcUnRegistCmd] no TU32 protocol, msg dropped");
    return 1;
  }
  if (protocol->value() != kRtcProtocol) {
    // The gatekeeper's and the SIP registrar's unregistrations come here as
    // well (this is the only protocol side): theirs are none of ours.
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcReg::OnRtcUnRegistCmd] current protocol not rtc: %d, return ",
                protocol->value());
    return 1;
  }
  if (m_emRegState != emRegRegistering && m_emRegState != emRegRegistered && m_emRegState != emRegUnRegistering)
    return 1;

  KillTimer(kTimerRtcKeepalive);
  KillTimer(kTimerRtcWaitRegRsp);
  TRtcUnRegMsg unreg{};
  std::memcpy(unreg.m_achCallId, m_tRegInfo.m_achCallId, sizeof(unreg.m_achCallId));
  unreg.m_achCallId[sizeof(unreg.m_achCallId) - 1] = '\0';
  CMtRtcAdp* adp = RtcCurAdp();
  const int ret = adp != nullptr && m_nRegHandle >= 0
                      ? adp->zrtSendRegCtrlMsg(m_nRegHandle, emRtcUnRegisterReq, &unreg, sizeof(unreg))
                      : -1;
  RegStoreCallId("");
  if (ret != 0) {
    NotifyRtcRegResult(false, false, kRegReasonUnreachable);
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcReg::OnRtcUnRegistCmd] send out rtc unreg failed ");
  }
  m_emRegState = emRegUnRegistering;
  return 1;
}

uint32_t CMtRtcReg::OnRtcRegistNtf(CMtMsg* msg, uint32_t, uint32_t) {
  const std::string* bytes = OwnRegRecord(*msg, "[CMtRtcReg::OnRtcRegistNtf]");
  if (bytes == nullptr) return 1;
  KillTimer(kTimerRtcWaitRegRsp);
  KillTimer(kTimerRtcWaitKeepaliveRsp);
  TRtcRegRsp rsp;
  RtcCopyRecord(*bytes, rsp);
  const uint32_t result = static_cast<uint32_t>(rsp.m_emResult);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcReg::OnRtcRegistNtf] emRegRet: %d,m_emRegState:%d ", rsp.m_emResult,
              m_emRegState);

  if (result == kRegResultRegistered) {
    // A granted time to live of 0 (or a negative one) means the default.
    m_nTimetoLive = rsp.m_nExpires > 0 ? static_cast<uint32_t>(rsp.m_nExpires) : kRegDefaultTtl;
    if (m_emRegState != emRegRegistered && m_emRegState != emRegUnRegistering) {
      m_emRegState = emRegRegistered;
      NotifyRtcRegResult(true, true, 0);
      SetTimer(kTimerRtcKeepalive, RegTtlMs(m_nTimetoLive));
      MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcReg::OnRtcRegistNtf] set rtc reg keepalive timer, time_to_live: %d ",
                  m_nTimetoLive);
    }
    m_dwKeepaliveTimeouts = 0;
    return 1;
  }

  KillTimer(kTimerRtcKeepalive);
  m_nRegHandle = -1;
  m_emRegState = emRegFailed;
  if (result == kRegResultRegisterAgain) {
    // The server asks for a fresh registration on a new handle.
    CMtRtcAdp* adp = RtcCurAdp();
    int newHandle = -1;
    if (adp == nullptr || adp->zrtCreateNewRegist(static_cast<int>(m_dwAppHandle), &newHandle) != 0 ||
        newHandle < 0) {
      MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcReg::OnRtcRegistCmd] create rtc reg handle failed ");
    } else {
      m_nRegHandle = newHandle;
      if (SendRegRequest() == 0) {
        m_emRegState = emRegRegistering;
        SetTimer(kTimerRtcWaitRegRsp, kRegWaitRspMs);
      } else {
        MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcReg::OnRtcRegistCmd] send out rtc reg failed ");
      }
    }
  }
  NotifyRtcRegResult(true, false, result);
  MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcReg::OnRtcRegistNtf] RegFailed, reason=%d", rsp.m_emResult);
  return 1;
}

uint32_t CMtRtcReg::OnRtcUnRegistNtf(CMtMsg* msg, uint32_t, uint32_t) {
  if (OwnRegRecord(*msg, "[CMtRtcReg::OnRtcUnRegistNtf]") == nullptr) return 1;
  if (m_emRegState != emRegUnRegistering) {
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcReg::OnRtcUnRegistNtf] not unregisting state");
    return 1;
  }
  m_emRegState = emRegIdle;
  ResetRegInfo();
  m_nRegHandle = -1;
  NotifyRtcRegResult(false, true, 0);
  return 1;
}

uint32_t CMtRtcReg::OnRtcDisconnectNtf(CMtMsg* msg, uint32_t, uint32_t) {
  static constexpr char kCaller[] = "[CMtRtcReg::OnRtcDisconnectNtf]";
  const std::string* bytes = OwnRegRecord(*msg, kCaller);
  if (bytes == nullptr) return 1;
  KillTimer(kTimerRtcKeepalive);
  KillTimer(kTimerRtcWaitRegRsp);
  TRtcUnRegMsg notice;
  RtcCopyRecord(*bytes, notice);
  const uint32_t reason = static_cast<uint32_t>(notice.m_emReason);
  MT_LOG_INFO(kMdlMtRtcSer, "%s reason: %d, m_emRegState: %d", kCaller, notice.m_emReason, m_emRegState);

  if (reason != kRegReasonTransportLost) {
    m_emRegState = emRegFailed;
    ResetRegInfo();
    m_nRegHandle = -1;
    NotifyRtcRegResult(true, false, reason);
    return 1;
  }
  if (m_emRegState == emRegIdle || m_emRegState == emRegUnRegistering) return 1;
  // The connection was dropped under the registration: register again on
  // the same handle (the adapter connects anew).
  if (SendRegRequest() == 0) {
    m_emRegState = emRegRegistering;
    SetTimer(kTimerRtcWaitRegRsp, kRegWaitRspMs);
    return 1;
  }
  m_emRegState = emRegFailed;
  ResetRegInfo();
  m_nRegHandle = -1;
  NotifyRtcRegResult(true, false, kRegReasonUnreachable);
  MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcReg::OnRtcDisconnectNtf] send out rtc reg failed ");
  return 1;
}

uint32_t CMtRtcReg::OnRtcRedirectNtf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* bytes = msg->GetBody<mt::TBytes>(0);
  if (bytes == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcReg::OnRtcRedirectNtf] no TBytes record, msg dropped");
    return 1;
  }
  // The adapter hands the frame's two addresses, then the redirect record.
  const std::string& all = bytes->value();
  const std::string record = all.size() > sizeof(tagReceivedAddrs) ? all.substr(sizeof(tagReceivedAddrs)) : "";
  TRtcRedirectInd ind;
  RtcCopyRecord(record, ind);

  mt::TNetUsedInfo net;
  if (mtDscGetData(kRegKeyNetUsed, &net) != 0) net.Clear();
  mt::TNetAddr own;
  if (ind.m_tRedirectAddr.nFamily == kRtcAddrFamilyV4) {
    own.set_ip_type(mt::emIpV4);
    own.set_ip(net.ip());
  } else {
    own.set_ip_type(mt::emIpV6);
    own.set_ip_v6(net.ipv6());
  }
  own.set_port(0);

  TRtcRedirectResult facility{};
  RtcNetAddrToAddr(own, facility.m_tLocalAddr);
  facility.m_tLocalAddr.wPort = 0;
  facility.m_tPeerAddr = ind.m_tRedirectAddr;
  std::memcpy(facility.m_achIdentifier, ind.m_achCallId, sizeof(facility.m_achIdentifier));
  facility.m_achIdentifier[sizeof(facility.m_achIdentifier) - 1] = '\0';
  facility.m_emReason = kRegFacilityForSetup;
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcReg::OnRtcRedirectNtf]%d,%s", facility.m_emReason, facility.m_achIdentifier);

  CMtRtcAdp* adp = RtcCurAdp();
  const int ret = adp != nullptr ? adp->RtcSendWithoutCallMsg(emRtcFacility, &facility, sizeof(facility)) : -1;
  if (ret != 0) MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcReg::OnRtcRedirectNtf]... send out facility failed: %d", ret);
  return 1;
}

int CMtRtcReg::OnRtcKeepaliveTimer(CMessage*) {
  KillTimer(kTimerRtcKeepalive);
  if (m_tRegInfo.m_achCallId[0] == '\0') {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcReg::OnRtcKeepaliveTimer] the reg_id is null， return");
    return 1;
  }
  if (SendRegRequest() != 0) {
    m_emRegState = emRegFailed;
    NotifyRtcRegResult(true, false, kRegReasonUnreachable);
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcReg::OnRtcKeepaliveTimer] send out rtc reg failed, reg_handle: 0x%p ",
                 reinterpret_cast<void*>(static_cast<intptr_t>(m_nRegHandle)));
    return 1;
  }
  MT_LOG_INFO(kMdlMtRtcSer,
              "[CMtRtcReg::OnRtcKeepaliveTimer] send out keep_alive rtc reg...m_tRegInfo.m_nTimetoLive:%d ",
              m_nTimetoLive);
  SetTimer(kTimerRtcWaitKeepaliveRsp, RegTtlMs(m_nTimetoLive));
  SetTimer(kTimerRtcKeepalive, RegTtlMs(m_nTimetoLive));
  return 1;
}

int CMtRtcReg::OnWaitRtcRegRspTimer(CMessage*) {
  KillTimer(kTimerRtcWaitRegRsp);
  if (m_emRegState == emRegFailed) {
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcReg::OnWaitRtcRegRspTimer] failed, has post to service..");
    return 1;
  }
  m_emRegState = emRegFailed;
  NotifyRtcRegResult(true, false, kRegReasonUnreachable);
  if (CMtRtcAdp* adp = RtcCurAdp(); adp != nullptr && m_nRegHandle >= 0)
    (void)adp->zrtCloseReg(m_nRegHandle, m_tRegInfo.m_achCallId);
  m_nRegHandle = -1;
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcReg::OnWaitRtcRegRspTimer] send unreachable to service ..");
  return 1;
}

int CMtRtcReg::OnWaitRtcKeepaliveRegRspTimer(CMessage*) {
  KillTimer(kTimerRtcWaitKeepaliveRsp);
  ++m_dwKeepaliveTimeouts;
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcReg::OnWaitRtcKeepaliveRegRspTimer] receive keepalive RegRsp timeout num:%d",
              m_dwKeepaliveTimeouts);
  if (m_dwKeepaliveTimeouts != kRegMaxKeepaliveTimeouts) return 1;
  // Reported once; the keep-alive timer runs on and its next request fails
  // for lack of a handle.
  mt::TU32 reason;
  reason.set_value(kRegUnreachable);
  (void)RtcPostNotify(ev::Ev_Mtpa_KeepaliveRegResult_Ntf, {&reason});
  if (CMtRtcAdp* adp = RtcCurAdp(); adp != nullptr && m_nRegHandle >= 0)
    (void)adp->zrtCloseReg(m_nRegHandle, m_tRegInfo.m_achCallId);
  m_nRegHandle = -1;
  return 1;
}

void CMtRtcReg::Dump() const {
  const std::string regId = RtcFieldText(m_tRegInfo.m_achCallId);
  void* handle = reinterpret_cast<void*>(static_cast<intptr_t>(m_nRegHandle));
  ZurPrintf(1, 0, "rtc reg state: %d,  dentifier: %s, handler: 0x%p \n", m_emRegState, regId.c_str(), handle);
  ZurPrintf(1, 0, "rtc reg state: %d, dentifier: %s,handler: 0x%p", m_emRegState, regId.c_str(), handle);
  ZurPrintf(1, 0, "local:ip=%s,port=%d, server:ip=%s,port=%d\n", RtcAddrToText(m_tRegInfo.m_tRegAddr).c_str(),
            m_tRegInfo.m_tRegAddr.wPort, RtcAddrToText(m_tRegInfo.m_tServerAddr).c_str(),
            m_tRegInfo.m_tServerAddr.wPort);
}
