// Stream, view and camera-control messages: subscription errors, mixed-
// stream labels, flow control, view orders, far-end camera control, video
// aliases and short messages.

#include "mtrtcconfctrl.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <type_traits>

#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtccommon.h"
#include "mtrtcconvert.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

// Reasons of a subscription error (EmRtcTransportError) that ask for a retry,
// and the one that ends the stream.
constexpr int32_t kViewSubErrTimeout = emRtcTpErrTimeout;
constexpr int32_t kViewSubErrNoWorkerRes = emRtcTpErrNoWorkerRes;
constexpr int32_t kViewSubErrResException = emRtcTpErrResException;

// The text of a received field: up to its NUL, at most the field less one
// character (a text that fills its field is cut).
template <size_t N>
std::string ViewText(const char (&field)[N]) {
  return std::string(field, strnlen(field, N - 1));
}

// A count of the server's record cut to the record's capacity, logged when cut.
int ViewCount(const char* who, uint32_t count, int capacity) {
  if (count <= static_cast<uint32_t>(capacity)) return static_cast<int>(count);
  MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::%s] count %u above %d, cut", who, count, capacity);
  return capacity;
}

}  // namespace

// ---------------------------------------------------------------------------
// Subscription errors

uint32_t CMtRtcConfCtrl::OnSubscribeError_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  TRtcSubscribeError rec{};
  if (!ReadServerRecord(*msg, "OnSubscribeError_Ntf", rec)) return 1;
  const std::string streamId = ViewText(rec.m_achStreamId);
  const std::string transId = ViewText(rec.m_achTransportId);
  const int32_t reason = rec.m_emReason;
  const uint32_t emConnectType = PeerTypeOfTransId(transId.c_str());

  // The error belongs to the subscription in progress when the front step
  // subscribes this very stream and still waits for answers.
  bool bFind = false;
  if (m_wAddStopNum != 0 && !m_lstAddStop.empty() && !streamId.empty()) {
    const TRtcAddStopItem& front = m_lstAddStop.front();
    if (front.m_emType == kRtcStepSub || front.m_emType == kRtcStepSubDual) {
      const int n = std::min<int>(front.m_tSub.m_wStreamNum, kRtcMaxSubStreamNum);
      for (int i = 0; i < n && !bFind; ++i) bFind = RtcFieldText(front.m_tSub.m_atStream[i].m_achStreamId) == streamId;
    }
  }
  MT_LOG_INFO(kMdlMtRtcSer,
              "[CMtRtcConfCtrl::OnSubscribeError_Ntf] emConnectType:%d, streamid:%s, reason: %d, transport_id: %s, "
              "m_lstAddStop.size=%d, m_wAddStopNum=%d,bFind=%d",
              emConnectType, streamId.c_str(), reason, transId.c_str(), static_cast<int>(m_lstAddStop.size()),
              m_wAddStopNum, bFind);

  if (bFind) {
    --m_wAddStopNum;
    if (m_wAddStopNum == 0) PopAddStoplist();
    if (reason == kViewSubErrTimeout || reason == kViewSubErrNoWorkerRes) {
      // Retried by the 3-s retry while the stream is still wanted.
      if (std::find(m_lstSubErr.begin(), m_lstSubErr.end(), streamId) == m_lstSubErr.end()) {
        m_lstSubErr.push_back(streamId);
      }
    } else {
      m_mapSubVideo.erase(streamId);
    }
  }

  if (reason == kViewSubErrResException) {
    // The stream is gone on the server: handled as reported with status 2.
    auto list = std::make_unique<TRtcStreamDescList>();
    list->m_bEnd = 1;
    list->m_emStatus = emRtcMemberDisconnected;
    list->m_wStreamNum = 1;
    RtcSetField(list->m_atStream[0].m_achStreamId, streamId);
    HandleStreamlist(false, emRtcMemberDisconnected, true, *list);
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Mixed-stream labels, flow control, view orders

uint32_t CMtRtcConfCtrl::OnMixStreamlist_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  TRtcMixStreamList rec{};
  if (!ReadServerRecord(*msg, "OnMixStreamlist_Ntf", rec)) return 1;
  const int count = ViewCount("OnMixStreamlist_Ntf", rec.m_wNum, kRtcMaxMixInfoNum);
  mt::TRtcStreamList report;
  for (int i = 0; i < count; ++i) {
    const TRtcMixInfo& entry = rec.m_atMix[i];
    const std::string id = ViewText(entry.m_achStreamId);
    const auto stream = m_mapStreamList.find(id);
    if (stream == m_mapStreamList.end()) continue;  // unknown streams are skipped
    stream->second.m_tLabel = entry.m_tLabel;
    mt::TRtcStream* s = report.add_stream();
    s->set_streamid(id);
    *s->mutable_mtid() = RtcMtIdOf(entry.m_tLabel);
  }
  (void)RtcPostNotify(ev::Ev_MT_MixStreamLabelChange_Ntf, {&report});
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnMixStreamlist_Ntf] tStreamList:%s", RtcDescribe(report).c_str());
  return 1;
}

