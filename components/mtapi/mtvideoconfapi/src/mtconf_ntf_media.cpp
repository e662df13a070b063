// IMtConf's hand-written handlers of the media side: those that keep state
// (terminal statuses, mixing and composition flags and parameters, peer
// video sources and aliases, the view, the recall dial, the cloud
// recording, the applicant lists, the RTC streams), pack the encoder
// channels' buffers, or pass texts with their own lengths. The other
// handlers are rows of tables/vc/handlers_conf.tsv.

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "mtapi/apistruct_structmp.h"
#include "mtconf_ntf_util.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

using namespace mtconfntf;

namespace {

TMtId_Api MediaIdOf(const mt::TMtId& r) { return TMtId_Api{r.mcu_id(), r.ter_id()}; }
std::string MediaText(const google::protobuf::Message& rec) { return DescribeRecord(rec, {.single_line = true}); }

// A result handler's payload: the result and the flag after the change.
struct MixResultRule {
  const char* text;  // "%d" twice: result, flag
  uint32_t event;
  BOOL32 onSuccess;  // the flag's value after a result of 1
};

// The gatekeeper's terminal list as the observer receives it.
struct GkRegEntry {
  char achAlias[129];
  char achE164[129];
};
struct GkRegList {
  GkRegEntry atEntry[kMtGkRegMax];
  uint32_t dwNum;
};
static_assert(sizeof(GkRegList) == 132100);

// The answer of a play request: the result, then the play index.
struct RtcPlayResult {
  int32_t nResult;
  uint32_t dwIndex;
};
static_assert(sizeof(RtcPlayResult) == 8);

// Bodies 0 and 1 of an encoder channel notification: the codec component
// type and index.
bool EncHead(const CMtMsg* msg, int32_t* type, int32_t* index) {
  const auto* t = BodyOf<mt::TS32>(msg, 0);
  const auto* i = BodyOf<mt::TS32>(msg, 1);
  if (!t || !i) return false;
  *type = t->value();
  *index = i->value();
  return true;
}

bool PutAddrs(const CMtMsg* msg, uint32_t first, PackedBuf& buf) {
  for (uint32_t b = first; b < first + 4; ++b) {
    const auto* a = BodyOf<mt::TNetAddr>(msg, b);
    if (!a) return false;
    TNetAddr_Api addr;
    std::memset(&addr, 0, sizeof addr);
    (void)Pb2Api_TNetAddr(a, &addr);
    buf.Put(addr);
  }
  return true;
}

}  // namespace

// ---- terminal status, participants and chair actions ----------------------

uint32_t IMtConf::OnGetTerStatusList_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TRpMtEntityStatus>(msg, 0);
  if (!b0) return 0;
  const uint32_t n = std::min<uint32_t>(uint32_t(b0->mt_status_size()), kMtTerStatusMax);
  std::unique_ptr<TMtEntityStatus_Api[]> arr(new TMtEntityStatus_Api[kMtTerStatusMax]());
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_mapTerStatus.clear();
    m_arrTerStatus.Restart();
    for (uint32_t i = 0; i < n; ++i) {
      const mt::TMtEntityStatus& e = b0->mt_status(int(i));
      if (e.has_label()) arr[i].tMtId = MediaIdOf(e.label());
      (void)Pb2Api_GetSpecTerStatus(&e.ter_status(), &arr[i].tStatus);
      m_arrTerStatus.Put(m_mapTerStatus, arr[i].tMtId, arr[i], kMtTerStatusCacheMax);
    }
  }
  uint32_t count = n;
  (void)PostMsgToObserver(2090, n ? arr.get() : nullptr, &count, n * uint32_t(sizeof(TMtEntityStatus_Api)), 4);
  MTCONF_LOG("[CMtConf::OnGetTerStatusList_Rsp] dwCount is %d", int(n));
  return 1;
}

uint32_t IMtConf::GetGkRegMtList_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TRpMtInfo>(msg, 0);
  const auto* b1 = BodyOf<mt::TBOOL32>(msg, 1);
  if (!b0 || !b1) return 0;
  auto rec = std::make_unique<GkRegList>();  // 129 KB: on the heap
  const uint32_t n = std::min<uint32_t>(uint32_t(b0->mt_info_size()), kMtGkRegMax);
  for (uint32_t i = 0; i < n; ++i) {
    PutText(rec->atEntry[i].achAlias, sizeof rec->atEntry[i].achAlias, b0->mt_info(int(i)).alias());
    PutText(rec->atEntry[i].achE164, sizeof rec->atEntry[i].achE164, b0->mt_info(int(i)).e164());
  }
  rec->dwNum = n;
  const uint32_t finished = b1->value() ? 1 : 0;
  (void)PostMsgToObserver(2126, rec.get(), &finished, sizeof *rec, 4);
  MTCONF_LOG("[CMtConf::GetGkRegMtList_Ntf] list_num=%d, bFinished=%d", int(n), int(finished));
  return 1;
}

