// The value maps of the servers' enumerated settings: one row table per map.
#include "rest_valuemap.h"

#include "enum.pb.h"
#include "enum1.pb.h"
#include "mtlog/mtlog.h"
#include "rest_common.h"
#include "structrest.pb.h"

// The tables live in a namespace of their own so that the schema's
// enumerators can be named plainly here without leaking into other sources.
namespace rest_valuemap_rows {

using namespace mt;

// E is deduced from the rows and from the fallback, so a fallback of another enumeration does not
// compile. The result holds a span, not a copy: the row array must outlive the map, which the
// namespace-scope tables below do and a function's local array would not.
template <class E, size_t N>
constexpr TRestValueMap<E> ValueMapOf(const TRestValueRow<E> (&rows)[N], E fallback) {
  return TRestValueMap<E>{std::span<const TRestValueRow<E>>(rows, N), fallback};
}

// In the one-row maps each number but 1 takes the fallback given further down: 1 gives
// emClosedMeeting_Open, while 0, 2 and -1 give emClosedMeeting_Close.
constexpr TRestValueRow<EmClosedMeeting> kValueMapClosedConf[] = {{1, emClosedMeeting_Open}};
constexpr TRestValueRow<EmRestVideoQuality> kValueMapVideoQuality[] = {{1, emRestSpeedPrecedence}};
constexpr TRestValueRow<EmRestCascadeMode> kValueMapCascade[] = {{1, emRestCascade_Merge}};
constexpr TRestValueRow<EmMtFecMode> kValueMapFec[] = {{1, emMtFec_Open}};
constexpr TRestValueRow<EmPublishMode> kValueMapPublish[] = {{1, emPublishMode}};
// No row for 0 is needed here: 0 and 3 both end at the fallback emMcuNoMix.
constexpr TRestValueRow<EmMtMixType> kValueMapMixMode[] = {{1, emMcuWholeMix}, {2, emMcuPartMix}};
constexpr TRestValueRow<EmVmpMode> kValueMapVmpMode[] = {{1, emCustomScreenVmp}, {2, emAutoScreenVmp}};
constexpr TRestValueRow<EmMtDcsConfMode> kValueMapDcsMode[] = {{1, emConfModeManage}, {2, emConfModeAuto}};
// The 2 keeps a row of its own, so it reads as emReserveTwo and stays distinct from an unlisted
// number, which reads as emPollModeBegin.
constexpr TRestValueRow<EmPollMode> kValueMapPollMode[] = {{1, emVideoPoll}, {2, emReserveTwo}, {3, emAudioPoll}};
constexpr TRestValueRow<EmRecordMode> kValueMapRecordMode[] = {
    {1, emRecordMode}, {2, emLiveMode}, {3, emRecordLiveMode}};
constexpr TRestValueRow<EmMtVMPMmbType> kValueMapVmpMemberType[] = {
    {1, emVMPMmbMCSspec}, {2, emVMPMmbSpeaker}, {3, emVMPMmbChairman}, {4, emVMPMmbPoll},
    {5, emVMPMmbVAC},     {6, emVMPMmbCHLPOLL}, {7, emVMPMmbDSTREAM},  {8, emVMPMmbVCSPEC},
};
// The row for 0 matters because the fallback is emRestDual_any: without it a missing member would
// turn from speaker into any.
constexpr TRestValueRow<EmRestDualMode> kValueMapDualMode[] = {
    {0, emRestDual_Speaker}, {1, emRestDual_any}, {2, emRestDual_assign}};
// There is no row for 0, so a plain conference of type 0 takes the fallback
// emRestMeetingType_Public. The RTC table below lists 0 and differs there.
constexpr TRestValueRow<EmRestMeetingSafeType> kValueMapConfTypeDirect[] = {
    {1, emRestMeetingType_Port}, {2, emRestMeetingType_Sfu}, {3, emRestMeetingType_Mix}, {4, emRestMeetingType_Auto}};
// The conference-type map of an RTC conference (RTC flag non-zero).
constexpr TRestValueRow<EmRestMeetingSafeType> kValueMapConfTypeRtc[] = {
    {0, emRestMeetingType_Mix}, {1, emRestMeetingType_Mix}, {2, emRestMeetingType_Sfu},
    {3, emRestMeetingType_Mix}, {4, emRestMeetingType_Auto}};
constexpr TRestValueRow<EmMtOpenMode> kValueMapOpenMode[] = {{1, emMt_Hide}};
// The rows start at 2: both 0 and 1 read as emEncryptNone.
constexpr TRestValueRow<EmEncryptArithmetic> kValueMapEncryption[] = {{2, emAES}, {3, emSM4}, {4, emSM1}};
// Several numbers share an enumerator: 2, 3 and 7 all become emAddrIP, which is the fallback as
// well. The server's number therefore cannot be recovered from the result.
constexpr TRestValueRow<EmMtAddrType> kValueMapAccountType[] = {
    {1, emAddrNiid}, {2, emAddrIP},  {3, emAddrIP}, {4, emNoSysMailbox},
    {5, emAddrE164}, {6, emDialNum}, {7, emAddrIP}, {8, emAddrAlias},
};
// The fallback is emAutoCall, so the row for 0 is what keeps a manual call manual.
constexpr TRestValueRow<EmCallMode> kValueMapCallMode[] = {
    {0, emMannualCall}, {1, emAutoCall}, {2, emAutoCall}, {3, emChasingCall}};
// The 3, 4 and 5 fold into one ended state. The fallback is that state too, so an unknown number
// shows a meeting as over, not as pending or running.
constexpr TRestValueRow<EmRestMeetingState> kValueMapMeetingState[] = {
    {1, emRestMeetingState_Book},    {2, emRestMeetingState_Start},   {3, emRestMeetingState_End},
    {4, emRestMeetingState_End},     {5, emRestMeetingState_End},     {6, emRestMeetingState_Pending},
    {7, emRestMeetingState_Approvalfailed},
};
// Both 4 and 5 read as emVH264; 0 and 8 have no row and read as emVEnd.
constexpr TRestValueRow<EmVidFormat> kValueMapVideoFormat[] = {
    {1, emVMPEG4}, {2, emVH261}, {3, emVH263}, {4, emVH264}, {5, emVH264}, {6, emVH265}, {7, emVH263plus},
};
// The row for 0 yields the same em323 as the fallback, yet it is not redundant: ValueMapHasRow
// finds it, so Json2EmConfProtocol logs no error for 0 or a missing member.
constexpr TRestValueRow<EmConfProtocol> kValueMapProtocol[] = {{0, em323}, {1, emsip}};
// The numbers have gaps: 2, 4 and 6, like 0, become EmMt_Type_Other, and Json2EmMtType logs each
// of them.
constexpr TRestValueRow<EmMtType> kValueMapMtType[] = {
    {1, EmMt_Type_Mt}, {3, EmMt_Type_PHONE}, {5, EmMt_Type_SATD}, {7, EmMt_Type_SMCU}, {8, EmMt_Type_MMCU}};
// Row 9 gives the value that is also the fallback, so a result of emMtVResEnd does not tell a
// listed 9 from an unlisted 17.
constexpr TRestValueRow<EmMtResolution> kValueMapResolution[] = {
    {1, emMtQCIF},          {2, emMtCIF},           {3, emMt4CIF},
    {4, emMt16CIF},         {5, emMtResAuto},       {6, emMtVGA640x480},
    {7, emMtVGA800x600},    {8, emMtVGA1600x1200},  {9, emMtVResEnd},
    {10, emMtVGA1024x768},  {11, emMtVGA1280x1024}, {12, emMtHD720p1280x720},
    {13, emMtHD1080p1920x1080}, {14, emMtVWCIF},    {15, emMtVW4CIF},
    {16, emMtV3840x2160},
};
// The server's numbers are neither dense nor equal to the picture count in the enumerator's name:
// 11 is the 4X4 layout of 16, while 9, 10 and 12 have no row and give emInvalid_Style. A number
// must be looked up, not used as an index or cast.
constexpr TRestValueRow<EmMtVmpStyle> kValueMapLayout[] = {
    {0, emMt_VMP_STYLE_DYNAMIC},
    {1, emMt_VMP_STYLE_1},
    {2, emMt_VMP_STYLE_2_1X2},
    {3, emMt_VMP_STYLE_2_B1_S1RD},
    {4, emMt_VMP_STYLE_3_1U_2D1X2},
    {5, emMt_VMP_STYLE_4_2X2},
    {6, emMt_VMP_STYLE_6_B1LU_S2RU2X1_S3D1X3},
    {7, emMt_VMP_STYLE_8_B1LU_S3RU3X1_S4D1X4},
    {8, emMt_VMP_STYLE_9_3X3},
    {11, emMt_VMP_STYLE_16_4X4},
    {13, emMt_VMP_STYLE_7_B2U1X2_B1LD_S4RD2X2},
    {14, emMt_VMP_STYLE_20_B2U1X2_S18D3X6},
    {17, emMt_VMP_STYLE_14_B2LU1X2_S2RU2X1_S10D2X5},
    {18, emMt_VMP_STYLE_10_S4U1X4_B2M1X2_S4D1X4},
    {19, emMt_VMP_STYLE_13_S4U1X4_S2LM2X1_B1MM_S2LM2X1_S4D1X4},
    {20, emMt_VMP_STYLE_15_B3U1X3_S12D2X6},
    {23, emMt_VMP_STYLE_3_1L_2R2X1},
    {27, emMt_VMP_STYLE_25_5X5},
    {35, emMt_VMP_STYLE_5_B1U_S4D1X4},
    {38, emMt_VMP_STYLE_11_B1U_S10D2X5},
    {39, emMt_VMP_STYLE_12_B2U1X2_B1LD_S9RD3X3},
    {46, emMt_VMP_STYLE_17_B1LU_S6RU3X2_S10D2X5},
    {48, emMt_VMP_STYLE_18_S6U1X6_B6M2X3_S6D1X6},
    {51, emMt_VMP_STYLE_19_B2LU1X2_S2RU2X1_S15D3X5},
    {54, emMt_VMP_STYLE_21_S6U1X6_S4LM4X1_B1MM_S4RM4X1_S6D1X6},
    {56, emMt_VMP_STYLE_22_B1LU_S6RU2X3_S15D3X5},
    {59, emMt_VMP_STYLE_24_S6U1X6_S4LM4X1_B4MM2X2_S4RM4X1_S6D1X6},
    {61, emMt_VMP_STYLE_2_B1_S1RU},
    {62, emMt_VMP_STYLE_2_B1_S1LU},
    {63, emMt_VMP_STYLE_2_B1_S1LD},
};

// One audio-format row: the format and, for AAC only, its channel count.
struct TValueMapAudioRow {
  // The server's number, the key that RestMapAudioFormat compares.
  int32_t server;
  EmAudFormat format;
  // Decides whether channels is written to the record at all.
  bool hasChannels;
  // Read only when hasChannels is true; in the other rows emCnNumCust merely fills the place.
  EmAacChnlNum channels;
};
// One format can have two rows that differ in the channel count: 9 and 11 are both emAMpegAACLC,
// with emCnNum1 and emCnNum2. There is no fallback for this table, as it is not a TRestValueMap.
constexpr TValueMapAudioRow kValueMapAudioFormat[] = {
    {1, emAG722, false, emCnNumCust},      {2, emAG711u, false, emCnNumCust},
    {3, emAG711a, false, emCnNumCust},     {4, emAG729, false, emCnNumCust},
    {5, emAG728, false, emCnNumCust},      {6, emAG7221, false, emCnNumCust},
    {7, emAMP3, false, emCnNumCust},       {8, emAG719, false, emCnNumCust},
    {9, emAMpegAACLC, true, emCnNum1},     {10, emAMpegAACLD, true, emCnNum1},
    {11, emAMpegAACLC, true, emCnNum2},    {12, emAMpegAACLD, true, emCnNum2},
    {13, emAOpus, false, emCnNumCust},
};


// Each map pairs a table with the answer for unlisted numbers. Being constexpr, it is ready before
// any code runs, so the functions below need no start-up order and no lock.
constexpr auto kMapClosedConf = ValueMapOf(kValueMapClosedConf, emClosedMeeting_Close);
constexpr auto kMapVideoQuality = ValueMapOf(kValueMapVideoQuality, emRestQualityPrecedence);
constexpr auto kMapCascade = ValueMapOf(kValueMapCascade, emRestCascade_Simple);
constexpr auto kMapFec = ValueMapOf(kValueMapFec, emMtFec_Close);
constexpr auto kMapPublish = ValueMapOf(kValueMapPublish, emNotPublishMode);
constexpr auto kMapMixMode = ValueMapOf(kValueMapMixMode, emMcuNoMix);
constexpr auto kMapVmpMode = ValueMapOf(kValueMapVmpMode, emScreenVmp);
constexpr auto kMapDcsMode = ValueMapOf(kValueMapDcsMode, emConfModeStop);
constexpr auto kMapPollMode = ValueMapOf(kValueMapPollMode, emPollModeBegin);
constexpr auto kMapRecordMode = ValueMapOf(kValueMapRecordMode, emDisableRecordMode);
constexpr auto kMapVmpMemberType = ValueMapOf(kValueMapVmpMemberType, emVmpMmbType_NULL);
// Row 1 and the fallback agree here: 1, 3 and -1 give emRestDual_any, and only 0 and 2 differ.
constexpr auto kMapDualMode = ValueMapOf(kValueMapDualMode, emRestDual_any);
constexpr auto kMapConfTypeDirect = ValueMapOf(kValueMapConfTypeDirect, emRestMeetingType_Public);
constexpr auto kMapConfTypeRtc = ValueMapOf(kValueMapConfTypeRtc, emRestMeetingType_Public);
constexpr auto kMapOpenMode = ValueMapOf(kValueMapOpenMode, emMt_OPEN);
constexpr auto kMapEncryption = ValueMapOf(kValueMapEncryption, emEncryptNone);
constexpr auto kMapAccountType = ValueMapOf(kValueMapAccountType, emAddrIP);
constexpr auto kMapCallMode = ValueMapOf(kValueMapCallMode, emAutoCall);
constexpr auto kMapMeetingState = ValueMapOf(kValueMapMeetingState, emRestMeetingState_End);
constexpr auto kMapVideoFormat = ValueMapOf(kValueMapVideoFormat, emVEnd);
constexpr auto kMapResolution = ValueMapOf(kValueMapResolution, emMtVResEnd);
constexpr auto kMapLayout = ValueMapOf(kValueMapLayout, emInvalid_Style);
// The two logging maps: their fallback comes with an error line.
constexpr auto kMapProtocol = ValueMapOf(kValueMapProtocol, em323);
constexpr auto kMapMtType = ValueMapOf(kValueMapMtType, EmMt_Type_Other);

}  // namespace rest_valuemap_rows

