// Registration control: the object, its message map, the small relays and the
// entry points other modules call; the RTC registration; the results, the
// retries of an unreachable registrar and the address-server fall-back.

#include "conf/mtreg.h"
#include "conf/mtreg_records.h"

#include <string>

#include "enum.pb.h"
#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicehandlermgr.h"
#include "mtservicelog.h"
#include "mtutils/mtutils.h"
#include "modules/mtserviceagenthandler.h"
#include "modules/mtserviceloginhandler.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structnet.pb.h"

// ---- route tables

const TMtMsgRoute<CMtReg> CMtReg::kRoutes[] = {
    {ev::Ev_Mtpa_GetGkRegMtList_Rsp, &CMtReg::OnGetGkRegMtList_Rsp},
    {ev::Ev_MT_BLL_Conf_GetGkRegMtList_Cmd, &CMtReg::OnGetGKRegMtList_Cmd},
    {ev::Ev_Mtpa_RegResult_Ntf, &CMtReg::OnRegistResult},
    {ev::Ev_Mtpa_UnRegResult_Ntf, &CMtReg::OnUnRegistResult},
    {ev::Ev_MT_BLL_Conf_RegResult_Req, &CMtReg::OnRegResult_Req},
    {ev::Ev_Mtpa_AuthResult_Ntf, &CMtReg::OnAuthResult},
    {ev::Ev_MT_BLL_Conf_UseGKUSB_Cmd, &CMtReg::OnUseGKUSB_Cmd},
    {ev::Ev_MT_BLL_SetDeviceMac_Cmd, &CMtReg::OnSetDeviceMac_Cmd},
    {ev::Ev_Mtpa_KeepaliveRegResult_Ntf, &CMtReg::OnKeepaliveRegResult_Ntf},
    {ev::Ev_MT_BLL_Conf_LoginCsv_Cmd, &CMtReg::OnLoginCsv_Cmd},
    {ev::Ev_MT_BLL_Conf_LogoutCsv_Cmd, &CMtReg::OnLogoutCsv_Cmd},
    {ev::Ev_MtIsv_LoginRst_Ntf, &CMtReg::OnLoginRstNtf},
    {ev::Ev_MT_ChangeGk_Ntf, &CMtReg::OnChangeGk_Ntf},
};

const TMtTimerRoute<CMtReg> CMtReg::kTimers[] = {
    {kGkUnreachableTimer, &CMtReg::OnGKUnReachbleInd},
    {kSipUnreachableTimer, &CMtReg::OnSipUnReachbleInd},
    {kRtcUnreachableTimer, &CMtReg::OnRtcUnReachbleInd},
};

struct CMtReg::TProtoRow {
  uint32_t protocol;
  uint32_t CMtReg::*registered;
  uint32_t CMtReg::*failReason;
  uint32_t unreachableReason;
  uint32_t CMtReg::*unreachableNum;
  uint32_t timer;
  const char* dsKey;        // the registered flag in the data store
  const char* settingsKey;  // the server settings
  const char* failLog;      // "%s": the reason's enumeration name
  const char* unRegSucLog;  // an unregistration result that succeeded
  const char* unRegFailLog; // and one that failed
  mt::TMtRegistReq TRecords::*request;  // the request last sent
};

const CMtReg::TProtoRow CMtReg::kProtoRows[3] = {
    {mt::em323, &CMtReg::m_bGKRegisted, &CMtReg::m_emGkFailReason, mt::emGKUnReachable,
     &CMtReg::m_dwGkUnreachableNum, kGkUnreachableTimer, "emMt_Rt_IsGkRigisted", "emMt_Cfg_CSU",
     "[CMtReg::OnRegistResult] gk reg falied failedreason=%s", "[CMtReg::OnUnGKRegistResult] unreg suc",
     "[CMtReg::OnUnGKRegistResult] unreg failed", &TRecords::m_tGkRegParam},
    {mt::emsip, &CMtReg::m_bSipRegisted, &CMtReg::m_emSipFailReason, mt::emSipRegistrarUnReachable,
     &CMtReg::m_dwSipUnreachableNum, kSipUnreachableTimer, "emMt_Rt_IsSipRigisted", "emMt_Cfg_SipSvr",
     "[CMtReg::OnRegistResult] sip reg falied failedreason=%s", "[CMtReg::OnUnSipRegistResult] unreg suc",
     "[CMtReg::OnUSipRegistResult] unreg failed", &TRecords::m_tSipRegParam},
    {mt::emrtc, &CMtReg::m_bRtcRegisted, &CMtReg::m_emRtcFailReason, mt::emRtcRegistrarUnReachable,
     &CMtReg::m_dwRtcUnreachableNum, kRtcUnreachableTimer, "emMt_Rt_IsRtcRigisted", "emMt_Cfg_RtcSvr",
     "[CMtReg::OnRegistResult] rtc reg falied failedreason=%s ", "[CMtReg::OnUnRtcRegistResult] unreg suc",
     "[CMtReg::OnUnRtcRegistResult] unreg failed", &TRecords::m_tRtcRegParam},
};

