// Module 0's changes of the server addresses and of the registration
// identity: each stores its record and makes registration control (or the
// login module) act on it.
//
// Rules shared by every change here: a message without its first body is
// taken without effect (answered 1); a first body of another record type is
// refused with an ERROR line, nothing written. A record that the data store
// does not take is neither announced nor acted on (ERROR line).

#include "modules/mtservicecfghandler.h"

#include <string>

#include "conf/mtreg.h"
#include "config/mtcfgpending.h"
#include "config/mtcfgtables.h"
#include "modules/mtserviceloginhandler.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtserviceabstracthandler.h"
#include "mtservicehandlermgr.h"
#include "mtservicelog.h"
#include "enum.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"

namespace {

CMtReg& CfgRegControl() { return *CMtReg::GetInstance(nullptr); }

// The port of the transport in use, filled from the stored record when the
// new record gives none.
void CfgRegCompleteSipPort(mt::TMtSipSvrAddr& rec, const mt::TMtSipSvrAddr& stored, uint32_t transport) {
  switch (transport) {
    case mt::emSipGMTlsConnect:
      if (rec.gtlsport() == 0) rec.set_gtlsport(stored.gtlsport());
      break;
    case mt::emSipTlsConnect:
      if (rec.tlsport() == 0) rec.set_tlsport(stored.tlsport());
      break;
    default:
      if (rec.port() == 0) rec.set_port(stored.port());
      break;
  }
}

bool CfgRegSameRecord(const google::protobuf::Message& a, const google::protobuf::Message& b) {
  return a.SerializeAsString() == b.SerializeAsString();
}

}  // namespace

// ---------------------------------------------------------------- call server and gatekeeper

uint32_t CMtServiceCfgHandler::OnSetCSUCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* in = ChangeBody<mt::TMtCSUAddr>(msg, "OnSetCSUCfgCmd", "emMt_Cfg_CSU");
  if (in == nullptr) return 1;
  MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::OnSetCSUCfgCmd]...\n");
  mt::TMtCSUAddr rec = *in;
  if (rec.port() == 0 && rec.is_enable()) rec.set_port(ReadRecord<mt::TMtCSUAddr>("emMt_Cfg_CSU").port());
  if (!StoreRecord("OnSetCSUCfgCmd", "emMt_Cfg_CSU", rec)) return 1;
  NotifySubscribers(ev::Ev_MT_SetCSUCfg_Cmd, {&rec});
  CfgRegControl().OnGkParamChange(1);
  return 1;
}

uint32_t CMtServiceCfgHandler::OnSetGKCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* rec = ChangeBody<mt::TMtCSUAddr>(msg, "OnSetGKCfgCmd", "emMt_Cfg_GK");
  if (rec == nullptr) return 1;
  MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::OnSetGKCfgCmd]...\n");
  if (!StoreRecord("OnSetGKCfgCmd", "emMt_Cfg_GK", *rec)) return 1;
  NotifySubscribers(ev::Ev_MT_SetGKCfg_Cmd, {rec});
  // Behind an H.323 proxy the gatekeeper is only stored; the proxy's
  // registration stays as it is.
  if (ReadRecord<mt::TMtH323PxyCfg>("emMt_Cfg_H323Pxy").is_enable()) return 1;
  (void)StoreRecord("OnSetGKCfgCmd", "emMt_Cfg_CSU", *rec);
  CfgRegControl().OnGkParamChange(1);
  return 1;
}

// ---------------------------------------------------------------- RTC server

uint32_t CMtServiceCfgHandler::OnSetRtcSvrCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* in = ChangeBody<mt::TMtRtcSvrAddr>(msg, "OnSetRtcSvrCfgCmd", "emMt_Cfg_RtcSvr");
  if (in == nullptr) return 1;
  MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::OnSetRtcSvrCfgCmd] %s ",
              DescribeRecord(*in, {.single_line = true}).c_str());
  // Without a port the command only switches the registration on or off:
  // the stored address stays.
  mt::TMtRtcSvrAddr rec = *in;
  if (in->port() == 0) {
    rec = ReadRecord<mt::TMtRtcSvrAddr>("emMt_Cfg_RtcSvr");
    rec.set_is_enable(in->is_enable());
  }
  if (!StoreRecord("OnSetRtcSvrCfgCmd", "emMt_Cfg_RtcSvr", rec)) return 1;
  NotifySubscribers(ev::Ev_MT_SetRtcSvrCfg_Cmd, {in});
  CfgRegControl().OnRtcRegParamChange(1);
  return 1;
}

