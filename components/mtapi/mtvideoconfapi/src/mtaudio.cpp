// IMtAudio's hand-written parts: the handlers that keep a flag or a list,
// the two change notifications, the microphone version and the getters.
// The commands and the other handlers are rows of
// tables/vc/commands_audio.tsv and handlers_audio.tsv.

#include "mtaudio.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "mtapi/mtapi_vc_entries.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtvc_factory.h"
#include "mtvc_objref.h"
#include "structbase.pb.h"
#include "structmp.pb.h"

namespace {

constexpr char kAudSource[] = "mtaudio";
constexpr char kAudModule[] = "MDL_MTAPI_VC";

constexpr uint32_t kEvMicMuteNtf = 2160;
constexpr uint32_t kEvSpeakerQuietNtf = 2161;
constexpr uint32_t kEvWaveInDevList = 2162;
constexpr uint32_t kEvWaveOutDevList = 2163;
constexpr uint32_t kEvAudCapDevChange = 2183;
constexpr uint32_t kEvDMicVersion = 2190;
constexpr uint32_t kEvWMicVersion = 2192;
constexpr uint32_t kEvMicMuteRsp = 2252;
constexpr uint32_t kEvSpeakerQuietRsp = 2253;
constexpr uint32_t kEvAudPlayDevChange = 2291;

// A microphone version travels as at most 32 characters, without a zero.
constexpr size_t kAudMicVersionMax = 32;

// The two lists of a change notification.
struct TAudDevChange {
  TDevInfoList_Api tFirst;
  TDevInfoList_Api tSecond;
};

}  // namespace

IMtApiIF* NewVcAudio(void*) { return new CMtAudio; }

void IMtAudio::ResetMemberState() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  m_bMicMute = 0;
  m_bSpeakerQuiet = 0;
  std::memset(&m_tWaveInDevList, 0, sizeof m_tWaveInDevList);
  std::memset(&m_tWaveOutDevList, 0, sizeof m_tWaveOutDevList);
}

// ---- getters ---------------------------------------------------------------------

uint32_t IMtAudio::GetLocalMicMuteState() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return uint32_t(m_bMicMute);
}

uint32_t IMtAudio::GetLocalSpkQuiteState() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return uint32_t(m_bSpeakerQuiet);
}

TDevInfoList_Api IMtAudio::GetWaveInDevList() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_tWaveInDevList;
}

TDevInfoList_Api IMtAudio::GetWaveOutDevList() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_tWaveOutDevList;
}

// ---- the two flags -------------------------------------------------------------

uint32_t IMtAudio::OnFlag(CMtMsg* msg, BOOL32* flag, uint32_t event, BOOL32* posted) {
  const mt::TBOOL32* body = msg ? msg->GetBody<mt::TBOOL32>(0) : nullptr;
  if (!body) return 0;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    *flag = body->value() ? 1 : 0;
    *posted = *flag;
  }
  (void)PostMsgToObserver(event, posted, nullptr, sizeof *posted, 0);
  return 1;
}

uint32_t IMtAudio::OnMicMute_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kAudSource, __LINE__, kAudModule, "[CMtAudio::OnMicMute_Rsp].......");
  BOOL32 v = 0;
  if (!OnFlag(msg, &m_bMicMute, kEvMicMuteRsp, &v)) return 0;
  mtLogInfo(kAudSource, __LINE__, kAudModule, "[CMtAudio::OnMicMute_Rsp] m_bMicMute=%d", int(v));
  return 1;
}

uint32_t IMtAudio::OnSpeakerQuiet_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kAudSource, __LINE__, kAudModule, "[CMtAudio::OnSpeakerQuiet_Rsp].......");
  BOOL32 v = 0;
  if (!OnFlag(msg, &m_bSpeakerQuiet, kEvSpeakerQuietRsp, &v)) return 0;
  mtLogInfo(kAudSource, __LINE__, kAudModule, "[CMtAudio::OnSpeakerQuiet_Rsp] m_bSpeakerQuiet=%d", int(v));
  return 1;
}

uint32_t IMtAudio::OnMicMute_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  BOOL32 v = 0;
  if (!OnFlag(msg, &m_bMicMute, kEvMicMuteNtf, &v)) return 0;
  mtLogInfo(kAudSource, __LINE__, kAudModule, "[CMtAudio::OnMicMute_Ntf]m_bMicMute=%d", int(v));
  return 1;
}

uint32_t IMtAudio::OnSpeakerQuiet_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  BOOL32 v = 0;
  if (!OnFlag(msg, &m_bSpeakerQuiet, kEvSpeakerQuietNtf, &v)) return 0;
  mtLogInfo(kAudSource, __LINE__, kAudModule, "[CMtAudio::OnSpeakerQuiet_Ntf] m_bSpeakerQuiet=%d", int(v));
  return 1;
}

// ---- device lists -------------------------------------------------------------

