// The remote data share's items of the account state, call protocols, audio
// and video, the conference state and options, and the call, media and
// network settings: each notification and its response update the one item
// and post their events with the item's bytes; the audio-out volume group,
// the SIP keep-alive log lines, the 16-bit H.323 calling port and the port
// settings; bodies that are missing or of another type; Exit().

#include <gtest/gtest.h>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "mtapi/mtapi_structs.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtrmtdatashare.h"
#include "rmt_fixture.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "mtpbstruct/mtpbstruct.h"

// The lengths the events carry.
static_assert(sizeof(TMtSvrStateList_Api) == 164);
// These sizes return as typed numbers in the len column of RmtAvRows. A struct that grows or
// shrinks therefore stops the build here, before any test compares event lengths or item bytes
// against a stale number.
static_assert(sizeof(TMtUserPrevilege_Api) == 100);
static_assert(sizeof(TMTUserInfoFromAps_Api) == 632);
static_assert(sizeof(TMtH323Cfg_Api) == 8);
static_assert(sizeof(TMtSipCfg_Api) == 4);
static_assert(sizeof(TAdjustAecParamCfg_Api) == 16);
static_assert(sizeof(TPrsParam_Api) == 28);
static_assert(sizeof(TMTAllVideoEncoderParamCfg_Api) == 1364);
static_assert(sizeof(TMTAllVideoDecoderParamCfg_Api) == 68);
static_assert(sizeof(TMTAudioPriorCfg_Api) == 12);
static_assert(sizeof(TMTMainVideoPriorCfg_Api) == 164);
static_assert(sizeof(TVidPriorParam_Api) == 8);
static_assert(sizeof(TMTCodecVidSrcInfo_Api) == 8);
static_assert(sizeof(TInnerMCRunInfo_Api) == 16);
static_assert(sizeof(TMtCallLinkSate_Api) == 1648);
static_assert(sizeof(TMutiChanDsInfo_Api) == 2404);
static_assert(sizeof(TMTSatelliteFlag_Api) == 8);
static_assert(sizeof(TMTChrmanPollSchemeList_Api) == 7944);
static_assert(sizeof(TMTAutoCall_Api) == 140);
static_assert(sizeof(TAsymmetricNetInfo_Api) == 12);
static_assert(sizeof(TMTMcRSParam_Api) == 16);
static_assert(sizeof(TMTFecInfo_Api) == 20);
static_assert(sizeof(TVidBitRationCfg_Api) == 76);
static_assert(sizeof(TTcpUdpBasePortCfg_Api) == 8);
static_assert(sizeof(TMTUsedPortList_Api) == 2168);
static_assert(sizeof(TMTCallBitRate_Api) == 68);
static_assert(sizeof(TMTInnerMcAssVidCfg_Api) == 12);

