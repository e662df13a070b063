// The main-video channel: the peer's requests for the local camera, and
// the timers that end a movement when the peer's repeats stop.
//
// A continuous movement (pan, tilt, focus, zoom, brightness) runs while the
// peer repeats its request: a start arms the request's timer, each continue
// re-arms it, a stop or the timer's expiry sends the stop command. The
// camera commands go to the service's device-message hook, not to the bus.
// While the far-end camera control setting (emMt_Cfg_FECC) is off, the
// peer's requests are dropped here; the capability answers of the manager
// are not affected.

#include "conf/mtvidchan.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>

#include "conf/mtchanmgr.h"
#include "conf/mtdevicehook.h"
#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "mtenumname.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"

namespace mtvidchan_fecc {

// What a request moves: the command that moves it.
enum class Camera { kPanTilt, kFocus, kZoom, kBright };

// One movement the peer may ask for. Pan and tilt carry the direction of
// the request; the others carry a flag.
struct RequestRow {
  uint32_t request;   // EmFeccPTFZRequest
  Camera camera;
  bool flag;          // flag of the start and stop commands
  uint32_t timerId;   // guards the movement
  bool timerFlag;     // flag of the stop command when the timer fires
};

constexpr RequestRow kRequests[] = {
    {mt::emFeccTiltUp, Camera::kPanTilt, false, CMtVidChan::kTimerFeccTiltUp + 0, false},
    {mt::emFeccTiltDown, Camera::kPanTilt, false, CMtVidChan::kTimerFeccTiltUp + 1, false},
    {mt::emFeccPanLeft, Camera::kPanTilt, false, CMtVidChan::kTimerFeccTiltUp + 2, false},
    {mt::emFeccPanRight, Camera::kPanTilt, false, CMtVidChan::kTimerFeccTiltUp + 3, false},
    // Focus stops with the opposite flag of its start.
    {mt::emFeccFocusIn, Camera::kFocus, false, CMtVidChan::kTimerFeccTiltUp + 4, true},
    {mt::emFeccFocusOut, Camera::kFocus, true, CMtVidChan::kTimerFeccTiltUp + 5, false},
    {mt::emFeccZoomIn, Camera::kZoom, true, CMtVidChan::kTimerFeccTiltUp + 6, true},
    {mt::emFeccZoomOut, Camera::kZoom, false, CMtVidChan::kTimerFeccTiltUp + 7, false},
    {mt::emFeccBrightnessUp, Camera::kBright, true, CMtVidChan::kTimerFeccTiltUp + 8, true},
    {mt::emFeccBrightnessDown, Camera::kBright, false, CMtVidChan::kTimerFeccTiltUp + 9, false},
};
static_assert(kRequests[std::size(kRequests) - 1].timerId == CMtVidChan::kTimerFeccBrightnessDown);

const RequestRow* FindByRequest(uint32_t request) {
  for (const auto& row : kRequests) {
    if (row.request == request) return &row;
  }
  return nullptr;
}

const RequestRow* FindByTimer(uint32_t timerId) {
  for (const auto& row : kRequests) {
    if (row.timerId == timerId) return &row;
  }
  return nullptr;
}

const char* CommandName(Camera camera) {
  switch (camera) {
    case Camera::kPanTilt:
      return ev::Ev_MT_BLL_DeviceCameraPantilt_Cmd;
    case Camera::kFocus:
      return ev::Ev_MT_BLL_DeviceCameraFocus_Cmd;
    case Camera::kZoom:
      return ev::Ev_MT_BLL_DeviceCameraZoom_Cmd;
    case Camera::kBright:
      return ev::Ev_MT_BLL_DeviceCameraBright_Cmd;
  }
  return ev::Ev_MT_BLL_DeviceCameraPantilt_Cmd;
}

// Below this many 50 ms units of the peer's keep-alive the timer runs 800 ms.
constexpr uint32_t kMinTimeoutUnits = 5;
constexpr uint32_t kShortTimerMs = 800;
constexpr uint64_t kTimeoutUnitMs = 50;

}  // namespace mtvidchan_fecc

void CMtVidChan::RegFeccTimers() {
  for (uint32_t id = kTimerFeccTiltUp; id <= kTimerFeccBrightnessDown; ++id) {
    (void)RegTimerHandler(id, &CMtVidChan::OnFeccTimerInd);
  }
}

bool CMtVidChan::IsFeccEnabled() const {
  // Off also when the setting cannot be read: no camera moves on a guess.
  mt::TBOOL32 enabled;
  return mtDscGetData("emMt_Cfg_FECC", &enabled) == 0 && enabled.value();
}

