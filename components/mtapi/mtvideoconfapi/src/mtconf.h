#pragma once
// IMtConf: the conference object: calls, the conference's cached state and its notifications (events 2026-2309).
//
// A member of a session's video-conference function set (CMtVcFSet). Its
// operations and handlers are declared by gen_CMtConf.inc (tables/vc/); the
// frame (Init, Exit, QueryInterface) is the package's member frame.
//
// The object keeps a cache of the current call and conference: the
// handlers (mtconf_ntf*.cpp) write it on the API task, the getters read it
// on the desktop's threads, both under ObjectLock(). A handler gives the
// lock back before it posts, since the observer may call a getter. The end
// of a call (the idle link state) empties the cache (ResetConfData).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/mtapi_imtobject.h"
#include "mtpackage_member.h"
#include "mtvc_ids.h"
#include "mtvc_traits.h"

class CMtMsg;
namespace mt {
class TRpMtId;
}

// Capacities of the lists the bus fills: every count is clipped to these.
inline constexpr uint32_t kMtConfListTypes = 3;     // EmConfListType: hold, book, template
inline constexpr uint32_t kMtOnlineMax = 256;       // online terminals of one list
inline constexpr uint32_t kMtTerStatusMax = 256;    // terminal statuses of one list
inline constexpr uint32_t kMtVipMax = 30;           // VIP terminals
inline constexpr uint32_t kMtApplicantMax = 21;     // applicants of one list
inline constexpr uint32_t kMtMixMemberMax = 192;    // mixing members
inline constexpr uint32_t kMtGkRegMax = 512;        // gatekeeper terminals
inline constexpr uint32_t kMtRtcStreamMax = 256;    // RTC streams of one list
inline constexpr uint32_t kMtChanVidSrcMax = 4;     // channels of a seeing event

// The bounds of the conference caches that single notifications grow (a
// terminal joins, a status or a stream is added): never more entries than
// one full list of the server can carry, so a conference is at most what
// its list shows. At the bound a new key drops the oldest entry.
inline constexpr uint32_t kMtOnlineCacheMax = kMtOnlineMax;
inline constexpr uint32_t kMtTerStatusCacheMax = kMtTerStatusMax;
inline constexpr uint32_t kMtRtcStreamCacheMax = kMtRtcStreamMax;

// The applicant lists by the type Ev_MT_BLL_Conf_SyncApplyerList_Cmd/_Ntf
// carry.
inline constexpr uint32_t kMtApplyChair = 1;
inline constexpr uint32_t kMtApplySpeaker = 2;
inline constexpr uint32_t kMtApplyChimeIn = 3;

// Appends one TMtId per entry of list to rec's mt_id, in array order; only
// the low 8 bits of count are used (at most 255 entries); a null list adds
// nothing.
void MtIdArrayToRpMtId(const TMtId_Api* list, uint32_t count, mt::TRpMtId* rec);

// Terminal labels in map order: by mcu id, then by terminal id.
struct MtIdLess {
  bool operator()(const TMtId_Api& a, const TMtId_Api& b) const {
    return a.dwMcuId != b.dwMcuId ? a.dwMcuId < b.dwMcuId : a.dwTerId < b.dwTerId;
  }
};

// The arrival order of a bounded cache map's keys. A key gets the next
// number when it enters the map; to make room for a new key at the map's
// bound the lowest-numbered (oldest) entry is dropped. A key whose value is
// replaced keeps its number; one that left and comes back is new. Every
// write of the map goes through Put, Erase or Clear (a rebuilt map notes
// its keys in list order) under the owner's lock.
template <class Key, class Less>
class CacheArrival {
 public:
  // map[key] := value; a new key first drops the oldest entries until the
  // map holds fewer than cap.
  template <class Map, class V>
  void Put(Map& map, const Key& key, V&& value, size_t cap) {
    const auto it = map.find(key);
    if (it != map.end()) {
      it->second = std::forward<V>(value);
      Note(key);
      return;
    }
    while (!map.empty() && map.size() >= cap) DropOldest(map);
    map.emplace(key, std::forward<V>(value));
    Note(key);
  }
  template <class Map>
  void Erase(Map& map, const Key& key) {
    map.erase(key);
    const auto it = m_number.find(key);
    if (it == m_number.end()) return;
    m_order.erase(it->second);
    m_number.erase(it);
  }
  // The key arrived now, unless it is known already.
  void Note(const Key& key) {
    if (m_number.find(key) != m_number.end()) return;
    const uint64_t number = m_next++;
    if (m_spareNumber.empty() || m_spareOrder.empty()) {
      m_number.emplace(key, number);
      m_order.emplace(number, key);
      return;
    }
    auto a = m_spareNumber.extract(m_spareNumber.begin());
    a.key() = key;
    a.mapped() = number;
    m_number.insert(std::move(a));
    auto b = m_spareOrder.extract(m_spareOrder.begin());
    b.key() = number;
    b.mapped() = key;
    m_order.insert(std::move(b));
  }
  void Clear() {
    m_number.clear();
    m_order.clear();
    m_spareNumber.clear();
    m_spareOrder.clear();
  }
  // Clear before a map is rebuilt from a list: the old nodes carry the
  // keys the list notes, so a list of the same size allocates nothing.
  void Restart() {
    m_spareNumber.clear();
    m_spareOrder.clear();
    m_spareNumber.swap(m_number);
    m_spareOrder.swap(m_order);
  }
  size_t size() const { return m_number.size(); }