namespace {

using RmtAvBytes = std::vector<uint8_t>;
using RmtAvRead = RmtAvBytes (*)(CMtRmtDataShare&);
// The item's bytes after the converter wrote a record over them.
using RmtAvApply = void (*)(const google::protobuf::Message&, RmtAvBytes&);

// Copies the object representation, padding included, so two items compare equal only when their
// whole memory matches. T has to be trivially copyable for memcpy to be valid, and the vector's
// size tells later comparisons the width of the type.
template <class T>
RmtAvBytes RmtAvBytesOf(const T& v) {
  // The parentheses matter: they ask for sizeof v zero bytes, whereas braces would build a vector
  // with one element holding that number.
  RmtAvBytes b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}
// Four bytes in the host's own byte order. BOOL32 items use it as well, because a stored 1 has the
// same four bytes whether it is read as a flag or as a number.
RmtAvBytes RmtAvU32(uint32_t v) { return RmtAvBytesOf(v); }
// A separate width is needed for the H.323 calling port: vector comparison includes the length, so
// a two-byte item can't equal RmtAvU32 of the same value.
RmtAvBytes RmtAvU16(uint16_t v) { return RmtAvBytesOf(v); }
// The ports arrive here already 16 bits wide, so a caller types the value after the cut: a
// record's 70000 is expected as 70000 - 65536 = 4464.
RmtAvBytes RmtAvPorts(BOOL32 used, uint16_t tcp, uint16_t udp) {
  TTcpUdpBasePortCfg_Api p;
  // Clears the whole struct before the fields are set, so that no indeterminate byte can get into
  // the expected value, which is compared byte by byte.
  std::memset(&p, 0, sizeof p);
  p.bIsUsed = used;
  p.wTcpBasePort = tcp;
  p.wUdpBasePort = udp;
  return RmtAvBytesOf(p);
}

// Turns a getter into an ordinary function by taking the member pointer as a template argument.
// Getters with different return types thus share the RmtAvRead signature and fit in one table
// column; the number of bytes follows from what the getter returns.
template <auto Getter>
RmtAvBytes RmtAvGet(CMtRmtDataShare& s) {
  return RmtAvBytesOf((s.*Getter)());
}

// Declared without a body on purpose: a converter whose signature does not match the
// specialization below fails to compile instead of being called with the wrong types.
template <class F>
struct RmtAvConvOf;
// Takes the record type and the API struct out of the converter's own signature, so a table row
// names only the converter and can't state a struct that disagrees with it.
template <class R, class T>
struct RmtAvConvOf<int (*)(const R*, T*)> {
  using Record = R;
  using Api = T;
};

// Computes the expected item by running the converter over a copy of the bytes held before, so
// that a field the converter leaves alone keeps its former value. The result goes out through the
// reference because the ASSERT macros need a function that returns void.
template <auto Conv>
void RmtAvConvert(const google::protobuf::Message& m, RmtAvBytes& item) {
  using Of = RmtAvConvOf<decltype(Conv)>;
  // Left uninitialized, since the memcpy below fills every byte of it, padding included, once the
  // size has been checked.
  typename Of::Api api;
  // Has to come before the copy, which would read past the end of a shorter vector. A failed
  // ASSERT leaves only this function; the caller goes on with the item unchanged.
  ASSERT_EQ(item.size(), sizeof api);
  std::memcpy(&api, item.data(), sizeof api);
  // A row gives the record's name and its converter separately, so the two can disagree. The cast
  // turns such a mismatch into a failure that names the type. It works because RmtAvRecord makes
  // objects of the generated classes, not dynamic messages.
  const auto* record = dynamic_cast<const typename Of::Record*>(&m);
  ASSERT_NE(record, nullptr) << m.GetTypeName();
  (void)Conv(record, &api);
  // Reached only when both checks passed, so the expected bytes are replaced as a whole or not at
  // all.
  std::memcpy(item.data(), &api, sizeof api);
}

// A record of the named type from its text form; null (and a failure) when
// the type is unknown or the text does not parse.
std::unique_ptr<google::protobuf::Message> RmtAvRecord(const char* type, const char* text) {
  // The lookup wants the full name with its package, such as "mt.TU32"; the bare "TU32" would not
  // be found.
  const google::protobuf::Descriptor* d = MtSchemaPool()->FindMessageTypeByName(type);
  if (d == nullptr) {
    ADD_FAILURE() << "no record type " << type;
    return nullptr;
  }
  // The prototype stays with the factory, while New() hands a fresh object to the caller, which is
  // why the result goes straight into a unique_ptr.
  std::unique_ptr<google::protobuf::Message> r(google::protobuf::MessageFactory::generated_factory()->GetPrototype(d)->New());
  // A misspelt field or enum name in the table fails here. An empty text is valid and gives a
  // record with no field set, which is how the third step of the table test gets its body.
  if (!google::protobuf::TextFormat::ParseFromString(text, r.get())) {
    ADD_FAILURE() << "cannot parse \"" << text << "\" as " << type;
    return nullptr;
  }
  return r;
}

// One handler: its two names with their events, the record, what the getter
// of its item returns, and the item after each of the two records (the
// converter's result over the item before, or the typed bytes). A third,
// empty record of the row's type follows: every field at its default.
struct RmtAvRow {
  // Used only in failure output: it labels the trace and is what Differing lists for an item with
  // an unexpected value.
  const char* subject;
  // Views, not copies, so the names they refer to have to outlive the table.
  std::string_view ntf, rsp;
  // The events and the length are typed as plain numbers. The test thereby pins the numbering and
  // the sizes themselves, and a renumbered event shows up as a failure.
  uint32_t ntfEvent, rspEvent, len;
  const char* record;
  // Both texts are in protobuf text format. In many converter rows the second sets fewer fields
  // than the first, which shows what happens to a field that was set before and is now absent.
  const char* first;
  const char* second;
  // Reads the item from the share as bytes. It serves both for the row's own check and for
  // checking that other rows left this item alone.
  RmtAvRead get;
  RmtAvApply apply;  // null: start, want1, want2 and wantEmpty are typed
  // In a row without a converter each of these must hold exactly len bytes. In a row with one they
  // stay empty, and the expected value starts as len zero bytes.
  RmtAvBytes start, want1, want2, wantEmpty;
};

// The & makes the name a pointer that can serve as a template argument. Both macros exist for the
// table alone and are undefined right after it.
#define RMTAV_CONV(conv) &RmtAvConvert<&conv>
#define RMTAV_GET(getter) &RmtAvGet<&CMtRmtDataShare::getter>

// Fields are given by position, in the order of RmtAvRow. Plain flags, numbers and enums have
// their results typed: EncryptType, for example, goes from 0 to 2 for emAES and to 4 for emSM4.
// Larger structs name their converter instead. StaticPic is typed although its record also has a
// path, because only the four-byte flag is stored and posted.
std::vector<RmtAvRow> RmtAvRows() {
  using namespace ev;
  // Both are four bytes wide. The H.323 calling port and the port settings can't use z for their
  // zero state, as their items have two and eight bytes.
  const RmtAvBytes z = RmtAvU32(0), one = RmtAvU32(1);
  // Some items do not start at zero: AudVolIn at 16, AudioPrecedence and CallProtocol at 1, both
  // keep-alive intervals at 3000. An empty record takes these to 0 and does not bring the start
  // value back, so start and wantEmpty differ in those rows.
  return {
      // ---- account state, call protocols, audio and video
      {"SvrLoginStatus", Ev_MT_BLL_SetSvrLoginStatusRt_Ntf, Ev_MT_BLL_GetSvrLoginStatusRt_Rsp, 1103, 1104, 164,
       "mt.TMtSvrStateTable", "state_items { svr_type: emXNU svr_state: emLogin_Succ } state_items { svr_type: emSUS svr_state: emLogging_In }",
       "state_items { svr_type: emNMS svr_state: emDnsQuerying }", RMTAV_GET(GetSvrLoginStatusRt),
       RMTAV_CONV(Pb2Api_TMtSvrStateTable), {}, {}, {}, {}},
      {"UserPrevilege", Ev_MT_BLL_SetUserPrevilegeRt_Ntf, Ev_MT_BLL_GetUserPrevilegeRt_Rsp, 1105, 1106, 100,
       "mt.TMTUserPrevilege", "enableCall: true enableHD: true platform_ver: \"5.2.0\"", "enableDCS: true",
       RMTAV_GET(GetUserPrevilegeRt), RMTAV_CONV(Pb2Api_TMTUserPrevilege), {}, {}, {}, {}},
      {"UserInfoFromAps", Ev_MT_BLL_SetUserInfoFromApsRt_Ntf, Ev_MT_BLL_GetUserInfoFromApsRt_Rsp, 1107, 1108, 632,
       "mt.TMTUserInfoFromAps", "e164: \"0512110000001\" email: \"alice@example.com\" account: \"alice\" regmode: 2",
       "jid: \"alice@xmpp.example.com\" isGuest: true", RMTAV_GET(GetUserInfoFromApsRt),
       RMTAV_CONV(Pb2Api_TMTUserInfoFromAps), {}, {}, {}, {}},
      {"H323", Ev_MT_BLL_SetH323Cfg_Ntf, Ev_MT_BLL_GetH323Cfg_Rsp, 1109, 1110, 8, "mt.TMtH323Cfg",
       "EnableH239: true call_priority: 3", "call_priority: 7", RMTAV_GET(GetH323Cfg), RMTAV_CONV(Pb2Api_TMtH323Cfg), {},
       {}, {}, {}},
      {"Sip", Ev_MT_BLL_SetSipCfg_Ntf, Ev_MT_BLL_GetSipCfg_Rsp, 1111, 1112, 4, "mt.TMtSipCfg", "enable_bfcp: true",
       "enable_bfcp: false", RMTAV_GET(GetSipCfg), nullptr, z, one, z, z},
      {"MC", Ev_MT_BLL_SetMCCfg_Ntf, Ev_MT_BLL_GetMCCfg_Rsp, 1113, 1114, 4, "mt.TBOOL32", "value: true", "value: false",
       RMTAV_GET(GetMCCfg), nullptr, z, one, z, z},
      {"AudVolIn", Ev_MT_BLL_SetAudVolInCfg_Ntf, Ev_MT_BLL_GetAudVolInCfg_Rsp, 1115, 1116, 4, "mt.TU32", "value: 40",
       "value: 8", RMTAV_GET(GetAudInVolCfg), nullptr, RmtAvU32(16), RmtAvU32(40), RmtAvU32(8), z},
      {"Ans", Ev_MT_BLL_SetAnsCfg_Ntf, Ev_MT_BLL_GetAnsCfg_Rsp, 1199, 1200, 4, "mt.TBOOL32", "value: true",
       "value: false", RMTAV_GET(GetAnsCfg), nullptr, z, one, z, z},
      {"Agc", Ev_MT_BLL_SetAgcCfg_Ntf, Ev_MT_BLL_GetAgcCfg_Rsp, 1201, 1202, 4, "mt.TBOOL32", "value: true",
       "value: true", RMTAV_GET(GetAgcCfg), nullptr, z, one, one, z},
      {"Aec", Ev_MT_BLL_SetAecCfg_Ntf, Ev_MT_BLL_GetAecCfg_Rsp, 1203, 1204, 16, "mt.TAdjustAecParamCfg",
       "bAudo: true Val: 5 bEnable: true manualVal: 9", "Val: 6", RMTAV_GET(GetAecCfg),
       RMTAV_CONV(Pb2Api_TAdjustAecParamCfg), {}, {}, {}, {}},
      {"LostPktResend", Ev_MT_BLL_SetLostPktResendCfg_Ntf, Ev_MT_BLL_GetLostPktResendCfg_Rsp, 1119, 1120, 28,
       "mt.TPrsParam", "enable: true first_time_span: 50 reject_time_span: 300", "bUseSmoothSend: true",
       RMTAV_GET(GetLostPktResendCfg), RMTAV_CONV(Pb2Api_TPrsParam), {}, {}, {}, {}},
      {"AudioPrecedence", Ev_MT_BLL_SetAudioPrecedenceCfg_Ntf, Ev_MT_BLL_GetAudioPrecedenceCfg_Rsp, 1121, 1122, 4,
       "mt.TBOOL32", "value: false", "value: true", RMTAV_GET(GetAudioPrecedenceCfg), nullptr, one, z, one, z},
      {"PriVidEncParam", Ev_MT_BLL_SetPriVidEncParamCfg_Ntf, Ev_MT_BLL_GetPriVidEncParamCfg_Rsp, 1322, 1323, 1364,
       "mt.TMTAllVideoEncoderParamCfg",
       "param_array { index: em2nd h264_keyframe_interval: 3000 } param_array { index: em3rd qual_max_value: 51 }",
       "param_array { keyframe_interval: 90 }", RMTAV_GET(GetPriVidEncParamCfg),
       RMTAV_CONV(Pb2Api_TMTAllVideoEncoderParamCfg), {}, {}, {}, {}},
      {"AssVidEncParam", Ev_MT_BLL_SetAssVidEncParamCfg_Ntf, Ev_MT_BLL_GetAssVidEncParamCfg_Rsp, 1324, 1325, 1364,
       "mt.TMTAllVideoEncoderParamCfg", "param_array { index: em4th h264_qual_min_value: 20 }",
       "param_array { qual_min_value: 11 } param_array { index: em2nd }", RMTAV_GET(GetAssVidEncParamCfg),
       RMTAV_CONV(Pb2Api_TMTAllVideoEncoderParamCfg), {}, {}, {}, {}},
      {"VideoDecParam", Ev_MT_BLL_SetVideoDecParamCfg_Ntf, Ev_MT_BLL_GetVideoDecParamCfg_Rsp, 1326, 1327, 68,
       "mt.TMTAllVideoDecoderParamCfg", "param_array { index: em2nd type: emLPSSpeedFast }",
       "param_array { type: emLPSSpeedSlow } param_array { index: em3rd }", RMTAV_GET(GetVideoDecParamCfg),
       RMTAV_CONV(Pb2Api_TMTAllVideoDecoderParamCfg), {}, {}, {}, {}},
      {"AudioPrior", Ev_MT_BLL_SetAudioPriorCfg_Ntf, Ev_MT_BLL_GetAudioPriorCfg_Rsp, 1123, 1124, 12,
       "mt.TMTAudioPriorCfg", "audio_format: emAG722 aac_channel_num: emCnNum2 aac_samp_freq: emASF48000",
       "audio_format: emAG711u", RMTAV_GET(GetAudioPriorCfg), RMTAV_CONV(Pb2Api_TMTAudioPriorCfg), {}, {}, {}, {}},
      {"PriVidPrior", Ev_MT_BLL_SetPriVidPriorCfg_Ntf, Ev_MT_BLL_GetPriVidPriorCfg_Rsp, 1125, 1126, 164,
       "mt.TMTMainVideoPriorCfg",
       "video_prior_param { video_format: emVH264 video_res: emMtCIF } video_prior_param { video_format: emVH263 video_res: emMtQCIF }",
       "video_prior_param { video_format: emVH264 }", RMTAV_GET(GetPriVidPriorCfg),
       RMTAV_CONV(Pb2Api_TMTMainVideoPriorCfg), {}, {}, {}, {}},
      {"PcAssVidPrior", Ev_MT_BLL_SetPcAssVidPriorCfg_Ntf, Ev_MT_BLL_GetPcAssVidPriorCfg_Rsp, 1127, 1128, 8,
       "mt.TVidPriorParam", "video_format: emVH264 video_res: emMtCIF", "video_res: emMt2CIF",
       RMTAV_GET(GetPcAssVidPriorCfg), RMTAV_CONV(Pb2Api_TVidPriorParam), {}, {}, {}, {}},
      {"VidAssVidPrior", Ev_MT_BLL_SetVidAssVidPriorCfg_Ntf, Ev_MT_BLL_GetVidAssVidPriorCfg_Rsp, 1129, 1130, 8,
       "mt.TVidPriorParam", "video_format: emVH263 video_res: emMtQCIF", "video_format: emVH263plus",
       RMTAV_GET(GetVidAssVidPriorCfg), RMTAV_CONV(Pb2Api_TVidPriorParam), {}, {}, {}, {}},
      {"PlayAniSoundInIdle", Ev_MT_BLL_SetPlayAniSoundInIdleCfg_Ntf, Ev_MT_BLL_GetPlayAniSoundInIdleCfg_Rsp, 1328, 1329,
       4, "mt.TBOOL32", "value: true", "value: false", RMTAV_GET(GetPlayAniSoundInIdleCfg), nullptr, z, one, z, z},
      {"CodecVideoSrc", Ev_MT_BLL_SetCodecVideoSrcCfg_Ntf, Ev_MT_BLL_GetCodecVideoSrcCfg_Rsp, 1330, 1331, 8,
       "mt.TMTCodecVidSrcInfo", "codec_cp_index: em2nd vid_port: emVidPortVgaIn", "vid_port: emVidPortCIn",
       RMTAV_GET(GetCodecVideoSrcCfg), RMTAV_CONV(Pb2Api_TMTCodecVidSrcInfo), {}, {}, {}, {}},
      // ---- conference state and conference options
      {"MCInfo", Ev_MT_BLL_SetMCInfoRt_Ntf, Ev_MT_BLL_GetMCInfoRt_Rsp, 1205, 1206, 16, "mt.TInnerMCRunInfo",
       "mc_is_exist: true mc_mem_maxnum: 8 p2p_ep_handle: 77", "mc_is_active: true", RMTAV_GET(GetMCInfoRt),
       RMTAV_CONV(Pb2Api_TInnerMCRunInfo), {}, {}, {}, {}},
      {"CallInfo", Ev_MT_BLL_SetCallInfoRt_Ntf, Ev_MT_BLL_GetCallInfoRt_Rsp, 1131, 1132, 1648, "mt.TMtCallLinkSate",
       "call_state: emCallOuting is_caller: true call_rate: 1024 peer_productid: \"TS6610\"", "call_rate: 2048",
       RMTAV_GET(GetCallInfoRt), RMTAV_CONV(Pb2Api_TMtCallLinkSate), {}, {}, {}, {}},
      {"ChanInfo", Ev_MT_BLL_SetChanInfoRt_Ntf, Ev_MT_BLL_GetChanInfoRt_Rsp, 1207, 1208, 2404, "mt.TMutiChanDsInfo",
       "chan_info { chan_type: emChanRecvAudio }", "chan_info { chan_type: emChanSendVideo } chan_info { chan_type: emChanRecvVideo }",
       RMTAV_GET(GetChanInfoRt), RMTAV_CONV(Pb2Api_TMutiChanDsInfo), {}, {}, {}, {}},
      {"IsSatelliteMT", Ev_MT_BLL_SetIsSatelliteMTRt_Ntf, Ev_MT_BLL_GetIsSatelliteMTRt_Rsp, 1332, 1333, 8,
       "mt.TMTSatelliteFlag", "is_sate: true", "p2p_enable: true", RMTAV_GET(GetIsSatelliteMTRt),
       RMTAV_CONV(Pb2Api_TMTSatelliteFlag), {}, {}, {}, {}},
      {"ChrmanPollSchemes", Ev_MT_BLL_SetChrmanPollSchemesCfg_Ntf, Ev_MT_BLL_GetChrmanPollSchemesCfg_Rsp, 1334, 1335,
       7944, "mt.TMTChrmanPollSchemeList", "scheme_list { name: \"morning\" } scheme_list { name: \"board\" }",
       "scheme_list { name: \"all\" }", RMTAV_GET(GetChrmanPollSchemesCfg), RMTAV_CONV(Pb2Api_TMTChrmanPollSchemeList),
       {}, {}, {}, {}},
      {"ChrmanOperate", Ev_MT_BLL_SetChrmanOperateCfg_Ntf, Ev_MT_BLL_GetChrmanOperateCfg_Rsp, 1133, 1134, 4,
       "mt.TBOOL32", "value: true", "value: false", RMTAV_GET(GetChrmanOperateCfg), nullptr, z, one, z, z},
      {"ShowConfState", Ev_MT_BLL_SetShowConfStateCfg_Ntf, Ev_MT_BLL_GetShowConfStateCfg_Rsp, 1135, 1136, 4,
       "mt.TBOOL32", "value: true", "value: false", RMTAV_GET(GetShowConfStateCfg), nullptr, z, one, z, z},
      {"ShowConfTime", Ev_MT_BLL_SetShowConfTimeCfg_Ntf, Ev_MT_BLL_GetShowConfTimeCfg_Rsp, 1336, 1337, 4, "mt.TBOOL32",
       "value: true", "value: true", RMTAV_GET(GetShowConfTimeCfg), nullptr, z, one, one, z},
      {"ShowSystimeTime", Ev_MT_BLL_SetShowSystimeTimeCfg_Ntf, Ev_MT_BLL_GetShowSystimeTimeCfg_Rsp, 1338, 1339, 4,
       "mt.TBOOL32", "value: true", "value: false", RMTAV_GET(GetShowSystimeTimeCfg), nullptr, z, one, z, z},
      {"ShowShortMsgInConf", Ev_MT_BLL_SetShowShortMsgInConfCfg_Ntf, Ev_MT_BLL_GetShowShortMsgInConfCfg_Rsp, 1340, 1341,
       4, "mt.TBOOL32", "value: true", "value: false", RMTAV_GET(GetShowShortMsgInConfCfg), nullptr, z, one, z, z},
      {"ShowAppTips", Ev_MT_BLL_SetShowAppTipsCfg_Ntf, Ev_MT_BLL_GetShowAppTipsCfg_Rsp, 1342, 1343, 4, "mt.TBOOL32",
       "value: true", "value: false", RMTAV_GET(GetShowAppTipsCfg), nullptr, z, one, z, z},
      {"StaticPic", Ev_MT_BLL_SetStaticPicCfg_Ntf, Ev_MT_BLL_GetStaticPicCfg_Rsp, 1137, 1138, 4, "mt.TStaticPicCfg",
       "enable_send: true pic_path: \"/usr/share/pic/idle.jpg\"", "enable_send: false pic_path: \"/tmp/b.jpg\"",
       RMTAV_GET(GetStaticPicCfg), nullptr, z, one, z, z},
      {"Telephone", Ev_MT_BLL_SetTelephoneCfg_Ntf, Ev_MT_BLL_GetTelephoneCfg_Rsp, 1139, 1140, 4, "mt.TBOOL32",
       "value: true", "value: false", RMTAV_GET(GetTelephoneCfg), nullptr, z, one, z, z},
      {"AutoCall", Ev_MT_BLL_SetAutoCallCfg_Ntf, Ev_MT_BLL_GetAutoCallCfg_Rsp, 1141, 1142, 140, "mt.TMTAutoCall",
       "enable: true called_ter_name: \"room 301\" callrate: 1024", "callrate: 512", RMTAV_GET(GetAutoCallCfg),
       RMTAV_CONV(Pb2Api_TMTAutoCall), {}, {}, {}, {}},
      {"FECC", Ev_MT_BLL_SetFECCCfg_Ntf, Ev_MT_BLL_GetFECCCfg_Rsp, 1344, 1345, 4, "mt.TBOOL32", "value: true",
       "value: false", RMTAV_GET(GetFECCCfg), nullptr, z, one, z, z},
      {"AutoLogin", Ev_MT_BLL_SetAutoLoginCfg_Ntf, Ev_MT_BLL_GetAutoLoginCfg_Rsp, 1143, 1144, 4, "mt.TBOOL32",
       "value: true", "value: false", RMTAV_GET(GetAutoLoginCfg), nullptr, z, one, z, z},
      {"AsymmetricNet", Ev_MT_BLL_SetAsymmetricNetCfg_Ntf, Ev_MT_BLL_GetAsymmetricNetCfg_Rsp, 1145, 1146, 12,
       "mt.TMtAsymmetricNetInfo", "is_enable: true up_link_rate: 512 down_link_rate: 1024", "up_link_rate: 256",
       RMTAV_GET(GetAsymmetricNetCfg), RMTAV_CONV(Pb2Api_TMtAsymmetricNetInfo), {}, {}, {}, {}},
      {"UseCallFW", Ev_MT_BLL_SetUseCallFWCfg_Ntf, Ev_MT_BLL_GetUseCallFWCfg_Rsp, 1147, 1148, 4, "mt.TBOOL32",
       "value: true", "value: false", RMTAV_GET(GetUseCallFWCfg), nullptr, z, one, z, z},
      {"BandWidthTest", Ev_MT_BLL_SetBandWidthTestCfg_Ntf, Ev_MT_BLL_GetBandWidthTestCfg_Rsp, 1149, 1150, 4,
       "mt.TBOOL32", "value: true", "value: false", RMTAV_GET(GetBandWidthTestCfg), nullptr, z, one, z, z},
      {"MCResendParam", Ev_MT_BLL_SetMCResendParamCfg_Ntf, Ev_MT_BLL_GetMCResendParamCfg_Rsp, 1151, 1152, 16,
       "mt.TMTMcRSParam", "first_time_span: 60 second_time_span: 100 third_time_span: 3 reject_time_span: 4",
       "reject_time_span: 9", RMTAV_GET(GetMCResendParamCfg), RMTAV_CONV(Pb2Api_TMTMcRSParam), {}, {}, {}, {}},
      {"DualStramSrcAdj", Ev_MT_BLL_SetDualStramSrcAdjCfg_Ntf, Ev_MT_BLL_GetDualStramSrcAdjCfg_Rsp, 1155, 1156, 4,
       "mt.TBOOL32", "value: true", "value: false", RMTAV_GET(GetDualStramSrcAdjCfg), nullptr, z, one, z, z},
      {"CallProtocol", Ev_MT_BLL_SetCallProtocolCfg_Ntf, Ev_MT_BLL_GetCallProtocolCfg_Rsp, 1157, 1158, 4,
       "mt.TMTCallerProtocol", "protocol: emsip", "protocol: emtip", RMTAV_GET(GetCallProtocolCfg), nullptr, one,
       RmtAvU32(2), RmtAvU32(4), z},
      {"EncryptType", Ev_MT_BLL_SetEncryptTypeCfg_Ntf, Ev_MT_BLL_GetEncryptTypeCfg_Rsp, 1159, 1160, 4,
       "mt.TMTEncryptType", "type: emAES", "type: emSM4", RMTAV_GET(GetEncryptTypeCfg), nullptr, z, RmtAvU32(2),
       RmtAvU32(4), z},
      // ---- call, media and network settings
      {"KeepAliveItrvl", Ev_MT_BLL_SetKeepAliveItrvlCfg_Ntf, Ev_MT_BLL_GetKeepAliveItrvlCfg_Rsp, 1161, 1162, 4,
       "mt.TU32", "value: 45", "value: 60", RMTAV_GET(GetKeepAliveItrvlCfg), nullptr, RmtAvU32(3000), RmtAvU32(45),
       RmtAvU32(60), z},
      {"SipKeepAliveItrvl", Ev_MT_BLL_SetSipKeepAliveItrvlCfg_Ntf, Ev_MT_BLL_GetSipKeepAliveItrvlCfg_Rsp, 1163, 1164, 4,
       "mt.TU32", "value: 45", "value: 30", RMTAV_GET(GetSipKeepAliveIntervalCfg), nullptr, RmtAvU32(3000),
       RmtAvU32(45), RmtAvU32(30), z},
      {"FEC", Ev_MT_BLL_SetFECCfg_Ntf, Ev_MT_BLL_GetFECCfg_Rsp, 1165, 1166, 20, "mt.TMTFecInfo",
       "is_enable: true fec_type: 2 pack_len: 1400 data_pack_num: 10 crc_pack_num: 2", "is_intra_frame: true",
       RMTAV_GET(GetFECCfg), RMTAV_CONV(Pb2Api_TMTFecInfo), {}, {}, {}, {}},
      {"CallRateLv", Ev_MT_BLL_SetCallRateLvCfg_Ntf, Ev_MT_BLL_GetCallRateLvCfg_Rsp, 1167, 1168, 4, "mt.TU32",
       "value: 512", "value: 1024", RMTAV_GET(GetCallRateLvCfg), nullptr, z, RmtAvU32(512), RmtAvU32(1024), z},
      {"VidBitRation", Ev_MT_BLL_SetVidBitRationCfg_Ntf, Ev_MT_BLL_GetVidBitRationCfg_Rsp, 1169, 1170, 76,
       "mt.TVidBitRationCfg", "ration_strategy: EmUserDefined main_ration: 60 main_ration: 40 ass_ration: 30",
       "main_ration: 100", RMTAV_GET(GetVidBitRationCfg), RMTAV_CONV(Pb2Api_TVidBitRationCfg), {}, {}, {}, {}},
      {"Port", Ev_MT_BLL_SetPortCfg_Ntf, Ev_MT_BLL_GetPortCfg_Rsp, 1053, 1054, 8, "mt.TMTPortCfg",
       "is_used: true tcp_base_port: 60000 udp_base_port: 70000", "tcp_base_port: 5000 udp_base_port: 6000",
       RMTAV_GET(GetPortCfg), nullptr, RmtAvPorts(0, 0, 0), RmtAvPorts(1, 60000, 4464), RmtAvPorts(0, 5000, 6000),
       RmtAvPorts(0, 0, 0)},
      {"ConfUsedPorts", Ev_MT_BLL_SetConfUsedPortsRt_Ntf, Ev_MT_BLL_GetConfUsedPortsRt_Rsp, 1215, 1216, 2168,
       "mt.TMTUsedPortList", "type: emConfChanPort list { port: 5000 name: \"audio\" } list { port: 5002 name: \"video\" }",
       "list { port: 5004 name: \"dual\" }", RMTAV_GET(GetConfUsedPortsRt), RMTAV_CONV(Pb2Api_TMTUsedPortList), {}, {},
       {}, {}},
      {"McUsedPorts", Ev_MT_BLL_SetMcUsedPortsRt_Ntf, Ev_MT_BLL_GetMcUsedPortsRt_Rsp, 1217, 1218, 2168,
       "mt.TMTUsedPortList", "type: emMcPort list { port: 6000 name: \"mc\" }", "list { port: 6002 }",
       RMTAV_GET(GetMcUsedPortsRt), RMTAV_CONV(Pb2Api_TMTUsedPortList), {}, {}, {}, {}},
      {"VodUsedPorts", Ev_MT_BLL_SetVodUsedPortsRt_Ntf, Ev_MT_BLL_GetVodUsedPortsRt_Rsp, 1219, 1220, 2168,
       "mt.TMTUsedPortList", "type: emVodPort list { port: 7000 name: \"vod\" }", "list { name: \"vod2\" }",
       RMTAV_GET(GetVodUsedPortsRt), RMTAV_CONV(Pb2Api_TMTUsedPortList), {}, {}, {}, {}},
      {"ImUsedPorts", Ev_MT_BLL_SetImUsedPortsRt_Ntf, Ev_MT_BLL_GetImUsedPortsRt_Rsp, 1221, 1222, 2168,
       "mt.TMTUsedPortList", "type: emImPort list { port: 5222 name: \"xmpp\" }", "type: emImPort",
       RMTAV_GET(GetImUsedPortsRt), RMTAV_CONV(Pb2Api_TMTUsedPortList), {}, {}, {}, {}},
      {"AnswerMode", Ev_MT_BLL_SetAnswerModeCfg_Ntf, Ev_MT_BLL_GetAnswerModeCfg_Rsp, 1177, 1178, 4, "mt.TU32",
       "value: 2", "value: 1", RMTAV_GET(GetAnswerModeCfg), nullptr, z, RmtAvU32(2), RmtAvU32(1), z},
      {"CallBitrate", Ev_MT_BLL_SetCallBitrateCfg_Ntf, Ev_MT_BLL_GetCallBitrateCfg_Rsp, 1180, 1181, 68, "mt.TMultiU32",
       "values: 64 values: 128 values: 256", "values: 1024", RMTAV_GET(GetCallBitrateCfg), RMTAV_CONV(Pb2Api_TMultiU32),
       {}, {}, {}, {}},
      {"AutoSendSharedContent", Ev_MT_BLL_SetAutoSendSharedContentCfg_Ntf,
       Ev_MT_BLL_GetAutoSendSharedContentCfg_Rsp, 1182, 1183, 4, "mt.TBOOL32", "value: true", "value: false",
       RMTAV_GET(GetAutoSendSharedContentCfg), nullptr, z, one, z, z},
      {"IsH323StackStand", Ev_MT_BLL_SetIsH323StackStandRt_Ntf, Ev_MT_BLL_GetIsH323StackStandRt_Rsp, 1354, 1355, 4,
       "mt.TBOOL32", "value: true", "value: false", RMTAV_GET(GetIsH323StackStandRt), nullptr, z, one, z, z},
      {"H323CallingPort", Ev_MT_BLL_SetH323CallingPortRt_Ntf, Ev_MT_BLL_GetH323CallingPortRt_Rsp, 1240, 1241, 2,
       "mt.TU16", "value: 1719", "value: 1720", RMTAV_GET(GetH323CallingPortRt), nullptr, RmtAvU16(0), RmtAvU16(1719),
       RmtAvU16(1720), RmtAvU16(0)},
      {"H264Svc", Ev_MT_BLL_SetH264SvcCfg_Ntf, Ev_MT_BLL_GetH264SvcCfg_Rsp, 1348, 1349, 4, "mt.TBOOL32", "value: true",
       "value: false", RMTAV_GET(GetH264SvcCfg), nullptr, z, one, z, z},
      {"LoadAdaptiveVideo", Ev_MT_BLL_SetLoadAdaptiveVideoCfg_Ntf, Ev_MT_BLL_GetLoadAdaptiveVideoCfg_Rsp, 1350, 1351, 4,
       "mt.TBOOL32", "value: true", "value: false", RMTAV_GET(GetLoadAdaptiveVideoCfg), nullptr, z, one, z, z},
      {"InnerMcAssVidCfg", Ev_MT_BLL_SetInnerMcAssVidCfgCfg_Ntf, Ev_MT_BLL_GetInnerMcAssVidCfgCfg_Rsp, 1352, 1353, 12,
       "mt.TMTInnerMcAssVidCfg", "ass_video_format: emVH264 ass_video_res: emMtCIF ass_video_framerate: 30",
       "ass_video_framerate: 15", RMTAV_GET(GetInnerMcAssVidCfgCfg), RMTAV_CONV(Pb2Api_InnerMcAssVidCfgCfg), {}, {}, {},
       {}},
      {"SmoothSend", Ev_MT_BLL_SetSmoothSendCfg_Ntf, Ev_MT_BLL_GetSmoothSendCfg_Rsp, 1186, 1187, 4, "mt.TU32",
       "value: 1", "value: 0", RMTAV_GET(GetSmoothSendCfg), nullptr, z, one, z, z},
  };
}

#undef RMTAV_CONV
#undef RMTAV_GET

// Adds whole-table comparisons to the share fixture. The tests expect start values such as 16 and
// 3000, so they depend on the share being in its initial state when each test begins.
class RmtAvTest : public RmtShareTest {
 protected:
  // Delivers one message and returns HandleMsg's result; the events of
  // earlier messages are dropped first.
  uint32_t Deliver(std::string_view name, std::initializer_list<const google::protobuf::Message*> bodies = {}) {
    // Lets a caller assert that exactly one event was posted and read it at index 0, whatever the
    // test delivered earlier.
    ClearEvents();
    // The bodies are passed as pointers, so the records have to stay alive until this call
    // returns. Their order counts for the audio-out volume, which takes two of them.
    return Feed(name, bodies);
  }
  // The rows whose getter does not return the expected item ("" when all do).
  std::string Differing(const std::vector<RmtAvRow>& rows, const std::vector<RmtAvBytes>& want) {
    std::string out;
    // The two vectors run in parallel: want must have an entry for each row, because it is indexed
    // without a check.
    for (size_t i = 0; i < rows.size(); ++i) {
      // Unequal lengths count as a difference too. The names are joined, as in "Sip, MC", so one
      // failure shows all the items that a message disturbed.
      if (rows[i].get(*share()) != want[i]) out += std::string(out.empty() ? "" : ", ") + rows[i].subject;
    }
    return out;
  }
  // Takes a snapshot by copying the bytes, so messages delivered later can't change what it holds.
  std::vector<RmtAvBytes> Items(const std::vector<RmtAvRow>& rows) {
    std::vector<RmtAvBytes> out;
    for (const RmtAvRow& r : rows) out.push_back(r.get(*share()));
    return out;
  }
};

// Every handler: the start value, then the notification, the response and an
// empty record each update the one item and post their own event with the
// item's bytes; every other item keeps its value.
TEST_F(RmtAvTest, EachNamePostsItsEventWithTheItemAndTouchesNoOtherItem) {
  const std::vector<RmtAvRow> rows = RmtAvRows();
  // The table is written by hand, so the count guards against a row that is dropped or doubled by
  // accident.
  ASSERT_EQ(rows.size(), 63u);  // 64 handlers; the audio-out volume group has its own tests
  std::vector<RmtAvBytes> want;
  for (const RmtAvRow& r : rows) {
    // Items with a converter are expected to begin as all zero bytes; the others begin with the
    // value typed in their row.
    want.push_back(r.apply ? RmtAvBytes(r.len, 0) : r.start);
    // Catches a row whose typed bytes do not fit its len, so that a slip in the table is not
    // mistaken for a wrong item in the share.
    ASSERT_EQ(want.back().size(), r.len) << r.subject;
  }
  // Checked before any message is sent. Otherwise a wrong start value would first appear after
  // some delivery and be blamed on that handler.
  EXPECT_EQ(Differing(rows, want), "") << "start values";

  // Nothing is reset between rows. The share and want both carry over what earlier rows left
  // behind, so each row also runs against the items already changed before it.
  for (size_t i = 0; i < rows.size(); ++i) {
    const RmtAvRow& r = rows[i];
    struct Step {
      std::string_view name;
      uint32_t event;
      const char* text;
      // Refers to the row's own vector, which is valid because rows outlives the step. For a row
      // with a converter that vector is empty and is not read.
      const RmtAvBytes& typed;
    };
    // AudVolIn as an example: it starts at 16, the notification stores 40 and posts 1115, the
    // response stores 8 and posts 1116, and the empty record stores 0 and posts 1115 again.
    for (const Step& s : {Step{r.ntf, r.ntfEvent, r.first, r.want1}, Step{r.rsp, r.rspEvent, r.second, r.want2},
                          Step{r.ntf, r.ntfEvent, "", r.wantEmpty}}) {
      // Loops over many rows share the same assertion lines, so the trace is what tells which name
      // and which record text failed.
      SCOPED_TRACE(std::string(r.subject) + " " + std::string(s.name) + " {" + s.text + "}");
      std::unique_ptr<google::protobuf::Message> body = RmtAvRecord(r.record, s.text);
      ASSERT_NE(body, nullptr);
      if (r.apply) {
        // The expected value advances from the previous expected value, not from what the share
        // returns, so a wrongly stored item can't slip into the expectation. This happens before
        // delivery and does not depend on its outcome.
        r.apply(*body, want[i]);
      } else {
        want[i] = s.typed;
      }
      (void)Deliver(s.name, {body.get()});
      // Has to stop the test on failure, because the next line indexes the first event. It also
      // rules out a handler that posts twice.
      ASSERT_EQ(events().size(), 1u);
      const RmtEvent& e = events()[0];
      EXPECT_EQ(e.event, s.event);
      EXPECT_EQ(e.len1, r.len);
      EXPECT_EQ(e.p1, want[i]);
      // Single-item events leave the second parameter empty. The audio-out volume event, which
      // fills it, is tested separately.
      EXPECT_EQ(e.len2, 0u);
      EXPECT_TRUE(e.p2.empty());
      // Reads all 63 items after each of the 189 steps, so a handler that writes into a
      // neighbouring item is caught at the very step that did it.
      EXPECT_EQ(Differing(rows, want), "");
    }
  }
}

// No body, a body of another record type, and any message after Exit():
// nothing changes, nothing is posted, the result is 0.
TEST_F(RmtAvTest, MissingOrForeignBodyAndExitChangeNothing) {
  const std::vector<RmtAvRow> rows = RmtAvRows();
  // Taken from the share itself, since this test is about nothing changing and not about which
  // values the items start with.
  const std::vector<RmtAvBytes> before = Items(rows);
  // No row has mt.TString as its record type, so this one body is foreign to each name in the
  // table.
  const mt::TString foreign = mtpbtest::Str("not a setting");
  for (const RmtAvRow& r : rows) {
    // The notification and the response are both tried, each first without a body and then with
    // the foreign one.
    for (std::string_view name : {r.ntf, r.rsp}) {
      SCOPED_TRACE(std::string(r.subject) + " " + std::string(name));
      EXPECT_EQ(Deliver(name), 0u);
      EXPECT_TRUE(events().empty());
      EXPECT_EQ(Deliver(name, {&foreign}), 0u);
      EXPECT_TRUE(events().empty());
    }
  }
  // One comparison after the loop is enough: none of the messages may change an item, so any
  // difference is a failure whichever message caused it.
  EXPECT_EQ(Differing(rows, before), "");

  // From here on the bodies are valid ones that would have been stored before. The getters can
  // still be called after Exit() and go on returning the old values.
  share()->Exit();
  for (const RmtAvRow& r : rows) {
    SCOPED_TRACE(r.subject);
    // Uses the first text because in the typed rows it leads to a value other than the start
    // value. A message that was still handled would therefore show in the final comparison.
    std::unique_ptr<google::protobuf::Message> body = RmtAvRecord(r.record, r.first);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(Deliver(r.ntf, {body.get()}), 0u);
    EXPECT_TRUE(events().empty());
  }
  EXPECT_EQ(Differing(rows, before), "");
}

// ---- the audio-out volume group

struct RmtAvVolumeCase {
  const char* what;
  std::string_view name;
  // Sent as two bodies, the TU32 volume first and the TBOOL32 flag second. The flag, not the
  // message name, decides which volume is stored.
  uint32_t volume;
  bool soft;
  // Follows from the message name alone: both notification names post 1117 and the response posts
  // 1118, whichever volume was changed.
  uint32_t event;
  uint32_t speaker, software;  // the getter's answers afterwards (flag 0, flag 1)
};

TEST_F(RmtAvTest, VolumeFlagPicksTheItemAndBothArePosted) {
  // The two volumes start differently, 16 for the speaker and 0 for the software volume, so a
  // getter that mixed them up would already fail here.
  EXPECT_EQ(share()->GetAudOutVolCfg(0), 16u);
  EXPECT_EQ(share()->GetAudOutVolCfg(1), 0u);
  // The order matters, as each case expects what the earlier ones left. Speaker and software go
  // 16/30, 55/30, 70/30, 70/12 and 70/9. The last case sends the speaker's name with the soft flag
  // set and changes only the software volume.
  const RmtAvVolumeCase cases[] = {
      {"software volume", ev::Ev_MT_BLL_SetAudVolOutSoftCfg_Ntf, 30, true, 1117, 16, 30},
      {"response, speaker", ev::Ev_MT_BLL_GetAudVolOutCfg_Rsp, 55, false, 1118, 55, 30},
      {"speaker notification", ev::Ev_MT_BLL_SetAudVolOutCfg_Ntf, 70, false, 1117, 70, 30},
      {"response, software", ev::Ev_MT_BLL_GetAudVolOutCfg_Rsp, 12, true, 1118, 70, 12},
      {"speaker name, soft flag", ev::Ev_MT_BLL_SetAudVolOutCfg_Ntf, 9, true, 1117, 70, 9},
  };
  for (const RmtAvVolumeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const mt::TU32 volume = mtpbtest::U32(c.volume);
    const mt::TBOOL32 soft = mtpbtest::Bool(c.soft);
    (void)Deliver(c.name, {&volume, &soft});
    ASSERT_EQ(events().size(), 1u);
    const RmtEvent& e = events()[0];
    EXPECT_EQ(e.event, c.event);
    EXPECT_EQ(e.len1, 4u);
    EXPECT_EQ(e.len2, 4u);
    // The event carries the new volume first and the flag second, four bytes each, so an observer
    // can tell which of the two volumes it was given.
    EXPECT_EQ(e.p1, RmtAvU32(c.volume));
    EXPECT_EQ(e.p2, RmtAvU32(c.soft ? 1 : 0));
    // Both volumes are read after each case, which shows that the one not picked by the flag kept
    // its value.
    EXPECT_EQ(share()->GetAudOutVolCfg(0), c.speaker);
    EXPECT_EQ(share()->GetAudOutVolCfg(1), c.software);
    EXPECT_EQ(share()->GetAudOutVolCfg(7), c.software) << "any non-zero flag asks for the software volume";
  }
}

TEST_F(RmtAvTest, VolumeNeedsBothBodiesOfTheirTypes) {
  const mt::TU32 volume = mtpbtest::U32(30);
  const mt::TBOOL32 soft = mtpbtest::Bool(true);
  // Holds plain pointers to the records above, which have to outlive the cases.
  struct Case {
    const char* what;
    std::vector<const google::protobuf::Message*> bodies;
  };
  // The bodies are matched by position as well as by type: the right two records in the wrong
  // order are refused just like a missing one.
  const Case cases[] = {
      {"no body", {}},
      {"only the volume", {&volume}},
      {"flag first", {&soft, &volume}},
      {"volume twice", {&volume, &volume}},
      {"flag twice", {&soft, &soft}},
  };
  // Opened before the loop, so that it covers all five cases and one search afterwards is enough
  // to show that none of them got as far as the update's log line.
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/rmtav_volume.log", {{"MDL_MTAPI_BS", "mtapi"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearEvents();
    // Built by hand because Deliver takes an initializer_list, and a vector of bodies can't be
    // converted to one.
    CMtMsg msg;
    msg.SetMsgId(ev::Ev_MT_BLL_SetAudVolOutSoftCfg_Ntf);
    for (const google::protobuf::Message* b : c.bodies) msg.AddBody(*b);
    EXPECT_EQ(share()->HandleMsg(&msg, 0, 0), 0u);
    EXPECT_TRUE(events().empty());
    // A lone volume of 30 must not be stored under an assumed flag either, so both volumes have to
    // keep their start values.
    EXPECT_EQ(share()->GetAudOutVolCfg(0), 16u);
    EXPECT_EQ(share()->GetAudOutVolCfg(1), 0u);
  }
  log.Stop();
  // The handler logs its name together with the new volume once the bodies are accepted, so the
  // name's absence shows that it gave up before that step.
  EXPECT_EQ(log.Text().find("OnAudVolOutCfg_Ntf"), std::string::npos) << log.Text();
  EXPECT_EQ(log.Errors(), "");
}

