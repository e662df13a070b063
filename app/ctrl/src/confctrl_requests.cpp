// The conference requests that do more than pass the caller's arguments on
// with session 1 (the others are generated one-liners, see
// tables/forward_conf.tsv): the unpacked resolution list, the conference
// list's count written back, and the queries of the conference state the API
// caches, which answer the value itself (0 when the query failed).

#include <cstdint>

#include "mtapi/mtapi_vc.h"
#include "mtc/ctrl/confctrl.h"
#include "mtc/ctrl/confctrl_lists.h"

namespace {  // names of this file only (the library builds in unity batches)

constexpr uint32_t kConfRequestSession = 1;

// A cleared 32-bit value that the entry fills; 0 when it failed.
uint32_t ConfStateQuery(uint32_t (*entry)(BOOL32*, uint32_t)) {
  BOOL32 value = 0;
  return entry(&value, kConfRequestSession) == 0 ? uint32_t(value) : 0;
}
uint32_t ConfStateQuery(uint32_t (*entry)(uint32_t*, uint32_t)) {
  uint32_t value = 0;
  return entry(&value, kConfRequestSession) == 0 ? value : 0;
}

// The API's empty shared-content status: zeros but for the two numbers of
// each entry's source.
TMtAssVidStatusList_Api EmptyConfAssVidStatus() {
  TMtAssVidStatusList_Api list{};
  for (TAssVidStatus_Api& s : list.atAssVidStatus) s.tPcAssSrc = kEmptyMtcBaseInfo;
  return list;
}

TMtAssVidStatusList_Api ConfAssVidStatus(uint32_t (*entry)(TMtAssVidStatusList_Api*, uint32_t)) {
  TMtAssVidStatusList_Api list = EmptyConfAssVidStatus();
  if (entry(&list, kConfRequestSession) != 0) list = EmptyConfAssVidStatus();
  return list;
}

}  // namespace

uint32_t CConfCtrl::AdjustH264Res(const TH264ResList* ptResList) {
  if (ptResList == nullptr) return ZrtMt_AdjustH264Res(nullptr, 0, kConfRequestSession);
  return ZrtMt_AdjustH264Res(ptResList->adwRes, ptResList->byNum, kConfRequestSession);
}

uint32_t CConfCtrl::GetConfList(uint32_t dwStart, TConfNameInfoList* ptList, uint32_t dwWanted, uint32_t dwListType) {
  uint32_t count = dwWanted;
  TMtConfNameInfo_Api* entries = ptList != nullptr ? ptList->atConfNameInfo : nullptr;
  const uint32_t ret = ZrtMt_GetConfList(dwStart, entries, &count, dwListType, kConfRequestSession);
  if (ptList != nullptr) ptList->dwNum = count;
  return ret;
}

uint32_t CConfCtrl::IsP2PCall() { return ConfStateQuery(ZrtMt_IsP2PCall); }
uint32_t CConfCtrl::IsMccCall() { return ConfStateQuery(ZrtMt_IsMccConf); }
uint32_t CConfCtrl::IsCallEstablished() { return ConfStateQuery(ZrtMt_IsInConf); }
uint32_t CConfCtrl::IsCallConnecting() { return ConfStateQuery(ZrtMt_IsCalling); }
TMtAssVidStatusList_Api CConfCtrl::GetAssSndStreamStatus() { return ConfAssVidStatus(ZrtMt_GetAssSndVidStatus); }
TMtAssVidStatusList_Api CConfCtrl::GetAssRcvStreamStatus() { return ConfAssVidStatus(ZrtMt_GetAssRcvVidStatus); }
uint32_t CConfCtrl::GetConfEncryptType() { return ConfStateQuery(ZrtMt_IsEncryptConf); }
uint32_t CConfCtrl::GetSelfChimeInState() { return ConfStateQuery(ZrtMt_IsChimeIn); }
uint32_t CConfCtrl::GetVmpState() { return ConfStateQuery(ZrtMt_IsConfVmp); }
uint32_t CConfCtrl::GetVacState() { return ConfStateQuery(ZrtMt_IsInVac); }
uint32_t CConfCtrl::GetDiscussState() { return ConfStateQuery(ZrtMt_IsDiscussMode); }
uint32_t CConfCtrl::GetSelectVmpState() { return ConfStateQuery(ZrtMt_IsSelVmp); }
uint32_t CConfCtrl::GetTotalRoomNum() { return ConfStateQuery(ZrtMt_GetTotalRoomNum); }
uint32_t CConfCtrl::GetUsedRoomNum() { return ConfStateQuery(ZrtMt_GetUsedRoomNum); }
uint32_t CConfCtrl::GetConfRemainTime() { return ConfStateQuery(ZrtMt_GetConfRemainTime); }
