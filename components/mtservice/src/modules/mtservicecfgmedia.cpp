// Module 0's media, transport and device setting changes: besides the
// stored setting each tells the media side, the protocol side or another
// module, so that the setting takes effect at once.
//
// Most of them run the untyped change first (a missing body is consumed
// without effect, a record of another type is refused with an ERROR line)
// and post their further commands only once the key is written: a setting
// the data store did not take is neither announced nor applied.

#include "modules/mtservicecfghandler.h"

#include <string>

#include <google/protobuf/message.h>

#include "conf/mtcall.h"
#include "conf/mtconfctrl.h"
#include "config/mtcfgtables.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtserviceabstracthandler.h"
#include "mtservicelog.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace {

// The generic part of each change (key, record type, announcement, INFO line).
constexpr TMtCfgSetRow kCfgMediaAudVolIn =
    Untyped(ev::Ev_MT_BLL_SetAudVolInCfg_Cmd, "OnSetAudVolInCfgCmd", "emMt_Cfg_AudVolIn", "mt.TU32",
            ev::Ev_MT_SetAudVolInCfg_Cmd)
        .Log(EmCfgSetLog::kValue, "dwAudInVol");
constexpr TMtCfgSetRow kCfgMediaAgc = Untyped(ev::Ev_MT_BLL_SetAgcCfg_Cmd, "OnSetAgcCfgCmd", "emMt_Cfg_Agc",
                                              "mt.TBOOL32", ev::Ev_MT_SetAgcCfg_Cmd)
                                          .Log(EmCfgSetLog::kValue, "bEnableAgc");
constexpr TMtCfgSetRow kCfgMediaAns =
    Untyped(ev::Ev_MT_BLL_SetAnsCfg_Cmd, "OnSetAnsCfgCmd", "emMt_Cfg_Ans", "mt.TBOOL32", ev::Ev_MT_SetAnsCfg_Cmd);
constexpr TMtCfgSetRow kCfgMediaAec = Untyped(ev::Ev_MT_BLL_SetAecCfg_Cmd, "OnSetAecCfgCmd", "emMt_Cfg_Aec",
                                              "mt.TAdjustAecParamCfg", ev::Ev_MT_SetAecCfg_Cmd);
constexpr TMtCfgSetRow kCfgMediaStaticPic =
    Untyped(ev::Ev_MT_BLL_SetStaticPicCfg_Cmd, "OnSetStaticPicCfgCmd", "emMt_Cfg_StaticPic", "mt.TStaticPicCfg",
            ev::Ev_MT_SetStaticPicCfg_Cmd)
        .Log(EmCfgSetLog::kRecord, "ptStaticPicCfg->", "\n");
// Its INFO line (after the write) has a form of its own: written by the handler.
constexpr TMtCfgSetRow kCfgMediaIPQoS = Untyped(ev::Ev_MT_BLL_SetIPQoSCfg_Cmd, "OnSetIPQoSCfgCmd", "emMt_Cfg_IPQoS",
                                                "mt.TMTIPQoS", ev::Ev_MT_SetIPQoSCfg_Cmd)
                                            .Log(EmCfgSetLog::kNone, "");
constexpr TMtCfgSetRow kCfgMediaPriVidEnc =
    Untyped(ev::Ev_MT_BLL_SetPriVidEncParamCfg_Cmd, "OnSetPriVidEncParamCfgCmd", "emMt_Cfg_PriVidEncParam",
            "mt.TMTAllVideoEncoderParamCfg", ev::Ev_MT_SetPriVidEncParamCfg_Cmd);
constexpr TMtCfgSetRow kCfgMediaAudioPrior =
    Untyped(ev::Ev_MT_BLL_SetAudioPriorCfg_Cmd, "OnSetAudioPriorCfgCmd", "emMt_Cfg_AudioPrior", "mt.TMTAudioPriorCfg",
            ev::Ev_MT_SetAudioPriorCfg_Cmd);
constexpr TMtCfgSetRow kCfgMediaAutoPip = Untyped(ev::Ev_MT_BLL_HD_SetAutoPIPCfg_Cmd, "OnSetAutoPIPCfgCmd",
                                                  "emHD_Cfg_AutoPIP", "mt.TBOOL32", ev::Ev_HD_SetAutoPIPCfg_Cmd);
