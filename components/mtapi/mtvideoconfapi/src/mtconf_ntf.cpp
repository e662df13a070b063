// IMtConf's cache frame (its defaults, Init's values and the reset at the
// end of a call), the call link state, and the hand-written handlers of the
// conference and its participants: those that keep state (the conference
// lists, the online terminals, the applicant lists, what this terminal
// sees, the VIP list, the chair and the speaker) or tell two names apart.
// The other handlers are rows of tables/vc/handlers_conf.tsv.

#include <google/protobuf/unknown_field_set.h>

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

TMtId_Api NtfIdOf(const mt::TMtId& r) { return TMtId_Api{r.mcu_id(), r.ter_id()}; }
bool NtfSameId(const TMtId_Api& a, const TMtId_Api& b) { return a.dwMcuId == b.dwMcuId && a.dwTerId == b.dwTerId; }

std::string NtfTextOf(const google::protobuf::Message& rec) { return DescribeRecord(rec, {.single_line = true}); }

// EmMtCallState values the link state tells apart.
enum : int32_t {
  kCallIdle = 0,
  kCallIncoming = 4,
  kCallHanging = 6,
  kCallP2P = 8,
  kCallMCC = 9,
};

// The conference list of a type (0 hold, 1 book, 2 template), or null.
std::vector<TMtConfNameInfo_Api>* NtfConfListOf(IMtConf& c, uint32_t type) {
  switch (type) {
    case 0: return &c.m_vecHoldConfList;
    case 1: return &c.m_vecBookConfList;
    case 2: return &c.m_vecTempConfList;
    default: return nullptr;
  }
}

// The online array of a terminal list: at most kMtOnlineMax converted
// entries, on the heap (256 records are 442 KB; the API task's stack holds
// 400 KB). The count of entries converted.
uint32_t NtfFillTerList(const mt::TRpMtInfo& list, TMTEntityInfo_Api* out) {
  const uint32_t n = std::min<uint32_t>(uint32_t(list.mt_info_size()), kMtOnlineMax);
  std::memset(static_cast<void*>(out), 0, n * sizeof(TMTEntityInfo_Api));
  for (uint32_t i = 0; i < n; ++i) (void)Pb2Api_OnLineTerList(&list.mt_info(int(i)), &out[i]);
  return n;
}

// The call state of a link-state record: a value outside EmMtCallState
// arrives among the record's unknown fields (the field then reads as
// emCallIdle); -1 for such a value.
int32_t NtfCallStateOf(const mt::TMtCallLinkSate& rec) {
  if (rec.has_call_state()) return int32_t(rec.call_state());
  const auto* f = rec.GetDescriptor()->FindFieldByName("call_state");
  const google::protobuf::UnknownFieldSet& unknown = rec.GetReflection()->GetUnknownFields(rec);
  for (int i = 0; f && i < unknown.field_count(); ++i)
    if (unknown.field(i).number() == f->number()) return -1;
  return 0;
}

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
  m_arrOnLineTer.Clear();
  m_mapTerStatus.clear();
  m_arrTerStatus.Clear();
  m_vecApplySpeak.clear();
  m_vecApplyChair.clear();
  m_vecApplyChimeIn.clear();
  m_vecApplyCancelMute.clear();
  m_mapRtcStream.clear();
  m_arrRtcStream.Clear();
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

TMTEntityInfo_Api* IMtConf::TerListScratch() {
  if (!m_pTerListScratch) m_pTerListScratch.reset(new TMTEntityInfo_Api[kMtOnlineMax]);
  return m_pTerListScratch.get();
}

// ---- link state ------------------------------------------------------------

uint32_t IMtConf::OnLinkState_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b = BodyOf<mt::TMtCallLinkSate>(msg, 0);
  if (!b) return 0;
  auto link = std::make_unique<TMtCallLinkSate_Api>();
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    std::memset(&m_tMtCallLinkState, 0, sizeof m_tMtCallLinkState);
    (void)Pb2Api_TMtCallLinkSate(b, &m_tMtCallLinkState);
    *link = m_tMtCallLinkState;
  }
  if (NtfCallStateOf(*b) == kCallIncoming) PostRec(*this, 2031, *link);
  PostRec(*this, 2034, *link);
  MTCONF_LOG("[CMtConf::OnLinkState_Rsp]m_tMtCallLinkState: emCallingType=%d, emCallState=%d", link->emCallingType,
             link->emCallState);
  return 1;
}

