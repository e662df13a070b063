// Conference message sending: zrtSendConfCtrlMsg.
//
// One row per conference type says how the type is sent (the handling
// groups below); one mechanism reads the row. The SDP messages, subscribe,
// the stops, transport_destroy, simpleConfInfo_ind and confPassword_rsp have
// their own steps.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "adapter_state.h"
#include "body_codec.h"
#include "call.h"
#include "conf_dispatch.h"
#include "rtc_log.h"
#include "rtcadapter/rtcadapter.h"
#include "rtcadapter/rtcbodies.h"
#include "sdp_session.h"
#include "transport.h"

namespace {

constexpr const char* kConfSendName = "zrtSendConfCtrlMsg";

template <class T>
void ConfTxBuild(const uint8_t* buf, const TMsgHeader& header, std::string& out) {
  RtcBuildBody(*reinterpret_cast<const T*>(buf), header, out);
}

// Stream id of a fixed 128-byte field as text.
std::string ConfTxStreamIdText(const char* id) { return std::string(id, strnlen(id, 128)); }

std::string ConfTxTransportIdText(const char* tpid) { return std::string(tpid, strnlen(tpid, 64)); }

// Check value of subscribe_error: its stream id.
std::vector<std::string> ConfTxCheckSubscribeError(const uint8_t* buf) {
  return {ConfTxStreamIdText(reinterpret_cast<const TRtcSubscribeError*>(buf)->m_achStreamId)};
}

// Check value of sdp_pubanswer and sdp_suboffer: the first entry's stream id.
std::vector<std::string> ConfTxCheckSdpServer(const uint8_t* buf) {
  const auto* rec = reinterpret_cast<const TRtcSdpServerParam*>(buf);
  if (rec->m_tStreamSet.m_vEntries.empty()) return {};
  return {ConfTxStreamIdText(rec->m_tStreamSet.m_vEntries.front().m_tRids.m_achStreamId)};
}

using ConfTxBuildFn = void (*)(const uint8_t* buf, const TMsgHeader& header, std::string& out);
using ConfTxCheckFn = std::vector<std::string> (*)(const uint8_t* buf);

enum class ConfTx {
  kHeaderOnly,     // header only; no buffer read
  kHeaderOnlyTsx,  // header only, with transaction; no buffer read
  kOptionalBody,   // a null buffer sends the header only; the length is not checked
  kTsxBody,        // buffer; transaction (with the check value when one is given); body
  kBody,           // buffer; body; no transaction
  kSpecial,        // buffer; own steps
};

struct TConfTxRow {
  ConfTx handling;
  ConfTxBuildFn build;
  ConfTxCheckFn check;
};

constexpr TConfTxRow kConfTxHeaderOnly{ConfTx::kHeaderOnly, nullptr, nullptr};
constexpr TConfTxRow kConfTxSpecial{ConfTx::kSpecial, nullptr, nullptr};
constexpr TConfTxRow kConfTxLabel{ConfTx::kBody, &ConfTxBuild<TRtcLabel>, nullptr};
constexpr TConfTxRow kConfTxTime{ConfTx::kBody, &ConfTxBuild<TRtcConfTime>, nullptr};
constexpr TConfTxRow kConfTxApplyResult{ConfTx::kBody, &ConfTxBuild<TRtcApplyResult>, nullptr};
constexpr TConfTxRow kConfTxTerCtrl{ConfTx::kBody, &ConfTxBuild<TRtcTerCtrl>, nullptr};
constexpr TConfTxRow kConfTxVideoAlias{ConfTx::kBody, &ConfTxBuild<TRtcVideoAlias>, nullptr};
constexpr TConfTxRow kConfTxTypeValue{ConfTx::kBody, &ConfTxBuild<TRtcTypeValue>, nullptr};

// Indexed by conference type 0..82 (83 auto_ack and above are refused).
const TConfTxRow kConfTxRows[kRtcConfMsgNum - 1] = {
    /*  0 transport_req */ {ConfTx::kTsxBody, &ConfTxBuild<TRtcFingerprint>, nullptr},
    /*  1 transport_rsp */ {ConfTx::kTsxBody, &ConfTxBuild<TRtcTransportRsp>, nullptr},
    /*  2 transport_destroy */ kConfTxSpecial,
    /*  3 termnumber_assign */ {ConfTx::kBody, &ConfTxBuild<TRtcTermNumber>, nullptr},
    /*  4 terminallist_req */ {ConfTx::kOptionalBody, &ConfTxBuild<TRtcListReq>, nullptr},
    /*  5 terminallist_rsp */ {ConfTx::kBody, &ConfTxBuild<TRtcTerminalList>, nullptr},
    /*  6 terminallist_notify */ {ConfTx::kTsxBody, &ConfTxBuild<TRtcTerminalList>, nullptr},
    /*  7 streamlist_req */ {ConfTx::kOptionalBody, &ConfTxBuild<TRtcListReq>, nullptr},
    /*  8 streamlist_rsp */ {ConfTx::kBody, &ConfTxBuild<TRtcStreamDescList>, nullptr},
    /*  9 streamlist_notify */ {ConfTx::kTsxBody, &ConfTxBuild<TRtcStreamDescList>, nullptr},
    /* 10 mixStreamlist_notify */ {ConfTx::kBody, &ConfTxBuild<TRtcMixStreamList>, nullptr},
    /* 11 streamlist_cmd */ {ConfTx::kBody, &ConfTxBuild<TRtcStreamRequiredList>, nullptr},
    /* 12 subscribe */ kConfTxSpecial,
    /* 13 subscribe_change */ {ConfTx::kTsxBody, &ConfTxBuild<TRtcSubscribe>, nullptr},
    /* 14 subscribe_error */ {ConfTx::kTsxBody, &ConfTxBuild<TRtcSubscribeError>, &ConfTxCheckSubscribeError},
    /* 15 subscribe_stop */ kConfTxSpecial,
    /* 16 publish_stop */ kConfTxSpecial,
    /* 17 sdp_puboffer */ kConfTxSpecial,
    /* 18 sdp_pubanswer */ {ConfTx::kTsxBody, &ConfTxBuild<TRtcSdpServerParam>, &ConfTxCheckSdpServer},
    /* 19 sdp_suboffer */ {ConfTx::kTsxBody, &ConfTxBuild<TRtcSdpServerParam>, &ConfTxCheckSdpServer},
    /* 20 sdp_subanswer */ kConfTxSpecial,
    /* 21 inviteTerminal_req */ {ConfTx::kBody, &ConfTxBuild<TRtcInviteList>, nullptr},
    /* 22 inviteTerminal_error */ {ConfTx::kBody, &ConfTxBuild<TRtcInviteError>, nullptr},
    /* 23 dropTerminal */ kConfTxLabel,
    /* 24 simpleConfInfo_ind */ kConfTxSpecial,
    /* 25 confWillEnd_ind */ kConfTxTime,
    /* 26 dropConference */ {ConfTx::kHeaderOnlyTsx, nullptr, nullptr},
    /* 27 applyChair_req */ kConfTxHeaderOnly,
    /* 28 applyChair_rsp */ kConfTxApplyResult,
    /* 29 applyChair_ind */ kConfTxLabel,
    /* 30 specChair_req */ kConfTxLabel,
    /* 31 specChair_rsp */ {ConfTx::kBody, &ConfTxBuild<TRtcTermInfo>, nullptr},
    /* 32 cancelChair_ind */ kConfTxHeaderOnly,
    /* 33 makeTerQuiet_cmd */ kConfTxTerCtrl,
    /* 34 makeTerMute_cmd */ kConfTxTerCtrl,
    /* 35 setAudioVolume_cmd */ {ConfTx::kBody, &ConfTxBuild<TRtcAudioVolume>, nullptr},
    /* 36 cancelMute_req */ kConfTxLabel,
    /* 37 termStatus_ind */ {ConfTx::kBody, &ConfTxBuild<TRtcTerStatusInd>, nullptr},
    /* 38 termStatusList_notify */ {ConfTx::kBody, &ConfTxBuild<TRtcTerStatusList>, nullptr},
    /* 39 delayConfTime_req */ kConfTxTime,
    /* 40 delayConfTime_rsp */ kConfTxApplyResult,
    /* 41 delayConfTime_ind */ kConfTxTime,
    /* 42 modifyConfInfo_req */ {ConfTx::kBody, &ConfTxBuild<TRtcModifyConfInfo>, nullptr},
    /* 43 modifyConfInfo_rsp */ {ConfTx::kBody, &ConfTxBuild<TRtcModifyConfRsp>, nullptr},
    /* 44 applySpeaker_req */ kConfTxHeaderOnly,
    /* 45 applySpeaker_rsp */ kConfTxApplyResult,
    /* 46 applySpeaker_ind */ {ConfTx::kBody, &ConfTxBuild<TRtcSpeakerInd>, nullptr},
    /* 47 specSpeaker_req */ kConfTxLabel,
    /* 48 specSpeaker_rsp */ kConfTxApplyResult,
    /* 49 specSpeaker_ind */ kConfTxHeaderOnly,
    /* 50 cancelSpeaker_cmd */ kConfTxHeaderOnly,
    /* 51 cancelSpeaker_ind */ kConfTxHeaderOnly,
    /* 52 confPassword_req */ kConfTxHeaderOnly,
    /* 53 confPassword_rsp */ kConfTxSpecial,
    /* 54 viplist_notify */ {ConfTx::kBody, &ConfTxBuild<TRtcTerminalList>, nullptr},
    /* 55 seeBroadcast_cmd */ {ConfTx::kBody, &ConfTxBuild<TRtcSeeBroadcast>, nullptr},
    /* 56 simpleMsg_ind */ {ConfTx::kBody, &ConfTxBuild<TRtcSimpleMsg>, nullptr},
    /* 57 vmpParam_notify */ {ConfTx::kBody, &ConfTxBuild<TRtcVmpParam>, nullptr},
    /* 58 fecc_msg */ {ConfTx::kBody, &ConfTxBuild<TRtcFeccMsg>, nullptr},
    /* 59 restartICE_req */ {ConfTx::kTsxBody, &ConfTxBuild<TRtcTransportId>, nullptr},
    /* 60 restartICE_rsp */ {ConfTx::kTsxBody, &ConfTxBuild<TRtcIceRestartRsp>, nullptr},
    /* 61 flowctrl_cmd */ {ConfTx::kBody, &ConfTxBuild<TRtcFlowCtrl>, nullptr},
    /* 62 confinfo_req */ kConfTxHeaderOnly,
    /* 63 confinfo_ind */ {ConfTx::kBody, &ConfTxBuild<TRtcConfInfo>, nullptr},
    /* 64 recordinfo_notify */ {ConfTx::kBody, &ConfTxBuild<TRtcRecordInfo>, nullptr},
    /* 65 changeMeeting_cmd */ {ConfTx::kBody, &ConfTxBuild<TRtcMeetingType>, nullptr},
    /* 66 changeMeeting_req */ {ConfTx::kBody, &ConfTxBuild<TRtcMeetingType>, nullptr},
    /* 67 changeMeeting_rsp */ kConfTxApplyResult,
    /* 68 confSubscribe_cmd */ {ConfTx::kBody, &ConfTxBuild<TRtcConfSubscribe>, nullptr},
    /* 69 terminalInfo_cmd */ {ConfTx::kBody, &ConfTxBuild<TRtcTermInfoCmdList>, nullptr},
    /* 70 terminalInfo_error */ {ConfTx::kBody, &ConfTxBuild<TRtcTermInfoErrorList>, nullptr},
    /* 71 chimeIn_req */ kConfTxHeaderOnly,
    /* 72 chimeInStatus_ind */ {ConfTx::kBody, &ConfTxBuild<TRtcChimeInStatus>, nullptr},
    /* 73 otherReqChimeIn_ind */ kConfTxLabel,
    /* 74 addTerToMix_cmd */ kConfTxLabel,
    /* 75 removeTerFromMix_cmd */ kConfTxLabel,
    /* 76 videoAlias_cmd */ kConfTxHeaderOnly,
    /* 77 videoAlias_ind */ kConfTxVideoAlias,
    /* 78 videoAlias_req */ kConfTxLabel,
    /* 79 videoAlias_rsp */ kConfTxVideoAlias,
    /* 80 vrs_msg */ kConfTxTypeValue,
    /* 81 watermark_notify */ {ConfTx::kBody, &ConfTxBuild<TRtcWatermark>, nullptr},
    /* 82 custom_msg */ kConfTxTypeValue,
};

const char* ConfTxName(uint16_t wMsgType) { return RtcMsgNameOrUnknown(emRtcMsgClassConf, wMsgType); }

void ConfTxLeaveError(int hCall, uint16_t wMsgType, uint16_t wBufLen) {
  RtcLog(LOG_EXP, "[zrtSendConfCtrlMsg] leave, error, hCall = %d, wMsgType = %d, wBufLen = %d\n", hCall, wMsgType,
         wBufLen);
}

bool ConfTxHasBuffer(const uint8_t* pbyBuf, uint16_t wBufLen) {
  if (pbyBuf != nullptr && wBufLen != 0) return true;
  RtcConsoleAndFile("[%s] pbyBuf == NULL or wBufLen == 0 !\n", kConfSendName);
  return false;
}

TSdpSession* ConfTxFindSession(const std::string& tpid, int hCall, uint16_t wMsgType, uint16_t wBufLen) {
  TSdpSession* session = FindSdpSession(tpid);
  if (session == nullptr) {
    RtcLog(LOG_EXP, "[zrtSendConfCtrlMsg] FindSdpSession(tpid = %s) error! wMsgType = %d( %s ), hCall = %d\n",
           tpid.c_str(), wMsgType, ConfTxName(wMsgType), hCall);
    ConfTxLeaveError(hCall, wMsgType, wBufLen);
  }
  return session;
}

// One send in progress: the call, the header and the text produced.
struct ConfTxJob {
  int hCall;
  CRtcCall* call;
  uint16_t wMsgType;  // the type the text goes out as (restartICE_req for an ICE restart)
  const uint8_t* pbyBuf;
  uint16_t wBufLen;
  TMsgHeader header;
  std::string text;
};

// subscribe: one message under a fresh branch; one transaction per stream.
void ConfTxSubscribe(ConfTxJob& job) {
  const auto& rec = *reinterpret_cast<const TRtcSubscribe*>(job.pbyBuf);
  job.header.m_strBranch = RtcNewTsxKey();
  RtcBuildBody(rec, job.header, job.text);
  const int count = rec.m_wStreamNum < kRtcMaxSubStreamNum ? rec.m_wStreamNum : kRtcMaxSubStreamNum;
  if (count == 1) {
    const std::string id = ConfTxStreamIdText(rec.m_atStream[0].m_achStreamId);
    (void)HandleTsx(job.hCall, emRtcConfSubscribe, 1, job.header.m_strBranch, job.text.c_str(), {&id, 1});
    return;
  }
  for (int i = 0; i < count; ++i) {
    TRtcSubscribe one{};
    memcpy(one.m_achTransportId, rec.m_achTransportId, sizeof(one.m_achTransportId));
    one.m_emSubType = rec.m_emSubType;
    one.m_wStreamNum = 1;
    one.m_atStream[0] = rec.m_atStream[i];
    one.m_bSupportAudioRtx = 0;
    // The stream's own branch, so that a resend after a transport change is
    // recognised by the peer as the same per-stream request.
    TMsgHeader one_header = job.header;
    one_header.m_strBranch = job.header.m_strBranch + "+" + std::to_string(i + 1);
    std::string one_text;
    RtcBuildBody(one, one_header, one_text);
    const std::string id = ConfTxStreamIdText(rec.m_atStream[i].m_achStreamId);
    (void)HandleTsx(job.hCall, emRtcConfSubscribe, 1, one_header.m_strBranch, one_text.c_str(), {&id, 1});
  }
}

// subscribe_stop, publish_stop: the stop message and the local answer for the
// application (raised here, before the stop goes out).
int ConfTxStop(ConfTxJob& job) {
  const auto& rec = *reinterpret_cast<const TRtcStreamIdList*>(job.pbyBuf);
  const bool pub_stop = job.wMsgType == emRtcConfPublishStop;
  TSdpSession* session =
      ConfTxFindSession(ConfTxTransportIdText(rec.m_achTransportId), job.hCall, job.wMsgType, job.wBufLen);
  if (session == nullptr) return -1;
  RtcLog(LOG_DETAIL, "[zrtSendConfCtrlMsg] wMsgType = %d( %s ), hCall = %d, bSlides = %d\n", job.wMsgType,
         ConfTxName(job.wMsgType), job.hCall, rec.m_bSlides);
  std::vector<std::string> ids;
  if (!pub_stop) {
    for (const auto& id : rec.m_vStreamIds) ids.push_back(ConfTxStreamIdText(id.m_achStreamId));
  }
  CreateOrFindTsx(job.call, job.wMsgType, job.header.m_strBranch, ids);
  RtcBuildBody(rec, job.header, job.text);

  InactiveSdpStreams(session, rec, pub_stop ? 1 : 0);
  TRtcSdpClientParam answer{};
  snprintf(answer.m_achTransportId, sizeof(answer.m_achTransportId), "%s", session->RtcTpId.c_str());
  if (GetSdpStreams(session, pub_stop ? 0 : 1, 1, answer.m_strSdp, session->m_vStreamExtras)) {
    answer.m_vStreamExtras = session->m_vStreamExtras;
    NotifyConfRecord(job.hCall, pub_stop ? emRtcConfSdpPubAnswer : emRtcConfSdpSubOffer, answer);
  } else {
    // A session without streams has no SDP to hand up; an empty one would
    // only confuse the media engine.
    RtcLog(LOG_EXP, "[zrtSendConfCtrlMsg] wMsgType = %d( %s ), hCall = %d, no local sdp to notify\n", job.wMsgType,
           ConfTxName(job.wMsgType), job.hCall);
  }
  return 0;
}

// sdp_puboffer, sdp_subanswer: merge the complete SDP and send only the new
// streams. 1 when a text is to be sent, 0 when nothing is new, -1 on failure.
int ConfTxSdp(ConfTxJob& job) {
  TRtcSdpClientParam copy = *reinterpret_cast<const TRtcSdpClientParam*>(job.pbyBuf);
  const bool pub = job.wMsgType == emRtcConfSdpPubOffer;
  TSdpSession* session =
      ConfTxFindSession(ConfTxTransportIdText(copy.m_achTransportId), job.hCall, job.wMsgType, job.wBufLen);
  if (session == nullptr) return -1;
  RtcLog(LOG_DEBUG,
         "[zrtSendConfCtrlMsg] wMsgType = %d( %s ), hCall = %d, bSlides = %d, m_bRestartIce = %d, StreamExtras.size = "
         "%d\n",
         job.wMsgType, ConfTxName(job.wMsgType), job.hCall, copy.m_bSlides, copy.m_bRestartIce,
         static_cast<int>(copy.m_vStreamExtras.size()));
  if (RtcLogEnabled(LOG_DETAIL)) {
    RtcLog(LOG_DETAIL, "[zrtSendConfCtrlMsg] upper sdp = %s\n", SdpForLog(copy.m_strSdp).c_str());
  }

  if (pub && copy.m_bRestartIce) {
    SetSdpSession(session, copy.m_strSdp);
    job.wMsgType = emRtcConfRestartIceReq;
    job.header.m_strMsgId = ConfTxName(emRtcConfRestartIceReq);
    TRtcTransportId restart{};
    snprintf(restart.m_achTransportId, sizeof(restart.m_achTransportId), "%s", copy.m_achTransportId);
    CreateOrFindTsx(job.call, emRtcConfRestartIceReq, job.header.m_strBranch, {});
    RtcBuildBody(restart, job.header, job.text);
    RtcLog(LOG_DETAIL, "[zrtSendConfCtrlMsg] Client send sdp_puboffer for restartICE, hCall = %d\n", job.hCall);
    return 1;
  }
  if (pub) {
    SetSdpSession(session, kSdpRolePublisher, copy.m_bSlides);
  } else {
    SetSdpSession(session, kSdpRoleSubscriber, copy.m_bSlides);
  }
  const int32_t merged = AddSdpStreams(session, pub ? 1 : 0, 1, copy.m_strSdp, copy.m_vStreamExtras,
                                       pub ? copy.m_bSimulcast : 0);
  ShowSdp(session, pub ? 1 : 0);
  if (!merged) {
    RtcLog(LOG_EXP, "[zrtSendConfCtrlMsg] AddSdpStreams error, return !\n");
    return -1;
  }
  if (copy.m_vStreamExtras.empty()) {
    RtcLog(LOG_INFO,
           "[zrtSendConfCtrlMsg] wMsgType = %d( %s ), hCall = %d, the increment count is 0, for stop sub/pub or "
           "subanswer to restartICE!\n",
           job.wMsgType, ConfTxName(job.wMsgType), job.hCall);
    return 0;
  }
  GetSdpStreams(session, pub ? 1 : 0, 0, copy.m_strSdp, copy.m_vStreamExtras);
  if (RtcLogEnabled(LOG_DETAIL)) {
    RtcLog(LOG_DETAIL, "[zrtSendConfCtrlMsg] get sdp = %s\n", SdpForLog(copy.m_strSdp).c_str());
  }
  CreateOrFindTsx(job.call, job.wMsgType, job.header.m_strBranch, {});
  RtcBuildBody(copy, job.header, job.text);
  return 1;
}

// The special types. 1 when a text is to be sent, 0 when the operation ends
// with 0 and nothing to send, -1 on failure (already logged).
int ConfTxSpecialType(ConfTxJob& job) {
  switch (job.wMsgType) {
    case emRtcConfTransportDestroy: {
      const auto& rec = *reinterpret_cast<const TRtcTransportId*>(job.pbyBuf);
      DestroySdpSession(ConfTxTransportIdText(rec.m_achTransportId));
      CreateOrFindTsx(job.call, job.wMsgType, job.header.m_strBranch, {});
      RtcBuildBody(rec, job.header, job.text);
      return 1;
    }
    case emRtcConfSubscribe:
      ConfTxSubscribe(job);
      return 1;
    case emRtcConfSubscribeStop:
    case emRtcConfPublishStop:
      return ConfTxStop(job) == 0 ? 1 : -1;
    case emRtcConfSdpPubOffer:
    case emRtcConfSdpSubAnswer:
      return ConfTxSdp(job);
    case emRtcConfSimpleConfInfoInd: {
      // The speaker's stream id goes out as the first of the stream ids. The
      // copy takes it: the application's record is its own and stays as it
      // was handed over.
      TRtcSimpleConfInfo info = *reinterpret_cast<const TRtcSimpleConfInfo*>(job.pbyBuf);
      memcpy(info.m_tBasic.m_achSpeakStreamId, info.m_atStreamId[0].m_achStreamId,
             sizeof(info.m_tBasic.m_achSpeakStreamId));
      RtcBuildBody(info, job.header, job.text);
      return 1;
    }
    case emRtcConfConfPasswordRsp: {
      // The application's text holds up to 128 characters; the copy ends in a NUL.
      TRtcConfPassword pwd{};
      const char* text = reinterpret_cast<const char*>(job.pbyBuf);
      memcpy(pwd.m_achConfPwd, text, strnlen(text, sizeof(pwd.m_achConfPwd) - 1));
      RtcBuildBody(pwd, job.header, job.text);
      return 1;
    }
    default:
      return -1;
  }
}

}  // namespace

