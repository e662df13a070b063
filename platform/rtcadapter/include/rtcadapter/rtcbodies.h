#pragma once
// Message bodies of the RTC signalling adapter: the fixed-layout records that
// the RTC service passes to the flat API and receives in the up-call buffers,
// and the adapter's media vocabulary (resolutions, payload names, H.264
// capability arithmetic, alternative capability sets).
//
// The records are plain structures with fixed character arrays; text fields
// hold at most their size less one characters and are always NUL-terminated.
// A value-initialised record (`TRtcXxx rec{}`) is the fresh record of the
// receive path: all zero except the defaults noted on the fields.
//
// Records that carry an SDP text or a growable list (the SDP and stop
// records) hold std::string / std::vector members; they are passed by pointer
// within the process only.
//
// The JSON codecs live in the adapter (src/body_codec.h); this header carries
// no JSON library.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "rtcadapter/rtcwire.h"

// ===========================================================================
// Media vocabulary: resolutions and payload types
// ===========================================================================

// Frame sizes 1-44 (see Res2WxH for the table); 0 is an unknown size.
enum EmRtcResolution : int32_t {
  emRtcResolutionUnknown = 0,
  emRtcResolutionMax = 44,  // largest value of the table
};

// Payload types with a wire name ("pttype").
enum EmRtcPayloadType : int32_t {
  emRtcPayloadNone = 0,  // no payload given (the default audio entry)
  emRtcPayloadOpus = 2,
  emRtcPayloadH264 = 51,
  emRtcPayloadH265 = 52,
  emRtcPayloadRtx = 100,
  emRtcPayloadRed = 101,
  emRtcPayloadUnknown = 255,
};

// Width and height of a resolution; 352 x 288 for a value outside 1-44.
// Always true.
bool Res2WxH(int32_t emResolution, uint16_t& wWidth, uint16_t& wHeight);
// The resolution of an exact size, or 0 when the size is not in the table.
// Always true.
bool WxH2Res(uint16_t wWidth, uint16_t wHeight, int32_t& emResolution);
// The wire name of a payload type ("unknown" for any value outside the table).
const char* PayloadType2Name(int32_t emPayloadType);
// The payload type of a wire name (case-insensitive prefix); 255 when none.
int32_t Name2PayloadType(const char* pchName);

// ===========================================================================
// Capability records carried by setup and by the stream bodies
// ===========================================================================

// Audio capability: "pttype", "payload", "samplerate". m_wExtra is not sent
// (20 in the default set).
struct TRtcAudioCap {
  int32_t m_emPayloadType = 0;  // EmRtcPayloadType
  int32_t m_nSampleRate = 0;
  uint16_t m_wPayload = 0;
  uint16_t m_wExtra = 0;
};

// Limits of one video encoding: "max-width"/"max-height" (from the
// resolution), "max-fps", "max-br", "profile".
struct TRtcVideoCap {
  int32_t m_emResolution = 0;  // EmRtcResolution
  uint8_t m_byMaxFps = 0;
  uint32_t m_dwMaxBitrate = 0;
  int32_t m_emProfile = 0;  // EmRtcVideoProfile
};

// Video capability: "pttype", "payload", "cap". m_nSampleRate is not sent.
struct TRtcVideoMediaCap {
  int32_t m_emPayloadType = 0;  // EmRtcPayloadType
  int32_t m_nSampleRate = 0;
  uint16_t m_wPayload = 0;
  TRtcVideoCap m_tCap;
};

inline constexpr int kRtcMaxVideoCapNum = 3;

// The media capabilities of a call or a stream: "audio", "video",
// "dualvideo". Construction gives the default set: audio payload type 0,
// sample rate 48000, payload 0, extra 20; no video and no dual video; every
// video entry with payload type 0, sample rate 48000 and the rest 0.
struct TRtcMediaCapSet {
  TRtcAudioCap m_tAudio;
  uint8_t m_byVideoNum;
  TRtcVideoMediaCap m_atVideo[kRtcMaxVideoCapNum];
  uint8_t m_byDualVideoNum;
  TRtcVideoMediaCap m_atDualVideo[kRtcMaxVideoCapNum];

  TRtcMediaCapSet();
};
// Whole-record comparison (every field, not the padding).
bool operator==(const TRtcAudioCap& a, const TRtcAudioCap& b);
bool operator==(const TRtcVideoCap& a, const TRtcVideoCap& b);
bool operator==(const TRtcVideoMediaCap& a, const TRtcVideoMediaCap& b);
bool operator==(const TRtcMediaCapSet& a, const TRtcMediaCapSet& b);

// ===========================================================================
// Registration bodies
// ===========================================================================

