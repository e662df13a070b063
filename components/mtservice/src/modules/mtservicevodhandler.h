#pragma once
// Module 4: the video-on-demand bridge. It carries the desktop side's VOD
// and VRS traffic (Ev_MT_BLL_ names: programme play and control, single
// streams, the VRS login and its folder, programme, room and file lists) to
// the VOD and VRS component (the same names less "BLL_") and the
// component's answers and notifications back, bodies unchanged.
//
// Besides renaming it refuses a VOD play during a call, holds the upgrade
// download while a programme plays (and lets it go on when the play fails
// or ends), reports the VRS login state as the VOD server's state and the
// configured VOD server to the agent, and turns the component's stream
// receive commands into codec commands for the media side.
//
// Routes: a request goes out with the asker's session id pushed onto its
// path and an empty session id, a command or notification with an empty
// session id, an answer with the last hop of its path as its session id.
// The rows (mtservicevodroutes.cpp) post through PostTo (the two VRS login
// notifications through PostMsgToDispatch).

#include <cstdint>
#include <span>

#include "modules/mtservicebridge.h"

class CMtServiceVodHandler : public CMtServiceBridgeModule<CMtServiceVodHandler> {
 public:
  static constexpr char kClassName[] = "CMtServiceVodHandler";
  static constexpr char kSourceFile[] = "mtservicevodhandler.cpp";

  // The 54 forwarding rows in registration order, and the subscription (54
  // names: the three answers are left out, the three stream commands are in).
  static std::span<const TBridgeRow> Rows();
  static std::span<const char* const> Subscription();

  // Init (the frame's): the rows and the three stream commands, then the
  // subscription.
  void BuildMsgMap();

  // ---- rows that do more than forward

  // The request route: the session id onto the path, then forwarded with an
  // empty session id.
  uint32_t OnVodRequest(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // The same for Ev_MT_BLL_VrsLogin_Cmd, with the asker's session in the log
  // (never the login record: it holds the VRS password).
  uint32_t OnVrsLoginReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Holds the upgrade download, then refuses the play during a call
  // (Ev_MT_BLL_VODPlay_Ntf with the error code, 0) or keeps body 1's flag
  // and forwards (1).
  uint32_t OnVODPlayCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Keeps body 1's flag, then forwards.
  uint32_t OnVODOverCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Needs the result (TU32 body 1): a failed play lets the download go on
  // while no programme plays; then forwarded.
  uint32_t OnVODPlayNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Forwarded; then the download goes on.
  uint32_t OnVODOverNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnVrsLoginNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnVrsLogoutNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- the stream receive commands of the component (codec commands)

  // Body 0 the VOD id (TU32), body 1 the stream (TStreamInfo), bodies 2 to 5
  // the receive addresses (TNetAddr). Receive audio, video and second video
  // only.
  uint32_t OnVODStreamStartRecieveCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Bodies 0 and 1; any stream type.
  uint32_t OnVODSwitchStream_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Bodies 0 and 1; receive audio, video and second video only.
  uint32_t OnVODStreamStopRecieveCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- helpers

  // Forwards a VRS login (login 1) or logout (0) notification, then with its
  // result (TU32 body 0) posts the VOD server's state and reports the
  // server. 0 without the result (the notification went out).
  uint32_t HandleVrsLoginState(CMtMsg& msg, uint32_t login);
  // The configured VOD server (emMt_Cfg_VOD) to the agent module.
  void ReportVodSvrState(bool connected);

  // The flag of the last VOD play command, sent with a stream start, and of
  // the last VOD over command, sent with a stream stop.
  uint32_t m_bVodPlayFlag = 0;
  uint32_t m_bVodOverFlag = 0;

 private:
  friend class CMtServiceModule<CMtServiceVodHandler>;
  CMtServiceVodHandler() : CMtServiceBridgeModule(nullptr) {}

  static const TBridgeRow kRows[];
  static const char* const kSubscription[];
};
