#pragma once
// The one RTC call of the terminal: make, accept and hang up, the adapter's
// incoming, connected and disconnected events, the call keep-alive in both
// directions, the time-outs, the media bridge's incoming-media report, a
// change of the local address and the platform's telnet switch. Owns
// conference control and hands it every name and timer it does not handle
// itself.

#include <cstdint>
#include <memory>
#include <string>

#include "mtabstractinstance/mtabstractinstance.h"
#include "rtcadapter/rtcbodies.h"
#include "structconf.pb.h"

class CMtRtcConfCtrl;

// EmRtcCallState.
enum EmRtcCallState : uint32_t {
  emRtcCallIdle = 0,
  emRtcCallCreating = 1,
  emRtcCallOuting = 2,
  emRtcCallincoming = 3,
  emRtcCallAccepted = 4,
  emRtcCallHanguping = 5,
  emRtcCallConnected = 6,
};
const char* RtcCallStateName(uint32_t state);

class CMtRtcCall : public CAbstractMsgHandler {
 public:
  explicit CMtRtcCall(CInstance* owner);
  ~CMtRtcCall() override;

  // Builds the message and timer maps and subscribes the eleven names.
  void BuildMsgMap();
  // Creates conference control when there is none yet and initialises it.
  void InitConfCtrl();
  CMtRtcConfCtrl* ConfCtrl() const { return m_pcConfCtrl.get(); }

  // Own map first, then conference control's.
  uint32_t HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  int HandleMsg(CMessage* msg) override;

  // The five names that pass the service's routing without a bound call.
  static bool IsCallFreeMsg(std::string_view name);

  // Ends a call: sends bye with the reason (EmMtCallDisReason) on hCall;
  // for the current call also waits for the confirmation (or ends locally
  // when the bye cannot be sent).
  void HangupCallByReason(int hCall, const std::string& callId, uint32_t reason);
  // Binds an incoming call (the service's routing, before the handler runs).
  void BindCall(int hCall, int hAppCall);

  // ---- read by the service's routing and by conference control
  bool IsCallidUsed() const { return m_bCallidUsed; }
  int CallHandle() const { return m_nCallHandle; }
  int AppCallHandle() const { return m_nAppCallHandle; }
  uint32_t CallState() const { return m_emCallState; }
  uint32_t JoinConfType() const { return m_emJoinConfType; }  // EmMtMediaType
  void SetJoinConfType(uint32_t type) { m_emJoinConfType = type; }
  // mainconfE164 for 1, confE164 otherwise.
  std::string GetConfE164(int main) const;
  const std::string& CallId() const { return m_strCallId; }
  uint32_t DisconnectReason() const { return m_emDisReason; }
  uint32_t RoundTripDelay() const { return m_nRoundTripDelay; }
  bool MeetingChange() const { return m_bMeetingChange; }
  // Stops the call-set-up timer (conference control, at the first terminal number).
  void StopCallingTimer();
  // mtrtcshowcall: the call state line.
  void Dump() const;

 private:
  // Route tables (mtrtccall.cpp): bus names (subscribed by InitRoutes), then the
  // binding's names (bound after the subscription), then the timers.
  static const TMtMsgRoute<CMtRtcCall> kBusRoutes[];
  static const TMtMsgRoute<CMtRtcCall> kSelfRoutes[];
  static const TMtTimerRoute<CMtRtcCall> kTimers[];

  uint32_t OnRtcMakeCall(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRtcAcceptCall(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRtcHangupCall(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRtcCallincoming(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRtcCallconnected(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRtcCallDisConnected(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRtcRoundTripNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRtcRoundTripRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMtRtcCodeStreamStatus_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t SetUsePfcTelnet(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIChangeLocalIPNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  int OnCallingTimeout(CMessage* msg);
  int OnHangupTimeout(CMessage* msg);
  int OnRoundTripTimeout(CMessage* msg);
  int OnWaitRoundTripTimeout(CMessage* msg);

  void Reset();
  void PrepareMakeCallParam(mt::TMtCallParam& param);
  void PrepareAcceptParam(mt::TMtCallParam& param);
  void HandleAcceptCall(mt::TMtCallParam param);
  // Runs the disconnect handler at once with an empty call id and the
  // adapter reason.
  void LocalDisconnect(int hCall, uint32_t adapterReason);

  std::unique_ptr<CMtRtcConfCtrl> m_pcConfCtrl;
  int m_nCallHandle = -1;    // adapter call handle ("hsCall")
  int m_nAppCallHandle = 0;  // application handle ("haCall")
  std::string m_strCallId;
  bool m_bCallidUsed = false;
  bool m_bCaller = false;
  uint32_t m_emCallState = emRtcCallIdle;
  uint32_t m_emJoinConfType = 3;  // EmMtMediaType: emMediaAV
  TRtcCallParam m_tCallRecord;
  mt::TMtCallParam m_tCallParam;
  mt::TMtCallParam m_tPendingCallParam;
  bool m_bMeetingChange = false;
  std::string m_strConfE164;
  std::string m_strMainConfE164;
  uint32_t m_emDisReason = 100;     // emDisconnect_End: none given
  uint32_t m_emMtResolution = 100;  // emMtVResEnd
  uint32_t m_dwIncomingCallRate = 0;
  uint32_t m_nRoundTripDelay = 10;
  uint32_t m_dwRoundTripTimeoutTimes = 0;
  uint16_t m_wMaxRoundTripTimeouts = 3;
  bool m_bStreamRecv = true;
  bool m_bRcvRoundtrip = true;
};
