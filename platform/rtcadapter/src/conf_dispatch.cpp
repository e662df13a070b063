// Conference-message dispatch: received conference messages of a call.
//
// One row per conference type: how its body is read and which of the
// transaction rules apply (tsx: the receive side of the call's transaction;
// guard: hand up only when the transaction says so; ack: answer with
// "auto_ack" after the up-call). One mechanism reads the row; the transport
// answer, subscribe, the stops, the SDP answers and offers, the ICE-restart
// answer and simpleConfInfo_ind have their own steps.

#include "conf_dispatch.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "adapter_state.h"
#include "body_codec.h"
#include "call.h"
#include "rtc_log.h"
#include "rtcadapter/rtcbodies.h"
#include "sdp_session.h"
#include "transport.h"
#include "wire_json.h"

namespace {

enum ConfRxRule : uint32_t {
  kConfRxTsx = 0x1,    // receive side of the call's transaction
  kConfRxGuard = 0x2,  // up-call only when the transaction lets it through
  kConfRxAck = 0x4,    // "auto_ack" after the up-call
};

// One received message being handled.
struct ConfRx {
  std::string_view text;
  std::string text_z;  // the text with its end NUL, for the transaction
  const TMsgHeader& header;
  int32_t hCall;
  uint16_t wMsgType;
  uint32_t rules;
};

using ConfRxHandler = int32_t (*)(ConfRx& rx);

struct TConfRxRow {
  ConfRxHandler handler;
  uint32_t rules;
};

const char* ConfRxName(uint16_t wMsgType) { return RtcMsgNameOrUnknown(emRtcMsgClassConf, wMsgType); }

std::string ConfRxFixedText(const char* text, size_t size) { return std::string(text, strnlen(text, size)); }

// Runs the receive side of the transaction when the row asks for it; false
// when a guarded message must not be handed up.
// The stops run it without the message text.
bool ConfRxRunTsx(ConfRx& rx, std::span<const std::string> check_ids = {}, bool with_text = true) {
  if (!(rx.rules & kConfRxTsx)) return true;
  const bool pass =
      HandleTsx(rx.hCall, rx.wMsgType, 0, rx.header.m_strBranch, with_text ? rx.text_z.c_str() : nullptr, check_ids);
  return pass || !(rx.rules & kConfRxGuard);
}

// Answers with "auto_ack" when the row asks for it.
void ConfRxAck(const ConfRx& rx) {
  if (rx.rules & kConfRxAck) SendAutoAck(rx.hCall, rx.wMsgType, rx.header);
}

int32_t ConfRxUpCallAndAck(ConfRx& rx, const void* body, uint16_t len) {
  NotifyConfMsg(rx.hCall, rx.wMsgType, static_cast<const uint8_t*>(body), len);
  ConfRxAck(rx);
  return 0;
}

template <class T>
int32_t ConfRxUpCallAndAck(ConfRx& rx, const T& rec) {
  NotifyConfRecord(rx.hCall, rx.wMsgType, rec);
  ConfRxAck(rx);
  return 0;
}

// Decodes the body into rec. A body that does not decode leaves the record
// at the defaults it was cleared to (nothing of a half-read body stays), and
// the message is handled with that record.
template <class T>
void ConfRxRead(const ConfRx& rx, T& rec) {
  if (RtcParseBody(rx.text, rec)) return;
  rec = T{};
  RtcLog(LOG_INFO, "[ProcessingConfMsg] body of %s( %d ) does not decode, handled with its defaults, hCall = %d\n",
         ConfRxName(rx.wMsgType), rx.wMsgType, rx.hCall);
}

template <class T>
int32_t ConfRxPlain(ConfRx& rx) {
  T rec{};
  ConfRxRead(rx, rec);
  if (!ConfRxRunTsx(rx)) return 0;
  return ConfRxUpCallAndAck(rx, rec);
}

// Messages without a body: their receipt is the event.
int32_t ConfRxNoBody(ConfRx& rx) {
  if (!ConfRxRunTsx(rx)) return 0;
  return ConfRxUpCallAndAck(rx, nullptr, 0);
}

// simpleConfInfo_ind: the speaker's stream id stands first among the stream
// ids handed up, and the list holds at least that one.
int32_t ConfRxSimpleConfInfo(ConfRx& rx) {
  TRtcSimpleConfInfo rec{};
  ConfRxRead(rx, rec);
  memcpy(rec.m_atStreamId[0].m_achStreamId, rec.m_tBasic.m_achSpeakStreamId,
         sizeof(rec.m_atStreamId[0].m_achStreamId));
  if (rec.m_wStreamNum == 0) rec.m_wStreamNum = 1;
  return ConfRxUpCallAndAck(rx, rec);
}

int32_t ConfRxAutoAck(ConfRx& rx) {
  (void)ConfRxRunTsx(rx);
  return 0;
}

int32_t ConfRxTransportRsp(ConfRx& rx) {
  TRtcTransportRsp rec{};
  ConfRxRead(rx, rec);
  (void)ConfRxRunTsx(rx);
  const std::string tpid = ConfRxFixedText(rec.m_achTransportId, sizeof(rec.m_achTransportId));
  // A repeated answer for a transport id that already has its session keeps
  // that session; a second one under the same id could never be found.
  if (FindSdpSession(tpid) == nullptr && !CreateSdpSession(tpid)) {
    RtcLog(LOG_EXP, "[ProcessingConfMsg] receive h_transport_rsp, CreateSdpSession failed\n");
    return -1;
  }
  return ConfRxUpCallAndAck(rx, rec);
}

int32_t ConfRxSubscribe(ConfRx& rx) {
  TRtcSubscribe rec{};
  ConfRxRead(rx, rec);
  const int count = rec.m_wStreamNum < kRtcMaxSubStreamNum ? rec.m_wStreamNum : kRtcMaxSubStreamNum;
  bool pass = true;
  for (int i = 0; i < count; ++i) {
    const std::string id = ConfRxFixedText(rec.m_atStream[i].m_achStreamId, sizeof(rec.m_atStream[i].m_achStreamId));
    const std::string key = count == 1 ? rx.header.m_strBranch : rx.header.m_strBranch + "+" + std::to_string(i + 1);
    if (!HandleTsx(rx.hCall, rx.wMsgType, 0, key, rx.text_z.c_str(), {&id, 1})) pass = false;
  }
  if (!pass) return 0;
  return ConfRxUpCallAndAck(rx, rec);
}

int32_t ConfRxSubscribeError(ConfRx& rx) {
  TRtcSubscribeError rec{};
  ConfRxRead(rx, rec);
  const std::string id = ConfRxFixedText(rec.m_achStreamId, sizeof(rec.m_achStreamId));
  if (!ConfRxRunTsx(rx, {&id, 1})) return 0;
  return ConfRxUpCallAndAck(rx, rec);
}

int32_t ConfRxStop(ConfRx& rx) {
  TRtcStreamIdList rec{};
  ConfRxRead(rx, rec);
  std::vector<std::string> ids;
  if (rx.wMsgType == emRtcConfSubscribeStop) {
    for (const auto& id : rec.m_vStreamIds) ids.push_back(ConfRxFixedText(id.m_achStreamId, sizeof(id.m_achStreamId)));
  }
  if (!ConfRxRunTsx(rx, ids, false)) return 0;
  return ConfRxUpCallAndAck(rx, rec);
}

// sdp_puboffer, sdp_subanswer (the registrar side's offers and answers).
int32_t ConfRxSdpServer(ConfRx& rx) {
  TRtcSdpServerParam rec{};
  ConfRxRead(rx, rec);
  if (!ConfRxRunTsx(rx)) return 0;
  return ConfRxUpCallAndAck(rx, rec);
}

// sdp_pubanswer, sdp_suboffer: merged into the session, handed up complete.
int32_t ConfRxSdpClient(ConfRx& rx) {
  TRtcSdpClientParam rec{};
  ConfRxRead(rx, rec);
  std::vector<std::string> check;
  if (!rec.m_vStreamExtras.empty()) {
    check.push_back(ConfRxFixedText(rec.m_vStreamExtras.front().m_achStreamId,
                                    sizeof(rec.m_vStreamExtras.front().m_achStreamId)));
  }
  if (!ConfRxRunTsx(rx, check)) return 0;
  TSdpSession* session = FindSdpSession(ConfRxFixedText(rec.m_achTransportId, sizeof(rec.m_achTransportId)));
  if (session == nullptr) {
    RtcLog(LOG_EXP, "[ProcessingConfMsg] FindSdpSession failed !\n");
    return -1;
  }
  if (RtcLogEnabled(LOG_DETAIL)) {
    RtcLog(LOG_DETAIL, "[ProcessingConfMsg] vStreamExtras.size = %d, received sdp = %s\n",
           static_cast<int>(rec.m_vStreamExtras.size()), SdpForLog(rec.m_strSdp).c_str());
  }
  const bool pub = rx.wMsgType == emRtcConfSdpPubAnswer;
  SetSdpSession(session, pub ? kSdpRolePublisher : kSdpRoleSubscriber, rec.m_bSlides);
  if (!AddSdpStreams(session, pub ? 0 : 1, 0, rec.m_strSdp, rec.m_vStreamExtras, 0)) {
    ShowSdp(session, pub ? 0 : 1);
    RtcLog(LOG_EXP, "[ProcessingConfMsg] AddSdpStreams error, return !\n");
    return -1;
  }
  ShowSdp(session, pub ? 0 : 1);
  GetSdpStreams(session, pub ? 0 : 1, 1, rec.m_strSdp, session->m_vStreamExtras);
  if (RtcLogEnabled(LOG_DETAIL)) {
    RtcLog(LOG_DETAIL, "[ProcessingConfMsg] get sdp len = %d, content =\n%s\n", static_cast<int>(rec.m_strSdp.size()),
           SdpForLog(rec.m_strSdp).c_str());
  }
  rec.m_vStreamExtras = session->m_vStreamExtras;
  return ConfRxUpCallAndAck(rx, rec);
}

int32_t ConfRxRestartIceRsp(ConfRx& rx) {
  TRtcIceRestartRsp rec{};
  ConfRxRead(rx, rec);
  if (!ConfRxRunTsx(rx)) return 0;
  const std::string tpid = ConfRxFixedText(rec.m_achTransportId, sizeof(rec.m_achTransportId));
  TSdpSession* session = FindSdpSession(tpid);
  if (session == nullptr) {
    RtcLog(LOG_EXP, "[ProcessingConfMsg] FindSdpSession(tpid = %s) error! wMsgType = %d( %s ), hCall = %d\n",
           tpid.c_str(), rx.wMsgType, ConfRxName(rx.wMsgType), rx.hCall);
    return -1;
  }
  SetSdpSession(session, rec);
  TRtcSdpClientParam answer{};
  memcpy(answer.m_achTransportId, rec.m_achTransportId, sizeof(answer.m_achTransportId));
  answer.m_achTransportId[sizeof(answer.m_achTransportId) - 1] = '\0';
  uint16_t reported;
  if (session->m_nRole == kSdpRolePublisher) {
    GetSdpStreams(session, 0, 1, answer.m_strSdp, session->m_vStreamExtras);
    RtcLog(LOG_INFO, "[ProcessingConfMsg] receive restartICE_rsp, notify sdp_pubanswer to Client, hCall = %d\n",
           rx.hCall);
    reported = emRtcConfSdpPubAnswer;
  } else {
    GetSdpStreams(session, 1, 1, answer.m_strSdp, session->m_vStreamExtras);
    RtcLog(LOG_INFO, "[ProcessingConfMsg] receive restartICE_rsp, notify sdp_suboffer to Client, hCall = %d\n",
           rx.hCall);
    reported = emRtcConfSdpSubOffer;
  }
  answer.m_bRestartIce = 1;
  answer.m_bSlides = session->m_bSlides;
  answer.m_vStreamExtras = session->m_vStreamExtras;
  NotifyConfRecord(rx.hCall, reported, answer);
  return 0;
}

constexpr uint32_t kConfRxTsxAck = kConfRxTsx | kConfRxAck;
constexpr uint32_t kConfRxTsxGuard = kConfRxTsx | kConfRxGuard;
constexpr uint32_t kConfRxTsxGuardAck = kConfRxTsx | kConfRxGuard | kConfRxAck;

constexpr TConfRxRow kConfRxNoBodyRow{&ConfRxNoBody, 0};
constexpr TConfRxRow kConfRxLabelRow{&ConfRxPlain<TRtcLabel>, 0};
constexpr TConfRxRow kConfRxTimeRow{&ConfRxPlain<TRtcConfTime>, 0};
constexpr TConfRxRow kConfRxApplyResultRow{&ConfRxPlain<TRtcApplyResult>, 0};
constexpr TConfRxRow kConfRxTerCtrlRow{&ConfRxPlain<TRtcTerCtrl>, 0};
constexpr TConfRxRow kConfRxVideoAliasRow{&ConfRxPlain<TRtcVideoAlias>, 0};
constexpr TConfRxRow kConfRxTypeValueRow{&ConfRxPlain<TRtcTypeValue>, 0};

// Indexed by conference type 0..83.
const TConfRxRow kConfRxRows[kRtcConfMsgNum] = {
    /*  0 transport_req */ {&ConfRxPlain<TRtcFingerprint>, kConfRxTsx},
    /*  1 transport_rsp */ {&ConfRxTransportRsp, kConfRxTsx},
    /*  2 transport_destroy */ {&ConfRxPlain<TRtcTransportId>, kConfRxTsxAck},
    /*  3 termnumber_assign */ {&ConfRxPlain<TRtcTermNumber>, 0},
    /*  4 terminallist_req */ {&ConfRxPlain<TRtcListReq>, 0},
    /*  5 terminallist_rsp */ {&ConfRxPlain<TRtcTerminalList>, 0},
    /*  6 terminallist_notify */ {&ConfRxPlain<TRtcTerminalList>, kConfRxTsxAck},
    /*  7 streamlist_req */ {&ConfRxPlain<TRtcListReq>, 0},
    /*  8 streamlist_rsp */ {&ConfRxPlain<TRtcStreamDescList>, 0},
    /*  9 streamlist_notify */ {&ConfRxPlain<TRtcStreamDescList>, kConfRxTsxAck},
    /* 10 mixStreamlist_notify */ {&ConfRxPlain<TRtcMixStreamList>, 0},
    /* 11 streamlist_cmd */ {&ConfRxPlain<TRtcStreamRequiredList>, 0},
    /* 12 subscribe */ {&ConfRxSubscribe, kConfRxTsxGuard},
    /* 13 subscribe_change */ {&ConfRxPlain<TRtcSubscribe>, kConfRxTsxAck},
    /* 14 subscribe_error */ {&ConfRxSubscribeError, kConfRxTsxGuard},
    /* 15 subscribe_stop */ {&ConfRxStop, kConfRxTsxGuardAck},
    /* 16 publish_stop */ {&ConfRxStop, kConfRxTsxGuardAck},
    /* 17 sdp_puboffer */ {&ConfRxSdpServer, kConfRxTsxGuard},
    /* 18 sdp_pubanswer */ {&ConfRxSdpClient, kConfRxTsxGuard},
    /* 19 sdp_suboffer */ {&ConfRxSdpClient, kConfRxTsxGuard},
    /* 20 sdp_subanswer */ {&ConfRxSdpServer, kConfRxTsxGuard},
    /* 21 inviteTerminal_req */ {&ConfRxPlain<TRtcInviteList>, 0},
    /* 22 inviteTerminal_error */ {&ConfRxPlain<TRtcInviteError>, 0},
    /* 23 dropTerminal */ kConfRxLabelRow,
    /* 24 simpleConfInfo_ind */ {&ConfRxSimpleConfInfo, 0},
    /* 25 confWillEnd_ind */ kConfRxTimeRow,
    /* 26 dropConference */ {&ConfRxNoBody, kConfRxTsxAck},
    /* 27 applyChair_req */ kConfRxNoBodyRow,
    /* 28 applyChair_rsp */ kConfRxApplyResultRow,
    /* 29 applyChair_ind */ kConfRxLabelRow,
    /* 30 specChair_req */ kConfRxLabelRow,
    /* 31 specChair_rsp */ {&ConfRxPlain<TRtcTermInfo>, 0},
    /* 32 cancelChair_ind */ kConfRxNoBodyRow,
    /* 33 makeTerQuiet_cmd */ kConfRxTerCtrlRow,
    /* 34 makeTerMute_cmd */ kConfRxTerCtrlRow,
    /* 35 setAudioVolume_cmd */ {&ConfRxPlain<TRtcAudioVolume>, 0},
    /* 36 cancelMute_req */ kConfRxLabelRow,
    /* 37 termStatus_ind */ {&ConfRxPlain<TRtcTerStatusInd>, 0},
    /* 38 termStatusList_notify */ {&ConfRxPlain<TRtcTerStatusList>, 0},
    /* 39 delayConfTime_req */ kConfRxTimeRow,
    /* 40 delayConfTime_rsp */ kConfRxApplyResultRow,
    /* 41 delayConfTime_ind */ kConfRxTimeRow,
    /* 42 modifyConfInfo_req */ {&ConfRxPlain<TRtcModifyConfInfo>, 0},
    /* 43 modifyConfInfo_rsp */ {&ConfRxPlain<TRtcModifyConfRsp>, 0},
    /* 44 applySpeaker_req */ kConfRxNoBodyRow,
    /* 45 applySpeaker_rsp */ kConfRxApplyResultRow,
    /* 46 applySpeaker_ind */ {&ConfRxPlain<TRtcSpeakerInd>, 0},
    /* 47 specSpeaker_req */ kConfRxLabelRow,
    /* 48 specSpeaker_rsp */ kConfRxApplyResultRow,
    /* 49 specSpeaker_ind */ kConfRxNoBodyRow,
    /* 50 cancelSpeaker_cmd */ kConfRxNoBodyRow,
    /* 51 cancelSpeaker_ind */ kConfRxNoBodyRow,
    /* 52 confPassword_req */ kConfRxNoBodyRow,
    /* 53 confPassword_rsp */ {&ConfRxPlain<TRtcConfPassword>, 0},
    /* 54 viplist_notify */ {&ConfRxPlain<TRtcTerminalList>, 0},
    /* 55 seeBroadcast_cmd */ {&ConfRxPlain<TRtcSeeBroadcast>, 0},
    /* 56 simpleMsg_ind */ {&ConfRxPlain<TRtcSimpleMsg>, 0},
    /* 57 vmpParam_notify */ {&ConfRxPlain<TRtcVmpParam>, 0},
    /* 58 fecc_msg */ {&ConfRxPlain<TRtcFeccMsg>, 0},
    /* 59 restartICE_req */ {&ConfRxPlain<TRtcTransportId>, kConfRxTsxGuard},
    /* 60 restartICE_rsp */ {&ConfRxRestartIceRsp, kConfRxTsxGuard},
    /* 61 flowctrl_cmd */ {&ConfRxPlain<TRtcFlowCtrl>, 0},
    /* 62 confinfo_req */ kConfRxNoBodyRow,
    /* 63 confinfo_ind */ {&ConfRxPlain<TRtcConfInfo>, 0},
    /* 64 recordinfo_notify */ {&ConfRxPlain<TRtcRecordInfo>, 0},
    /* 65 changeMeeting_cmd */ {&ConfRxPlain<TRtcMeetingType>, 0},
    /* 66 changeMeeting_req */ {&ConfRxPlain<TRtcMeetingType>, 0},
    /* 67 changeMeeting_rsp */ kConfRxApplyResultRow,
    /* 68 confSubscribe_cmd */ {&ConfRxPlain<TRtcConfSubscribe>, 0},
    /* 69 terminalInfo_cmd */ {&ConfRxPlain<TRtcTermInfoCmdList>, 0},
    /* 70 terminalInfo_error */ {&ConfRxPlain<TRtcTermInfoErrorList>, 0},
    /* 71 chimeIn_req */ kConfRxNoBodyRow,
    /* 72 chimeInStatus_ind */ {&ConfRxPlain<TRtcChimeInStatus>, 0},
    /* 73 otherReqChimeIn_ind */ kConfRxLabelRow,
    /* 74 addTerToMix_cmd */ kConfRxLabelRow,
    /* 75 removeTerFromMix_cmd */ kConfRxLabelRow,
    /* 76 videoAlias_cmd */ kConfRxNoBodyRow,
    /* 77 videoAlias_ind */ kConfRxVideoAliasRow,
    /* 78 videoAlias_req */ kConfRxLabelRow,
    /* 79 videoAlias_rsp */ kConfRxVideoAliasRow,
    /* 80 vrs_msg */ kConfRxTypeValueRow,
    /* 81 watermark_notify */ {&ConfRxPlain<TRtcWatermark>, 0},
    /* 82 custom_msg */ kConfRxTypeValueRow,
    /* 83 auto_ack */ {&ConfRxAutoAck, kConfRxTsx},
};

}  // namespace