// ---------------------------------------------------------------- SIP server

uint32_t CMtServiceCfgHandler::OnSetSipSvrCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* in = ChangeBody<mt::TMtSipSvrAddr>(msg, "OnSetSipSvrCfgCmd", "emMt_Cfg_SipSvr");
  if (in == nullptr) return 1;
  MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::OnSetSipSvrCfgCmd]...\n");
  const uint32_t transport = ReadRecord<mt::TU32>("emMt_Cfg_SipConnection").value();
  mt::TMtSipSvrAddr rec = *in;
  CfgRegCompleteSipPort(rec, ReadRecord<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr"), transport);
  if (!StoreRecord("OnSetSipSvrCfgCmd", "emMt_Cfg_SipSvr", rec)) return 1;
  if (m_ptPending->sipWaiting) m_ptPending->sipUserSet = true;  // the user's server stands
  NotifySubscribers(ev::Ev_MT_SetSipSvrCfg_Cmd, {&rec});
  CfgRegControl().OnSipRegParamChanged(1);
  return 1;
}

uint32_t CMtServiceCfgHandler::OnSetSipSvrManuCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* rec = ChangeBody<mt::TMtSipSvrAddr>(msg, "OnSetSipSvrManuCfgCmd", "emMt_Cfg_SipSvrManu");
  if (rec == nullptr) return 1;
  MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::OnSetSipSvrManuCfgCmd]...\n");
  if (!StoreRecord("OnSetSipSvrManuCfgCmd", "emMt_Cfg_SipSvrManu", *rec)) return 1;
  NotifySubscribers(ev::Ev_MT_SetSipSvrManuCfg_Cmd, {rec});
  // The manual server becomes the server in use, as given.
  if (StoreRecord("OnSetSipSvrManuCfgCmd", "emMt_Cfg_SipSvr", *rec) && m_ptPending->sipWaiting) {
    m_ptPending->sipUserSet = true;  // the user's server stands
  }
  CfgRegControl().OnSipRegParamChanged(1);
  return 1;
}

// A new transport re-registers an enabled SIP server in two steps: the
// server is stored disabled and registration control takes the registration
// down at once; kTimerSipConnReReg then stores it enabled again and the
// registration comes back with the new transport. The service's task goes
// on meanwhile; the enabled record waits in m_ptPending.
uint32_t CMtServiceCfgHandler::OnSetSipConnectionCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* in = ChangeBody<mt::TU32>(msg, "OnSetSipConnectionCfgCmd", "emMt_Cfg_SipConnection");
  if (in == nullptr) return 1;

  // A change during the wait ends the wait first: the server is up again
  // in the store before this change looks at it.
  bool restored = false;
  if (m_ptPending->sipWaiting) {
    StopServiceTimer(kTimerSipConnReReg);
    restored = m_ptPending->EndSipWait("OnSetSipConnectionCfgCmd");
  }

  // True when this change took the registration down (a new wait).
  const bool tookDown = [&] {
    const uint32_t oldValue = ReadRecord<mt::TU32>("emMt_Cfg_SipConnection").value();
    if (!StoreRecord("OnSetSipConnectionCfgCmd", "emMt_Cfg_SipConnection", *in)) return false;
    MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::OnSetSipConnectionCfgCmd] old=%d, new=%d",
                static_cast<int>(oldValue), static_cast<int>(in->value()));
    NotifySubscribers(ev::Ev_MT_SetSipConnectionCfg_Cmd, {in});

    mt::TMtSipSvrAddr svr = ReadRecord<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr");
    const bool reReg = svr.ip() != 0 || !svr.ipv6().empty();
    if (!reReg) {
      MT_LOG_INFO(kMdlMtConf, "[CMtServiceCfgHandler::OnSetSipConnectionCfgCmd] ip is empty.");
    }
    if (!reReg || oldValue == in->value() || !svr.is_enable()) return false;

    m_ptPending->sipSvr = svr;
    svr.set_is_enable(false);
    if (!StoreRecord("OnSetSipConnectionCfgCmd", "emMt_Cfg_SipSvr", svr)) return false;
    m_ptPending->sipWaiting = true;
    m_ptPending->sipUserSet = false;
    CfgRegControl().OnSipRegParamChanged(0);
    // Without the timer the wait would never end: the server goes back at once.
    if (!StartServiceTimer(kTimerSipConnReReg, kSipConnReRegMs)) {
      (void)m_ptPending->EndSipWait("OnSetSipConnectionCfgCmd");
      CfgRegControl().OnSipRegParamChanged(0);
    }
    return true;
  }();

  // The server put back above was taken down by the wait: bring it up.
  if (restored && !tookDown) CfgRegControl().OnSipRegParamChanged(0);
  return 1;
}