// register_req (record of the API and of the registration up-call type 0).
struct TRtcRegReq {
  char m_achCallId[64] = {};  // header callid: the registration id
  uint16_t m_wRegNameNum = 0;  // 0 or 1
  char m_achRegName[129] = {};
  uint16_t m_wRegAddrNum = 0;  // 0 or 1
  tagPFC_IPADDR m_tRegAddr{};  // the registrant's own address
  tagPFC_IPADDR m_tServerAddr{};  // not sent: the RTC server to connect to
  int32_t m_nExpires = 0;
  TRtcVendorData m_tVendor{};
  int32_t m_emScheme = 0;  // EmRtcAuthScheme: 1 digest, 2 token
  char m_achUserId[129] = {};
  char m_achCredential[129] = {};  // not sent: password (digest) or token; never logged
  tagReceivedAddrs m_tRecvAddrs{};  // not sent: registrar role only
};

// Digest answer of a registration (adapter side, not an API record).
struct TRtcDigestAuth {
  std::string m_strUserName;
  std::string m_achPassword;  // not sent; never logged
  std::string m_strRealm;
  std::string m_strNonce;
  std::string m_strUri;
  std::string m_strResponse;
  std::string m_strAlgorithm;  // free text on the wire
  std::string m_strCnonce;
  std::string m_strOpaque;
  std::string m_strQop;
  std::string m_strNc;
};

// Token block of a registration (adapter side).
struct TRtcTokenAuth {
  std::string m_strUserId;
  std::string m_strToken;  // never logged
};

// The adapter's copy of a registration: the API record and its extension.
struct TRtcRegReqExt {
  TRtcRegReq m_tReq;
  TRtcDigestAuth m_tDigest;
  TRtcTokenAuth m_tToken;
  int32_t m_nAuthFlag = 0;  // 0 first request; 1 once a challenge was received
};

// The "auth" challenge of a register_rsp with result 101.
struct TRtcAuthChallenge {
  char m_achRealm[64] = {};
  int32_t m_emAlgorithm = 0;  // EmRtcHashAlg
  char m_achNonce[64] = {};
  char m_achOpaque[64] = {};
  int32_t m_bStale = 0;
  char m_achQop[64] = {};
  uint8_t m_byScheme = 0;  // EmRtcAuthScheme value, a number on the wire
};

// register_rsp (registration up-call type 1).
struct TRtcRegRsp {
  char m_achCallId[64] = {};
  uint16_t m_wRegNameNum = 0;
  char m_achRegName[129] = {};
  uint16_t m_wRegAddrNum = 0;
  tagPFC_IPADDR m_tRegAddr{};
  int32_t m_emResult = 0;  // EmRtcAuthResult
  TRtcAuthChallenge m_tChallenge;
  int32_t m_nExpires = 0;
};

// unregister_req and unregister_rsp (registration up-call types 2, 3, and 4
// for a lost transport).
struct TRtcUnRegMsg {
  char m_achCallId[64] = {};
  int32_t m_emReason = 0;  // EmRtcAuthResult
};

// ===========================================================================
// Call bodies
// ===========================================================================

inline constexpr int kRtcMaxCustomNum = 8;

// Conference descriptor of a setup: its keys sit directly in "data".
struct TRtcConfDesc {
  int32_t m_bMediaCapPresent = 0;  // decides whether "mediacap" is written
  TRtcMediaCapSet m_tMediaCap;
  uint32_t m_dwConfBitrate = 0;
  char m_achMainConfId[129] = {};
  int32_t m_bMix = 0;
  int32_t m_emMeetingType = 0;  // EmRtcMeetingType
  uint16_t m_wConfScale = 0;
  uint16_t m_wMaxVmpNum = 0;
};

// Terminal settings of a setup: "audio_joinconf" and "term_set".
struct TRtcTermSet {
  int32_t m_bAudioJoinConf = 0;
  int32_t m_nRpType = 0;
  uint16_t m_wScreenNum = 0;
};

// setup, and connect (also the connect sent for an answer); call up-call
// types 1 and 3.
struct TRtcCallParam {
  char m_achCallId[64] = {};
  tagPFC_IPADDR m_tCallerAddr{};  // header from (caller side) or to
  tagPFC_IPADDR m_tCalleeAddr{};  // header to (caller side) or from
  char m_achCaller[129] = {};
  char m_achCallee[129] = {};
  char m_achCallerUser[129] = {};  // user part of the header's from (caller side)
  char m_achCalleeUser[129] = {};  // user part of the header's to (caller side)
  TRtcVendorData m_tVendor{};
  uint8_t m_byCallPriority = 0;
  uint16_t m_wCustomNum = 0;  // at most 8
  TRtcCustomItem m_atCustom[kRtcMaxCustomNum] = {};
  TRtcConfDesc m_tConfDesc;
  TRtcTermSet m_tTermSet;
  int32_t m_nForwardCount = 0;
  int32_t m_nReserved = 0;  // not on the wire; for the layers that fill the record
  tagReceivedAddrs m_tTransAddrs{};  // not sent: local and peer address of the received frame
  tagPFC_IPADDR m_tLocalAddr{};  // not sent: calling side, the address to connect from
};

