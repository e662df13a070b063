// Registration control: the registration with the SIP registrar (the
// "emMt_Cfg_SipSvr" settings, the transport of "emMt_Cfg_SipConnection").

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

void CMtReg::SipSvrToNetAddr(mt::TNetAddr& out, const mt::TMtSipSvrAddr& svr, uint32_t bIpv4) {
  if (bIpv4 != 0) {
    out.set_ip_type(mt::emIpV4);
    out.set_ip(svr.ip());
  } else {
    out.set_ip_type(mt::emIpV6);
    out.set_ip_v6(svr.ipv6());
  }
}

uint32_t CMtReg::SipRegPort(const mt::TMtSipSvrAddr& svr, uint32_t transport) {
  uint32_t port = 0;
  uint32_t defaultPort = kSipDefaultPort;
  switch (transport) {
    case mt::emSipGMTlsConnect:
      port = svr.gtlsport();
      defaultPort = kSipTlsDefaultPort;
      break;
    case mt::emSipTlsConnect:
      port = svr.tlsport();
      defaultPort = kSipTlsDefaultPort;
      break;
    default:
      port = svr.port();
      break;
  }
  return port != 0 ? port : defaultPort;
}

void CMtReg::OnSipRegParamChanged(uint32_t bUIReg) {
  MT_LOG_INFO(kMdlMtConf, "[CMtReg::OnSipRegParamChanged] judge sip param change, bUIReg=%u", bUIReg);
  m_bUIReg = bUIReg;

  mt::TMtTerminalName name;
  (void)mtreg_detail::ReadKey("emMt_Cfg_TerminalName", name);
  mt::TMtSipSvrAddr svr;
  if (!mtreg_detail::ReadKey("emMt_Cfg_SipSvr", svr)) {
    // Without the settings nothing can be decided; the registration stays.
    MT_LOG_ERROR(kMdlMtConf, "[CMtReg::OnSipRegParamChanged] no sip settings, registration left alone");
    return;
  }

  std::string user;
  std::string password;
  if (mtreg_detail::ReadBool("emMt_Cfg_LoginPlatformSrv")) {
    mt::TMtAlias alias;
    mtreg_detail::PlatformUser(name, alias, password);
    user = alias.alias();
  } else {
    if (!svr.auth_name().empty()) {
      user = svr.auth_name();
    } else if (!svr.validate_name().empty()) {
      user = svr.validate_name();
    } else {
      user = name.e164();
    }
    if (!svr.validate_name().empty()) name.set_e164(svr.validate_name());
    password = svr.password();
  }

  mt::TMtQtAddr qt;
  (void)mtreg_detail::ReadKey("emMt_Cfg_QtSetting", qt);
  mt::TU32 transport;
  (void)mtreg_detail::ReadKey("emMt_Cfg_SipConnection", transport);

  TRecords& rec = *m_ptRec;
  const mt::TMtSipSvrAddr& last = rec.m_tSipSvrAddr;
  const bool bIpChanged = svr.ip() != last.ip();
  // A moved registrar (its IPv6 address or the port the request goes to
  // under the transport) needs a fresh registration as much as a new IPv4
  // address does; the ports of the other transports are not looked at.
  const bool bSvrSame = !bIpChanged && svr.ipv6() == last.ipv6() &&
                        SipRegPort(svr, transport.value()) == SipRegPort(last, transport.value());
  const bool bPwdSame = password == rec.m_strSipPassword;
  const bool bUserSame = user == rec.m_strSipUserName;
  const bool bAliasChanged = mtreg_detail::NameChanged(name, rec.m_tSipTerName);
  const bool bPxyDomainSame = svr.pxydomain() == last.pxydomain();
  const bool bQtSame = qt.devid() == rec.m_tSipRegParam.dev_id();
  const bool bExpireChanged = svr.expire() != last.expire();

  rec.m_tSipSvrAddr = svr;
  rec.m_strSipPassword = password;
  rec.m_strSipUserName = user;
  rec.m_tSipTerName = name;

  MT_LOG_INFO(kMdlMtConf,
              "[CMtReg::OnSipRegParamChanged] bEnable=%d, bRegisted=%d, bSipServerIpCHanged=%d, "
              "bSipServerPwdChange=%d, bSipNameChanged=%d",
              rec.m_tSipSvrAddr.is_enable() ? 1 : 0, static_cast<int>(m_bSipRegisted), bIpChanged ? 1 : 0,
              bPwdSame ? 0 : 1, bUserSame ? 0 : 1);

  ReEvaluate(rec.m_tSipSvrAddr.is_enable(), m_bSipRegisted, bPwdSame && bUserSame && bPxyDomainSame && bQtSame && bSvrSame,
             bExpireChanged || bAliasChanged, &CMtReg::RegSipReg, &CMtReg::UnRegSipReg,
             "[CMtReg::OnSipRegParamChanged] no change, so not reg ");
}

void CMtReg::RegSipReg() {
  mt::TNetUsedInfo net;
  mtreg_detail::ReadNetUsedInfo(net);
  mt::TMTNat nat;
  (void)mtreg_detail::ReadKey("emMt_Cfg_NAT", nat);
  mt::TU32 transport;
  (void)mtreg_detail::ReadKey("emMt_Cfg_SipConnection", transport);

  TRecords& rec = *m_ptRec;
  const mt::TMtSipSvrAddr& svr = rec.m_tSipSvrAddr;
  const mt::TMtRegistReq old = rec.m_tSipRegParam;
  mt::TMtRegistReq& req = rec.m_tSipRegParam;
  req.Clear();

  mtreg_detail::AddNameAliases(req, rec.m_tSipTerName, true);

  const uint32_t bIpv4 = svr.has_ip() && svr.ip() != 0 ? 1 : 0;
  mt::TNetAddr* reg = req.mutable_sip_reg_addr();
  SipSvrToNetAddr(*reg, svr, bIpv4);

  mt::TNetAddr* local = req.mutable_local_addr();
  if (nat.enable()) {
    NatToLocalAddr(*local, nat, bIpv4);
  } else {
    NetInfoToLocalAddr(*local, net, bIpv4);
  }
  local->set_port(kSipLocalPort);

  reg->set_port(SipRegPort(svr, transport.value()));

  req.set_time_live(svr.expire() != 0 ? svr.expire() : kSipDefaultTimeLive);

  if (!rec.m_strSipUserName.empty() && !rec.m_strSipPassword.empty()) {
    req.mutable_username()->set_alias(rec.m_strSipUserName);
    req.set_password(rec.m_strSipPassword);
  }
  req.set_sip_domain(svr.pxydomain());
  req.set_domain(svr.domain());
  req.set_dev_id("");

  SendRegistReq(mt::emsip, old);
  MT_LOG_INFO(kMdlMtConf, "[CMtReg::RegSipReg] reg sip, RegUsername=%s, RegServerIPv4=%s, v6=%s, RegServerPort=%d",
              rec.m_strSipUserName.c_str(), mtIpToText(reg->ip()).c_str(), reg->ip_v6().c_str(),
              static_cast<int>(reg->port()));
  MT_LOG_DEBUG(kMdlMtConf, "[CMtReg::RegSipReg] req: %s", DescribeRecord(req, {.single_line = true}).c_str());
}

void CMtReg::UnRegSipReg() { UnRegister(mt::emsip, "[CMtReg::UnRegSipReg] unreg sip"); }