namespace mtreg_detail {

CMtReg* g_pcMtReg = nullptr;

// Reads the local address in use, which the desktop writes once it knows it:
// until then the record stays empty (no address), without a log line.
void ReadNetUsedInfo(mt::TNetUsedInfo& net) {
  if (mtDscGetData("emMt_Rt_NetUsedInfo", &net) != 0) net.Clear();
}

// Reads a key; false (logged) when the store cannot give it.
bool ReadKey(const char* key, google::protobuf::MessageLite& record) {
  if (mtDscGetData(key, &record) == 0) return true;
  MT_LOG_ERROR(kMdlMtConf, "[CMtReg] read %s failed", key);
  return false;
}

bool ReadOptionalKey(const char* key, google::protobuf::MessageLite& record) {
  return mtDscGetData(key, &record) == 0;
}

void PlatformUser(const mt::TMtTerminalName& name, mt::TMtAlias& user, std::string& password) {
  mt::TMTUserInfoFromAps aps;
  (void)ReadKey("emMt_Rt_UserInfoFromAps", aps);
  if (aps.regmode() == 2) {
    user.Clear();
    user.set_type(mt::emAlias);
    user.set_alias(aps.niid());
  } else {
    CMtReg::GetAliasFromName(name, user);
  }
  mt::TMtApsLoginParam login;
  (void)ReadKey("emMt_Cfg_ApsLoginParam", login);
  password = login.password();
}

void AddNameAliases(mt::TMtRegistReq& req, const mt::TMtTerminalName& name, bool e164First) {
  auto add = [&req](mt::EmMtAliasType type, const std::string& text) {
    if (text.empty()) return;
    mt::TMtAlias* a = req.mutable_alias()->add_alias();
    a->set_type(type);
    a->set_alias(text);
  };
  if (e164First) {
    add(mt::emE164, name.e164());
    add(mt::emAlias, name.alias());
  } else {
    add(mt::emAlias, name.alias());
    add(mt::emE164, name.e164());
  }
}

bool ReadBool(const char* key) {
  mt::TBOOL32 value;
  return ReadKey(key, value) && value.value();
}

void WriteBool(const char* key, bool value) {
  mt::TBOOL32 rec;
  rec.set_value(value);
  if (mtDscSetData(key, &rec) != 0) MT_LOG_ERROR(kMdlMtConf, "[CMtReg] write %s failed", key);
}

// A message whose expected body is missing or of another type: taken, logged,
// nothing else happens.
uint32_t DropBadBody(const char* where, const CMtMsg& msg, uint32_t index) {
  MT_LOG_WARN(kMdlMtConf, "[%s] body %u of %s missing or of type \"%s\", dropped", where, index,
              msg.GetMsgId().c_str(), std::string(msg.GetBodyTypeName(index)).c_str());
  return 1;
}

// EmServerType of a protocol's registrar.
uint32_t ServerType(uint32_t protocol) {
  switch (protocol) {
    case mt::em323: {
      // Not written until the stack runs (as in RegGK); unreadable counts as
      // the other stack, without a log line.
      mt::TBOOL32 stand;
      return ReadOptionalKey("emMt_Rt_IsH323StackStand", stand) && stand.value() ? mt::emStdH323 : mt::emNonH323;
    }
    case mt::emsip:
      return mt::emSIP;
    default:
      return mt::emWebRtc;
  }
}

std::string ReasonName(uint32_t reason) {
  if (mt::EmRegFailedReason_IsValid(static_cast<int>(reason))) {
    return mt::EmRegFailedReason_Name(static_cast<mt::EmRegFailedReason>(reason));
  }
  return std::to_string(reason);
}

CMtServiceLoginHandler* LoginModule() {
  return static_cast<CMtServiceLoginHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleLogin));
}

CMtServiceAgentHandler* AgentModule() {
  return static_cast<CMtServiceAgentHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleAgent));
}

}  // namespace mtreg_detail

// ---- free posting operations

void PostRegResultNtf(uint32_t protocol, bool success, uint32_t reason) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_Conf_RegResult_Ntf);
  mt::TU32 pro;
  pro.set_value(protocol);
  mt::TBOOL32 ok;
  ok.set_value(success);
  mt::TU32 why;
  why.set_value(reason);
  msg.AddBody(pro);
  msg.AddBody(ok);
  msg.AddBody(why);
  (void)PostMsgToDispatch(msg, emRouteNotify, 0);
}

void PostSvrStateNtf(const mt::TU32& svrType, const mt::TU32& svrState) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_Svr_State_Ntf);
  msg.AddBody(svrType);
  msg.AddBody(svrState);
  (void)PostMsgToDispatch(msg, emRouteNotify, 0);
}

void PostSvrStateNtf(uint32_t svrType, uint32_t svrState) {
  mt::TU32 type;
  type.set_value(svrType);
  mt::TU32 state;
  state.set_value(svrState);
  PostSvrStateNtf(type, state);
}

void ForwardRegResultNtf(CMtMsg& msg) {
  msg.SetMsgId(ev::Ev_MT_BLL_Conf_RegResult_Ntf);
  (void)PostMsgToDispatch(msg, emRouteNotify, 0);
}

// ---- object

CMtReg::CMtReg(CAbstractIns* ins) : CMtServiceAbstractHandler(ins), m_ptRec(std::make_unique<TRecords>()) {}

CMtReg::~CMtReg() { ExitRoutes(); }

CMtReg* CMtReg::GetInstance(CAbstractIns* ins) {
  if (mtreg_detail::g_pcMtReg == nullptr) mtreg_detail::g_pcMtReg = new CMtReg(ins);
  return mtreg_detail::g_pcMtReg;
}

