#pragma once
// The second-video channel (types 6 and 7): the content stream next to the
// main video. A send channel carries either the terminal's own video source
// (label 21, encoded as main video) or a PC assistant's stream (label 20:
// the PC encodes, the local media data switch relays its RTP and RTCP to the
// peer). A receive channel decodes the peer's content; over H.323 only once
// the peer marks the channel active.
//
// Sources:
//   mtassvidchan.cpp      map, open and close commands, connection, status
//   mtassvidchan_pc.cpp   the PC relay rules, the PC's start notice and the
//                         local display of the PC's stream

#include <cstdint>
#include <string>

#include "conf/mtvidchan.h"
#include "port.pb.h"

class CMtAssVidChan : public CMtVidChan {
 public:
  explicit CMtAssVidChan(CAbstractIns* ins);
  ~CMtAssVidChan() override;

  void Init(uint32_t chanType, uint32_t chanIndex, CMtCall* call) override;
  void Print() override;
  void GetAssSessionId(std::string& id) override { id = m_strAssSessionId; }
  void BuildMsgMap() override;
  uint32_t OnChanConnected(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  uint32_t OnChanDisConnected(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  uint32_t OnChanRecvState(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  void ResetChan() override;
  void UpdateChanDsInfo() override;
  uint32_t OnPeerIFrameRequest(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  // The second-video status to the channel manager.
  virtual void UpdateAssVidStatus();

  // ---- commands (mtassvidchan.cpp)
  uint32_t OnRePortPCEncStatisCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnPcAssStream(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnVideoAssStream(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnChanActiveCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  void NotifyToMtmpAssVidState(uint32_t state);

  // ---- PC relay and display (mtassvidchan_pc.cpp)
  void StartSwitchData();
  void StopSwitchData();
  void NotifyToPcStartEnc();
  void StartDisplayToRcv();
  void StopDisplayToRcv();
  void AddPcSwitchToRecvChan();
  void DelPcSwitchToRecvChan();
  void PcAssDisplayToRcvChan(const mt::TMtChanAddr& addr, const mt::TRpVidChanParam& param);
  void StopDecodeToRcvAss();

  // ---- fields
  mt::TNetAddr m_tPcRtcpAddr;
  mt::TNetAddr m_tFwRtpAddr;
  mt::TNetAddr m_tFwRtcpAddr;
  mt::TNetAddr m_tFwRtpAddrV6;
  mt::TNetAddr m_tFwRtcpAddrV6;
  mt::TNetAddr m_tDisToRecvRtpAddr;
  mt::TNetAddr m_tDisToRecvRtcpAddr;
  std::string m_strAssSessionId;
  mt::port::TPort m_tDisplayToRecvPort;
  uint32_t m_bDisplayToRecv = 0;
  uint32_t m_bRecvStarted = 0;
  uint32_t m_bRecvWasConnected = 0;

 private:
  // The members above back to their reset values.
  void ClearOwnMembers();
  // A message without bodies along the manager's route list of the PC
  // assistant (mode 2).
  void PostAlongPcPath(const char* name);
  // Ev_Mtpa_OpenAssStream_Cmd with the label, to the protocol side.
  void PostOpenAssStream(uint32_t label);
  // The relay rules (and the display rules) added or removed.
  void RelayRules(bool add);
  void DisplayRules(bool add);
  // The receive second-video channel of index 0, if any.
  CMtAssVidChan* RecvAssChan() const;
};
