// The conference requests that do more than pass the caller's arguments on
// with session 1 (the others are generated one-liners, see
// tables/forward_conf.tsv): the unpacked resolution list, the conference
// list's count written back, and the queries of the conference state the API
// caches, which answer the value itself (0 when the query failed).

#include <cstdint>

#include "mtapi/mtapi_vc.h"
#include "mtc/ctrl/confctrl.h"
#include "mtc/ctrl/confctrl_lists.h"

namespace {

constexpr uint32_t kSession = 1;

// A cleared 32-bit value that the entry fills; 0 when it failed.
uint32_t Query(uint32_t (*entry)(BOOL32*, uint32_t)) {
  BOOL32 value = 0;
  return entry(&value, kSession) == 0 ? uint32_t(value) : 0;
}
uint32_t Query(uint32_t (*entry)(uint32_t*, uint32_t)) {
  uint32_t value = 0;
  return entry(&value, kSession) == 0 ? value : 0;
}

// The API's empty shared-content status: zeros but for the two numbers of
// each entry's source.
TMtAssVidStatusList_Api EmptyAssVidStatus() {
  TMtAssVidStatusList_Api list{};
  for (TAssVidStatus_Api& s : list.atAssVidStatus) s.tPcAssSrc = kEmptyMtcBaseInfo;
  return list;
}

TMtAssVidStatusList_Api AssVidStatus(uint32_t (*entry)(TMtAssVidStatusList_Api*, uint32_t)) {
  TMtAssVidStatusList_Api list = EmptyAssVidStatus();
  if (entry(&list, kSession) != 0) list = EmptyAssVidStatus();
  return list;
}

}  // namespace

uint32_t CConfCtrl::AdjustH264Res(const TH264ResList* ptResList) {
  if (ptResList == nullptr) return ZrtMt_AdjustH264Res(nullptr, 0, kSession);
  return ZrtMt_AdjustH264Res(ptResList->adwRes, ptResList->byNum, kSession);
}

uint32_t CConfCtrl::GetConfList(uint32_t dwStart, TConfNameInfoList* ptList, uint32_t dwWanted, uint32_t dwListType) {
  uint32_t count = dwWanted;
  const uint32_t ret =
      ZrtMt_GetConfList(dwStart, ptList != nullptr ? ptList->atConfNameInfo : nullptr, &count, dwListType, kSession);
  if (ptList != nullptr) ptList->dwNum = count;
  return ret;
}

uint32_t CConfCtrl::IsP2PCall() { return Query(ZrtMt_IsP2PCall); }
uint32_t CConfCtrl::IsMccCall() { return Query(ZrtMt_IsMccConf); }
uint32_t CConfCtrl::IsCallEstablished() { return Query(ZrtMt_IsInConf); }
uint32_t CConfCtrl::IsCallConnecting() { return Query(ZrtMt_IsCalling); }
TMtAssVidStatusList_Api CConfCtrl::GetAssSndStreamStatus() { return AssVidStatus(ZrtMt_GetAssSndVidStatus); }
TMtAssVidStatusList_Api CConfCtrl::GetAssRcvStreamStatus() { return AssVidStatus(ZrtMt_GetAssRcvVidStatus); }
uint32_t CConfCtrl::GetConfEncryptType() { return Query(ZrtMt_IsEncryptConf); }
uint32_t CConfCtrl::GetSelfChimeInState() { return Query(ZrtMt_IsChimeIn); }
uint32_t CConfCtrl::GetVmpState() { return Query(ZrtMt_IsConfVmp); }
uint32_t CConfCtrl::GetVacState() { return Query(ZrtMt_IsInVac); }
uint32_t CConfCtrl::GetDiscussState() { return Query(ZrtMt_IsDiscussMode); }
uint32_t CConfCtrl::GetSelectVmpState() { return Query(ZrtMt_IsSelVmp); }
uint32_t CConfCtrl::GetTotalRoomNum() { return Query(ZrtMt_GetTotalRoomNum); }
uint32_t CConfCtrl::GetUsedRoomNum() { return Query(ZrtMt_GetUsedRoomNum); }
uint32_t CConfCtrl::GetConfRemainTime() { return Query(ZrtMt_GetConfRemainTime); }