uint32_t CMtRtcConfCtrl::OnFlowCtrl_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  TRtcFlowCtrl rec{};
  if (!ReadServerRecord(*msg, "OnFlowCtrl_Cmd", rec)) return 1;
  const int count = ViewCount("OnFlowCtrl_Cmd", rec.m_wNum, kRtcMaxFlowNum);
  for (int i = 0; i < count; ++i) {
    const TRtcFlowInfo& entry = rec.m_atFlow[i];
    mt::TString streamId;
    streamId.set_value(ViewText(entry.m_achStreamId));
    const mt::TBOOL32 flowCtrl = RtcBool(entry.m_bSendFlow != 0);
    const mt::TU32 bitrate = RtcU32(entry.m_dwBitrate);
    (void)RtcPostNotify(ev::Ev_MT_RtcFlowCtrl_Cmd, {&streamId, &flowCtrl, &bitrate});
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnFlowCtrl_Cmd] tStreamid:%s,tbFlowCtrl: %d ",
                streamId.value().c_str(), flowCtrl.value());
  }
  return 1;
}

uint32_t CMtRtcConfCtrl::OnSeeBroadcast_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  TRtcSeeBroadcast rec{};
  if (!ReadServerRecord(*msg, "OnSeeBroadcast_Ntf", rec)) return 1;
  const std::string streamId = ViewText(rec.m_achStreamId);
  mt::TViewTerParam view;
  *view.mutable_mt() = RtcMtIdOf(rec.m_tLabel);
  view.set_is_force(rec.m_bForce != 0);
  view.set_streamid(streamId);
  // The terminal and its stream asked for when they are not known yet.
  JudgeHaveTerInfo(rec.m_tLabel.m_wMcuNo, rec.m_tLabel.m_wMtNo, emRtcMediaVideo);
  JudgeHaveStreamInfo(rec.m_tLabel.m_wMcuNo, rec.m_tLabel.m_wMtNo, streamId);
  const mt::TBOOL32 turnOn = RtcBool(rec.m_bTurnOn != 0);
  (void)RtcPostNotify(ev::Ev_Mtpa_SendThisTer_Ntf, {&turnOn, &view});
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnSeeBroadcast_Ntf] bTurnOn:%d, tViewTer:%s", turnOn.value(),
              RtcDescribe(view).c_str());
  return 1;
}

// ---------------------------------------------------------------------------
// Far-end camera control

uint32_t CMtRtcConfCtrl::OnFeccMsg_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* fecc = msg->GetBody<mt::TMtFeccMsg>(0);
  const auto* dst = msg->GetBody<mt::TMtId>(1);
  const auto* src = msg->GetBody<mt::TMtId>(2);
  if (fecc == nullptr || dst == nullptr || src == nullptr) {
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnFeccMsg_Cmd] needs TMtFeccMsg, TMtId, TMtId, dropped");
    return 1;
  }
  TRtcFeccMsg rec{};
  RtcFeccMsgToCmd(*fecc, rec.m_tFecc);
  rec.m_tSrcLabel = RtcMtIdToLabel(*src);
  rec.m_tDstLabel = RtcMtIdToLabel(*dst);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnFeccMsg_Cmd] src_terid=%d,src_mcuid=%d, dst_terid=%d,dst_mcuid=%d,feccmsg=%s",
              rec.m_tSrcLabel.m_wMtNo, rec.m_tSrcLabel.m_wMcuNo, rec.m_tDstLabel.m_wMtNo, rec.m_tDstLabel.m_wMcuNo,
              RtcDescribe(*fecc).c_str());
  (void)SendConfMsgAs("OnFeccMsg_Cmd", emRtcConfFeccMsg, &rec, sizeof(rec));
  return 1;
}

uint32_t CMtRtcConfCtrl::OnFeccMsg_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  TRtcFeccMsg rec{};
  if (!ReadServerRecord(*msg, "OnFeccMsg_Ntf", rec)) return 1;
  mt::TMtFeccMsg fecc;
  RtcFeccCmdToMsg(rec.m_tFecc, fecc);
  const mt::TMtId dst = RtcMtIdOf(rec.m_tDstLabel);
  const mt::TMtId src = RtcMtIdOf(rec.m_tSrcLabel);
  (void)RtcPostNotify(ev::Ev_Mtpa_FeccMsg_Ntf, {&fecc, &dst, &src});
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnFeccMsg_Ntf] src_terid=%d,src_mcuid=%d, dst_terid=%d,dst_mcuid=%d,feccmsg=%s",
              src.ter_id(), src.mcu_id(), dst.ter_id(), dst.mcu_id(), RtcDescribe(fecc).c_str());
  return 1;
}