// bye (call up-call type 4, disconnect). "extension" only for reason 26.
struct TRtcDisconnect {
  char m_achCallId[64] = {};
  int32_t m_emReason = 0;  // EmRtcCallReason
  uint8_t m_byExtension = 0;
};

// redirect: the new call id and the address to call instead.
struct TRtcRedirect {
  char m_achCallId[64] = {};
  tagPFC_IPADDR m_tRedirectAddr{};
};

// ===========================================================================
// Bodies of the messages without a call
// ===========================================================================

// redirect_ind (without-call up-call type 0). The two leading addresses are
// not sent: the message goes from the local to the peer address.
struct TRtcRedirectInd {
  tagPFC_IPADDR m_tLocalAddr{};
  tagPFC_IPADDR m_tPeerAddr{};
  char m_achCallId[64] = {};
  tagPFC_IPADDR m_tRedirectAddr{};
  uint16_t m_wCustomNum = 0;
  TRtcCustomItem m_atCustom[kRtcMaxCustomNum] = {};
};

// redirect_rsp and facility (without-call up-call types 1 and 2).
struct TRtcRedirectResult {
  tagPFC_IPADDR m_tLocalAddr{};
  tagPFC_IPADDR m_tPeerAddr{};
  char m_achIdentifier[64] = {};
  int32_t m_emReason = 0;  // EmRtcRedirectResult
};

// ===========================================================================
// Conference bodies: transports, streams and subscriptions
// ===========================================================================

inline constexpr int kRtcMaxStreamDescNum = 64;
inline constexpr int kRtcMaxSubStreamNum = 32;
inline constexpr int kRtcMaxLayerNum = 3;
inline constexpr int kRtcMaxRidNum = 3;
inline constexpr int kRtcMaxRequiredNum = 32;
inline constexpr int kRtcMaxFlowNum = 8;

// transport_req; also the "fingerprint" of transport_rsp.
struct TRtcFingerprint {
  int32_t m_emHashAlg = 0;  // EmRtcHashAlg
  char m_achHash[256] = {};
};

// termnumber_assign.
struct TRtcTermNumber {
  uint16_t m_wMcu = 0;
  uint16_t m_wMt = 0;
  uint32_t m_dwSsrc = 0;
};

// terminallist_req, streamlist_req.
struct TRtcListReq {
  uint16_t m_wListNum = 0;
};

// One stream of a conference (streamlist_rsp/_notify and the stream notices).
struct TRtcStreamDesc {
  TRtcLabel m_tLabel{};
  char m_achE164[129] = {};
  char m_achAlias[129] = {};
  char m_achStreamId[128] = {};
  int32_t m_emMediaType = 0;  // EmRtcMediaType
  TRtcMediaCapSet m_tMediaCap;
  uint8_t m_byIndex = 0;
  int32_t m_emScreenPos = 0;  // EmRtcScreenPos
};

// streamlist_rsp, streamlist_notify: up to 64 streams per message; "bEnd"
// marks the last one.
struct TRtcStreamDescList {
  int32_t m_bEnd = 0;
  int32_t m_emStatus = 0;  // EmRtcMemberStatus
  uint16_t m_wStreamNum = 0;
  TRtcStreamDesc m_atStream[kRtcMaxStreamDescNum];
};

// One terminal of a conference (specChair_rsp; entry of the terminal lists).
struct TRtcTermInfo {
  TRtcLabel m_tLabel{};
  char m_achAlias[129] = {};
  char m_achE164[129] = {};
  tagPFC_IPADDR m_tAddr{};
  uint32_t m_dwSSRC = 0;
  int32_t m_emSubType = 0;  // EmSubMtType, an integer on the wire
  int32_t m_bAudioJoinConf = 0;
};

// One stream asked for by a subscribe.
struct TRtcSubStream {
  char m_achStreamId[128] = {};
  uint8_t m_byLayerNum = 0;
  TRtcVideoCap m_atLayer[kRtcMaxLayerNum];
  int32_t m_emPriority = 0;  // EmRtcStreamPriority
  int32_t m_emPayloadType = 0;  // EmRtcPayloadType
};

// subscribe, subscribe_change.
struct TRtcSubscribe {
  char m_achTransportId[64] = {};
  int32_t m_emSubType = 0;  // EmRtcSubscribeType; "subtype" only when not 0
  uint16_t m_wStreamNum = 0;
  TRtcSubStream m_atStream[kRtcMaxSubStreamNum];
  int32_t m_bSupportAudioRtx = 0;
};

