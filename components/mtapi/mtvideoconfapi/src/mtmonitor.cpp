// IMtMonitor's hand-written handlers, cache readers and getter entries: the
// three kept caches (stream parameters, packet loss, capture devices), the
// remote-stream value, the capture-device change, the saved picture, the
// picture-in-picture state, the recording start and its start time. The
// commands are in mtmonitor_cmd.cpp; the other handlers are rows of
// tables/vc/handlers_monitor.tsv.
//
// These names have no sender in this system: every body is taken only as
// the record it must be, and a missing or other body posts nothing and
// leaves the caches as they were.

#include "mtmonitor.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/mtapi_vc_entries.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtutils/mtutils.h"
#include "mtvc_factory.h"
#include "mtvc_objref.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

namespace {

constexpr char kMonSource[] = "mtmonitor";
constexpr char kMonModule[] = "MDL_MTAPI_VC";

constexpr uint32_t kEvStreamParam = 2156;
constexpr uint32_t kEvLostPack = 2157;
constexpr uint32_t kEvVidCapDevList = 2158;
constexpr uint32_t kEvVidCapDevChange = 2184;
constexpr uint32_t kEvSetPip = 2185;
constexpr uint32_t kEvQueryPip = 2186;
constexpr uint32_t kEvPipState = 2187;
constexpr uint32_t kEvSavePic = 2188;
constexpr uint32_t kEvRecStartTime = 2250;
constexpr uint32_t kEvCodecStartRec = 2287;
constexpr uint32_t kEvRecvRemoteStream = 2304;

// The saved-picture event: three values, then the file's text when it fits.
constexpr size_t kSavePicValues = 12;
constexpr size_t kSavePicTextMax = 24564;

// A dynamic-payload list travels as at most this many entries.
constexpr size_t kStreamPayloadMax = 8;

// The two lists of a change notification.
struct TMonDevChange {
  TDevInfoList_Api tBefore;
  TDevInfoList_Api tAfter;
};

}  // namespace

IMtApiIF* NewVcMonitor(void*) { return new CMtMonitor; }

void IMtMonitor::ResetMemberState() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  m_dwLostPack = 0;
  std::memset(&m_tVidCapDevList, 0, sizeof m_tVidCapDevList);
  m_vecStreamParam.clear();
}

// ---- cache readers --------------------------------------------------------------

uint32_t IMtMonitor::GetStreamLostPack() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_dwLostPack;
}

std::vector<TMTStreamParam_Api> IMtMonitor::GetStreamParamList() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_vecStreamParam;
}

TDevInfoList_Api IMtMonitor::GetVidCapDevList() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_tVidCapDevList;
}

// ---- stream parameters ------------------------------------------------------------

// Eleven bodies: 0-9 needed and of their types, the SRTP part (10) optional.
// The entry of the same codec index is overwritten (the codec type is not
// compared); a new index is appended while the list has room.
uint32_t IMtMonitor::OnStreamParam_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kMonSource, __LINE__, kMonModule, "[CMtMonitor::OnStreamParam_Ntf] ...");
  if (msg == nullptr) return 0;
  const auto* type = msg->GetBody<mt::TS32>(0);
  const auto* index = msg->GetBody<mt::TS32>(1);
  const auto* a = msg->GetBody<mt::TU8>(2);
  const auto* payloads = msg->GetBody<mt::TRpDynamicPayload>(3);
  const auto* key = msg->GetBody<mt::TEncryptKey>(4);
  const auto* b = msg->GetBody<mt::TBOOL32>(5);
  const auto* c = msg->GetBody<mt::TU8>(6);
  const auto* d = msg->GetBody<mt::TU8>(7);
  const auto* e = msg->GetBody<mt::TU32>(8);
  const auto* f = msg->GetBody<mt::TU32>(9);
  if (!type || !index || !a || !payloads || !key || !b || !c || !d || !e || !f) return 0;
  const auto* srtp = msg->GetBody<mt::TSrtpCrypto>(10);

  TMTStreamParam_Api param;
  std::memset(&param, 0, sizeof param);
  param.emCodecType = type->value();
  param.dwCodecIdx = index->value();
  param.byValueA = uint8_t(a->value());
  (void)Pb2Api_TEncryptKey(key, &param.tEncryptKey);
  param.bFlagB = b->value() ? 1 : 0;
  param.nValueC = int32_t(uint8_t(c->value()));
  param.nValueD = int32_t(uint8_t(d->value()));
  param.dwValueE = e->value();
  param.dwValueF = f->value();
  const size_t n = std::min<size_t>(size_t(payloads->payload_list_size()), kStreamPayloadMax);
  for (size_t i = 0; i < n; ++i) {
    param.atPayload[i].dwMtKeyRmtActivePT = payloads->payload_list(int(i)).mtkeyrmtactivept();
    param.atPayload[i].dwMtKeyRealPT = payloads->payload_list(int(i)).mtkeyrealpt();
  }
  param.byPayloadNum = uint8_t(n);
  if (srtp) (void)Pb2Api_TSrtpCrypto(srtp, &param.tSrtpCrypto);

  bool dropped = false;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    auto it = std::find_if(m_vecStreamParam.begin(), m_vecStreamParam.end(),
                           [&](const TMTStreamParam_Api& p) { return p.dwCodecIdx == param.dwCodecIdx; });
    if (it != m_vecStreamParam.end()) {
      *it = param;
    } else if (m_vecStreamParam.size() < kStreamParamCap) {
      m_vecStreamParam.push_back(param);
    } else {
      dropped = true;
    }
  }
  if (dropped) {
    MT_LOG_WARN(kMonModule, "[CMtMonitor::OnStreamParam_Ntf] %zu codec indexes kept already, index %d not kept",
                kStreamParamCap, int(param.dwCodecIdx));
  }
  (void)PostMsgToObserver(kEvStreamParam, &param, nullptr, sizeof param, 0);
  // The keys stay in the list for its reader; this copy goes.
  mtWipeBytes(&param.tEncryptKey, sizeof param.tEncryptKey);
  mtWipeBytes(&param.tSrtpCrypto, sizeof param.tSrtpCrypto);
  return 1;
}

