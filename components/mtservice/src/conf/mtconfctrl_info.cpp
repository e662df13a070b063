// Conference control: conference information and its changes.
//
// The conference information (TMtConfInfo) is kept in m_tConfInfo and
// mirrored into emMt_Rt_TConfinfo; the chair's changes of the conference go
// to the protocol side and their answers back to the desktop side. Log lines
// print key values, never the conference password.

#include "conf/mtconfctrl.h"

#include "conf/mtcall.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "structbase.pb.h"
#include "structconf.pb.h"

namespace mtconfctrl_info {

const TMtMsgRoute<CMtConfCtrl> kInfoRoutes[] = {
    {ev::Ev_Mtpa_ChairInviteFailed_Ntf, &CMtConfCtrl::OnChairInviteFailed_Ntf},
    {ev::Ev_MT_BLL_Conf_CallOfflineTer_Cmd, &CMtConfCtrl::OnUICallOfflineTer_Cmd},
    {ev::Ev_MT_BLL_Conf_ChairSpecVip_Cmd, &CMtConfCtrl::OnUIChairSpecVip_Cmd},
    {ev::Ev_Mtpa_McRspChairVip_Rsp, &CMtConfCtrl::OnMcRspChairVip_Rsp},
    {ev::Ev_Mtpa_McInfoTerVip_Ntf, &CMtConfCtrl::OnMcInfoTerVip_Ntf},
    {ev::Ev_MT_BLL_Conf_ChairSpecTerSendAss_Cmd, &CMtConfCtrl::OnUIChairSpecTerSendAss_Cmd},
    {ev::Ev_MT_BLL_Conf_GetConfInfo_Cmd, &CMtConfCtrl::OnUIGetConfInfo_Cmd},
    {ev::Ev_Mtpa_GetConfInfo_Rsp, &CMtConfCtrl::OnGetConfInfo_Rsp},
    {ev::Ev_MT_BLL_Conf_ReqProlong_Cmd, &CMtConfCtrl::OnUIReqProlong_Cmd},
    {ev::Ev_Mtpa_ReqProlong_Rsp, &CMtConfCtrl::OnReqProlong_Rsp},
    {ev::Ev_Mtpa_SimpleConfInfo_Ntf, &CMtConfCtrl::OnSimpleConfInfo_Ntf},
    {ev::Ev_Mtpa_ConfWillEnd_Ntf, &CMtConfCtrl::OnConfWillEnd_Ntf},
    {ev::Ev_Mtpa_ConfFailed_Ntf, &CMtConfCtrl::OnConfFailed_Ntf},
    {ev::Ev_Mtpa_ConfDelay_Ntf, &CMtConfCtrl::OnConfDelay_Ntf},
    {ev::Ev_MT_BLL_Conf_ModifyVmpShowAlias_Cmd, &CMtConfCtrl::OnUIModifyVmpShowAlias_Cmd},
    {ev::Ev_MT_BLL_Conf_ModifyConfName_Cmd, &CMtConfCtrl::OnUIModifyConfName_Cmd},
    {ev::Ev_MT_BLL_Conf_ModifyConfOpenMode_Cmd, &CMtConfCtrl::OnUIModifyConfOpenMode_Cmd},
    {ev::Ev_MT_BLL_Conf_ModifyConfPwd_Cmd, &CMtConfCtrl::OnUIModifyConfPwd_Cmd},
    {ev::Ev_MT_BLL_Conf_ModifyDualMode_Cmd, &CMtConfCtrl::OnUIModifyDualMode_Cmd},
    {ev::Ev_MT_BLL_Conf_ModifyConfDuration_Cmd, &CMtConfCtrl::OnUIModifyConfDuration_Cmd},
    {ev::Ev_MT_BLL_Conf_SetConfDumb_Cmd, &CMtConfCtrl::OnUISetConfDumb_Cmd},
    {ev::Ev_MT_BLL_Conf_SetConfNoDisturb_Cmd, &CMtConfCtrl::OnUISetConfNoDisturb_Cmd},
    {ev::Ev_MT_BLL_Conf_SetWaterMark_Cmd, &CMtConfCtrl::OnUISetWaterMark_Cmd},
    {ev::Ev_Mtpa_ModifyConf_Rsp, &CMtConfCtrl::OnModifyConf_Rsp},
    {ev::Ev_Mtpa_ConfRestTime_Ntf, &CMtConfCtrl::OnConfRestTime_Ntf},
    {ev::Ev_MT_ConfStatus_Rsp, &CMtConfCtrl::OnConfStatus_Rsp},
    {ev::Ev_MT_ConfWaterMark_Ntf, &CMtConfCtrl::OnConfWaterMark_Ntf},
};

// How a new chairman changes the local terminal's place.
enum class ChairTurn { kNone, kGained, kLost };

ChairTurn TurnOf(const mt::TMtId& local, const mt::TMtId& kept, const mt::TMtId& next) {
  const bool wasChair = CMtConfCtrl::SameLabel(kept, local);
  const bool isChair = CMtConfCtrl::SameLabel(next, local);
  if (isChair && !wasChair) return ChairTurn::kGained;
  if (!isChair && wasChair) return ChairTurn::kLost;
  return ChairTurn::kNone;
}

}  // namespace mtconfctrl_info

