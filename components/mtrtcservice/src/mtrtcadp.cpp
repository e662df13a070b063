// The RTC service's binding to the signalling adapter: its configuration and
// start, the send wrappers, the four up-calls (copy and post to the service's
// own instance, nothing else) and the SDP table behind the two SDP up-calls.

#include "mtrtcadp.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <iterator>
#include <type_traits>

#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtccommon.h"
#include "rtcadapter/rtcadapter.h"
#include "rtcadapter/rtcbodies.h"
#include "structbase.pb.h"
#include "structconf.pb.h"

namespace {

// ---- tables

// How the record of a conference up-call is copied (the adapter hands each
// type one record type, of its own size): a size copies that many bytes of a
// record without strings or lists; the two SDP types are kept under a key;
// types the adapter hands no record with copy nothing.
constexpr uint16_t kRtcNoRecord = 0;
constexpr uint16_t kRtcKeptSdp = 0xFFFF;

template <class T>
constexpr uint16_t RtcPlainRecord() {
  static_assert(std::is_trivially_copyable_v<T>, "a record holding strings or lists never travels as bytes");
  static_assert(sizeof(T) > 0 && sizeof(T) < kRtcKeptSdp);
  return static_cast<uint16_t>(sizeof(T));
}

struct TRtcConfMsgRow {
  uint16_t type;     // the adapter's conference message type
  const char* name;  // the service event that carries it
  uint16_t record;   // how its record is copied (above)
};

// The adapter's conference messages the service takes, by type.
constexpr TRtcConfMsgRow kRtcConfMsgRows[] = {
    {1, ev::Ev_MT_Transport_Rsp, RtcPlainRecord<TRtcTransportRsp>()},
    {3, ev::Ev_MT_TerminalAssign_Ntf, RtcPlainRecord<TRtcTermNumber>()},
    {5, ev::Ev_MT_Terminallist_Rsp, RtcPlainRecord<TRtcTerminalList>()},
    {6, ev::Ev_MT_Terminallist_Ntf, RtcPlainRecord<TRtcTerminalList>()},
    {8, ev::Ev_MT_Streamlist_Rsp, RtcPlainRecord<TRtcStreamDescList>()},
    {9, ev::Ev_MT_Streamlist_Ntf, RtcPlainRecord<TRtcStreamDescList>()},
    {10, ev::Ev_Rtc_MixStreamlist_Ntf, RtcPlainRecord<TRtcMixStreamList>()},
    {14, ev::Ev_MT_SubscribeError_Ntf, RtcPlainRecord<TRtcSubscribeError>()},
    {18, ev::Ev_MT_Pubanswer_Ntf, kRtcKeptSdp},
    {19, ev::Ev_MT_Suboffer_Ntf, kRtcKeptSdp},
    {22, ev::Ev_Rtc_ChairInviteFailed_Ntf, RtcPlainRecord<TRtcInviteError>()},
    {24, ev::Ev_Rtc_SimpleConfInfo_Ntf, RtcPlainRecord<TRtcSimpleConfInfo>()},
    {25, ev::Ev_Rtc_ConfWillEnd_Ntf, RtcPlainRecord<TRtcConfTime>()},
    {28, ev::Ev_Rtc_MakeMeChair_Rsp, RtcPlainRecord<TRtcApplyResult>()},
    {29, ev::Ev_Rtc_ChairApply_Ntf, RtcPlainRecord<TRtcLabel>()},
    {31, ev::Ev_Rtc_Chair_Ntf, RtcPlainRecord<TRtcTermInfo>()},
    {32, ev::Ev_Rtc_WithdrawChair_Ntf, kRtcNoRecord},
    {33, ev::Ev_Rtc_MakeTerQuiet_Cmd, RtcPlainRecord<TRtcTerCtrl>()},
    {34, ev::Ev_Rtc_MakeTerMute_Cmd, RtcPlainRecord<TRtcTerCtrl>()},
    {35, ev::Ev_Rtc_McSetAudioVolume_Cmd, RtcPlainRecord<TRtcAudioVolume>()},
    {36, ev::Ev_Rtc_CancelMute_Cmd, RtcPlainRecord<TRtcLabel>()},
    {37, ev::Ev_Rtc_McGetTerStatus_Req, RtcPlainRecord<TRtcTerStatusInd>()},
    {38, ev::Ev_Rtc_TerGetTerStatus_Ntf, RtcPlainRecord<TRtcTerStatusList>()},
    {40, ev::Ev_Rtc_ReqProlong_Rsp, RtcPlainRecord<TRtcApplyResult>()},
    {41, ev::Ev_Rtc_ConfDelay_Ntf, RtcPlainRecord<TRtcConfTime>()},
    {43, ev::Ev_Rtc_ModifyConf_Rsp, RtcPlainRecord<TRtcModifyConfRsp>()},
    {46, ev::Ev_Rtc_TerApplySpeak_Ntf, RtcPlainRecord<TRtcSpeakerInd>()},
    {48, ev::Ev_Rtc_Broadcast_Rsp, RtcPlainRecord<TRtcApplyResult>()},
    {49, ev::Ev_Rtc_SeenByAll_Ntf, kRtcNoRecord},
    {51, ev::Ev_Rtc_CancelSeenByAll_Ntf, kRtcNoRecord},
    {52, ev::Ev_Rtc_ConfPassword_Cmd, kRtcNoRecord},
    {54, ev::Ev_Rtc_VipList_Ntf, RtcPlainRecord<TRtcTerminalList>()},
    {55, ev::Ev_Rtc_SeeBroadcast_Cmd, RtcPlainRecord<TRtcSeeBroadcast>()},
    {56, ev::Ev_Rtc_SimpleMsg_Ntf, RtcPlainRecord<TRtcSimpleMsg>()},
    {57, ev::Ev_Rtc_VmpParam_Ntf, RtcPlainRecord<TRtcVmpParam>()},
    {58, ev::Ev_Rtc_FeccMsg_Ntf, RtcPlainRecord<TRtcFeccMsg>()},
    {61, ev::Ev_Rtc_FlowCtrl_Cmd, RtcPlainRecord<TRtcFlowCtrl>()},
    {63, ev::Ev_Rtc_ConfInfo_Rsp, RtcPlainRecord<TRtcConfInfo>()},
    {65, ev::Ev_Rtc_ChangeMeeting_Ntf, RtcPlainRecord<TRtcMeetingType>()},
    {67, ev::Ev_Rtc_ChangeMeeting_Rsp, RtcPlainRecord<TRtcApplyResult>()},
    {72, ev::Ev_Rtc_ChimeInState_Ntf, RtcPlainRecord<TRtcChimeInStatus>()},
    {73, ev::Ev_Rtc_ApplyChimeIn_Ntf, RtcPlainRecord<TRtcLabel>()},
    {76, ev::Ev_Rtc_VideoAlias_Req, kRtcNoRecord},
    {79, ev::Ev_Rtc_TerGetTerAlias_Rsp, RtcPlainRecord<TRtcVideoAlias>()},
    {81, ev::Ev_Rtc_WaterMark_Ntf, RtcPlainRecord<TRtcWatermark>()},
    {82, ev::Ev_Rtc_Custommsg_Rsp, RtcPlainRecord<TRtcTypeValue>()},
};
static_assert(std::size(kRtcConfMsgRows) == 46);

// Conference types the service knows and takes no action on: nothing is
// posted for them and their arrival is no fault. recordinfo_notify tells the
// recording's state and mode, which reach the conference with confinfo_ind.
constexpr uint16_t kRtcQuietConfTypes[] = {64};

bool RtcIsQuietConfType(uint16_t type) {
  return std::find(std::begin(kRtcQuietConfTypes), std::end(kRtcQuietConfTypes), type) != std::end(kRtcQuietConfTypes);
}

struct TRtcUpCallRow {
  uint16_t type;
  const char* name;
};

// Registration up-call types.
constexpr TRtcUpCallRow kRtcRegUpCallRows[] = {
    {emRtcRegisterRsp, ev::Ev_MtRtc_RegistReq_Ntf},
    {emRtcUnRegisterRsp, ev::Ev_MtRtc_UnRegistReq_Ntf},
    {emRtcRegTransportLost, ev::Ev_MtRtc_Disconnect_Ntf},
};

// Call up-call types.
constexpr TRtcUpCallRow kRtcCallUpCallRows[] = {
    {emRtcCallCallIncomming, ev::Ev_MtRtc_CallIncoming_Cmd},
    {emRtcCallConnect, ev::Ev_MtRtc_CallConnected_Cmd},
    {emRtcCallDisconnect, ev::Ev_MtRtc_CallDisConnected_Cmd},
    {emRtcCallKeepAlive, ev::Ev_MtRtc_CallRoundTrip_Ntf},
    {emRtcCallKeepAliveRsp, ev::Ev_MtRtc_CallRoundTrip_Rsp},
};

// Without-call up-call types.
constexpr TRtcUpCallRow kRtcWithoutCallUpCallRows[] = {
    {emRtcRedirectInd, ev::Ev_MtRtc_Redirect_Ntf},
};

template <size_t N>
const char* RtcUpCallName(const TRtcUpCallRow (&rows)[N], uint16_t type) {
  for (const TRtcUpCallRow& row : rows) {
    if (row.type == type) return row.name;
  }
  return nullptr;
}

// The row of a conference type; null for types the service does not take.
const TRtcConfMsgRow* RtcConfRow(uint16_t type) {
  for (const TRtcConfMsgRow& row : kRtcConfMsgRows) {
    if (row.type == type) return &row;
  }
  return nullptr;
}

template <size_t N>
bool RtcUpCallHasName(const TRtcUpCallRow (&rows)[N], std::string_view name) {
  return std::any_of(std::begin(rows), std::end(rows), [&](const TRtcUpCallRow& row) { return name == row.name; });
}

// ---- adapter configuration

constexpr uint16_t kRtcMaxCallNum = 3000;
constexpr uint16_t kRtcMaxRegNum = 10000;
constexpr char kRtcEnableTlsKey[] = "emMt_Cfg_RtcEnableTls";

// ---- process state

std::atomic<const TRtcAdapterApi*> g_pRtcAdapterApi{nullptr};  // null: the real adapter
std::atomic<CMtRtcAdp*> g_pRtcCurAdp{nullptr};
std::mutex g_mtxRtcAdpInstance;
CMtRtcAdp* g_pRtcAdpInstance = nullptr;  // under g_mtxRtcAdpInstance

// A record's bytes as the adapter takes them: refused above 16 bits.
bool RtcAdpFitsLength(const char* caller, uint16_t wMsgType, uint32_t dwLen) {
  if (dwLen <= 0xFFFFu) return true;
  MT_LOG_ERROR(kMdlMtRtcSer, "[%s] record too long, msgid: %d, len: %u ", caller, wMsgType, dwLen);
  return false;
}

mt::TStackHandle RtcStackHandle(int hApp, int h) {
  mt::TStackHandle handle;
  handle.set_call(h);
  handle.set_app_call(hApp);
  return handle;
}

// Logs an adapter length that is not the record's size.
void RtcCheckConfRecordSize(uint16_t wMsgType, uint16_t wBufLen, size_t size) {
  if (wBufLen == size) return;
  MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcAdp::OnCBConfCtrlMsg] wMsgType=%d, wBufLen=%d is not the record size %zu ",
               wMsgType, wBufLen, size);
}

