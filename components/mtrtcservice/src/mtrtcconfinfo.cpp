// Conference information and settings: status, changes of the
// conference's settings, prolonging, password, meeting-type changes, the
// VIP list, picture-composition parameters and custom messages.

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtccall.h"
#include "mtrtccommon.h"
#include "mtrtcconfctrl.h"
#include "mtrtcconvert.h"
#include "enum1.pb.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

// Texts a change request carries: the name 128 characters, a new password 63.
constexpr size_t kConfInfoMaxNewPwd = sizeof(TRtcModifyConfInfo::m_achPassword) - 1;

// Shared by the handlers that check the bodies of a message before use. It only logs; the handler
// itself then returns 1, the same value it returns after success, so a dropped request shows in
// the log and not in the return value.
void ConfInfoBodyMissing(const char* who, const char* what) {
  MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::%s] %s, dropped", who, what);
}

}  // namespace

// Gives an empty string when there is no call object. The custom requests pass this result to
// their builders unchecked, so a request can be built with an empty number.
std::string CMtRtcConfCtrl::MainConfE164() const {
  return m_pcRtcCall != nullptr ? m_pcRtcCall->GetConfE164(1) : std::string();
}

// Common end of the modifyConfInfo handlers. The whole fixed-size record goes out, with m_nType
// naming the one setting that is meant. A new setting needs its own type value and a zeroed record
// with just that field filled.
void CMtRtcConfCtrl::SendModifyConfInfo(const char* handler, const TRtcModifyConfInfo& rec) {
  (void)SendConfMsgAs(handler, emRtcConfModifyConfInfoReq, &rec, sizeof(rec));
}

// Closes the stream this terminal is sending as dual when the conference allows that to the
// speaker only and the speaker is someone else. It reads m_tConfInfo, so callers must store the
// new speaker and mode first. In any other case, such as dual mode "everyone" or a local speaker,
// it leaves the stream alone.
void CMtRtcConfCtrl::CheckDualOnConfInfo(const char* handler, const char* what) {
  // The stored speaker (the default label when none is stored).
  if (!m_bSendDual || IsLocalMtId(m_tConfInfo.speaker()) || m_tConfInfo.dual_mode() != mt::MT_DUAL_MODE_SPEAKER) {
    return;
  }
  // As the close-stream command of the terminal service does.
  CMtMsg close;
  // The handler is called directly with a local message that has an id but no body, so the close
  // has been requested before the log line below is written.
  close.SetMsgId(ev::Ev_Mtpa_CloseStream_Cmd);
  (void)OnCloseStream_Cmd(&close, 0, 0);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::%s] %s dual_mode change...", handler, what);
}

// ---------------------------------------------------------------------------
// Conference information and status

uint32_t CMtRtcConfCtrl::OnGetConfStatus_Req(CMtMsg*, uint32_t, uint32_t) {
  // make_unique with empty parentheses zeroes the record, so what the builder does not write goes
  // out as zeros. The record lives on the heap and is freed when the handler returns.
  auto rec = std::make_unique<TRtcTypeValue>();
  // The builder reports false when the request text is too long for the record. Nothing is sent
  // then, since part of a request would be no valid request.
  if (!RtcBuildStatusReq(*rec, kRtcCustomTransparent, kRtcReqConfStatus, MainConfE164())) {
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnGetConfStatus_Req] request does not fit its record, not sent");
    return 1;
  }
  (void)SendConfMsgAs("OnGetConfStatus_Req", emRtcConfCustomMsg, rec.get(), sizeof(*rec));
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnGetConfStatus_Req] ConfStatusReq");
  return 1;
}

uint32_t CMtRtcConfCtrl::OnGetConfInfo_Req(CMtMsg*, uint32_t, uint32_t) {
  (void)SendConfMsgAs("OnGetConfInfo_Req", emRtcConfConfInfoReq, nullptr, 0);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnGetConfInfo_Req] confinfo_req");
  return 1;
}