void CMtConfCtrl::RegInfoRoutes() { (void)RegRoutes(mtconfctrl_info::kInfoRoutes); }

// The chair's change that a new chairman brings: on gaining it every other
// terminal's status is asked; on losing it a running or paused poll stops.
// Called before the new information is kept.
void CMtConfCtrl::OnConfChairman(const mt::TMtId& next) {
  switch (mtconfctrl_info::TurnOf(m_tLocalId, m_tConfInfo.chairman(), next)) {
    case mtconfctrl_info::ChairTurn::kGained:
      MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnConfChairman] chair gained <%d,%d>, ask every status",
                  next.mcu_id(), next.ter_id());
      GetAllTerStatus();
      break;
    case mtconfctrl_info::ChairTurn::kLost:
      MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnConfChairman] chair lost to <%d,%d>, poll action=%d, stop=%d",
                  next.mcu_id(), next.ter_id(), static_cast<int>(m_tPollInfo.action()), IsPolling() ? 1 : 0);
      OnChairChanged(false);  // a running or paused poll stops
      break;
    case mtconfctrl_info::ChairTurn::kNone:
      break;
  }
}

uint32_t CMtConfCtrl::OnChairInviteFailed_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* addr = msg->GetBody<mt::TMtAddr>(0);
  const auto* reason = msg->GetBody<mt::TU32>(1);
  if (addr == nullptr || reason == nullptr) return 1;
  mt::TMtAddr failed = *addr;
  // A SIP MC reports its SIP invitees as IP addresses to the desktop side.
  if (failed.type() == mt::emSipAddr && m_pcMtCall->m_emCallProtocol == mt::emsip) failed.set_type(mt::emAddrIP);
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnChairInviteFailed_Ntf] type=%d, reason=%u", static_cast<int>(failed.type()),
              reason->value());
  // Leaves through the protocol side's posting, as it always has: the
  // notification carries its user id.
  SendMsgToPa(ev::Ev_MT_BLL_Conf_ChairInviteFailed_Ntf, {&failed, reason});
  return 1;
}

uint32_t CMtConfCtrl::OnUICallOfflineTer_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* id = msg->GetBody<mt::TMtId>(0);
  if (id == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUICallOfflineTer_Cmd] <%d,%d>", id->mcu_id(), id->ter_id());
  SendMsgToPa(ev::Ev_Mtpa_CallOfflineTer_Cmd, {id});
  return 1;
}

uint32_t CMtConfCtrl::OnUIChairSpecVip_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* vips = msg->GetBody<mt::TRpMtId>(0);
  if (vips == nullptr) return 1;
  m_tVipList = *vips;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIChairSpecVip_Cmd] vip num=%d", m_tVipList.mt_id_size());
  RelayToPa(*msg, ev::Ev_Mtpa_ChairSpecVip_Req);
  return 1;
}

uint32_t CMtConfCtrl::OnMcRspChairVip_Rsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* result = msg->GetBody<mt::TBOOL32>(0);
  if (result == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnMcRspChairVip_Rsp] result=%d", result->value() ? 1 : 0);
  if (!result->value()) m_tVipList.Clear();
  RelayAs(*msg, ev::Ev_MT_BLL_Conf_SetVipResult_Ntf);
  return 1;
}

