#pragma once
// The channel manager: owns the media channel objects of the call, routes
// channel-addressed messages (first body a TMtConfHandle) and channel timers
// to their channel, and keeps the per-call send bitrate figures.
//
// A singleton created by call control's Create and deleted by call
// control's destructor; it runs on the "mtservice" task only.
//
// This is the manager's first form: the channel table, routing, release and
// the operations call control uses (the total send bitrate, the assistant
// stream playback stop, the bandwidth-estimation poll of timer 29478). The
// manager's own media messages come with the channel work.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mtserviceabstracthandler.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

class CAbstractIns;
struct CMessage;
class CMtMsg;
class CMtCall;
class CMtChan;

// Main/assistant bitrate split (its use belongs to the send bitrate logic).
struct TVidRationParam {
  uint32_t dwLowBitrate = 64;
  uint32_t dwHighBitrate = 256;
  uint32_t dwMidRation = 70;
  uint32_t dwHighRation = 50;
  uint32_t dwMultiLowBitrate = 64;
  uint32_t dwMultiHighBitrate = 768;
  uint32_t dwMultiMidRation = 40;
};

class CMtChanMgr : public CMtServiceAbstractHandler {
 public:
  static constexpr uint32_t kTimerGetBweStatus = 29478;    // bandwidth-estimation poll
  static constexpr uint32_t kTimerPrimoVideoOff = 29476;   // primary-video-off notice
  static constexpr uint32_t kGetBweStatusMs = 5000;
  static constexpr uint32_t kChanTypeNum = 12;             // EmMtChanType rows
  static constexpr uint32_t kMaxChanPerType = 5;
  static constexpr uint16_t kDefaultPhyBand = 8192;

  // Created on first use with (ins, call); later calls return the same
  // object whatever they pass.
  static CMtChanMgr* GetInstance(CAbstractIns* ins, CMtCall* call);
  static void DestroyInstance();

  // Builds the maps and the channel objects from the call's channel counts. 1.
  uint32_t Create();
  void BuildMsgMap();

  // Own map, then the channel named by a TMtConfHandle first body.
  uint32_t HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  // Own timers, then the channel named by the timer's content.
  int HandleMsg(CMessage* msg) override;

  // The channel of slot [type][index]; null when index >= the type's count.
  CMtChan* GetChan(uint32_t chanType, uint32_t chanIndex);
  // End of a call: reset, every channel released, timer 29476 stopped.
  void Release();
  void Reset();
  void PrintChanInfo();

  // Total send bitrate of the call (from the call's send limit and the
  // physical bandwidths).
  void SetSndTotalMaxBitrate();
  void SetRcvTotalMaxBitrate();
  // Stops the playing of a received assistant stream.
  void StopPlayAssStream();
  // Recomputes the video send bitrates (reason, channel index).
  void VidSndChanBitrateAdjust(uint32_t reason, uint32_t chanIndex);

  // Timers.
  int OnGetBweStatus_Timer(CMessage* msg);
  int OnPrimoVideoOff_Timer(CMessage* msg);

  // ---- fields
  CMtCall* m_pcMtCall = nullptr;
  CMtChan* m_apcChan[kChanTypeNum][kMaxChanPerType] = {};
  std::map<uint32_t, uint32_t> m_mapChanNum;  // EmMtChanType -> count
  mt::TMtAssSndVidStatus m_tAssSndVidStatus;
  mt::TMtAssRcvVidStatus m_tAssRcvVidStatus;
  std::vector<std::string> m_vecPcAssPath;
  mt::TMtcBaseInfo m_tPcAssSrc;
  uint32_t m_bRemoteLoop = 0;
  mt::TMtId m_tDualStreamSender;
  uint16_t m_wLocalPhyBand = kDefaultPhyBand;
  uint16_t m_wPeerPhyBand = kDefaultPhyBand;
  uint16_t m_wSndTotolBit = 0;
  uint16_t m_wSndAudAllocBit = 0;
  uint16_t m_wSndVidAllocBit = 0;
  uint32_t m_emVidBitrateAdjustReason = 0;
  TVidRationParam m_tAssVidPriRation;
  TVidRationParam m_tMainVidPriRation;
  mt::TMutiChanDsInfo m_tMutiChanDsInfo;
  uint32_t m_bUIVidOffCmd = 0;
  uint32_t m_emToOpenVidLabel = 0;  // EmMtVidLabel
  mt::TNetAddr m_tToOpenPcRtcp;
  std::vector<std::string> m_vecToOpenPcAssPath;
  mt::TMtcBaseInfo m_tToOpenPcAssSrc;
  uint32_t m_bRobDualStreamFlag = 0;
  uint32_t m_bPrimoVideoOff = 0;
  uint16_t m_wRcvTotolBit = 0;  // total receive bitrate, kbit/s

 private:
  CMtChanMgr(CAbstractIns* ins, CMtCall* call);
  ~CMtChanMgr() override;

  // Calls fn(CMtChan&) for every channel object of the types that get
  // objects, up to each type's count.
  template <class Fn>
  void ForEachChan(Fn fn);

  static CMtChanMgr* s_pInstance;
};