// Replaces the stored conference information with the server's full record, tells the service,
// then checks whether a dual stream has to stop. The conversion works on a copy, so m_tConfInfo is
// either wholly updated or left as it was.
uint32_t CMtRtcConfCtrl::OnGetConfInfo_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  TRtcConfInfo rec{};
  if (!ReadServerRecord(*msg, "OnGetConfInfo_Rsp", rec)) return 1;
  // The mixing part is rebuilt from the record; the rest replaces what the
  // record gives. A record the conversion refuses changes nothing.
  mt::TMtConfInfo info = m_tConfInfo;
  info.clear_mix_param();
  if (!RtcConfInfoToMtConfInfo(rec, info)) {
    MT_LOG_WARN(kMdlMtRtcSer,
                "[CMtRtcConfCtrl::OnGetConfInfo_Rsp] open mode %d, dual mode %d or mix mode %d not valid, dropped",
                rec.m_nOpenMode, rec.m_nDualMode, rec.m_tMixParam.m_nMixMod);
    return 1;
  }
  // Has to come before the notification and the dual check, as both work on m_tConfInfo. After the
  // move, info must not be read any more.
  m_tConfInfo = std::move(info);
  (void)RtcPostNotify(ev::Ev_Mtpa_GetConfInfo_Rsp, {&m_tConfInfo});
  CheckDualOnConfInfo("OnGetConfInfo_Rsp", "ConfInfo");
  // The record print masks the conference password.
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnGetConfInfo_Rsp] tConfInfo: %s ", RtcDescribe(m_tConfInfo).c_str());
  return 1;
}

// A partial update: speaker, chairman, composition mode and discuss mode are overwritten in
// m_tConfInfo, while everything else, dual_mode included, keeps the value stored earlier.
uint32_t CMtRtcConfCtrl::OnSimpleConfInfo_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  TRtcSimpleConfInfo rec{};
  if (!ReadServerRecord(*msg, "OnSimpleConfInfo_Ntf", rec)) return 1;
  mt::TMtSimpConfInfo simple;
  RtcSimpleConfInfoToSimp(rec, simple);

  *m_tConfInfo.mutable_speaker() = simple.speaker();
  *m_tConfInfo.mutable_chairman() = simple.chairman();
  // The mutable_ accessors create the sub-message if it is absent and otherwise change this one
  // field, so the remaining composition and mixing parameters survive.
  m_tConfInfo.mutable_vmp_param()->set_vmp_mode(simple.vmp_mode());
  m_tConfInfo.mutable_mix_param()->set_discuss_mode(simple.discuss_mode());

  const TRtcLabel& speaker = rec.m_tBasic.m_tSpeak;
  // The terminal is announced first and its streams after it, the same order OnVmpParam_Ntf uses
  // for each member. Both steps take the numbers from the raw record, not from the converted
  // message.
  JudgeHaveTerInfo(speaker.m_wMcuNo, speaker.m_wMtNo, emRtcMediaVideo);
  // The count comes from the server, so it is capped before it is used as an index limit. Whatever
  // number the record claims, the loop reads at most kRtcMaxSimpleStreamNum entries.
  const int count = std::min<int>(rec.m_wStreamNum, kRtcMaxSimpleStreamNum);
  for (int i = 0; i < count; ++i) {
    const std::string id = RtcFieldText(rec.m_atStreamId[i].m_achStreamId);
    // An entry without an id is skipped, but the loop goes on, so a gap in the list does not hide
    // later streams. The count logged below includes such empty entries.
    if (!id.empty()) JudgeHaveStreamInfo(speaker.m_wMcuNo, speaker.m_wMtNo, id);
  }
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnSimpleConfInfo_Ntf] stream count: %d ", count);
  (void)RtcPostNotify(ev::Ev_Mtpa_SimpleConfInfo_Ntf, {&simple});
  // Combines the speaker just stored with the dual_mode from earlier information. Example: the
  // mode is "speaker" and this terminal is sending dual; a notification naming another terminal as
  // speaker closes the stream here, without waiting for a full record.
  CheckDualOnConfInfo("OnSimpleConfInfo_Ntf", "SimpleConfInfo");
  return 1;
}

// ---------------------------------------------------------------------------
// Changes of the conference's settings ("modifyConfInfo_req")

