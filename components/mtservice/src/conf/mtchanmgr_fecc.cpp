// The channel manager: the desktop side's camera commands for a remote
// terminal and the peer's camera messages.

#include "conf/mtchanmgr.h"

#include <string_view>

#include "conf/mtcall.h"
#include "conf/mtchan.h"
#include "conf/mtconfctrl.h"
#include "mtcommon/mthelpers.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"

namespace mtchanmgr_fecc {

const TMtMsgRoute<CMtChanMgr> kFeccRoutes[] = {
    {ev::Ev_MT_BLL_Conf_FeccCameraAutoFocus_Cmd, &CMtChanMgr::SendFeccCmd},
    {ev::Ev_MT_BLL_Conf_FeccCameraSelect_Cmd, &CMtChanMgr::SendFeccCmd},
    {ev::Ev_MT_BLL_Conf_FeccCameraFocus_Cmd, &CMtChanMgr::SendFeccCmd},
    {ev::Ev_MT_BLL_Conf_FeccCameraZoom_Cmd, &CMtChanMgr::SendFeccCmd},
    {ev::Ev_MT_BLL_Conf_FeccCameraBright_Cmd, &CMtChanMgr::SendFeccCmd},
    {ev::Ev_MT_BLL_Conf_FeccCameraPreset_Cmd, &CMtChanMgr::SendFeccCmd},
    {ev::Ev_MT_BLL_Conf_FeccCameraPantilt_Cmd, &CMtChanMgr::SendFeccCmd},
    {ev::Ev_MT_BLL_Conf_FeccVideoSourceSel_Cmd, &CMtChanMgr::SendFeccCmd},
    {ev::Ev_Mtpa_FeccMsg_Ntf, &CMtChanMgr::RecvFeccMsgNtf},
};

// What the further bodies of a camera command are and how they fill the
// record.
enum class Further {
  kNone,      // auto focus
  kSource,    // TU8 source: sourceno
  kFlagStep,  // TBOOL32, TU32 step: request by the flag, action by the step
  kPanTilt,   // TU32 direction, TU32 step: request by the direction
  kPreset,    // TBOOL32 store, TU8 preset
};

struct CommandRow {
  const char* name;
  Further further;
  uint32_t action;      // EmFeccAction where the command fixes it (kNone, kSource)
  uint32_t requestOn;   // kFlagStep: the request of a true flag
  uint32_t requestOff;  // kFlagStep: the request of a false flag
};

constexpr CommandRow kCommands[] = {
    {ev::Ev_MT_BLL_Conf_FeccCameraAutoFocus_Cmd, Further::kNone, mt::emFeccActionAutoFocus, 0, 0},
    {ev::Ev_MT_BLL_Conf_FeccCameraSelect_Cmd, Further::kSource, mt::emFeccActionSelectVideoSource, 0, 0},
    {ev::Ev_MT_BLL_Conf_FeccVideoSourceSel_Cmd, Further::kSource, mt::emFeccActionSelectVideoSource, 0, 0},
    {ev::Ev_MT_BLL_Conf_FeccCameraFocus_Cmd, Further::kFlagStep, 0, mt::emFeccFocusIn, mt::emFeccFocusOut},
    {ev::Ev_MT_BLL_Conf_FeccCameraZoom_Cmd, Further::kFlagStep, 0, mt::emFeccZoomIn, mt::emFeccZoomOut},
    {ev::Ev_MT_BLL_Conf_FeccCameraBright_Cmd, Further::kFlagStep, 0, mt::emFeccBrightnessUp,
     mt::emFeccBrightnessDown},
    {ev::Ev_MT_BLL_Conf_FeccCameraPantilt_Cmd, Further::kPanTilt, 0, 0, 0},
    {ev::Ev_MT_BLL_Conf_FeccCameraPreset_Cmd, Further::kPreset, 0, 0, 0},
};

// The camera commands sent to the peer hold the movement this long, in
// 50 ms units.
constexpr uint32_t kSendTimeout = 15;

const CommandRow* FindCommand(std::string_view name) {
  for (const auto& row : kCommands) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

// A step of 1 starts a movement, 2 stops it; any other leaves the action unset.
void SetActionByStep(mt::TMtFeccMsg& fecc, uint32_t step) {
  if (step == 1) fecc.set_action(mt::emFeccActionStart);
  if (step == 2) fecc.set_action(mt::emFeccActionStop);
}

// The further bodies into the record; false when one is missing or of
// another type.
bool FillFurther(const CommandRow& row, const CMtMsg& msg, mt::TMtFeccMsg& fecc) {
  switch (row.further) {
    case Further::kNone:
      fecc.set_action(row.action);
      return true;
    case Further::kSource: {
      const auto* source = msg.GetBody<mt::TU8>(2);
      if (source == nullptr) return false;
      fecc.set_action(row.action);
      fecc.set_sourceno(source->value());
      return true;
    }
    case Further::kFlagStep: {
      const auto* flag = msg.GetBody<mt::TBOOL32>(2);
      const auto* step = msg.GetBody<mt::TU32>(3);
      if (flag == nullptr || step == nullptr) return false;
      SetActionByStep(fecc, step->value());
      fecc.set_request(flag->value() ? row.requestOn : row.requestOff);
      return true;
    }
    case Further::kPanTilt: {
      const auto* direction = msg.GetBody<mt::TU32>(2);
      const auto* step = msg.GetBody<mt::TU32>(3);
      if (direction == nullptr || step == nullptr) return false;
      SetActionByStep(fecc, step->value());
      fecc.set_request(MtDirectionToFeccReq(direction->value()));
      return true;
    }
    case Further::kPreset: {
      const auto* store = msg.GetBody<mt::TBOOL32>(2);
      const auto* preset = msg.GetBody<mt::TU8>(3);
      if (store == nullptr || preset == nullptr) return false;
      fecc.set_action(store->value() ? mt::emFeccActionStoreAsPreset : mt::emFeccActionActivatePreset);
      fecc.set_presetno(preset->value());
      return true;
    }
  }
  return false;
}

// This terminal's label in the conference (empty without conference control).
mt::TMtId LocalId(CMtCall* call) {
  if (call == nullptr || call->m_pcConfCtrl == nullptr) return {};
  return call->m_pcConfCtrl->m_tLocalId;
}

void PostFeccMsg(const mt::TMtFeccMsg& fecc, const mt::TMtId& dst, const mt::TMtId& src) {
  CMtMsg cmd;
  cmd.SetMsgId(ev::Ev_Mtpa_FeccMsg_Cmd);
  cmd.AddBody(fecc);
  cmd.AddBody(dst);
  cmd.AddBody(src);
  PostMsgToPa(cmd);
}

}  // namespace mtchanmgr_fecc

void CMtChanMgr::RegFeccRoutes() { (void)RegRoutes(mtchanmgr_fecc::kFeccRoutes); }

uint32_t CMtChanMgr::SendFeccCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 1;
  const auto* row = mtchanmgr_fecc::FindCommand(msg->GetMsgId());
  const auto* camera = msg->GetBody<mt::TS32>(0);
  const auto* dst = msg->GetBody<mt::TMtId>(1);
  if (row == nullptr || camera == nullptr || dst == nullptr) return 1;
  mt::TMtFeccMsg fecc;
  fecc.set_com_idx(static_cast<uint32_t>(camera->value()));
  fecc.set_timeout(mtchanmgr_fecc::kSendTimeout);
  if (!mtchanmgr_fecc::FillFurther(*row, *msg, fecc)) return 1;
  const mt::TMtId src = mtchanmgr_fecc::LocalId(m_pcMtCall);
  mtchanmgr_fecc::PostFeccMsg(fecc, *dst, src);
  MT_LOG_INFO(kMdlMtConf,
              "[CMtChanMgr::SendFeccCmd] src_terid=%d,src_mcuid=%d, dst_terid=%d,dst_mcuid=%d,feccmsg=%s",
              src.ter_id(), src.mcu_id(), dst->ter_id(), dst->mcu_id(),
              DescribeRecord(fecc, {.single_line = true}).c_str());
  return 1;
}

