// Conference control: send this terminal and the chair's commands.

#include "conf/mtconfctrl.h"

#include "conf/mtcall.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace mtconfctrl_view {

const TMtMsgRoute<CMtConfCtrl> kViewRoutes[] = {
    {ev::Ev_MT_BLL_Conf_SendThisTer_Cmd, &CMtConfCtrl::OnUISendThisTer_Cmd},
    {ev::Ev_MT_BLL_Conf_CancelSendThisTer_Cmd, &CMtConfCtrl::OnUICancelSendThisTer_Cmd},
    {ev::Ev_Mtpa_SeenByOther_Ntf, &CMtConfCtrl::OnSeenByOther_Ntf},
    {ev::Ev_Mtpa_CancelSeenByOther_Ntf, &CMtConfCtrl::OnCancelSeenByOther_Ntf},
    {ev::Ev_Mtpa_SendThisTer_Rsp, &CMtConfCtrl::OnSendThisTer_Rsp},
    {ev::Ev_Mtpa_SendThisTer_Ntf, &CMtConfCtrl::OnSendThisTer_Ntf},
    {ev::Ev_Mtpa_DropTerRej_Ntf, &CMtConfCtrl::OnDropTerRejNtf},
    {ev::Ev_MT_BLL_Conf_DropTer_Cmd, &CMtConfCtrl::OnUIDropTerCmd},
    {ev::Ev_MT_BLL_Conf_EndConf_Cmd, &CMtConfCtrl::OnUIEndConfCmd},
    {ev::Ev_MT_BLL_Conf_ChairInviteTer_Cmd, &CMtConfCtrl::OnUIChairInviteTer_Cmd},
};

// Ports an invited address gets when it names none.
constexpr uint32_t kH323CallPort = 1720;
constexpr uint32_t kSipCallPort = 5060;

// A required body that is missing or of another type ends the handler.
void BodyMissing(const char* handler, uint32_t index, const char* type) {
  MT_LOG_WARN(kMdlMtConf, "[CMtConfCtrl::%s] body %u is not %s, dropped", handler, index, type);
}

}  // namespace mtconfctrl_view

void CMtConfCtrl::RegViewRoutes() { (void)RegRoutes(mtconfctrl_view::kViewRoutes); }

// ---------------------------------------------------------------- send this terminal

uint32_t CMtConfCtrl::OnUISendThisTer_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* req = msg->GetBody<mt::TViewTerParam>(0);
  if (req == nullptr) {
    mtconfctrl_view::BodyMissing("OnUISendThisTer_Cmd", 0, "TViewTerParam");
    return 1;
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUISendThisTer_Cmd] terid=%d, mcuid=%d, type=%d, bAll=%d, chanidx=%d",
              req->mt().ter_id(), req->mt().mcu_id(), static_cast<int>(req->type()), req->is_see_all_chan() ? 1 : 0,
              static_cast<int>(req->chan_idx()));
  m_tViewTerParam = *req;
  (void)m_tViewTerParam.mutable_mt();  // an absent label goes out as (0, 0) and is kept so
  m_bSelectView = 1;

  const mt::TU32 type = ConfU32(static_cast<uint32_t>(m_tViewTerParam.type()));
  if (m_tViewTerParam.is_see_all_chan()) {
    SendMsgToPa(ev::Ev_Mtpa_SendThisTer_Cmd, {&m_tViewTerParam.mt(), &type});
    MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUISendThisTer_Cmd] view ter ...");
  } else {
    const mt::TU32 chan = ConfU32(static_cast<uint32_t>(m_tViewTerParam.chan_idx()));
    SendMsgToPa(ev::Ev_Mtpa_SelectViewChan_Cmd, {&m_tViewTerParam.mt(), &type, &chan});
    MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUISendThisTer_Cmd] view chan...");
  }
  WriteSelectView();
  return 1;
}

// Also called when the viewed terminal leaves (msg unused; it may be null).
uint32_t CMtConfCtrl::OnUICancelSendThisTer_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  m_bSelectView = 0;
  if (m_tViewTerParam.is_see_all_chan()) {
    SendMsgToPa(ev::Ev_Mtpa_CancelSendThisTer_Cmd);
    MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::Ev_Mtpa_CancelSendThisTer_Cmd] ...");
  } else {
    // Without a view in force the stored request is empty: media type 0.
    const mt::TU32 type = ConfU32(static_cast<uint32_t>(m_tViewTerParam.type()));
    const mt::TU32 chan = ConfU32(0);
    SendMsgToPa(ev::Ev_Mtpa_CacelSelecttViewChan_Cmd, {&type, &chan});
    MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::Ev_Mtpa_CacelSelecttViewChan_Cmd] ...");
  }
  m_tViewTerParam.Clear();
  WriteSelectView();
  return 1;
}