uint32_t IMtConf::OnLinkState_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b = BodyOf<mt::TMtCallLinkSate>(msg, 0);
  if (!b) return 0;
  int32_t stored;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    stored = m_tMtCallLinkState.emCallState;
  }
  MTCONF_LOG("[CMtConf::OnLinkState_Ntf] m_emCallState=%d, Link=%s", stored, NtfTextOf(*b).c_str());
  const int32_t s = NtfCallStateOf(*b);
  if (s == kCallIdle) {
    const uint32_t reason = uint32_t(b->call_dis_reason());
    {
      std::lock_guard<std::mutex> lock(ObjectLock());
      ResetConfData();
    }
    Post32(*this, stored == kCallP2P ? 2027 : stored == kCallMCC ? 2028 : 2029, reason);
    return 1;
  }
  if (s == stored) {
    {
      std::lock_guard<std::mutex> lock(ObjectLock());
      std::memset(&m_tMtCallLinkState, 0, sizeof m_tMtCallLinkState);
      (void)Pb2Api_TMtCallLinkSate(b, &m_tMtCallLinkState);
    }
    MTCONF_LOG("[CMtConf::OnLinkState_Ntf] state is equal, not post to UI, state is %d", s);
    return 1;
  }
  // Hanging up: the stored state stays, so the end tells a call from a
  // conference.
  if (s == kCallHanging || s < 0 || s > kCallMCC) return 1;
  auto link = std::make_unique<TMtCallLinkSate_Api>();
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    std::memset(&m_tMtCallLinkState, 0, sizeof m_tMtCallLinkState);
    (void)Pb2Api_TMtCallLinkSate(b, &m_tMtCallLinkState);
    *link = m_tMtCallLinkState;
  }
  const uint32_t event = s == kCallIncoming ? 2031 : s == kCallP2P ? 2032 : s == kCallMCC ? 2033 : 2030;
  PostRec(*this, event, *link);
  return 1;
}

// ---- call side events ------------------------------------------------------

uint32_t IMtConf::OnDualStreamSender_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TMtId>(msg, 0);
  const auto* b1 = BodyOf<mt::TBOOL32>(msg, 1);
  if (!b0 || !b1) return 0;
  TMtId_Api id;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_tDualStreamSender = NtfIdOf(*b0);
    id = m_tDualStreamSender;
  }
  const uint32_t on = b1->value() ? 1 : 0;
  (void)PostMsgToObserver(2122, &id, &on, sizeof id, 4);
  MTCONF_LOG("[CMtConf::OnDualStreamSender_Ntf] Sender_terid =%d, mcuid=%d", id.dwTerId, id.dwMcuId);
  return 1;
}

uint32_t IMtConf::GetDualStreamSender_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TMtId>(msg, 0);
  if (!b0) return 0;
  TMtId_Api id;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_tDualStreamSender = NtfIdOf(*b0);
    id = m_tDualStreamSender;
  }
  PostRec(*this, 2123, id);
  MTCONF_LOG("[CMtConf::GetDualStreamSender_Rsp] Sender_terid =%d, mcuid=%d", id.dwTerId, id.dwMcuId);
  return 1;
}

uint32_t IMtConf::OnCallId_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TString>(msg, 0);
  if (!b0) return 0;
  char id[sizeof m_achCallId];
  size_t n;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    n = PutText(m_achCallId, sizeof m_achCallId, b0->value());
    std::memcpy(id, m_achCallId, sizeof id);
  }
  const bool rsp = NameIs(msg, ev::Ev_MT_BLL_Conf_GetCallId_Rsp);
  (void)PostMsgToObserver(rsp ? 2265 : 2118, id, nullptr, uint32_t(n + 1), 0);
  MTCONF_LOG(rsp ? "[CMtConf::Ev_MT_BLL_Conf_GetCallId_Rsp] callid =%s" : "[CMtConf::Ev_MT_BLL_Conf_Callid_Ntf] callid =%s",
             id);
  return 1;
}

uint32_t IMtConf::OnJoinDataConf_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TString>(msg, 0);
  const auto* b1 = BodyOf<mt::TString>(msg, 1);
  if (!b0 || !b1) return 0;
  char e164[1025];
  char other[513];
  const size_t n0 = PutText(e164, sizeof e164, b0->value());
  const size_t n1 = PutText(other, sizeof other, b1->value());
  (void)PostMsgToObserver(2117, e164, other, uint32_t(n0 + 1), uint32_t(n1 + 1));
  MTCONF_LOG("[CMtConf::OnJoinDataConf_Ntf] conf_e164 =%s", e164);
  return 1;
}

