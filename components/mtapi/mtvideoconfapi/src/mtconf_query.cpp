// IMtConf: the queries of the cached conference state.
//
// Every getter copies what it answers under the object lock into the
// caller's memory and gives the lock back before it returns; it posts
// nothing. A null out pointer copies nothing. The page and window copies
// answer 10200003 for a null array and 10200005 for a start past the last
// entry, their out memory untouched then.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>

#include "mtconf.h"
#include "mtlog/mtlog.h"

namespace {

constexpr const char* kConfQueryMdl = "MDL_MTAPI_VC";
constexpr uint32_t kConfErrNullArray = 3;
constexpr uint32_t kConfErrStartBeyond = 5;

// EmMtCallState: the two established states.
constexpr int32_t kConfCallIdle = 0;
constexpr int32_t kConfCallP2P = 8;
constexpr int32_t kConfCallMcc = 9;

template <class T>
uint32_t ConfCopyOut(std::mutex& lock, T* out, const T& member) {
  if (out == nullptr) return 0;
  std::lock_guard<std::mutex> guard(lock);
  std::memcpy(static_cast<void*>(out), static_cast<const void*>(&member), sizeof(T));
  return 0;
}

// The window copy of an applicant list: the requested count is an end index
// (not a length); entry i goes to element i of the caller's array.
template <class Vec>
uint32_t ConfCopyWindow(const IMtObject& obj, const Vec& list, uint32_t first, TMtId_Api* out, uint32_t* count) {
  if (out == nullptr || count == nullptr) return obj.GetErrCode(kConfErrNullArray);
  const uint32_t n = static_cast<uint32_t>(list.size());
  if (n == 0) {
    *count = 0;
    return 0;
  }
  if (first > n - 1) return obj.GetErrCode(kConfErrStartBeyond);
  const uint32_t end = std::min(*count, n);
  *count = 0;
  for (uint32_t i = first; i < end; ++i) {
    out[i] = list[i];
    ++*count;
  }
  return 0;
}

}  // namespace

// ---- lists and maps ------------------------------------------------------------

uint32_t IMtConf::GetVipList(TMtId_Api* a0, uint32_t* a1) {
  if (a0 == nullptr || a1 == nullptr) return 0;
  std::lock_guard<std::mutex> lock(ObjectLock());
  // The caller has room for the 30 of a VIP list, never more.
  const uint32_t n = std::min<uint32_t>(static_cast<uint32_t>(m_vecVipList.size()), kMtVipMax);
  for (uint32_t i = 0; i < n; ++i) a0[i] = m_vecVipList[i];
  *a1 = n;
  return 0;
}

uint32_t IMtConf::GetMtStatusByMtID(TMtEntityStatus_Api* a0, const TMtId_Api* a1) {
  if (a0 == nullptr || a1 == nullptr) return 0;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    const auto it = m_mapTerStatus.find(*a1);
    if (it != m_mapTerStatus.end()) *a0 = it->second;
  }
  MT_LOG_DEBUG(kConfQueryMdl, "[CMtConf::GetMtStatusByMtID] mcuid=%d, terid=%d,bMute=%d, bQuite=%d, dwModel=%d",
               int(a1->dwMcuId), int(a1->dwTerId), int(a0->tStatus.bBmute), int(a0->tStatus.bBquiet),
               int(a0->tStatus.emMtModel));
  return 0;
}

uint32_t IMtConf::GetRtcStreamList(TRtcStreamInfo_Api* a0, uint16_t* a1) {
  if (a0 == nullptr || a1 == nullptr) return 0;
  std::lock_guard<std::mutex> lock(ObjectLock());
  const uint16_t cap = *a1;
  uint16_t n = 0;
  for (auto it = m_mapRtcStream.begin(); it != m_mapRtcStream.end() && n < cap; ++it) a0[n++] = it->second;
  *a1 = n;
  return 0;
}

uint32_t IMtConf::GetRtcStreamInfo(TRtcStreamInfo_Api* a0, const char* a1) {
  if (a0 == nullptr) return 0;
  std::memset(static_cast<void*>(a0), 0, sizeof *a0);
  if (a1 == nullptr) return 0;
  std::lock_guard<std::mutex> lock(ObjectLock());
  const auto it = m_mapRtcStream.find(std::string(a1));
  if (it != m_mapRtcStream.end()) *a0 = it->second;
  return 0;
}