uint32_t CMtConfCtrl::OnSeenByOther_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnSeenByOther_Ntf]");
  SendMsgToUI(ev::Ev_MT_BLL_Conf_SeenByOther_Ntf);
  return 1;
}

uint32_t CMtConfCtrl::OnCancelSeenByOther_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnCancelSeenByOther_Ntf]");
  SendMsgToUI(ev::Ev_MT_BLL_Conf_CancelSeenByOther_Ntf);
  return 1;
}

// Only reported: a refused view leaves the view state as it was.
uint32_t CMtConfCtrl::OnSendThisTer_Rsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* result = msg->GetBody<mt::TBOOL32>(0);
  if (result == nullptr) {
    mtconfctrl_view::BodyMissing("OnSendThisTer_Rsp", 0, "TBOOL32");
    return 1;
  }
  SendMsgToUI(ev::Ev_MT_BLL_Conf_SendThisTerResult_Ntf, {result, &m_tViewTerParam.mt()});
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnSendThisTer_Rsp]  bResult=%d", result->value() ? 1 : 0);
  return 1;
}

// The MC sets (or ends) the view; nothing goes back to the protocol side.
uint32_t CMtConfCtrl::OnSendThisTer_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* view = msg->GetBody<mt::TBOOL32>(0);
  if (view == nullptr) {
    mtconfctrl_view::BodyMissing("OnSendThisTer_Ntf", 0, "TBOOL32");
    return 1;
  }
  const auto* param = msg->GetBody<mt::TViewTerParam>(1);
  if (param == nullptr) {
    mtconfctrl_view::BodyMissing("OnSendThisTer_Ntf", 1, "TViewTerParam");
    return 1;
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnSendThisTer_Ntf] bView=%d, terid=%d, mcuid=%d, streamid=%s",
              view->value() ? 1 : 0, param->mt().ter_id(), param->mt().mcu_id(), param->streamid().c_str());
  m_tViewTerParam = *param;
  m_bSelectView = view->value() ? 1 : 0;
  WriteSelectView();
  return 1;
}

// ---------------------------------------------------------------- the chair's commands

// The left count stays -1 after a refusal.
uint32_t CMtConfCtrl::OnDropTerRejNtf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnDropTerRejNtf]");
  SendMsgToUI(ev::Ev_MT_BLL_Conf_DropTerReject_Ntf);
  return 1;
}

// Relayed to the protocol side; a dropped terminal is never offered for
// recall when it leaves.
uint32_t CMtConfCtrl::OnUIDropTerCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* id = msg->GetBody<mt::TMtId>(0);
  if (id == nullptr) {
    mtconfctrl_view::BodyMissing("OnUIDropTerCmd", 0, "TMtId");
    return 1;
  }
  SetTerLeftTimes(*id, -1);
  RelayToPa(*msg, ev::Ev_Mtpa_DropTer_Cmd);
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIDropTerCmd] ...");
  return 1;
}

uint32_t CMtConfCtrl::OnUIEndConfCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIEndConfCmd]");
  SendMsgToPa(ev::Ev_Mtpa_EndConf_Cmd);
  return 1;
}

// An IP address in a SIP call is a SIP address; an address without a port
// gets the protocol's call port (other address types keep port 0).
uint32_t CMtConfCtrl::OnUIChairInviteTer_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* in = msg->GetBody<mt::TMtAddr>(0);
  if (in == nullptr) {
    mtconfctrl_view::BodyMissing("OnUIChairInviteTer_Cmd", 0, "TMtAddr");
    return 1;
  }
  const auto* video = msg->GetBody<mt::TBOOL32>(1);
  if (video == nullptr) {
    mtconfctrl_view::BodyMissing("OnUIChairInviteTer_Cmd", 1, "TBOOL32");
    return 1;
  }
  mt::TMtAddr addr = *in;
  if (addr.type() == mt::emAddrIP && m_pcMtCall != nullptr && m_pcMtCall->m_emCallProtocol == mt::emsip) {
    addr.set_type(mt::emSipAddr);
  }
  mt::TNetAddr* ip = addr.mutable_ip_addr();
  if (ip->port() == 0) {
    if (addr.type() == mt::emAddrIP) {
      ip->set_port(mtconfctrl_view::kH323CallPort);
    } else if (addr.type() == mt::emSipAddr) {
      ip->set_port(mtconfctrl_view::kSipCallPort);
    }
  }
  SendMsgToPa(ev::Ev_Mtpa_ChairInviteTer_Req, {&addr, video});
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIChairInviteTer_Cmd] ptIsVideoCall=%d, ptAddr:%s", video->value() ? 1 : 0,
              DescribeRecord(addr, {.single_line = true}).c_str());
  return 1;
}