uint32_t CMtConfCtrl::OnMcInfoTerVip_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* vips = msg->GetBody<mt::TRpMtId>(0);
  if (vips == nullptr) return 1;
  m_tVipList = *vips;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnMcInfoTerVip_Ntf] vip num=%d", m_tVipList.mt_id_size());
  RelayAs(*msg, ev::Ev_MT_BLL_Conf_McInfoTerVip_Ntf);
  return 1;
}

uint32_t CMtConfCtrl::OnUIChairSpecTerSendAss_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* id = msg->GetBody<mt::TMtId>(0);
  if (id == nullptr) return 1;
  m_tChairSpecSendAssTer = *id;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIChairSpecTerSendAss_Cmd] <%d,%d>", id->mcu_id(), id->ter_id());
  RelayToPa(*msg, ev::Ev_Mtpa_ChairSpecTerSendAss_Cmd);
  RelayAs(*msg, ev::Ev_MT_BLL_Conf_ChairSpecTerSendAss_Ntf);
  return 1;
}

uint32_t CMtConfCtrl::OnUIGetConfInfo_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIGetConfInfo_Cmd] ask the conference information");
  SendMsgToPa(ev::Ev_Mtpa_GetConfInfo_Req);
  // On an RTC platform that request asks the conference's status only: the
  // information itself (the meeting's name with it) is asked once a
  // conference while none with a name has come, as an address change does.
  if (m_pcMtCall != nullptr && m_pcMtCall->m_emCallProtocol == mt::emrtc && m_tConfInfo.conf_name().empty() &&
      m_bRtcConfInfoAsked == 0) {
    m_bRtcConfInfoAsked = 1;
    SendMsgToUI(ev::Ev_MtRtc_GetConfInfo_Req);
  }
  return 1;
}

uint32_t CMtConfCtrl::OnGetConfInfo_Rsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* body = msg->GetBody<mt::TMtConfInfo>(0);
  if (body == nullptr) return 1;
  mt::TMtConfInfo info = *body;
  if (m_pcMtCall->m_emCallProtocol == mt::emrtc) FillRtcConfInfo(info);
  SendMsgToUI(ev::Ev_MT_BLL_Conf_ConfInfo_Ntf, {&info});
  OnConfChairman(info.chairman());
  m_tConfInfo = std::move(info);
  m_bEncPwd = (m_tConfInfo.is_enc_pwd() && m_pcMtCall->m_emCallProtocol == mt::emsip) ? 1 : 0;
  (void)SetConfInfoKey();
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnGetConfInfo_Rsp] ...m_bEncPwd = %d ", m_bEncPwd);
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnGetConfInfo_Rsp] chairman <%d,%d>, speaker <%d,%d>, vmp mode=%d",
              m_tConfInfo.chairman().mcu_id(), m_tConfInfo.chairman().ter_id(), m_tConfInfo.speaker().mcu_id(),
              m_tConfInfo.speaker().ter_id(), static_cast<int>(m_tConfInfo.vmp_param().vmp_mode()));
  m_bConfVmp = m_tConfInfo.vmp_param().vmp_mode() != mt::emMt_VMP_MODE_NONE ? 1 : 0;
  if (IsSpeaker()) KillTimer(kTimerApplySpeak);
  return 1;
}

uint32_t CMtConfCtrl::OnUIReqProlong_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* minutes = msg->GetBody<mt::TU16>(0);
  if (minutes == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIReqProlong_Cmd] prolong=%u", minutes->value());
  SendMsgToPa(ev::Ev_Mtpa_ReqProlong_Req, {minutes});
  return 1;
}

uint32_t CMtConfCtrl::OnReqProlong_Rsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* result = msg->GetBody<mt::TBOOL32>(0);
  if (result == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnReqProlong_Rsp] result=%d", result->value() ? 1 : 0);
  SendMsgToUI(ev::Ev_MT_BLL_Conf_ProlongResult_Ntf, {result});
  return 1;
}

