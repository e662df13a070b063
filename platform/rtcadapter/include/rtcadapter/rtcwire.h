#pragma once
// The RTC signalling wire: the message header, the address record, the four
// message classes with their names, the small sub-records shared by many
// bodies, and every enumeration that travels as a string.
//
// One message is one compact JSON object (keys in byte order, no blanks)
// followed by "\n": the header keys at the top level and the body under
// "data". The JSON codec itself lives in the adapter (src/wire_*.h).

#include <cstdint>
#include <string>

// ---------------------------------------------------------------- header

// The header of one signalling message: built by the sender, read from the
// raw text on receipt. Empty branch, tsxver 0 and cseq 0 are not written.
struct TMsgHeader {
  std::string m_strGuid;    // "callid": the registration's or call's id
  std::string m_strMsgId;   // "msgid": the wire name of the message
  std::string m_strFrom;    // "from": user@address:port, or ""
  std::string m_strTo;      // "to"
  std::string m_strBranch;  // "branch": transaction key, written when not empty
  int32_t m_nTsxVer = 0;    // "tsxver": written when > 0
  int32_t m_nCseq = 0;      // "cseq": written when > 0
};

// ---------------------------------------------------------------- addresses

inline constexpr int32_t kRtcAddrFamilyV4 = 1;
inline constexpr int32_t kRtcAddrFamilyV6 = 5;

// The adapter's address record. Only the family, the address bytes (IPv4 in
// the first four, network order) and the port (host order) carry meaning;
// compare addresses by these three (TRtcAddrLess), never byte by byte.
struct tagPFC_IPADDR {
  int32_t nFamily = kRtcAddrFamilyV4;  // 1 IPv4, 5 IPv6
  uint8_t abyAddr[16] = {};
  uint32_t dwScopeId = 0;  // IPv6 scope; not carried on the wire
  uint16_t wPort = 0;
};

// Number of meaningful address bytes of a family (4, 16, or 0 for neither).
inline constexpr int RtcAddrByteCount(int32_t family) {
  return family == kRtcAddrFamilyV4 ? 4 : (family == kRtcAddrFamilyV6 ? 16 : 0);
}

// Strict weak order over family, meaningful address bytes and port (the
// rest is ignored), for ordered maps keyed by address.
struct TRtcAddrLess {
  bool operator()(const tagPFC_IPADDR& a, const tagPFC_IPADDR& b) const {
    if (a.nFamily != b.nFamily) return a.nFamily < b.nFamily;
    for (int i = 0; i < RtcAddrByteCount(a.nFamily); ++i)
      if (a.abyAddr[i] != b.abyAddr[i]) return a.abyAddr[i] < b.abyAddr[i];
    return a.wPort < b.wPort;
  }
};

// The two addresses of a received frame: where it arrived, where it came from.
struct tagReceivedAddrs {
  tagPFC_IPADDR tLocalAddr;  // "DstAddr" of the transport's log lines
  tagPFC_IPADDR tPeerAddr;   // "SrcAddr"
};

// ---------------------------------------------------------------- classes and names

enum EmRtcMsgClass : int32_t {
  emRtcMsgClassReg = 1,
  emRtcMsgClassCall = 2,
  emRtcMsgClassConf = 3,
  emRtcMsgClassWithoutCall = 4,
};

inline constexpr int kRtcRegMsgNum = 4;
inline constexpr int kRtcCallMsgNum = 9;
inline constexpr int kRtcConfMsgNum = 84;
inline constexpr int kRtcWithoutCallMsgNum = 3;

