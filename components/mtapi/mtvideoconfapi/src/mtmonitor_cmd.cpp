// IMtMonitor: the commands written by hand (the table-driven ones are
// generated from tables/vc/commands_monitor.tsv).
//
// Every command logs its line, builds its records and posts one message; it
// answers the post's result (0 posted, 1 no session binding, 10200010 the
// platform refused it). A command refused before its message is built (a
// null pointer or text, a picture-in-picture mode outside EmPiPMode, an
// address whose type is outside EmIpAddrType) logs the refusal, posts
// nothing and answers 1. Texts of the API structs are read within their
// arrays, whether or not they end in a zero.

#include <cstdint>
#include <cstring>
#include <string>

#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structmp.h"
#include "mtlog/mtlog.h"
#include "mtmonitor.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structmp.pb.h"

namespace {

constexpr const char* kMonCmdMdl = "MDL_MTAPI_VC";

// The text of a char[N] member: up to its first zero, never past N.
template <size_t N>
std::string MonText(const char (&text)[N]) {
  return std::string(text, strnlen(text, N));
}

bool MonIsIpType(int32_t type) { return mt::EmIpAddrType_IsValid(type); }

mt::TS32 MonS32(int32_t v) {
  mt::TS32 r;
  r.set_value(v);
  return r;
}

mt::TBOOL32 MonBool(uint32_t v) {
  mt::TBOOL32 r;
  r.set_value(v != 0);
  return r;
}

// An address pair: both address types must be of EmIpAddrType.
bool MonPair(const TRtpRtcpPair_Api& api, mt::TRtpRtcpPair* rec) {
  if (!MonIsIpType(api.tRtpAddr.emIpType) || !MonIsIpType(api.tRtcpAddr.emIpType)) return false;
  (void)Api2Pb_TRtpRtcpPair(&api, rec);
  return true;
}

// The codec pair, then the record, in one message.
uint32_t MonPostCodec(const IMtObject& obj, const char* name, uint32_t type, uint32_t index,
                      const google::protobuf::Message* third) {
  CMtMsg msg;
  msg.SetMsgId(name);
  msg.AddBody(MonS32(int32_t(type)));
  msg.AddBody(MonS32(int32_t(index)));
  if (third) msg.AddBody(*third);
  return obj.PostMsgToDispatch(msg);
}

}  // namespace

uint32_t IMtMonitor::VideoAssStreamCmd(BOOL32 a0) {
  MT_LOG_INFO(kMonCmdMdl, "[CMtMonitor::VideoAssStreamCmd] bStart=%d", int(a0 != 0));
  const mt::TBOOL32 start = MonBool(a0);
  return PostBodies(ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, &start);
}

// ---- codec streams with addresses --------------------------------------------------

uint32_t IMtMonitor::StartStreamBroadcastCmd(uint32_t a0, uint32_t a1, const TNetAddr_Api* a2,
                                             const TNetAddr_Api* a3) {
  if (a2 == nullptr || a3 == nullptr) {
    MT_LOG_WARN(kMonCmdMdl, "[CMtMonitor::StartStreamBroadcastCmd] an address is null, not sent");
    return 1;
  }
  MT_LOG_INFO(kMonCmdMdl, "[CMtMonitor::StartStreamBroadcastCmd] emCodecType=%d, emCodecIdx=%d", int(a0), int(a1));
  TRtpRtcpPair_Api pair;
  std::memset(&pair, 0, sizeof pair);
  pair.tRtpAddr = *a2;
  pair.tRtcpAddr = *a3;
  mt::TRtpRtcpPair rec;
  if (!MonPair(pair, &rec)) {
    MT_LOG_WARN(kMonCmdMdl, "[CMtMonitor::StartStreamBroadcastCmd] address type outside 0-1, not sent");
    return 1;
  }
  return MonPostCodec(*this, ev::Ev_MT_BLL_CodecStreamMediaStart_Cmd, a0, a1, &rec);
}