uint32_t IMtConf::OnMissedCall_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TMtCallParam>(msg, 0);
  if (!b0) return 0;
  TMtMissCallParam_Api rec;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    std::memset(&m_tMissCallParam, 0, sizeof m_tMissCallParam);
    (void)Pb2Api_TMtCallParam(b0, &m_tMissCallParam);
    rec = m_tMissCallParam;
  }
  PostRec(*this, 2036, rec);
  const uint32_t ip = b0->calling_addr().ip();
  MTCONF_LOG("[CMtConf::OnMissedCall_Ntf] wRate=%d, PeerIp=%d.%d.%d.%d ", int(b0->call_rate()), int(ip & 0xFF),
             int((ip >> 8) & 0xFF), int((ip >> 16) & 0xFF), int(ip >> 24));
  return 1;
}

uint32_t IMtConf::OnNotifyConfType_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TU32>(msg, 0);
  const auto* b1 = BodyOf<mt::TU16>(msg, 1);
  if (!b0 || !b1) return 0;
  const uint32_t type = b0->value();
  const uint16_t rate = uint16_t(b1->value());  // the peer's video bit rate, 16 bits
  (void)PostMsgToObserver(2035, &type, &rate, 4, 2);
  MTCONF_LOG("[CMtConf::OnNotifyConfType_Ntf] type=%d, rate=%d", int(type), int(rate));
  return 1;
}

uint32_t IMtConf::OnEncryptState_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TBOOL32>(msg, 0);
  if (!b0) return 0;
  const bool rsp = NameIs(msg, ev::Ev_MT_BLL_Conf_CallEncrypt_Rsp);
  uint32_t v;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_bIsEncrypt = b0->value() ? 1 : 0;
    v = uint32_t(m_bIsEncrypt);
  }
  Post32(*this, rsp ? 2038 : 2037, v);
  MTCONF_LOG("[CMtConf::OnEncryptState_Ntf] m_bIsEncrypt =%d", int(v));
  if (!rsp) {
    if (const auto* b1 = BodyOf<mt::TU32>(msg, 1)) {
      Post32(*this, 2272, b1->value());
      MTCONF_LOG("[CMtConf::OnEncryptState_Ntf] emEncryType=%d", int(b1->value()));
    }
  }
  return 1;
}

uint32_t IMtConf::OnAssSndStreamState_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TMtAssSndVidStatus>(msg, 0);
  if (!b0) return 0;
  TMtAssVidStatusList_Api rec;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    std::memset(&m_tAssSndStreamStatus, 0, sizeof m_tAssSndStreamStatus);
    (void)Pb2Api_AssSndSream_Status(b0, &m_tAssSndStreamStatus);
    rec = m_tAssSndStreamStatus;
  }
  const bool ntf = NameIs(msg, ev::Ev_MT_BLL_Conf_AssSndSream_Status_Ntf);
  PostRec(*this, ntf ? 2040 : 2039, rec);
  if (ntf) MTCONF_LOG("[CMtConf::OnAssSndStreamState_Ntf] emChanState =%d", rec.atAssVidStatus[0].emChanState);
  MTCONF_LOG("[CMtConf::OnAssSndStreamState_Ntf]...");
  return 1;
}

uint32_t IMtConf::OnAssRcvStreamState_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TMtAssRcvVidStatus>(msg, 0);
  if (!b0) return 0;
  TMtAssVidStatusList_Api rec;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    std::memset(&m_tAssRcvStreamStatus, 0, sizeof m_tAssRcvStreamStatus);
    (void)Pb2Api_AssRcvSream_Status(b0, &m_tAssRcvStreamStatus);
    rec = m_tAssRcvStreamStatus;
  }
  PostRec(*this, NameIs(msg, ev::Ev_MT_BLL_Conf_AssRcvSream_Status_Ntf) ? 2042 : 2041, rec);
  MTCONF_LOG("[CMtConf::OnAssRcvStreamState_Ntf]...");
  return 1;
}

// ---- conference lists and details -----------------------------------------

uint32_t IMtConf::OnConfList_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TU32>(msg, 0);
  const auto* b1 = BodyOf<mt::TU32>(msg, 1);
  if (!b0 || !b1) return 0;
  const uint32_t type = b0->value();
  const uint32_t code = b1->value();
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    std::vector<TMtConfNameInfo_Api>* list = NtfConfListOf(*this, type);
    bool read = code <= 1;
    if (list) {
      if (m_abConfListDone[type]) list->clear();  // the last list was complete: this one starts anew
      if (read) m_abConfListDone[type] = code == 0 ? 1 : 0;
    }
    if (read) {
      const auto* page = BodyOf<mt::TRpMtConfNameInfo>(msg, 2);
      if (!page) return 0;
      for (const mt::TMtConfNameInfo& e : page->conf_name_info()) {
        TMtConfNameInfo_Api rec;
        std::memset(&rec, 0, sizeof rec);
        (void)Pb2Api_TMtConfNameInfo(&e, &rec);
        if (list) list->push_back(rec);  // the entries of another type are dropped
      }
    }
  }
  Post32x2(*this, 2043, type, code);
  MTCONF_LOG("[CMtConf::OnConfList_Rsp] emType=%d, emRspErr=%d", int(type), int(code));
  return 1;
}