// Type numbers within each class (the wMsgType of the API and up-calls).
enum EmRtcRegMsgType : uint16_t {
  emRtcRegisterReq = 0,
  emRtcRegisterRsp = 1,
  emRtcUnRegisterReq = 2,
  emRtcUnRegisterRsp = 3,
  emRtcRegTransportLost = 4,  // up-call only: the registration's transport was lost
};
enum EmRtcCallMsgType : uint16_t {
  emRtcCallSetup = 0,
  emRtcCallCallIncomming = 1,  // "callincomming": up-call of a received setup; never on the wire
  emRtcCallAnswer = 2,    // sent on the wire as connect
  emRtcCallConnect = 3,
  emRtcCallDisconnect = 4,  // up-call of a received bye; never on the wire
  emRtcCallBye = 5,
  emRtcCallKeepAlive = 6,
  emRtcCallKeepAliveRsp = 7,
  emRtcCallRedirect = 8,
};
enum EmRtcWithoutCallMsgType : uint16_t {
  emRtcRedirectInd = 0,
  emRtcRedirectRsp = 1,
  emRtcFacility = 2,
};
// Conference types 0..83 follow the name table; the ones the adapter itself
// treats specially and the ones the RTC service sends are named here.
enum EmRtcConfMsgType : uint16_t {
  emRtcConfTransportReq = 0,
  emRtcConfTransportRsp = 1,
  emRtcConfTransportDestroy = 2,
  emRtcConfTerminalListReq = 4,
  emRtcConfStreamListReq = 7,
  emRtcConfStreamListCmd = 11,
  emRtcConfSubscribe = 12,
  emRtcConfSubscribeChange = 13,
  emRtcConfSubscribeError = 14,
  emRtcConfSubscribeStop = 15,
  emRtcConfPublishStop = 16,
  emRtcConfSdpPubOffer = 17,
  emRtcConfSdpPubAnswer = 18,
  emRtcConfSdpSubOffer = 19,
  emRtcConfSdpSubAnswer = 20,
  emRtcConfInviteTerminalReq = 21,
  emRtcConfDropTerminal = 23,
  emRtcConfSimpleConfInfoInd = 24,
  emRtcConfDropConference = 26,
  emRtcConfApplyChairReq = 27,
  emRtcConfSpecChairReq = 30,
  emRtcConfCancelChairInd = 32,
  emRtcConfMakeTerQuietCmd = 33,
  emRtcConfMakeTerMuteCmd = 34,
  emRtcConfCancelMuteReq = 36,
  emRtcConfTermStatusInd = 37,
  emRtcConfDelayConfTimeReq = 39,
  emRtcConfModifyConfInfoReq = 42,
  emRtcConfApplySpeakerReq = 44,
  emRtcConfSpecSpeakerReq = 47,
  emRtcConfCancelSpeakerCmd = 50,
  emRtcConfConfPasswordRsp = 53,
  emRtcConfFeccMsg = 58,
  emRtcConfRestartIceReq = 59,
  emRtcConfRestartIceRsp = 60,
  emRtcConfConfInfoReq = 62,
  emRtcConfChangeMeetingReq = 66,
  emRtcConfConfSubscribeCmd = 68,
  emRtcConfTerminalInfoCmd = 69,
  emRtcConfChimeInReq = 71,
  emRtcConfAddTerToMixCmd = 74,
  emRtcConfRemoveTerFromMixCmd = 75,
  emRtcConfVideoAliasInd = 77,
  emRtcConfVideoAliasReq = 78,
  emRtcConfCustomMsg = 82,
  emRtcConfAutoAck = 83,
};

// The four name tables, in type order. Names are byte for byte the wire's.
extern const char* const g_achRtcRegMsgName[kRtcRegMsgNum];
extern const char* const g_achRtcCallMsgName[kRtcCallMsgNum];
extern const char* const g_achRtcConfMsgName[kRtcConfMsgNum];
extern const char* const g_achRtcWithoutCallMsgName[kRtcWithoutCallMsgNum];

// Name of a type of a class; null when the class or the type is out of range.
const char* RtcMsgName(int32_t msgClass, int32_t msgType);
// Name for log lines: RtcMsgName or "unknown".
const char* RtcMsgNameOrUnknown(int32_t msgClass, int32_t msgType);

// ---------------------------------------------------------------- shared sub-records

inline constexpr int kRtcNameLen = 129;  // names (caller, callee, e164, alias): 128 characters

enum EmRtcVendor : int32_t {
  emRtcVendorQuor = 2,
  emRtcVendorUnknown = 21,
};

// {"product": text, "version": text}; the vendor id is not sent.
struct TRtcVendorData {
  EmRtcVendor m_emVendorId = emRtcVendorQuor;
  char m_achProduct[128] = {};
  char m_achVersion[32] = {};
};

// {"mcu": unsigned, "mt": unsigned}
struct TRtcLabel {
  uint16_t m_wMcuNo = 0;
  uint16_t m_wMtNo = 0;
};

// {"type": text, "value": text}
struct TRtcCustomItem {
  char m_achType[64] = {};
  char m_achValue[512] = {};
};

// ---------------------------------------------------------------- enumerations
// Enumerators carry the wire value; values outside a table may still occur in
// records (a text outside the table reads as the table's default).

