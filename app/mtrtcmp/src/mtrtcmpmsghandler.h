// The media bridge's application "MtRtcMp" (144): its one instance CMtRtcMp
// and the handler CMtRtcMpMsgHandler, which takes the bridge's 20 bus
// messages, reads their bodies, gates on the call state and runs one engine
// operation for each. The engine answers through MtRtcMpPostMsg and
// MtRtcMpPostToGuard (mtrtcmp.cpp).
//
// The handler is one per process (CreateInstance / DestroyInstance); it and
// the strong reference to the engine are touched only on the application's
// task.

#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtabstractinstance/mtapps.h"

class CMtMsg;

namespace mtrtcmp {

class WebRTCHelper;

// ---- the application
inline constexpr uint16_t kMtRtcMpAppId = kMtRtcMpApp;  // 144
inline constexpr uint32_t kMtRtcMpInsId = MtAppInsId(kMtRtcMpAppId);  // 0x900001
inline constexpr uint32_t kMtRtcMpGuardInsId = MtAppInsId(kMtGuardApp);  // 0x6D0001
// The TCP port of the node that a bridge in remote-node mode listens on.
inline constexpr uint16_t kMtRtcMpRemoteNodePort = 5002;
// The subscription's buffer.
inline constexpr uint16_t kMtRtcMpSubscribeBufLen = 4096;

// ---- module state (mtrtcmp.cpp)
// The peer bridge's node in remote-node mode; 0 while none is known. Written
// once on the application's task, read from any thread.
uint32_t MtRtcMpPeerNode();
void MtRtcMpSetPeerNode(uint32_t node);
// The node of the stack's dispatcher the subscription goes to (0: this
// process's own; always 0 in remote-node mode).
uint32_t MtRtcMpStackNode();

// ---- the instance
class CMtRtcMpMsgHandler;

class CMtRtcMp : public CAbstractIns {
 public:
  CMtRtcMp() = default;
  ~CMtRtcMp() override;

  uint32_t InsInit(uint32_t initParam) override;
  void InsExit() override;
  using CAbstractIns::MessageProc;
  uint32_t MessageProc(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  uint32_t MessageProc(CMessage* msg) override;

  CMtRtcMpMsgHandler* Handler() const { return m_pcMsgHandler; }

 private:
  CMtRtcMpMsgHandler* m_pcMsgHandler = nullptr;
};

// ---- the handler
class CMtRtcMpMsgHandler : public CAbstractMsgHandler {
 public:
  // The one handler: the existing one, or a new one that subscribes the
  // bridge's names, binds them and binds the engine.
  static CMtRtcMpMsgHandler* CreateInstance(CInstance* owner);
  // Deletes the handler (if any), destroys the engine and drops the
  // reference to it.
  static void DestroyInstance();
  static CMtRtcMpMsgHandler* GetInstance();
  // The engine the handler drives (null before CreateInstance and after
  // DestroyInstance).
  static std::shared_ptr<WebRTCHelper> Engine();

  // The 20 names, in the order of the route table (and of the subscription).
  static std::vector<std::string> MsgNames();

  ~CMtRtcMpMsgHandler() override;

  uint32_t HandleMsg(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) override;
  int HandleMsg(CMessage* msg) override;

 private:
  explicit CMtRtcMpMsgHandler(CInstance* owner);

  // One Ev_MT_Subscribe_Cmd with the 20 names, straight to the bus.
  void SubscribeMsg();
  void RegMsgHandlers();

  uint32_t OnCallConnected_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnCallDisconnected_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUnPub_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetFingerPrint_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetOffer_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetOffer_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetAnswer_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetIceCandidate_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetStunAddr_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnCodecQuiet_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnCodecMute_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnCodecStatistic_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetMediaCollectConfig_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetCameraList_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUpdateCameraList_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetMicphoneList_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUpgradeAudCapDevList_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnReportDevicePerformance_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDiagnoseGetMTRunTime_Req(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnRtcFlowCtrl_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // The gate of the call-state handlers: true (after the handler's line
  // with " isWebRTCCallDisconnected") while no call is connected.
  bool CallDisconnected(const char* text) const;

  static const TMtMsgRoute<CMtRtcMpMsgHandler> kRoutes[];
};

// Codec kind of a media-collect request: "enc" 0, "dec" 1, any other text 2.
int32_t MtRtcMpCodecKind(const std::string& codec);

}  // namespace mtrtcmp