uint32_t IMtConf::OnRemoveConfList_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  MTCONF_LOG("[CMtConf::OnRemoveConfList_Cmd] ...");
  const auto* b0 = BodyOf<mt::TU32>(msg, 0);
  if (!b0) return 1;
  std::lock_guard<std::mutex> lock(ObjectLock());
  if (std::vector<TMtConfNameInfo_Api>* list = NtfConfListOf(*this, b0->value())) list->clear();
  return 1;
}

uint32_t IMtConf::OnGetConfDetailInfo_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TU32>(msg, 0);
  if (!b0) return 0;
  const uint32_t code = b0->value();
  const auto* b1 = BodyOf<mt::TMtConfDetailInfo>(msg, 1);
  const bool convert = code == 0 && b1;
  auto rec = std::make_unique<TMtConfDetailInfo_Api>();
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    std::memset(&m_tConfDetailInfo, 0, sizeof m_tConfDetailInfo);
    if (convert) (void)Pb2Api_TMtConfDetailInfo(b1, &m_tConfDetailInfo);
    *rec = m_tConfDetailInfo;
  }
  (void)PostMsgToObserver(2046, &code, rec.get(), 4, sizeof *rec);
  if (convert) MTCONF_LOG("[CMtConf::OnGetConfDetailInfo_Ntf] TMtConfDetailInfo=%s", NtfTextOf(*b1).c_str());
  MTCONF_LOG("[CMtConf::OnGetConfDetailInfo_Ntf] emRsp=%d, ConfDetail e164=%s, name=%s, ConfMode=%d", int(code),
             rec->tNewConfBaseInfo.achConfE164, rec->tNewConfBaseInfo.achConfName, rec->emClarityMode);
  return 1;
}

uint32_t IMtConf::OnConfRoomNum_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TU32>(msg, 0);
  const auto* b1 = BodyOf<mt::TU32>(msg, 1);
  if (!b0 || !b1) return 0;
  uint32_t total, used;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_dwTotalRoomNum = total = b0->value();
    m_dwUsedRoomNum = used = b1->value();
  }
  Post32x2(*this, 2047, total, used);
  MTCONF_LOG("[CMtConf::OnConfRoomNum_Ntf] TotalRoomNum=%d, UsedRoomNum=%d", int(total), int(used));
  return 1;
}

// ---- the conference ----------------------------------------------------------

uint32_t IMtConf::OnConfInfo_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TMtConfInfo>(msg, 0);
  if (!b0) return 0;
  auto rec = std::make_unique<TMtConfInfo_Api>();
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    std::memset(&m_tConfInfo, 0, sizeof m_tConfInfo);
    (void)Pb2Api_TMtConfInfo(b0, &m_tConfInfo);
    UpdateConfModeFlags();
    *rec = m_tConfInfo;
  }
  PostRec(*this, NameIs(msg, ev::Ev_MT_BLL_Conf_ConfInfo_Rsp) ? 2059 : 2057, *rec);
  MTCONF_LOG("[CMtConf::OnConfInfo_Ntf]...");
  return 1;
}

uint32_t IMtConf::OnSimpleConfInfo_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TMtSimpConfInfo>(msg, 0);
  if (!b0) return 0;
  TMtSimpConfInfo_Api rec;
  std::memset(&rec, 0, sizeof rec);
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    (void)Pb2Api_TMtSimpConfInfo(b0, &rec);
    m_tConfInfo.tChairman = rec.tChairman;
    m_tConfInfo.tSpeaker = rec.tSpeaker;
    m_tConfInfo.tVmpParam.emVmpMode = rec.emVmpMode;
    m_tConfInfo.tMixParam.emDiscussMode = rec.emDiscussMode;
    UpdateConfModeFlags();
  }
  PostRec(*this, 2058, rec);
  MTCONF_LOG("[CMtConf::OnSimpleConfInfo_Ntf]...");
  return 1;
}

uint32_t IMtConf::OnConfWillEnd_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  // The terminal service sends the remaining minutes as a TU16.
  const auto* b0 = BodyOf<mt::TU16>(msg, 0);
  if (!b0) return 0;
  uint32_t v;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_dwConfRemainTime = v = b0->value();
  }
  Post32(*this, 2060, v);
  MTCONF_LOG("[CMtConf::OnConfWillEnd_Ntf] dwConfRemainTime=%d", int(v));
  return 1;
}