uint32_t CMtRtcConfCtrl::OnModifyConfName_Req(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* name = msg->GetBody<mt::TString>(0);
  // GetBody gives null when the body is not of the type asked for, so each request handler tests
  // the pointer before it reads a value.
  if (name == nullptr) {
    ConfInfoBodyMissing("OnModifyConfName_Req", "body 0 is not TString");
    return 1;
  }
  // The braces zero every field. That matters because the whole record is sent: a field outside
  // the chosen type then carries zero and not leftover stack content.
  TRtcModifyConfInfo rec{};
  rec.m_nType = kRtcModConfName;
  RtcSetField(rec.m_achConfName, name->value());
  SendModifyConfInfo("OnModifyConfName_Req", rec);
  // Logs the name from the record, so the line shows what was really put into the request, even
  // where that differs from the text asked for.
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnModifyConfName_Req] confname: %s", rec.m_achConfName);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnModifyDuration_Req(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* duration = msg->GetBody<mt::TU16>(0);
  if (duration == nullptr) {
    ConfInfoBodyMissing("OnModifyDuration_Req", "body 0 is not TU16");
    return 1;
  }
  TRtcModifyConfInfo rec{};
  rec.m_nType = kRtcModDuration;
  // The cast keeps the low 16 bits only: 90 stays 90, while 65626 would also become 90, as 65626 -
  // 65536 = 90.
  rec.m_dwDuration = static_cast<uint16_t>(duration->value());
  SendModifyConfInfo("OnModifyDuration_Req", rec);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnModifyDuration_Req] duration: %u", rec.m_dwDuration);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnModifyConfPwd_Req(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* hasPwd = msg->GetBody<mt::TBOOL32>(0);
  const auto* pwd = msg->GetBody<mt::TBytes>(1);
  // Both bodies are required, even when the flag says that no password is wanted. A caller that
  // removes the password still has to send a TBytes body, which may be empty.
  if (hasPwd == nullptr || pwd == nullptr) {
    ConfInfoBodyMissing("OnModifyConfPwd_Req", "needs TBOOL32 and TBytes bodies");
    return 1;
  }
  TRtcModifyConfInfo rec{};
  rec.m_nType = kRtcModPassword;
  // With the flag off, the field keeps its zeros and the request carries an empty password; any
  // text in body 1 is ignored.
  if (hasPwd->value()) {
    const std::string& text = pwd->value();
    // The view is cut to what the field holds beside its terminating NUL. A password of 80 bytes
    // goes out as its first 63, and the cut is not reported.
    RtcSetField(rec.m_achPassword, std::string_view(text.data(), std::min(text.size(), kConfInfoMaxNewPwd)));
  }
  SendModifyConfInfo("OnModifyConfPwd_Req", rec);
  // Clears the local copy of the password. It must stay after the send, which reads this record.
  std::memset(rec.m_achPassword, 0, sizeof(rec.m_achPassword));
  // The request only: the password never reaches the log.
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnModifyConfPwd_Req] modifyConfInfo_req (password)");
  return 1;
}

uint32_t CMtRtcConfCtrl::OnModifyConfDualMode_Req(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* mode = msg->GetBody<mt::TU32>(0);
  if (mode == nullptr) {
    ConfInfoBodyMissing("OnModifyConfDualMode_Req", "body 0 is not TU32");
    return 1;
  }
  // The invalid mode is refused by itself because the mapping below would otherwise turn it into
  // "speaker" and change the conference.
  if (mode->value() == mt::MT_DUAL_MODE_INVALID) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnModifyConfDualMode_Req] mode invalid");
    return 1;
  }
  TRtcModifyConfInfo rec{};
  rec.m_nType = kRtcModDualMode;
  // Only two modes are ever sent. Every value other than "everyone" becomes "speaker", including
  // numbers the enum does not know.
  rec.m_nDualMode = mode->value() == mt::MT_DUAL_MODE_EVERYONE ? mt::MT_DUAL_MODE_EVERYONE : mt::MT_DUAL_MODE_SPEAKER;
  SendModifyConfInfo("OnModifyConfDualMode_Req", rec);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnModifyConfDualMode_Req] dualmod: %d", rec.m_nDualMode);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnModifyVmpShowAlias_Req(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* flag = msg->GetBody<mt::TBOOL32>(0);
  if (flag == nullptr) {
    ConfInfoBodyMissing("OnModifyVmpShowAlias_Req", "body 0 is not TBOOL32");
    return 1;
  }
  TRtcModifyConfInfo rec{};
  rec.m_nType = kRtcModAddAlias;
  rec.m_bAddAlias = flag->value() ? 1 : 0;
  SendModifyConfInfo("OnModifyVmpShowAlias_Req", rec);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnModifyVmpShowAlias_Req] addalias: %d", rec.m_bAddAlias);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnModifyConfOpen_Req(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* open = msg->GetBody<mt::TBOOL32>(0);
  if (open == nullptr) {
    ConfInfoBodyMissing("OnModifyConfOpen_Req", "body 0 is not TBOOL32");
    return 1;
  }
  TRtcModifyConfInfo rec{};
  rec.m_nType = kRtcModOpenMode;
  // The flag selects between two modes only: true asks for an open conference, false for a hidden
  // one. Other open modes cannot be requested through this handler.
  rec.m_nOpenMode = open->value() ? mt::emMt_OPEN : mt::emMt_Hide;
  SendModifyConfInfo("OnModifyConfOpen_Req", rec);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnModifyConfOpen_Req] openmod: %d", rec.m_nOpenMode);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnModifyConfNoDisturb_Req(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* flag = msg->GetBody<mt::TBOOL32>(0);
  if (flag == nullptr) {
    ConfInfoBodyMissing("OnModifyConfNoDisturb_Req", "body 0 is not TBOOL32");
    return 1;
  }
  TRtcModifyConfInfo rec{};
  rec.m_nType = kRtcModConfClosed;
  // "No disturb" travels as the closed flag of the conference: turning it on sends 1, turning it
  // off sends 0.
  rec.m_bConfClosed = flag->value() ? 1 : 0;
  SendModifyConfInfo("OnModifyConfNoDisturb_Req", rec);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnModifyConfNoDisturb_Req] confclosed: %d", rec.m_bConfClosed);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnModifyConf_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  TRtcModifyConfRsp rec{};
  if (!ReadServerRecord(*msg, "OnModifyConf_Rsp", rec)) return 1;
  // One answer handler serves all the setting changes above. The type is passed on together with
  // the result, since it is what tells the receiver which change was answered. m_tConfInfo is not
  // touched here.
  SendModifyConfRspToService(static_cast<uint32_t>(rec.m_nType), static_cast<uint32_t>(rec.m_emResult));
  return 1;
}