int32_t NotifyConfMsg(int32_t hCall, uint16_t wMsgType, const uint8_t* pbyBuf, uint16_t wBufLen) {
  CRtcCall* call = hCall == -1 ? nullptr : RtcCallAt(hCall);
  if (call == nullptr) {
    RtcLog(LOG_EXP, "[NotifyConfMsg] Upper param is error.\n");
    return -1;
  }
  RtcLog(LOG_DETAIL, "[NotifyConfMsg] hAppCall = %d, hCall = %d, wMsgType = %d, wBufLen = %d!\n", call->m_hAppCall,
         hCall, wMsgType, wBufLen);
  return RtcUpCallConf(call->m_hAppCall, hCall, wMsgType, pbyBuf, wBufLen);
}

int32_t SendAutoAck(int32_t hCall, uint16_t wAckedMsgType, const TMsgHeader& received) {
  CRtcCall* call = RtcCallAt(hCall);
  if (call == nullptr || call->m_nPeerTsxVer < 1 || received.m_strBranch.empty()) return 0;
  TMsgHeader header;
  header.m_strGuid = call->m_strCallId;
  header.m_strFrom = call->m_strFromE164;
  header.m_strTo = call->m_strToE164;
  header.m_strMsgId = ConfRxName(emRtcConfAutoAck);
  header.m_nCseq = received.m_nCseq;
  header.m_strBranch = received.m_strBranch;
  std::string text;
  const std::string acked = ConfRxName(wAckedMsgType);
  RtcBuildMessage(header, [&acked](Json::Value& data) { data = RtcJsonStrBody(acked); }, text);
  const int sent = CallSend(hCall, text);
  RtcLog(LOG_DEBUG, "[SendAutoAck]send h_auto_ack! hCall = %d, for %s\n", hCall, ConfRxName(wAckedMsgType));
  (void)HandleTsx(hCall, emRtcConfAutoAck, 1, header.m_strBranch, text.c_str());
  return sent == 0 ? 0 : -1;
}

int32_t ProcessingConfMsg(const char* text, uint32_t len, const TMsgHeader& header, int32_t hCall,
                          uint16_t wMsgType) {
  if (text == nullptr || len == 0 || hCall == -1) {
    RtcLog(LOG_EXP, "[ProcessingConfMsg] Upper param is error, wMsgType = %s, hCall = %d\n", ConfRxName(wMsgType),
           hCall);
    return -1;
  }
  RtcLog(LOG_DEBUG, "[ProcessingConfMsg] FindMessageMap, wMsgType = %s( %d ), hCall = %d\n", ConfRxName(wMsgType),
         wMsgType, hCall);
  if (wMsgType >= kRtcConfMsgNum || RtcCallAt(hCall) == nullptr) return -1;
  const TConfRxRow& row = kConfRxRows[wMsgType];
  ConfRx rx{std::string_view(text, len), std::string(text, len), header, hCall, wMsgType, row.rules};
  return row.handler(rx);
}
