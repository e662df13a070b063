// Registration control: the H.323 registration with the gatekeeper (the
// "CSU" settings; an enabled H.323 proxy stands in for its address).

#include <string>

#include "conf/mtreg.h"
#include "conf/mtreg_records.h"
#include "enum.pb.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtservicelog.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structnet.pb.h"

void CMtReg::GkSvrToNetAddr(mt::TNetAddr& out, const mt::TMtCSUAddr& svr, uint32_t bIpv4) {
  if (bIpv4 != 0) {
    out.set_ip_type(mt::emIpV4);
    out.set_ip(svr.ip());
  } else {
    out.set_ip_type(mt::emIpV6);
    out.set_ip_v6(svr.ipv6());
  }
}

void CMtReg::OnGkParamChange(uint32_t bUIReg) {
  MT_LOG_INFO(kMdlMtConf, "[CMtReg::OnGkParamChange] judge gk param change");
  m_bUIReg = bUIReg;

  mt::TMtTerminalName name;
  (void)mtreg_detail::ReadKey("emMt_Cfg_TerminalName", name);
  mt::TMtCSUAddr csu;
  if (!mtreg_detail::ReadKey("emMt_Cfg_CSU", csu)) {
    // Without the settings nothing can be decided; the registration stays.
    MT_LOG_ERROR(kMdlMtConf, "[CMtReg::OnGkParamChange] no gk settings, registration left alone");
    return;
  }
  mt::TMtH323PxyCfg pxy;
  (void)mtreg_detail::ReadKey("emMt_Cfg_H323Pxy", pxy);
  const bool bPlatform = mtreg_detail::ReadBool("emMt_Cfg_LoginPlatformSrv");

  TRecords& rec = *m_ptRec;
  if (pxy.is_enable()) {
    // The proxy's address replaces the gatekeeper's; user and password stay.
    if (!csu.number().empty()) name.set_e164(csu.number());
    const bool bAliasChanged = mtreg_detail::NameChanged(name, rec.m_tGkTerName);
    rec.m_tCsuAddr = csu;
    rec.m_tCsuAddr.set_ip(pxy.srv_ip());
    rec.m_tCsuAddr.set_ipv6(pxy.ip_v6());
    rec.m_tGkTerName = name;
    if (rec.m_tCsuAddr.is_enable()) {
      if (bAliasChanged || m_bGKRegisted == 0) {
        RegGK();
      } else {
        MT_LOG_INFO(kMdlMtConf, "[CMtReg::OnGkParamChange] pxy no change, so not reg ");
      }
    } else {
      UnRegGK();
    }
    return;
  }

  mt::TMtAlias user;
  std::string password;
  if (bPlatform) {
    mtreg_detail::PlatformUser(name, user, password);
  } else {
    if (!csu.number().empty()) name.set_e164(csu.number());
    if (!csu.auth_name().empty()) {
      user.set_type(mt::emAlias);
      user.set_alias(csu.auth_name());
    } else {
      GetAliasFromName(name, user);
    }
    password = csu.password();
  }

  // A moved gatekeeper (its IPv4 or IPv6 address or its port) needs a fresh
  // registration, not a renewal with the old one. The log line names the
  // IPv4 address apart.
  const bool bIpChanged = csu.ip() != rec.m_tCsuAddr.ip();
  const bool bSvrChanged = bIpChanged || csu.ipv6() != rec.m_tCsuAddr.ipv6() || csu.port() != rec.m_tCsuAddr.port();
  const bool bPwdSame = password == rec.m_strGkPassword;
  const bool bUserSame = user.alias() == rec.m_tGkUserName.alias();
  const bool bAliasChanged = mtreg_detail::NameChanged(name, rec.m_tGkTerName);
  const bool bDomainSame = csu.domain() == rec.m_tCsuAddr.domain();

  rec.m_tCsuAddr = csu;
  rec.m_strGkPassword = password;
  rec.m_tGkUserName = user;
  rec.m_tGkTerName = name;

  MT_LOG_INFO(kMdlMtConf,
              "[CMtReg::OnGkParamChange] bEnable=%d, bRegisted=%d, bGkipCHanged=%d, bGKPwdChange=%d, bAliasChanged=%d ",
              rec.m_tCsuAddr.is_enable() ? 1 : 0, static_cast<int>(m_bGKRegisted), bIpChanged ? 1 : 0,
              bPwdSame ? 0 : 1, bAliasChanged ? 1 : 0);

  ReEvaluate(rec.m_tCsuAddr.is_enable(), m_bGKRegisted, bPwdSame && bUserSame && bDomainSame && !bSvrChanged,
             bAliasChanged, &CMtReg::RegGK, &CMtReg::UnRegGK, "[CMtReg::OnGkParamChange] no change, so not reg ");
}