// ---------------------------------------------------------------------------
// Custom requests ("custom_msg" of kind "Transparent_channel_msg")

uint32_t CMtRtcConfCtrl::OnModifyConfDumb_Req(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* mute = msg->GetBody<mt::TBOOL32>(0);
  if (mute == nullptr) {
    ConfInfoBodyMissing("OnModifyConfDumb_Req", "body 0 is not TBOOL32");
    return 1;
  }
  // Unlike body 0, this second body is optional. If it is absent or of another type, the request
  // is still sent, with the ban flag false.
  const auto* ban = msg->GetBody<mt::TBOOL32>(1);
  const bool banCancel = ban != nullptr && ban->value();
  auto rec = std::make_unique<TRtcTypeValue>();
  // RtcBuildConfChange is shared with the watermark request. The request name selects the change,
  // and the flag that belongs to the other one, here the last, is passed as false.
  if (!RtcBuildConfChange(*rec, kRtcCustomTransparent, kRtcReqModConfMut, MainConfE164(), mute->value(), banCancel,
                          false)) {
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnModifyConfDumb_Req] request does not fit its record, not sent");
    return 1;
  }
  (void)SendConfMsgAs("OnModifyConfDumb_Req", emRtcConfCustomMsg, rec.get(), sizeof(*rec));
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnModifyConfDumb_Req] conf_mute: %d, isbanmtcancelmute: %d",
              mute->value(), banCancel);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnModifyConfWaterMark_Req(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* flag = msg->GetBody<mt::TBOOL32>(0);
  if (flag == nullptr) {
    ConfInfoBodyMissing("OnModifyConfWaterMark_Req", "body 0 is not TBOOL32");
    return 1;
  }
  auto rec = std::make_unique<TRtcTypeValue>();
  // The same builder as for muting, with the roles reversed: both mute flags are false and only
  // the last argument carries a value.
  if (!RtcBuildConfChange(*rec, kRtcCustomTransparent, kRtcReqModWatermark, MainConfE164(), false, false,
                          flag->value())) {
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnModifyConfWaterMark_Req] request does not fit its record, not sent");
    return 1;
  }
  (void)SendConfMsgAs("OnModifyConfWaterMark_Req", emRtcConfCustomMsg, rec.get(), sizeof(*rec));
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnModifyConfWaterMark_Req] watermark: %d", flag->value());
  return 1;
}