#define MT_MONITOR_PAIR_CMD(Op, Name)                                                                   \
  uint32_t IMtMonitor::Op(uint32_t a0, uint32_t a1, const TRtpRtcpPair_Api* a2) {                       \
    if (a2 == nullptr) {                                                                                 \
      MT_LOG_WARN(kMonCmdMdl, "[CMtMonitor::" #Op "] the addresses are null, not sent");                \
      return 1;                                                                                          \
    }                                                                                                    \
    MT_LOG_INFO(kMonCmdMdl, "[CMtMonitor::" #Op "] emCodecType=%d, emCodecIdx=%d", int(a0), int(a1));   \
    mt::TRtpRtcpPair rec;                                                                                \
    if (!MonPair(*a2, &rec)) {                                                                           \
      MT_LOG_WARN(kMonCmdMdl, "[CMtMonitor::" #Op "] address type outside 0-1, not sent");              \
      return 1;                                                                                          \
    }                                                                                                    \
    return MonPostCodec(*this, Name, a0, a1, &rec);                                                      \
  }

MT_MONITOR_PAIR_CMD(StartStreamTransCmd, ev::Ev_MT_BLL_CodecMonitorStart_Cmd)
MT_MONITOR_PAIR_CMD(StopStreamTransCmd, ev::Ev_MT_BLL_CodecMonitorStop_Cmd)
MT_MONITOR_PAIR_CMD(StartRecoderCmd, ev::Ev_MT_BLL_CodecRecordStart_Cmd)
MT_MONITOR_PAIR_CMD(StopRecoderCmd, ev::Ev_MT_BLL_CodecRecordStop_Cmd)

#undef MT_MONITOR_PAIR_CMD

// ---- windows, pictures and devices -------------------------------------------------

uint32_t IMtMonitor::SetPlayHwndCmd(uint32_t a0, uint32_t a1, uint64_t a2) {
  MT_LOG_INFO(kMonCmdMdl, "[CMtMonitor::SetPlayHwndCmd] emCodecType=%d, emCodecIdx=%d, hWnd=%llu", int(a0), int(a1),
              static_cast<unsigned long long>(a2));
  mt::TU64 wnd;
  wnd.set_value(a2);
  return MonPostCodec(*this, ev::Ev_MT_BLL_CodecSetHWND_Cmd, a0, a1, &wnd);
}

uint32_t IMtMonitor::SavePicCmd(uint32_t a0, uint32_t a1, int32_t a2, const char* a3) {
  if (a3 == nullptr) {
    MT_LOG_WARN(kMonCmdMdl, "[CMtMonitor::SavePicCmd] the file is null, not sent");
    return 1;
  }
  MT_LOG_INFO(kMonCmdMdl, "[CMtMonitor::SavePicCmd] emCodecType=%d, emCodecIdx=%d, emPicFormat=%d", int(a0), int(a1),
              int(a2));
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_CodecSavePic_Cmd);
  msg.AddBody(MonS32(int32_t(a0)));
  msg.AddBody(MonS32(int32_t(a1)));
  msg.AddBody(MonS32(a2));
  mt::TString file;
  file.set_value(a3);
  msg.AddBody(file);
  return PostMsgToDispatch(msg);
}

uint32_t IMtMonitor::SetPIPReq(int32_t a0) {
  if (!mt::EmPiPMode_IsValid(a0)) {
    MT_LOG_WARN(kMonCmdMdl, "[CMtMonitor::SetPIPReq] mode %d is none of the picture-in-picture modes, not sent",
                int(a0));
    return 1;
  }
  MT_LOG_INFO(kMonCmdMdl, "[CMtMonitor::SetPIPReq] emPipMode=%d", int(a0));
  mt::TMtPIPMode mode;
  mode.set_pip_mode(static_cast<mt::EmPiPMode>(a0));
  return PostBodies(ev::Ev_MT_BLL_CodecSetPIP_Req, &mode);
}

uint32_t IMtMonitor::SetVidCapDevCmd(const TDevInfo_Api* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kMonCmdMdl, "[CMtMonitor::SetVidCapDevCmd] the device is null, not sent");
    return 1;
  }
  MT_LOG_INFO(kMonCmdMdl, "[CMtMonitor::SetVidCapDevCmd] ...");
  mt::TDevInfo dev;
  (void)Api2Pb_TDevInfo(a0, &dev);
  return PostBodies(ev::Ev_MT_BLL_CodecSetVidCapDev_Cmd, &dev);
}