constexpr TMtCfgSetRow kCfgMediaSysTime = Untyped(ev::Ev_MT_BLL_HD_SetSysTimeCfg_Cmd, "OnSetSysTimeCfgCmd",
                                                  "emHD_Cfg_SysTime", "mt.TMTCfgSystemTime", ev::Ev_HD_SetSysTimeCfg_Cmd);
constexpr TMtCfgSetRow kCfgMediaMicGain = Untyped(ev::Ev_MT_BLL_HD_SetMicGainCfg_Cmd, "OnSetMicGainCfgCmd",
                                                  "emHD_Cfg_MicGain", "mt.TU32", ev::Ev_HD_SetMicGainCfg_Cmd);
constexpr TMtCfgSetRow kCfgMediaSdi =
    Untyped(ev::Ev_MT_BLL_HD_SetSDIOneInOneOutOrTwoInCfg_Cmd, "OnSetSDIOneInOneOutOrTwoInCfgCmd",
            "emHD_Cfg_SDIOneInOneOutOrTwoIn", "mt.TU32", ev::Ev_HD_SetSDIOneInOneOutOrTwoInCfg_Cmd)
        .Log(EmCfgSetLog::kNone, "");
// Its INFO line comes before the write in a form of its own.
constexpr TMtCfgSetRow kCfgMediaDigZoom =
    Untyped(ev::Ev_MT_BLL_HD_SetCameraEnableDigZoomCfg_Cmd, "OnSetCameraEnableDigZoomCfgCmd",
            "emHD_Cfg_CameraEnableDigZoom", "mt.TBOOL32", ev::Ev_HD_SetCameraEnableDigZoomCfg_Cmd)
        .Log(EmCfgSetLog::kNone, "");

constexpr char kCfgMediaCommEnableKey[] = "emMt_Cfg_CommEnableList";
// The first frame rate of "other" resolutions when the desktop leaves it 0.
constexpr uint32_t kCfgMediaDefaultFrameRate = 60;

}  // namespace

uint32_t CMtServiceCfgHandler::OnSetAudVolInCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  bool written = false;
  (void)ApplyChange(kCfgMediaAudVolIn, msg, &written);
  if (!written) return 1;
  NotifySubscribers(ev::Ev_MT_CodecSetAudInVol_Cmd, {msg->GetBody(0)});
  CMtCall::SendStatusToPeerIfInCall();
  return 1;
}

uint32_t CMtServiceCfgHandler::OnSetAudVolOutCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 0;
  if (msg->GetBodyCount() < 2) return 1;
  const auto* volume = msg->GetBody<mt::TU32>(0);
  const auto* soft = msg->GetBody<mt::TBOOL32>(1);
  if (volume == nullptr || soft == nullptr) {
    MT_LOG_ERROR(kMdlMtService,
                 "[CMtServiceCfgHandler::OnSetAudVolOutCfgCmd] %s carries %s and %s, takes mt.TU32 and mt.TBOOL32: "
                 "nothing written\n",
                 msg->GetMsgId().c_str(), std::string(msg->GetBodyTypeName(0)).c_str(),
                 std::string(msg->GetBodyTypeName(1)).c_str());
    return 1;
  }
  MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::OnSetAudVolOutCfgCmd]dwAudOutVol=%d, bSoft=%d\n",
              static_cast<int>(volume->value()), soft->value() ? 1 : 0);
  CMtMsg out;
  out.AddBody(*volume);
  out.AddBody(*soft);
  const char* key = soft->value() ? kCfgAudVolOutSoftKey : "emMt_Cfg_AudVolOut";
  if (!StoreRecord("OnSetAudVolOutCfgCmd", key, *volume)) return 1;
  out.SetMsgId(soft->value() ? ev::Ev_MT_SetAudVolOutSoftCfg_Cmd : ev::Ev_MT_SetAudVolOutCfg_Cmd);
  (void)PostMsgToDispatch(out, emRouteNotify, 0);
  out.SetMsgId(ev::Ev_MT_CodecSetAudOutVol_Cmd);
  (void)PostMsgToDispatch(out, emRouteNotify, 0);
  CMtCall::SendStatusToPeerIfInCall();
  return 1;
}