extern "C" int zrtSendConfCtrlMsg(int hCall, uint16_t wMsgType, const uint8_t* pbyBuf, uint16_t wBufLen) {
  CRtcLockGuard guard(kConfSendName);
  if (!guard.Locked()) return -1;
  if (hCall < 0 || hCall >= RtcCallMaxNum()) {
    RtcLog(LOG_EXP, "[zrtSendConfCtrlMsg] Upper param hCall = %d out of range, error !\n", hCall);
    return -1;
  }
  CRtcCall* call = RtcCallAt(hCall);
  if (call == nullptr || !call->m_bUsed) {
    RtcLog(LOG_EXP, "[zrtSendConfCtrlMsg] Call(hCall = %d) resource is not used, error !\n", hCall);
    return -1;
  }
  ConfTxJob job{hCall, call, wMsgType, pbyBuf, wBufLen, TMsgHeader{}, std::string{}};
  if (wMsgType < kRtcConfMsgNum) {
    RtcLog(LOG_INFO, "[zrtSendConfCtrlMsg] Enter, wMsgType = %d( %s ), hCall = %d\n", wMsgType, ConfTxName(wMsgType),
           hCall);
    job.header.m_strGuid = call->m_strCallId;
    job.header.m_strFrom = call->m_strFromE164;
    job.header.m_strTo = call->m_strToE164;
    job.header.m_strMsgId = ConfTxName(wMsgType);
    job.header.m_nCseq = static_cast<int32_t>(++call->m_nCSeq);
  }
  if (wMsgType >= emRtcConfAutoAck) {
    RtcLog(LOG_EXP, "[zrtSendConfCtrlMsg] Have not found conf message. wMsgType = %d, hCall = %d\n", wMsgType, hCall);
    ConfTxLeaveError(hCall, wMsgType, wBufLen);
    return -1;
  }
  const TConfTxRow& row = kConfTxRows[wMsgType];
  switch (row.handling) {
    case ConfTx::kHeaderOnly:
      RtcBuildEmptyBody(job.header, job.text);
      break;
    case ConfTx::kHeaderOnlyTsx:
      CreateOrFindTsx(call, wMsgType, job.header.m_strBranch, {});
      RtcBuildEmptyBody(job.header, job.text);
      break;
    case ConfTx::kOptionalBody:
      if (pbyBuf == nullptr) {
        RtcBuildEmptyBody(job.header, job.text);
      } else {
        row.build(pbyBuf, job.header, job.text);
      }
      break;
    case ConfTx::kTsxBody: {
      if (!ConfTxHasBuffer(pbyBuf, wBufLen)) return -1;
      const std::vector<std::string> check = row.check != nullptr ? row.check(pbyBuf) : std::vector<std::string>{};
      CreateOrFindTsx(call, wMsgType, job.header.m_strBranch, check);
      row.build(pbyBuf, job.header, job.text);
      break;
    }
    case ConfTx::kBody:
      if (!ConfTxHasBuffer(pbyBuf, wBufLen)) return -1;
      row.build(pbyBuf, job.header, job.text);
      break;
    case ConfTx::kSpecial: {
      if (!ConfTxHasBuffer(pbyBuf, wBufLen)) return -1;
      const int special = ConfTxSpecialType(job);
      if (special <= 0) return special;
      break;
    }
  }
  if (job.wMsgType != emRtcConfSubscribe && !job.header.m_strBranch.empty()) {
    HandleSendTsx(call, job.wMsgType, job.header.m_strBranch, job.text.c_str());
  }
  const int sent = CallSend(hCall, job.text);
  RtcLog(LOG_DEBUG, "[zrtSendConfCtrlMsg] leave, success, hCall = %d, wMsgType = %d, wBufLen = %d\n", hCall, wMsgType,
         wBufLen);
  return sent;
}