// ---- the call state --------------------------------------------------------------

uint32_t IMtConf::IsP2PConf(BOOL32* a0) {
  if (a0 == nullptr) return 0;
  std::lock_guard<std::mutex> lock(ObjectLock());
  *a0 = m_tMtCallLinkState.emCallState == kConfCallP2P ? 1 : 0;
  return 0;
}

uint32_t IMtConf::IsMccConf(BOOL32* a0) {
  if (a0 == nullptr) return 0;
  std::lock_guard<std::mutex> lock(ObjectLock());
  *a0 = m_tMtCallLinkState.emCallState == kConfCallMcc ? 1 : 0;
  return 0;
}

uint32_t IMtConf::IsInConf(BOOL32* a0) {
  if (a0 == nullptr) return 0;
  std::lock_guard<std::mutex> lock(ObjectLock());
  const int32_t s = m_tMtCallLinkState.emCallState;
  *a0 = s == kConfCallP2P || s == kConfCallMcc ? 1 : 0;
  return 0;
}

uint32_t IMtConf::IsCalling(BOOL32* a0) {
  if (a0 == nullptr) return 0;
  std::lock_guard<std::mutex> lock(ObjectLock());
  const int32_t s = m_tMtCallLinkState.emCallState;
  *a0 = s != kConfCallIdle && s != kConfCallP2P && s != kConfCallMcc ? 1 : 0;
  return 0;
}

// ---- records and flags ------------------------------------------------------------