// ---------------------------------------------------------------------------
// Terminal information by SSRC or label

uint32_t CMtRtcConfCtrl::OnRtcGetTerInfo_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  // Both bodies are optional; one of another type drops the request.
  const uint32_t bodies = msg->GetBodyCount();
  const auto* ssrcs = msg->GetBody<mt::TMultiU32>(0);
  const auto* ids = msg->GetBody<mt::TRpMtId>(1);
  if ((bodies > 0 && ssrcs == nullptr) || (bodies > 1 && ids == nullptr)) {
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnRtcGetTerInfo_Cmd] bodies are not TMultiU32, TRpMtId, dropped");
    return 1;
  }
  if (m_emMeetingType == mt::emAudienceMeeting && m_tConfInfo.conf_type() != mt::emRestMeetingType_Sfu) {
    MT_LOG_DEBUG(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnRtcGetTerInfo_Cmd] MixConfAndAudience not need get terInfo");
    return 1;
  }

  auto rec = std::make_unique<TRtcTermInfoCmdList>();
  const int wanted = (ssrcs != nullptr ? ssrcs->values_size() : 0) + (ids != nullptr ? ids->mt_id_size() : 0);
  if (wanted > kRtcMaxTermInfoNum) {
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnRtcGetTerInfo_Cmd] %d terminals asked for, the first %d kept",
                wanted, kRtcMaxTermInfoNum);
  }
  if (ssrcs != nullptr) {
    for (const uint32_t ssrc : ssrcs->values()) {
      if (rec->m_wNum >= kRtcMaxTermInfoNum) break;
      TRtcTermInfoCmd& entry = rec->m_atCmd[rec->m_wNum++];
      entry.m_bUseLabel = 0;
      entry.m_dwSsrc = ssrc;
    }
  }
  if (ids != nullptr) {
    for (const mt::TMtId& id : ids->mt_id()) {
      if (rec->m_wNum >= kRtcMaxTermInfoNum) break;
      TRtcTermInfoCmd& entry = rec->m_atCmd[rec->m_wNum++];
      entry.m_bUseLabel = 1;
      entry.m_tLabel = RtcMtIdToLabel(id);
    }
  }
  (void)SendConfMsgAs("OnRtcGetTerInfo_Cmd", emRtcConfTerminalInfoCmd, rec.get(), sizeof(*rec));
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnRtcGetTerInfo_Cmd]count:%d,ter0id=%d, ssrc0=0x%x", rec->m_wNum,
              rec->m_atCmd[0].m_tLabel.m_wMtNo, rec->m_atCmd[0].m_dwSsrc);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnTerminalInfo_Rsp(CMtMsg*, uint32_t, uint32_t) {
  // The server's terminal-information error: nothing to do.
  MT_LOG_DEBUG(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnTerminalInfo_Rsp] ignored");
  return 1;
}

// ---------------------------------------------------------------------------
// Video aliases

uint32_t CMtRtcConfCtrl::OnVideoAlias_Req(CMtMsg*, uint32_t, uint32_t) {
  (void)RtcPostNotify(ev::Ev_Mtpa_VideoAlias_Req);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnVideoAlias_Req] asked for the video aliases");
  return 1;
}

uint32_t CMtRtcConfCtrl::OnVideoAlias_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* aliases = msg->GetBody<mt::TRpMtVideoAlias>(0);
  if (aliases == nullptr) {
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnVideoAlias_Rsp] body 0 is not TRpMtVideoAlias, dropped");
    return 1;
  }
  if (aliases->video_alias_list_size() == 0) {
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnVideoAlias_Rsp] size is 0, so return");
    return 1;
  }
  auto rec = std::make_unique<TRtcVideoAlias>();
  rec->m_tLabel = TRtcLabel{m_tLocalLabel.m_wMcu, m_tLocalLabel.m_wMt};
  const int entries = ViewCount("OnVideoAlias_Rsp", static_cast<uint32_t>(aliases->video_alias_list_size()),
                                kRtcMaxVideoAliasInfoNum);
  rec->m_wNum = static_cast<uint16_t>(entries);
  for (int i = 0; i < entries; ++i) {
    const mt::TMtVideoAlias& alias = aliases->video_alias_list(i);
    TRtcVideoAliasInfo& info = rec->m_atInfo[i];
    info.m_nCodecType = static_cast<int32_t>(alias.video_type());
    info.m_nCodecIndex = static_cast<int32_t>(alias.video_id());
    const auto& sources = alias.video_source_list().vid_source_info();
    const int n = ViewCount("OnVideoAlias_Rsp", static_cast<uint32_t>(sources.size()), kRtcMaxVideoSrcAliasNum);
    info.m_wNum = static_cast<uint16_t>(n);
    for (int j = 0; j < n; ++j) {
      info.m_atAlias[j].m_byVideoSrcIndex = static_cast<uint8_t>(sources[j].vid_port() & 0xFFu);
      RtcSetField(info.m_atAlias[j].m_achVideoSrcAlias, sources[j].port_name());
    }
  }
  (void)SendConfMsgAs("OnVideoAlias_Rsp", emRtcConfVideoAliasInd, rec.get(), sizeof(*rec));
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnVideoAlias_Rsp] tRpMtVidAlias:%s", RtcDescribe(*aliases).c_str());
  return 1;
}

