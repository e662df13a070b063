// The subscription steps of the RTC conference (audio subscriptions, stops
// of streams that left, the step queue sent to the server one step at a
// time) and the presentation publish queue.

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtccall.h"
#include "mtrtccommon.h"
#include "mtrtcconfctrl.h"
#include "structbase.pb.h"
#include "structconf.pb.h"

namespace {

// Conference message types of the steps.
constexpr uint16_t kSubQSubscribe = emRtcConfSubscribe;          // "subscribe"
constexpr uint16_t kSubQSubscribeChange = emRtcConfSubscribeChange;  // "subscribe_change"
constexpr uint16_t kSubQSubscribeStop = emRtcConfSubscribeStop;  // "subscribe_stop"
constexpr uint16_t kSubQRestartIce = emRtcConfRestartIceReq;     // "restartICE_req"

constexpr size_t kSubQMaxAudio = 8;       // audio streams subscribed at most
constexpr uint32_t kSubQPriorityHigh = 2;
constexpr uint32_t kSubQKindConfVideo = 6;  // kind asked for with an unknown owner

void SubQAddStopId(TRtcStreamIdList& list, const std::string& id) {
  TRtcStreamId entry{};
  RtcSetField(entry.m_achStreamId, id);
  list.m_vStreamIds.push_back(entry);
}

std::string SubQFirstStopId(const TRtcStreamIdList& list) {
  return list.m_vStreamIds.empty() ? std::string() : RtcFieldText(list.m_vStreamIds.front().m_achStreamId);
}

}  // namespace

// ---------------------------------------------------------------------------
// Audio subscriptions and streams that left

void CMtRtcConfCtrl::SubOrStopStream(bool bFullList, bool bAdd, const mt::TRtcStreamList& list) {
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::SubOrStopStream] bAdd=%d, listSize=%d", bAdd ? 1 : 0, list.stream_size());

  const std::string subTransId = TransIdOf(kRtcConnSub);

  if (bAdd) {
    std::vector<const mt::TRtcStream*> audio;
    for (const mt::TRtcStream& stream : list.stream()) {
      if (!bFullList && !stream.is_audio()) {
        JudgeHaveTerInfo(stream.mtid().mcu_id(), stream.mtid().ter_id(), kSubQKindConfVideo);
      }
      if (IsLocalMtId(stream.mtid()) && !stream.is_mix()) continue;  // our own
      if (stream.is_audio()) {
        audio.push_back(&stream);
      } else if (stream.is_ass() && m_bSendDual && m_lstAssPubOffer.empty()) {
        // Another terminal presents: ours stops. The empty entry stands for
        // the close in progress.
        m_lstAssPubOffer.emplace_back();
        CloseAssStream();
        MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::SubOrStopStream] unpub assVideo ");
      }
    }
    TRtcAddStopItem item;
    item.m_emType = kRtcStepSub;
    TRtcSubscribe& sub = item.m_tSub;
    RtcSetField(sub.m_achTransportId, subTransId);
    for (const mt::TRtcStream* stream : audio) {
      if (m_lstSubAudio.size() >= kSubQMaxAudio || sub.m_wStreamNum >= kRtcMaxSubStreamNum) break;
      const std::string& id = stream->streamid();
      // A stream subscribed already is not asked for (nor counted) twice.
      if (std::find(m_lstSubAudio.begin(), m_lstSubAudio.end(), id) != m_lstSubAudio.end()) continue;
      TRtcSubStream& entry = sub.m_atStream[sub.m_wStreamNum++];
      RtcSetField(entry.m_achStreamId, id);
      entry.m_byLayerNum = 0;
      entry.m_emPriority = static_cast<int32_t>(kSubQPriorityHigh);
      entry.m_emPayloadType = 0;
      sub.m_bSupportAudioRtx = 1;
      m_lstSubAudio.push_back(id);
    }
    if (sub.m_wStreamNum != 0) PushCheckAddStop(item);
    return;
  }

  TRtcAddStopItem mainStop;
  mainStop.m_emType = kRtcStepStop;
  TRtcAddStopItem dualStop;
  dualStop.m_emType = kRtcStepStopDual;
  RtcSetField(mainStop.m_tStop.m_achTransportId, subTransId);
  RtcSetField(dualStop.m_tStop.m_achTransportId, subTransId);
  for (const mt::TRtcStream& stream : list.stream()) {
    const std::string& id = stream.streamid();
    if (auto audio = std::find(m_lstSubAudio.begin(), m_lstSubAudio.end(), id); audio != m_lstSubAudio.end()) {
      SubQAddStopId(mainStop.m_tStop, id);
      m_lstSubAudio.erase(audio);
      MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::SubOrStopStream] Audio left:%s", id.c_str());
    }
    if (auto video = m_mapSubVideo.find(id); video != m_mapSubVideo.end()) {
      m_mapSubVideo.erase(video);
      SubQAddStopId(stream.is_ass() ? dualStop.m_tStop : mainStop.m_tStop, id);
    }
  }
  if (!mainStop.m_tStop.m_vStreamIds.empty()) PushCheckAddStop(mainStop);
  if (!dualStop.m_tStop.m_vStreamIds.empty()) {
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::SubOrStopStream]  stop ass sub,%d, first streamid:%s",
                static_cast<int>(dualStop.m_tStop.m_vStreamIds.size()), SubQFirstStopId(dualStop.m_tStop).c_str());
    PushCheckAddStop(dualStop);
  }
}

