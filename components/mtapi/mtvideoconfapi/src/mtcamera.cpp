// IMtCamera's hand-written parts: the far-end camera commands (a null
// participant travels as {0, 0}), the control site, the two getters and the
// handlers that keep a value or lay their payload out otherwise than the
// bodies' order. The other commands and handlers are rows of
// tables/vc/commands_camera.tsv and handlers_camera.tsv.

#include "mtcamera.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "mtapi/apistruct_structconf.h"
#include "mtapi/mtapi_vc_entries.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpackage_bodies.h"
#include "mtvc_factory.h"
#include "mtvc_objref.h"
#include "structbase.pb.h"
#include "structconf.pb.h"
#include "structdevice.pb.h"

namespace {

constexpr char kCamSource[] = "mtcamera";
constexpr char kCamModule[] = "MDL_MTAPI_VC";

// Observer events of the hand-written handlers.
constexpr uint32_t kEvCameraVersion = 2180;
constexpr uint32_t kEvCameraTypeCapsetRsp = 2197;
constexpr uint32_t kEvCameraTypeCapsetNtf = 2198;
constexpr uint32_t kEvCameraPreset = 2204;
constexpr uint32_t kEvCameraPresetPic = 2205;
constexpr uint32_t kEvCamCtrlSiteNtf = 2212;
constexpr uint32_t kEvCurCodecPresetIndex = 2213;
constexpr uint32_t kEvCamCtrlSiteRsp = 2254;
constexpr uint32_t kEvCameraOptError = 2268;

// The version text of 2180: at most 256 characters and a zero.
constexpr uint32_t kCamVersionLen = 257;

// The preset result of 2204, packed: video index, save flag, preset index,
// success.
#pragma pack(push, 1)
struct TCamPresetResult {
  uint32_t dwVideoIndex;
  uint32_t bSave;
  uint8_t byIndex;
  uint32_t bSuccess;
};
#pragma pack(pop)
static_assert(sizeof(TCamPresetResult) == 13);

mt::TMtId CamMtId(const TMtId_Api* mt) {
  mt::TMtId id;
  id.set_mcu_id(mt ? mt->dwMcuId : 0);
  id.set_ter_id(mt ? mt->dwTerId : 0);
  return id;
}


}  // namespace

IMtApiIF* NewVcCamera(void*) { return new CMtCamera; }

void IMtCamera::ResetMemberState() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  m_dwCameraSite = 0;
}

// ---- far-end camera control --------------------------------------------------

uint32_t IMtCamera::PostFecc(const char* name, int32_t comIndex, const TMtId_Api* mt,
                             const google::protobuf::Message* b2, const google::protobuf::Message* b3) const {
  CMtMsg msg;
  msg.SetMsgId(name);
  msg.AddBody(mtpkg::S32Body(comIndex));
  msg.AddBody(CamMtId(mt));
  if (b2) msg.AddBody(*b2);
  if (b3) msg.AddBody(*b3);
  return PostMsgToDispatch(msg);
}

// The terminal service reads the com index first here too (the select is
// one of its far-end camera commands): 0, the participant, the camera.
uint32_t IMtCamera::FeccCameraSelectCmd(const TMtId_Api* a0, uint8_t a1) {
  mtLogInfo(kCamSource, __LINE__, kCamModule, "[CMtCamera::FeccCameraSelectCmd] byCameraIndex = %d", int(a1));
  const mt::TU8 index = mtpkg::U8Body(a1);
  return PostFecc(ev::Ev_MT_BLL_Conf_FeccCameraSelect_Cmd, 0, a0, &index);
}

uint32_t IMtCamera::FeccCameraFocusCmd(int32_t a0, const TMtId_Api* a1, BOOL32 a2, uint32_t a3) {
  mtLogInfo(kCamSource, __LINE__, kCamModule, "[CMtCamera::FeccCameraFocusCmd] emComIndex=%d   bNearFocus =%d, emAction=%d",
            int(a0), int(a2), int(a3));
  const mt::TBOOL32 near = mtpkg::FlagBody(a2);
  const mt::TU32 action = mtpkg::U32Body(a3);
  return PostFecc(ev::Ev_MT_BLL_Conf_FeccCameraFocus_Cmd, a0, a1, &near, &action);
}