uint32_t CMtRtcConfCtrl::OnGetMtListStatus_Req(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* param = msg->GetBody<mt::TRtcGetMtStatusParam>(0);
  if (param == nullptr) {
    ConfInfoBodyMissing("OnGetMtListStatus_Req", "body 0 is not TRtcGetMtStatusParam");
    return 1;
  }
  auto rec = std::make_unique<TRtcTypeValue>();
  // The number of terminal ids is chosen by the caller, so whether this request fits depends on
  // the list. A refused list is not split up; the caller has to ask again with fewer ids.
  if (!RtcBuildTerStatusReq(*rec, kRtcCustomTransparent, kRtcReqGetMtlistStatus, MainConfE164(), *param)) {
    // Never sent cut: the server would read a broken request.
    MT_LOG_WARN(kMdlMtRtcSer,
                "[CMtRtcConfCtrl::OnGetMtListStatus_Req] request with %d terminal ids does not fit its record, "
                "not sent",
                param->dwassignmtid_size());
    return 1;
  }
  (void)SendConfMsgAs("OnGetMtListStatus_Req", emRtcConfCustomMsg, rec.get(), sizeof(*rec));
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnGetMtListStatus_Req] ids: %d, status: %u, start: %u, end: %u",
              param->dwassignmtid_size(), param->dwstatus(), param->dwstart(), param->dwend());
  return 1;
}

uint32_t CMtRtcConfCtrl::OnCustommsg_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  auto rec = std::make_unique<TRtcTypeValue>();
  if (!ReadServerRecord(*msg, "OnCustommsg_Rsp", *rec)) return 1;
  // Both texts end at their NUL and never beyond their fields.
  const std::string kind = RtcFieldText(rec->m_achType);
  const std::string json = RtcFieldText(rec->m_achValue);
  MT_LOG_DEBUG(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnCustommsg_Rsp] ...%s \n %s ", kind.c_str(), json.c_str());
  // The result of RtcCustomKindCode is not looked at; the code alone decides. It starts at 0 so
  // that it has a defined value whatever the lookup does.
  uint32_t code = 0;
  RtcCustomKindCode(kind.c_str(), code);
  if (code == kRtcCustomTransparent) {
    // The size is that of the text without its terminating NUL. Both handlers get pointers into
    // json, which lives only until this method returns.
    HandleTransparentChannelMsg(json.c_str(), static_cast<uint32_t>(json.size()));
  } else if (code == kRtcCustomConfInfoSub) {
    HandleConfInfoSubscribeMsg(json.c_str(), static_cast<uint32_t>(json.size()));
  } else {
    // Reached for a kind that is neither of the two above. The message is dropped after the log
    // line, and no notification is posted.
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnCustommsg_Rsp] m_achType %s ", kind.c_str());
  }
  return 1;
}

// ---------------------------------------------------------------------------
// Prolonging, password, meeting type

uint32_t CMtRtcConfCtrl::OnConfDelay_Req(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* time = msg->GetBody<mt::TU16>(0);
  if (time == nullptr) {
    ConfInfoBodyMissing("OnConfDelay_Req", "body 0 is not TU16");
    return 1;
  }
  TRtcConfTime rec{};
  // As with the duration, only the low 16 bits of the asked time are sent, though the field in the
  // record is wider.
  rec.m_dwTime = static_cast<uint16_t>(time->value());
  (void)SendConfMsgAs("OnConfDelay_Req", emRtcConfDelayConfTimeReq, &rec, sizeof(rec));
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnConfDelay_Req] time: %u", rec.m_dwTime);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnConfDelay_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  TRtcApplyResult rec{};
  if (!ReadServerRecord(*msg, "OnConfDelay_Rsp", rec)) return 1;
  // Granted is the one result that counts as success; all others reach the service as a plain
  // false. The exact code is found only in the log line below.
  const mt::TBOOL32 granted = RtcBool(rec.m_emResult == emRtcApplyGranted);
  (void)RtcPostNotify(ev::Ev_Mtpa_ReqProlong_Rsp, {&granted});
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnConfDelay_Rsp] result: %d", rec.m_emResult);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnConfDelay_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  TRtcConfTime rec{};
  if (!ReadServerRecord(*msg, "OnConfDelay_Ntf", rec)) return 1;
  // A TU16 body: a longer time says the most it can.
  mt::TU16 time;
  // The limit is applied before narrowing, so a long time does not wrap around: 70000 is posted as
  // 65535, where a bare cast would give 4464. The log line still shows the 70000 the server sent.
  time.set_value(std::min<uint32_t>(rec.m_dwTime, 0xFFFF));
  (void)RtcPostNotify(ev::Ev_Mtpa_ConfDelay_Ntf, {&time});
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnConfDelay_Ntf] time: %u", rec.m_dwTime);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnMcGetTerPwd_Req(CMtMsg*, uint32_t, uint32_t) {
  // The server's record says nothing more.
  (void)RtcPostNotify(ev::Ev_Mtpa_McGetTerPwd_Req);
  // Nothing is answered here. The password goes to the server later, when the service sends the
  // message that OnMcGetTerPwd_Rsp handles.
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnMcGetTerPwd_Req] the server asks for the conference password");
  return 1;
}