 private:
  template <class Map>
  void DropOldest(Map& map) {
    while (!m_order.empty()) {
      const Key key = m_order.begin()->second;
      m_order.erase(m_order.begin());
      m_number.erase(key);
      if (map.erase(key) != 0) return;
    }
    map.erase(map.begin());  // an entry the order never saw: the first in key order
  }
  uint64_t m_next = 0;
  std::map<Key, uint64_t, Less> m_number;
  std::map<uint64_t, Key> m_order;
  // Nodes kept by Restart for the rebuild's keys.
  std::map<Key, uint64_t, Less> m_spareNumber;
  std::map<uint64_t, Key> m_spareOrder;
};

class IMtConf : public IMtApiIF {
 public:
  IMtConf();

#include "mtapi/gen_CMtConf.inc"

  // Init's part of the cache: the kept members' start values (recall dial
  // 1, no call id, no second-video view, no list complete), then
  // ResetConfData. Called by the member frame's Init.
  void ResetMemberState();
  // Empties the cache of a call: every member but m_bRecallDial,
  // m_bSeeSpecTerAss, m_abConfListDone, m_tAssRcvStreamStatus and
  // m_achCallId becomes zero or empty (the construction defaults are not
  // restored). The caller holds ObjectLock() or runs before the object is
  // shared.
  void ResetConfData();
  // The mixing and composition flags and the chime-in flag from
  // m_tConfInfo; the caller holds ObjectLock().
  void UpdateConfModeFlags();

  // Posts Ev_MT_BLL_Conf_SyncApplyerList_Cmd with the list type (one TU32);
  // no log line. The post's result.
  uint32_t SyncApplyerListCmd(uint32_t type) const;

  // ---- the conference cache ------------------------------------------------
  // Written by the notification handlers on the API task, read by the
  // getters on the desktop's threads; both under ObjectLock(), which a
  // handler gives back before it posts (an observer may call a getter).
  // ResetConfData clears every member but the five marked "kept".
  BOOL32 m_bRecallDial = 0;     // kept; Init sets 1
  BOOL32 m_bIsEncrypt = 0;
  BOOL32 m_bIsChimeIn = 0;      // also UpdateConfModeFlags
  BOOL32 m_bIsConfVmp = 0;      // also UpdateConfModeFlags
  BOOL32 m_bIsCustomVmp = 0;
  BOOL32 m_bInVac = 0;          // also UpdateConfModeFlags
  BOOL32 m_bIsDiscussMode = 0;  // also UpdateConfModeFlags
  BOOL32 m_bIsCustomMix = 0;    // also UpdateConfModeFlags
  BOOL32 m_bIsPolling = 0;
  BOOL32 m_bSelVmp = 0;
  BOOL32 m_bSeeSpecTerAss = 0;  // kept; set by SeeSpecTerAss only
  // Indexed by EmConfListType (hold 0, book 1, template 2): the last
  // response of that type completed its list. Kept.
  BOOL32 m_abConfListDone[kMtConfListTypes] = {};
  uint32_t m_dwTotalRoomNum = 0;
  uint32_t m_dwUsedRoomNum = 0;
  uint32_t m_dwConfRemainTime = 0;
  TMtCloudRecordState_Api m_tCloudRecordState{};
  BOOL32 m_bView = 0;  // the view of m_tViewTerParam is in effect
  TViewTerParam_Api m_tViewTerParam{};
  TRpMtVideoAlias_Api m_tPeerVideoAlias{};
  TMultiVideoInfo_Api m_tPeerVideoSrc{};
  TMtMissCallParam_Api m_tMissCallParam{};
  TMtCallLinkSate_Api m_tMtCallLinkState{};  // its emCallState: EmMtCallState
  TMtAssVidStatusList_Api m_tAssSndStreamStatus{};
  TMtAssVidStatusList_Api m_tAssRcvStreamStatus{};  // kept
  TMtConfDetailInfo_Api m_tConfDetailInfo{};
  TMtId_Api m_tSelfLabel{};
  // The last participants count of a successful
  // Ev_MT_BLL_SetParticipantsCountSubMode_Ntf.
  TConfParticipantsCount_Api m_tParticipantsCount{};
  TMtConfInfo_Api m_tConfInfo{};
  std::vector<TMtId_Api> m_vecVipList;  // at most kMtVipMax
  TMtId_Api m_tCurPollMt{};
  TMtId_Api m_tDualStreamSender{};
  TMtCustomVmpParam_Api m_tCustomVmpParam{};
  TMtPollInfo_Api m_tPollInfo{};
  char m_achCallId[129] = {};  // kept
  std::map<uint32_t, TMtId_Api> m_mapChanSeeing;  // EmCodecComponentIndex -> terminal
  std::vector<TMtConfNameInfo_Api> m_vecHoldConfList;
  std::vector<TMtConfNameInfo_Api> m_vecBookConfList;
  std::vector<TMtConfNameInfo_Api> m_vecTempConfList;
  // The online terminals and their statuses, at most kMtOnlineCacheMax and
  // kMtTerStatusCacheMax, the oldest dropped first (the arrival orders).
  std::map<TMtId_Api, TMTEntityInfo_Api, MtIdLess> m_mapOnLineTer;
  std::map<TMtId_Api, TMtEntityStatus_Api, MtIdLess> m_mapTerStatus;
  CacheArrival<TMtId_Api, MtIdLess> m_arrOnLineTer;
  CacheArrival<TMtId_Api, MtIdLess> m_arrTerStatus;
  // Applicants in arrival order, the newest last, at most kMtApplicantMax.
  std::vector<TMtId_Api> m_vecApplySpeak;
  std::vector<TMtId_Api> m_vecApplyChair;
  std::vector<TMtId_Api> m_vecApplyChimeIn;
  // A fourth applicant list: nothing fills it, so it stays empty.
  std::vector<TMtId_Api> m_vecApplyCancelMute;
  // By achStreamid, at most kMtRtcStreamCacheMax, the oldest dropped first.
  std::map<std::string, TRtcStreamInfo_Api> m_mapRtcStream;
  CacheArrival<std::string, std::less<std::string>> m_arrRtcStream;