uint32_t IMtCamera::FeccCameraAutoFocusCmd(int32_t a0, const TMtId_Api* a1) {
  mtLogInfo(kCamSource, __LINE__, kCamModule, "[CMtCamera::FeccCameraAutoFocusCmd] emComIndex=%d ", int(a0));
  return PostFecc(ev::Ev_MT_BLL_Conf_FeccCameraAutoFocus_Cmd, a0, a1, nullptr);
}

uint32_t IMtCamera::FeccCameraZoomCmd(int32_t a0, const TMtId_Api* a1, BOOL32 a2, uint32_t a3) {
  // The zoom's line carries the bright command's name, as the terminal's
  // log readers know it.
  mtLogInfo(kCamSource, __LINE__, kCamModule, "[CMtCamera::FeccCameraBrightCmd] emComIndex=%d, bZoonmIn=%d, emAction=%d",
            int(a0), int(a2), int(a3));
  const mt::TBOOL32 in = mtpkg::FlagBody(a2);
  const mt::TU32 action = mtpkg::U32Body(a3);
  return PostFecc(ev::Ev_MT_BLL_Conf_FeccCameraZoom_Cmd, a0, a1, &in, &action);
}

uint32_t IMtCamera::FeccCameraBrightCmd(int32_t a0, const TMtId_Api* a1, BOOL32 a2, uint32_t a3) {
  mtLogInfo(kCamSource, __LINE__, kCamModule, "[CMtCamera::FeccCameraBrightCmd] emComIndex=%d, bLight=%d, emAction=%d",
            int(a0), int(a2), int(a3));
  const mt::TBOOL32 light = mtpkg::FlagBody(a2);
  const mt::TU32 action = mtpkg::U32Body(a3);
  return PostFecc(ev::Ev_MT_BLL_Conf_FeccCameraBright_Cmd, a0, a1, &light, &action);
}

uint32_t IMtCamera::FeccCameraPresetByIdxCmd(uint32_t a0, const TMtId_Api* a1, BOOL32 a2, uint8_t a3) {
  mtLogInfo(kCamSource, __LINE__, kCamModule, "[CMtCamera::FeccCameraPresetByIdxCmd] byIndex=%d, bSave=%d,emVideoIndex=%d",
            int(a3), int(a2), int(a0));
  const mt::TBOOL32 save = mtpkg::FlagBody(a2);
  const mt::TU8 index = mtpkg::U8Body(a3);
  return PostFecc(ev::Ev_MT_BLL_Conf_FeccCameraPreset_Cmd, int32_t(a0), a1, &save, &index);
}

uint32_t IMtCamera::FeccCameraPresetCmd(const TMtId_Api* a0, BOOL32 a1, uint8_t a2) {
  mtLogInfo(kCamSource, __LINE__, kCamModule, "[CMtCamera::FeccCameraPresetCmd]...");
  return FeccCameraPresetByIdxCmd(0, a0, a1, a2);
}

uint32_t IMtCamera::FeccCameraPantiltCmd(int32_t a0, const TMtId_Api* a1, uint32_t a2, uint32_t a3) {
  mtLogInfo(kCamSource, __LINE__, kCamModule, "[CMtCamera::FeccCameraPantiltCmd] emComIdx=%d, dwDirection=%d, emAction=%d",
            int(a0), int(a2), int(a3));
  const mt::TU32 dir = mtpkg::U32Body(a2);
  const mt::TU32 action = mtpkg::U32Body(a3);
  return PostFecc(ev::Ev_MT_BLL_Conf_FeccCameraPantilt_Cmd, a0, a1, &dir, &action);
}

uint32_t IMtCamera::FeccVideoSourceSelCmd(int32_t a0, const TMtId_Api* a1, uint8_t a2) {
  mtLogInfo(kCamSource, __LINE__, kCamModule, "[CMtCamera::FeccVideoSourceSelCmd] emComIdx=%d, byVideoIndx=%d", int(a0),
            int(a2));
  const mt::TU8 index = mtpkg::U8Body(a2);
  return PostFecc(ev::Ev_MT_BLL_Conf_FeccVideoSourceSel_Cmd, a0, a1, &index);
}

// ---- control site and the getters -------------------------------------------