uint32_t IMtConf::OnSyncApplyerList_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TU32>(msg, 0);
  if (!b0) return 0;
  const uint32_t type = b0->value();
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    if (type == 1) m_vecApplyChair.clear();
    else if (type == 2) m_vecApplySpeak.clear();
    else if (type == 3) m_vecApplyChimeIn.clear();
  }
  Post32(*this, 2286, type);
  MTCONF_LOG("[CMtConf::OnSyncApplyerList_Ntf]...");
  return 1;
}

uint32_t IMtConf::OnSendThisTer_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TBOOL32>(msg, 0);
  const auto* b1 = BodyOf<mt::TViewTerParam>(msg, 1);
  if (!b0 || !b1) return 0;
  uint32_t view;
  TViewTerParam_Api param;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_bView = b0->value() ? 1 : 0;
    std::memset(&m_tViewTerParam, 0, sizeof m_tViewTerParam);
    (void)Pb2Api_TViewTerParam(b1, &m_tViewTerParam);
    view = uint32_t(m_bView);
    param = m_tViewTerParam;
  }
  (void)PostMsgToObserver(NameIs(msg, ev::Ev_MT_BLL_Conf_GetSendThisTerParam_Rsp) ? 2130 : 2129, &view, &param, 4,
                          sizeof param);
  MTCONF_LOG("[CMtConf::OnSendThisTer_Ntf] m_bView: %d", int(view));
  return 1;
}

// ---- mixing ------------------------------------------------------------------

uint32_t IMtConf::OnMixResult(CMtMsg* msg, BOOL32& flag, BOOL32 onSuccess, uint32_t event, const char* text) {
  const auto* b0 = BodyOf<mt::TBOOL32>(msg, 0);
  if (!b0) return 0;
  const uint32_t result = b0->value() ? 1 : 0;
  uint32_t now;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    if (result) flag = onSuccess;
    now = uint32_t(flag);
  }
  Post32x2(*this, event, result, now);
  mtLogInfo(kSource, __LINE__, kModule, text, int(result), int(now));
  return 1;
}

#define MTCONF_MIX_RESULT(handler, member, on, event, text) \
  uint32_t IMtConf::handler(CMtMsg* msg, uint32_t, uint32_t) { return OnMixResult(msg, member, on, event, text); }
MTCONF_MIX_RESULT(OnStartVACResult_Ntf, m_bInVac, 1, 2096, "[CMtConf::OnStartVACResult_Ntf] bResult is %d ,m_bInVac is %d")
MTCONF_MIX_RESULT(OnStopVACResult_Ntf, m_bInVac, 0, 2097, "[CMtConf::OnStopVACResult_Ntf] bResult is %d ,m_bInVac is %d")
MTCONF_MIX_RESULT(OnStartDiscussResult_Ntf, m_bIsDiscussMode, 1, 2098,
                  "[CMtConf::OnStartDiscussResult_Ntf] bDiscussResult is %d ,m_bIsDiscussMode is %d")
MTCONF_MIX_RESULT(OnStopDiscussResult_Ntf, m_bIsDiscussMode, 0, 2099,
                  "[CMtConf::OnStopDiscussResult_Ntf] bDiscussResult is %d ,m_bIsDiscussMode is %d")
MTCONF_MIX_RESULT(OnStartCustomMixResult_Ntf, m_bIsCustomMix, 1, 2100,
                  "[CMtConf::OnStartCustomMixResult_Ntf] bDiscussResult is %d ,m_bIsCustomMix is %d")
MTCONF_MIX_RESULT(OnStopCustomMixResult_Ntf, m_bIsCustomMix, 0, 2101,
                  "[CMtConf::OnStopCustomMixResult_Ntf] bDiscussResult is %d ,m_bIsCustomMix is %d")
#undef MTCONF_MIX_RESULT

uint32_t IMtConf::OnMixParam_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TMtMixParam>(msg, 0);
  if (!b0) return 0;
  TMtMixParam_Api rec;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    std::memset(&m_tConfInfo.tMixParam, 0, sizeof m_tConfInfo.tMixParam);
    (void)Pb2Api_TMtMixParam(b0, &m_tConfInfo.tMixParam);
    UpdateConfModeFlags();
    rec = m_tConfInfo.tMixParam;
  }
  const bool rsp = NameIs(msg, ev::Ev_MT_BLL_Conf_MixParam_Rsp);
  PostRec(*this, rsp ? 2113 : 2112, rec);
  MTCONF_LOG(rsp ? "[CMtConf::Ev_MtApi_Vc_MixParam_Rsp]..." : "[CMtConf::Ev_MtApi_Vc_MixParam_Ntf]...");
  return 1;
}

// ---- picture composition -------------------------------------------------------

