#pragma once
// The monitor adapter: the monitor, broadcast and recording streams and the
// call capabilities through the video-conference API's monitor and
// conference objects. It maps no events (2156 and 2157 reach the conference
// adapter).
// Its forwarders are table rows (app/ctrl/tables, tools/gen/gen_ctrl.py).
//
// Every request addresses the caller's session and answers the entry
// function's result (1 when the session or its object is missing).

#include <cstdint>
#include <memory>

#include "mtc/ctrl/gen/monitorctrl_types.h"
#include "mtc/ctrl/mtapimsghandler.h"

struct TMtSendCap_Api;

class CMonitorCtrl : public CMtApiMsgHandler {
 public:
  CMonitorCtrl();
  ~CMonitorCtrl() override;

  // The stream requests whose parameter records the adapter adds, all zero.
  uint32_t StartStreamBroadcastCmd(uint32_t dwCodecType, uint32_t dwCodecIdx, uint32_t dwSessionId);
  uint32_t StartStreamTransCmd(uint32_t dwCodecType, uint32_t dwCodecIdx, uint32_t dwSessionId);
  uint32_t StopStreamTransCmd(uint32_t dwCodecType, uint32_t dwCodecIdx, uint32_t dwSessionId);
  uint32_t StartRecoderCmd(uint32_t dwCodecType, uint32_t dwCodecIdx, uint32_t dwSessionId);
  uint32_t StopRecoderCmd(uint32_t dwCodecType, uint32_t dwCodecIdx, uint32_t dwSessionId);
  // The monitor object's kept lost-packet value (event 2157's); 0 when the
  // read failed.
  uint32_t GetStreamLostPack(uint32_t dwSessionId);
  // The send and receive capabilities as given.
  uint32_t SetCallCapCmd(TMtSendCap_Api tSendCap, TMtSendCap_Api tRecvCap, uint32_t dwValue, uint32_t dwSessionId);
  // The capabilities built from the two resolution codes: 3 CIF, 5 4CIF, 17
  // 720p (then 4CIF and CIF), any other 4CIF; the formats and the shared
  // content's video fixed. Prints what it chose.
  uint32_t SetCallCapPlusCmd(uint32_t dwSendRes, uint32_t dwRecvRes, uint32_t dwValue, uint32_t dwSessionId);

 protected:
  // The adapter maps no events; nothing calls this.
  virtual void RegisterHandlers();

#include "mtc/ctrl/gen/monitorctrl.inc"

};