// Moving the picture-in-picture window has no message in this system:
// nothing would receive it, so the request is refused rather than reported
// as sent.
uint32_t IMtMonitor::MovePIPCmd() {
  MT_LOG_WARN(kMonCmdMdl, "[CMtMonitor::MovePIPCmd] moving the picture-in-picture window has no message, not sent");
  return 1;
}

uint32_t IMtMonitor::SelectLocalVideoViewCmd(const uint32_t* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kMonCmdMdl, "[CMtMonitor::SelectLocalVideoViewCmd] the view is null, not sent");
    return 1;
  }
  const int32_t view = static_cast<int32_t>(*a0);
  MT_LOG_INFO(kMonCmdMdl, "[CMtMonitor::SelectLocalVideoViewCmd] tCfg=%d", int(view));
  const mt::TS32 body = MonS32(view);
  return PostBodies(ev::Ev_MT_BLL_CodecSelectLocalVideoView_Cmd, &body);
}

// ---- recording ------------------------------------------------------------------

uint32_t IMtMonitor::StartRecCmd(const TRecordParam_Api* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kMonCmdMdl, "[CMtMonitor::StartRecCmd] the parameters are null, not sent");
    return 1;
  }
  MT_LOG_INFO(kMonCmdMdl, "[CMtMonitor::StartRecCmd] bIsLocal=%d, bHasAudio=%d, bHasAuxVideo=%d", int(a0->bIsLocal != 0),
              int(a0->bHasAudio != 0), int(a0->bHasAuxVideo != 0));
  mt::TRecordParam rec;
  rec.set_file_path(MonText(a0->achFilePath));
  rec.set_is_local(a0->bIsLocal != 0);
  rec.set_has_audio(a0->bHasAudio != 0);
  rec.set_has_aux_video(a0->bHasAuxVideo != 0);
  rec.set_file_name(MonText(a0->achFileName));
  return PostBodies(ev::Ev_MT_BLL_CodecStartRec_Cmd, &rec);
}

uint32_t IMtMonitor::SetRecDiskAlarmLevelCmd(const TRecordDiskAlarmLevel_Api* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kMonCmdMdl, "[CMtMonitor::SetRecDiskAlarmLevelCmd] the levels are null, not sent");
    return 1;
  }
  MT_LOG_INFO(kMonCmdMdl, "[CMtMonitor::SetRecDiskAlarmLevelCmd] level1=%u, level2=%u", a0->dwAlarmLevel1,
              a0->dwAlarmLevel2);
  mt::TRecordDiskAlarmLevel rec;
  rec.set_partition_name(MonText(a0->achPartitionName));
  rec.set_alarm_level1(a0->dwAlarmLevel1);
  rec.set_alarm_level2(a0->dwAlarmLevel2);
  return PostBodies(ev::Ev_MT_BLL_CodecSetRecAlarmLevel_Cmd, &rec);
}

uint32_t IMtMonitor::StartLocalRecCmd(const char* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kMonCmdMdl, "[CMtMonitor::StartLocalRecCmd] the text is null, not sent");
    return 1;
  }
  mt::TString text;
  text.set_value(a0);
  return PostBodies(ev::EV_MT_BLL_Record_Start_Cmd, &text);
}

// ---- logos ----------------------------------------------------------------------