uint32_t IMtConf::OnStartVMPResult_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TBOOL32>(msg, 0);
  if (!b0) return 0;
  const uint32_t result = b0->value() ? 1 : 0;
  const bool custom = NameIs(msg, ev::Ev_MT_BLL_Conf_StartCustomVMPResult_Ntf);
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    if (custom) m_bIsCustomVmp = BOOL32(result);  // a failed start clears it
    else if (result) m_bIsConfVmp = 1;
  }
  Post32(*this, custom ? 2105 : 2102, result);
  MTCONF_LOG(custom ? "[CMtConf::OnStartVMPResult_Ntf] post Ev_MtApi_Vc_StartCustomVMPPreResult_Ntf to UI, bRsp=%d"
                    : "[CMtConf::OnStartVMPResult_Ntf] post Ev_MtApi_Vc_StartVMPPreResult_Ntf to UI, bRsp=%d",
             int(result));
  return 1;
}

uint32_t IMtConf::OnStopVMPResult_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TBOOL32>(msg, 0);
  if (!b0) return 0;
  const uint32_t result = b0->value() ? 1 : 0;
  const bool custom = NameIs(msg, ev::Ev_MT_BLL_Conf_StopCustomVMPResult_Ntf);
  if (result) {
    std::lock_guard<std::mutex> lock(ObjectLock());
    if (custom) {
      m_bIsCustomVmp = 0;
      std::memset(&m_tCustomVmpParam, 0, sizeof m_tCustomVmpParam);
    } else {
      m_bIsConfVmp = 0;
    }
  }
  Post32(*this, custom ? 2106 : 2103, result);
  MTCONF_LOG(custom ? "[CMtConf::OnStopVMPResult_Ntf] post Ev_MtApi_Vc_StopCustomVMPResult_Ntf to UI, bRsp=%d"
                    : "[CMtConf::OnStopVMPResult_Ntf] post Ev_MtApi_Vc_StopVMPResult_Ntf to UI, bRsp=%d",
             int(result));
  return 1;
}

uint32_t IMtConf::OnSetVMPParamResult_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TBOOL32>(msg, 0);
  if (!b0) return 0;
  const uint32_t result = b0->value() ? 1 : 0;
  const bool custom = NameIs(msg, ev::Ev_MT_BLL_Conf_SetCustomVMPParamResult_Ntf);
  Post32(*this, custom ? 2107 : 2104, result);
  if (!custom) MTCONF_LOG("[CMtConf::OnSetVMPParamResult_Ntf] post Ev_MtApi_Vc_SetVMPPreResult_Ntf to UI, bRsp=%d", int(result));
  return 1;
}

uint32_t IMtConf::OnGetVMPParamResult_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TMtVmpParam>(msg, 0);
  if (!b0) return 0;
  auto rec = std::make_unique<TMtVmpParam_Api>();
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    std::memset(&m_tConfInfo.tVmpParam, 0, sizeof m_tConfInfo.tVmpParam);
    (void)Pb2Api_TMtVmpParam(b0, &m_tConfInfo.tVmpParam);
    UpdateConfModeFlags();
    *rec = m_tConfInfo.tVmpParam;
  }
  PostRec(*this, 2108, *rec);
  MTCONF_LOG("[CMtConf::OnGetVMPParamResult_Ntf] ...");
  return 1;
}

uint32_t IMtConf::StoreCustomVmp(CMtMsg* msg, uint32_t event, bool logPublish) {
  const auto* b0 = BodyOf<mt::TMtVmpParam>(msg, 0);
  if (!b0) return 0;
  auto rec = std::make_unique<TMtCustomVmpParam_Api>();
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    std::memset(&m_tCustomVmpParam, 0, sizeof m_tCustomVmpParam);
    (void)Pb2Api_GetCustomVMPParamResult(b0, &m_tCustomVmpParam);
    *rec = m_tCustomVmpParam;
  }
  PostRec(*this, event, *rec);
  if (logPublish) MTCONF_LOG("[CMtConf::OnGetCustomVMPParamResult_Ntf] ...bVmpPublish : %d", rec->bVmpPublish);
  else MTCONF_LOG("[CMtConf::OnCustomVmpParam_Rsp]...");
  return 1;
}

uint32_t IMtConf::OnGetCustomVMPParamResult_Ntf(CMtMsg* msg, uint32_t, uint32_t) { return StoreCustomVmp(msg, 2109, true); }
uint32_t IMtConf::OnCustomVmpParam_Rsp(CMtMsg* msg, uint32_t, uint32_t) { return StoreCustomVmp(msg, 2110, false); }

uint32_t IMtConf::OnSelectVmpResult_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TBOOL32>(msg, 0);
  if (!b0) return 0;
  uint32_t v;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_bSelVmp = b0->value() ? 1 : 0;
    v = uint32_t(m_bSelVmp);
  }
  Post32(*this, 2111, v);
  MTCONF_LOG("[CMtConf::OnSelectVmpResult_Ntf] bSelVmp=%d", int(v));
  return 1;
}