uint32_t IMtConf::GetAssSndVidStatus(TMtAssVidStatusList_Api* a0) { return ConfCopyOut(ObjectLock(), a0, m_tAssSndStreamStatus); }
uint32_t IMtConf::GetAssRcvVidStatus(TMtAssVidStatusList_Api* a0) { return ConfCopyOut(ObjectLock(), a0, m_tAssRcvStreamStatus); }
uint32_t IMtConf::IsEncryptConf(BOOL32* a0) { return ConfCopyOut(ObjectLock(), a0, m_bIsEncrypt); }
uint32_t IMtConf::IsSelfChimeIn(BOOL32* a0) { return ConfCopyOut(ObjectLock(), a0, m_bIsChimeIn); }
uint32_t IMtConf::IsCustomMix(BOOL32* a0) { return ConfCopyOut(ObjectLock(), a0, m_bIsCustomMix); }
uint32_t IMtConf::IsConfVmp(BOOL32* a0) { return ConfCopyOut(ObjectLock(), a0, m_bIsConfVmp); }
uint32_t IMtConf::IsCustomVmp(BOOL32* a0) { return ConfCopyOut(ObjectLock(), a0, m_bIsCustomVmp); }
uint32_t IMtConf::IsVac(BOOL32* a0) { return ConfCopyOut(ObjectLock(), a0, m_bInVac); }
uint32_t IMtConf::IsPolling(BOOL32* a0) { return ConfCopyOut(ObjectLock(), a0, m_bIsPolling); }
uint32_t IMtConf::GetCurPollMt(TMtId_Api* a0) { return ConfCopyOut(ObjectLock(), a0, m_tCurPollMt); }
uint32_t IMtConf::IsViewingSpecTer(BOOL32* a0) { return ConfCopyOut(ObjectLock(), a0, m_bView); }
uint32_t IMtConf::GetViewTerParam(TViewTerParam_Api* a0) { return ConfCopyOut(ObjectLock(), a0, m_tViewTerParam); }
uint32_t IMtConf::IsDiscuss(BOOL32* a0) { return ConfCopyOut(ObjectLock(), a0, m_bIsDiscussMode); }
uint32_t IMtConf::IsSelectVmp(BOOL32* a0) { return ConfCopyOut(ObjectLock(), a0, m_bSelVmp); }
uint32_t IMtConf::IsSeeSpecTerAss(BOOL32* a0) { return ConfCopyOut(ObjectLock(), a0, m_bSeeSpecTerAss); }
uint32_t IMtConf::GetTotalRoomNum(uint32_t* a0) { return ConfCopyOut(ObjectLock(), a0, m_dwTotalRoomNum); }
uint32_t IMtConf::GetUsedRoomNum(uint32_t* a0) { return ConfCopyOut(ObjectLock(), a0, m_dwUsedRoomNum); }
uint32_t IMtConf::GetConfRemainTime(uint32_t* a0) { return ConfCopyOut(ObjectLock(), a0, m_dwConfRemainTime); }
uint32_t IMtConf::GetMissedCall(TMtMissCallParam_Api* a0) { return ConfCopyOut(ObjectLock(), a0, m_tMissCallParam); }
uint32_t IMtConf::GetSelfLabel(TMtId_Api* a0) { return ConfCopyOut(ObjectLock(), a0, m_tSelfLabel); }
uint32_t IMtConf::GetParticipantsCount(TConfParticipantsCount_Api* a0) { return ConfCopyOut(ObjectLock(), a0, m_tParticipantsCount); }
uint32_t IMtConf::GetConfInfo(TMtConfInfo_Api* a0) { return ConfCopyOut(ObjectLock(), a0, m_tConfInfo); }
uint32_t IMtConf::GetPeerVidAlias(TRpMtVideoAlias_Api* a0) { return ConfCopyOut(ObjectLock(), a0, m_tPeerVideoAlias); }
uint32_t IMtConf::GetPeerVidSrc(TMultiVideoInfo_Api* a0) { return ConfCopyOut(ObjectLock(), a0, m_tPeerVideoSrc); }
uint32_t IMtConf::GetCallLinkState(TMtCallLinkSate_Api* a0) { return ConfCopyOut(ObjectLock(), a0, m_tMtCallLinkState); }
uint32_t IMtConf::GetConfDetailInfo(TMtConfDetailInfo_Api* a0) { return ConfCopyOut(ObjectLock(), a0, m_tConfDetailInfo); }
uint32_t IMtConf::GetSpeaker(TMtId_Api* a0) { return ConfCopyOut(ObjectLock(), a0, m_tConfInfo.tSpeaker); }
uint32_t IMtConf::GetChairman(TMtId_Api* a0) { return ConfCopyOut(ObjectLock(), a0, m_tConfInfo.tChairman); }
uint32_t IMtConf::GetViewingMt(TMtId_Api* a0) { return ConfCopyOut(ObjectLock(), a0, m_tViewTerParam.tMt); }
uint32_t IMtConf::GetMixParam(TMtMixParam_Api* a0) { return ConfCopyOut(ObjectLock(), a0, m_tConfInfo.tMixParam); }
uint32_t IMtConf::GetConfVmpParam(TMtVmpParam_Api* a0) { return ConfCopyOut(ObjectLock(), a0, m_tConfInfo.tVmpParam); }
uint32_t IMtConf::GetCustomVmpParam(TMtCustomVmpParam_Api* a0) { return ConfCopyOut(ObjectLock(), a0, m_tCustomVmpParam); }
uint32_t IMtConf::GetPollInfo(TMtPollInfo_Api* a0) { return ConfCopyOut(ObjectLock(), a0, m_tPollInfo); }
uint32_t IMtConf::IsRecallDial(BOOL32* a0) { return ConfCopyOut(ObjectLock(), a0, m_bRecallDial); }
uint32_t IMtConf::GetSpareCloudRecordState(TMtCloudRecordState_Api* a0) { return ConfCopyOut(ObjectLock(), a0, m_tCloudRecordState); }
uint32_t IMtConf::GetDualStreamSender(TMtId_Api* a0) { return ConfCopyOut(ObjectLock(), a0, m_tDualStreamSender); }

uint32_t IMtConf::GetSimpConfInfo(TMtSimpConfInfo_Api* a0) {
  if (a0 == nullptr) return 0;
  std::memset(static_cast<void*>(a0), 0, sizeof *a0);
  std::lock_guard<std::mutex> lock(ObjectLock());
  a0->tSpeaker = m_tConfInfo.tSpeaker;
  a0->tChairman = m_tConfInfo.tChairman;
  a0->emDiscussMode = m_tConfInfo.tMixParam.emDiscussMode;
  a0->emVmpMode = m_tConfInfo.tVmpParam.emVmpMode;
  return 0;
}