mt::TBytes RtcRecordBytes(const uint8_t* pbyBuf, uint16_t wBufLen) {
  mt::TBytes bytes;
  bytes.set_value(std::string());  // empty without data
  if (pbyBuf != nullptr && wBufLen != 0) bytes.set_value(reinterpret_cast<const char*>(pbyBuf), wBufLen);
  return bytes;
}

// A call's message that could not go out. The server's bye releases the
// call in the adapter before its disconnect reaches this service: what is
// still sent meanwhile (the bridge's late answer) has no call, which is no
// fault. Any other failure is.
void RtcAdpSendFailed(const char* fn, int hCall, uint16_t wMsgType) {
  int appCall = 0;
  if (RtcAdapterApi().zrtCallGetAppHandle(hCall, &appCall) != 0) {
    MT_LOG_INFO(kMdlMtRtcSer, "[%s] the adapter holds no call %d any more, msgid: %d not sent", fn, hCall, wMsgType);
    return;
  }
  MT_LOG_ERROR(kMdlMtRtcSer, "[%s] send msg failed, msgid: %d ", fn, wMsgType);
}

}  // namespace

// ---------------------------------------------------------------- the adapter table

const TRtcAdapterApi& MtRtcRealAdapterApi() {
  static const TRtcAdapterApi api{&zrtInitRtcAdapter,  &zrtDestroyRtcAdapter, &zrtSetAdapterCallBacks,
                                  &zrtCreateNewRegist, &zrtSendRegCtrlMsg,    &zrtCloseReg,
                                  &zrtCreateNewCall,   &zrtSendCallCtrlMsg,   &zrtCallUpdateTransport,
                                  &zrtSendConfCtrlMsg, &zrtSendWithoutCallMsg, &zrtCallGetAppHandle};
  return api;
}

