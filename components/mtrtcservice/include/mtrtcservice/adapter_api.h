#pragma once
// The signalling-adapter functions the RTC service calls, as one table.
// The service calls the real adapter (rtcadapter/rtcadapter.h) unless a test
// installs another table with the same signatures before the service starts.

#include <cstdint>

struct TRtcAdapterCfg;

struct TRtcAdapterApi {
  int (*zrtInitRtcAdapter)(const TRtcAdapterCfg* cfg);
  int (*zrtDestroyRtcAdapter)();
  int (*zrtSetAdapterCallBacks)(void* const callbacks[4]);
  int (*zrtCreateNewRegist)(int hAppReg, int* phReg);
  int (*zrtSendRegCtrlMsg)(int hReg, uint16_t wMsgType, const uint8_t* pbyBuf, uint16_t wBufLen);
  int (*zrtCloseReg)(int hRtcReg, const char* achCallid);
  int (*zrtCreateNewCall)(int hAppCall, int* phCall);
  int (*zrtSendCallCtrlMsg)(int hCall, uint16_t wMsgType, const uint8_t* pbyBuf, uint16_t wBufLen);
  int (*zrtCallUpdateTransport)(int hCall);
  int (*zrtSendConfCtrlMsg)(int hCall, uint16_t wMsgType, const uint8_t* pbyBuf, uint16_t wBufLen);
  int (*zrtSendWithoutCallMsg)(uint16_t wMsgType, const uint8_t* pbyBuf, uint16_t wBufLen);
  // 0 while the adapter still holds the call (asked after a send failed).
  int (*zrtCallGetAppHandle)(int hCall, int* phAppCall);
};

// The table of the real adapter.
const TRtcAdapterApi& MtRtcRealAdapterApi();
// Installs the table the service calls from its next start on; null restores
// the real adapter. Call it while the service is stopped.
void MtRtcServiceSetAdapterApi(const TRtcAdapterApi* api);