uint32_t CMtConfCtrl::OnSimpleConfInfo_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* simple = msg->GetBody<mt::TMtSimpConfInfo>(0);
  if (simple == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf,
              "[CMtConfCtrl::OnSimpleConfInfo_Ntf] chairman <%d,%d>, speaker <%d,%d>, vmp mode=%d, discuss mode=%d",
              simple->chairman().mcu_id(), simple->chairman().ter_id(), simple->speaker().mcu_id(),
              simple->speaker().ter_id(), static_cast<int>(simple->vmp_mode()),
              static_cast<int>(simple->discuss_mode()));
  SendMsgToUI(ev::Ev_MT_BLL_Conf_SimpleConfInfo_Ntf, {simple});
  OnConfChairman(simple->chairman());
  // The speaker's stream id is not kept; m_bConfVmp stays as it is.
  *m_tConfInfo.mutable_chairman() = simple->chairman();
  *m_tConfInfo.mutable_speaker() = simple->speaker();
  m_tConfInfo.mutable_vmp_param()->set_vmp_mode(simple->vmp_mode());
  m_tConfInfo.mutable_mix_param()->set_discuss_mode(simple->discuss_mode());
  (void)SetConfInfoKey();
  if (IsSpeaker()) KillTimer(kTimerApplySpeak);
  return 1;
}

uint32_t CMtConfCtrl::OnConfWillEnd_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* left = msg->GetBody<mt::TU16>(0);
  if (left == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnConfWillEnd_Ntf] remaining=%u", left->value());
  SendMsgToUI(ev::Ev_MT_BLL_Conf_ConfWillEnd_Ntf, {left});
  return 1;
}

uint32_t CMtConfCtrl::OnConfFailed_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* reason = msg->GetBody<mt::TU32>(0);
  if (reason == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnConfFailed_Ntf] reason=%u", reason->value());
  SendMsgToUI(ev::Ev_MT_BLL_Conf_ConfFailed_Ntf, {reason});
  return 1;
}

uint32_t CMtConfCtrl::OnConfDelay_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* delay = msg->GetBody<mt::TU16>(0);
  if (delay == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnConfDelay_Ntf] delay=%u", delay->value());
  SendMsgToUI(ev::Ev_MT_BLL_Conf_ConfDelay_Ntf, {delay});
  return 1;
}

uint32_t CMtConfCtrl::OnUIModifyVmpShowAlias_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIModifyVmpShowAlias_Cmd] bodies=%u", msg->GetBodyCount());
  RelayToPa(*msg, ev::Ev_Mtpa_ModifyVmpShowAlias_Req);
  return 1;
}

uint32_t CMtConfCtrl::OnUIModifyConfName_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* name = msg->GetBody<mt::TString>(0);
  if (name == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIModifyConfName_Cmd] name=%s", name->value().c_str());
  SendMsgToPa(ev::Ev_Mtpa_ModifyConfName_Req, {name});
  return 1;
}

uint32_t CMtConfCtrl::OnUIModifyConfOpenMode_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* open = msg->GetBody<mt::TBOOL32>(0);
  if (open == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIModifyConfOpenMode_Cmd] open=%d", open->value() ? 1 : 0);
  SendMsgToPa(ev::Ev_Mtpa_ModifyConfOpne_Req, {open});
  return 1;
}

uint32_t CMtConfCtrl::OnUIModifyConfPwd_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* usePwd = msg->GetBody<mt::TBOOL32>(0);
  const auto* pwd = msg->GetBody<mt::TBytes>(1);
  if (usePwd == nullptr || pwd == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIModifyConfPwd_Cmd] use password=%d", usePwd->value() ? 1 : 0);
  CMtMsg req;
  req.SetMsgId(ev::Ev_Mtpa_ModifyConfPwd_Req);
  req.AddBody(*usePwd);
  if (!AddPwdBodies(req, *pwd, "OnUIModifyConfPwd_Cmd")) return 1;
  PostMsgToPa(req);
  return 1;
}

uint32_t CMtConfCtrl::OnUIModifyDualMode_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* mode = msg->GetBody<mt::TU32>(0);
  if (mode == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIModifyDualMode_Cmd] dual mode=%u", mode->value());
  SendMsgToPa(ev::Ev_Mtpa_ModifyConfDualMode_Req, {mode});
  return 1;
}

uint32_t CMtConfCtrl::OnUIModifyConfDuration_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* duration = msg->GetBody<mt::TU16>(0);
  if (duration == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIModifyConfDuration_Cmd] duration=%u", duration->value());
  SendMsgToPa(ev::Ev_Mtpa_ModifyDuration_Req, {duration});
  return 1;
}

