#pragma once
// Conversions of the RTC service: the JSON texts of "custom_msg" (requests
// it builds, pushes it reads, the compressed terminal lists), and the
// conversions between the adapter's records (rtcadapter/rtcbodies.h) and the
// schema records, with their code tables. Plain functions without state.

#include <cstdint>
#include <string>
#include <vector>

#include "rtcadapter/rtcbodies.h"

namespace Json {
class Value;
}
namespace mt {
class TMtId;
class TNetAddr;
class TMtInfo;
class TRtcStream;
class TRtcPlayItem;
class TRtcMedialist;
class TMtCallParam;
class TMtRegistReq;
class TRtcGetMtStatusParam;
class TConfParticipantsCount;
class TTerStatusList;
class TMtConfInfo;
class TTerStatus;
class TMtSimpConfInfo;
}  // namespace mt

// ---- custom messages ("custom_msg", record TRtcTypeValue)

// Kind codes.
inline constexpr uint32_t kRtcCustomTransparent = 1;  // "Transparent_channel_msg"
inline constexpr uint32_t kRtcCustomConfInfoSub = 2;  // "confinfo_subscribe"
// Request codes.
inline constexpr uint32_t kRtcReqModWatermark = 1;   // "ModWatermarkReq"
inline constexpr uint32_t kRtcReqModConfMut = 3;     // "ModConfMutReq"
inline constexpr uint32_t kRtcReqConfStatus = 5;     // "ConfStatusReq"
inline constexpr uint32_t kRtcReqGetRangeTer = 7;    // "GetRangeTerlistReq"
inline constexpr uint32_t kRtcReqGetMtlistStatus = 9;  // "GetMtlistStatusReq"
// Received type codes.
inline constexpr uint32_t kRtcRspModWatermark = 2;      // "ModWatermarkRsp"
inline constexpr uint32_t kRtcRspErrorSubscribe = 3;    // "ErrorSubscribe"
inline constexpr uint32_t kRtcRspModConfMut = 4;        // "ModConfMutRsp", "PushSubscribeDate"
inline constexpr uint32_t kRtcRspConfStatus = 6;        // "ConfStatusRsp"
inline constexpr uint32_t kRtcRspGetRangeTer = 8;       // "GetRangeTerlistRsp"
inline constexpr uint32_t kRtcRspGetMtlistStatus = 10;  // "GetMtlistStatusRsp"

// The kind text of a kind code ("" for another code).
const char* RtcCustomKindName(uint32_t kind);
// The kind code of a kind text; `code` unchanged for another text.
void RtcCustomKindCode(const char* text, uint32_t& code);
// The request name of a request code ("" for another code).
const char* RtcCustomReqName(uint32_t reqCode);
// The code of a received "type" text; `code` unchanged for another text.
void RtcCustomTypeCode(const std::string& type, uint32_t& code);

// Request builders: the kind and the JSON text (Json::StyledWriter, keys
// sorted). False, with the record's text left empty, when the text does not
// fit the record.
bool RtcBuildStatusReq(TRtcTypeValue& rec, uint32_t kind, uint32_t reqCode, const std::string& e164);
bool RtcBuildRangeReq(TRtcTypeValue& rec, uint32_t kind, uint32_t reqCode, const std::string& e164, uint32_t status,
                      uint32_t start, uint32_t end);
bool RtcBuildTerStatusReq(TRtcTypeValue& rec, uint32_t kind, uint32_t reqCode, const std::string& e164,
                          const mt::TRtcGetMtStatusParam& param);
bool RtcBuildSubscription(TRtcTypeValue& rec, uint32_t kind, uint32_t mode, uint32_t dataType);
bool RtcBuildConfChange(TRtcTypeValue& rec, uint32_t kind, uint32_t reqCode, const std::string& e164, bool flag1,
                        bool flag2, bool flag3);

