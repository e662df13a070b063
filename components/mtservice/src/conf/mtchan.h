#pragma once
// The media channels of a call: one object per logical channel (a channel
// type and an index within it). The channel manager creates them with call
// control, binds each with Init and keeps them for the life of the service;
// a call's release only takes them back to idle.
//
// A channel stands between the protocol side (Ev_Mtpa_ notices about the
// channel, commands back through PostMsgToPa), the media side (Ev_MT_Codec
// commands, addressed by the two codec bodies: the codec component and the
// codec index) and the desktop side (Ev_MT_BLL_ notices).
//
// Class tree:
//   CMtChan <- CMtAudChan <- CMtAssAudChan          (mtaudchan.h)
//   CMtChan <- CMtVidChan <- CMtAssVidChan          (mtvidchan.h, mtassvidchan.h)
//   CMtChan <- CMtFeccChan                          (mtfeccchan.h)
//
// Everything runs on the one task of the "mtservice" application.

#include <cstdint>
#include <string>

#include "enum.pb.h"
#include "mtserviceabstracthandler.h"
#include "structbase.pb.h"
#include "structconf.pb.h"

namespace mt {
class TDynamicPayload;
}

class CAbstractIns;
class CMtCall;
class CMtChanMgr;
class CMtMsg;
struct CMessage;

// A PC's RTCP address that the terminal may send to: IPv4, not 0, not the
// broadcast or a multicast address, a port from 1 to 65535.
bool MtIsUsablePcRtcpAddr(const mt::TNetAddr& addr);
// A TBOOL32 key of the data store; false when it cannot be read or holds
// nothing.
bool MtChanReadFlag(const char* key);
// The EmMtChanType name of a channel type, for log lines.
const char* MtChanTypeName(uint32_t type);
// The EmMtChanState name of a state, for log lines.
const char* MtChanStateName(uint32_t state);

class CMtChan : public CMtServiceAbstractHandler {
 public:
  // Writes TU32 20 (no decoder plays a stream) under emHD_Rt_MtStreamStatus.
  explicit CMtChan(CAbstractIns* ins);
  ~CMtChan() override;

  using CMtServiceAbstractHandler::Init;

  // Binds the channel: builds its map (BuildMsgMap), call, type, index,
  // app_chan = index << 16 | type, codec component and direction by the
  // type, then subscribes the map.
  virtual void Init(uint32_t chanType, uint32_t chanIndex, CMtCall* call);

  // EmMtVidLabel of a video channel; 0 for channels without video.
  virtual uint32_t GetVidLabel() { return 0; }
  // Debug dump of a connected channel to the console (nothing when idle).
  virtual void Print();
  // The channel's formats; the base leaves the value untouched.
  virtual uint32_t GetVidFormat(uint32_t& format) { return format; }
  virtual uint32_t GetAudFormat(uint32_t& format) { return format; }
  // Session id of the last second-video open or close; the base empties it.
  virtual void GetAssSessionId(std::string& id) { id.clear(); }
  // Share of the video send allocation, percent (video channels only).
  virtual void SetVidRation(uint32_t /*ration*/) {}
  virtual uint32_t GetVidRation() { return 0; }

  // A connected channel goes through its disconnect handling (no message)
  // and returns to idle; an idle channel is not touched.
  void Release();
  // A new bitrate (kbit/s): the protocol side, the media side or the
  // desktop side learn it; the same value again changes nothing.
  void SetBitrate(uint16_t bitrate);
  // The channel's addresses to the media side (address and NAT commands).
  void PostChanAddrToMtmp();
  // SRTP on or off at the media side (the first crypto element when on).
  void SendSrtpParam(const mt::TSrtpParamSetting& srtp);
  // New state; the send channels of main audio, main video and second video
  // have the manager readjust the send bitrates; the store row is written.
  void SetChanState(uint32_t state);

  mt::TMtConfHandle* GetConfHandler() { return &m_tConfHandle; }
  const mt::TMtConfHandle* GetConfHandler() const { return &m_tConfHandle; }
  uint32_t GetChanType() const { return m_emChanType; }
  uint32_t GetChanIndex() const { return m_dwChanIndex; }
  bool IsSend() const { return m_emDirType == mt::emChannelSend; }
  bool IsRecv() const { return m_emDirType == mt::emChannelRecv; }
  bool IsConnected() const { return m_emChanState == mt::emChanConnected; }
  // The manager of the owning call (null before Init or without a call).
  CMtChanMgr* ChanMgr() const;