void MtRtcServiceSetAdapterApi(const TRtcAdapterApi* api) { g_pRtcAdapterApi.store(api); }

const TRtcAdapterApi& RtcAdapterApi() {
  const TRtcAdapterApi* api = g_pRtcAdapterApi.load();
  return api != nullptr ? *api : MtRtcRealAdapterApi();
}

CMtRtcAdp* RtcCurAdp() { return g_pRtcCurAdp.load(); }
void RtcSetCurAdp(CMtRtcAdp* adp) { g_pRtcCurAdp.store(adp); }

bool RtcIsBindingName(std::string_view name) {
  if (name.empty()) return false;
  if (RtcUpCallHasName(kRtcRegUpCallRows, name) || RtcUpCallHasName(kRtcCallUpCallRows, name) ||
      RtcUpCallHasName(kRtcWithoutCallUpCallRows, name)) {
    return true;
  }
  return std::any_of(std::begin(kRtcConfMsgRows), std::end(kRtcConfMsgRows),
                     [&](const TRtcConfMsgRow& row) { return name == row.name; });
}

// ---------------------------------------------------------------- the singleton

CMtRtcAdp* CMtRtcAdp::GetInstance() {
  std::lock_guard<std::mutex> lock(g_mtxRtcAdpInstance);
  if (g_pRtcAdpInstance == nullptr) g_pRtcAdpInstance = new CMtRtcAdp();
  return g_pRtcAdpInstance;
}