TEST_F(RmtAvTest, VolumeUpdateIsLoggedBeforeItIsPosted) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/rmtav_volume_log.log", {{"MDL_MTAPI_BS", "mtapi"}});
  // Filled from inside the observer, at the moment the event arrives. That is what makes the order
  // of logging and posting visible; the finished log alone could not show it.
  std::string seenInObserver;
  // The lambda captures by reference, so the log and the string both have to live until the
  // delivery below is over.
  OnEvent([&](const RmtEvent&) { seenInObserver = log.Text(); });
  const mt::TU32 volume = mtpbtest::U32(30);
  const mt::TBOOL32 soft = mtpbtest::Bool(true);
  (void)Deliver(ev::Ev_MT_BLL_SetAudVolOutSoftCfg_Ntf, {&volume, &soft});
  log.Stop();
  // Had the event been posted first, the line would be missing from this snapshot though present
  // in the full log, which is printed on failure for comparison.
  EXPECT_NE(seenInObserver.find("[CMtRmtDataShare::OnAudVolOutCfg_Ntf] volume=30, bSoft=1"), std::string::npos)
      << log.Text();
  EXPECT_EQ(log.Errors(), "");
}

// ---- the SIP keep-alive interval's log lines

TEST_F(RmtAvTest, SipKeepAliveIsLoggedWhenStoredAndWhenRead) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/rmtav_sip.log", {{"MDL_MTAPI_BS", "mtapi"}});
  // Starts with the handler's name, so the lines that the getter writes for the same member can't
  // match it.
  const std::string stored = "[CMtRmtDataShare::OnSipKeepAliveItrvlCfg_Ntf] m_dwSipKeepAliveItv = 45\n";
  // This read is also a step of the test: the getter logs what it returns, and the line with 3000
  // is looked for at the end.
  EXPECT_EQ(share()->GetSipKeepAliveIntervalCfg(), 3000u);
  std::string seenInObserver;
  // Copies the log as it stands when the event arrives, to show that the stored value was logged
  // by then.
  OnEvent([&](const RmtEvent&) { seenInObserver = log.Text(); });
  const mt::TU32 interval = mtpbtest::U32(45);
  (void)Deliver(ev::Ev_MT_BLL_SetSipKeepAliveItrvlCfg_Ntf, {&interval});
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].event, 1163u);
  // The second logged read, which accounts for the getter line with 45.
  EXPECT_EQ(share()->GetSipKeepAliveIntervalCfg(), 45u);
  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(seenInObserver.find(stored), std::string::npos) << "logged before the post\n" << text;
  size_t lines = 0;
  // Counts the matches by resuming one character after each hit. The result must be exactly 1: a
  // single delivery may not log the stored value twice.
  for (size_t at = text.find(stored); at != std::string::npos; at = text.find(stored, at + 1)) ++lines;
  EXPECT_EQ(lines, 1u) << text;
  // The space after the line break is part of the text the getter writes, unlike the handler's
  // line, so it has to stay in these strings.
  for (const char* read : {"[CMtRmtDataShare::GetSipKeepAliveIntervalCfg] m_dwSipKeepAliveItv = 3000\n ",
                           "[CMtRmtDataShare::GetSipKeepAliveIntervalCfg] m_dwSipKeepAliveItv = 45\n "}) {
    EXPECT_NE(text.find(read), std::string::npos) << read << "\n" << text;
  }
  EXPECT_EQ(log.Errors(), "");
}