enum EmRtcAuthResult : int32_t {
  emRtcAuthSuccess = 1,
  emRtcAuthNeedAuth = 101,
  emRtcAuthTypeError = 102,
  emRtcAuthFailed = 103,
  emRtcAuthDuplicated = 104,
  emRtcAuthNotAllowed = 105,
};

enum EmRtcAuthScheme : int32_t {
  emRtcAuthSchemeDigest = 1,
  emRtcAuthSchemeToken = 2,
};

enum EmRtcApplyResult : int32_t {
  emRtcApplyGranted = 1,
  emRtcApplyDenied = 2,
};

enum EmRtcServerResult : int32_t {
  emRtcServerSuccess = 1,
  emRtcServerUnregistered = 2,
  emRtcServerInternal = 3,
  emRtcServerInvalidParam = 4,
  emRtcServerInvalidOperation = 5,
  emRtcServerTimeout = 6,
  emRtcServerOperationFail = 7,
  emRtcServerRasException = 8,
};

enum EmRtcScreenPos : int32_t {
  emRtcScreenNone = 0,
  emRtcScreenLeft = 1,
  emRtcScreenCenter = 2,
  emRtcScreenRight = 3,
};

enum EmRtcVideoProfile : int32_t {
  emRtcProfileUnknown = 0,
  emRtcProfileH265Main = 1,
  emRtcProfileH265Main10 = 2,
  emRtcProfileH265MainStill = 3,
  emRtcProfileH264Baseline = 66,
  emRtcProfileH264Main = 77,
  emRtcProfileH264Extended = 88,
  emRtcProfileH264High = 100,
};

enum EmRtcMediaType : int32_t {
  emRtcMediaUnknown = 0,
  emRtcMediaAudio = 1,
  emRtcMediaVideo = 2,
  emRtcMediaMixAudio = 3,
  emRtcMediaDualVideo = 4,
  emRtcMediaConfAudio = 5,
  emRtcMediaConfVideo = 6,
  emRtcMediaConfVmp = 7,
};

enum EmRtcMemberStatus : int32_t {
  emRtcMemberUnknown = 0,
  emRtcMemberConnected = 1,
  emRtcMemberDisconnected = 2,
  emRtcMemberDeleted = 3,
};

enum EmRtcHashAlg : int32_t {
  emRtcHashNone = 0,
  emRtcHashMd2 = 1,
  emRtcHashMd5 = 2,
  emRtcHashSm3 = 3,
  emRtcHashSm4 = 4,
  emRtcHashSha1 = 5,
  emRtcHashSha224 = 6,
  emRtcHashSha256 = 7,
  emRtcHashSha384 = 8,
  emRtcHashSha512 = 9,
};

enum EmRtcRedirectResult : int32_t {
  emRtcRedirectNone = 0,
  emRtcRedirectSuccess = 1,
  emRtcRedirectFailedConnectFailed = 2,
  emRtcRedirectFailedCalleeNoRegisted = 3,
  emRtcRedirectFacilityForSetup = 4,
};

enum EmRtcDirection : int32_t {
  emRtcDirUnknown = 0,
  emRtcDirSendOnly = 1,
  emRtcDirRecvOnly = 2,
  emRtcDirSendRecv = 3,
  emRtcDirInactive = 4,
};

enum EmRtcTransportError : int32_t {
  emRtcTpErrNone = 0,
  emRtcTpErrTimeout = 1,
  emRtcTpErrNoWorkerRes = 2,
  emRtcTpErrResException = 3,
  emRtcTpErrUnregistered = 10,
  emRtcTpErrProducerNoResolution = 11,
  emRtcTpErrWorkerFullLoad = 12,
  emRtcTpErrInvalidParam = 13,
  emRtcTpErrTransportNotExist = 14,
  emRtcTpErrProducerNotExist = 15,
  emRtcTpErrInternal = 16,
  emRtcTpErrInvalidSdp = 17,
  emRtcTpErrInvalidResolution = 18,
};

enum EmRtcStreamPriority : int32_t {
  emRtcPriorityLow = 0,
  emRtcPriorityMiddle = 1,
  emRtcPriorityHigh = 2,
};

enum EmRtcSubscribeType : int32_t {
  emRtcSubNull = 0,
  emRtcSubChange = 1,
  emRtcSubPause = 2,
  emRtcSubResume = 3,
};

enum EmRtcMeetingType : int32_t {
  emRtcMeetingSpeaking = 0,
  emRtcMeetingAudience = 1,
};