// Readers of a parsed custom message (missing keys, or keys of another type,
// leave their fields untouched unless noted).
void RtcReadTypeCode(const Json::Value& msg, uint32_t& code);
// "body"."result"; 0 when absent.
uint32_t RtcReadResult(const Json::Value& msg);
void RtcReadParticipantsCount(const Json::Value& obj, mt::TConfParticipantsCount& out);
void RtcReadTerStatusList(const Json::Value& msg, mt::TTerStatusList& out);
void RtcReadConfMute(const Json::Value& msg, mt::TMtConfInfo& out);
// The compressed terminal lists of "GetRangeTerlistRsp" ("body": Base64 of
// zlib of JSON). False, both records untouched, when the body is not a
// string, does not decode or does not inflate. Bounded: the Base64 text, the
// inflated text, the entries per record (64) and the texts of an entry
// (clipped to their fields) never exceed their buffers.
bool RtcReadCompressedTerLists(const Json::Value& msg, TRtcTerminalList& online, TRtcTerminalList& offline);

// ---- labels, addresses, codes

void RtcLabelToMtId(const TRtcLabel& label, mt::TMtId& out);
mt::TMtId RtcMtIdOf(const TRtcLabel& label);
TRtcLabel RtcMtIdToLabel(const mt::TMtId& id);  // low 16 bits
void RtcAddrToNetAddr(const tagPFC_IPADDR& addr, mt::TNetAddr& out);
void RtcNetAddrToAddr(const mt::TNetAddr& addr, tagPFC_IPADDR& out);
// Resolution code of an EmMtResolution (45 above 59), and back (100, no
// resolution, outside the table).
uint32_t RtcResToCode(uint32_t emMtResolution);
uint32_t RtcCodeToRes(uint32_t code);
// The EmMtResolution name of a value, for logs and prints ("unknown" for none).
const char* RtcResolutionName(uint32_t emMtResolution);
// Payload type 52 is emVH265, anything else emVH264; back: emVH265 gives 52,
// anything else 51.
uint32_t RtcPayloadToVidFormat(uint32_t payloadType);
uint32_t RtcVidFormatToPayload(uint32_t vidFormat);
// EmMtType of a terminal entry's subtype.
uint32_t RtcSubtypeToMtType(uint32_t subtype);
// Terminal model code (160-176) to EmMtModel (0 outside) and back (165 outside).
uint32_t RtcModelCodeToModel(uint32_t code);
uint32_t RtcModelToModelCode(uint32_t model);

// ---- records

void RtcTermInfoToMtInfo(const TRtcTermInfo& entry, mt::TMtInfo& out);
void RtcStreamDescToStream(const TRtcStreamDesc& entry, mt::TRtcStream& out);
void RtcPlayItemToSubStream(const mt::TRtcPlayItem& item, TRtcSubStream& out);
// Media records of a publish offer from the bridge's media list.
void RtcPubMediaToRids(const mt::TRtcMedialist& list, std::vector<TRtcStreamRids>& out);
// Media records of a subscribe answer: mid and stream id, three empty layers.
void RtcAnswerMediaToRids(const mt::TRtcMedialist& list, std::vector<TRtcStreamRids>& out);
// The bridge's media list (mid and stream id per media) of media records.
void RtcRidsToMediaList(const std::vector<TRtcStreamRids>& rids, mt::TRtcMedialist& out);

// ---- reasons

uint32_t RtcAdpReasonToDisReason(uint32_t adapterReason);  // EmMtCallDisReason
uint32_t RtcDisReasonToAdpReason(uint32_t disReason);       // 6 above 66
uint32_t RtcRegResultToReason(uint32_t result);             // EmRegFailedReason
uint32_t RtcInviteReasonToDisReason(uint32_t reason);

// ---- call record (TRtcCallParam)