// The kept site changes at once, before the terminal confirms it.
uint32_t IMtCamera::SetCameraSite(uint32_t a0) {
  mtLogInfo(kCamSource, __LINE__, kCamModule, "[CMtCamera::SetCameraSite] emSite=%d", int(a0));
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_dwCameraSite = a0;
  }
  const mt::TU32 site = mtpkg::U32Body(a0);
  return PostBodies(ev::Ev_MT_BLL_DeviceCameraCtrlSite_Cmd, &site);
}

uint32_t IMtCamera::GetCameraSite() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_dwCameraSite;
}

TMTCameraTypeList_Api IMtCamera::GetCameraTypeCapset() {
  std::lock_guard<std::mutex> lock(ObjectLock());
  return m_tCameraTypeList;
}

// ---- handlers -------------------------------------------------------------------

uint32_t IMtCamera::OnCameraVersion_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kCamSource, __LINE__, kCamModule, "[CMtCamera::OnCameraVersion_Rsp]... .....");
  const mt::TU32* index = msg ? msg->GetBody<mt::TU32>(0) : nullptr;
  const mt::TString* version = msg ? msg->GetBody<mt::TString>(1) : nullptr;
  if (!index || !version) return 0;
  char text[kCamVersionLen] = {};
  std::memcpy(text, version->value().data(), std::min<size_t>(version->value().size(), kCamVersionLen));
  text[kCamVersionLen - 1] = 0;
  const uint32_t video = index->value();
  (void)PostMsgToObserver(kEvCameraVersion, text, &video, kCamVersionLen, sizeof video);
  return 1;
}

// The list is converted into the kept one: its first min(n, 64) entries
// and their count; entries past the count keep what they held.
uint32_t IMtCamera::OnCameraTypeCapset(CMtMsg* msg, uint32_t event, const char* handler) {
  mtLogInfo(kCamSource, __LINE__, kCamModule, "[CMtCamera::%s] ............", handler);
  const mt::TMTCameraTypeList* list = msg ? msg->GetBody<mt::TMTCameraTypeList>(0) : nullptr;
  if (!list) return 0;
  TMTCameraTypeList_Api copy;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    (void)Pb2Api_CameraTypeCapset(list, &m_tCameraTypeList);
    copy = m_tCameraTypeList;
  }
  (void)PostMsgToObserver(event, &copy, nullptr, sizeof copy, 0);
  return 1;
}

uint32_t IMtCamera::OnCameraTypeCapset_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  return OnCameraTypeCapset(msg, kEvCameraTypeCapsetRsp, "OnCameraTypeCapset_Rsp");
}

uint32_t IMtCamera::OnCameraTypeCapset_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  return OnCameraTypeCapset(msg, kEvCameraTypeCapsetNtf, "OnCameraTypeCapset_Ntf");
}

uint32_t IMtCamera::OnCameraPresetRsp(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kCamSource, __LINE__, kCamModule, "[CMtCamera::OnCameraPresetRsp] ............");
  const mt::TU32* video = msg ? msg->GetBody<mt::TU32>(0) : nullptr;
  const mt::TBOOL32* save = msg ? msg->GetBody<mt::TBOOL32>(1) : nullptr;
  const mt::TU8* index = msg ? msg->GetBody<mt::TU8>(2) : nullptr;
  const mt::TBOOL32* success = msg ? msg->GetBody<mt::TBOOL32>(3) : nullptr;
  if (!video || !save || !index || !success) return 0;
  mtLogInfo(kCamSource, __LINE__, kCamModule, "[CMtCamera::OnCameraPresetRsp] success = %d\n ", int(success->value()));
  TCamPresetResult result{video->value(), save->value() ? 1u : 0u, uint8_t(index->value()),
                          success->value() ? 1u : 0u};
  TMtApiMsgBuf buf;
  std::memset(&buf, 0, sizeof buf);
  std::memcpy(buf.abyData, &result, sizeof result);
  buf.wLen = sizeof result;
  (void)PostMsgToObserver(kEvCameraPreset, buf);
  return 1;
}