uint32_t IMtConf::OnConfDelay_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TU16>(msg, 0);
  if (!b0) return 0;
  const uint16_t delay = uint16_t(b0->value());
  uint16_t duration;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_tConfInfo.wDuration = uint16_t(m_tConfInfo.wDuration + delay);
    duration = m_tConfInfo.wDuration;
  }
  (void)PostMsgToObserver(2065, &delay, nullptr, 2, 0);
  MTCONF_LOG("[CMtConf::OnConfDelay_Ntf] delay_time=%d, wDuration=%d ", int(delay), int(duration));
  return 1;
}

uint32_t IMtConf::OnSetParticipantsCountSubMode_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TConfParticipantsCount>(msg, 0);
  const auto* b1 = BodyOf<mt::TBOOL32>(msg, 1);
  if (!b0 || !b1) return 0;
  TConfParticipantsCount_Api rec;
  std::memset(&rec, 0, sizeof rec);
  uint32_t result = 0;
  if (b1->value()) {
    result = 1000;
    PutText(rec.achConfE164, sizeof rec.achConfE164, b0->strconfe164());
    rec.dwSpeakingCount = b0->dwspeakingcount();
    rec.dwAudienceCount = b0->dwaudiencecount();
    // Kept for the getter (the count was never stored before).
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_tParticipantsCount = rec;
  }
  if (result) MTCONF_LOG("[CMtConf::OnSetParticipantsCountSubMode_Ntf] ptCount=%s", NtfTextOf(*b0).c_str());
  MTCONF_LOG("[CMtConf::OnSetParticipantsCountSubMode_Ntf] dwRestlt=%d", int(result));
  (void)PostMsgToObserver(2307, &result, &rec, 4, sizeof rec);
  return 1;
}

// ---- participants ------------------------------------------------------------

uint32_t IMtConf::OnTerLabel_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TMtId>(msg, 0);
  const auto* b1 = BodyOf<mt::TBOOL32>(msg, 1);
  if (!b0 || !b1) return 0;
  TMtId_Api id;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_tSelfLabel = NtfIdOf(*b0);
    if (b1->value()) m_tConfInfo.tChairman = m_tSelfLabel;
    id = m_tSelfLabel;
  }
  PostRec(*this, NameIs(msg, ev::Ev_MT_BLL_Conf_TerLabel_Rsp) ? 2050 : 2049, id);
  MTCONF_LOG("[CMtConf::OnTerLabel_Ntf] ter_id=%d, mcu_id=%d ", id.dwTerId, id.dwMcuId);
  return 1;
}

uint32_t IMtConf::OnOnLineTerList_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TRpMtInfo>(msg, 0);
  if (!b0) return 0;
  TMTEntityInfo_Api* arr = TerListScratch();
  uint32_t n;
  MTCONF_LOG("[CMtConf::OnOnLineTerList_Ntf] start \n ");
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    // The old entries' nodes carry the new ones: a list of the same size
    // rebuilds the map without allocating.
    std::map<TMtId_Api, TMTEntityInfo_Api, MtIdLess> old;
    old.swap(m_mapOnLineTer);
    m_arrOnLineTer.Restart();
    n = NtfFillTerList(*b0, arr);
    for (uint32_t i = 0; i < n; ++i) {
      const mt::TMtInfo& e = b0->mt_info(int(i));
      const TMtId_Api key = e.has_label() ? NtfIdOf(e.label()) : TMtId_Api{0, 0};
      m_arrOnLineTer.Note(key);  // the list's order is the arrival order
      if (old.empty()) {
        m_mapOnLineTer.insert_or_assign(key, arr[i]);
        continue;
      }
      auto node = old.extract(old.begin());
      node.key() = key;
      node.mapped() = arr[i];
      auto done = m_mapOnLineTer.insert(std::move(node));
      if (!done.inserted) done.position->second = arr[i];  // the later of two equal labels
    }
  }
  const uint32_t len = n * uint32_t(sizeof(TMTEntityInfo_Api));
  (void)PostMsgToObserver(NameIs(msg, ev::Ev_MT_BLL_Conf_OnLineTerList_Rsp) ? 2054 : 2051, n ? arr : nullptr, &n,
                          len, 4);
  MTCONF_LOG("[CMtConf::OnOnLineTerList_Ntf] dwCnt=%d...", int(n));
  return 1;
}