void CMtRtcAdp::Release() {
  CMtRtcAdp* adp = nullptr;
  {
    std::lock_guard<std::mutex> lock(g_mtxRtcAdpInstance);
    adp = g_pRtcAdpInstance;
    g_pRtcAdpInstance = nullptr;
  }
  if (adp != nullptr && RtcCurAdp() == adp) RtcSetCurAdp(nullptr);
  delete adp;
}

CMtRtcAdp::CMtRtcAdp() = default;

CMtRtcAdp::~CMtRtcAdp() = default;

int CMtRtcAdp::InitRtcAdapter() {
  TRtcAdapterCfg cfg{};
  cfg.IsListening = 0;
  cfg.IsUseIpv6 = 1;
  cfg.IsUseSdpManager = 1;
  cfg.LocalAddrIpv4 = tagPFC_IPADDR{};
  cfg.LocalAddrIpv4.nFamily = kRtcAddrFamilyV4;
  cfg.LocalAddrIpv6 = tagPFC_IPADDR{};
  cfg.LocalAddrIpv6.nFamily = kRtcAddrFamilyV6;
  cfg.PortRangeStart = 0;
  cfg.PortRangeEnd = 0;
  cfg.MaxCallNum = kRtcMaxCallNum;
  cfg.MaxRegNum = kRtcMaxRegNum;
  cfg.LogCallBack = &CMtRtcAdp::OnAdapterLog;
  cfg.MaxLogSize = 0;
  cfg.MaxLogfiles = 0;

  mt::TBOOL32 useTls;
  if (mtDscGetData(kRtcEnableTlsKey, &useTls) != 0) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcAdp::InitRtcAdapter] get emMt_Cfg_RtcEnableTls error");
    useTls.set_value(true);
  }
  cfg.IsUseTls = useTls.value() ? 1 : 0;

  const TRtcAdapterApi& api = RtcAdapterApi();
  int nRet = api.zrtInitRtcAdapter(&cfg);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcAdp::InitRtcAdapter] init rtc_adapter nRet: %d ,bUseTls:%d", nRet, cfg.IsUseTls);
  if (nRet == 0) {
    void* callbacks[emRtcUpCallNum] = {};
    callbacks[emRtcUpCallReg] = reinterpret_cast<void*>(&CMtRtcAdp::OnCBRegCtrlMsg);
    callbacks[emRtcUpCallCall] = reinterpret_cast<void*>(&CMtRtcAdp::OnCBCallCtrlMsg);
    callbacks[emRtcUpCallConf] = reinterpret_cast<void*>(&CMtRtcAdp::OnCBConfCtrlMsg);
    callbacks[emRtcUpCallWithoutCall] = reinterpret_cast<void*>(&CMtRtcAdp::OnCBWithoutCallMsg);
    nRet = api.zrtSetAdapterCallBacks(callbacks);
  }
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcAdp::InitRtcAdapter] init end, set callback nRet: %d ", nRet);
  return nRet;
}