// ---------------------------------------------------------------------------
// The step queue

void CMtRtcConfCtrl::DoSubStop(TRtcAddStopItem& item) {
  // Every step that waits for answers (or whose send failed) ends by its
  // answers or by this timer, never by nobody.
  KillTimer(kTimerRtcSubStepAnswer);
  if (item.m_emType != kRtcStepChange) SetTimer(kTimerRtcSubStepAnswer, kSubStepAnswerMs);
  switch (item.m_emType) {
    case kRtcStepSub:
    case kRtcStepSubDual: {
      const TRtcSubscribe& sub = item.m_tSub;
      MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::DoSubStop]  add sub,count=%d, Type=%d, first streamid:%s, res=%d",
                  sub.m_wStreamNum, item.m_emType, RtcFieldText(sub.m_atStream[0].m_achStreamId).c_str(),
                  sub.m_atStream[0].m_atLayer[0].m_emResolution);
      // One subscribe offer comes for each stream asked for.
      if (SendConfMsg(kSubQSubscribe, &sub, sizeof(sub))) m_wAddStopNum = sub.m_wStreamNum;
      return;
    }
    case kRtcStepChange: {
      const TRtcSubscribe& sub = item.m_tSub;
      MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::DoSubStop]  change sub,%d, first streamid:%s, res=%d",
                  sub.m_wStreamNum, RtcFieldText(sub.m_atStream[0].m_achStreamId).c_str(),
                  sub.m_atStream[0].m_atLayer[0].m_emResolution);
      // No offer follows a change: the next step starts at once (item is
      // gone after this).
      if (SendConfMsg(kSubQSubscribeChange, &sub, sizeof(sub))) {
        PopAddStoplist();
      } else {
        SetTimer(kTimerRtcSubStepAnswer, kSubStepAnswerMs);  // not sent: retried like an unanswered step
      }
      return;
    }
    case kRtcStepStop:
    case kRtcStepStopDual: {
      MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::DoSubStop]  stop sub,count=%d, Type=%d, first streamid:%s",
                  static_cast<int>(item.m_tStop.m_vStreamIds.size()), item.m_emType,
                  SubQFirstStopId(item.m_tStop).c_str());
      // The adapter hands up one new subscribe offer for a stop.
      if (SendConfMsg(kSubQSubscribeStop, &item.m_tStop, sizeof(item.m_tStop))) m_wAddStopNum = 1;
      return;
    }
    case kRtcStepIceRestart:
      MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::DoSubStop]  ice restart");
      if (SendConfMsg(kSubQRestartIce, &item.m_tIce, sizeof(item.m_tIce))) m_wAddStopNum = 1;
      return;
    default:
      MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::DoNextSubStop]  error type");
      return;
  }
}

void CMtRtcConfCtrl::PopAddStoplist() {
  const uint32_t state = m_pcRtcCall != nullptr ? m_pcRtcCall->CallState() : emRtcCallIdle;
  if (state != emRtcCallConnected) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::PopAddStoplist]return state=%d", state);
    return;
  }
  if (m_lstAddStop.empty()) return;
  KillTimer(kTimerRtcSubStepAnswer);
  m_lstAddStop.pop_front();
  if (!m_lstAddStop.empty()) {
    DoSubStop(m_lstAddStop.front());
    return;
  }
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::PopAddStoplist].....");
  const mt::TU32 index = RtcU32(m_tCurPlayParam.index());
  mt::TBOOL32 done;
  done.set_value(true);
  RtcPostNotify(ev::Ev_MT_RtcPlay_Ntf, {&index, &done});
  m_tCurPlayParam.Clear();
  if (m_bHasNextPlay) {
    // The request that waited for the steps is planned now.
    m_tCurPlayParam = m_tNextPlayParam;
    m_tNextPlayParam.clear_playlist();
    OnRtcPlay_Cmd();
  }
}

namespace {

const char* SubQStepName(uint32_t type) {
  switch (type) {
    case kRtcStepSub: return "subscribe";
    case kRtcStepSubDual: return "subscribe dual";
    case kRtcStepChange: return "subscribe_change";
    case kRtcStepStop: return "subscribe_stop";
    case kRtcStepStopDual: return "subscribe_stop dual";
    case kRtcStepIceRestart: return "restartICE_req";
    default: return "unknown";
  }
}

// The streams a step names, for its log line ("" for an ICE restart).
std::string SubQStepStreams(const TRtcAddStopItem& item) {
  std::string text;
  auto add = [&text](const std::string& id) {
    if (!text.empty()) text += ',';
    text += id;
  };
  if (item.m_emType == kRtcStepStop || item.m_emType == kRtcStepStopDual) {
    for (const TRtcStreamId& id : item.m_tStop.m_vStreamIds) add(RtcFieldText(id.m_achStreamId));
  } else if (item.m_emType != kRtcStepIceRestart) {
    const int n = std::min<int>(item.m_tSub.m_wStreamNum, kRtcMaxSubStreamNum);
    for (int i = 0; i < n; ++i) add(RtcFieldText(item.m_tSub.m_atStream[i].m_achStreamId));
  }
  return text;
}

}  // namespace