// subscribe_error.
struct TRtcSubscribeError {
  int32_t m_emReason = 0;  // EmRtcTransportError
  char m_achTransportId[64] = {};
  char m_achStreamId[128] = {};
};

// confPassword_rsp.
struct TRtcConfPassword {
  char m_achConfPwd[129] = {};  // never logged
};

// changeMeeting_cmd, changeMeeting_req.
struct TRtcMeetingType {
  int32_t m_emMeetingType = 0;  // EmRtcMeetingType
};

// One simulcast encoding; travels as one "rid" text.
struct TRtcRidItem {
  char m_achRid[16] = {};
  int32_t m_emDirection = 0;  // EmRtcDirection: 2 receive, otherwise send
  uint8_t m_byPayloadType = 255;  // 255: none
  int32_t m_emResolution = 0;  // EmRtcResolution
  int32_t m_nMaxFps = 0;
  int32_t m_nMaxBr = 0;
  int32_t m_nProfile = 0;
};

// Stream extra of an SDP message: one per m-section.
struct TRtcStreamRids {
  char m_achMid[8] = {};  // local mid, not sent
  char m_achStreamId[128] = {};
  uint8_t m_byIndex = 0;
  uint8_t m_byRidCount = 0;  // at most 3
  TRtcRidItem m_atRid[kRtcMaxRidNum];
};

// One entry of a TRtcStreamSet: two values kept by the registrar side (not
// sent; 0 in a received entry) and the stream extra.
struct TRtcStreamSetEntry {
  uint32_t m_dwReserved1 = 0;
  uint32_t m_dwReserved2 = 0;
  TRtcStreamRids m_tRids;
};

// Stream list of the registrar-side SDP record.
struct TRtcStreamSet {
  char m_achTransportId[64] = {};
  int32_t m_bSlides = 0;
  std::vector<TRtcStreamSetEntry> m_vEntries;
};

// ===========================================================================
// Conference bodies: transports, SDP and stream control
// ===========================================================================

// transport_rsp. A fresh record has an IPv4 server address and reason 1.
struct TRtcTransportRsp {
  char m_achTransportId[64] = {};
  tagPFC_IPADDR m_tServerAddr{};
  int32_t m_emReason = 1;  // EmRtcServerResult
  TRtcFingerprint m_tFingerprint;
};

// transport_destroy, restartICE_req: the transport id alone.
struct TRtcTransportId {
  char m_achTransportId[64] = {};
};

// restartICE_rsp.
struct TRtcIceRestartRsp {
  char m_achTransportId[64] = {};
  char m_achIceUfrag[64] = {};
  char m_achIcePwd[64] = {};
};

// One stream id ({"streamid": text}).
struct TRtcStreamId {
  char m_achStreamId[128] = {};
};

// subscribe_stop, publish_stop.
struct TRtcStreamIdList {
  char m_achTransportId[64] = {};
  int32_t m_bSlides = 0;
  std::vector<TRtcStreamId> m_vStreamIds;
  std::string m_strSdp;  // not sent: the application's current SDP for a publish stop
};

// SDP record of the client side: sent as sdp_puboffer / sdp_subanswer,
// received as sdp_pubanswer / sdp_suboffer.
struct TRtcSdpClientParam {
  char m_achTransportId[64] = {};
  std::string m_strSdp;
  int32_t m_bRestartIce = 0;  // not sent
  int32_t m_bSlides = 0;
  int32_t m_bSimulcast = 0;  // not sent
  std::vector<TRtcStreamRids> m_vStreamExtras;
};

// Session fields of the registrar-side SDP record; never on the wire.
struct TRtcSdpSessionBlock {
  std::string m_astrText[5];
  uint64_t m_aqwValue[3] = {};
};

// SDP record of the registrar side: received as sdp_puboffer / sdp_subanswer,
// sent as sdp_pubanswer / sdp_suboffer.
struct TRtcSdpServerParam {
  TRtcStreamSet m_tStreamSet;
  TRtcSdpSessionBlock m_tSession;
  std::string m_strSdp;
};

// One required stream of streamlist_cmd.
struct TRtcStreamRequired {
  TRtcLabel m_tLabel{};
  int32_t m_emMediaType = 0;  // EmRtcMediaType; 0 on receipt becomes video (2)
  int32_t m_emPriority = 0;  // EmRtcStreamPriority
  char m_achStreamId[128] = {};
};

// streamlist_cmd.
struct TRtcStreamRequiredList {
  uint16_t m_wNum = 0;
  TRtcStreamRequired m_atRequired[kRtcMaxRequiredNum];
};

// One flow-control entry.
struct TRtcFlowInfo {
  uint32_t m_dwBitrate = 0;
  int32_t m_bSendFlow = 0;
  char m_achStreamId[128] = {};
};