uint32_t CMtServiceCfgHandler::OnSetAgcCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  bool written = false;
  (void)ApplyChange(kCfgMediaAgc, msg, &written);
  if (written) NotifySubscribers(ev::Ev_MT_CodecAgc_Cmd, {msg->GetBody(0)});
  return 1;
}

uint32_t CMtServiceCfgHandler::OnSetAnsCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  bool written = false;
  (void)ApplyChange(kCfgMediaAns, msg, &written);
  if (written) NotifySubscribers(ev::Ev_MT_CodecANS_Cmd, {msg->GetBody(0)});
  return 1;
}

uint32_t CMtServiceCfgHandler::OnSetAecCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  bool written = false;
  (void)ApplyChange(kCfgMediaAec, msg, &written);
  if (!written) return 1;
  const auto* aec = msg->GetBody<mt::TAdjustAecParamCfg>(0);  // the row's type: checked by the change
  const mt::TBOOL32 enable = ConfBool(aec->benable());
  NotifySubscribers(ev::Ev_MT_CodecAec_Cmd, {&enable});
  // The media bridge takes the automatic mode and its level; the manual
  // level stays with the stored setting.
  const mt::TBOOL32 automatic = ConfBool(aec->baudo());
  const mt::TU32 level = ConfU32(aec->val());
  NotifySubscribers(ev::Ev_MT_BLL_CodecSetAECParam_Cmd, {&automatic, &level});
  return 1;
}

uint32_t CMtServiceCfgHandler::OnSetStaticPicCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  bool written = false;
  (void)ApplyChange(kCfgMediaStaticPic, msg, &written);
  if (written) NotifySubscribers(ev::Ev_MT_CodecSndStaticPic_Cmd, {msg->GetBody(0)});
  return 1;
}

uint32_t CMtServiceCfgHandler::OnSetIPQoSCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  bool written = false;
  (void)ApplyChange(kCfgMediaIPQoS, msg, &written);
  if (!written) return 1;
  const google::protobuf::Message& qos = *msg->GetBody(0);
  MT_LOG_INFO(kMdlMtService, "[ CMtServiceCfgHandler::OnSetIPQoSCfgCmd]ptIPQos->%s\n", DescribeRecord(qos).c_str());
  CMtMsg pa;
  pa.SetMsgId(ev::Ev_Mtpa_SetQos_Cmd);
  pa.AddBody(qos);
  pa.SetUserData(kMtpaUserId);
  (void)PostMsgToDispatch(pa, emRouteNotify, 0);
  NotifySubscribers(ev::Ev_MT_CodecSetQos_Cmd, {&qos});
  return 1;
}

uint32_t CMtServiceCfgHandler::OnSetPriVidEncParamCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  auto* cfg = msg != nullptr ? msg->GetMutableBody<mt::TMTAllVideoEncoderParamCfg>(0) : nullptr;
  if (cfg == nullptr) return ApplyChange(kCfgMediaPriVidEnc, msg);  // none: consumed; another record: refused
  if (cfg->param_array_size() == 0) {
    MT_LOG_ERROR(kMdlMtService, "[CMtServiceCfgHandler::OnSetPriVidEncParamCfgCmd]...size is 0\n");
    return 1;
  }
  // Only the first encoder is completed; the others are stored as received.
  mt::TMTVideoEncoderParamCfg* first = cfg->mutable_param_array(0);
  if (first->framerate_other() == 0) first->set_framerate_other(kCfgMediaDefaultFrameRate);
  return ApplyChange(kCfgMediaPriVidEnc, msg);
}

uint32_t CMtServiceCfgHandler::OnSetAudioPriorCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  // The terminal encodes AAC at 32 kHz whatever the desktop chose.
  if (auto* prior = msg != nullptr ? msg->GetMutableBody<mt::TMTAudioPriorCfg>(0) : nullptr) {
    prior->set_aac_samp_freq(mt::emASF32000);
  }
  return ApplyChange(kCfgMediaAudioPrior, msg);
}

uint32_t CMtServiceCfgHandler::OnSetAutoPIPCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  bool written = false;
  (void)ApplyChange(kCfgMediaAutoPip, msg, &written);
  if (written) NotifySubscribers(ev::Ev_MT_SetAutoPip_Cmd, {msg->GetBody(0)});
  return 1;
}

