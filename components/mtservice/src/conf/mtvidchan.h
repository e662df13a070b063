#pragma once
// The main-video channel (types 2 and 3), base of the second-video channel.
// A connected channel drives the media side's video encoder or decoder (or,
// where the desktop side encodes, the desktop's encoder notices); it also
// serves key-frame requests both ways, main video off, the local playing
// of a PC assistant's stream outside a call, and the peer's camera
// requests for the local camera (far-end camera control, receive side).
//
// Sources:
//   mtvidchan.cpp        map, connection, encoder parameters, key frames
//   mtvidchan_play.cpp   stream playing outside a call
//   mtvidchan_fecc.cpp   the peer's camera requests and their timers

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "conf/mtchan.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structmp.pb.h"

class CMtVidChan : public CMtChan {
 public:
  // Timers guarding a camera movement the peer asked for (one per request
  // code; the expiry stops the movement).
  static constexpr uint32_t kTimerFeccTiltUp = 29447;
  static constexpr uint32_t kTimerFeccBrightnessDown = 29456;

  explicit CMtVidChan(CAbstractIns* ins);
  ~CMtVidChan() override;

  void Init(uint32_t chanType, uint32_t chanIndex, CMtCall* call) override;
  uint32_t GetVidLabel() override { return m_emVidLab; }
  void Print() override;
  uint32_t GetVidFormat(uint32_t& format) override;
  void SetVidRation(uint32_t ration) override { m_dwVidRation = ration; }
  uint32_t GetVidRation() override { return m_dwVidRation; }
  void BuildMsgMap() override;
  uint32_t OnChanConnected(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  uint32_t OnChanDisConnected(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  uint32_t OnSetNatTraversal(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  void ResetChan() override;
  void UpdateChanDsInfo() override;
  virtual uint32_t OnPeerIFrameRequest(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- encoder, start and stop (mtvidchan.cpp)
  void GetVideoEncoderParamCfg(mt::TMTVideoEncoderParamCfg& cfg);
  void SetVidEncParam(mt::TVidEncParam& out, const mt::TVidChanParam& chan, const mt::TMTVideoEncoderParamCfg& cfg);
  void StartSendRecvVideo();
  void NotifyToUIStartVidEnc();
  void StopSendRecvVideo();
  void TakeVidChanParam(const mt::TRpVidChanParam& param);
  uint32_t OnCodecFastUpdate(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t MainVideoOff_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- stream playing outside a call (mtvidchan_play.cpp)
  uint32_t OnPlayStreamCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t StartPlayStream(const mt::TNetAddr* pcRtcp);
  uint32_t StopPlayStream();

  // ---- the peer's camera requests (mtvidchan_fecc.cpp)
  uint32_t RecvFeccMsgNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  int OnFeccTimerInd(CMessage* msg);
  void FeccHandleRequest(uint32_t request, bool start);
  void StartFeccTimer();
  void StopFeccTimer();

  // ---- fields
  mt::TRpVidChanParam m_tRpVidChanParam;   // the peer's parameters
  mt::TVidChanParam m_tVidChanParam;       // the one in use (first of the list)
  mt::TVidEncParam m_tVidEncParam;         // last computed encoder parameters
  uint32_t m_emVidLab = 0;                 // EmMtVidLabel
  uint32_t m_dwVidRation = 0;              // percent of the video send allocation
  mt::TMtFeccMsg m_tFeccMsg;               // the peer's camera request in progress
  uint32_t m_dwFeccTimerId = 0;
  uint32_t m_bIdleConfPlayStream = 0;      // a PC stream plays outside a call
  std::vector<std::string> m_vecIdleConfPcAssPath;
  mt::TMtcBaseInfo m_tIdleConfPcInfo;

 protected:
  // Registers the timers of the peer's camera requests (mtvidchan_fecc.cpp).
  void RegFeccTimers();

 private:
  // ---- media helpers (mtvidchan.cpp)
  // SRTP of the peer's parameters is on.
  bool SrtpOn() const { return m_tRpVidChanParam.srtp_param().is_srtp_enable(); }
  // The parameter in use carries a non-empty key (a stream encrypted
  // without SRTP).
  bool HasKey() const { return m_tVidChanParam.has_encry_key() && !m_tVidChanParam.encry_key().key().empty(); }
  // The decoder's payload-type table of a receive channel.
  void PostRecvPayloads();
  // The encoder parameters from the configuration (GetVideoEncoderParamCfg,
  // then SetVidEncParam into m_tVidEncParam).
  void ComputeVidEncParam();

  // ---- stream playing helpers (mtvidchan_play.cpp)
  // A notice without body or with `bodies` for the PC client of the play,
  // along m_vecIdleConfPcAssPath.
  void PostToPlayClient(const char* name, std::initializer_list<const google::protobuf::Message*> bodies = {});
  // The stream status notice for the desktop side and the store key.
  void PostStreamStatus(uint32_t status, bool asS32);

 private:
  // ---- camera helpers (mtvidchan_fecc.cpp)
  // emMt_Cfg_FECC is on (off when it cannot be read).
  bool IsFeccEnabled() const;
  // One movement command to the device-message hook: the camera index,
  // the direction of `request` (pan/tilt) or `flag`, the EmAction.
  void HandOnCameraMove(const char* name, bool panTilt, uint32_t request, bool flag, uint32_t action);
  // The video input the peer's source number maps to, for this channel.
  void SelectFeccVideoSource(uint32_t sourceNo);
  // Ends the movement in progress as its timer's expiry would (the stop
  // command, the timer killed, the state cleared); nothing moves: nothing
  // sent.
  void EndFeccMovement();
  // The timers are the service's, one per request: another send-video
  // channel running `request` (the same timer) ends its movement first.
  void EndOtherCameraMovement(uint32_t request);
};
