// The channel manager: key frames, remote loop, the MC's encoder
// adjustments, channel and multicast addresses, main video off, the peer's
// primary video off and the local video aliases.

#include "conf/mtchanmgr.h"

#include <cstdio>
#include <string>

#include "conf/mtcall.h"
#include "conf/mtchan.h"
#include "conf/mtconfctrl.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"

namespace mtchanmgr_vid {

const TMtMsgRoute<CMtChanMgr> kVidRoutes[] = {
    {ev::Ev_MT_CodecNeedKeyFrame_Ntf, &CMtChanMgr::OnCodecFastUpdate},
    {ev::Ev_MT_BLL_CodecIFramRequest_Cmd, &CMtChanMgr::OnUIRequestIFrame},
    {ev::Ev_MT_BLL_Conf_GetCloseMainVid_Req, &CMtChanMgr::OnGetCloseMainVid_Req},
    {ev::Ev_MT_BLL_Conf_RemoteLoop_Cmd, &CMtChanMgr::OnRemoteLoop_Cmd},
    {ev::Ev_MT_BLL_GetRemoteLoopState_Req, &CMtChanMgr::OnRemoteLoop_Req},
    {ev::Ev_Mtpa_McAdjustRes_Ntf, &CMtChanMgr::OnMcuAdjustRes_Ntf},
    {ev::Ev_Mtpa_McAdjustFps_Ntf, &CMtChanMgr::OnMcuAdjustFps_Ntf},
    {ev::Ev_Mtpa_ConfSetChanRcvAddr_Cmd, &CMtChanMgr::ConfSetChanAddr_Cmd},
    {ev::Ev_Mtpa_ConfSetChanSndAddr_Cmd, &CMtChanMgr::ConfSetChanAddr_Cmd},
    {ev::Ev_MT_BLL_Conf_MainVideoOff_Cmd, &CMtChanMgr::MainVideoOff_Cmd},
    {ev::Ev_Mtpa_PrimoVideoOff_Ntf, &CMtChanMgr::OnPrimoVideoOffInd},
    {ev::Ev_Mtpa_ChanMultiCastAddr_Ntf, &CMtChanMgr::OnMultiCastAddrNtf},
    {ev::Ev_Mtpa_ChanConnectedEnd_Ntf, &CMtChanMgr::OnChanConnectedEnd_Ntf},
    {ev::Ev_MT_BLL_GetAudRmtLoopState_Req, &CMtChanMgr::OnGetAudRmtLoopStateReq},
};

}  // namespace mtchanmgr_vid

void CMtChanMgr::RegVidRoutes() { (void)RegRoutes(mtchanmgr_vid::kVidRoutes); }

namespace mtchanmgr_vid {

// The receive channel type a decoder component feeds; emChanTypeEnd for
// components that are not a video decoder.
uint32_t DecoderChanType(int32_t component) {
  switch (component) {
    case mt::emVidMainDecoder:
      return mt::emChanRecvVideo;
    case mt::emVidAssDecoder:
      return mt::emChanRecvAssVideo;
    default:
      return mt::emChanTypeEnd;
  }
}

// Where an MC's encoder adjustment goes: the desktop's own encoder, the
// IPC encoder, or the media side.
const char* EncAdjustName(const char* ipwName, const char* ipcName, const char* mediaName) {
  if (MtChanReadFlag("emMt_Cfg_TEnableIpwType")) return ipwName;
  if (MtChanReadFlag("emMt_Cfg_IsUseIpc")) return ipcName;
  return mediaName;
}

}  // namespace mtchanmgr_vid

uint32_t CMtChanMgr::OnCodecFastUpdate(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  const auto* component = msg->GetBody<mt::TS32>(0);
  const auto* index = msg->GetBody<mt::TS32>(1);
  if (component == nullptr || index == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtChanMgr::OnCodecFastUpdate] needs TS32 component and index, dropped\n");
    return 1;
  }
  MT_LOG_DEBUG(kMdlMtConf, "[CMtChanMgr::OnCodecFastUpdate] componet type=%d, index =%d", component->value(),
               index->value());
  CMtChan* chan = GetChan(mtchanmgr_vid::DecoderChanType(component->value()), static_cast<uint32_t>(index->value()));
  if (chan == nullptr) {
    MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnCodecFastUpdate] failed find the right chan");
    return 1;
  }
  (void)chan->HandleMsg(msg, srcId, srcNode);
  return 1;
}