uint32_t IMtConf::OnTerJoin_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TMtInfo>(msg, 0);
  if (!b0) return 0;
  auto rec = std::make_unique<TMTEntityInfo_Api>();
  (void)Pb2Api_OnLineTerList(b0, rec.get());
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_arrOnLineTer.Put(m_mapOnLineTer, TMtId_Api{rec->dwMcuId, rec->dwTerId}, *rec, kMtOnlineCacheMax);
  }
  if (rec->tAlias.byAliasNum != 0) PostRec(*this, 2052, *rec);
  MTCONF_LOG("[CMtConf::Ev_MtApi_Vc_TerJoin_Ntf]ter_id=%d, mcu_id=%d, emMtType=%d, Aliascnt=%d ", rec->dwTerId,
             rec->dwMcuId, rec->emType, int(rec->tAlias.byAliasNum));
  return 1;
}

uint32_t IMtConf::OnChangeTerminalInfo_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TMtInfo>(msg, 0);
  if (!b0) return 0;
  MTCONF_LOG("[CMtConf::OnChangeTerminalInfo_Ntf] TMtInfo:%s \n ", NtfTextOf(*b0).c_str());
  auto rec = std::make_unique<TMTEntityInfo_Api>();
  (void)Pb2Api_OnLineTerList(b0, rec.get());
  const TMtId_Api key = b0->has_label() ? NtfIdOf(b0->label()) : TMtId_Api{0, 0};
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_arrOnLineTer.Put(m_mapOnLineTer, key, *rec, kMtOnlineCacheMax);
  }
  PostRec(*this, 2298, *rec);
  return 1;
}

uint32_t IMtConf::OnTerLeft_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TMtId>(msg, 0);
  if (!b0) return 0;
  const auto* b1 = BodyOf<mt::TU32>(msg, 1);
  const TMtId_Api id = NtfIdOf(*b0);
  const uint32_t extra = b1 ? b1->value() : 0;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_arrOnLineTer.Erase(m_mapOnLineTer, id);
    m_arrTerStatus.Erase(m_mapTerStatus, id);
    if (NtfSameId(m_tViewTerParam.tMt, id)) std::memset(&m_tViewTerParam, 0, sizeof m_tViewTerParam);
  }
  (void)PostMsgToObserver(2053, &id, &extra, sizeof id, 4);
  MTCONF_LOG("[CMtConf::OnTerLeft_Ntf] ter_id=%d, mcu_id=%d ", id.dwTerId, id.dwMcuId);
  return 1;
}

uint32_t IMtConf::OnOffLineTerList_Ntf(CMtMsg*, uint32_t, uint32_t) { return 1; }

uint32_t IMtConf::OnMianConfTerminalInfo_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TRpMtInfo>(msg, 0);
  // The terminal service sends the status as a TU8.
  const auto* b1 = BodyOf<mt::TU8>(msg, 1);
  if (!b0 || !b1) return 0;
  const uint32_t status = b1->value();
  TMTEntityInfo_Api* arr = TerListScratch();
  uint32_t n = NtfFillTerList(*b0, arr);
  const uint32_t event = status == 1 ? 2290 : status == 2 ? 2305 : 0;
  if (event) (void)PostMsgToObserver(event, n ? arr : nullptr, &n, n * uint32_t(sizeof(TMTEntityInfo_Api)), 4);
  MTCONF_LOG("[CMtConf::OnMianConfTerminalInfo_Rsp] dwCnt=%d\xef\xbc\x8cstatus:%d,mtinfo:%s", int(n), int(status),
             NtfTextOf(*b0).c_str());
  return 1;
}

uint32_t IMtConf::OnGetSpecTerStatus_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TMtEntityStatus>(msg, 0);
  if (!b0) return 0;
  TMtEntityStatus_Api rec;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    std::memset(&rec, 0, sizeof rec);
    if (b0->has_label()) rec.tMtId = NtfIdOf(b0->label());
    (void)Pb2Api_GetSpecTerStatus(&b0->ter_status(), &rec.tStatus);
    m_arrTerStatus.Put(m_mapTerStatus, rec.tMtId, rec, kMtTerStatusCacheMax);
  }
  PostRec(*this, 2089, rec);
  MTCONF_LOG("[CMtConf::OnGetSpecTerStatus_Ntf],mcuid=%d, terid=%d", rec.tMtId.dwMcuId, rec.tMtId.dwTerId);
  return 1;
}