enum EmRtcSetupRole : int32_t {
  emRtcSetupUnknown = 0,
  emRtcSetupActive = 1,
  emRtcSetupPassive = 2,
  emRtcSetupActPass = 3,
  emRtcSetupHoldConn = 4,
};

enum EmRtcCandidateType : int32_t {
  emRtcCandUnknown = 0,
  emRtcCandHost = 1,
  emRtcCandSrflx = 2,
  emRtcCandPrflx = 3,
  emRtcCandRelay = 4,
};

enum EmRtcTransportProto : int32_t {
  emRtcProtoUnknown = 0,
  emRtcProtoTcp = 1,
  emRtcProtoUdp = 2,
};

enum EmRtcRtpHdrExt : int32_t {
  emRtcHdrExtNone = 0,
  emRtcHdrExtSdesMid = 1,
  emRtcHdrExtRtpStreamId = 2,
  emRtcHdrExtRepairedRtpStreamId = 3,
  emRtcHdrExtTransportCc = 4,
  emRtcHdrExtAbsSendTime = 5,
  emRtcHdrExtFrameMarking07 = 6,
  emRtcHdrExtFrameMarking = 7,
  emRtcHdrExtAudioLevel = 8,
  emRtcHdrExtVideoOrientation = 9,
  emRtcHdrExtTimeOffset = 10,
};

// The terminal board types of a status entry: one per product model, 160..177.
enum EmRtcTerminalType : int32_t {
  emRtcTerminalUnknown = 0,
  emRtcTerminalFirst = 160,
  emRtcTerminalLast = 177,
};

// Why a call ended or failed (values up to 119; 34..99 and 118 are reserved).
enum EmRtcCallReason : int32_t {
  emRtcReasonBusy = 1,
  emRtcReasonNormal = 2,
  emRtcReasonRejected = 3,
  emRtcReasonUnreachable = 4,
  emRtcReasonLocal = 5,
  emRtcReasonUnknown = 6,
  emRtcReasonAlredayInDualStream = 7,
  emRtcReasonNormalPeer = 8,
  emRtcReasonAbnormal = 9,
  emRtcReasonAbnormalPeer = 10,
  emRtcReasonMultiConfOver = 11,
  emRtcReasonConfAlredayExit = 12,
  emRtcReasonInvalidDestAddr = 13,
  emRtcReasonCallFull = 14,
  emRtcReasonMaxMtNum = 15,
  emRtcReasonStreamEncryptKeyNotEqual = 16,
  emRtcReasonNotAcceptCall = 17,
  emRtcReasonSFUResourceDeplete = 18,
  emRtcReasonElseWhereConf = 19,
  emRtcReasonMultiDeviceJoinConf = 20,
  emRtcReasonConfOpenModeClose = 21,
  emRtcReasonPeerNotExist = 22,
  emRtcReasonRoleChange = 23,
  emRtcReasonPriorConfForceCall = 24,
  emRtcReasonChannelNoAuth = 25,
  emRtcReasonCallProtocolNotMatch = 26,
  emRtcReasonNotRegedForCall = 27,
  emRtcReasonNotReadyForCall = 28,
  emRtcReasonConfPasswordEmpty = 29,
  emRtcReasonNotAnswered = 30,
  emRtcReasonConfTypeQuantum = 31,
  emRtcReasonPrivateMeetingNotStarted = 32,
  emRtcReasonChangeToWait = 33,
  emRtcReasonRmtReconnect = 100,
  emRtcReasonEncrypeErr = 101,
  emRtcReasonAdaptBusy = 102,
  emRtcReasonMccDrop = 103,
  emRtcReasonChairDrop = 104,
  emRtcReasonMMcuDrop = 105,
  emRtcReasonConfReleaseNoMt = 106,
  emRtcReasonConfReleaseNoJoinedMt = 107,
  emRtcReasonConfReleaseOnlyOneMt = 108,
  emRtcReasonException = 109,
  emRtcReasonMpDisconnect = 110,
  emRtcReasonDonotDisturb = 111,
  emRtcReasonLoadTlsCertFailed = 112,
  emRtcReasonAuthenticationErr = 113,
  emRtcReasonPasswordError = 115,
  emRtcReasonNetworkConnectedFailed = 116,
  emRtcReasonNetworkBroken = 117,
  emRtcReasonAlreadyInThisConf = 119,
};
