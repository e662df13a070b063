#pragma once
// Module 5: the media-processing bridge. It carries the desktop side's codec
// traffic (Ev_MT_BLL_Codec... names: audio and video devices, capture and
// playback tests, software volume, render windows, decoder zoom and
// key-frame-only decoding, pictures, local recording, camera parameters,
// logo insertion, the ring) to the media-processing side, which uses the
// same names without "BLL_", and the media side's notifications back.
//
// The speaker's quiet switch and the microphone's mute switch do more: the
// command goes to the media side, the new state to every desktop session
// that subscribed it, into the data store (emMt_Rt_IsQuite, emMt_Rt_IsMute),
// to the far end through conference control, and to the device-management
// agent as an operation report. Conference control calls the two handlers
// directly when the conference mutes or quiets this terminal.
//
// The rows (mtservicemproutes.cpp) bind 77 names; the subscription lists 69:
// eleven mapped names are left out (they reach the service only by its
// session) and three unmapped ones are in (the conference module answers
// two of them, nobody the third). Window handles and camera parameters are
// passed on as they came, never read.

#include <cstdint>
#include <span>

#include "modules/mtservicebridge.h"

class CMtServiceMpHandler : public CMtServiceBridgeModule<CMtServiceMpHandler> {
 public:
  static constexpr char kClassName[] = "CMtServiceMpHandler";
  static constexpr char kSourceFile[] = "mtservicemphandler.cpp";

  // Every row in registration order, and the subscription in its order.
  static std::span<const TBridgeRow> Rows();
  static std::span<const char* const> Subscription();

  // Init (the frame's): BuildMsgMap binds the rows, then the list is
  // subscribed.

  // The switches (kind 0 speaker quiet, 1 microphone mute). Body 0 is the
  // new state (TBOOL32). In this order: Ev_MT_CodecQuiet_Cmd /
  // Ev_MT_CodecMute_Cmd to the media side, Ev_MT_BLL_CodecQuiet_Ntf /
  // Ev_MT_BLL_CodecMute_Ntf to the subscribers (new messages without a
  // session id, forward mode), the state into the data store, the status to
  // the far end, the operation report. Without the body: logged (WARN),
  // nothing done. 1.
  uint32_t OnQuietCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMuteCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // The operation report of the speaker's state (body 0, TBOOL32) and
  // nothing else. Without the body: logged, nothing posted. 1.
  uint32_t OnAgentReportAudQuitestatusCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // The device-management agent's report of a switch:
  // Ev_MT_Agent_Report_OperateInfo_Ntf (TMTAgentOperateInfo) with this
  // account's niid, the terminal's model, the local time and the operation
  // ("mute"/"mute_cancel" for kind 0, "dumbness"/"dumbness_cancel" for kind
  // 1), forward mode. Another kind: logged, nothing posted.
  void ReportAudOperateInfo(uint32_t kind, bool on);

  // Render window: bodies TS32 component, TS32 index, TU64 handle. An
  // encoder (0, 6) gets Ev_MT_CodecSetPreviewHWND_Cmd, a decoder (1, 7)
  // Ev_MT_CodecSetPlayHWND_Cmd, any other component nothing; the detail
  // line in every case. Without the bodies: logged, nothing posted. 1.
  uint32_t OnSetHWNDCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Decoder zoom: four TS32 bodies to Ev_MT_CodecSetDecZoom_Cmd, then the
  // detail line (no entry line). Without them: logged, nothing posted. 1.
  uint32_t OnSetDecZoomCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Clear window: bodies TS32 component, TS32 index. 0 when either is
  // missing; a decoder (1, 7) gets Ev_MT_CodecClearWindow_Cmd, any other
  // component nothing; then the detail line and 1.
  uint32_t OnClearWindowCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // New messages under the row's outgoing name with the first bodies of
  // the received one (three, one, none, one), forward mode. Fewer bodies:
  // logged, nothing posted. 1.
  uint32_t OnDecOnlyKeyFrameCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetWaveInDevCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetDevCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);  // the six device queries
  uint32_t OnWaveInDevNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);  // the two wave-in notifications
  // Video capture device (body 0, TDevInfo; 0 without it): stored under
  // emMt_Cfg_CurVidCapDev, then the received message goes out twice without
  // a session id: Ev_MT_SetCurVidCapDevCfg_Cmd (the configuration service
  // keeps it), Ev_MT_CodecSetVidCapDev_Cmd. 1.
  uint32_t OnSetVidCapDevCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Camera parameters. The request goes out as a new message with body 0,
  // the received path and the asking session pushed as its last hop, no
  // session id; the answer comes back as a new message with body 0 whose
  // session id is the path's last hop and whose path is the rest. Without
  // body 0: logged, nothing posted. 1.
  uint32_t OnGetCameraParamReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetCameraParamRsp(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // The media side's video signal: conference control sends the terminal's
  // status to the far end; nothing is posted. 1.
  uint32_t OnMtMpVideoSignal_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

 private:
  friend class CMtServiceModule<CMtServiceMpHandler>;
  CMtServiceMpHandler() : CMtServiceBridgeModule(nullptr) {}

  // The row of a name this module binds, also before Init (conference
  // control calls the switches directly).
  const TBridgeRow* RowFor(const char* incoming) const;
  // The quiet and mute steps for kind 0 or 1.
  uint32_t OnSwitch(uint32_t kind, const CMtMsg* msg);

  static const TBridgeRow kRows[];
  static const char* const kSubscription[];
};
