#pragma once
// The binding of the RTC service to the signalling adapter: the adapter's
// start, the send wrappers every handler sends through, and the four
// up-calls, which only copy what the adapter hands over into a bus message
// posted to the service's own instance.
//
// The two SDP up-calls (sdp_pubanswer, sdp_suboffer) carry a structured
// record: the binding keeps a copy in its SDP table under a fresh key and
// puts the key (never an address) into the message's TU64 body. Conference
// control takes the copy out by its key when it handles the message
// (TakeSdp); unknown keys give nothing. Entries of dropped messages are freed
// at call reset (ClearSdp) and when the adapter is destroyed.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "mtrtcservice/adapter_api.h"

struct TRtcSdpClientParam;

class CMtRtcAdp {
 public:
  // The singleton, made on first use (the conference message map with it).
  static CMtRtcAdp* GetInstance();
  // Deletes the singleton (not used during a run).
  static void Release();
  virtual ~CMtRtcAdp();

  // Configures and starts the adapter, installs the up-calls when it
  // started. The adapter's result (0 success).
  int InitRtcAdapter();
  // Destroys the adapter (zrtDestroyRtcAdapter) and frees the SDP table.
  int DestroyRtcAdapter();

  // ---- send wrappers: the adapter's result; a failure logs one error line
  int zrtCreateNewRegist(int hAppReg, int* phReg);
  int zrtSendRegCtrlMsg(int hReg, uint16_t wMsgType, const void* pRecord, uint32_t dwLen);
  int zrtCloseReg(int hReg, const char* achCallId);
  int zrtCreateNewCall(int hAppCall, int* phCall);
  int RtcSendCallCtrlMsg(int hCall, uint16_t wMsgType, const void* pRecord, uint32_t dwLen);
  int RtcCallUpdateTransport(int hCall);
  int RtcSendConfCtrlMsg(int hCall, uint16_t wMsgType, const void* pRecord, uint32_t dwLen);
  int RtcSendWithoutCallMsg(uint16_t wMsgType, const void* pRecord, uint32_t dwLen);

  // The service event of a conference message type; empty when unmapped.
  std::string ConfEventName(uint16_t wMsgType) const;

  // ---- the SDP table (any thread)
  // Takes the record kept under key out of the table; null for an unknown key.
  std::unique_ptr<TRtcSdpClientParam> TakeSdp(uint64_t key);
  // Frees every record still kept.
  void ClearSdp();
  // Records kept (tests).
  size_t SdpCount() const;

  // ---- up-calls (adapter threads); each returns 0
  static int OnCBRegCtrlMsg(int hAppReg, int hReg, uint16_t wMsgType, const uint8_t* pbyBuf, uint16_t wBufLen);
  static int OnCBCallCtrlMsg(int hAppCall, int hCall, uint16_t wMsgType, const uint8_t* pbyBuf, uint16_t wBufLen);
  static int OnCBConfCtrlMsg(int hAppCall, int hCall, uint16_t wMsgType, const uint8_t* pbyBuf, uint16_t wBufLen);
  static int OnCBWithoutCallMsg(uint16_t wMsgType, const uint8_t* pbyBuf, uint16_t wBufLen);
  // The adapter's log lines (MDL_RTCADP, INFO, trailing newline removed).
  static void OnAdapterLog(const char* pchText, uint32_t dwLength);

 private:
  CMtRtcAdp();
  uint64_t KeepSdp(const TRtcSdpClientParam& record);

  mutable std::mutex m_mtxSdp;
  uint64_t m_qwNextSdpKey = 1;
  std::map<uint64_t, std::unique_ptr<TRtcSdpClientParam>> m_mapSdp;
};

// The service's current binding: set at instance start, cleared when the
// adapter is destroyed at instance end. Conference control sends nothing
// while it is null. Service task only.
CMtRtcAdp* RtcCurAdp();
void RtcSetCurAdp(CMtRtcAdp* adp);

// True for the names only the binding posts (its up-call names and the
// conference map's events): the service takes them only from its own
// instance and does not subscribe them on the bus. Handlers bind them with
// RegMsgHandler after InitRoutes (which subscribes what is bound so far).
bool RtcIsBindingName(std::string_view name);

// The adapter table the service calls (the real adapter unless a test
// installed another).
const TRtcAdapterApi& RtcAdapterApi();