// The list is replaced whole: zeroed, then its first min(n, 64) devices.
uint32_t IMtAudio::OnDevList(CMtMsg* msg, TDevInfoList_Api* list, uint32_t event, const char* handler) {
  mtLogInfo(kAudSource, __LINE__, kAudModule, "[CMtAudio::%s].......", handler);
  const mt::TDevInfoList* body = msg ? msg->GetBody<mt::TDevInfoList>(0) : nullptr;
  if (!body) return 0;
  // 24,705 bytes: the copy posted lives on the heap.
  auto copy = std::make_unique<TDevInfoList_Api>();
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    std::memset(list, 0, sizeof *list);
    (void)Pb2Api_WaveInDevList(body, list);
    *copy = *list;
  }
  (void)PostMsgToObserver(event, copy.get(), nullptr, sizeof *copy, 0);
  return 1;
}

uint32_t IMtAudio::OnWaveInDevList_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return OnDevList(msg, &m_tWaveInDevList, kEvWaveInDevList, "OnWaveInDevList_Ntf");
}

uint32_t IMtAudio::OnWaveOutDevList_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return OnDevList(msg, &m_tWaveOutDevList, kEvWaveOutDevList, "OnWaveOutDevList_Ntf");
}

uint32_t IMtAudio::OnDevChange(CMtMsg* msg, uint32_t event, const char* handler) {
  mtLogInfo(kAudSource, __LINE__, kAudModule, "[CMtAudio::%s].......", handler);
  const mt::TDevInfoList* first = msg ? msg->GetBody<mt::TDevInfoList>(0) : nullptr;
  const mt::TDevInfoList* second = msg ? msg->GetBody<mt::TDevInfoList>(1) : nullptr;
  if (!first || !second) return 0;
  auto lists = std::make_unique<TAudDevChange>();
  std::memset(lists.get(), 0, sizeof *lists);
  (void)Pb2Api_WaveInDevList(first, &lists->tFirst);
  (void)Pb2Api_WaveInDevList(second, &lists->tSecond);
  (void)PostMsgToObserver(event, &lists->tFirst, &lists->tSecond, sizeof lists->tFirst, sizeof lists->tSecond);
  return 1;
}

uint32_t IMtAudio::OnCodecAudCapDevChange_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return OnDevChange(msg, kEvAudCapDevChange, "OnCodecAudCapDevChange_Ntf");
}

uint32_t IMtAudio::OnCodecAudPlayDevChange_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return OnDevChange(msg, kEvAudPlayDevChange, "OnCodecAudPlayDevChange_Ntf");
}

// ---- microphone version ---------------------------------------------------------

// The value of body 0, then the version text: at most 32 characters,
// without a zero, its length as the second length.
uint32_t IMtAudio::OnDeviceDMicVersion_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kAudSource, __LINE__, kAudModule, "[CMtAudio::OnDeviceDMicVersion_Rsp].......");
  const mt::TS32* value = msg ? msg->GetBody<mt::TS32>(0) : nullptr;
  const mt::TString* text = msg ? msg->GetBody<mt::TString>(1) : nullptr;
  if (!value || !text) return 0;
  const uint32_t event = msg->GetMsgId() == ev::Ev_MT_BLL_DeviceWMicVersion_Rsp ? kEvWMicVersion : kEvDMicVersion;
  const int32_t v = value->value();
  char version[kAudMicVersionMax] = {};
  const size_t n = std::min(text->value().size(), kAudMicVersionMax);
  std::memcpy(version, text->value().data(), n);
  (void)PostMsgToObserver(event, &v, n ? version : nullptr, sizeof v, uint32_t(n));
  return 1;
}

// ---- entry functions written by hand ------------------------------------------------

// The getters: 1 (out memory untouched) for no session, no object or no
// out memory; else 0 and the kept value.
uint32_t ZrtMt_IsLocalMicMute(BOOL32* a0, uint32_t dwSessionId) {
  if (a0 == nullptr) return 1;
  MtVcObjRef<IMtAudio> o(dwSessionId, IID_IMtAudio);
  if (!o) return 1;
  *a0 = BOOL32(o->GetLocalMicMuteState());
  return 0;
}

uint32_t ZrtMt_IsLocalSpkQuite(BOOL32* a0, uint32_t dwSessionId) {
  if (a0 == nullptr) return 1;
  MtVcObjRef<IMtAudio> o(dwSessionId, IID_IMtAudio);
  if (!o) return 1;
  *a0 = BOOL32(o->GetLocalSpkQuiteState());
  return 0;
}

uint32_t ZrtMt_GetWaveInDevList(TDevInfoList_Api* a0, uint32_t dwSessionId) {
  if (a0 == nullptr) return 1;
  MtVcObjRef<IMtAudio> o(dwSessionId, IID_IMtAudio);
  if (!o) return 1;
  *a0 = o->GetWaveInDevList();
  return 0;
}

uint32_t ZrtMt_GetWaveOutDevList(TDevInfoList_Api* a0, uint32_t dwSessionId) {
  if (a0 == nullptr) return 1;
  MtVcObjRef<IMtAudio> o(dwSessionId, IID_IMtAudio);
  if (!o) return 1;
  *a0 = o->GetWaveOutDevList();
  return 0;
}