int CMtRtcConfCtrl::OnSubStepAnswerTimer(CMessage*) {
  if (m_lstAddStop.empty()) return 1;
  if (m_pcRtcCall == nullptr || m_pcRtcCall->CallState() != emRtcCallConnected) return 1;  // the reset empties it
  const TRtcAddStopItem& front = m_lstAddStop.front();
  std::string transport;
  if (front.m_emType == kRtcStepIceRestart) {
    transport = RtcFieldText(front.m_tIce.m_achTransportId);
  } else if (front.m_emType == kRtcStepStop || front.m_emType == kRtcStepStopDual) {
    transport = RtcFieldText(front.m_tStop.m_achTransportId);
  } else {
    transport = RtcFieldText(front.m_tSub.m_achTransportId);
  }
  MT_LOG_WARN(kMdlMtRtcSer,
              "[CMtRtcConfCtrl::OnSubStepAnswerTimer] step %s failed: no answer in %u ms (%d missing, %d offers "
              "with the bridge), streams: %s, transport: %s, %s",
              SubQStepName(front.m_emType), kSubStepAnswerMs, m_wAddStopNum, static_cast<int>(m_lstSubOffer.size()),
              SubQStepStreams(front).c_str(), transport.c_str(),
              front.m_bRetry ? "given up" : "retried once at the end of the queue");
  if (!front.m_bRetry) {
    TRtcAddStopItem again = front;
    again.m_bRetry = true;
    m_lstAddStop.push_back(std::move(again));
  }
  // The answers it waited for are not waited for any longer; an offer the
  // bridge did not answer leaves the offer queue, the next one goes.
  m_wAddStopNum = 0;
  if (!m_lstSubOffer.empty()) {
    m_lstSubOffer.pop_front();
    if (!m_lstSubOffer.empty()) RtcPostEncodedToDispatch(m_lstSubOffer.front());
  }
  PopAddStoplist();
  return 1;
}

// ---------------------------------------------------------------------------
// The presentation publish queue

void CMtRtcConfCtrl::OpenAssStream(uint32_t emLabel, bool bIceRestart) {
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OpenAssStream]  current bSendDual= %d, bIceRestart=%d, list_size=%d",
              m_bSendDual ? 1 : 0, bIceRestart ? 1 : 0, static_cast<int>(m_lstAssPubOffer.size()));
  if (bIceRestart != m_bSendDual) {
    // Presenting already, or an ICE restart of nothing: the command is done.
    ProcessNextAssPub();
    return;
  }
  m_bSendDual = true;
  m_emCurVidLab = emLabel;
  SendGetOfferToRtcMp(kRtcConnAssPub, kRtcMediaVideo, bIceRestart);
}

void CMtRtcConfCtrl::CloseAssStream() {
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::CloseAssStream]  current bSendDual: %d, list_size=%d",
              m_bSendDual ? 1 : 0, static_cast<int>(m_lstAssPubOffer.size()));
  if (!m_bSendDual) {
    ProcessNextAssPub();
    return;
  }
  m_bSendDual = false;
  const mt::TU32 con = RtcU32(kRtcConnAssPub);
  const mt::TU32 media = RtcU32(kRtcMediaVideo);
  RtcPostNotify(ev::Ev_MT_UnPub_Cmd, {&con, &media});
}

void CMtRtcConfCtrl::ProcessNextAssPub() {
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::ProcessNextAssPub] list_size=%d", static_cast<int>(m_lstAssPubOffer.size()));
  if (m_lstAssPubOffer.empty()) return;
  m_lstAssPubOffer.pop_front();
  while (!m_lstAssPubOffer.empty()) {
    const std::string& encoded = m_lstAssPubOffer.front();
    CMtMsg cmd;
    if (encoded.size() <= kMtMsgMaxLen) cmd.Decode(encoded.data(), static_cast<uint16_t>(encoded.size()));
    const std::string& name = cmd.GetMsgId();
    if (name == ev::Ev_Mtpa_OpenAssStream_Cmd) {
      if (const auto* label = cmd.GetBody<mt::TU32>(0)) {
        const auto* ice = cmd.GetBody<mt::TBOOL32>(1);
        OpenAssStream(label->value(), ice != nullptr && ice->value());
        return;
      }
    } else if (name == ev::Ev_Mtpa_CloseStream_Cmd) {
      CloseAssStream();
      return;
    }
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::ProcessNextAssPub] error msg = %s", name.c_str());
    m_lstAssPubOffer.pop_front();
  }
}