uint32_t IMtConf::OnMcInfoTerVip_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TRpMtId>(msg, 0);
  if (!b0) return 0;
  auto rec = std::make_unique<TMtIdList_Api>();
  const uint32_t n = std::min<uint32_t>(uint32_t(b0->mt_id_size()), kMtVipMax);
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_vecVipList.clear();
    rec->dwMtIdNum = n;
    for (uint32_t i = 0; i < n; ++i) {
      rec->atMtId[i] = NtfIdOf(b0->mt_id(int(i)));
      m_vecVipList.push_back(rec->atMtId[i]);
    }
  }
  const bool rsp = NameIs(msg, ev::Ev_MT_BLL_Conf_VipList_Rsp);
  PostRec(*this, rsp ? 2121 : 2120, *rec);
  MTCONF_LOG(rsp ? "[CMtConf::OnMcInfoTerVip_Ntf] viprsp nCount =%d" : "[CMtConf::OnMcInfoTerVip_Ntf] vipntf nCount =%d",
             int(n));
  return 1;
}

uint32_t IMtConf::OnMcRspChairVip_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TBOOL32>(msg, 0);
  if (!b0) return 0;
  const uint32_t ok = b0->value() ? 1 : 0;
  if (!ok) {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_vecVipList.clear();
  }
  Post32(*this, 2119, ok);
  MTCONF_LOG("[CMtConf::OnMcRspChairVip_Rsp] bResult=%d", int(ok));
  return 1;
}

// ---- chair, speaker and applications -----------------------------------------

void IMtConf::AddApplicant(std::vector<TMtId_Api>& list, const TMtId_Api& id) {
  std::lock_guard<std::mutex> lock(ObjectLock());
  auto at = std::find_if(list.begin(), list.end(), [&](const TMtId_Api& e) { return NtfSameId(e, id); });
  if (at != list.end()) {
    list.erase(at);
  } else if (list.size() >= kMtApplicantMax) {
    list.erase(list.begin());  // the oldest gives way
  }
  list.push_back(id);
}

uint32_t IMtConf::OnApplySpeak_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  MTCONF_LOG("[CMtConf::OnApplySpeak_Ntf] ...");
  const auto* b0 = BodyOf<mt::TMtId>(msg, 0);
  if (!b0) return 0;
  const TMtId_Api id = NtfIdOf(*b0);
  AddApplicant(m_vecApplySpeak, id);
  PostRec(*this, 2069, id);
  MTCONF_LOG("[CMtConf::OnApplySpeak_Ntf] terid=%d, mcuid=%d", id.dwTerId, id.dwMcuId);
  return 1;
}

uint32_t IMtConf::OnHasApplyChair_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  MTCONF_LOG("[CMtConf::OnHasApplyChair_Ntf] ...");
  const auto* b0 = BodyOf<mt::TMtId>(msg, 0);
  if (!b0) return 0;
  const TMtId_Api id = NtfIdOf(*b0);
  AddApplicant(m_vecApplyChair, id);
  PostRec(*this, 2080, id);
  MTCONF_LOG("[CMtConf::OnHasApplyChair_Ntf] terid=%d,mcuid=%d", id.dwTerId, id.dwMcuId);
  return 1;
}

uint32_t IMtConf::OnHasApplyChimeIn_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TMtId>(msg, 0);
  if (!b0) return 0;
  const TMtId_Api id = NtfIdOf(*b0);
  AddApplicant(m_vecApplyChimeIn, id);
  PostRec(*this, 2086, id);
  MTCONF_LOG("[CMtConf::OnHasApplyChimeIn_Ntf] mcu_id: %d, mt_id: %d", id.dwMcuId, id.dwTerId);
  return 1;
}

uint32_t IMtConf::OnSpeakerPos_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TMtId>(msg, 0);
  if (!b0) return 0;
  const TMtId_Api id = NtfIdOf(*b0);
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_tConfInfo.tSpeaker = id;
  }
  PostRec(*this, 2070, id);
  MTCONF_LOG("[CMtConf::OnSpeakerPos_Ntf] terid=%d, mcuid=%d", id.dwTerId, id.dwMcuId);
  return 1;
}

uint32_t IMtConf::OnSelfSpeaker_Ntf(CMtMsg*, uint32_t, uint32_t) {
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_tConfInfo.tSpeaker = m_tSelfLabel;
  }
  PostNone(*this, 2071);
  MTCONF_LOG("[CMtConf::OnSelfSpeaker_Ntf] post Ev_MtApi_Vc_SeenByAll_Ntf to UI...");
  return 1;
}

uint32_t IMtConf::OnCancelSelfSpeaker_Ntf(CMtMsg*, uint32_t, uint32_t) {
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_tConfInfo.tSpeaker = TMtId_Api{0, 0};
  }
  PostNone(*this, 2076);
  MTCONF_LOG("[CMtConf::OnCancelSelfSpeaker_Ntf] post Ev_MtApi_Vc_CancelSeenByAll_Ntf to UI...");
  return 1;
}