void CMtReg::DestroyInstance() {
  delete mtreg_detail::g_pcMtReg;
  mtreg_detail::g_pcMtReg = nullptr;
}

uint32_t CMtReg::Create() {
  BuildMsgMap();
  return 1;
}

void CMtReg::BuildMsgMap() {
  (void)RegRoutes(kRoutes, kTimers);
  if (SubscribeMsgMap(*this) != 1) MT_LOG_ERROR(kMdlMtConf, "[CMtReg::BuildMsgMap] subscribe failed");
}

const CMtReg::TProtoRow* CMtReg::FindProtoRow(uint32_t protocol) {
  for (const TProtoRow& row : kProtoRows) {
    if (row.protocol == protocol) return &row;
  }
  return nullptr;
}

mt::TMtRegistReq CMtReg::GetRegistReq(uint32_t protocol) const {
  if (protocol == mt::em323) return m_ptRec->m_tGkRegParam;
  if (protocol == mt::emsip) return m_ptRec->m_tSipRegParam;
  return m_ptRec->m_tRtcRegParam;
}

uint32_t CMtReg::IsRegisted(uint32_t protocol) const {
  const TProtoRow* row = FindProtoRow(protocol);
  return row == nullptr ? 0 : this->*(row->registered);
}

uint32_t CMtReg::GetFailReason(uint32_t protocol) const {
  const TProtoRow* row = FindProtoRow(protocol);
  return row == nullptr ? 0 : this->*(row->failReason);
}

uint32_t CMtReg::GetUnreachableNum(uint32_t protocol) const {
  const TProtoRow* row = FindProtoRow(protocol);
  return row == nullptr ? 0 : this->*(row->unreachableNum);
}

const mt::TNetUsedInfo& CMtReg::GetNetUsedInfo() const { return m_ptRec->m_tNetUsedInfo; }

void CMtReg::SetNetUsedInfo(const mt::TNetUsedInfo& info) { m_ptRec->m_tNetUsedInfo = info; }

void CMtReg::OnNatCfgChanged() {
  if (m_bGKRegisted != 0) {
    UnRegGK();
    OnGkParamChange(0);
  }
  if (m_bSipRegisted != 0) {
    UnRegSipReg();
    OnSipRegParamChanged(0);
  }
  OnRtcRegParamChange(0);
}

// ---- message map: relays and small handlers

uint32_t CMtReg::OnGetGkRegMtList_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  RelayAs(*msg, ev::Ev_MT_BLL_Conf_GetGkRegMtList_Ntf);
  return 1;
}

uint32_t CMtReg::OnGetGKRegMtList_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  RelayToPa(*msg, ev::Ev_Mtpa_GetGkRegMtList_Req);
  return 1;
}

uint32_t CMtReg::OnLoginCsv_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  RelayAs(*msg, ev::Ev_MtIsv_Login_Cmd);
  return 1;
}

uint32_t CMtReg::OnLogoutCsv_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  RelayAs(*msg, ev::Ev_MtIsv_Logout_Cmd);
  return 1;
}

uint32_t CMtReg::OnLoginRstNtf(CMtMsg*, uint32_t, uint32_t) { return 1; }

uint32_t CMtReg::OnRegResult_Req(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* pro = msg->GetBody<mt::TU32>(0);
  if (pro == nullptr) return mtreg_detail::DropBadBody("CMtReg::OnRegResult_Req", *msg, 0);
  if (FindProtoRow(pro->value()) == nullptr) {
    MT_LOG_INFO(kMdlMtConf, "[CMtReg::OnRegResult_Req] pro=%u not answered", pro->value());
    return 1;
  }
  mt::TBOOL32 reg;
  reg.set_value(IsRegisted(pro->value()) != 0);
  AnswerRequest(*msg, ev::Ev_MT_BLL_Conf_RegResult_Rsp, {pro, &reg});
  MT_LOG_INFO(kMdlMtConf, "[CMtReg::OnRegResult_Req] pro=%u, bReg=%d", pro->value(), reg.value() ? 1 : 0);
  return 1;
}

uint32_t CMtReg::OnAuthResult(CMtMsg* msg, uint32_t, uint32_t) {
  if (mtreg_detail::ReadBool("emMt_Cfg_LoginPlatformSrv")) {
    MT_LOG_INFO(kMdlMtConf, "[CMtReg::OnAuthResult] login through the platform, not forwarded");
    return 1;
  }
  const auto* ok = msg->GetBody<mt::TBOOL32>(0);
  if (ok == nullptr) return mtreg_detail::DropBadBody("CMtReg::OnAuthResult", *msg, 0);
  mt::TBOOL32 shown = *ok;
  if (m_bUseGkUsb != 0) shown.set_value(true);
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_BLL_Conf_AuthResult_Ntf);
  ntf.AddBody(shown);
  (void)PostTo(ntf, emRouteNotify);
  MT_LOG_INFO(kMdlMtConf, "[CMtReg::OnAuthResult] bAuth=%d, m_bUseGkUsb=%u", ok->value() ? 1 : 0, m_bUseGkUsb);
  return 1;
}