// A handler reached under a name that is none of its own (called directly:
// the map routes no such name) stores the item, posts nothing and gives 1;
// the SIP keep-alive handler logs all the same.
TEST_F(RmtAvTest, HandWrittenHandlersUnderAForeignNameStoreWithoutEvent) {
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "/rmtav_foreign.log", {{"MDL_MTAPI_BS", "mtapi"}});
  // The values differ from each other and from the start values, so each check at the end can only
  // be met by its own handler having stored its item.
  const mt::TU32 volume = mtpbtest::U32(21);
  const mt::TBOOL32 soft = mtpbtest::Bool(true);
  const mt::TU32 interval = mtpbtest::U32(77);
  const mt::TU16 port = mtpbtest::U16(1731);
  using Handler = uint32_t (CMtRmtDataShare::*)(CMtMsg*, uint32_t, uint32_t);
  // Pairs a member function pointer with the bodies its handler expects, so that the routing by
  // message name in HandleMsg is left out.
  struct Case {
    const char* what;
    Handler handler;
    std::vector<const google::protobuf::Message*> bodies;
  };
  const Case cases[] = {
      {"volume", &CMtRmtDataShare::OnAudVolOutCfg_Ntf, {&volume, &soft}},
      {"sip keep-alive", &CMtRmtDataShare::OnSipKeepAliveItrvlCfg_Ntf, {&interval}},
      {"h323 calling port", &CMtRmtDataShare::OnH323CallingPortRt_Ntf, {&port}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearEvents();
    CMtMsg msg;
    // The name of a different setting. The handlers choose the event by comparing names, so with
    // this one there is no event to choose.
    msg.SetMsgId(ev::Ev_MT_BLL_SetMTUCfg_Ntf);
    for (const google::protobuf::Message* b : c.bodies) msg.AddBody(*b);
    // The inner parentheses are required, because a call binds tighter than ->*. The result 1
    // tells this case from the 0 that a missing or foreign body gives.
    EXPECT_EQ((share()->*c.handler)(&msg, 0, 0), 1u);
    EXPECT_TRUE(events().empty());
  }
  // The flag was set, so 21 went to the software volume and the speaker volume keeps its 16.
  EXPECT_EQ(share()->GetAudOutVolCfg(1), 21u);
  EXPECT_EQ(share()->GetAudOutVolCfg(0), 16u);
  EXPECT_EQ(share()->GetSipKeepAliveIntervalCfg(), 77u);
  EXPECT_EQ(share()->GetH323CallingPortRt(), 1731);
  log.Stop();
  // Logging happens on storing and does not depend on whether an event follows.
  EXPECT_NE(log.Text().find("[CMtRmtDataShare::OnSipKeepAliveItrvlCfg_Ntf] m_dwSipKeepAliveItv = 77\n"),
            std::string::npos)
      << log.Text();
  EXPECT_EQ(log.Errors(), "");
}