uint32_t IMtConf::OnChairPos_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TMtId>(msg, 0);
  if (!b0) return 0;
  const TMtId_Api id = NtfIdOf(*b0);
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_tConfInfo.tChairman = id;
  }
  PostRec(*this, 2081, id);
  MTCONF_LOG("[CMtConf::OnChairPos_Ntf] terid=%d,mcuid=%d", id.dwTerId, id.dwMcuId);
  return 1;
}

uint32_t IMtConf::OnSelfChairOrNot_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TBOOL32>(msg, 0);
  if (!b0) return 0;
  const uint32_t got = b0->value() ? 1 : 0;
  if (got) {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_tConfInfo.tChairman = m_tSelfLabel;
  }
  Post32(*this, 2082, got);
  MTCONF_LOG("[CMtConf::OnSelfChairOrNot_Ntf] bGet=%d", int(got));
  return 1;
}

uint32_t IMtConf::OnSelfChimeInState_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TBOOL32>(msg, 0);
  if (!b0) return 0;
  uint32_t v;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_bIsChimeIn = b0->value() ? 1 : 0;
    v = uint32_t(m_bIsChimeIn);
  }
  Post32(*this, 2087, v);
  MTCONF_LOG("[CMtConf::OnSelfChimeInState_Ntf] ...........");
  return 1;
}

uint32_t IMtConf::OnChimeInFailed_Ntf(CMtMsg*, uint32_t, uint32_t) {
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_bIsChimeIn = 0;
  }
  PostNone(*this, 2088);
  MTCONF_LOG("[CMtConf::OnChimeInFailed_Ntf] ...");
  return 1;
}

// ---- viewing and polling -------------------------------------------------------

uint32_t IMtConf::OnVideoSeeingPos_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TRpMtSeeing>(msg, 0);
  if (!b0) return 0;
  TMTChanVidSrcList_Api list;
  std::memset(&list, 0, sizeof list);
  const uint32_t total = uint32_t(b0->mt_see_size());
  bool ended = false;
  TViewTerParam_Api view;
  uint32_t viewFlag;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    bool seen = false;
    // Every entry updates the channel map and counts for the view; the
    // posted record holds the first four.
    for (uint32_t i = 0; i < total; ++i) {
      const mt::TMtSeeing& e = b0->mt_see(int(i));
      const uint32_t chan = uint32_t(e.chan_idx());
      const TMtId_Api id = e.has_mt_id() ? NtfIdOf(e.mt_id()) : TMtId_Api{0, 0};
      m_mapChanSeeing[chan] = id;
      if (i < kMtChanVidSrcMax) list.atChanVidSrc[i] = TMTChanVidSrc_Api{chan, id};
      seen = seen || NtfSameId(id, m_tViewTerParam.tMt);
    }
    list.byChanVidSrcNum = uint8_t(std::min<uint32_t>(total, kMtChanVidSrcMax));
    if (total != 0 && seen) {
      m_bView = 1;
    } else if (m_bView == 1) {
      m_bView = 0;
      ended = true;
    }
    view = m_tViewTerParam;
    viewFlag = uint32_t(m_bView);
  }
  if (total > kMtChanVidSrcMax)
    MTCONF_LOG("[CMtConf::OnVideoSeeingPos_Ntf] %u channels seen, the event carries the first %u", total,
               kMtChanVidSrcMax);
  if (ended) (void)PostMsgToObserver(2129, &viewFlag, &view, 4, sizeof view);
  PostRec(*this, NameIs(msg, ev::Ev_MT_BLL_Conf_YouAreSeeing_Rsp) ? 2079 : 2078, list);
  MTCONF_LOG("[CMtConf::OnVideoSeeingPos_Ntf] ...");
  return 1;
}

uint32_t IMtConf::OnPollState_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TMtPollInfo>(msg, 0);
  if (!b0) return 0;
  TMtPollInfo_Api rec;
  std::memset(&rec, 0, sizeof rec);
  (void)Pb2Api_TMtPollInfo(b0, &rec);
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    if (rec.emAction == 1) m_bIsPolling = 1;       // emStart
    else if (rec.emAction == 2) m_bIsPolling = 0;  // emStop
    m_tPollInfo = rec;
  }
  PostRec(*this, NameIs(msg, ev::Ev_MT_BLL_Conf_PollState_Rsp) ? 2092 : 2091, rec);
  MTCONF_LOG("[CMtConf::OnPollState_Ntf]...");
  return 1;
}

uint32_t IMtConf::OnPollingMt_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TMtId>(msg, 0);
  if (!b0) return 0;
  const TMtId_Api id = NtfIdOf(*b0);
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_tCurPollMt = id;
  }
  PostRec(*this, 2093, id);
  MTCONF_LOG("[CMtConf::OnPollingMt_Ntf]...");
  return 1;
}