// ---- packet loss and capture devices ------------------------------------------------

uint32_t IMtMonitor::OnStreamLostPack_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kMonSource, __LINE__, kMonModule, "[CMtMonitor::OnStreamLostPack_Ntf] ...");
  const auto* body = msg ? msg->GetBody<mt::TBOOL32>(0) : nullptr;
  if (!body) return 0;
  uint32_t posted = 0;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_dwLostPack = body->value() ? 1 : 0;
    posted = m_dwLostPack;
  }
  (void)PostMsgToObserver(kEvLostPack, &posted, nullptr, sizeof posted, 0);
  return 1;
}

uint32_t IMtMonitor::OnVidCapDevList_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kMonSource, __LINE__, kMonModule, "[CMtMonitor::OnVidCapDevList_Ntf] ...");
  const auto* body = msg ? msg->GetBody<mt::TDevInfoList>(0) : nullptr;
  if (!body) return 0;
  // 24,705 bytes: the copy posted lives on the heap.
  auto copy = std::make_unique<TDevInfoList_Api>();
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    std::memset(&m_tVidCapDevList, 0, sizeof m_tVidCapDevList);
    (void)Pb2Api_WaveInDevList(body, &m_tVidCapDevList);
    *copy = m_tVidCapDevList;
  }
  (void)PostMsgToObserver(kEvVidCapDevList, copy.get(), nullptr, sizeof *copy, 0);
  return 1;
}

// The lists before and after the change, in one event; the cache stays.
uint32_t IMtMonitor::OnCodecVidCapDevChange_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kMonSource, __LINE__, kMonModule, "[CMtMonitor::OnCodecVidCapDevChange_Ntf] ...");
  const auto* before = msg ? msg->GetBody<mt::TDevInfoList>(0) : nullptr;
  const auto* after = msg ? msg->GetBody<mt::TDevInfoList>(1) : nullptr;
  if (!before || !after) return 0;
  auto lists = std::make_unique<TMonDevChange>();
  std::memset(lists.get(), 0, sizeof *lists);
  (void)Pb2Api_WaveInDevList(before, &lists->tBefore);
  (void)Pb2Api_WaveInDevList(after, &lists->tAfter);
  (void)PostMsgToObserver(kEvVidCapDevChange, &lists->tBefore, &lists->tAfter, sizeof lists->tBefore,
                          sizeof lists->tAfter);
  return 1;
}

// ---- the other hand-written events ---------------------------------------------------

uint32_t IMtMonitor::OnRecvRemoteStream_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kMonSource, __LINE__, kMonModule, "[CMtMonitor::OnRecvRemoteStream_Ntf] ...");
  const auto* body = msg ? msg->GetBody<mt::TU64>(0) : nullptr;
  if (!body) return 0;
  const uint64_t v = body->value();
  (void)PostMsgToObserver(kEvRecvRemoteStream, &v, nullptr, sizeof v, 0);
  return 1;
}

