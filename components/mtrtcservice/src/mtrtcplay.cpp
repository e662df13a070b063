// Play planning: the play request of the terminal service becomes queued
// subscribe, change and stop steps for the streams the user sees, and the
// terminals the request names are asked for their streams or information.

#include <algorithm>
#include <list>
#include <map>
#include <memory>
#include <string>

#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtccall.h"
#include "mtrtccommon.h"
#include "mtrtcconfctrl.h"
#include "mtrtcconvert.h"
#include "structconf.pb.h"

namespace {

// Play items and ids are counted with an 8-bit position: a request is taken
// with at most this many of each (the first ones).
constexpr int kPlayMaxItems = 255;
constexpr int kPlayMaxIds = 255;

// Subscribe type of a change step.
constexpr int32_t kPlaySubTypeChange = 1;

// The steps one planning can give, in the order they are queued: changes of
// resolution first, then stops, then new subscriptions.
struct PlaySteps {
  TRtcAddStopItem mainChange;
  TRtcAddStopItem dualChange;
  TRtcAddStopItem mainStop;
  TRtcAddStopItem dualStop;
  TRtcAddStopItem mainAdd;
  TRtcAddStopItem dualAdd;
};

void PlayAddStopId(TRtcStreamIdList& list, const std::string& id) {
  TRtcStreamId entry{};
  RtcSetField(entry.m_achStreamId, id);
  list.m_vStreamIds.push_back(entry);
}

// Cuts a request to what it is taken with; true when something was cut.
bool PlayCutRequest(mt::TRtcPlayParam& param) {
  bool cut = false;
  if (param.playlist_size() > kPlayMaxItems) {
    param.mutable_playlist()->DeleteSubrange(kPlayMaxItems, param.playlist_size() - kPlayMaxItems);
    cut = true;
  }
  if (param.idlist_size() > kPlayMaxIds) {
    param.mutable_idlist()->DeleteSubrange(kPlayMaxIds, param.idlist_size() - kPlayMaxIds);
    cut = true;
  }
  return cut;
}

}  // namespace

// ---------------------------------------------------------------------------
// The play request

uint32_t CMtRtcConfCtrl::OnRtcPlay_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* param = msg->GetBody<mt::TRtcPlayParam>(0);
  if (param == nullptr) {
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnRtcPlay_Cmd] body 0 is not TRtcPlayParam, dropped");
    return 1;
  }
  const uint32_t state = m_pcRtcCall != nullptr ? m_pcRtcCall->CallState() : emRtcCallIdle;
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnRtcPlay_Cmd]callstate=%d,  m_lstAddStopsize=%d,playList: %s, ", state,
              static_cast<int>(m_lstAddStop.size()), DescribeRecord(*param, {.single_line = true}).c_str());

  m_tNextPlayParam = *param;
  if (PlayCutRequest(m_tNextPlayParam)) {
    MT_LOG_WARN(kMdlMtRtcSer,
                "[CMtRtcConfCtrl::OnRtcPlay_Cmd] request of %d play items and %d ids taken with the first %d and %d",
                param->playlist_size(), param->idlist_size(), m_tNextPlayParam.playlist_size(),
                m_tNextPlayParam.idlist_size());
  }
  if (!m_lstAddStop.empty()) {
    // Waits for the running steps; a later request takes its place.
    m_bHasNextPlay = true;
    return 1;
  }
  m_tCurPlayParam = m_tNextPlayParam;
  m_tNextPlayParam.clear_playlist();
  OnRtcPlay_Cmd();
  return 1;
}

// ---------------------------------------------------------------------------
// Planning