// flowctrl_cmd.
struct TRtcFlowCtrl {
  uint16_t m_wNum = 0;
  TRtcFlowInfo m_atFlow[kRtcMaxFlowNum];
};

// ===========================================================================
// Conference bodies: members, chair, speaker and terminal control
// ===========================================================================

inline constexpr int kRtcMaxTermInfoNum = 64;
inline constexpr int kRtcMaxInviteNum = 32;
inline constexpr int kRtcMaxTerStatusNum = 64;
inline constexpr int kRtcMaxVideoLoseNum = 3;

// terminallist_rsp, terminallist_notify, viplist_notify: up to 64 terminals
// per message; "bEnd" marks the last one. "left_reason" is sent only for a
// disconnected status (2).
struct TRtcTerminalList {
  int32_t m_bEnd = 0;
  int32_t m_emStatus = 0;  // EmRtcMemberStatus
  int32_t m_emLeftReason = 0;
  uint16_t m_wListCount = 0;
  TRtcTermInfo m_atTermInfo[kRtcMaxTermInfoNum];
};

// One invited terminal. A fresh entry has an IPv4 address.
struct TRtcInviteInfo {
  tagPFC_IPADDR m_tAddr{};
  char m_achName[129] = {};
  uint32_t m_dwBitrate = 0;
};

// inviteTerminal_req.
struct TRtcInviteList {
  uint16_t m_wNum = 0;
  TRtcInviteInfo m_atInvite[kRtcMaxInviteNum];
};

// inviteTerminal_error. A fresh record has an IPv4 address and reason 4.
struct TRtcInviteError {
  tagPFC_IPADDR m_tAddr{};
  char m_achName[129] = {};
  int32_t m_nReason = 4;
};

// applyChair_rsp, delayConfTime_rsp, applySpeaker_rsp, specSpeaker_rsp,
// changeMeeting_rsp: "granted" (1), "denied" (2), "error" (anything else).
struct TRtcApplyResult {
  int32_t m_emResult = 0;  // EmRtcApplyResult
};

// applySpeaker_ind.
struct TRtcSpeakerInd {
  TRtcLabel m_tLabel{};
  char m_achStreamId[128] = {};
};

// makeTerQuiet_cmd, makeTerMute_cmd. A fresh record turns on, as a chair
// command, without forbidding.
struct TRtcTerCtrl {
  TRtcLabel m_tLabel{};
  int32_t m_bTurnOn = 1;
  int32_t m_bForbid = 0;
  int32_t m_bChairCmd = 1;
};

// setAudioVolume_cmd.
struct TRtcAudioVolume {
  int32_t m_bOut = 0;  // the output side's volume
  uint32_t m_dwValue = 0;
};

// Status of one terminal.
struct TRtcTerStatus {
  TRtcLabel m_tLabel{};
  int32_t m_emBoardType = 0;  // EmRtcTerminalType
  uint32_t m_dwEncVol = 0;
  uint32_t m_dwDecVol = 0;
  int32_t m_bMute = 0;
  int32_t m_bQuiet = 0;
};

// termStatus_ind.
struct TRtcTerStatusInd {
  TRtcTerStatus m_tStatus;
  char m_achMac[32] = {};
  char m_achSerialNo[64] = {};
  uint8_t m_byVideoLoseNum = 0;
  int32_t m_abVideoLose[kRtcMaxVideoLoseNum] = {};
};

// termStatusList_notify.
struct TRtcTerStatusList {
  int32_t m_bEnd = 0;
  uint16_t m_wNum = 0;
  TRtcTerStatus m_atStatus[kRtcMaxTerStatusNum];
};

// seeBroadcast_cmd.
struct TRtcSeeBroadcast {
  int32_t m_bTurnOn = 0;
  int32_t m_bForce = 0;
  TRtcLabel m_tLabel{};
  char m_achStreamId[128] = {};
};

// One far-end camera command: a camera message (its type) or an action with
// its argument and timeout.
struct TRtcFeccCmd {
  int32_t m_bCmeMsg = 0;
  uint8_t m_byCmeType = 0;  // sent as "cemtype", read as "cmetype"
  uint8_t m_byAction = 0;
  uint8_t m_byArgument = 0;
  uint8_t m_byTimeout = 0;
};

// fecc_msg.
struct TRtcFeccMsg {
  TRtcFeccCmd m_tFecc;
  TRtcLabel m_tSrcLabel{};
  TRtcLabel m_tDstLabel{};
};

// One terminal-information request: by label (m_bUseLabel, the default) or
// by SSRC.
struct TRtcTermInfoCmd {
  int32_t m_bUseLabel = 1;
  TRtcLabel m_tLabel{};
  uint32_t m_dwSsrc = 0;
  char m_achStreamId[128] = {};
};