int CMtRtcAdp::DestroyRtcAdapter() {
  const int nRet = RtcAdapterApi().zrtDestroyRtcAdapter();
  if (nRet != 0) MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcAdp::DestroyRtcAdapter] destroy failed, nRet: %d ", nRet);
  ClearSdp();
  return nRet;
}

// ---------------------------------------------------------------- send wrappers

int CMtRtcAdp::zrtCreateNewRegist(int hAppReg, int* phReg) {
  return RtcAdapterApi().zrtCreateNewRegist(hAppReg, phReg);
}

int CMtRtcAdp::zrtSendRegCtrlMsg(int hReg, uint16_t wMsgType, const void* pRecord, uint32_t dwLen) {
  int nRet = -1;
  if (RtcAdpFitsLength("CMtRtcAdp::zrtSendRegCtrlMsg", wMsgType, dwLen)) {
    nRet = RtcAdapterApi().zrtSendRegCtrlMsg(hReg, wMsgType, static_cast<const uint8_t*>(pRecord),
                                             static_cast<uint16_t>(dwLen));
  }
  if (nRet != 0) MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcAdp::zrtSendRegCtrlMsg] send msg failed, msgid: %d ", wMsgType);
  return nRet;
}

int CMtRtcAdp::zrtCloseReg(int hReg, const char* achCallId) {
  // The call id is compared over its 64 characters: always hand over a full field.
  char callId[64] = {};
  if (achCallId != nullptr) std::memcpy(callId, achCallId, strnlen(achCallId, sizeof(callId) - 1));
  return RtcAdapterApi().zrtCloseReg(hReg, callId);
}

int CMtRtcAdp::zrtCreateNewCall(int hAppCall, int* phCall) {
  return RtcAdapterApi().zrtCreateNewCall(hAppCall, phCall);
}

int CMtRtcAdp::RtcSendCallCtrlMsg(int hCall, uint16_t wMsgType, const void* pRecord, uint32_t dwLen) {
  int nRet = -1;
  if (RtcAdpFitsLength("CMtRtcAdp::RtcSendCallCtrlMsg", wMsgType, dwLen)) {
    nRet = RtcAdapterApi().zrtSendCallCtrlMsg(hCall, wMsgType, static_cast<const uint8_t*>(pRecord),
                                              static_cast<uint16_t>(dwLen));
  }
  if (nRet != 0) RtcAdpSendFailed("CMtRtcAdp::RtcSendCallCtrlMsg", hCall, wMsgType);
  return nRet;
}

int CMtRtcAdp::RtcCallUpdateTransport(int hCall) {
  const int nRet = RtcAdapterApi().zrtCallUpdateTransport(hCall);
  if (nRet != 0) MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcAdp::RtcCallUpdateTransport] error");
  return nRet;
}