 private:
  // The construction defaults that are not zero.
  void ApplyDefaults();
  // An applicant at the back of its list: moved there when it is in the
  // list already, else appended, the oldest dropped at kMtApplicantMax.
  void AddApplicant(std::vector<TMtId_Api>& list, const TMtId_Api& id);
  // The six mixing results: a result of 1 sets the flag to onSuccess; the
  // event carries the result and the flag.
  uint32_t OnMixResult(CMtMsg* msg, BOOL32& flag, BOOL32 onSuccess, uint32_t event, const char* text);
  uint32_t StoreCustomVmp(CMtMsg* msg, uint32_t event, bool logPublish);
  // The terminal array of the online and main-conference lists (256
  // records, 442 KB: too large for the API task's stack), made at its first
  // use and kept; only the handlers, one at a time, use it.
  TMTEntityInfo_Api* TerListScratch();
  std::unique_ptr<TMTEntityInfo_Api[]> m_pTerListScratch;
  // The applicant list of a sync type (kMtApply*), null for another type;
  // the caller holds ObjectLock().
  std::vector<TMtId_Api>* ApplicantList(uint32_t type);
  // Empties the applicant list of the type under the lock, then posts the
  // sync of that type: its result.
  uint32_t ClearApplicantsAndSync(uint32_t type);
  // A decision on applicants: the list emptied and synced, then the
  // decision (name, one TMtId) posted: the decision's result; a null
  // terminal posts nothing and answers 1.
  uint32_t DecideApplicant(uint32_t type, const TMtId_Api* mt, const char* name, const char* op);
  // One TMtId body; logText (terminal id, then mcu id) or "[CMtConf::op] ...";
  // a null terminal posts nothing and answers 1.
  uint32_t PostMtIdCmd(const TMtId_Api* mt, const char* name, const char* op, const char* logText);
  // The mix requests: the terminal list as one TRpMtId.
  uint32_t PostMixList(const TMtId_Api* list, uint8_t count, const char* name, const char* op);
  // A terminal (not null) and flagCount TBOOL32 bodies.
  uint32_t PostTerMute(const char* name, const TMtId_Api* mt, const BOOL32* flags, uint32_t flagCount);
  // The conference composition commands: null or refused records answer 1.
  uint32_t PostConfVmp(const TMtVmpParam_Api* param, const char* name, const char* op);
  // An encoder event of type and index alone.
  uint32_t PostEncHeadOnly(CMtMsg* msg, uint32_t event, const char* text);
};

class CMtConf final : public mtpkg::CMtPackageMember<IMtConf, VcObjectTraits, IID_IMtConf> {};