// ---- peer video sources and aliases ----------------------------------------------

uint32_t IMtConf::OnPeerVideoSrc_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TRpVideoInfo>(msg, 0);
  if (!b0) return 0;
  static_assert(sizeof(TRpVideoInfo_Api) == sizeof(TMultiVideoInfo_Api));
  TRpVideoInfo_Api conv;
  std::memset(&conv, 0, sizeof conv);
  (void)Pb2Api_TRpVideoInfo(b0, &conv);  // at most 8 sources
  TMultiVideoInfo_Api rec;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    std::memcpy(&m_tPeerVideoSrc, &conv, sizeof m_tPeerVideoSrc);
    rec = m_tPeerVideoSrc;
  }
  PostRec(*this, NameIs(msg, ev::Ev_MT_BLL_Conf_PeerVideoSrc_Rsp) ? 2216 : 2215, rec);
  const uint32_t n = std::min<uint32_t>(conv.dwVideoinfoNum, 8);
  for (uint32_t i = 0; i < n; ++i) {
    const TVideoInfo_Api& v = conv.atVideoinfo[i];
    MTCONF_LOG("[CMtConf::OnPeerVideoSrc_Ntf] chanIdx=%d, vidsrc=%d, bfeccenable=%d, bHasVideo=%d", int(v.dwId),
               int(v.dwVideoSrc), int(v.bBfeccEnable), int(v.bHasVideo));
  }
  return 1;
}

uint32_t IMtConf::OnPeerVideoAlias_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TRpMtVideoAlias>(msg, 0);
  if (!b0) return 0;
  auto rec = std::make_unique<TRpMtVideoAlias_Api>();
  (void)Pb2Api_PeerVideoAlias(b0, rec.get());  // at most 3 aliases of 32 sources
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_tPeerVideoAlias = *rec;
  }
  PostRec(*this, NameIs(msg, ev::Ev_MT_BLL_Conf_PeerVideoAlias_Rsp) ? 2127 : 2128, *rec);
  MTCONF_LOG("[CMtConf::OnPeerVideoAlias_Ntf]...");
  return 1;
}

// ---- registration ------------------------------------------------------------------

uint32_t IMtConf::OnRegResult_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TU32>(msg, 0);
  const auto* b1 = BodyOf<mt::TBOOL32>(msg, 1);
  if (!b0 || !b1) return 0;
  const uint32_t event = NameIs(msg, ev::Ev_MT_BLL_Conf_RegResult_Ntf) ? 2115 : 2116;
  uint32_t reason = 100;  // registered
  if (!b1->value()) {
    const auto* b2 = BodyOf<mt::TU32>(msg, 2);
    if (!b2) return 0;
    reason = b2->value() <= 100 ? b2->value() : 6;
  }
  const uint32_t protocol = b0->value();
  Post32x2(*this, event, protocol, reason);
  MTCONF_LOG("[CMtConf::OnRegResult_Ntf] Reg Ntf, eventid=%d, protocol=%d, emReason=%d", int(event), int(protocol),
             int(reason));
  return 1;
}

// ---- telephone line and recall dial ---------------------------------------------------

uint32_t IMtConf::OnFxoCallIncoming_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TString>(msg, 0);
  if (!b0) return 0;
  char caller[65];
  const size_t n = PutText(caller, sizeof caller, b0->value());
  (void)PostMsgToObserver(2199, caller, nullptr, uint32_t(n + 1), 0);
  MTCONF_LOG("[CMtConf::OnFxoCallIncoming_Ntf]: Ev_MtApi_FxoCallIncoming_Ntf");
  return 1;
}

uint32_t IMtConf::OnSetRecallDial_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TBOOL32>(msg, 0);
  if (!b0) return 0;
  MTCONF_LOG("[CMtConf::OnSetRecallDial_Ntf]: bRecall=%d", int(b0->value()));
  uint32_t v;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_bRecallDial = b0->value() ? 1 : 0;
    v = uint32_t(m_bRecallDial);
  }
  Post32(*this, 2207, v);
  return 1;
}

uint32_t IMtConf::OnIsRecallDial_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TString>(msg, 0);
  if (!b0) return 0;
  char number[33];
  const size_t n = PutText(number, sizeof number, b0->value());
  MTCONF_LOG("[CMtConf::OnIsRecallDial_Ntf]: DialNumber=%s", number);
  (void)PostMsgToObserver(2206, number, nullptr, uint32_t(n + 1), 0);
  return 1;
}