int CMtServiceCfgHandler::OnSipConnReRegTimer(CMessage* /*msg*/) {
  if (m_ptPending->EndSipWait("OnSipConnReRegTimer")) CfgRegControl().OnSipRegParamChanged(0);
  return 1;
}

bool CMtServiceCfgHandler::TPending::EndSipWait(const char* handler) {
  if (!sipWaiting) return false;
  sipWaiting = false;
  const bool userSet = sipUserSet;
  sipUserSet = false;
  // The kept (enabled) server goes back into the store unless a server was
  // stored meanwhile, by the user (whatever it holds) or by another writer
  // (it no longer equals the disabled copy): that one stands.
  mt::TMtSipSvrAddr disabled = sipSvr;
  disabled.set_is_enable(false);
  mt::TMtSipSvrAddr stored;
  if (userSet || mtDscGetData("emMt_Cfg_SipSvr", &stored) != 0 || !CfgRegSameRecord(stored, disabled)) {
    MT_LOG_INFO(kMdlMtService,
                "[CMtServiceCfgHandler::%s] the SIP server was changed during the re-registration, left as it is",
                handler);
    return false;
  }
  return StoreRecord(handler, "emMt_Cfg_SipSvr", sipSvr);
}

// ---------------------------------------------------------------- NAT

uint32_t CMtServiceCfgHandler::OnSetNATCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* rec = ChangeBody<mt::TMTNat>(msg, "OnSetNATCfgCmd", "emMt_Cfg_NAT");
  if (rec == nullptr) return 1;
  if (ReadFlag("emMt_Rt_IsOVRATerl") && rec->enable() && ReadFlag("emMt_Cfg_LoginPlatformSrv")) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceCfgHandler::OnSetNATCfgCmd] OVRA cannot open NAT when open platform");
    return 1;
  }
  const mt::TMTNat old = ReadRecord<mt::TMTNat>("emMt_Cfg_NAT");
  MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::OnSetNATCfgCmd] oldEnable=%d, oldNatip=%d, newEnable=%d, newNatip=%d",
              old.enable() ? 1 : 0, static_cast<int>(old.ip()), rec->enable() ? 1 : 0, static_cast<int>(rec->ip()));
  if (!StoreRecord("OnSetNATCfgCmd", "emMt_Cfg_NAT", *rec)) return 1;
  NotifySubscribers(ev::Ev_MT_SetNATCfg_Cmd, {rec});
  CMtMsg staticNet;
  staticNet.SetMsgId(ev::Ev_Mtpa_SetStaticNet_Cmd);
  PostMsgToPa(staticNet);
  // The IPv6 fields alone do not re-register.
  if (old.enable() != rec->enable() || (old.enable() && rec->enable() && old.ip() != rec->ip())) {
    MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::OnSetNATCfgCmd] OnUnRegAndReg");
    CfgRegControl().OnUnRegAndReg();
  }
  return 1;
}

// ---------------------------------------------------------------- terminal name