void CMtVidChan::HandOnCameraMove(const char* name, bool panTilt, uint32_t request, bool flag, uint32_t action) {
  CMtMsg cmd;
  cmd.SetMsgId(name);
  mt::TU32 camera;
  camera.set_value(m_tCompIndx);
  cmd.AddBody(camera);
  if (panTilt) {
    mt::TS32 direction;
    direction.set_value(static_cast<int32_t>(MtFeccReqToDirection(request)));
    cmd.AddBody(direction);
  } else {
    mt::TBOOL32 value;
    value.set_value(flag);
    cmd.AddBody(value);
  }
  mt::TS32 act;
  act.set_value(static_cast<int32_t>(action));
  cmd.AddBody(act);
  MtServiceHandDeviceMsg(cmd);
}

uint32_t CMtVidChan::RecvFeccMsgNtf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* got = msg != nullptr ? msg->GetBody<mt::TMtFeccMsg>(0) : nullptr;
  if (got == nullptr) return 0;
  const mt::TMtFeccMsg fecc = *got;
  MT_LOG_INFO(kMdlMtConf, "[CMtVidChan::RecvFeccMsgNtf] comIdx=%d, action=%s, request=%s", m_tCompIndx,
              MtEnumName(mt::EmFeccAction_descriptor(), fecc.action()),
              MtEnumName(mt::EmFeccPTFZRequest_descriptor(), fecc.request()));
  if (!IsFeccEnabled()) {
    MT_LOG_INFO(kMdlMtConf, "[CMtVidChan::RecvFeccMsgNtf] far-end camera control is off, request dropped, comIdx=%d",
                m_tCompIndx);
    return 1;
  }
  switch (fecc.action()) {
    case mt::emFeccActionStart:
      EndOtherCameraMovement(fecc.request());
      StopFeccTimer();
      if (m_tFeccMsg.request() != fecc.request() && m_tFeccMsg.request() != 0) {
        FeccHandleRequest(m_tFeccMsg.request(), false);
      }
      FeccHandleRequest(fecc.request(), true);
      m_tFeccMsg = fecc;
      StartFeccTimer();
      break;
    case mt::emFeccActionContinue:
      if (fecc.request() != m_tFeccMsg.request()) break;
      m_tFeccMsg = fecc;
      FeccHandleRequest(fecc.request(), true);
      StopFeccTimer();
      StartFeccTimer();
      break;
    case mt::emFeccActionStop:
      if (fecc.request() != m_tFeccMsg.request()) break;
      StopFeccTimer();
      FeccHandleRequest(fecc.request(), false);
      m_tFeccMsg.Clear();
      break;
    case mt::emFeccActionSelectVideoSource:
    case mt::emFeccActionVideoSourceSwitched:
      SelectFeccVideoSource(fecc.sourceno());
      break;
    case mt::emFeccActionStoreAsPreset:
    case mt::emFeccActionActivatePreset: {
      CMtMsg cmd;
      cmd.SetMsgId(ev::Ev_MT_BLL_DeviceCameraPreset_Req);
      mt::TU32 camera;
      camera.set_value(fecc.com_idx());
      mt::TBOOL32 save;  // true stores the position, false recalls it
      save.set_value(fecc.action() == mt::emFeccActionStoreAsPreset);
      mt::TU8 preset;
      preset.set_value(fecc.presetno());
      cmd.AddBody(camera);
      cmd.AddBody(save);
      cmd.AddBody(preset);
      MtServiceHandDeviceMsg(cmd);
      MT_LOG_INFO(kMdlMtConf, "[CMtVidChan::RecvFeccMsgNtf]Ev_MT_DeviceCameraPreset_Req, ptMtFecc->action() = %d",
                  fecc.action());
      break;
    }
    case mt::emFeccActionAutoFocus: {
      CMtMsg cmd;
      cmd.SetMsgId(ev::Ev_MT_BLL_DeviceCameraAutoFocus_Cmd);
      mt::TU32 camera;
      camera.set_value(fecc.com_idx());
      cmd.AddBody(camera);
      MtServiceHandDeviceMsg(cmd);
      MT_LOG_INFO(kMdlMtConf, "[CMtVidChan::RecvFeccMsgNtf]Ev_MT_DeviceCameraAutoFocus_Cmd...");
      break;
    }
    default:
      break;
  }
  return 1;
}