// ---- edge cases of single items

TEST_F(RmtAvTest, H323CallingPortKeepsTheLow16BitsAndPostsTwoBytes) {
  struct Case {
    const char* what;
    std::string_view name;
    // Owned by the case, which makes Case movable but not copyable. A plain array can be built
    // from such elements, while a vector filled from a braced list would have to copy them.
    std::unique_ptr<google::protobuf::Message> body;
    uint32_t event;
    uint16_t port;
  };
  // Values above 65535 lose their upper bits: 70000 - 65536 = 4464, and 74565 is 0x12345, which
  // leaves 0x2345. The last case also shows that a TU32 body is accepted in place of a TU16.
  Case cases[] = {
      {"response", ev::Ev_MT_BLL_GetH323CallingPortRt_Rsp, RmtAvRecord("mt.TU16", "value: 1720"), 1241, 1720},
      {"wide value", ev::Ev_MT_BLL_SetH323CallingPortRt_Ntf, RmtAvRecord("mt.TU16", "value: 70000"), 1240, 4464},
      {"notification as TU32", ev::Ev_MT_BLL_SetH323CallingPortRt_Ntf, RmtAvRecord("mt.TU32", "value: 74565"), 1240,
       0x2345},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // RmtAvRecord returns null when it can't build the record, and the pointer is dereferenced in
    // the delivery that follows.
    ASSERT_NE(c.body, nullptr);
    (void)Deliver(c.name, {c.body.get()});
    ASSERT_EQ(events().size(), 1u);
    EXPECT_EQ(events()[0].event, c.event);
    // The event has the width of the stored port, two bytes, although the record's value can hold
    // more.
    EXPECT_EQ(events()[0].len1, 2u);
    EXPECT_EQ(events()[0].p1, RmtAvU16(c.port));
    EXPECT_EQ(share()->GetH323CallingPortRt(), c.port);
  }
  // Accepting TU32 does not mean that any single-value record will do: a boolean is refused with
  // result 0 and without an event.
  const mt::TBOOL32 foreign = mtpbtest::Bool(true);
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_SetH323CallingPortRt_Ntf, {&foreign}), 0u);
  EXPECT_TRUE(events().empty());
  // Still the port from the last case of the loop, so the refused message has not even reset it to
  // 0.
  EXPECT_EQ(share()->GetH323CallingPortRt(), 0x2345);
}