uint32_t CMtChanMgr::OnUIRequestIFrame(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  const auto* component = msg->GetBody<mt::TS32>(0);
  const auto* index = msg->GetBody<mt::TS32>(1);
  if (component == nullptr || index == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtChanMgr::OnUIRequestIFrame] needs TS32 component and index, dropped\n");
    return 1;
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnUIRequestIFrame]codec=%d, codecIdx=%d", component->value(),
              index->value());
  switch (component->value()) {
    case mt::emVidMainEncoder:
    case mt::emVidAssEncoder:
      // A local encoder sends a key frame; no channel is needed for that.
      NotifySubscribers(ev::Ev_MT_CodecFastUpdate_Cmd, {component, index});
      break;
    case mt::emVidMainDecoder:
    case mt::emVidAssDecoder: {
      CMtChan* chan =
          GetChan(mtchanmgr_vid::DecoderChanType(component->value()), static_cast<uint32_t>(index->value()));
      if (chan != nullptr) {
        msg->SetMsgId(ev::Ev_MT_CodecNeedKeyFrame_Ntf);
        (void)chan->HandleMsg(msg, srcId, srcNode);
      }
      break;
    }
    default:
      break;
  }
  return 1;
}

uint32_t CMtChanMgr::OnGetCloseMainVid_Req(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnGetCloseMainVid_Req] m_bUIVidOffCmd = %d", m_bUIVidOffCmd);
  mt::TBOOL32 off;
  off.set_value(m_bUIVidOffCmd != 0);
  CMtMsg rsp;
  rsp.SetMsgId(ev::Ev_MT_BLL_Conf_GetCloseMainVid_Rsp);
  rsp.AddBody(off);
  ReplyKeepingSession(*msg, rsp);
  return 1;
}

uint32_t CMtChanMgr::OnRemoteLoop_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  const auto* start = msg->GetBody<mt::TBOOL32>(0);
  if (start == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtChanMgr::OnRemoteLoop_Cmd] needs a TBOOL32, dropped\n");
    return 1;
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnRemoteLoop_Cmd] bStart=%d", start->value() ? 1 : 0);
  if (start->value() == (m_bRemoteLoop != 0)) return 1;
  m_bRemoteLoop = start->value() ? 1 : 0;
  CMtChan* video = GetChan(mt::emChanSendVideo, 0);
  if (video != nullptr && video->IsConnected()) {
    (void)video->HandleMsg(msg, srcId, srcNode);
  } else {
    MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnRemoteLoop_Cmd] sendvideo chan is not connected");
  }
  CMtChan* audio = GetChan(mt::emChanSendAudio, 0);
  if (audio != nullptr && audio->IsConnected()) {
    (void)audio->HandleMsg(msg, srcId, srcNode);
  } else {
    MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnRemoteLoop_Cmd] sendaudio chan is not connected");
  }
  return 1;
}

uint32_t CMtChanMgr::OnRemoteLoop_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  CMtChan* chan = GetChan(mt::emChanSendVideo, 0);
  if (chan == nullptr) {
    MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnRemoteLoop_Req] pChan is NULL ");
    return 1;
  }
  (void)chan->HandleMsg(msg, srcId, srcNode);
  return 1;
}

uint32_t CMtChanMgr::OnGetAudRmtLoopStateReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  CMtChan* chan = GetChan(mt::emChanSendAudio, 0);
  if (chan == nullptr) {
    MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnGetAudRmtLoopStateReq] pChan is NULL ");
    return 1;
  }
  (void)chan->HandleMsg(msg, srcId, srcNode);
  return 1;
}

