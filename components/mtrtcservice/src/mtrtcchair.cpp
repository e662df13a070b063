// Chair, speaker and membership control: the terminal service's requests
// to the server and the server's notices back.

#include <memory>
#include <string>

#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtccommon.h"
#include "mtrtcconfctrl.h"
#include "mtrtcconvert.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"

namespace {

// Bitrate of an audio-only invitation.
constexpr uint32_t kChairAudioOnlyBitrate = 64;

}  // namespace

// ---------------------------------------------------------------------------
// Shared steps

void CMtRtcConfCtrl::ChairSendLabel(const CMtMsg& msg, const char* handler, uint16_t wType) {
  // The terminal service's requests carry their argument in body 0, while server records arrive in
  // body 1 (see ServerRecordBytes). With a body of another type nothing is sent, and the requester
  // gets no answer beyond the warning in the log.
  const auto* id = msg.GetBody<mt::TMtId>(0);
  if (id == nullptr) {
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::%s] body 0 is not TMtId, dropped", handler);
    return;
  }
  // The label is a local that is handed over with its own size, as the adapter takes a raw record
  // and a length. The type sent is the caller's choice, so chair transfer, both broadcast requests
  // and dropping a terminal differ just in wType.
  const TRtcLabel label = RtcMtIdToLabel(*id);
  (void)SendConfMsgAs(handler, wType, &label, sizeof(label));
  // Printed whatever became of the send, because its result is discarded. To tell whether the
  // message went out, look for a warning or a "not sent" line just before this one.
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::%s] mcu_id: %d, ter_id: %d ", handler, label.m_wMcuNo, label.m_wMtNo);
}

// ---------------------------------------------------------------------------
// Chair

uint32_t CMtRtcConfCtrl::OnMakeMeChair_Req(CMtMsg*, uint32_t, uint32_t) {
  (void)SendConfMsgAs("OnMakeMeChair_Req", emRtcConfApplyChairReq, nullptr, 0);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnMakeMeChair_Req] apply for the chair");
  return 1;
}

// Reduces the server's result code to a yes or no for the terminal service. Any code other than
// emRtcApplyGranted is reported as not granted, and the code itself is kept just in the log line.
uint32_t CMtRtcConfCtrl::OnMakeMeChair_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const std::string* bytes = ServerRecordBytes(*msg, "OnMakeMeChair_Rsp");
  if (bytes == nullptr) return 1;
  TRtcApplyResult rec;
  // Resets rec to its defaults before copying, so a body shorter than the record leaves the tail
  // at default values. An empty body is not dropped here: the notification still goes out, built
  // from the defaults.
  RtcCopyRecord(*bytes, rec);
  const mt::TBOOL32 granted = RtcBool(rec.m_emResult == emRtcApplyGranted);
  (void)RtcPostNotify(ev::Ev_Mtpa_MakeMeChair_Rsp, {&granted});
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnMakeMeChair_Rsp] emCtrlResult=%d", rec.m_emResult);
  return 1;
}

// Tells the terminal service which terminal applies for the chair. Nothing is stored in this class
// and no answer goes back to the server from here.
uint32_t CMtRtcConfCtrl::OnChairApply_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const std::string* bytes = ServerRecordBytes(*msg, "OnChairApply_Ntf");
  if (bytes == nullptr) return 1;
  TRtcLabel label;
  RtcCopyRecord(*bytes, label);
  // The adapter's label and the bus's TMtId are separate types for the same pair of numbers, so
  // the label has to be converted before it can be a message body.
  const mt::TMtId id = RtcMtIdOf(label);
  (void)RtcPostNotify(ev::Ev_Mtpa_ChairApply_Ntf, {&id});
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnChairApply_Ntf] mcu_id: %d, ter_id: %d ", label.m_wMcuNo,
              label.m_wMtNo);
  return 1;
}

// Gives the chair back with a message that has no record, hence the null pointer and zero length.
// The handler ignores its own message's bodies, so it cannot fail on a malformed one.
uint32_t CMtRtcConfCtrl::OnWithDrawChair_Cmd(CMtMsg*, uint32_t, uint32_t) {
  (void)SendConfMsgAs("OnWithDrawChair_Cmd", emRtcConfCancelChairInd, nullptr, 0);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnWithDrawChair_Cmd] give the chair back");
  return 1;
}

uint32_t CMtRtcConfCtrl::OnWithDrawChair_Ntf(CMtMsg*, uint32_t, uint32_t) {
  (void)RtcPostNotify(ev::Ev_Mtpa_WithdrawChair_Ntf);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnWithDrawChair_Ntf] chair withdrawn");
  return 1;
}