// A channel not in the seeing map shows nobody; the map is not changed.
uint32_t IMtConf::GetSeeingMtByChan(TMtId_Api* a0, uint32_t a1) {
  if (a0 == nullptr) return 0;
  std::lock_guard<std::mutex> lock(ObjectLock());
  const auto it = m_mapChanSeeing.find(a1);
  *a0 = it != m_mapChanSeeing.end() ? it->second : TMtId_Api{0, 0};
  return 0;
}

// ---- counts ------------------------------------------------------------------

namespace {

template <class C>
uint32_t ConfCountOut(std::mutex& lock, uint32_t* out, const C& c) {
  if (out == nullptr) return 0;
  std::lock_guard<std::mutex> guard(lock);
  *out = static_cast<uint32_t>(c.size());
  return 0;
}

}  // namespace

uint32_t IMtConf::GetConfListCount(uint32_t* a0, uint32_t a1) {
  if (a0 == nullptr) return 0;
  std::lock_guard<std::mutex> lock(ObjectLock());
  const auto* list = a1 == 0 ? &m_vecHoldConfList : a1 == 1 ? &m_vecBookConfList : a1 == 2 ? &m_vecTempConfList : nullptr;
  *a0 = list != nullptr ? static_cast<uint32_t>(list->size()) : 0;
  return 0;
}

uint32_t IMtConf::GetConfMtMemberCount(uint32_t* a0) { return ConfCountOut(ObjectLock(), a0, m_mapOnLineTer); }
uint32_t IMtConf::GetConfMtMemberStatusCount(uint32_t* a0) { return ConfCountOut(ObjectLock(), a0, m_mapTerStatus); }
uint32_t IMtConf::GetSpeakApplicantCount(uint32_t* a0) { return ConfCountOut(ObjectLock(), a0, m_vecApplySpeak); }
uint32_t IMtConf::GetChairApplicantCount(uint32_t* a0) { return ConfCountOut(ObjectLock(), a0, m_vecApplyChair); }
uint32_t IMtConf::GetChimeInApplicantCount(uint32_t* a0) { return ConfCountOut(ObjectLock(), a0, m_vecApplyChimeIn); }
uint32_t IMtConf::GetOtherApplicantCount(uint32_t* a0) { return ConfCountOut(ObjectLock(), a0, m_vecApplyCancelMute); }

uint32_t IMtConf::GetRtcStreamCount(uint16_t* a0) {
  if (a0 == nullptr) return 0;
  std::lock_guard<std::mutex> lock(ObjectLock());
  // The map holds at most kMtRtcStreamCacheMax; a count that a u16 cannot
  // hold reads as its largest value, never as the low bits.
  *a0 = static_cast<uint16_t>(std::min<size_t>(m_mapRtcStream.size(), 0xFFFF));
  return 0;
}

// ---- page and window copies -----------------------------------------------------

uint32_t IMtConf::GetConfList(uint32_t a0, TMtConfNameInfo_Api* a1, uint32_t* a2, uint32_t a3) {
  MT_LOG_INFO(kConfQueryMdl, "[CMtConf::GetConfList] dwStartIdx=%d, dwCnt=%d, type=%d", int(a0),
              a2 != nullptr ? int(*a2) : 0, int(a3));
  if (a1 == nullptr || a2 == nullptr) return GetErrCode(kConfErrNullArray);
  uint32_t n = 0;
  (void)GetConfListCount(&n, a3);  // its own lock section: the lock is not re-entrant
  std::lock_guard<std::mutex> lock(ObjectLock());
  if (n == 0) {
    *a2 = 0;
    return 0;
  }
  if (a0 > n - 1) return GetErrCode(kConfErrStartBeyond);
  const auto* list = a3 == 0 ? &m_vecHoldConfList : a3 == 1 ? &m_vecBookConfList : a3 == 2 ? &m_vecTempConfList : nullptr;
  if (list == nullptr) return 0;
  if (*a2 == 0) *a2 = n;  // 0 asks for the whole list
  const uint64_t end = std::min<uint64_t>(uint64_t(a0) + *a2, list->size());  // the list may have shrunk meanwhile
  *a2 = 0;
  for (uint64_t i = a0; i < end; ++i) a1[(*a2)++] = (*list)[i];
  return 0;
}