uint32_t CMtReg::OnUseGKUSB_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* use = msg->GetBody<mt::TBOOL32>(0);
  if (use == nullptr) return mtreg_detail::DropBadBody("CMtReg::OnUseGKUSB_Cmd", *msg, 0);
  m_bUseGkUsb = use->value() ? 1 : 0;
  if (m_ptRec->m_tCsuAddr.is_enable()) {
    RegGK();
    MT_LOG_INFO(kMdlMtConf, "[CMtReg::OnUseGKUSB_Cmd] regGk m_bUseGkUsb=%u ", m_bUseGkUsb);
  }
  return 1;
}

uint32_t CMtReg::OnSetDeviceMac_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* mac = msg->GetBody<mt::TString>(0);
  if (mac == nullptr) return mtreg_detail::DropBadBody("CMtReg::OnSetDeviceMac_Cmd", *msg, 0);
  if (mtDscSetData("emMt_Rt_DeviceMacInfo", mac) != 0) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtReg::OnSetDeviceMac_Cmd] write emMt_Rt_DeviceMacInfo failed");
  }
  return 1;
}

uint32_t CMtReg::OnChangeGk_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* pro = msg->GetBody<mt::TU32>(0);
  if (pro == nullptr) return mtreg_detail::DropBadBody("CMtReg::OnChangeGk_Ntf", *msg, 0);
  MT_LOG_INFO(kMdlMtConf, "[CMtReg::OnChangeGk_Ntf] emPro=%d ", static_cast<int>(pro->value()));
  switch (pro->value()) {
    case mt::emrtc:
      OnRtcRegParamChange(0);
      break;
    case mt::emsip:
      OnSipRegParamChanged(0);
      break;
    case mt::em323:
      OnGkParamChange(0);
      break;
    default:
      break;
  }
  return 1;
}

// ---- RTC registration

void CMtReg::GetAliasFromName(const mt::TMtTerminalName& name, mt::TMtAlias& out) {
  out.Clear();
  if (!name.e164().empty()) {
    out.set_type(mt::emE164);
    out.set_alias(name.e164());
  } else {
    out.set_type(mt::emAlias);
    out.set_alias(name.alias());
  }
}

void CMtReg::RtcSvrToNetAddr(mt::TNetAddr& out, const mt::TMtRtcSvrAddr& svr, uint32_t bIpv4) {
  if (bIpv4 != 0) {
    out.set_ip_type(mt::emIpV4);
    out.set_ip(svr.ip());
  } else {
    out.set_ip_type(mt::emIpV6);
    out.set_ip_v6(svr.ipv6());
  }
}

void CMtReg::NatToLocalAddr(mt::TNetAddr& out, const mt::TMTNat& nat, uint32_t bIpv4) {
  if (bIpv4 != 0) {
    out.set_ip(nat.ip());
    out.set_ip_type(mt::emIpV4);
  } else {
    out.set_ip_v6(nat.ipv6());
    out.set_ip_type(mt::emIpV6);
    out.set_scopid(nat.scopid());
  }
}

void CMtReg::NetInfoToLocalAddr(mt::TNetAddr& out, const mt::TNetUsedInfo& info, uint32_t bIpv4) {
  if (bIpv4 != 0) {
    out.set_ip(info.ip());
    out.set_ip_type(mt::emIpV4);
  } else {
    out.set_ip_v6(info.ipv6());
    out.set_ip_type(mt::emIpV6);
    out.set_scopid(info.scopid());
  }
}

void CMtReg::OnRtcRegParamChange(uint32_t bUIReg) {
  MT_LOG_INFO(kMdlMtConf, "[CMtReg::OnRtcRegParamChange] judge rtc param change ");
  m_bUIReg = bUIReg;

  mt::TNetUsedInfo net;
  mtreg_detail::ReadNetUsedInfo(net);
  mt::TMtTerminalName name;
  (void)mtreg_detail::ReadKey("emMt_Cfg_TerminalName", name);
  mt::TMtRtcSvrAddr svr;
  if (!mtreg_detail::ReadKey("emMt_Cfg_RtcSvr", svr)) {
    // Without the settings nothing can be decided; the registration stays.
    MT_LOG_ERROR(kMdlMtConf, "[CMtReg::OnRtcRegParamChange] no rtc settings, registration left alone");
    return;
  }
  if (g_bApsExit != 0 && !svr.is_enable()) return;

  mt::TMtAlias user;
  std::string password;
  if (mtreg_detail::ReadBool("emMt_Cfg_LoginPlatformSrv")) {
    mtreg_detail::PlatformUser(name, user, password);
  } else {
    if (!svr.number().empty()) name.set_e164(svr.number());
    GetAliasFromName(name, user);
    password = svr.password();
  }

  TRecords& rec = *m_ptRec;
  const bool bIpChanged = svr.ip() != rec.m_tRtcSvrAddr.ip();
  const bool bSvrChanged = bIpChanged || svr.port() != rec.m_tRtcSvrAddr.port();
  const bool bUserSame = user.alias() == rec.m_tRtcUserName.alias();
  const bool bAliasChanged = mtreg_detail::NameChanged(name, rec.m_tRtcTerName);
  const bool bLocalIpChanged = net.ip() != rec.m_tNetUsedInfo.ip();

  rec.m_tRtcSvrAddr = svr;
  rec.m_strRtcPassword = password;
  rec.m_tRtcUserName = user;
  rec.m_tRtcTerName = name;
  rec.m_tNetUsedInfo = net;

  MT_LOG_INFO(kMdlMtConf,
              "[CMtReg::OnRtcRegParamChange] bEnable=%d, bRegisted=%d, bRtcipCHanged=%d, bAliasChanged=%d, "
              "bLocalIpChanged=%d ",
              rec.m_tRtcSvrAddr.is_enable() ? 1 : 0, static_cast<int>(m_bRtcRegisted), bIpChanged ? 1 : 0,
              bAliasChanged ? 1 : 0, bLocalIpChanged ? 1 : 0);

  if (!rec.m_tRtcSvrAddr.is_enable()) {
    UnRegRtc();
  } else if (m_bRtcRegisted == 0) {
    RegRtc();
  } else if (!bUserSame || bSvrChanged) {
    UnRegRtc();
    RegRtc();
  } else if (bAliasChanged || bLocalIpChanged) {
    RegRtc();
  } else {
    mtreg_detail::WriteBool("emMt_Rt_IsRtcRigisted", m_bRtcRegisted != 0);
    MT_LOG_INFO(kMdlMtConf, "[CMtReg::OnRtcRegParamChange] no change, so not reg ");
  }
}