uint32_t CMtServiceCfgHandler::OnSetTerminalNameCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* in = ChangeBody<mt::TMtTerminalName>(msg, "OnSetTerminalNameCfgCmd", "emMt_Cfg_TerminalName");
  if (in == nullptr) return 1;
  MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::OnSetTerminalNameCfgCmd]new terminal alias=%s, e164=%s",
              in->alias().c_str(), in->e164().c_str());
  const bool platform = ReadFlag("emMt_Cfg_LoginPlatformSrv");
  const mt::TMtTerminalName old = ReadRecord<mt::TMtTerminalName>("emMt_Cfg_TerminalName");
  mt::TMtTerminalName rec = *in;
  bool same = false;
  if (platform) {
    // The platform owns the number.
    rec.set_e164(old.e164());
    same = true;
    MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::OnSetTerminalNameCfgCmd]old terminal alias=%s, e164=%s",
                old.alias().c_str(), old.e164().c_str());
  } else if (!in->e164().empty()) {
    same = in->e164() == old.e164();
  } else {
    same = in->alias() == old.alias() && old.e164().empty();
  }
  if (!StoreRecord("OnSetTerminalNameCfgCmd", "emMt_Cfg_TerminalName", rec)) return 1;
  NotifySubscribers(ev::Ev_MT_SetTerminalNameCfg_Cmd, {&rec});

  if (!ReadFlag("emMt_Rt_IsGkRigisted") && !ReadFlag("emMt_Rt_IsSipRigisted")) {
    MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::OnSetTerminalNameCfgCmd]not rigisted, return");
    return 1;
  }
  switch (ReadRecord<mt::TMTCallerProtocol>("emMt_Cfg_CallProtocol").protocol()) {
    case mt::emsip:
      if (!same && ReadRecord<mt::TMtSipSvrAddr>("emMt_Cfg_SipSvr").is_enable()) {
        CfgRegControl().OnSipRegParamChanged(1);
      }
      break;
    case mt::em323:
      // The alias is part of the H.323 registration: re-registered also
      // when the number stays.
      if (ReadRecord<mt::TMtCSUAddr>("emMt_Cfg_CSU").is_enable()) CfgRegControl().OnGkParamChange(1);
      break;
    default:
      break;
  }
  return 1;
}

// ---------------------------------------------------------------- network management

// The automatic and the manual NMS address: one change, the row picked by
// the command's name.
uint32_t CMtServiceCfgHandler::OnSetNMSCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  static constexpr TMtCfgSetRow kAuto = Untyped(ev::Ev_MT_BLL_SetNMSCfg_Cmd, "OnSetNMSCfgCmd", "emMt_Cfg_NMS",
                                                "mt.TMtNMSAddr", ev::Ev_MT_SetNMSCfg_Cmd);
  static constexpr TMtCfgSetRow kManu = Untyped(ev::Ev_MT_BLL_SetNmsManuCfg_Cmd, "OnSetNmsManuCfgCmd",
                                                "emMt_Cfg_NmsManu", "mt.TMtNMSAddr", ev::Ev_MT_SetNmsManuCfg_Cmd);
  const bool manu = msg != nullptr && msg->GetMsgId() == ev::Ev_MT_BLL_SetNmsManuCfg_Cmd;
  bool written = false;
  (void)ApplyChange(manu ? kManu : kAuto, msg, &written);
  if (written) {
    static_cast<CMtServiceLoginHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleLogin))
        ->OnLoginNMSCmd(msg, srcId, srcNode);
  }
  return 1;
}

uint32_t CMtServiceCfgHandler::OnSetNmsManuCfgCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  return OnSetNMSCfgCmd(msg, srcId, srcNode);
}

// ---------------------------------------------------------------- recording server

uint32_t CMtServiceCfgHandler::OnSetVRSCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* in = ChangeBody<mt::TMtVRSSvrCfg>(msg, "OnSetVRSCfgCmd", "emMt_Cfg_VRS");
  if (in == nullptr) return 1;
  MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::OnSetVRSCfgCmd]...\n");
  // The address is the one the platform reported; the rest as received.
  const mt::TMtVRSSvrCfg platform = ReadRecord<mt::TMtVRSSvrCfg>("emMt_Rt_VRS");
  mt::TMtVRSSvrCfg rec = *in;
  rec.set_ip(platform.ip());
  rec.set_domain(platform.domain());
  rec.set_port(platform.port());
  if (!StoreRecord("OnSetVRSCfgCmd", "emMt_Cfg_VRS", rec)) return 1;
  NotifySubscribers(ev::Ev_MT_SetVRSCfg_Cmd, {&rec});
  if (rec.is_enable()) {
    mt::TVrsLoginInfo login;
    login.set_username(rec.username());
    login.set_password(rec.password());
    NotifySubscribers(ev::Ev_MT_BLL_VrsLogin_Cmd, {&login});
    MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::OnSetVRSCfgCmd]send Ev_MT_BLL_VrsLogin_Cmd ...\n");
  } else {
    NotifySubscribers(ev::Ev_MT_BLL_VrsLogout_Cmd, {});
    MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::OnSetVRSCfgCmd]send Ev_MT_BLL_VrsLogout_Cmd ...\n");
  }
  return 1;
}