TEST_F(RmtAvTest, PortSettingsCutTheBasePortsTo16Bits) {
  mt::TMTPortCfg ports;
  ports.set_is_used(true);
  // One port fits into 16 bits and the other does not, so the test shows both an unchanged value
  // and a cut one in the same item.
  ports.set_tcp_base_port(60000);
  ports.set_udp_base_port(70000);
  (void)Deliver(ev::Ev_MT_BLL_SetPortCfg_Ntf, {&ports});
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].event, 1053u);
  EXPECT_EQ(events()[0].len1, 8u);
  const TTcpUdpBasePortCfg_Api got = share()->GetPortCfg();
  EXPECT_EQ(got.bIsUsed, 1);
  EXPECT_EQ(got.wTcpBasePort, 60000);
  EXPECT_EQ(got.wUdpBasePort, 4464);
  // Ties the event to the stored item: the observer receives the port after the cut, 4464, and not
  // the 70000 that was sent.
  EXPECT_EQ(events()[0].p1, RmtAvBytesOf(got));
}

TEST_F(RmtAvTest, PollSchemesAreClippedToFiveAndLeaveTheCallLinkAlone) {
  // The call link is given a non-zero rate first, so that it holds something that could visibly be
  // overwritten or cleared by the poll schemes.
  mt::TMtCallLinkSate link;
  link.set_call_rate(1024);
  (void)Deliver(ev::Ev_MT_BLL_SetCallInfoRt_Ntf, {&link});
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].event, 1131u);
  EXPECT_EQ(events()[0].len1, 1648u);
  // Kept as bytes, so that a change in any part of the 1648-byte item is noticed and not just one
  // in the call rate.
  const RmtAvBytes linkBefore = RmtAvBytesOf(share()->GetCallInfoRt());

  mt::TMTChrmanPollSchemeList list;
  // Two more than the five that are stored. The names are numbered in order, which lets the checks
  // below tell which ones were kept.
  for (const char* name : {"s1", "s2", "s3", "s4", "s5", "s6", "s7"}) list.add_scheme_list()->set_name(name);
  (void)Deliver(ev::Ev_MT_BLL_SetChrmanPollSchemesCfg_Ntf, {&list});
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].event, 1334u);
  EXPECT_EQ(events()[0].len1, 7944u);
  const TMTChrmanPollSchemeList_Api got = share()->GetChrmanPollSchemesCfg();
  // The count is clipped along with the entries, so a reader that loops up to it stays within the
  // five stored ones: s1 to s5 remain, s6 and s7 are dropped.
  EXPECT_EQ(got.bySchemeListCount, 5);
  EXPECT_STREQ(got.atSchemeList[0].achName, "s1");
  EXPECT_STREQ(got.atSchemeList[4].achName, "s5");
  // Schemes beyond the fifth must not spill over into the call link, another item of the same
  // share.
  EXPECT_EQ(RmtAvBytesOf(share()->GetCallInfoRt()), linkBefore);
}