uint32_t IMtMonitor::SetAddLogoIntoEncStreamCmd(BOOL32 a0, const TMtFullLogoParam_Api* a1) {
  if (a1 == nullptr) {
    MT_LOG_WARN(kMonCmdMdl, "[CMtMonitor::SetAddLogoIntoEncStreamCmd] the logo is null, not sent");
    return 1;
  }
  MT_LOG_INFO(kMonCmdMdl, "[CMtMonitor::SetAddLogoIntoEncStreamCmd] bAddIntoStream=%d", int(a0 != 0));
  const mt::TBOOL32 add = MonBool(a0);
  mt::TMtFullLogoParam logo;
  (void)Api2Pb_TMtFullLogoParam(a1, &logo);
  return PostBodies(ev::Ev_MT_BLL_CodecSetAddLogoIntoEncStream_Cmd, &add, &logo);
}

// Removing sends the flag alone; adding needs at least one logo and sends
// the flag and every logo of the array, in order.
uint32_t IMtMonitor::SetMobilAddLogoIntoEncStreamCmd(BOOL32 a0, const TMtFullLogoParam_Api* a1, uint8_t a2) {
  MT_LOG_INFO(kMonCmdMdl, "[CMtMonitor::SetMobilAddLogoIntoEncStreamCmd] bAddIntoStream =%d ,LogoNumber = %d",
              int(a0), int(a2));
  if (a0 == 0) {
    MT_LOG_INFO(kMonCmdMdl, "bMtAddIntoStream = NULL ");
    const mt::TBOOL32 add = MonBool(0);
    return PostBodies(ev::Ev_MT_BLL_CodecSetMobilAddLogoIntoEncStream_Cmd, &add);
  }
  if (a1 == nullptr || a2 == 0) {
    MT_LOG_WARN(kMonCmdMdl, "[CMtMonitor::SetMobilAddLogoIntoEncStreamCmd] adding without logos, not sent");
    return 1;
  }
  mt::TRpMtFullLogoParam logos;
  for (uint8_t i = 0; i < a2; ++i) {
    mt::TMtFullLogoParam* logo = logos.add_fulllogoparam();
    logo->set_bmp_path(MonText(a1[i].achBmpPath));
    (void)Api2Pb_TMtAddLogoParam(&a1[i].tLogoparam, logo->mutable_logoparam());
  }
  MT_LOG_INFO(kMonCmdMdl, "tRpMtFullLogoParam = %s\n", logos.DebugString().c_str());
  const mt::TBOOL32 add = MonBool(1);
  return PostBodies(ev::Ev_MT_BLL_CodecSetMobilAddLogoIntoEncStream_Cmd, &add, &logos);
}

// ---- the rest ----------------------------------------------------------------------

// The post's answer: a post the platform refused is reported, not answered
// as success.
uint32_t IMtMonitor::MediaDecCallBackControlCmd(int32_t a0, int32_t a1, BOOL32 a2) {
  MT_LOG_INFO(kMonCmdMdl, "[CMtMonitor::MediaDecCallBackControlCmd] tCodecType=%d, tStreamID_Mt=%d, bStart_Mt=%d",
              int(a0), int(a1), int(a2 != 0));
  const mt::TBOOL32 start = MonBool(a2);
  return MonPostCodec(*this, ev::Ev_MT_BLL_CodecSetDecFrameCallBack_Cmd, uint32_t(a0), uint32_t(a1), &start);
}

uint32_t IMtMonitor::SetAudPlayRingCmd(BOOL32 a0, const char* a1) {
  if (a1 == nullptr) {
    MT_LOG_WARN(kMonCmdMdl, "[CMtMonitor::SetAudPlayRingCmd] the ring's path is null, not sent");
    return 1;
  }
  MT_LOG_INFO(kMonCmdMdl, "[CMtMonitor::SetAudPlayRingCmd] bPlay=%d", int(a0 != 0));
  const mt::TBOOL32 play = MonBool(a0);
  mt::TString path;
  path.set_value(a1);
  return PostBodies(ev::Ev_MT_BLL_CodecSetPlayRing_Cmd, &play, &path);
}