int CMtRtcAdp::RtcSendConfCtrlMsg(int hCall, uint16_t wMsgType, const void* pRecord, uint32_t dwLen) {
  int nRet = -1;
  if (RtcAdpFitsLength("CMtRtcAdp::RtcSendConfCtrlMsg", wMsgType, dwLen)) {
    nRet = RtcAdapterApi().zrtSendConfCtrlMsg(hCall, wMsgType, static_cast<const uint8_t*>(pRecord),
                                              static_cast<uint16_t>(dwLen));
  }
  if (nRet != 0) RtcAdpSendFailed("CMtRtcAdp::RtcSendConfCtrlMsg", hCall, wMsgType);
  return nRet;
}

int CMtRtcAdp::RtcSendWithoutCallMsg(uint16_t wMsgType, const void* pRecord, uint32_t dwLen) {
  int nRet = -1;
  if (RtcAdpFitsLength("CMtRtcAdp::RtcSendWithoutCallMsg", wMsgType, dwLen)) {
    nRet = RtcAdapterApi().zrtSendWithoutCallMsg(wMsgType, static_cast<const uint8_t*>(pRecord),
                                                 static_cast<uint16_t>(dwLen));
  }
  if (nRet != 0) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcAdp::RtcSendWithoutCallMsg] send msg failed, msgid: %d ", wMsgType);
  }
  return nRet;
}

std::string CMtRtcAdp::ConfEventName(uint16_t wMsgType) const {
  const TRtcConfMsgRow* row = RtcConfRow(wMsgType);
  return row != nullptr ? std::string(row->name) : std::string();
}

// ---------------------------------------------------------------- SDP table

uint64_t CMtRtcAdp::KeepSdp(const TRtcSdpClientParam& record) {
  auto copy = std::make_unique<TRtcSdpClientParam>(record);
  std::lock_guard<std::mutex> lock(m_mtxSdp);
  const uint64_t key = m_qwNextSdpKey++;
  m_mapSdp.emplace(key, std::move(copy));
  return key;
}

std::unique_ptr<TRtcSdpClientParam> CMtRtcAdp::TakeSdp(uint64_t key) {
  std::lock_guard<std::mutex> lock(m_mtxSdp);
  auto it = m_mapSdp.find(key);
  if (it == m_mapSdp.end()) return nullptr;
  std::unique_ptr<TRtcSdpClientParam> record = std::move(it->second);
  m_mapSdp.erase(it);
  return record;
}

void CMtRtcAdp::ClearSdp() {
  std::map<uint64_t, std::unique_ptr<TRtcSdpClientParam>> dropped;
  {
    std::lock_guard<std::mutex> lock(m_mtxSdp);
    dropped.swap(m_mapSdp);
  }
}

size_t CMtRtcAdp::SdpCount() const {
  std::lock_guard<std::mutex> lock(m_mtxSdp);
  return m_mapSdp.size();
}

// ---------------------------------------------------------------- up-calls

int CMtRtcAdp::OnCBRegCtrlMsg(int hAppReg, int hReg, uint16_t wMsgType, const uint8_t* pbyBuf, uint16_t wBufLen) {
  MT_LOG_DEBUG(kMdlMtRtcSer, "[CMtRtcAdp::OnCBRegCtrlMsg] hAppReg=%d, hReg=%d, wMsgType=%d, wBufLen=%d ", hAppReg, hReg,
               wMsgType, wBufLen);
  const char* name = RtcUpCallName(kRtcRegUpCallRows, wMsgType);
  if (name == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcAdp::OnCBRegCtrlMsg] wMsgType=%d, not process! ", wMsgType);
    return 0;
  }
  const mt::TStackHandle handle = RtcStackHandle(hAppReg, hReg);
  const mt::TBytes bytes = RtcRecordBytes(pbyBuf, wBufLen);
  (void)RtcPostSelf(name, {&handle, &bytes});
  return 0;
}