uint32_t IMtCamera::OnCurCodecPresetIndexRsp(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kCamSource, __LINE__, kCamModule, "[CMtCamera::OnCurCodecPresetIndexRsp] ............");
  const mt::TU32* video = msg ? msg->GetBody<mt::TU32>(0) : nullptr;
  const mt::TU8* index = msg ? msg->GetBody<mt::TU8>(1) : nullptr;
  if (!video || !index) return 0;
  const uint32_t v = video->value();
  const uint8_t i = uint8_t(index->value());
  (void)PostMsgToObserver(kEvCurCodecPresetIndex, &v, &i, sizeof v, sizeof i);
  return 1;
}

uint32_t IMtCamera::OnCameraPresetPicRsp(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kCamSource, __LINE__, kCamModule, "[CMtCamera::OnCameraPresetPicRsp] ............... ");
  const mt::TU32* video = msg ? msg->GetBody<mt::TU32>(0) : nullptr;
  const mt::TMTCameraPresetPicList* list = msg ? msg->GetBody<mt::TMTCameraPresetPicList>(1) : nullptr;
  if (!video || !list) return 0;
  // 8,324 bytes: on the heap, the API task's stack is small.
  auto pics = std::make_unique<TMTCameraPresetPicList_Api>();
  std::memset(pics.get(), 0, sizeof *pics);
  (void)Pb2Api_TMTCameraPresetPicList(list, pics.get());
  const uint32_t v = video->value();
  (void)PostMsgToObserver(kEvCameraPresetPic, pics.get(), &v, sizeof *pics, sizeof v);
  return 1;
}

uint32_t IMtCamera::OnSetCamCtrlSite_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  mtLogInfo(kCamSource, __LINE__, kCamModule, "[CMtCamera::OnSetCamCtrlSite_Ntf] ............");
  const mt::TU32* site = msg ? msg->GetBody<mt::TU32>(0) : nullptr;
  if (!site) return 0;
  const uint32_t v = site->value();
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_dwCameraSite = v;
  }
  const uint32_t event = msg->GetMsgId() == ev::Ev_MT_BLL_GetCameraCtrlSiteRt_Rsp ? kEvCamCtrlSiteRsp : kEvCamCtrlSiteNtf;
  (void)PostMsgToObserver(event, &v, nullptr, sizeof v, 0);
  return 1;
}

uint32_t IMtCamera::OnCameraPantiltErr_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const mt::TU32* video = msg ? msg->GetBody<mt::TU32>(0) : nullptr;
  const mt::TU32* error = msg ? msg->GetBody<mt::TU32>(1) : nullptr;
  const uint8_t v = video ? uint8_t(video->value()) : 0;
  const uint32_t e = error ? error->value() : 0;
  mtLogInfo(kCamSource, __LINE__, kCamModule, "[CMtCamera::OnCameraPantiltErr_Ntf] byVidIdx = %d, emErrType = %d ", int(v),
            int(e));
  if (!video || !error) return 0;
  (void)PostMsgToObserver(kEvCameraOptError, &v, &e, sizeof v, sizeof e);
  return 1;
}

// ---- entry functions written by hand ------------------------------------------------

// The desktop passes the preset index first and the video index last.
uint32_t ZrtMt_FeccCameraPresetByIdxCmd(uint8_t a0, const TMtId_Api* a1, BOOL32 a2, uint32_t a3,
                                        uint32_t dwSessionId) {
  MtVcObjRef<IMtCamera> o(dwSessionId, IID_IMtCamera);
  return o ? o->FeccCameraPresetByIdxCmd(a3, a1, a2, a0) : 1;
}

// The getters: 1 (out memory untouched) for no session, no object or no
// out memory; else 0 and the kept value.
uint32_t ZrtMt_GetCameraTypeCapset(TMTCameraTypeList_Api* a0, uint32_t dwSessionId) {
  if (a0 == nullptr) return 1;
  MtVcObjRef<IMtCamera> o(dwSessionId, IID_IMtCamera);
  if (!o) return 1;
  *a0 = o->GetCameraTypeCapset();
  return 0;
}

uint32_t ZrtMt_GetCameraSite(uint32_t* a0, uint32_t dwSessionId) {
  if (a0 == nullptr) return 1;
  MtVcObjRef<IMtCamera> o(dwSessionId, IID_IMtCamera);
  if (!o) return 1;
  *a0 = o->GetCameraSite();
  return 0;
}