uint32_t CMtRtcConfCtrl::OnMcGetTerPwd_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* id = msg->GetBody<mt::TMtId>(0);
  const auto* pwd = msg->GetBody<mt::TBytes>(1);
  // Without both bodies no answer goes to the server at all, not even an empty one.
  if (id == nullptr || pwd == nullptr) {
    ConfInfoBodyMissing("OnMcGetTerPwd_Rsp", "needs TMtId and TBytes bodies");
    return 1;
  }
  TRtcConfPassword rec{};
  RtcSetField(rec.m_achConfPwd, pwd->value());
  (void)SendConfMsgAs("OnMcGetTerPwd_Rsp", emRtcConfConfPasswordRsp, &rec, sizeof(rec));
  // Wiped only after the send, for the same reason as in OnModifyConfPwd_Req: the send reads this
  // record.
  std::memset(rec.m_achConfPwd, 0, sizeof(rec.m_achConfPwd));
  // The answer only: the password never reaches the log.
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnMcGetTerPwd_Rsp] confPassword_rsp");
  return 1;
}

uint32_t CMtRtcConfCtrl::OnChangeMeeting_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  TRtcMeetingType rec{};
  if (!ReadServerRecord(*msg, "OnChangeMeeting_Cmd", rec)) return 1;
  const auto type = static_cast<uint32_t>(rec.m_emMeetingType);
  // A repeated command ends here, so the main stream is not published or withdrawn a second time
  // and the service gets no second notification.
  if (type == m_emMeetingType) {
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnChangeMeeting_Cmd] emMeetingType same: %d ", rec.m_emMeetingType);
    return 1;
  }
  // An audience member does not publish, so the main stream is withdrawn; a change to a speaking
  // meeting publishes it again.
  if (type == mt::emAudienceMeeting) {
    UnPubMainCmd();
  } else if (type == mt::emSpeakingMeeting) {
    PubMainCmd(false);
  } else {
    // An unknown type returns before the assignment below, so the stored type and the main stream
    // both stay as they were.
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnChangeMeeting_Cmd] emMeetingType error: %d ", rec.m_emMeetingType);
    return 1;
  }
  // Must precede NotifyMeetingType, which takes no argument and so depends on the state of this
  // object. It is also the value the next command is compared with.
  m_emMeetingType = type;
  NotifyMeetingType();
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnChangeMeeting_Cmd] m_emMeetingType: %d ", m_emMeetingType);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnChangeMeeting_Req(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* type = msg->GetBody<mt::TU32>(0);
  if (type == nullptr) {
    ConfInfoBodyMissing("OnChangeMeeting_Req", "body 0 is not TU32");
    return 1;
  }
  // Asked for only: the meeting type changes when the server says so.
  TRtcMeetingType rec{};
  // m_emMeetingType is left alone on purpose: if it were set here, OnChangeMeeting_Cmd would take
  // the server's command for a repeat and skip the publishing step.
  rec.m_emMeetingType = static_cast<int32_t>(type->value());
  (void)SendConfMsgAs("OnChangeMeeting_Req", emRtcConfChangeMeetingReq, &rec, sizeof(rec));
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnChangeMeeting_Req] emMeetingType: %u", type->value());
  return 1;
}

uint32_t CMtRtcConfCtrl::OnChangeMeeting_Rsp(CMtMsg* msg, uint32_t, uint32_t) {
  TRtcApplyResult rec{};
  if (!ReadServerRecord(*msg, "OnChangeMeeting_Rsp", rec)) return 1;
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnChangeMeeting_Rsp] result: %d", rec.m_emResult);
  (void)RtcPostNotify(ev::Ev_MT_ChangeMeetingTypeRjk_Ntf);
  return 1;
}

// ---------------------------------------------------------------------------
// Watermark, picture composition, VIP list