  // ---- message map (BuildMsgMap binds the virtual handlers through their slots)
  virtual void BuildMsgMap();
  virtual uint32_t OnChanConnected(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  virtual uint32_t OnChanDisConnected(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  virtual uint32_t OnPeerFlowControl(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  virtual uint32_t OnPeerFlowControlInd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  virtual uint32_t OnChanRecvState(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  virtual uint32_t OnSetNatTraversal(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRemoteLoop_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRemoteLoop_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t ConfSetChanAddr_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetRemoteLoopStateReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetAudRmtLoopStateReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // Back to the values after construction (app_chan kept).
  virtual void ResetChan();
  // The base's fields of the store row.
  void FillChanDsInfo();
  // The row into the manager's record, the record under emMt_Rt_ChanInfo;
  // the base writes nothing.
  virtual void UpdateChanDsInfo() {}

  // ---- fields (what the manager, call control and conference control read)
  CMtCall* m_pcMtCall = nullptr;
  uint32_t m_emChanState = mt::emChanIdle;      // EmMtChanState
  mt::TMtConfHandle m_tConfHandle;
  uint32_t m_emDirType = 0;                     // EmMtMediaDirection
  uint32_t m_emMediaType = 0;                   // EmMtMediaType
  uint32_t m_emChanType = mt::emChanTypeEnd;    // EmMtChanType
  uint32_t m_dwChanIndex = 0;
  uint32_t m_bActive = 0;                       // the peer's receive activity
  uint32_t m_tcompType = mt::emCodecInvalid;    // EmCodecComponent
  uint32_t m_tCompIndx = 0;
  mt::TS32 m_tCompTypeBody;                     // first codec body
  mt::TS32 m_tCompIndxBody;                     // second codec body
  uint32_t m_bNatTraversal = 0;
  mt::TMtChanAddr m_tChanAddr;
  uint16_t m_wCurBitrate = 8192;                // kbit/s
  uint16_t m_wPeerBitrate = 8192;               // what the peer last asked for
  uint16_t m_wMedianetBitRate = 8192;           // last bandwidth estimate
  mt::TOneChanDSInfo m_tOneChanDsInfo;
  uint32_t m_bRemoteLoop = 0;

 protected:
  // A new message named `name` that starts with the two codec bodies.
  CMtMsg CodecMsg(const char* name) const;
  // Shared posts (route mode 2).
  void PostCodecChanStop();
  void PostEncryptKey(const mt::TEncryptKey& key);
  void PostRtcpStatus(uint32_t status);
  void PostStartMultiStream(bool start);
  void PostUiStartEnc();
  void PostUiStopEnc();
  void PostUiNatTraversal();
  // local_rtp and local_rtcp with ip 0 (the ports stay).
  void LocalAddrs(mt::TNetAddr& rtp, mt::TNetAddr& rtcp) const;
  // A send channel in desktop-encoding mode (emMt_Cfg_TEnableIpwType): the
  // desktop side encodes, the media side gets nothing of it.
  bool DesktopEncodes() const { return IsSend() && MtChanReadFlag("emMt_Cfg_TEnableIpwType"); }
  // A connected channel's notice again with the same address and the same
  // negotiated parameters (`held` now, `offered` in the notice).
  bool SameConnection(const mt::TMtChanAddr& addr, const google::protobuf::Message& held,
                      const google::protobuf::Message& offered) const;
  // The media of a new connection: the desktop side's start (uiStart) in
  // desktop-encoding mode, else the addresses and mediaStart for the media
  // side; then the channel is connected.
  template <class Chan>
  void OpenMedia(void (Chan::*uiStart)(), void (Chan::*mediaStart)()) {
    Chan* self = static_cast<Chan*>(this);
    if (DesktopEncodes()) {
      (self->*uiStart)();
    } else {
      PostChanAddrToMtmp();
      (self->*mediaStart)();
    }
    SetChanState(mt::emChanConnected);
  }
  // The end of a connection's media: the desktop side's stop in
  // desktop-encoding mode, else mediaStop; then the channel is idle.
  template <class Chan>
  void CloseMedia(void (Chan::*mediaStop)()) {
    if (DesktopEncodes()) {
      PostUiStopEnc();
    } else {
      (static_cast<Chan*>(this)->*mediaStop)();
    }
    SetChanState(mt::emChanIdle);
  }
  // One decoder payload-table entry: the type on the wire and the real one.
  static mt::TDynamicPayload DynPayload(uint32_t remote, uint32_t real);
  // The row m_tOneChanDsInfo into the manager's record at [type][index] and
  // the whole record under emMt_Rt_ChanInfo (what a derived UpdateChanDsInfo
  // ends with). A record without the slot is logged and not written.
  void StoreChanDsInfo();

 private:
  // The value a flow control settled on: the desktop side (desktop-encoding
  // mode) or the media side, then the protocol side's indication.
  void PostFlowControlValue(uint16_t bitrate);
  // A NAT notice `name` of the channel's RTCP pair: the flag `on`, then
  // local RTP and RTCP, peer RTP and RTCP, the RTP ones empty.
  void PostNatRtcp(const char* name, bool on);
  // The answer of a remote-loop state request (route list and session id of
  // the request).
  void PostLoopStateRsp(const CMtMsg& req, const char* name);
};