void CMtReg::RegRtc() {
  mt::TMTNat nat;
  (void)mtreg_detail::ReadKey("emMt_Cfg_NAT", nat);

  TRecords& rec = *m_ptRec;
  const mt::TNetUsedInfo& net = rec.m_tNetUsedInfo;
  const mt::TMtRegistReq old = rec.m_tRtcRegParam;
  mt::TMtRegistReq& req = rec.m_tRtcRegParam;
  req.Clear();

  req.set_time_live(rec.m_tRtcSvrAddr.timetolive() != 0 ? rec.m_tRtcSvrAddr.timetolive() : kRtcDefaultTimeLive);

  mtreg_detail::AddNameAliases(req, rec.m_tRtcTerName, false);

  const uint32_t bIpv4 = rec.m_tRtcSvrAddr.has_ip() && rec.m_tRtcSvrAddr.ip() != 0 ? 1 : 0;
  mt::TNetAddr* svrAddr = req.mutable_rtc_addr();
  RtcSvrToNetAddr(*svrAddr, rec.m_tRtcSvrAddr, bIpv4);
  svrAddr->set_port(rec.m_tRtcSvrAddr.port() != 0 ? rec.m_tRtcSvrAddr.port() : kRtcDefaultPort);

  mt::TNetAddr* local = req.mutable_local_addr();
  if (nat.enable()) {
    NatToLocalAddr(*local, nat, bIpv4);
  } else {
    NetInfoToLocalAddr(*local, net, bIpv4);
  }
  local->set_port(kRtcLocalPort);

  if (!rec.m_strRtcPassword.empty() && !rec.m_tRtcUserName.alias().empty()) {
    *req.mutable_username() = rec.m_tRtcUserName;
    req.set_password(rec.m_strRtcPassword);
  }

  SendRegistReq(mt::emrtc, old);
  MT_LOG_INFO(kMdlMtConf, "[CMtReg::RegRtc] req: %s", DescribeRecord(req, {.single_line = true}).c_str());
}

void CMtReg::UnRegRtc() { UnRegister(mt::emrtc, "[CMtReg::UnRegRtc] unreg rtc "); }

// ---- the posts every registration ends with

void CMtReg::ReEvaluate(bool enabled, uint32_t registered, bool same, bool changed, void (CMtReg::*reg)(),
                        void (CMtReg::*unreg)(), const char* noChange) {
  if (!enabled) {
    (this->*unreg)();
  } else if (registered == 0) {
    (this->*reg)();
  } else if (same) {
    if (changed) {
      (this->*reg)();
    } else {
      MT_LOG_INFO(kMdlMtConf, "%s", noChange);
    }
  } else {
    (this->*unreg)();
    (this->*reg)();
  }
}

void CMtReg::SendRegistReq(uint32_t protocol, const mt::TMtRegistReq& old) {
  const TProtoRow* row = FindProtoRow(protocol);
  const mt::TMtRegistReq& req = (*m_ptRec).*(row->request);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_Mtpa_RegistReq_Cmd);
  mt::TU32 pro;
  pro.set_value(protocol);
  mt::TBOOL32 byUser;
  byUser.set_value(m_bUIReg != 0);
  msg.AddBody(pro);
  msg.AddBody(req);
  msg.AddBody(byUser);
  PostMsgToPa(msg);

  this->*(row->registered) = 0;
  mtreg_detail::WriteBool(row->dsKey, false);
  KillTimer(row->timer);
  if (req.SerializeAsString() != old.SerializeAsString()) this->*(row->unreachableNum) = 0;
}

void CMtReg::UnRegister(uint32_t protocol, const char* log) {
  const TProtoRow* row = FindProtoRow(protocol);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_Mtpa_UnRegistReq_Cmd);
  mt::TU32 pro;
  pro.set_value(protocol);
  msg.AddBody(pro);
  PostMsgToPa(msg);

  this->*(row->registered) = 0;
  this->*(row->failReason) = 0;
  MT_LOG_INFO(kMdlMtConf, "%s", log);
  mtreg_detail::WriteBool(row->dsKey, false);
  KillTimer(row->timer);
  this->*(row->unreachableNum) = 0;
}

// ---- results and recovery