// terminalInfo_cmd.
struct TRtcTermInfoCmdList {
  uint16_t m_wNum = 0;
  TRtcTermInfoCmd m_atCmd[kRtcMaxTermInfoNum];
};

// One terminal-information error: by label (the default) or by SSRC.
struct TRtcTermInfoError {
  int32_t m_bUseLabel = 1;
  TRtcLabel m_tLabel{};
  uint32_t m_dwSsrc = 0;
  int32_t m_nErrorCode = 0;
  char m_achStreamId[128] = {};
};

// terminalInfo_error.
struct TRtcTermInfoErrorList {
  uint16_t m_wNum = 0;
  TRtcTermInfoError m_atError[kRtcMaxTermInfoNum];
};

// chimeInStatus_ind.
struct TRtcChimeInStatus {
  uint8_t m_byStatus = 0;
};

// Terminals and streams in one notice (no message carries it).
struct TRtcTermInfoNotify {
  uint16_t m_wTermNum = 0;
  TRtcTermInfo m_atTermInfo[kRtcMaxTermInfoNum];
  uint16_t m_wStreamNum = 0;
  TRtcStreamDesc m_atStream[kRtcMaxStreamDescNum];
};

// ===========================================================================
// Conference bodies: conference information, mixing, layout and messages
// ===========================================================================

inline constexpr int kRtcMaxSimpleStreamNum = 7;
inline constexpr int kRtcMaxMixMemberNum = 16;
inline constexpr int kRtcMaxMixInfoNum = 8;
inline constexpr int kRtcMaxVmpMemberNum = 32;
inline constexpr int kRtcMaxVideoSrcAliasNum = 32;
inline constexpr int kRtcMaxVideoAliasInfoNum = 3;

// Speaker and chair.
struct TRtcSpeakChairInfo {
  TRtcLabel m_tSpeak{};
  TRtcLabel m_tChair{};
  char m_achSpeakStreamId[128] = {};
};

// simpleConfInfo_ind.
struct TRtcSimpleConfInfo {
  TRtcSpeakChairInfo m_tBasic;
  int32_t m_nMixMod = 0;
  int32_t m_nVmpMod = 0;
  uint16_t m_wStreamNum = 0;
  TRtcStreamId m_atStreamId[kRtcMaxSimpleStreamNum];
};

// confWillEnd_ind, delayConfTime_req, delayConfTime_ind.
struct TRtcConfTime {
  uint32_t m_dwTime = 0;
};

// Selectors of modifyConfInfo_req (and modifyConfInfo_rsp).
inline constexpr int32_t kRtcModConfName = 1;
inline constexpr int32_t kRtcModDuration = 2;
inline constexpr int32_t kRtcModPassword = 3;
inline constexpr int32_t kRtcModDualMode = 4;
inline constexpr int32_t kRtcModAddAlias = 5;
inline constexpr int32_t kRtcModOpenMode = 6;
inline constexpr int32_t kRtcModConfDumb = 7;
inline constexpr int32_t kRtcModConfClosed = 8;

// modifyConfInfo_req: the selector and the one value it selects. A fresh
// record selects the name and has open mode 1.
struct TRtcModifyConfInfo {
  int32_t m_nType = kRtcModConfName;
  char m_achConfName[129] = {};
  uint32_t m_dwDuration = 0;
  char m_achPassword[64] = {};  // never logged
  int32_t m_nDualMode = 0;
  int32_t m_bAddAlias = 0;
  int32_t m_nOpenMode = 1;
  int32_t m_bConfDumb = 0;
  int32_t m_bConfClosed = 0;
};

// modifyConfInfo_rsp. A fresh record has selector 1.
struct TRtcModifyConfRsp {
  int32_t m_nType = kRtcModConfName;
  int32_t m_emResult = 0;  // EmRtcApplyResult
};

struct TRtcDateTime {
  uint32_t m_dwYear = 0;
  uint32_t m_dwMonth = 0;
  uint32_t m_dwDay = 0;
  uint32_t m_dwHour = 0;
  uint32_t m_dwMinute = 0;
  uint32_t m_dwSecond = 0;
};

// Mixing parameters. A fresh record has mix mode 1.
struct TRtcMixParam {
  int32_t m_nMixMod = 1;
  uint16_t m_wMemberNum = 0;
  TRtcLabel m_atMember[kRtcMaxMixMemberNum]{};
  uint32_t m_dwMaxMtNum = 0;
};