uint32_t CMtServiceCfgHandler::OnSetSysTimeCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  // The IM side reads the new time zone itself: the command has no body.
  bool written = false;
  (void)ApplyChange(kCfgMediaSysTime, msg, &written);
  if (written) NotifySubscribers(ev::Ev_MT_ImModifyTimeZone_Cmd, {});
  return 1;
}

uint32_t CMtServiceCfgHandler::OnSetMicGainCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return ApplyChange(kCfgMediaMicGain, msg);
}

uint32_t CMtServiceCfgHandler::OnSetSDIOneInOneOutOrTwoInCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  bool written = false;
  (void)ApplyChange(kCfgMediaSdi, msg, &written);
  if (!written) return 1;
  const google::protobuf::Message& mode = *msg->GetBody(0);
  NotifySubscribers(ev::Ev_MT_MtmpVideoInPortCap_Cmd, {&mode});
  mtPrintf("CMtServiceCfgHandler::OnSetSDIOneInOneOutOrTwoInCfgCmd post Ev_MT_MtmpVideoInPortCap_Cmd\n");
  NotifySubscribers(ev::Ev_MT_ServiceDeviceGetCameraList_Cmd, {&mode});
  // The SDI output is in use in every mode but 0.
  const mt::TBOOL32 output = ConfBool(msg->GetBody<mt::TU32>(0)->value() != 0);
  NotifySubscribers(ev::Ev_MT_SDIOutputStateUpdate_Cmd, {&output});
  return 1;
}

uint32_t CMtServiceCfgHandler::OnSetCameraEnableDigZoomCfgCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* on = msg != nullptr ? msg->GetBody<mt::TBOOL32>(0) : nullptr;
  if (on == nullptr) return ApplyChange(kCfgMediaDigZoom, msg);  // none: consumed; another record: refused
  MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::OnSetCameraEnableDigZoomCfgCmd] bEnable - %d",
              on->value() ? 1 : 0);
  bool written = false;
  (void)ApplyChange(kCfgMediaDigZoom, msg, &written);
  if (written) NotifySubscribers(ev::Ev_MT_SetCameraEnableDigZoom_Cmd, {on});
  return 1;
}

uint32_t CMtServiceCfgHandler::OnSetCommEnableCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 0;
  const auto* evt = msg->GetBody<mt::TU32>(0);
  const auto* enable = msg->GetBody<mt::TBOOL32>(1);
  if (evt == nullptr || enable == nullptr) return 0;
  MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::OnSetCommEnableCmd] set enable cmd, evt=%d, enable=%d",
              static_cast<int>(evt->value()), enable->value() ? 1 : 0);
  // The list has one switch per common function; a number beyond them
  // would grow the stored list to any length.
  if (evt->value() >= static_cast<uint32_t>(mt::emCommEnableEnd)) {
    MT_LOG_ERROR(kMdlMtService,
                 "[CMtServiceCfgHandler::OnSetCommEnableCmd] evt=%u is no common function (below %d): refused\n",
                 evt->value(), static_cast<int>(mt::emCommEnableEnd));
    return 1;
  }
  const int index = static_cast<int>(evt->value());
  mt::TMultiBOOL32 list;
  if (mtDscGetData(kCfgMediaCommEnableKey, &list) != 0) list.Clear();  // none stored: an empty list
  if (list.values_size() <= index) {
    MT_LOG_INFO(kMdlMtService, "[CMtServiceCfgHandler::OnSetCommEnableCmd] Error : No Default Configure!\n");
    while (list.values_size() <= index) list.add_values(false);
  }
  list.set_values(index, enable->value());
  if (!StoreRecord("OnSetCommEnableCmd", kCfgMediaCommEnableKey, list)) return 1;
  // The switch itself to the desktop side's subscribers. The sender's
  // session id goes: the bus would hand the notice to that session and
  // again to every subscriber, so a subscribed sender heard it twice.
  RelayAs(*msg, ev::Ev_MT_BLL_SetCommEnableCfg_Ntf);
  NotifySubscribers(ev::Ev_MT_SetCommEnableListCfg_Cmd, {&list});
  return 1;
}