void CMtRtcConfCtrl::OnRtcPlay_Cmd() {
  HandleIdParam();

  std::map<std::string, uint32_t> previous;  // stream id -> EmMtResolution asked for before
  previous.swap(m_mapSubVideo);

  (void)RtcPostNotify(ev::Ev_MT_PlayStream_Cmd, {&m_tCurPlayParam});

  auto steps = std::make_unique<PlaySteps>();
  TRtcSubscribe& mainChange = steps->mainChange.m_tSub;
  TRtcSubscribe& dualChange = steps->dualChange.m_tSub;
  TRtcSubscribe& mainAdd = steps->mainAdd.m_tSub;
  TRtcSubscribe& dualAdd = steps->dualAdd.m_tSub;

  const int count = m_tCurPlayParam.playlist_size();
  for (int i = 0; i < count; ++i) {
    const mt::TRtcPlayItem& item = m_tCurPlayParam.playlist(i);
    const std::string& id = item.streamid();
    if (item.is_local() || id.empty() || item.is_staticpic()) continue;
    const auto stream = m_mapStreamList.find(id);
    if (stream == m_mapStreamList.end()) continue;
    if (m_mapSubVideo.count(id) != 0) {
      // One stream is asked for once: the first item that names it counts.
      MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnRtcPlay_Cmd] stream %s named again by item %d, taken once",
                  id.c_str(), i);
      continue;
    }
    const bool dual = stream->second.m_emMediaType == emRtcMediaDualVideo;
    const uint32_t res = static_cast<uint32_t>(item.res());
    const auto before = previous.find(id);
    if (before != previous.end() && before->second == res) {
      m_mapSubVideo[id] = res;
      previous.erase(before);
      continue;
    }
    const bool change = before != previous.end();
    TRtcSubscribe& rec = change ? (dual ? dualChange : mainChange) : (dual ? dualAdd : mainAdd);
    if (rec.m_wStreamNum >= kRtcMaxSubStreamNum) {
      // The record holds the first streams of the request; a stream asked
      // for already stays as it is.
      MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnRtcPlay_Cmd] %s record full (%d streams), stream %s left out",
                  change ? "change" : "subscribe", kRtcMaxSubStreamNum, id.c_str());
      if (change) {
        m_mapSubVideo[id] = before->second;
        previous.erase(before);
      }
      continue;
    }
    TRtcSubStream& entry = rec.m_atStream[rec.m_wStreamNum++];
    RtcPlayItemToSubStream(item, entry);
    if (i == 0 && !dual) entry.m_emPriority = emRtcPriorityMiddle;
    m_mapSubVideo[id] = res;
    if (change) previous.erase(before);
  }

  m_bHasNextPlay = false;

  // Streams no longer wanted.
  TRtcStreamIdList& mainStop = steps->mainStop.m_tStop;
  TRtcStreamIdList& dualStop = steps->dualStop.m_tStop;
  for (const auto& [id, res] : previous) {
    const auto stream = m_mapStreamList.find(id);
    if (stream == m_mapStreamList.end()) continue;
    switch (stream->second.m_emMediaType) {
      case emRtcMediaDualVideo:
        PlayAddStopId(dualStop, id);
        break;
      case emRtcMediaVideo:
      case emRtcMediaConfVideo:
      case emRtcMediaConfVmp:
        PlayAddStopId(mainStop, id);
        break;
      default:
        break;
    }
  }

  const std::string subTransId = TransIdOf(kRtcConnSub);
  steps->mainChange.m_emType = kRtcStepChange;
  steps->dualChange.m_emType = kRtcStepChange;
  steps->mainStop.m_emType = kRtcStepStop;
  steps->dualStop.m_emType = kRtcStepStopDual;
  steps->mainAdd.m_emType = kRtcStepSub;
  steps->dualAdd.m_emType = kRtcStepSubDual;
  mainChange.m_emSubType = kPlaySubTypeChange;
  dualChange.m_emSubType = kPlaySubTypeChange;
  for (TRtcSubscribe* rec : {&mainChange, &dualChange, &mainAdd, &dualAdd}) {
    RtcSetField(rec->m_achTransportId, subTransId);
  }
  RtcSetField(mainStop.m_achTransportId, subTransId);
  RtcSetField(dualStop.m_achTransportId, subTransId);

  std::list<TRtcAddStopItem> queued;
  if (mainChange.m_wStreamNum != 0) queued.push_back(std::move(steps->mainChange));
  if (dualChange.m_wStreamNum != 0) queued.push_back(std::move(steps->dualChange));
  if (!mainStop.m_vStreamIds.empty()) queued.push_back(std::move(steps->mainStop));
  if (!dualStop.m_vStreamIds.empty()) {
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnRtcPlay_Cmd]  stop ass sub,%d, first streamid:%s",
                static_cast<int>(dualStop.m_vStreamIds.size()), dualStop.m_vStreamIds.front().m_achStreamId);
    queued.push_back(std::move(steps->dualStop));
  }
  if (mainAdd.m_wStreamNum != 0) queued.push_back(std::move(steps->mainAdd));
  if (dualAdd.m_wStreamNum != 0) {
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnRtcPlay_Cmd]  add ass sub,%d, first streamid:%s, res=%d",
                dualAdd.m_wStreamNum, dualAdd.m_atStream[0].m_achStreamId,
                dualAdd.m_atStream[0].m_atLayer[0].m_emResolution);
    queued.push_back(std::move(steps->dualAdd));
  }
  PlayQueueSteps(queued);
}