uint32_t CMtReg::OnRegistResult(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* proBody = msg->GetBody<mt::TU32>(0);
  if (proBody == nullptr) return mtreg_detail::DropBadBody("CMtReg::OnRegistResult", *msg, 0);
  const auto* regBody = msg->GetBody<mt::TBOOL32>(1);
  if (regBody == nullptr) return mtreg_detail::DropBadBody("CMtReg::OnRegistResult", *msg, 1);
  const uint32_t protocol = proBody->value();
  const bool bReg = regBody->value();

  MT_LOG_INFO(kMdlMtConf,
              "[CMtReg::OnRegistResult] pro=%d, bReg=%d, m_bGKRegisted=%d, m_bSipRegisted=%d, m_bRtcRegisted=%d, "
              "m_bUIReg=%d,gkfailnum=%d,sip=%d, rtc=%d,g_bApsExit=%d",
              static_cast<int>(protocol), bReg ? 1 : 0, static_cast<int>(m_bGKRegisted),
              static_cast<int>(m_bSipRegisted), static_cast<int>(m_bRtcRegisted), static_cast<int>(m_bUIReg),
              static_cast<int>(m_dwGkUnreachableNum), static_cast<int>(m_dwSipUnreachableNum),
              static_cast<int>(m_dwRtcUnreachableNum), static_cast<int>(g_bApsExit));

  const TProtoRow* row = FindProtoRow(protocol);
  if (row == nullptr) return 1;

  uint32_t& registered = this->*(row->registered);
  uint32_t& failReason = this->*(row->failReason);
  uint32_t& unreachableNum = this->*(row->unreachableNum);

  if (bReg) {
    failReason = 0;
    unreachableNum = 0;
  }
  // Read before the message is renamed for the desktop side.
  const auto* reasonBody = msg->GetBody<mt::TU32>(2);
  const bool bHasReason = reasonBody != nullptr;
  const uint32_t reason = bHasReason ? reasonBody->value() : 0;

  bool bShown = false;
  if (m_bUIReg != 0 || registered != (bReg ? 1u : 0u)) {
    ForwardRegResultNtf(*msg);
    m_bUIReg = 0;
    bShown = true;
  }
  registered = bReg ? 1 : 0;
  mtreg_detail::WriteBool(row->dsKey, bReg);

  if (!bReg) {
    if (!bHasReason) return mtreg_detail::DropBadBody("CMtReg::OnRegistResult", *msg, 2);
    MT_LOG_INFO(kMdlMtConf, row->failLog, mtreg_detail::ReasonName(reason).c_str());
    if (reason != failReason && !bShown) ForwardRegResultNtf(*msg);
    failReason = reason;
    if (reason == row->unreachableReason) {
      if (!mtreg_detail::ReadBool("emMt_Cfg_LoginPlatformSrv")) {
        MT_LOG_INFO(kMdlMtConf, "[CMtReg::OnRegistResult] emMt_Cfg_LoginPlatformSrv: tbParam = %d", 0);
        unreachableNum = 0;
      }
      MT_LOG_INFO(kMdlMtConf, "[CMtReg::OnRegistResult] UnreachableRegNum=%d", static_cast<int>(unreachableNum));
      SetTimer(row->timer, kUnreachableRetryMs);
    } else {
      unreachableNum = 0;
    }
  }

  AfterRegistResult(protocol);
  return 1;
}

void CMtReg::AfterRegistResult(uint32_t protocol) {
  const TProtoRow* row = FindProtoRow(protocol);
  const uint32_t registered = this->*(row->registered);

  // The server settings of the three protocols (a record that cannot be
  // read stays empty).
  mt::TMtSipSvrAddr sip;
  (void)mtreg_detail::ReadKey("emMt_Cfg_SipSvr", sip);
  mt::TMtCSUAddr csu;
  (void)mtreg_detail::ReadKey("emMt_Cfg_CSU", csu);
  mt::TMtRtcSvrAddr rtc;
  (void)mtreg_detail::ReadKey("emMt_Cfg_RtcSvr", rtc);
  const uint32_t settingsIp = protocol == mt::em323 ? csu.ip() : protocol == mt::emsip ? sip.ip() : rtc.ip();

  // Server state for the desktop side.
  mt::TServerInfos infos;
  mt::TServerInfo* info = infos.add_svr_infos();
  const uint32_t svrType = mtreg_detail::ServerType(protocol);
  info->set_svr_type(static_cast<mt::EmServerType>(svrType));
  info->set_svr_ip(mtIpToText(settingsIp));
  info->set_is_svr_con(registered == 1);
  PostSvrStateNtf(svrType, registered == 1 ? mt::emLogin_Succ : mt::emLogin_Err);

  // The NMS agent hears of it once the retries of an unreachable registrar
  // are over.
  const bool bRetrying = (m_emSipFailReason == mt::emSipRegistrarUnReachable && m_dwSipUnreachableNum < 2) ||
                         (m_emGkFailReason == mt::emGKUnReachable && m_dwGkUnreachableNum < 2) ||
                         (m_emRtcFailReason == mt::emRtcRegistrarUnReachable && m_dwRtcUnreachableNum < 2);
  CMtServiceAgentHandler* agent = mtreg_detail::AgentModule();
  if (!bRetrying) {
    if (agent != nullptr) {
      (void)agent->OnReportConSrvsCmd(infos);
    } else {
      MT_LOG_ERROR(kMdlMtConf, "[CMtReg::OnRegistResult] no agent module, servers not reported");
    }
  }

  // Fall-back to another address server when no registration can succeed.
  mt::TU32 support;
  (void)mtreg_detail::ReadKey("emMt_Rt_SupportConfProtocol", support);
  const uint32_t dwSupportProtocol = support.value();
  MT_LOG_INFO(kMdlMtConf, "[CMtReg::OnRegistResult] dwSupportProtocol: %d ", static_cast<int>(dwSupportProtocol));

  bool bUsable = false;
  if (m_bSipRegisted != 0) {
    bUsable = true;
  } else {
    bUsable = m_bGKRegisted != 0 || m_bRtcRegisted != 0;
    if (sip.is_enable() && (dwSupportProtocol & 2) != 0) bUsable = m_dwSipUnreachableNum < 2;
  }
  if (csu.is_enable() && (dwSupportProtocol & 4) != 0) {
    bUsable = m_bGKRegisted != 0 || bUsable || m_dwGkUnreachableNum < 2;
  }
  if (rtc.is_enable() && (dwSupportProtocol & 1) != 0) {
    bUsable = m_bRtcRegisted != 0 || bUsable || m_dwRtcUnreachableNum < 2;
  }
  if (!bUsable && g_bApsExit == 0) {
    MT_LOG_INFO(kMdlMtConf, "[CMtReg::OnRegistResult] LoginApsWhenRegUnreachable...!\n");
    m_dwGkUnreachableNum = 0;
    m_dwSipUnreachableNum = 0;
    m_dwRtcUnreachableNum = 0;
    if (CMtServiceLoginHandler* login = mtreg_detail::LoginModule()) {
      (void)login->LoginApsWhenRegUnreachable(0);
    } else {
      MT_LOG_ERROR(kMdlMtConf, "[CMtReg::OnRegistResult] no login module, no fall-back");
    }
  }

  mt::TNetUsedInfo net;
  mtreg_detail::ReadNetUsedInfo(net);
  if (agent != nullptr) (void)agent->OnNetInfoCmd(net);
}