int CMtRtcAdp::OnCBCallCtrlMsg(int hAppCall, int hCall, uint16_t wMsgType, const uint8_t* pbyBuf, uint16_t wBufLen) {
  MT_LOG_DEBUG(kMdlMtRtcSer, "[CMtRtcAdp::OnCBCallCtrlMsg] hAppCall=%d, hCall=%d, wMsgType=%d, wBufLen=%d ", hAppCall,
               hCall, wMsgType, wBufLen);
  const char* name = RtcUpCallName(kRtcCallUpCallRows, wMsgType);
  if (name == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcAdp::OnCBCallCtrlMsg] wMsgType=%d, not process! ", wMsgType);
    return 0;
  }
  const mt::TStackHandle handle = RtcStackHandle(hAppCall, hCall);
  const mt::TBytes bytes = RtcRecordBytes(pbyBuf, wBufLen);
  (void)RtcPostSelf(name, {&handle, &bytes});
  return 0;
}

int CMtRtcAdp::OnCBConfCtrlMsg(int hAppCall, int hCall, uint16_t wMsgType, const uint8_t* pbyBuf, uint16_t wBufLen) {
  MT_LOG_DEBUG(kMdlMtRtcSer, "[CMtRtcAdp::OnCBConfCtrlMsg] hAppCall=%d, hCall=%d, wMsgType=%d, wBufLen=%d ", hAppCall,
               hCall, wMsgType, wBufLen);
  const TRtcConfMsgRow* row = RtcConfRow(wMsgType);
  if (row == nullptr && RtcIsQuietConfType(wMsgType)) {
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcAdp::OnCBConfCtrlMsg] wMsgType=%d (%s), no action ", wMsgType,
                RtcMsgNameOrUnknown(emRtcMsgClassConf, wMsgType));
    return 0;
  }
  CMtRtcAdp* adp = GetInstance();
  const std::string name = row != nullptr ? row->name : "";
  const mt::TStackHandle handle = RtcStackHandle(hAppCall, hCall);
  const uint16_t record = row != nullptr ? row->record : kRtcNoRecord;
  if (record == kRtcKeptSdp) {
    // A structured record: copied as its type, kept here under a key that the
    // message carries; its length is not needed.
    mt::TU64 key;
    key.set_value(0);  // names nothing: no record came
    if (pbyBuf != nullptr) key.set_value(adp->KeepSdp(*reinterpret_cast<const TRtcSdpClientParam*>(pbyBuf)));
    if (!RtcPostSelf(name, {&handle, &key}) && key.value() != 0) (void)adp->TakeSdp(key.value());
    return 0;
  }
  // Never more than the record of the type: wBufLen alone is no bound.
  uint16_t copied = 0;
  if (pbyBuf != nullptr && wBufLen != 0 && record != kRtcNoRecord) {
    RtcCheckConfRecordSize(wMsgType, wBufLen, record);
    copied = std::min(wBufLen, record);
  }
  const mt::TBytes bytes = RtcRecordBytes(pbyBuf, copied);
  (void)RtcPostSelf(name, {&handle, &bytes});
  return 0;
}

int CMtRtcAdp::OnCBWithoutCallMsg(uint16_t wMsgType, const uint8_t* pbyBuf, uint16_t wBufLen) {
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcAdp::OnCBWithoutCallMsg] wMsgType=%d ", wMsgType);
  const char* name = RtcUpCallName(kRtcWithoutCallUpCallRows, wMsgType);
  if (name == nullptr) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcAdp::OnCBWithoutCallMsg] wMsgType=%d, not process! ", wMsgType);
    return 0;
  }
  const mt::TBytes bytes = RtcRecordBytes(pbyBuf, wBufLen);
  (void)RtcPostSelf(name, {&bytes});
  return 0;
}

void CMtRtcAdp::OnAdapterLog(const char* pchText, uint32_t dwLength) {
  if (pchText == nullptr) return;
  // The length counts the closing NUL; never read past it.
  std::string_view text(pchText, strnlen(pchText, dwLength));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  // The adapter's lines may hold a session description.
  mtLogInfoStr(kMdlRtcAdp, RtcMaskSdp(text).c_str());
}