uint32_t CMtRtcConfCtrl::WaterMark_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  TRtcWatermark rec{};
  if (!ReadServerRecord(*msg, "WaterMark_Ntf", rec)) return 1;
  const mt::TBOOL32 flag = RtcBool(rec.m_bWatermark != 0);
  (void)RtcPostNotify(ev::Ev_MT_ConfWaterMark_Ntf, {&flag});
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::WaterMark_Ntf] watermark: %d", rec.m_bWatermark);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnVmpParam_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  auto rec = std::make_unique<TRtcVmpParam>();
  if (!ReadServerRecord(*msg, "OnVmpParam_Ntf", *rec)) return 1;
  // Filled from this record alone and posted to the service. The composition parameters kept in
  // m_tConfInfo are not changed by this handler.
  mt::TMtVmpParam param;
  param.set_is_force(rec->m_bForce != 0);
  param.set_bvmppublish(rec->m_bVmpPublish != 0);
  // The numbers come from the server and may lie outside the enum. They are tested before the
  // cast, and an unknown style or mode is replaced by "invalid" or "none", so the rest of the
  // record can still be used.
  param.set_vmp_style(mt::EmMtVmpStyle_IsValid(rec->m_nVmpStyle) ? static_cast<mt::EmMtVmpStyle>(rec->m_nVmpStyle)
                                                                 : mt::emInvalid_Style);
  param.set_vmp_mode(mt::EmMtVmpMode_IsValid(rec->m_nVmpMod) ? static_cast<mt::EmMtVmpMode>(rec->m_nVmpMod)
                                                              : mt::emMt_VMP_MODE_NONE);
  // Capped for the same reason as the stream count in OnSimpleConfInfo_Ntf: the loop must not
  // follow a number the array cannot hold.
  const int count = std::min<int>(rec->m_wMemberNum, kRtcMaxVmpMemberNum);
  for (int i = 0; i < count; ++i) {
    const TRtcVmpMember& member = rec->m_atMember[i];
    const std::string streamId = RtcFieldText(member.m_achStreamId);
    mt::TMtVmpItem* item = param.add_mt_item();
    RtcLabelToMtId(member.m_tLabel, *item->mutable_mt_id());
    item->set_streamid(streamId);
    // Converted to int because the enum check takes one. An index the enum does not know falls
    // back to em1st, so several members can end up with the same channel index.
    const auto index = static_cast<int>(member.m_dwId);
    item->set_chan_idx(mt::EmCodecComponentIndex_IsValid(index) ? static_cast<mt::EmCodecComponentIndex>(index)
                                                                : mt::em1st);
    // The position in the record, counted from 0 and independent of m_dwId: the third member gets
    // 2, whatever its channel index is.
    item->set_mem_idx(static_cast<uint32_t>(i));
    JudgeHaveTerInfo(member.m_tLabel.m_wMcuNo, member.m_tLabel.m_wMtNo, emRtcMediaVideo);
    // A member without a stream id still gets its item and its terminal check; only the stream
    // check is left out.
    if (!streamId.empty()) JudgeHaveStreamInfo(member.m_tLabel.m_wMcuNo, member.m_tLabel.m_wMtNo, streamId);
  }
  (void)RtcPostNotify(ev::Ev_Mtpa_GetCustomVMPParamResult_Ntf, {&param});
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnVmpParam_Ntf] members: %d, style: %d, mode: %d", count,
              rec->m_nVmpStyle, rec->m_nVmpMod);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnVipList_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  auto rec = std::make_unique<TRtcTerminalList>();
  if (!ReadServerRecord(*msg, "OnVipList_Ntf", *rec)) return 1;
  // A new list for each notification, never merged with an earlier one. If the record names no
  // terminal, an empty list is still posted.
  mt::TRpMtId vips;
  const int count = std::min<int>(rec->m_wListCount, kRtcMaxTermInfoNum);
  // Only the label of each entry is converted; the other terminal details in the record are not
  // passed on. The count is capped first, so the index stays below kRtcMaxTermInfoNum.
  for (int i = 0; i < count; ++i) RtcLabelToMtId(rec->m_atTermInfo[i].m_tLabel, *vips.add_mt_id());
  (void)RtcPostNotify(ev::Ev_Mtpa_McInfoTerVip_Ntf, {&vips});
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnVipList_Ntf] VipList:%s", RtcDescribe(vips).c_str());
  return 1;
}