// confinfo_ind. A fresh record has open mode 1 (and mix mode 1).
struct TRtcConfInfo {
  TRtcDateTime m_tStartTime;
  uint32_t m_dwDuration = 0;
  uint32_t m_dwConfBitrate = 0;
  char m_achConfName[129] = {};
  char m_achConfE164[129] = {};
  char m_achConfPwd[129] = {};  // never logged
  int32_t m_bConfDumb = 0;
  int32_t m_bConfClosed = 0;
  int32_t m_bBroadcast = 0;
  int32_t m_nOpenMode = 1;
  int32_t m_nDualMode = 0;
  int32_t m_nConfType = 0;
  int32_t m_nRecordType = 0;
  int32_t m_nRecordMode = 0;
  TRtcMixParam m_tMixParam;
  uint16_t m_wConfScale = 0;
  TRtcSpeakChairInfo m_tBasic;
};

// recordinfo_notify.
struct TRtcRecordInfo {
  int32_t m_nRecordType = 0;
  int32_t m_nRecordMode = 0;
};

// One mixed stream.
struct TRtcMixInfo {
  TRtcLabel m_tLabel{};
  char m_achE164[129] = {};
  char m_achStreamId[128] = {};
};

// mixStreamlist_notify.
struct TRtcMixStreamList {
  uint16_t m_wNum = 0;
  TRtcMixInfo m_atMix[kRtcMaxMixInfoNum];
};

// One member of the picture composition.
struct TRtcVmpMember {
  TRtcLabel m_tLabel{};
  uint32_t m_dwId = 0;
  char m_achStreamId[128] = {};
};

// vmpParam_notify. A fresh record has composition style 2.
struct TRtcVmpParam {
  int32_t m_bForce = 0;
  int32_t m_bVmpPublish = 0;
  uint16_t m_wMemberNum = 0;
  TRtcVmpMember m_atMember[kRtcMaxVmpMemberNum];
  int32_t m_nVmpStyle = 2;
  int32_t m_nVmpMod = 0;
};

// simpleMsg_ind.
struct TRtcSimpleMsg {
  int32_t m_nMsgType = 0;
  int32_t m_nMsgSpeed = 0;
  uint16_t m_wRollTimes = 0;
  TRtcLabel m_tSrcLabel{};
  TRtcLabel m_tDstLabel{};
  char m_achSimpleMsg[4096] = {};
};

// confSubscribe_cmd.
struct TRtcConfSubscribe {
  int32_t m_nConfSubStatus = 0;   // 1 subscribe, 0 cancel
  int32_t m_nConfSubMsgType = 0;
};

// Alias of one video source.
struct TRtcVideoSrcAlias {
  uint8_t m_byVideoSrcIndex = 0;
  char m_achVideoSrcAlias[129] = {};
};

// The aliases of one codec.
struct TRtcVideoAliasInfo {
  int32_t m_nCodecType = 0;
  int32_t m_nCodecIndex = 0;
  uint16_t m_wNum = 0;
  TRtcVideoSrcAlias m_atAlias[kRtcMaxVideoSrcAliasNum];
};

// videoAlias_ind, videoAlias_rsp.
struct TRtcVideoAlias {
  TRtcLabel m_tLabel{};
  uint16_t m_wNum = 0;
  TRtcVideoAliasInfo m_atInfo[kRtcMaxVideoAliasInfoNum];
};

// watermark_notify.
struct TRtcWatermark {
  int32_t m_bWatermark = 0;
};

// vrs_msg, custom_msg: a kind and a free text passed through unchanged.
struct TRtcTypeValue {
  char m_achType[64] = {};
  char m_achValue[8192] = {};
};

// ===========================================================================
// H.264 capability and the alternative capability sets
// ===========================================================================

// A 16-byte media entry of the alternative sets; begins like TRtcAudioCap.
struct TRtcMediaEntry {
  int32_t m_emPayloadType = 0;
  int32_t m_nSampleRate = 0;
  uint16_t m_wPayload = 0;
  uint16_t m_wReserved = 0;
  uint32_t m_dwReserved = 0;
};
static_assert(sizeof(TRtcMediaEntry) == 16);

// The 20-byte opus entry of an audio set.
struct TRtcOpusMediaEntry {
  TRtcMediaEntry m_tMedia;
  uint32_t m_dwExtra = 0;
};
static_assert(sizeof(TRtcOpusMediaEntry) == 20);

// H.264 capability: MaxMBPS / MaxFS arithmetic and the level of ITU-T H.241.
struct TRtcH264VideoCap {
  TRtcMediaEntry m_tMedia;  // m_tMedia.m_wPayload is the payload number
  int32_t m_nProfile = 0;  // 0: any profile
  uint8_t m_byLevel = 0;  // H.241 level code
  int32_t m_nMaxMBPS = 0;
  int32_t m_nMaxFS = 0;
  uint32_t m_dwReserved1 = 0;
  uint32_t m_dwReserved2 = 0;
  int32_t m_bValid = 0;  // used by CRtcVideoAlterCap