uint32_t CMtReg::OnUnRegistResult(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* pro = msg->GetBody<mt::TU32>(0);
  if (pro == nullptr) return mtreg_detail::DropBadBody("CMtReg::OnUnRegistResult", *msg, 0);
  const uint32_t protocol = pro->value();
  const TProtoRow* row = FindProtoRow(protocol);
  if (row == nullptr) return 1;
  const auto* ok = msg->GetBody<mt::TBOOL32>(1);
  if (ok == nullptr) return mtreg_detail::DropBadBody("CMtReg::OnUnRegistResult", *msg, 1);
  MT_LOG_INFO(kMdlMtConf, "%s", ok->value() ? row->unRegSucLog : row->unRegFailLog);
  // A failed unregistration counts as done: the protocol is unregistered.
  this->*(row->registered) = 0;
  PostRegResultNtf(protocol, false, mt::emUnRegSuc);
  mtreg_detail::WriteBool(row->dsKey, false);
  PostSvrStateNtf(mtreg_detail::ServerType(protocol), mt::emLogin_Err);
  return 1;
}

uint32_t CMtReg::OnKeepaliveRegResult_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  ForwardRegResultNtf(*msg);
  if (CMtServiceLoginHandler* login = mtreg_detail::LoginModule()) {
    (void)login->LoginApsWhenRegUnreachable(0);
  } else {
    MT_LOG_ERROR(kMdlMtConf, "[CMtReg::OnKeepaliveRegResult_Ntf] no login module, no fall-back");
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtReg::OnKeepaliveRegResult_Ntf] LoginApsWhenRegUnreachable...!\n");
  return 1;
}

void CMtReg::RetryUnreachable(uint32_t protocol) {
  const TProtoRow* row = FindProtoRow(protocol);
  KillTimer(row->timer);
  bool bEnable = false;
  if (protocol == mt::em323) {
    mt::TMtCSUAddr csu;
    bEnable = mtreg_detail::ReadKey(row->settingsKey, csu) && csu.is_enable();
  } else {
    mt::TMtSipSvrAddr sip;
    bEnable = mtreg_detail::ReadKey(row->settingsKey, sip) && sip.is_enable();
  }
  if (!bEnable) return;
  ++(this->*(row->unreachableNum));
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_Mtpa_RegistReq_Cmd);
  mt::TU32 pro;
  pro.set_value(protocol);
  msg.AddBody(pro);
  msg.AddBody(protocol == mt::em323 ? m_ptRec->m_tGkRegParam : m_ptRec->m_tSipRegParam);
  PostMsgToPa(msg);
  if (protocol == mt::em323) {
    MT_LOG_INFO(kMdlMtConf, "[CMtReg::OnGKUnReachbleInd] retry gk reg, num=%u", m_dwGkUnreachableNum);
  } else {
    MT_LOG_INFO(kMdlMtConf, "[CMtReg::OnSipUnReachbleInd] retry sip reg, num=%u", m_dwSipUnreachableNum);
  }
}

int CMtReg::OnGKUnReachbleInd(CMessage*) {
  RetryUnreachable(mt::em323);
  return 1;
}

int CMtReg::OnSipUnReachbleInd(CMessage*) {
  RetryUnreachable(mt::emsip);
  return 1;
}