uint32_t CMtConfCtrl::OnUISetConfDumb_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* dumb = msg->GetBody<mt::TBOOL32>(0);
  if (dumb == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUISetConfDumb_Cmd] dumb=%d", dumb->value() ? 1 : 0);
  RelayToPa(*msg, ev::Ev_Mtpa_SetConfDumb_Req);
  return 1;
}

uint32_t CMtConfCtrl::OnUISetConfNoDisturb_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* noDisturb = msg->GetBody<mt::TBOOL32>(0);
  if (noDisturb == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUISetConfNoDisturb_Cmd] no disturb=%d", noDisturb->value() ? 1 : 0);
  SendMsgToPa(ev::Ev_Mtpa_SetConfNoDisturb_Req, {noDisturb});
  return 1;
}

uint32_t CMtConfCtrl::OnUISetWaterMark_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* watermark = msg->GetBody<mt::TBOOL32>(0);
  if (watermark == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUISetWaterMark_Cmd] watermark=%d", watermark->value() ? 1 : 0);
  SendMsgToPa(ev::Ev_Mtpa_SetWaterMark_Req, {watermark});
  return 1;
}

uint32_t CMtConfCtrl::OnModifyConf_Rsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* what = msg->GetBody<mt::TU32>(0);
  const auto* granted = msg->GetBody<mt::TBOOL32>(1);
  if (what == nullptr || granted == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnModifyConf_Rsp] type=%u, result=%d", what->value(),
              granted->value() ? 1 : 0);
  SendMsgToUI(ev::Ev_MT_BLL_Conf_ModifyConfResult_Ntf, {what, granted});
  return 1;
}

uint32_t CMtConfCtrl::OnConfRestTime_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* rest = msg->GetBody<mt::TU16>(0);
  if (rest == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnConfRestTime_Ntf] rest=%u", rest->value());
  SendMsgToUI(ev::Ev_MT_BLL_Conf_RestTime_Ntf, {rest});
  return 1;
}

// The status answer and the watermark notice patch the kept information
// without rewriting emMt_Rt_TConfinfo.
uint32_t CMtConfCtrl::OnConfStatus_Rsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* status = msg->GetBody<mt::TMtConfInfo>(0);
  if (status == nullptr) return 1;
  m_tConfInfo.set_is_watermark(status->is_watermark());
  m_tConfInfo.set_is_all_init_dumb(status->is_all_init_dumb());
  m_tConfInfo.set_is_banmtcancelmute(status->is_banmtcancelmute());
  m_tConfInfo.set_audience_num(status->audience_num());
  SendMsgToUI(ev::Ev_MT_BLL_Conf_ConfInfo_Ntf, {&m_tConfInfo});
  return 1;
}

uint32_t CMtConfCtrl::OnConfWaterMark_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* watermark = msg->GetBody<mt::TBOOL32>(0);
  if (watermark == nullptr) return 1;
  m_tConfInfo.set_is_watermark(watermark->value());
  SendMsgToUI(ev::Ev_MT_BLL_Conf_ConfInfo_Ntf, {&m_tConfInfo});
  return 1;
}

// An RTC server leaves these out of its conference information: the kept
// values stand in for them.
void CMtConfCtrl::FillRtcConfInfo(mt::TMtConfInfo& info) const {
  const mt::TMtConfInfo& kept = m_tConfInfo;
  info.set_sec_bitrate(kept.sec_bitrate());
  info.set_main_video_res(kept.main_video_res());
  info.set_ass_video_res(kept.ass_video_res());
  info.set_talk_hold_time(kept.talk_hold_time());
  *info.mutable_chairman() = kept.chairman();
  *info.mutable_speaker() = kept.speaker();
  *info.mutable_vmp_param() = kept.vmp_param();
  info.set_bsat_dcast_mode(kept.bsat_dcast_mode());
  info.set_is_occupy_vpu(kept.is_occupy_vpu());
  info.set_is_port_mode(kept.is_port_mode());
  info.set_is_enc_pwd(kept.is_enc_pwd());
  info.set_is_watermark(kept.is_watermark());
  info.set_is_banmtcancelmute(kept.is_banmtcancelmute());
  info.set_audience_num(kept.audience_num());
}