uint32_t CMtChanMgr::RecvFeccMsgNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  if (msg == nullptr) return 1;
  const auto* fecc = msg->GetBody<mt::TMtFeccMsg>(0);
  const auto* dst = msg->GetBody<mt::TMtId>(1);
  const auto* src = msg->GetBody<mt::TMtId>(2);
  if (fecc == nullptr || dst == nullptr || src == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf,
              "[CMtChanMgr::RecvFeccMsgNtf] src_terid=%d,src_mcuid=%d, dst_terid=%d,dst_mcuid=%d,feccmsg=%s",
              src->ter_id(), src->mcu_id(), dst->ter_id(), dst->mcu_id(),
              DescribeRecord(*fecc, {.single_line = true}).c_str());
  if (fecc->is_cme_msg() != 0) {
    // A capability query: answered here, whatever the camera setting.
    uint32_t answer = 0;
    if (fecc->cme_msg_type() == mt::emFeccCMEClientListCommond) answer = mt::emFeccCMEClientListInfo;
    if (fecc->cme_msg_type() == mt::emFeccCMEExtraCapCommond) answer = mt::emFeccCMEExtraCapInfo;
    if (answer == 0) return 1;
    mt::TMtFeccMsg info;
    info.set_is_cme_msg(1);
    info.set_cme_msg_type(static_cast<mt::EmFeccCMEMsgType>(answer));
    mtchanmgr_fecc::PostFeccMsg(info, mt::TMtId{}, mtchanmgr_fecc::LocalId(m_pcMtCall));
    return 1;
  }
  CMtChan* chan = GetChan(mt::emChanSendVideo, fecc->com_idx());
  if (chan != nullptr) (void)chan->HandleMsg(msg, srcId, srcNode);
  return 1;
}
