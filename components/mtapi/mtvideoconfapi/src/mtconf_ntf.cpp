// IMtConf's cache frame (its defaults, Init's values and the reset at the
// end of a call), the call link state, and the hand-written handlers of the
// conference and its participants: those that keep state (the conference
// lists, the online terminals, the applicant lists, what this terminal
// sees, the VIP list, the chair and the speaker) or tell two names apart.
// The other handlers are rows of tables/vc/handlers_conf.tsv.

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "mtconf_ntf_util.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

using namespace mtconfntf;

namespace {

bool NtfSameId(const TMtId_Api& a, const TMtId_Api& b) { return a.dwMcuId == b.dwMcuId && a.dwTerId == b.dwTerId; }

}  // namespace

// ---- frame ---------------------------------------------------------------

IMtConf::IMtConf() { ApplyDefaults(); }

void IMtConf::ApplyDefaults() {
  m_tViewTerParam.emType = 3;  // emMediaAV
  m_tViewTerParam.bIsSeeAllChan = 1;
  for (TAssVidStatus_Api& s : m_tAssSndStreamStatus.atAssVidStatus) {
    s.tPcAssSrc.emAppType = 10;  // emClientAppMTCEnd
    s.tPcAssSrc.emAuthType = 3;  // emAuthEnd
  }
  for (TAssVidStatus_Api& s : m_tAssRcvStreamStatus.atAssVidStatus) {
    s.tPcAssSrc.emAppType = 10;
    s.tPcAssSrc.emAuthType = 3;
  }
  for (TMtVmpItem_Api& it : m_tConfInfo.tVmpParam.atMtItem) it.emMtType = 1;
  for (TMtVmpItem_Api& it : m_tCustomVmpParam.atMtItem) it.emMtType = 1;
}

void IMtConf::ResetMemberState() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  m_bRecallDial = 1;
  std::memset(m_achCallId, 0, sizeof m_achCallId);
  m_bSeeSpecTerAss = 0;
  std::fill(std::begin(m_abConfListDone), std::end(m_abConfListDone), 0);
  ResetConfData();
}

void IMtConf::ResetConfData() {
  m_bIsEncrypt = 0;
  m_bIsChimeIn = 0;
  m_bIsConfVmp = 0;
  m_bIsCustomVmp = 0;
  m_bInVac = 0;
  m_bIsDiscussMode = 0;
  m_bIsCustomMix = 0;
  m_bIsPolling = 0;
  m_bSelVmp = 0;
  m_dwTotalRoomNum = 0;
  m_dwUsedRoomNum = 0;
  m_dwConfRemainTime = 0;
  std::memset(&m_tCloudRecordState, 0, sizeof m_tCloudRecordState);
  m_bView = 0;
  std::memset(&m_tViewTerParam, 0, sizeof m_tViewTerParam);
  std::memset(&m_tPeerVideoAlias, 0, sizeof m_tPeerVideoAlias);
  std::memset(&m_tPeerVideoSrc, 0, sizeof m_tPeerVideoSrc);
  std::memset(&m_tMissCallParam, 0, sizeof m_tMissCallParam);
  std::memset(&m_tMtCallLinkState, 0, sizeof m_tMtCallLinkState);
  std::memset(&m_tAssSndStreamStatus, 0, sizeof m_tAssSndStreamStatus);
  std::memset(&m_tConfDetailInfo, 0, sizeof m_tConfDetailInfo);
  std::memset(&m_tSelfLabel, 0, sizeof m_tSelfLabel);
  std::memset(&m_tParticipantsCount, 0, sizeof m_tParticipantsCount);
  std::memset(&m_tConfInfo, 0, sizeof m_tConfInfo);
  m_vecVipList.clear();
  std::memset(&m_tCurPollMt, 0, sizeof m_tCurPollMt);
  std::memset(&m_tDualStreamSender, 0, sizeof m_tDualStreamSender);
  std::memset(&m_tCustomVmpParam, 0, sizeof m_tCustomVmpParam);
  std::memset(&m_tPollInfo, 0, sizeof m_tPollInfo);
  m_mapChanSeeing.clear();
  m_vecHoldConfList.clear();
  m_vecBookConfList.clear();
  m_vecTempConfList.clear();
  m_mapOnLineTer.clear();
  m_mapTerStatus.clear();
  m_vecApplySpeak.clear();
  m_vecApplyChair.clear();
  m_vecApplyChimeIn.clear();
  m_vecApplyCancelMute.clear();
  m_mapRtcStream.clear();
}

void IMtConf::UpdateConfModeFlags() {
  const int32_t mix = m_tConfInfo.tMixParam.emDiscussMode;
  m_bInVac = mix == 3 || mix == 4;
  m_bIsDiscussMode = mix == 1 || mix == 4;
  m_bIsCustomMix = mix == 2;
  m_bIsConfVmp = m_tConfInfo.tVmpParam.emVmpMode != 0;
  m_bIsChimeIn = 0;
  const uint32_t n = std::min<uint32_t>(m_tConfInfo.tMixParam.byMixItemNum, kMtMixMemberMax);
  for (uint32_t i = 0; i < n; ++i) {
    if (NtfSameId(m_tConfInfo.tMixParam.atMixItem[i], m_tSelfLabel)) {
      m_bIsChimeIn = 1;
      break;
    }
  }
}