TEST_F(RmtAvTest, BooleanWithoutValueStoresZero) {
  // Switched on first, because 0 is also the start value: without this step a message that was
  // ignored would look the same as one that stored zero.
  const mt::TBOOL32 on = mtpbtest::Bool(true);
  const mt::TBOOL32 absent;
  (void)Deliver(ev::Ev_MT_BLL_SetH264SvcCfg_Ntf, {&on});
  EXPECT_EQ(share()->GetH264SvcCfg(), 1);
  (void)Deliver(ev::Ev_MT_BLL_SetH264SvcCfg_Ntf, {&absent});
  EXPECT_EQ(share()->GetH264SvcCfg(), 0);
  // Only the second message's event is left, as Deliver drops the earlier one. An absent value is
  // thus still handled as a full update, with its own event.
  ASSERT_EQ(events().size(), 1u);
  EXPECT_EQ(events()[0].p1, RmtAvU32(0));
}

// With no observer the post fails (an ERROR line, result 1), the item still
// changes, and the getter reads it.
TEST_F(RmtAvTest, WithoutObserverTheItemStillChanges) {
  // Has to precede the deliveries. Each of them then returns 1, which differs from the 0 of a
  // refused body: here the item is stored and only the post fails.
  NoCallback();
  const mt::TU32 volume = mtpbtest::U32(44);
  const mt::TBOOL32 soft = mtpbtest::Bool(false);
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_SetAudVolOutCfg_Ntf, {&volume, &soft}), 1u);
  EXPECT_EQ(share()->GetAudOutVolCfg(0), 44u);
  const mt::TU16 port = mtpbtest::U16(1720);
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_SetH323CallingPortRt_Ntf, {&port}), 1u);
  EXPECT_EQ(share()->GetH323CallingPortRt(), 1720);
  const mt::TU32 interval = mtpbtest::U32(90);
  // Uses the response name where the two deliveries above use notifications, so the failed post
  // has to name 1164 and not 1163.
  EXPECT_EQ(Deliver(ev::Ev_MT_BLL_GetSipKeepAliveItrvlCfg_Rsp, {&interval}), 1u);
  EXPECT_EQ(share()->GetSipKeepAliveIntervalCfg(), 90u);
  // The results and the log are the only signs of the failed posts, since nothing reaches the
  // fixture's list of events.
  EXPECT_TRUE(events().empty());
  const std::string errors = NoCallbackErrors();
  // The first fragment stops before the session number, so the check does not depend on its value.
  // The three event numbers show that each delivery tried to post its own event.
  for (const char* line : {"m_cbNotify Is NULL, SessionID=", "EventID=1117", "EventID=1240", "EventID=1164"}) {
    EXPECT_NE(errors.find(line), std::string::npos) << line << "\n" << errors;
  }
}

}  // namespace