  // The frame rate allowed at a size (0 when the frame does not fit; 255 at most).
  uint8_t GetResolution(uint16_t wWidth, uint16_t wHeight) const;
  uint8_t GetResolution(int32_t emResolution) const;
  bool IsSupport(uint16_t wWidth, uint16_t wHeight, uint8_t byFps) const;
  bool IsSupport(int32_t emResolution, uint8_t byFps) const;
  // Widens MaxFS and MaxMBPS to cover the size at the rate and sets the level.
  void SetResolution(uint16_t wWidth, uint16_t wHeight, uint8_t byFps);
  void SetResolution(int32_t emResolution, uint8_t byFps);
};
// a <= b: a fits b (MaxMBPS and MaxFS not above b's; profile 0 or b's).
bool operator<=(const TRtcH264VideoCap& a, const TRtcH264VideoCap& b);
// Byte-for-byte equality of the whole record.
bool operator==(const TRtcH264VideoCap& a, const TRtcH264VideoCap& b);

inline constexpr int kRtcAudioAlterMax = 5;
inline constexpr int kRtcVideoAlterMax = 10;
inline constexpr int kRtcVideoH264Max = 5;
inline constexpr uint8_t kRtcAlterAllIndex = 255;  // DelMedia: every occurrence

// The audio capabilities offered for one medium: opus, red and one rtx.
class CRtcAudioAlterCap {
 public:
  int32_t m_aemPayload[kRtcAudioAlterMax];  // 255: empty slot
  uint8_t m_byMediaCount;
  TRtcOpusMediaEntry m_tOpus;
  TRtcMediaEntry m_tRed;
  uint8_t m_byRtxFlag;
  uint8_t m_abyRtxIndex[kRtcAudioAlterMax];
  TRtcMediaEntry m_atRtx[kRtcAudioAlterMax];

  CRtcAudioAlterCap();
  // opus takes the whole 20-byte entry; red and rtx its leading 16 bytes.
  bool AddMedia(int32_t emPayloadType, const TRtcOpusMediaEntry& tEntry);
  // opus takes the entry with a zero extra value.
  bool AddMedia(int32_t emPayloadType, const TRtcMediaEntry& tEntry);
  bool GetMedia(int32_t emPayloadType, uint8_t byIndex, TRtcOpusMediaEntry& tEntry) const;
  bool GetMedia(int32_t emPayloadType, uint8_t byIndex, TRtcMediaEntry& tEntry) const;
  bool DelMedia(int32_t emPayloadType, uint8_t byIndex);
};

// The video capabilities offered for one medium: up to five H.264, red and
// up to ten rtx.
class CRtcVideoAlterCap {
 public:
  int32_t m_aemPayload[kRtcVideoAlterMax];  // 255: empty slot
  uint8_t m_byMediaCount;
  uint8_t m_byH264Count;
  uint8_t m_abyH264Index[kRtcVideoH264Max];
  TRtcH264VideoCap m_atH264[kRtcVideoH264Max];
  uint8_t m_abyRed[13];  // the first 13 bytes of the red entry
  uint8_t m_byRtxCount;
  uint8_t m_abyRtxIndex[kRtcVideoAlterMax];
  TRtcMediaEntry m_atRtx[kRtcVideoAlterMax];

  CRtcVideoAlterCap();
  // H.264 only.
  bool AddMedia(int32_t emPayloadType, const TRtcH264VideoCap& tEntry);
  // red (first 13 bytes kept) and rtx.
  bool AddMedia(int32_t emPayloadType, const TRtcMediaEntry& tEntry);
  // H.264, index 0-4.
  bool GetMedia(int32_t emPayloadType, uint8_t byIndex, TRtcH264VideoCap& tEntry) const;
  // red (13 bytes over a zero entry) and rtx, index 0-9.
  bool GetMedia(int32_t emPayloadType, uint8_t byIndex, TRtcMediaEntry& tEntry) const;
  bool DelMedia(int32_t emPayloadType, uint8_t byIndex);
};

// Audio capability set: further capability fields and the alternative set.
struct TRtcAudioCapSet {
  uint32_t m_adwLeading[4] = {};
  CRtcAudioAlterCap m_tAlterCap;
};

// Video capability set: further fields, the alternative set, further fields.
struct TRtcVideoCapSet {
  uint32_t m_adwLeading[4] = {};
  CRtcVideoAlterCap m_tAlterCap;
  uint32_t m_adwTrailing[4] = {};
};

// One byte per resolution 1-44.
struct TRtcResolutionBytes {
  uint8_t m_abyValue[emRtcResolutionMax] = {};

  // false for a value outside 1-44.
  bool Set(int32_t emResolution, uint8_t byValue);
  // 0 for a value outside 1-44.
  uint8_t Get(int32_t emResolution) const;
};