uint32_t CMtRtcConfCtrl::OnTerGetTerVideoAlias_Req(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* id = msg->GetBody<mt::TMtId>(0);
  if (id == nullptr) {
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnTerGetTerVideoAlias_Req] body 0 is not TMtId, dropped");
    return 1;
  }
  const TRtcLabel label = RtcMtIdToLabel(*id);
  (void)SendConfMsgAs("OnTerGetTerVideoAlias_Req", emRtcConfVideoAliasReq, &label, sizeof(label));
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnTerGetTerVideoAlias_Req] mcu:%d, ter:%d", label.m_wMcuNo,
              label.m_wMtNo);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnTerGetTerAlias_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  auto rec = std::make_unique<TRtcVideoAlias>();
  if (!ReadServerRecord(*msg, "OnTerGetTerAlias_Rsp", *rec)) return 1;
  const mt::TMtId id = RtcMtIdOf(rec->m_tLabel);
  mt::TRpMtVideoAlias aliases;
  const int entries = ViewCount("OnTerGetTerAlias_Rsp", rec->m_wNum, kRtcMaxVideoAliasInfoNum);
  for (int i = 0; i < entries; ++i) {
    const TRtcVideoAliasInfo& info = rec->m_atInfo[i];
    if (!mt::EmCodecComponent_IsValid(info.m_nCodecType) || !mt::EmCodecComponentIndex_IsValid(info.m_nCodecIndex)) {
      // No codec of ours: the entry names nothing the terminal shows.
      MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnTerGetTerAlias_Rsp] codec_type %d, codec_index %d unknown, skipped",
                  info.m_nCodecType, info.m_nCodecIndex);
      continue;
    }
    mt::TMtVideoAlias* alias = aliases.add_video_alias_list();
    alias->set_video_type(static_cast<mt::EmCodecComponent>(info.m_nCodecType));
    alias->set_video_id(static_cast<mt::EmCodecComponentIndex>(info.m_nCodecIndex));
    mt::TRpVideoSourceInfo* sources = alias->mutable_video_source_list();
    const int n = ViewCount("OnTerGetTerAlias_Rsp", info.m_wNum, kRtcMaxVideoSrcAliasNum);
    for (int j = 0; j < n; ++j) {
      mt::TVideoSourceInfo* source = sources->add_vid_source_info();
      source->set_port_name(ViewText(info.m_atAlias[j].m_achVideoSrcAlias));
      source->set_vid_port(info.m_atAlias[j].m_byVideoSrcIndex);
    }
  }
  (void)RtcPostNotify(ev::Ev_Mtpa_TerGetTerAlias_Rsp, {&id, &aliases});
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnTerGetTerAlias_Rsp] tRpMtVidAlias:%s, tMtId:%s",
              RtcDescribe(aliases).c_str(), RtcDescribe(id).c_str());
  return 1;
}

// ---------------------------------------------------------------------------
// Short messages

uint32_t CMtRtcConfCtrl::OnSimpleMsg_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  auto rec = std::make_unique<TRtcSimpleMsg>();
  rec->m_nMsgSpeed = 1;  // the speed of a message that names none
  if (!ReadServerRecord(*msg, "OnSimpleMsg_Ntf", *rec)) return 1;
  mt::TShortMsg shortMsg;
  RtcSimpleMsgToShortMsg(*rec, shortMsg);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnSimpleMsg_Ntf] tSMsgInd:%s", shortMsg.text().c_str());
  (void)RtcPostNotify(ev::Ev_Mtpa_SMS_Ntf, {&shortMsg});
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnSimpleMsg_Ntf] tShort:%s", RtcDescribe(shortMsg).c_str());
  return 1;
}