void CMtVidChan::SelectFeccVideoSource(uint32_t sourceNo) {
  const uint32_t port = MtGetVidSrcByFarCtrlId(sourceNo, 0, 0);
  if (port == 0) return;
  mt::TMTHDVidInPort input;
  input.set_emvideoinport(static_cast<mt::EmMtVideoPort>(port));
  const char* name = nullptr;
  if (m_dwChanIndex == 0) {
    input.set_emvideotype(mt::em1stPriomVideo);
    name = ev::Ev_MT_BLL_HD_SetPri1stVidInPortCfg_Cmd;
  } else if (m_dwChanIndex == 1) {
    input.set_emvideotype(mt::em2ndPriomVideo);
    name = ev::Ev_MT_BLL_HD_SetPri2ndVidInPortCfg_Cmd;
  }
  if (name != nullptr) {
    CMtMsg cmd;
    cmd.SetMsgId(name);
    cmd.AddBody(input);
    MtServiceHandDeviceMsg(cmd);
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtVidChan::RecvFeccMsgNtf]vidsource, emVidPort=%s",
              MtEnumName(mt::EmMtVideoPort_descriptor(), port));
}

int CMtVidChan::OnFeccTimerInd(CMessage* msg) {
  const uint32_t timerId = msg != nullptr ? msg->event : m_dwFeccTimerId;
  // Each timer guards one request: the stop is that request's, whatever
  // the state holds by now.
  if (const auto* row = mtvidchan_fecc::FindByTimer(timerId)) {
    HandOnCameraMove(mtvidchan_fecc::CommandName(row->camera), row->camera == mtvidchan_fecc::Camera::kPanTilt,
                     row->request, row->timerFlag, mt::emStop);
  }
  StopFeccTimer();
  m_tFeccMsg.Clear();
  MT_LOG_INFO(kMdlMtConf, "[CMtVidChan::OnFeccTimerInd] comIdx=%d, timeId=%d ", m_tCompIndx, timerId);
  return 1;
}

void CMtVidChan::FeccHandleRequest(uint32_t request, bool start) {
  const auto* row = mtvidchan_fecc::FindByRequest(request);
  if (row != nullptr) {
    HandOnCameraMove(mtvidchan_fecc::CommandName(row->camera), row->camera == mtvidchan_fecc::Camera::kPanTilt,
                     request, row->flag, start ? mt::emStart : mt::emStop);
    m_dwFeccTimerId = row->timerId;
  } else if (start) {
    m_dwFeccTimerId = 0;  // nothing moves: no timer to arm
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtVidChan::FeccHandleRequest] Request=%s, bStart=%d",
              MtEnumName(mt::EmFeccPTFZRequest_descriptor(), request), start ? 1 : 0);
}

void CMtVidChan::StartFeccTimer() {
  if (m_dwFeccTimerId == 0) return;  // no movement was ever asked for
  const uint32_t units = m_tFeccMsg.timeout();
  const uint64_t ms = units < mtvidchan_fecc::kMinTimeoutUnits
                          ? mtvidchan_fecc::kShortTimerMs
                          : std::min<uint64_t>(units * mtvidchan_fecc::kTimeoutUnitMs,
                                               std::numeric_limits<uint32_t>::max());
  SetTimer(m_dwFeccTimerId, static_cast<uint32_t>(ms), m_tConfHandle.app_chan());
}

void CMtVidChan::StopFeccTimer() {
  if (m_dwFeccTimerId != 0) KillTimer(m_dwFeccTimerId);
}

void CMtVidChan::EndFeccMovement() {
  const auto* row = mtvidchan_fecc::FindByRequest(m_tFeccMsg.request());
  if (row != nullptr) {
    KillTimer(row->timerId);
    HandOnCameraMove(mtvidchan_fecc::CommandName(row->camera), row->camera == mtvidchan_fecc::Camera::kPanTilt,
                     row->request, row->timerFlag, mt::emStop);
    MT_LOG_INFO(kMdlMtConf, "[CMtVidChan::EndFeccMovement] comIdx=%d, request=%s stopped", m_tCompIndx,
                MtEnumName(mt::EmFeccPTFZRequest_descriptor(), row->request));
  }
  StopFeccTimer();
  m_tFeccMsg.Clear();
  m_dwFeccTimerId = 0;
}

void CMtVidChan::EndOtherCameraMovement(uint32_t request) {
  const auto* row = mtvidchan_fecc::FindByRequest(request);
  CMtChanMgr* mgr = ChanMgr();
  if (row == nullptr || mgr == nullptr) return;
  for (uint32_t index = 0; index < CMtChanMgr::kMaxChanPerType; ++index) {
    CMtChan* chan = mgr->GetChan(mt::emChanSendVideo, index);
    if (chan == nullptr || chan == this) continue;
    auto* other = static_cast<CMtVidChan*>(chan);  // send-video slots hold video channels
    if (other->m_dwFeccTimerId == row->timerId && other->m_tFeccMsg.request() != 0) other->EndFeccMovement();
  }
}
