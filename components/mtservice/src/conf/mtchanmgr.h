#pragma once
// The channel manager: owns the media channel objects of the call, routes
// channel-addressed messages (first body a TMtConfHandle) and channel timers
// to their channel, handles the conference media messages that concern
// several channels or need a decision first, and shares the send bitrate
// among the video send channels.
//
// A singleton created by call control's Create and deleted by call
// control's destructor; it runs on the "mtservice" task only.
//
// Sources, each with its own route rows (registered by BuildMsgMap):
//   mtchanmgr.cpp        object, channel table, routing, release, dump
//   mtchanmgr_ass.cpp    second-video (content) control, the waiting open,
//                        stream stops
//   mtchanmgr_vid.cpp    key frames, remote loop, MC adjustments, addresses,
//                        main video off, local aliases
//   mtchanmgr_bwe.cpp    bandwidth estimates and the peer's bandwidth
//   mtchanmgr_fecc.cpp   camera commands for the peer, the peer's camera messages
//   mtchanmgr_rate.cpp   totals, audio part, shares, video bitrates, flow control

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "mtserviceabstracthandler.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

class CAbstractIns;
struct CMessage;
class CMtMsg;
class CMtCall;
class CMtChan;

// Main/assistant bitrate split of a priority strategy.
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
  static constexpr uint32_t kPrimoVideoOffMs = 2000;
  static constexpr uint32_t kTimerOpenPcAss = 29592;       // the waiting PC stream opens
  static constexpr uint32_t kOpenPcAssMs = 500;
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

  // ---- second video (mtchanmgr_ass.cpp)
  uint32_t OnPlayStreamCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRePortPCEncStatisCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnPcAssStream(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnVideoAssStream(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetDualStreamSender_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnAssSndStreamStatus_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnAssRcvStreamStatus_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDualStreamSender_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t McReqTerSendAss_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnChanActive_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnOsdCtrlPcAssStreamCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSendAssState_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRecvAssState_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  bool CheckCanSendAss(mt::TSysHint& hint);
  bool IsDualModeAllowed();
  bool SetPcDateInfoOnOpenAss(const mt::TNetAddr* pcRtcp, const mt::TMtcBaseInfo& pc,
                              const std::vector<std::string>& path);
  void SendRtcAssStreamCmd(bool open);
  void CloseStream(const mt::TMtConfHandle& handle);
  void NotifyDualStreamSender(const mt::TMtId& sender);
  // Called by the channels.
  void NotifyUISelfAssSender();
  void ClearAssSender();
  void NotifyAssStreamStatus(bool send);
  // The waiting second-video stream, once the previous one closed.
  void OpenAssStream();
  // Stops the playing of every received second-video stream.
  void StopPlayAssStream();
  // Arms timer 29476 when both main video channels of index 0 are idle.
  void NotifyUIPrimVidChanOff();
  // Timer 29592: the waiting PC stream goes to the send second-video channel.
  int OnOpenPcAss_Timer(CMessage* msg);

  // ---- channel forwarding and video control (mtchanmgr_vid.cpp)
  uint32_t OnCodecFastUpdate(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUIRequestIFrame(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetCloseMainVid_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRemoteLoop_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRemoteLoop_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetAudRmtLoopStateReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMcuAdjustRes_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMcuAdjustFps_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t ConfSetChanAddr_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t MainVideoOff_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnPrimoVideoOffInd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMultiCastAddrNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnChanConnectedEnd_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  int OnPrimoVideoOff_Timer(CMessage* msg);
  // The local video aliases to the conference (own-vendor peers only).
  void NotifyMcLocAlias();

  // ---- bandwidth (mtchanmgr_bwe.cpp)
  int OnGetBweStatus_Timer(CMessage* msg);
  uint32_t OnCodecBweStatus_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t PeerBandWidth_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- far-end camera control (mtchanmgr_fecc.cpp)
  uint32_t SendFeccCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t RecvFeccMsgNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- send bitrates (mtchanmgr_rate.cpp)
  // Total send bitrate (kept and written under emMt_Rt_TotalSndBitrate).
  void SetSndTotalMaxBitrate();
  // Total receive bitrate (written under emMt_Rt_TotalRcvBitrate), returned.
  uint16_t SetRcvTotalMaxBitrate();
  void GetAudTotalBitrate(uint16_t& sndTotal, uint16_t& rcvTotal);
  // Recomputes the video send bitrates (reason 1..5, channel index).
  void VidSndChanBitrateAdjust(uint32_t reason, uint32_t chanIndex);
  void AdjustVidRation();
  void SetMainVidSndBitrate();
  void SetAssVidSndBitrate();
  void VidSndChanBitrateMainFlowctrl(uint32_t chanIndex);
  void VidSndChanBitrateAssFlowctrl(uint32_t chanIndex);
  // Applies a bandwidth estimate: 1 adjusted or nothing to adjust, 0 refused.
  uint32_t AdjustVidBitrate(uint32_t chanType, const mt::TVidBweStatus& status);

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
  uint32_t m_bOpenPcAssWait = 0;  // timer 29592 runs for the waiting PC stream

 private:
  CMtChanMgr(CAbstractIns* ins, CMtCall* call);
  ~CMtChanMgr() override;

  // Route rows of each source (mtchanmgr_*.cpp).
  void RegAssRoutes();
  void RegVidRoutes();
  void RegBweRoutes();
  void RegFeccRoutes();

  // Calls fn(CMtChan&) for every channel object of the types that get
  // objects, up to each type's count.
  template <class Fn>
  void ForEachChan(Fn fn);
  // A timer id bound by one of the channels.
  bool IsChanTimer(uint32_t event);

  // ---- send bitrates (mtchanmgr_rate.cpp)
  // The peer's flow control on one video send stream (main or second video).
  struct TFlowctrlSide;
  void VidSndChanBitrateFlowctrl(uint32_t chanIndex, const TFlowctrlSide& side);

  // ---- second video (mtchanmgr_ass.cpp)
  bool IsRtcCall() const;
  // A SIP call with a peer of the system's own make.
  bool IsOwnVendorSipCall() const;
  // The receive second-video channel 0 is connected to a protocol channel.
  bool IsRecvingContent();
  // A close or a video request drops a PC stream that waits for timer 29592.
  void DropWaitingPcOpen();
  // The send second-video channel 0 for a stream request named who; null
  // when there is none (logged) or the RTC service took the request.
  CMtChan* AssStreamChan(const char* who, bool open);

  static CMtChanMgr* s_pInstance;
};