void CMtReg::RegGK() {
  mt::TNetUsedInfo net;
  mtreg_detail::ReadNetUsedInfo(net);
  mt::TMTNat nat;
  (void)mtreg_detail::ReadKey("emMt_Cfg_NAT", nat);
  // The calling port is known once the stack runs; until then 0.
  mt::TU16 callingPort;
  (void)mtreg_detail::ReadOptionalKey("emMt_Rt_H323CallingPort", callingPort);

  TRecords& rec = *m_ptRec;
  const mt::TMtRegistReq old = rec.m_tGkRegParam;
  mt::TMtRegistReq& req = rec.m_tGkRegParam;
  req.Clear();

  mtreg_detail::AddNameAliases(req, rec.m_tGkTerName, false);

  const uint32_t bIpv4 = rec.m_tCsuAddr.has_ip() && rec.m_tCsuAddr.ip() != 0 ? 1 : 0;
  mt::TNetAddr* gk = req.mutable_gk_addr();
  GkSvrToNetAddr(*gk, rec.m_tCsuAddr, bIpv4);

  mt::TNetAddr* local = req.mutable_local_addr();
  if (nat.enable()) {
    NatToLocalAddr(*local, nat, bIpv4);
  } else {
    NetInfoToLocalAddr(*local, net, bIpv4);
  }
  local->set_port(callingPort.value());

  // A configured port is used as it stands; without one the stack form
  // decides (the standard stack when the run-time key is not written yet).
  if (rec.m_tCsuAddr.port() != 0) {
    gk->set_port(rec.m_tCsuAddr.port());
  } else {
    mt::TBOOL32 stand;
    const bool bKnown = mtreg_detail::ReadOptionalKey("emMt_Rt_IsH323StackStand", stand);
    gk->set_port(!bKnown || stand.value() ? kGkStdPort : kGkNonStdPort);
  }

  req.set_time_live(rec.m_tCsuAddr.timetolive() != 0 ? rec.m_tCsuAddr.timetolive() : kGkDefaultTimeLive);

  if (!rec.m_strGkPassword.empty() && !rec.m_tGkUserName.alias().empty()) {
    *req.mutable_username() = rec.m_tGkUserName;
    req.set_password(rec.m_strGkPassword);
  }
  req.set_is_gkpermison(m_bUseGkUsb == 0);
  req.set_domain(rec.m_tCsuAddr.domain());

  SendRegistReq(mt::em323, old);
  MT_LOG_INFO(kMdlMtConf,
              "[CMtReg::RegGK] reg gk, RegAlias=%s, RegE164=%s, GKipv4=%s, gkipv6=%s, gkport =%d, localIpv4=%s, "
              "localipV6=%s ",
              rec.m_tGkTerName.alias().c_str(), rec.m_tGkTerName.e164().c_str(), mtIpToText(gk->ip()).c_str(),
              gk->ip_v6().c_str(), static_cast<int>(gk->port()), mtIpToText(local->ip()).c_str(),
              local->ip_v6().c_str());
  MT_LOG_DEBUG(kMdlMtConf, "[CMtReg::RegGK] req: %s", DescribeRecord(req, {.single_line = true}).c_str());
}

void CMtReg::UnRegGK() { UnRegister(mt::em323, "[CMtReg::UnRegGK] unreg gk"); }