uint32_t CMtChanMgr::OnMcuAdjustRes_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* type = msg->GetBody<mt::TU32>(0);
  const auto* width = msg->GetBody<mt::TU32>(1);
  const auto* height = msg->GetBody<mt::TU32>(2);
  const auto* index = msg->GetBody<mt::TU32>(3);
  if (type == nullptr || width == nullptr || height == nullptr || index == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtChanMgr::OnMcuAdjustRes_Ntf] needs four TU32, dropped\n");
    return 1;
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnMcuAdjustRes_Ntf] type=%d, w=%d, h=%d", type->value(), width->value(),
              height->value());
  mt::TS32 component;
  mt::TS32 codecIndex;
  if (type->value() == 1) {
    component = ConfS32(mt::emVidMainEncoder);
    codecIndex = ConfS32(static_cast<int32_t>(index->value()));
  } else if (type->value() == 3) {
    component = ConfS32(mt::emVidAssEncoder);
    codecIndex = ConfS32(0);
  } else {
    return 1;
  }
  mt::TU16 w;
  w.set_value(width->value() & 0xFFFF);
  mt::TU16 h;
  h.set_value(height->value() & 0xFFFF);
  NotifySubscribers(mtchanmgr_vid::EncAdjustName(ev::Ev_MT_BLL_Conf_SetEncRes_Ntf, ev::Ev_MT_BLL_Conf_PeerAdjustRes_Ntf,
                                                 ev::Ev_MT_CodecSetEncRes_Cmd),
                    {&component, &codecIndex, &w, &h});
  return 1;
}

uint32_t CMtChanMgr::OnMcuAdjustFps_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* type = msg->GetBody<mt::TU32>(0);
  const auto* fps = msg->GetBody<mt::TU32>(1);
  if (type == nullptr || fps == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtChanMgr::OnMcuAdjustFps_Ntf] needs two TU32, dropped\n");
    return 1;
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnMcuAdjustFps_Ntf] fps=%d", fps->value());
  mt::TS32 component;
  if (type->value() == 1) {
    component = ConfS32(mt::emVidMainEncoder);
  } else if (type->value() == 3) {
    component = ConfS32(mt::emVidAssEncoder);
  } else {
    return 1;
  }
  const mt::TS32 codecIndex = ConfS32(0);
  mt::TU8 rate;
  rate.set_value(fps->value() & 0xFF);
  NotifySubscribers(mtchanmgr_vid::EncAdjustName(ev::Ev_MT_BLL_Conf_SetEncFps_Ntf, ev::Ev_MT_BLL_Conf_PeerAdjustFps_Ntf,
                                                 ev::Ev_MT_CodecSetEncFps_Cmd),
                    {&component, &codecIndex, &rate});
  return 1;
}

uint32_t CMtChanMgr::ConfSetChanAddr_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  const auto* type = msg->GetBody<mt::TS32>(0);
  const auto* index = msg->GetBody<mt::TS32>(1);
  if (type == nullptr || index == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtChanMgr::ConfSetChanAddr_Cmd] needs TS32 channel type and index, dropped\n");
    return 1;
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::ConfSetChanAddr_Cmd] chanType=%s, chanidx=%d",
              MtChanTypeName(static_cast<uint32_t>(type->value())), index->value());
  CMtChan* chan = GetChan(static_cast<uint32_t>(type->value()), static_cast<uint32_t>(index->value()));
  if (chan != nullptr) (void)chan->HandleMsg(msg, srcId, srcNode);
  return 1;
}

uint32_t CMtChanMgr::MainVideoOff_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  m_bUIVidOffCmd = 1;
  if (MtChanReadFlag("emMt_Rt_IsRtcRigisted")) {
    // The RTC service closes the main video of the meeting itself.
    msg->SetMsgId(ev::Ev_Rtc_Close_MainVid_Cmd);
    (void)PostTo(*msg, emRouteNotify);  // session id and bodies as they came; a failure is logged
    return 1;
  }
  for (uint32_t type : {static_cast<uint32_t>(mt::emChanSendVideo), static_cast<uint32_t>(mt::emChanRecvVideo)}) {
    const uint32_t count = m_mapChanNum[type];
    for (uint32_t index = 0; index < count; ++index) {
      CMtChan* chan = GetChan(type, index);
      if (chan != nullptr && chan->IsConnected()) (void)chan->HandleMsg(msg, srcId, srcNode);
    }
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::MainVideoOff_Cmd] ... ");
  return 1;
}