uint32_t IMtConf::OnIsRecallDialResult_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TBOOL32>(msg, 0);
  const auto* b1 = BodyOf<mt::TString>(msg, 1);
  if (!b0 || !b1) return 0;
  const uint32_t recall = b0->value() ? 1 : 0;
  char number[33];
  const size_t n = PutText(number, sizeof number, b1->value());
  MTCONF_LOG("[CMtConf::OnIsRecallDialResult_Ntf]: bRecall=%d, DialNumber=%s", int(recall), number);
  (void)PostMsgToObserver(2208, &recall, number, 4, uint32_t(n + 1));
  return 1;
}

// ---- recording and file transfer ------------------------------------------------------

uint32_t IMtConf::OnSpareCloudRecordState_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TCloudRecordState>(msg, 0);
  if (!b0) return 0;
  MTCONF_LOG("[CMtConf::OnSpareCloudRecordState_Ntf] IsRecording=%d", int(b0->is_cloud_record()));
  TMtCloudRecordState_Api rec;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    std::memset(&m_tCloudRecordState, 0, sizeof m_tCloudRecordState);
    m_tCloudRecordState.bIsRecording = b0->is_cloud_record() ? 1 : 0;
    (void)Pb2Api_TMTTime(&b0->cloud_record_time(), &m_tCloudRecordState.tRecordTime);
    rec = m_tCloudRecordState;
  }
  PostRec(*this, NameIs(msg, ev::Ev_MT_BLL_Conf_SpareCloudRecordState_Rsp) ? 2211 : 2210, rec);
  return 1;
}

uint32_t IMtConf::OnTransFile_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TU32>(msg, 0);
  const auto* b1 = BodyOf<mt::TString>(msg, 1);
  if (!b0 || !b1) return 0;
  const uint32_t code = b0->value();
  char name[257];
  const size_t n = PutText(name, sizeof name, b1->value());
  (void)PostMsgToObserver(2296, &code, name, 4, uint32_t(n + 1));
  MTCONF_LOG("[CMtConf::OnTransFile_Ntf] dwErrCode = %u", code);
  return 1;
}

uint32_t IMtConf::OnNewFileCallBack_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TString>(msg, 0);
  if (!b0) return 0;
  const std::string& name = b0->value();  // passed whole
  (void)PostMsgToObserver(2293, nullptr, name.c_str(), 0, uint32_t(name.size() + 1));
  MTCONF_LOG("[CMtConf::OnNewFileCallBack_Ntf] strFileName = %s", name.c_str());
  return 1;
}

// ---- encoder channels ----------------------------------------------------------------
// The older family puts the value first and type and index last, the newer
// one type and index first; every buffer is packed without gaps.

uint32_t IMtConf::OnEncVidChanParam_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  int32_t type, index;
  const auto* addr = BodyOf<mt::TNetAddr>(msg, 2);
  const auto* enc = BodyOf<mt::TVidEncParam>(msg, 3);
  const auto* pt = BodyOf<mt::TU32>(msg, 4);
  if (!EncHead(msg, &type, &index) || !addr || !enc || !pt) return 0;
  MTCONF_LOG("[OnEncVidChanParam_Ntf] ptVidEncParam =%s, ptChanAddr =%s, pdwPayload =%d, pdwCompType =%d, pdwCompIndex =%d",
             MediaText(*enc).c_str(), MediaText(*addr).c_str(), int(pt->value()), type, index);
  TVidEncParam_Api v;
  std::memset(&v, 0, sizeof v);
  (void)Pb2Api_VidEncChanParam(enc, &v);
  TNetAddr_Api a;
  std::memset(&a, 0, sizeof a);
  (void)Pb2Api_TNetAddr(addr, &a);
  PackedBuf buf;
  buf.Put(v).Put(a).Put(pt->value()).Put(type).Put(index);
  buf.Post(*this, 2258);
  return 1;
}

uint32_t IMtConf::PostEncHeadOnly(CMtMsg* msg, uint32_t event, const char* text) {
  int32_t type, index;
  if (!EncHead(msg, &type, &index)) return 0;
  if (text) mtLogInfo(kSource, __LINE__, kModule, text, type, index);
  PackedBuf buf;
  buf.Put(type).Put(index);
  buf.Post(*this, event);
  return 1;
}

uint32_t IMtConf::OnStartVidEnc_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return PostEncHeadOnly(msg, 2259, "[OnStartVidEnc_Ntf]  pdwCompType =%d, pdwCompIndex =%d");
}
uint32_t IMtConf::OnStopVidEnc_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return PostEncHeadOnly(msg, 2260, "[OnStopVidEnc_Ntf]  pdwCompType =%d, pdwCompIndex =%d");
}
uint32_t IMtConf::OnPeerReqIFrame_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return PostEncHeadOnly(msg, 2264, "[OnPeerReqIFrame_Ntf]  pdwCompType =%d, pdwCompIndex =%d");
}
uint32_t IMtConf::OnStartEnc_Ntf(CMtMsg* msg, uint32_t, uint32_t) { return PostEncHeadOnly(msg, 2237, nullptr); }
uint32_t IMtConf::OnStopEnc_Ntf(CMtMsg* msg, uint32_t, uint32_t) { return PostEncHeadOnly(msg, 2238, nullptr); }
uint32_t IMtConf::OnFastUpdate_Ntf(CMtMsg* msg, uint32_t, uint32_t) { return PostEncHeadOnly(msg, 2242, nullptr); }