// Body 0 names the terminal that is to take the chair. The return value is 1 even when the body is
// unusable or the send fails.
uint32_t CMtRtcConfCtrl::OnChairTransfer_Req(CMtMsg* msg, uint32_t, uint32_t) {
  ChairSendLabel(*msg, "OnChairTransfer_Req", emRtcConfSpecChairReq);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnChair_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const std::string* bytes = ServerRecordBytes(*msg, "OnChair_Ntf");
  if (bytes == nullptr) return 1;
  // The received terminal record is held on the heap until the handler returns. Its label is
  // converted into a separate TMtId first, so the notification does not refer to the record.
  auto term = std::make_unique<TRtcTermInfo>();
  RtcCopyRecord(*bytes, *term);
  const mt::TMtId id = RtcMtIdOf(term->m_tLabel);
  (void)RtcPostNotify(ev::Ev_Mtpa_ChairPos_Rsp, {&id});
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnChair_Ntf] mcu_id: %d, ter_id: %d ", term->m_tLabel.m_wMcuNo,
              term->m_tLabel.m_wMtNo);
  return 1;
}

// ---------------------------------------------------------------------------
// Speaker

uint32_t CMtRtcConfCtrl::OnBroadcastReq(CMtMsg* msg, uint32_t, uint32_t) {
  // Sends the same server message as OnBroadcastCmd. The two bus names stay apart just in the
  // handler name that the log lines show.
  ChairSendLabel(*msg, "OnBroadcastReq", emRtcConfSpecSpeakerReq);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnBroadcastRsp(CMtMsg* msg, uint32_t, uint32_t) {
  const std::string* bytes = ServerRecordBytes(*msg, "OnBroadcastRsp");
  if (bytes == nullptr) return 1;
  TRtcApplyResult rec;
  RtcCopyRecord(*bytes, rec);
  // As with the chair, the comparison makes every code but emRtcApplyGranted a refusal for the
  // terminal service.
  const mt::TBOOL32 granted = RtcBool(rec.m_emResult == emRtcApplyGranted);
  (void)RtcPostNotify(ev::Ev_Mtpa_Broadcast_Rsp, {&granted});
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnBroadcastRsp] bGranted=%d", rec.m_emResult);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnBroadcastCmd(CMtMsg* msg, uint32_t, uint32_t) {
  ChairSendLabel(*msg, "OnBroadcastCmd", emRtcConfSpecSpeakerReq);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnCancelBroadcastCmd(CMtMsg*, uint32_t, uint32_t) {
  (void)SendConfMsgAs("OnCancelBroadcastCmd", emRtcConfCancelSpeakerCmd, nullptr, 0);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnCancelBroadcastCmd] cancel the speaker");
  return 1;
}

uint32_t CMtRtcConfCtrl::OnCancelSeenByAllNtf(CMtMsg*, uint32_t, uint32_t) {
  (void)RtcPostNotify(ev::Ev_Mtpa_CancelSeenByAll_Ntf);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnCancelSeenByAllNtf] speaker cancelled");
  return 1;
}

uint32_t CMtRtcConfCtrl::OnApplySpeakCmd(CMtMsg*, uint32_t, uint32_t) {
  (void)SendConfMsgAs("OnApplySpeakCmd", emRtcConfApplySpeakerReq, nullptr, 0);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnApplySpeakCmd] apply to speak");
  return 1;
}

uint32_t CMtRtcConfCtrl::OnTerApplySpeakNtf(CMtMsg* msg, uint32_t, uint32_t) {
  const std::string* bytes = ServerRecordBytes(*msg, "OnTerApplySpeakNtf");
  if (bytes == nullptr) return 1;
  TRtcSpeakerInd rec;
  RtcCopyRecord(*bytes, rec);
  // The label is the one part of the speaker record that is passed on. Other fields of the record
  // would need a body of their own in the notification.
  const mt::TMtId id = RtcMtIdOf(rec.m_tLabel);
  (void)RtcPostNotify(ev::Ev_Mtpa_TerApplySpeak_Ntf, {&id});
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnTerApplySpeakNtf] mcu_id: %d, ter_id: %d ", rec.m_tLabel.m_wMcuNo,
              rec.m_tLabel.m_wMtNo);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnSeenByAll(CMtMsg*, uint32_t, uint32_t) {
  (void)RtcPostNotify(ev::Ev_Mtpa_SeenByAll_Ntf);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnSeenByAll] seen by all");
  return 1;
}