uint32_t CMtChanMgr::OnPrimoVideoOffInd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (m_bUIVidOffCmd != 0) return 1;  // our own switching off, not the peer's
  MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnPrimoVideoOffInd]  m_bPrimoVideoOff = %d", m_bPrimoVideoOff);
  m_bPrimoVideoOff = 1;
  if (m_pcMtCall == nullptr || !m_pcMtCall->IsCallState(mt::emCallP2P)) return 1;
  CMtChan* send = GetChan(mt::emChanSendVideo, 0);
  CMtChan* recv = GetChan(mt::emChanRecvVideo, 0);
  if (send == nullptr || recv == nullptr || send->m_emChanState != mt::emChanIdle ||
      recv->m_emChanState != mt::emChanIdle) {
    return 1;
  }
  NotifySubscribers(ev::Ev_MT_BLL_Conf_PrimoVideoOff_Ntf, {});
  // The call goes into the call records as an audio call.
  mt::TMTCallRecord record = m_pcMtCall->m_tCallRecord;
  record.set_calltype(mt::emAudio);
  NotifySubscribers(ev::Ev_MT_RecordModify_Req, {&record});
  MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnPrimoVideoOffInd]  state =%s", m_pcMtCall->CallStateName());
  return 1;
}

int CMtChanMgr::OnPrimoVideoOff_Timer(CMessage* /*msg*/) {
  if (m_pcMtCall == nullptr || !m_pcMtCall->IsCallState(mt::emCallP2P)) return 1;
  NotifySubscribers(ev::Ev_MT_BLL_Conf_PrimoVideoOff_Ntf, {});
  MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnPrimoVideoOff_Timer] ... ");
  return 1;
}

uint32_t CMtChanMgr::OnMultiCastAddrNtf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* type = msg->GetBody<mt::TU32>(0);
  const auto* addr = msg->GetBody<mt::TNetAddr>(1);
  if (type == nullptr || addr == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtChanMgr::OnMultiCastAddrNtf] needs a TU32 channel type and a TNetAddr, dropped\n");
    return 1;
  }
  mt::TS32 component;  // no value for a channel type without a decoder of its own
  switch (type->value()) {
    case mt::emChanRecvAudio:
      component.set_value(mt::emAudMainDecoder);
      break;
    case mt::emChanRecvVideo:
      component.set_value(mt::emVidMainDecoder);
      break;
    case mt::emChanRecvAssVideo:
      component.set_value(mt::emVidAssDecoder);
      break;
    default:
      break;
  }
  const mt::TS32 index = ConfS32(0);
  mt::TU32 ip;
  ip.set_value(addr->ip());
  mt::TU16 port;
  port.set_value(addr->port() & 0xFFFF);
  NotifySubscribers(ev::Ev_MT_CodecSetMultiCastAddr_Cmd, {&component, &index, &ip, &port});
  MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::OnMultiCastAddrNtf]...");
  return 1;
}

uint32_t CMtChanMgr::OnChanConnectedEnd_Ntf(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  NotifyMcLocAlias();
  CMtConfCtrl* ctrl = m_pcMtCall != nullptr ? m_pcMtCall->m_pcConfCtrl : nullptr;
  if (ctrl != nullptr) {
    ctrl->OnSendVideoAliasToMc();
    ctrl->OnSendStatusToPeer();
  }
  return 1;
}

void CMtChanMgr::NotifyMcLocAlias() {
  if (m_pcMtCall == nullptr || m_pcMtCall->m_dwPeerVendorId != 2) return;  // own-vendor equipment only
  mt::TRpMtLoc locs;
  const uint32_t count = m_mapChanNum[mt::emChanSendVideo];
  for (uint32_t i = 0; i < count; ++i) {
    CMtChan* chan = GetChan(mt::emChanSendVideo, i);
    if (chan == nullptr || !chan->IsConnected()) continue;
    char alias[33];
    (void)std::snprintf(alias, sizeof alias, "Chan%d", static_cast<int>(i));
    mt::TMtLoc* loc = locs.add_mt_loc();
    loc->set_direct(mt::emChannelSend);
    loc->set_mediatype(mt::emMediaVideo);
    loc->set_stream_id(static_cast<mt::EmCodecComponentIndex>(chan->GetChanIndex()));
    loc->set_stream_alias(alias);
  }
  if (locs.mt_loc_size() == 0) return;
  CMtMsg cmd;
  cmd.SetMsgId(ev::Ev_Mtpa_NotifyPeerLocAlias_Cmd);
  cmd.AddBody(locs);
  PostMsgToPa(cmd);
  MT_LOG_INFO(kMdlMtConf, "[CMtChanMgr::NotifyMcLocAlias] ...");
}