void CMtRtcConfCtrl::PlayQueueSteps(std::list<TRtcAddStopItem>& steps) {
  if (steps.empty()) return;
  // All steps of the request are in the queue before the first one runs: a
  // change step ends at once, and the queue must not run empty (and
  // acknowledge the request) while the request's other steps are still to
  // come.
  const bool idle = m_lstAddStop.empty();
  const size_t added = steps.size();
  m_lstAddStop.splice(m_lstAddStop.end(), steps);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnRtcPlay_Cmd] %d steps queued, m_lstAddStop size=%d",
              static_cast<int>(added), static_cast<int>(m_lstAddStop.size()));
  if (idle) DoSubStop(m_lstAddStop.front());
}

// ---------------------------------------------------------------------------
// Terminals of the request

void CMtRtcConfCtrl::HandleIdParam() {
  auto required = std::make_unique<TRtcStreamRequiredList>();
  auto terInfo = std::make_unique<TRtcTermInfoCmdList>();
  for (const mt::TRtcIdItem& item : m_tCurPlayParam.idlist()) {
    const TRtcLabel label{static_cast<uint16_t>(item.mtid().mcu_id()), static_cast<uint16_t>(item.mtid().ter_id())};
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::HandleIdParam] mcu_id:%d,ter_id:%d", label.m_wMcuNo, label.m_wMtNo);
    const RtcLabelKey key = RtcKeyOf(label);
    const auto term = m_mapTerminalList.find(key);
    if (term != m_mapTerminalList.end()) {
      if (term->second.m_bAudioJoinConf != 0) continue;  // joined with audio only: no video to ask for
      if (required->m_wNum >= kRtcMaxRequiredNum) {
        MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::HandleIdParam] stream request full (%d), [%d,%d] left out",
                    kRtcMaxRequiredNum, label.m_wMcuNo, label.m_wMtNo);
        continue;
      }
      TRtcStreamRequired& entry = required->m_atRequired[required->m_wNum++];
      entry.m_tLabel = label;
      entry.m_emMediaType = emRtcMediaVideo;
      entry.m_emPriority = emRtcPriorityLow;
      m_mapReqTerInfo[key] = 1;
      MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::HandleIdParam] tStreamRequiredList:%d", required->m_wNum);
      continue;
    }
    if (terInfo->m_wNum >= kRtcMaxTermInfoNum) {
      MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::HandleIdParam] terminal request full (%d), [%d,%d] left out",
                  kRtcMaxTermInfoNum, label.m_wMcuNo, label.m_wMtNo);
      continue;
    }
    TRtcTermInfoCmd& entry = terInfo->m_atCmd[terInfo->m_wNum++];
    entry.m_bUseLabel = 1;
    entry.m_tLabel = label;
    m_mapReqTerInfo[key] = 1;
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::HandleIdParam] tTermInfoCmdList:%d", terInfo->m_wNum);
  }
  if (required->m_wNum != 0) {
    (void)SendConfMsgAs("HandleIdParam", emRtcConfStreamListCmd, required.get(), sizeof(*required));
  }
  if (terInfo->m_wNum != 0) {
    (void)SendConfMsgAs("HandleIdParam", emRtcConfTerminalInfoCmd, terInfo.get(), sizeof(*terInfo));
  }
}