namespace restvm_rows = rest_valuemap_rows;

// These wrappers keep the tables private to this source. They report no failure: a caller cannot
// see from the result whether a row or the fallback answered.
mt::EmClosedMeeting RestMapClosedConf(int32_t v) { return MapValue(restvm_rows::kMapClosedConf, v); }
mt::EmRestVideoQuality RestMapVideoQuality(int32_t v) { return MapValue(restvm_rows::kMapVideoQuality, v); }
mt::EmRestCascadeMode RestMapCascade(int32_t v) { return MapValue(restvm_rows::kMapCascade, v); }
mt::EmMtFecMode RestMapFec(int32_t v) { return MapValue(restvm_rows::kMapFec, v); }
mt::EmPublishMode RestMapPublish(int32_t v) { return MapValue(restvm_rows::kMapPublish, v); }
mt::EmMtMixType RestMapMixMode(int32_t v) { return MapValue(restvm_rows::kMapMixMode, v); }
mt::EmVmpMode RestMapVmpMode(int32_t v) { return MapValue(restvm_rows::kMapVmpMode, v); }
mt::EmMtDcsConfMode RestMapDcsMode(int32_t v) { return MapValue(restvm_rows::kMapDcsMode, v); }
mt::EmPollMode RestMapPollMode(int32_t v) { return MapValue(restvm_rows::kMapPollMode, v); }
mt::EmRecordMode RestMapRecordMode(int32_t v) { return MapValue(restvm_rows::kMapRecordMode, v); }
mt::EmMtVMPMmbType RestMapVmpMemberType(int32_t v) { return MapValue(restvm_rows::kMapVmpMemberType, v); }
mt::EmRestDualMode RestMapDualMode(int32_t v) { return MapValue(restvm_rows::kMapDualMode, v); }
mt::EmRestMeetingSafeType RestMapConfTypeDirect(int32_t v) { return MapValue(restvm_rows::kMapConfTypeDirect, v); }
mt::EmMtOpenMode RestMapOpenMode(int32_t v) { return MapValue(restvm_rows::kMapOpenMode, v); }
// The flag picks the table, the type picks the row. The tables agree on 2, 3 and 4 and part at 0
// and 1: type 1 gives emRestMeetingType_Port without RTC and emRestMeetingType_Mix with it; type 0
// gives Public and Mix.
mt::EmRestMeetingSafeType RestMapConfType(int32_t confType, int32_t rtc) {
  return MapValue(rtc != 0 ? restvm_rows::kMapConfTypeRtc : restvm_rows::kMapConfTypeDirect, confType);
}
mt::EmEncryptArithmetic RestMapEncryption(int32_t v) { return MapValue(restvm_rows::kMapEncryption, v); }
mt::EmMtAddrType RestMapAccountType(int32_t v) { return MapValue(restvm_rows::kMapAccountType, v); }
mt::EmCallMode RestMapCallMode(int32_t v) { return MapValue(restvm_rows::kMapCallMode, v); }
mt::EmRestMeetingState RestMapMeetingState(int32_t v) { return MapValue(restvm_rows::kMapMeetingState, v); }
mt::EmVidFormat RestMapVideoFormat(int32_t v) { return MapValue(restvm_rows::kMapVideoFormat, v); }
mt::EmMtResolution RestMapResolution(int32_t v) { return MapValue(restvm_rows::kMapResolution, v); }
mt::EmMtVmpStyle RestMapLayout(int32_t v) { return MapValue(restvm_rows::kMapLayout, v); }