uint32_t IMtConf::OnSetBitRate_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  int32_t type, index;
  const auto* rate = BodyOf<mt::TU32>(msg, 2);
  if (!EncHead(msg, &type, &index) || !rate) return 0;
  MTCONF_LOG("[OnSetBitRate_Ntf]  pdwCompType =%d, pdwCompIndex =%d, pdwBitrate =%d", type, index, int(rate->value()));
  PackedBuf buf;
  buf.Put(rate->value()).Put(type).Put(index);
  buf.Post(*this, 2261);
  return 1;
}

uint32_t IMtConf::OnPeerAdjustRes_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  int32_t type, index;
  const auto* w = BodyOf<mt::TU16>(msg, 2);
  const auto* h = BodyOf<mt::TU16>(msg, 3);
  if (!EncHead(msg, &type, &index) || !w || !h) return 0;
  const uint16_t width = uint16_t(w->value());
  const uint16_t height = uint16_t(h->value());
  MTCONF_LOG("[OnPeerAdjustRes_Ntf]  pdwCompType =%d, pdwCompIndex =%d, ptWeight =%d, ptHeight = %d", type, index,
             int(width), int(height));
  PackedBuf buf;
  buf.Put(width).Put(height).Put(type).Put(index);
  buf.Post(*this, 2262);
  return 1;
}

uint32_t IMtConf::OnPeerAdjustFps_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  int32_t type, index;
  const auto* f = BodyOf<mt::TU8>(msg, 2);
  if (!EncHead(msg, &type, &index) || !f) return 0;
  const uint8_t fps = uint8_t(f->value());
  MTCONF_LOG("[OnPeerAdjustFps_Ntf]  pdwCompType =%d, pdwCompIndex =%d, ptFps =%d", type, index, int(fps));
  PackedBuf buf;
  buf.Put(fps).Put(type).Put(index);
  buf.Post(*this, 2263);
  return 1;
}

uint32_t IMtConf::OnSetEncRes_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  int32_t type, index;
  const auto* w = BodyOf<mt::TU16>(msg, 2);
  const auto* h = BodyOf<mt::TU16>(msg, 3);
  if (!EncHead(msg, &type, &index) || !w || !h) return 0;
  PackedBuf buf;
  buf.Put(type).Put(index).Put(uint16_t(w->value())).Put(uint16_t(h->value()));
  buf.Post(*this, 2239);
  return 1;
}

uint32_t IMtConf::OnSetEncFps_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  int32_t type, index;
  const auto* f = BodyOf<mt::TU8>(msg, 2);
  if (!EncHead(msg, &type, &index) || !f) return 0;
  PackedBuf buf;
  buf.Put(type).Put(index).Put(uint8_t(f->value()));
  buf.Post(*this, 2240);
  return 1;
}

uint32_t IMtConf::OnSetEncBitrate_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  int32_t type, index;
  const auto* r = BodyOf<mt::TU16>(msg, 2);
  if (!EncHead(msg, &type, &index) || !r) return 0;
  PackedBuf buf;
  buf.Put(type).Put(index).Put(uint16_t(r->value()));
  buf.Post(*this, 2241);
  return 1;
}

uint32_t IMtConf::OnAudEncChanParam_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  int32_t type, index;
  const auto* aud = BodyOf<mt::TAudEncDecParam>(msg, 6);
  const auto* flag = BodyOf<mt::TBOOL32>(msg, 7);
  const auto* dyn = BodyOf<mt::TDynamicPayload>(msg, 8);
  const auto* key = BodyOf<mt::TEncryptKey>(msg, 9);
  if (!EncHead(msg, &type, &index) || !aud || !flag || !dyn || !key) return 0;
  PackedBuf buf;
  buf.Put(type).Put(index);
  if (!PutAddrs(msg, 2, buf)) return 0;
  TAudEncDecParam_Api a;
  std::memset(&a, 0, sizeof a);
  (void)Pb2Api_TAudEncDecParam(aud, &a);
  TMTDynamicPayload_Api d;
  std::memset(&d, 0, sizeof d);
  (void)Pb2Api_AudEncChanParam_3(dyn, &d);
  TEncryptKey_Api k;
  std::memset(&k, 0, sizeof k);
  (void)Pb2Api_TEncryptKey(key, &k);
  buf.Put(a).Put(uint32_t(flag->value() ? 1 : 0)).Put(d).Put(k);
  mtWipeBytes(&k, sizeof k);
  buf.Post(*this, 2234);  // the media key reaches the observer only
  MTCONF_LOG("[CMtConf::OnAudEncChanParam_Ntf]...");
  return 1;
}