// The adapter's fresh call record.
void RtcDefaultCallRecord(TRtcCallParam& out);
// The setup or answer record of call parameters (call id: the parameters'
// or a fresh GUID text).
void RtcCallParamToRecord(const mt::TMtCallParam& param, TRtcCallParam& out);
// The call parameters of a received call record.
void RtcRecordToCallParam(const TRtcCallParam& rec, mt::TMtCallParam& out);
// Fields of the call record that call control reads or sets.
uint32_t RtcCallRecordResCode(const TRtcCallParam& rec);
void RtcSetCallRecordResCode(TRtcCallParam& rec, uint32_t code);
bool RtcCallRecordMix(const TRtcCallParam& rec);
uint32_t RtcCallRecordMeetingType(const TRtcCallParam& rec);  // EmMeetingType
std::string RtcCallRecordMainConfE164(const TRtcCallParam& rec);
std::string RtcCallRecordCallingE164(const TRtcCallParam& rec);
std::string RtcCallRecordCalledE164(const TRtcCallParam& rec);

// ---- registration record (TRtcRegReq)

// The adapter's fresh register record (IPv4 address records, server port 7961).
void RtcDefaultRegReq(TRtcRegReq& out);
// The register record of a registration request: a fresh registration id,
// the E.164 alias, the addresses, the time to live, the vendor block, and
// the user name and password when the password is set.
void RtcRegReqFromParam(const mt::TMtRegistReq& param, TRtcRegReq& out);
// Text form of an address record ("" for a family other than 1 and 5).
std::string RtcAddrToText(const tagPFC_IPADDR& addr);

// ---- conference information: short information, dual mode, conference
// information (used by mtrtcconfinfo.cpp)

// Short conference information: speaker and chair, the mix mode
// (discuss_mode) and the composition mode (0 when a mode is not an
// enumerator), and speak_streamid from the first of the stream ids (the
// record's own speaker stream id is not read).
void RtcSimpleConfInfoToSimp(const TRtcSimpleConfInfo& rec, mt::TMtSimpConfInfo& out);
// A dual mode of the server: 0 and 1 are stored into `out` (true); any other
// value leaves `out` untouched (false).
bool RtcDualModeOf(int32_t mode, uint32_t& out);
// Conference information into `out`: the fields the record gives replace
// those of `out` (mix_param is rebuilt from the record's mixing part, its
// members cut to the record's capacity). False, `out` untouched, when the
// open mode, the dual mode or the mix mode is not an enumerator of its
// enumeration: such a record is refused whole.
bool RtcConfInfoToMtConfInfo(const TRtcConfInfo& rec, mt::TMtConfInfo& out);

// ---- terminal status (used by mtrtcaudio.cpp)

// A terminal's status as the server reports it: the model of "boardtype"
// (RtcModelCodeToModel), the two volumes, mute and quiet (not 0).
void RtcTerStatusToMt(const TRtcTerStatus& in, mt::TTerStatus& out);
// The status this terminal reports: label 0, "boardtype" the model code of
// `mt_model` (RtcModelToModelCode), the volumes, mute and quiet as 0 or 1.
void RtcMtToTerStatus(const mt::TTerStatus& in, TRtcTerStatus& out);

// ---- short messages and far-end camera control (used by mtrtcview.cpp)

namespace mt {
class TShortMsg;
class TMtFeccMsg;
}  // namespace mt

// A short message of the conference: the type (message type 2, 3, 4 give
// 1, 2, 3; type 1 at speed 0 is a static title, 3; anything else 0), the roll
// speed (1 when not an EmRollMsgSpeed), the roll count, the text (at most the
// field less one character), the source and the one destination.
void RtcSimpleMsgToShortMsg(const TRtcSimpleMsg& rec, mt::TShortMsg& out);
// The camera command of a far-end camera request. "argument" is the request
// for actions 1 to 3, the source for 4 and 5, the preset for 6 and 7 (16 and
// above sent as 15), 0 otherwise; values travel in 8 bits.
void RtcFeccMsgToCmd(const mt::TMtFeccMsg& msg, TRtcFeccCmd& out);
// A received camera command: request, source and preset all from
// "argument"; the camera message type 0 when not an EmFeccCMEMsgType.
void RtcFeccCmdToMsg(const TRtcFeccCmd& cmd, mt::TMtFeccMsg& out);