uint32_t IMtConf::GetConfMtMember(uint32_t a0, TMTEntityInfo_Api* a1, uint32_t* a2) {
  std::lock_guard<std::mutex> lock(ObjectLock());
  const uint32_t n = static_cast<uint32_t>(m_mapOnLineTer.size());
  MT_LOG_INFO(kConfQueryMdl, "[CMtConf::GetConfMtMember]dwCnt =%d,dwStartIdx = %d,  dwIntemCnt=%d",
              a2 != nullptr ? int(*a2) : 0, int(a0), int(n));
  if (a1 == nullptr || a2 == nullptr) return GetErrCode(kConfErrNullArray);
  if (n == 0 || *a2 == 0) {
    *a2 = n;  // a zero count asks for the total
    return 0;
  }
  if (a0 > n - 1) return GetErrCode(kConfErrStartBeyond);
  const uint64_t k = *a2;
  *a2 = 0;
  uint64_t i = 0;
  for (const auto& [id, info] : m_mapOnLineTer) {
    if (i >= a0 && i < a0 + k) {
      a1[i - a0] = info;
      ++*a2;
      MT_LOG_DEBUG(kConfQueryMdl, "[CMtConf::GetConfMtMember]terid = %d\n", int(id.dwTerId));
    }
    ++i;
  }
  MT_LOG_INFO(kConfQueryMdl, "[CMtConf::GetConfMtMember]dwMemcpyNum = %d \n ", int(*a2));
  return 0;
}

uint32_t IMtConf::GetEntityInfo(TMTEntityInfo_Api* a0, const TMtId_Api* a1) {
  if (a0 == nullptr) return 0;
  std::memset(static_cast<void*>(a0), 0, sizeof *a0);
  if (a1 == nullptr) return 0;
  MT_LOG_INFO(kConfQueryMdl, "[CMtConf::GetEntityInfo]tMtid: McuId=%d, TerId=%d", int(a1->dwMcuId), int(a1->dwTerId));
  std::lock_guard<std::mutex> lock(ObjectLock());
  const auto it = m_mapOnLineTer.find(*a1);
  if (it != m_mapOnLineTer.end()) *a0 = it->second;
  return 0;
}

uint32_t IMtConf::GetConfMtMemberStatus(uint32_t a0, TMtEntityStatus_Api* a1, uint32_t* a2) {
  std::lock_guard<std::mutex> lock(ObjectLock());
  const uint32_t n = static_cast<uint32_t>(m_mapTerStatus.size());
  MT_LOG_INFO(kConfQueryMdl, "[CMtConf::GetConfMtMemberStatus]dwstartidx=%d, dwcnt=%d, dwItemCnt=%d", int(a0),
              a2 != nullptr ? int(*a2) : 0, int(n));
  if (a1 == nullptr || a2 == nullptr) return GetErrCode(kConfErrNullArray);
  if (n == 0 || *a2 == 0) {
    *a2 = n;
    return 0;
  }
  if (a0 > n - 1) return GetErrCode(kConfErrStartBeyond);
  const uint64_t k = *a2;
  *a2 = 0;
  uint64_t i = 0;
  for (const auto& [id, status] : m_mapTerStatus) {
    if (i >= a0 && i < a0 + k) {
      a1[i - a0] = status;
      ++*a2;
      MT_LOG_DEBUG(kConfQueryMdl, "[CMtConf::GetConfMtMemberStatus]terid = %d\n", int(id.dwTerId));
    }
    ++i;
  }
  return 0;
}

uint32_t IMtConf::GetSpeakApplicantList(uint32_t a0, TMtId_Api* a1, uint32_t* a2) {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return ConfCopyWindow(*this, m_vecApplySpeak, a0, a1, a2);
}

uint32_t IMtConf::GetChairApplicantList(uint32_t a0, TMtId_Api* a1, uint32_t* a2) {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return ConfCopyWindow(*this, m_vecApplyChair, a0, a1, a2);
}

uint32_t IMtConf::GetChimeInApplicantList(uint32_t a0, TMtId_Api* a1, uint32_t* a2) {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return ConfCopyWindow(*this, m_vecApplyChimeIn, a0, a1, a2);
}

uint32_t IMtConf::GetOtherApplicantList(uint32_t a0, TMtId_Api* a1, uint32_t* a2) {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return ConfCopyWindow(*this, m_vecApplyCancelMute, a0, a1, a2);
}
