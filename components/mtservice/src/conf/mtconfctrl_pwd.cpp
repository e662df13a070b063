// Conference control: the conference password.
//
// The MC asks for the password once the terminal has joined; the desktop
// side asks the user, or, in a conference this terminal created, the
// password it was created with answers at once. The answer goes to the MC
// in the clear or, when a SIP MC asked for it so, as its MD5 digest. The
// password (and its digest) never reaches a log line.

#include "conf/mtconfctrl.h"

#include <string>

#include "conf/mtcall.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "mtutils/mtcrypto.h"
#include "structbase.pb.h"
#include "structconf.pb.h"

namespace mtconfctrl_pwd {

const TMtMsgRoute<CMtConfCtrl> kPwdRoutes[] = {
    {ev::Ev_MT_BLL_Conf_MtRspPassword_Cmd, &CMtConfCtrl::OnUIRspPwdCmd},
    {ev::Ev_Mtpa_McGetTerPwd_Req, &CMtConfCtrl::OnMcGetTerPwdReq},
};

constexpr size_t kPwdDigestChars = 32;

}  // namespace mtconfctrl_pwd

void CMtConfCtrl::RegPwdRoutes() { (void)RegRoutes(mtconfctrl_pwd::kPwdRoutes); }

bool CMtConfCtrl::AddPwdBodies(CMtMsg& msg, const mt::TBytes& pwd, const char* handler) const {
  if (m_bEncPwd == 0 || m_pcMtCall->m_emCallProtocol != mt::emsip) {
    msg.AddBody(pwd);
    return true;
  }
  char text[mtconfctrl_pwd::kPwdDigestChars + 1] = {};
  const std::string& value = pwd.value();
  if (mtMd5HexStr(reinterpret_cast<const uint8_t*>(value.data()), static_cast<uint32_t>(value.size()), text) != 0) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtConfCtrl::%s] no digest of the password, nothing sent", handler);
    return false;
  }
  mt::TBytes digest;
  digest.set_value(std::string(text, mtconfctrl_pwd::kPwdDigestChars));
  msg.AddBody(digest);
  msg.AddBody(ConfBool(true));
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::%s] m_bEncPwd == TRUE", handler);
  return true;
}

uint32_t CMtConfCtrl::OnUIRspPwdCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (m_bNeedEnterPwd == 0) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtConfCtrl::OnUIRspPwdCmd] not need pwd,so return");
    return 1;
  }
  const auto* pwd = msg->GetBody<mt::TBytes>(0);
  if (pwd == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtConfCtrl::OnUIRspPwdCmd] body 0 is not TBytes, the request stays open");
    return 1;
  }

  CMtMsg rsp;
  rsp.SetMsgId(ev::Ev_Mtpa_McGetTerPwd_Rsp);
  rsp.AddBody(m_tLocalId);
  if (!AddPwdBodies(rsp, *pwd, "OnUIRspPwdCmd")) return 1;
  PostMsgToPa(rsp);
  m_bNeedEnterPwd = 0;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIRspPwdCmd] password sent to the MC, label <%d,%d>", m_tLocalId.mcu_id(),
              m_tLocalId.ter_id());

  if (m_pcMtCall->m_emCallProtocol != mt::emrtc) SendMsgToPa(ev::Ev_Mtpa_TerGetAllTerName_Req);
  SendMsgToPa(ev::Ev_Mtpa_GetConfInfo_Req);
  // The creator of the conference asks for the chair; m_bCreateConf stays
  // until the chair is gained (its invitations are sent then).
  if (m_pcMtCall->m_bCreateConf != 0) SendMsgToPa(ev::Ev_Mtpa_MakeMeChair_Req);
  return 1;
}

uint32_t CMtConfCtrl::OnMcGetTerPwdReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnMcGetTerPwdReq] ...");
  if (m_bNeedEnterPwd != 0) {
    MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnMcGetTerPwdReq] m_bNeedEnterPwd = %d return ...", m_bNeedEnterPwd);
    return 1;
  }
  m_bNeedEnterPwd = 1;

  if (m_pcMtCall->m_bCreateConf != 0) {
    // The conference's own password answers, as if the user had entered it
    // (m_bEncPwd as it stands).
    MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnMcGetTerPwdReq] before 5.0 create conf! dont post ui! ");
    mt::TBytes pwd;
    pwd.set_value(m_pcMtCall->m_tConfBaseInfo.conf_pwd());
    CMtMsg answer;
    answer.SetMsgId(ev::Ev_MT_BLL_Conf_MtRspPassword_Cmd);
    answer.AddBody(pwd);
    return OnUIRspPwdCmd(&answer, srcId, srcNode);
  }

  const auto* wantsDigest = msg->GetBody<mt::TBOOL32>(0);
  m_bEncPwd = (wantsDigest != nullptr && wantsDigest->value() && m_pcMtCall->m_emCallProtocol == mt::emsip) ? 1 : 0;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnMcGetTerPwdReq] m_bEncPwd = %d ", m_bEncPwd);
  SendMsgToUI(ev::Ev_MT_BLL_Conf_McReqPassword_Cmd);
  return 1;
}