// Does not go through MapValue, since one number may set two fields. The entry is not cleared
// first: for an unlisted number such as 14 it keeps whatever it held, so callers should pass a
// fresh one.
void RestMapAudioFormat(int32_t v, mt::TMTAudioFormatList& entry) {
  for (const restvm_rows::TValueMapAudioRow& row : restvm_rows::kValueMapAudioFormat) {
    if (row.server != v) continue;
    entry.set_audioformat(row.format);
    // Left unset for the formats without a count, so that the filler emCnNumCust does not reach
    // the record.
    if (row.hasChannels) entry.set_aaccnnlnum(row.channels);
    return;
  }
}

// A value outside a logging map's rows is worth a line: the server speaks a
// protocol or terminal type this client does not know.
static bool ValueMapHasRow(const auto& map, int32_t v) {
  // Needed because MapValue hides a miss: protocol 0 and protocol 5 both return em323, but only 0
  // has a row. The test must run on the same map as the lookup, or the log and the result
  // disagree.
  for (const auto& row : map.rows) {
    if (row.server == v) return true;
  }
  return false;
}

// The log line does not change the outcome: protocol 5 is logged and still returned as em323.
mt::EmConfProtocol Json2EmConfProtocol(int32_t v) {
  if (!ValueMapHasRow(restvm_rows::kMapProtocol, v)) MT_LOG_ERROR(kRestModule, "[Json2EmConfProtocol] error nEmProtocol[%d]", v);
  return MapValue(restvm_rows::kMapProtocol, v);
}

// This map has no row for 0, so unlike the protocol a missing member is logged here before it
// becomes EmMt_Type_Other.
mt::EmMtType Json2EmMtType(int32_t v) {
  if (!ValueMapHasRow(restvm_rows::kMapMtType, v)) MT_LOG_ERROR(kRestModule, "[Json2EmMtType] error nType[%d]", v);
  return MapValue(restvm_rows::kMapMtType, v);
}