uint32_t IMtConf::OnVidEncChanParam_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  int32_t type, index;
  const auto* enc = BodyOf<mt::TVidEncParam>(msg, 6);
  const auto* dyn = BodyOf<mt::TDynamicPayload>(msg, 7);
  const auto* key = BodyOf<mt::TEncryptKey>(msg, 8);
  if (!EncHead(msg, &type, &index) || !enc || !dyn || !key) return 0;
  PackedBuf buf;
  buf.Put(type).Put(index);
  if (!PutAddrs(msg, 2, buf)) return 0;
  TVidEncParam_Api v;
  std::memset(&v, 0, sizeof v);
  (void)Pb2Api_VidEncChanParam(enc, &v);
  TMTDynamicPayload_Api d;
  std::memset(&d, 0, sizeof d);
  (void)Pb2Api_AudEncChanParam_3(dyn, &d);
  TEncryptKey_Api k;
  std::memset(&k, 0, sizeof k);
  (void)Pb2Api_TEncryptKey(key, &k);
  buf.Put(v).Put(d).Put(k);
  mtWipeBytes(&k, sizeof k);
  buf.Post(*this, 2235);
  MTCONF_LOG("[CMtConf::OnVidEncChanParam_Ntf]...");
  return 1;
}

uint32_t IMtConf::OnIsNatTraver_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  int32_t type, index;
  const auto* nat = BodyOf<mt::TBOOL32>(msg, 2);
  if (!EncHead(msg, &type, &index) || !nat) return 0;
  PackedBuf buf;
  buf.Put(type).Put(index).Put(uint32_t(nat->value() ? 1 : 0));
  if (!PutAddrs(msg, 3, buf)) return 0;
  buf.Post(*this, 2236);
  MTCONF_LOG("[CMtConf::OnIsNatTraver_Ntf]...");
  return 1;
}

uint32_t IMtConf::OnSetMtStreamStatusRt_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TU32>(msg, 0);
  if (!b0) return 0;
  MtcBaseInfo_Api info;
  std::memset(&info, 0, sizeof info);
  info.emAppType = 10;  // emClientAppMTCEnd
  info.emAuthType = 3;  // emAuthEnd
  if (msg->GetBody(1)) {
    const auto* b1 = BodyOf<mt::TMtcBaseInfo>(msg, 1);
    if (!b1) return 0;  // present, of another type
    (void)Pb2Api_TMtcBaseInfo(b1, &info);
  }
  const uint32_t status = b0->value();
  (void)PostMsgToObserver(2257, &status, &info, 4, sizeof info);
  return 1;
}

// ---- RTC streams ------------------------------------------------------------------------

uint32_t IMtConf::OnRtcStream_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TRtcStreamList>(msg, 0);
  if (!b0) return 0;
  const bool full = NameIs(msg, ev::Ev_MT_BLL_RtcStream_Ntf);
  const bool left = NameIs(msg, ev::Ev_MT_BLL_RtcStreamLeft_Ntf);
  const uint16_t n = uint16_t(std::min<uint32_t>(uint32_t(b0->stream_size()), kMtRtcStreamMax));
  std::unique_ptr<TRtcStreamInfo_Api[]> arr(new TRtcStreamInfo_Api[kMtRtcStreamMax]());
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    if (full) {
      m_mapRtcStream.clear();
      m_arrRtcStream.Restart();
    }
    for (uint16_t i = 0; i < n; ++i) {
      const mt::TRtcStream& s = b0->stream(i);
      (void)Pb2Api_TRtcStream(&s, &arr[i]);
      if (left) {
        m_arrRtcStream.Erase(m_mapRtcStream, std::string(arr[i].achStreamid));
      } else {
        m_arrRtcStream.Put(m_mapRtcStream, std::string(arr[i].achStreamid), arr[i], kMtRtcStreamCacheMax);
      }
    }
  }
  const uint32_t event = full ? 2273 : left ? 2275 : 2274;
  (void)PostMsgToObserver(event, &n, n ? arr.get() : nullptr, 2, n * uint32_t(sizeof(TRtcStreamInfo_Api)));
  MTCONF_LOG("[CMtConf::OnRtcStream_Ntf]msg=%s, dwCount=%d", msg->GetMsgId().c_str(), int(n));
  for (uint16_t i = 0; i < n; ++i) {
    MTCONF_LOG("[CMtConf::OnRtcStream_Ntf]bIsConfVmp=%d,mcuid=%d,terid=%d,isaudio=%d,streamid=%s", arr[i].bIsConfVmp,
               arr[i].tMtid.dwMcuId, arr[i].tMtid.dwTerId, arr[i].bIsAudio, arr[i].achStreamid);
  }
  return 1;
}