// Three values, then the file's text without its zero when it fits the
// buffer (a longer text is left out, the length stays 12).
uint32_t IMtMonitor::OnCodecSavePicNtf(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kMonSource, __LINE__, kMonModule, "[CMtMonitor::OnCodecSavePicNtf] ...");
  if (msg == nullptr) return 0;
  const auto* type = msg->GetBody<mt::TS32>(0);
  const auto* index = msg->GetBody<mt::TS32>(1);
  const auto* result = msg->GetBody<mt::TU32>(2);
  const auto* text = msg->GetBody<mt::TString>(3);
  if (!type || !index || !result || !text) return 0;
  auto buf = std::make_unique<TMtApiMsgBuf>();
  std::memset(buf.get(), 0, sizeof *buf);
  const int32_t t = type->value();
  const int32_t i = index->value();
  const uint32_t r = result->value();
  std::memcpy(buf->abyData, &t, 4);
  std::memcpy(buf->abyData + 4, &i, 4);
  std::memcpy(buf->abyData + 8, &r, 4);
  size_t len = kSavePicValues;
  if (text->value().size() <= kSavePicTextMax) {
    std::memcpy(buf->abyData + len, text->value().data(), text->value().size());
    len += text->value().size();
  } else {
    MT_LOG_WARN(kMonModule, "[CMtMonitor::OnCodecSavePicNtf] file text of %zu bytes left out",
                text->value().size());
  }
  buf->wLen = uint16_t(len);
  (void)PostMsgToObserver(kEvSavePic, *buf);
  return 1;
}

// Three names, three events; any other name posts nothing.
uint32_t IMtMonitor::OnPIPState_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kMonSource, __LINE__, kMonModule, "[CMtMonitor::OnPIPState_Ntf] ...");
  const auto* body = msg ? msg->GetBody<mt::TU32>(0) : nullptr;
  if (!body) return 0;
  const std::string& name = msg->GetMsgId();
  uint32_t event = 0;
  if (name == ev::Ev_MT_BLL_CodecSetPIP_Rsp) {
    event = kEvSetPip;
  } else if (name == ev::Ev_MT_BLL_CodecQueryPIP_Rsp) {
    event = kEvQueryPip;
  } else if (name == ev::Ev_MT_BLL_CodecPIPState_Ntf) {
    event = kEvPipState;
  } else {
    return 0;
  }
  const uint32_t v = body->value();
  (void)PostMsgToObserver(event, &v, nullptr, sizeof v, 0);
  return 1;
}

// The recording's parameters and its error code.
uint32_t IMtMonitor::OnCodecStartRec_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kMonSource, __LINE__, kMonModule, "[CMtMonitor::OnCodecStartRec_Ntf] ...");
  const auto* param = msg ? msg->GetBody<mt::TRecordParam>(0) : nullptr;
  const auto* err = msg ? msg->GetBody<mt::TU32>(1) : nullptr;
  if (!param || !err) return 0;
  TRecordParam_Api rec;
  std::memset(&rec, 0, sizeof rec);
  (void)Pb2Api_TRecordParam(param, &rec);
  const uint32_t code = err->value();
  (void)PostMsgToObserver(kEvCodecStartRec, &rec, &code, sizeof rec, sizeof code);
  mtLogInfo(kMonSource, __LINE__, kMonModule, "[CMtMonitor::OnCodecStartRec_Ntf2] dwErr=%d, bLocal=%d", int(code),
            int(rec.bIsLocal));
  return 1;
}

// The start time, then the second value (0 when the message has none).
uint32_t IMtMonitor::OnGetRecStartTime_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kMonSource, __LINE__, kMonModule, "[CMtMonitor::OnGetRecStartTime_Ntf] ...");
  const auto* time = msg ? msg->GetBody<mt::TMTTime>(0) : nullptr;
  if (!time) return 0;
  uint32_t second = 0;
  if (msg->GetBodyCount() > 1) {
    const auto* v = msg->GetBody<mt::TU32>(1);
    if (!v) return 0;
    second = v->value();
  }
  TMTTime_Api t;
  std::memset(&t, 0, sizeof t);
  (void)Pb2Api_TMTTime(time, &t);
  (void)PostMsgToObserver(kEvRecStartTime, &t, &second, sizeof t, sizeof second);
  return 1;
}

// ---- entry functions written by hand ------------------------------------------------

// The getters: 1 (out memory untouched) for no session, no object or no
// out memory; else 0 and the kept value.
uint32_t ZrtMt_GetStreamLostPack(uint32_t* a0, uint32_t dwSessionId) {
  if (a0 == nullptr) return 1;
  MtVcObjRef<IMtMonitor> o(dwSessionId, IID_IMtMonitor);
  if (!o) return 1;
  *a0 = o->GetStreamLostPack();
  return 0;
}

uint32_t ZrtMt_GetVidCapDevList(TDevInfoList_Api* a0, uint32_t dwSessionId) {
  if (a0 == nullptr) return 1;
  MtVcObjRef<IMtMonitor> o(dwSessionId, IID_IMtMonitor);
  if (!o) return 1;
  *a0 = o->GetVidCapDevList();
  return 0;
}