int CMtReg::OnRtcUnReachbleInd(CMessage*) {
  KillTimer(kRtcUnreachableTimer);
  mt::TMtRtcSvrAddr svr;
  if (!mtreg_detail::ReadKey("emMt_Cfg_RtcSvr", svr) || !svr.is_enable()) return 1;
  ++m_dwRtcUnreachableNum;

  mt::TNetAddr* addr = m_ptRec->m_tRtcRegParam.mutable_rtc_addr();
  bool bRefresh = false;
  if (addr->ip_type() == mt::emIpV6) {
    if (!svr.ipv6().empty() && svr.ipv6() != addr->ip_v6()) {
      bRefresh = true;
    } else if (svr.has_port() && svr.port() != addr->port()) {
      bRefresh = true;
    }
    if (bRefresh) {
      MT_LOG_INFO(kMdlMtConf, "[CMtReg::OnRtcUnReachbleInd] ...rtc ipv6 update!");
      addr->Clear();
      RtcSvrToNetAddr(*addr, svr, 0);
    }
  } else {
    bRefresh = (svr.ip() != 0 && svr.ip() != addr->ip()) || (svr.port() != 0 && svr.port() != addr->port());
    if (bRefresh) {
      MT_LOG_INFO(kMdlMtConf, "[CMtReg::OnRtcUnReachbleInd] ...rtc ip update!");
      addr->Clear();
      RtcSvrToNetAddr(*addr, svr, 1);
    }
  }
  if (bRefresh) addr->set_port(svr.port() != 0 ? svr.port() : kRtcDefaultPort);

  CMtMsg msg;
  msg.SetMsgId(ev::Ev_Mtpa_RegistReq_Cmd);
  mt::TU32 pro;
  pro.set_value(mt::emrtc);
  msg.AddBody(pro);
  msg.AddBody(m_ptRec->m_tRtcRegParam);
  PostMsgToPa(msg);
  MT_LOG_INFO(kMdlMtConf, "[CMtReg::OnRtcUnReachbleInd] retry rtc reg, num=%u", m_dwRtcUnreachableNum);
  return 1;
}

// ---- debug print (never a password)

void CMtReg::PrintRegState() {
  mt::TNetUsedInfo net;
  mtreg_detail::ReadNetUsedInfo(net);
  mt::TMTNat nat;
  (void)mtreg_detail::ReadKey("emMt_Cfg_NAT", nat);
  mt::TMtTerminalName name;
  (void)mtreg_detail::ReadKey("emMt_Cfg_TerminalName", name);

  mtPrintfLn("Current DS LocalIpv4= %s , v6=%s", mtIpToText(net.ip()).c_str(), net.ipv6().c_str());
  if (nat.enable()) {
    mtPrintfLn("Current DS Local StaticNat Ip = %s , v6=%s, scopid=%d", mtIpToText(nat.ip()).c_str(),
               nat.ipv6().c_str(), static_cast<int>(nat.scopid()));
  }
  mtPrintfLn("Current DS alias = %s, e164=%s", name.alias().c_str(), name.e164().c_str());

  const TRecords& rec = *m_ptRec;
  if (m_bGKRegisted != 0) {
    const mt::TNetAddr& local = rec.m_tGkRegParam.local_addr();
    const mt::TNetAddr& gk = rec.m_tGkRegParam.gk_addr();
    mtPrintfLn("H323Regsuc: regLocalIp=%s, v6=%s, alias=%s, e164=%s, gkIp=%s, v6=%s, gkPort=%d, username=%s, type=%d",
               mtIpToText(local.ip()).c_str(), local.ip_v6().c_str(), rec.m_tGkTerName.alias().c_str(),
               rec.m_tGkTerName.e164().c_str(), mtIpToText(gk.ip()).c_str(), gk.ip_v6().c_str(),
               static_cast<int>(gk.port()), rec.m_tGkUserName.alias().c_str(),
               static_cast<int>(rec.m_tGkUserName.type()));
  } else {
    mtPrintfLn("H323Reg not suc");
  }
  if (m_bSipRegisted != 0) {
    const mt::TNetAddr& local = rec.m_tSipRegParam.local_addr();
    const mt::TNetAddr& sip = rec.m_tSipRegParam.sip_reg_addr();
    mtPrintfLn("SipRegsuc: regLocalIpv4=%s, v6=%s, regusername=%s, SipServeripv4=%s, v6=%s, SipPort=%d ",
               mtIpToText(local.ip()).c_str(), local.ip_v6().c_str(), rec.m_strSipUserName.c_str(),
               mtIpToText(sip.ip()).c_str(), sip.ip_v6().c_str(), static_cast<int>(sip.port()));
  } else {
    mtPrintfLn("SipReg not suc");
  }
  if (m_bRtcRegisted != 0) {
    const mt::TNetAddr& local = rec.m_tRtcRegParam.local_addr();
    const mt::TNetAddr& rtc = rec.m_tRtcRegParam.rtc_addr();
    mtPrintfLn("RtcRegsuc: regLocalIp=%s, v6=%s, alias=%s, e164=%s, rtcIp=%s, v6=%s, rtcPort=%d, username=%s, type=%d",
               mtIpToText(local.ip()).c_str(), local.ip_v6().c_str(), rec.m_tRtcTerName.alias().c_str(),
               rec.m_tRtcTerName.e164().c_str(), mtIpToText(rtc.ip()).c_str(), rtc.ip_v6().c_str(),
               static_cast<int>(rtc.port()), rec.m_tRtcUserName.alias().c_str(),
               static_cast<int>(rec.m_tRtcUserName.type()));
  } else {
    mtPrintfLn("RtcReg not suc");
  }
}