uint32_t IMtConf::OnRtcMixStreamLabelChange_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TRtcStreamList>(msg, 0);
  if (!b0) return 0;
  const uint32_t k = std::min<uint32_t>(uint32_t(b0->stream_size()), kMtRtcStreamMax);
  std::unique_ptr<TRtcStreamInfo_Api[]> arr(new TRtcStreamInfo_Api[kMtRtcStreamMax]());
  uint16_t m = 0;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    for (uint32_t i = 0; i < k; ++i) {
      const mt::TRtcStream& s = b0->stream(int(i));
      char id[sizeof arr[0].achStreamid];
      PutText(id, sizeof id, s.streamid());  // the key: the id as the record holds it
      auto it = m_mapRtcStream.find(id);
      if (it == m_mapRtcStream.end()) continue;
      it->second.tMtid = s.has_mtid() ? MediaIdOf(s.mtid()) : TMtId_Api{0, 0};
      arr[m++] = it->second;
    }
  }
  if (m > 0) (void)PostMsgToObserver(2276, &m, arr.get(), 2, k * uint32_t(sizeof(TRtcStreamInfo_Api)));
  MTCONF_LOG("[CMtConf::OnRtcMixStreamLabelChange_Ntf] dwTotalCount=%d", int(m));
  return 1;
}

uint32_t IMtConf::OnRtcPlay_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TU32>(msg, 0);
  const auto* b1 = BodyOf<mt::TBOOL32>(msg, 1);
  if (!b0 || !b1) return 0;
  const RtcPlayResult rec{b1->value() ? 1 : 0, b0->value()};
  PostRec(*this, 2309, rec);
  MTCONF_LOG("[CMtConf::OnRtcPlay_Ntf]bResult = %d, dwIndex=%d", rec.nResult, int(rec.dwIndex));
  return 1;
}

uint32_t IMtConf::OnRtcSpeakerInfo_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* b0 = BodyOf<mt::TRtcSpeakerInfo>(msg, 0);
  if (!b0) return 0;
  TRtcSpeakerInfo_Api rec;
  std::memset(&rec, 0, sizeof rec);
  (void)Pb2Api_TRtcSpeakerInfo(b0, &rec);
  PostRec(*this, 2285, rec);
  // Every change of the loudest voice: at debug level.
  mtLogDebug(kModule, "[CMtConf::OnRtcSpeakerInfo_Ntf]streamid = %s, voice=%d", rec.achStreamid, int(b0->voice()));
  return 1;
}

// ---- external platforms -----------------------------------------------------------------

uint32_t IMtConf::OnJoinAliConfParam_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  MTCONF_LOG("[CMtConf::OnJoinAliConfParam_Ntf] ...");
  const auto* b0 = BodyOf<mt::TBOOL32>(msg, 0);
  const auto* b1 = BodyOf<mt::TU32>(msg, 1);
  const auto* b2 = BodyOf<mt::TJoinAliConfParam>(msg, 2);
  if (!b0 || !b1 || !b2) return 0;
  TJoinAliConfParam_Api p;
  std::memset(&p, 0, sizeof p);
  (void)Pb2Api_TJoinAliConfParam(b2, &p);
  const uint32_t ok = b0->value() ? 1 : 0;
  PackedBuf buf;
  buf.Put(ok).Put(b1->value()).Put(p);
  mtWipeBytes(&p, sizeof p);  // it holds the conference token
  // The text form masks the conference token.
  MTCONF_LOG("[CMtConf::OnJoinAliConfParam_Ntf] bSuccess = %d, dwErrorCode = %d, ptParam = %s", int(ok),
             int(b1->value()), MediaText(*b2).c_str());
  buf.Post(*this, 2279);
  return 1;
}

uint32_t IMtConf::OnGetAliUserDetail_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  MTCONF_LOG("[CMtConf::OnGetAliUserDetail_Ntf] ...");
  const auto* b0 = BodyOf<mt::TBOOL32>(msg, 0);
  const auto* b1 = BodyOf<mt::TU32>(msg, 1);
  const auto* b2 = BodyOf<mt::TAliUserDetail>(msg, 2);
  if (!b0 || !b1 || !b2) return 0;
  TAliUserDetail_Api d;
  std::memset(&d, 0, sizeof d);
  (void)Pb2Api_TAliUserDetail(b2, &d);
  const uint32_t ok = b0->value() ? 1 : 0;
  PackedBuf buf;
  buf.Put(ok).Put(b1->value()).Put(d);
  MTCONF_LOG("[CMtConf::OnGetAliUserDetail_Ntf] bSuccess = %d, dwErrorCode = %d, ptInfo = %s", int(ok),
             int(b1->value()), MediaText(*b2).c_str());
  buf.Post(*this, 2280);
  return 1;
}