// ---------------------------------------------------------------------------
// Membership

uint32_t CMtRtcConfCtrl::OnChairInviteTer_Req(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* addr = msg->GetBody<mt::TMtAddr>(0);
  if (addr == nullptr) {
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnChairInviteTer_Req] body 0 is not TMtAddr, dropped");
    return 1;
  }
  // The server message is a list, but this request fills exactly one entry. The whole fixed-size
  // record is sent, so m_wNum is what tells how many entries count.
  auto list = std::make_unique<TRtcInviteList>();
  list->m_wNum = 1;
  TRtcInviteInfo& entry = list->m_atInvite[0];
  // An E164 or dial number goes by name, every other address type by network address, so just one
  // of the two fields is filled. An alias longer than the field is cut by RtcSetField, which keeps
  // the closing NUL.
  if (addr->type() == mt::emAddrE164 || addr->type() == mt::emDialNum) {
    RtcSetField(entry.m_achName, addr->alias());
  } else {
    RtcNetAddrToAddr(addr->ip_addr(), entry.m_tAddr);
  }
  // A second body false asks for an audio-only call.
  const auto* video = msg->GetBody<mt::TBOOL32>(1);
  // The test groups as (video present and false) ? 64 : 0. So a body of false gives 64, while a
  // body of true and a missing body both give 0.
  entry.m_dwBitrate = video != nullptr && !video->value() ? kChairAudioOnlyBitrate : 0;
  (void)SendConfMsgAs("OnChairInviteTer_Req", emRtcConfInviteTerminalReq, list.get(), sizeof(*list));
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnChairInviteTer_Req] ptAddr: %s ", RtcDescribe(*addr).c_str());
  return 1;
}

uint32_t CMtRtcConfCtrl::OnChairInviteFailed_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const std::string* bytes = ServerRecordBytes(*msg, "OnChairInviteFailed_Ntf");
  if (bytes == nullptr) return 1;
  TRtcInviteError rec;
  RtcCopyRecord(*bytes, rec);
  mt::TMtAddr addr;
  // The name field decides how the failed party is reported, mirroring the two ways
  // OnChairInviteTer_Req invites: a non-empty name comes back as an E164 alias, an empty one as an
  // IP address. A dial-number invitation is therefore reported as E164 too.
  const std::string name = RtcFieldText(rec.m_achName);
  if (!name.empty()) {
    addr.set_type(mt::emAddrE164);
    addr.set_alias(name);
  } else {
    addr.set_type(mt::emAddrIP);
    RtcAddrToNetAddr(rec.m_tAddr, *addr.mutable_ip_addr());
  }
  // The server's invite reason is translated into the disconnect reasons that the terminal service
  // knows. It travels as the second body, after the address, and receivers depend on that order.
  const mt::TU32 reason = RtcU32(RtcInviteReasonToDisReason(static_cast<uint32_t>(rec.m_nReason)));
  (void)RtcPostNotify(ev::Ev_Mtpa_ChairInviteFailed_Ntf, {&addr, &reason});
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnChairInviteFailed_Ntf] tMtAddr: %s ", RtcDescribe(addr).c_str());
  return 1;
}

uint32_t CMtRtcConfCtrl::OnEndConfCmd(CMtMsg*, uint32_t, uint32_t) {
  (void)SendConfMsgAs("OnEndConfCmd", emRtcConfDropConference, nullptr, 0);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnEndConfCmd] end the conference");
  return 1;
}

// Body 0 names the terminal to remove. The local terminal tables are not touched here.
uint32_t CMtRtcConfCtrl::OnDropTerCmd(CMtMsg* msg, uint32_t, uint32_t) {
  ChairSendLabel(*msg, "OnDropTerCmd", emRtcConfDropTerminal);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnConfWillEnd_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const std::string* bytes = ServerRecordBytes(*msg, "OnConfWillEnd_Ntf");
  if (bytes == nullptr) return 1;
  TRtcConfTime rec;
  RtcCopyRecord(*bytes, rec);
  mt::TU16 remain;
  // The time is passed on with the value the server sent, without conversion. An empty record
  // leaves the default time, which is still announced.
  remain.set_value(rec.m_dwTime);
  (void)RtcPostNotify(ev::Ev_Mtpa_ConfWillEnd_Ntf, {&remain});
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnConfWillEnd_Ntf] wRemain: %u ", rec.m_dwTime);
  return 1;
}
