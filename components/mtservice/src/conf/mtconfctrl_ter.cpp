// Conference control: terminal controls and queries. Mute and quiet (the
// local terminal's notices go straight to the media-processing module), the
// MC's information codes as hints, short messages, video aliases and camera
// presets (the local terminal answers for itself), the conference password
// as DTMF digits by call protocol, the terminal-list subscription, loss rates
// and FEC.
//
// DTMF digits are the conference password: no line here prints them.

#include "conf/mtconfctrl.h"

#include <json/json.h>

#include <iterator>
#include <optional>
#include <string>

#include "conf/mtcall.h"
#include "conf/mtaudchan.h"
#include "conf/mtchanmgr.h"
#include "modules/mtservicecfghandler.h"
#include "modules/mtservicemphandler.h"
#include "mtdsc/mtdsc.h"
#include "mtenumname.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicehandlermgr.h"
#include "mtservicelog.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

namespace mtconfctrl_ter {

// Carries terminal commands, notices and queries between the desktop side and the conference, and
// applies those that concern this terminal. Commands for other terminals go to the protocol side,
// whose notices come back through separate handlers; several queries about this terminal are
// answered locally. Forced mute and quiet pass through ForceAudioSwitch, which saves the user's
// own state in m_optUserAudioSwitch until RestoreUserAudioSwitches puts it back. DTMF digits, from
// a message or from SendDtmfPwd, meet in SendDtmf, where the call protocol decides their way.
const TMtMsgRoute<CMtConfCtrl> kTerRoutes[] = {
    {ev::Ev_MT_BLL_Conf_MakeTerMute_Cmd, &CMtConfCtrl::OnUIMakeTerMute_Cmd},
    {ev::Ev_MT_BLL_Conf_MakeTerQuiet_Cmd, &CMtConfCtrl::OnUIMakeTerQuiet_Cmd},
    {ev::Ev_MT_BLL_Conf_CancelTerMute_Cmd, &CMtConfCtrl::OnUICancelTerMute_Cmd},
    {ev::Ev_Mtpa_MakeTerMute_Ntf, &CMtConfCtrl::OnMakeSelfMute_Ntf},
    {ev::Ev_Mtpa_MakeTerQuiet_Ntf, &CMtConfCtrl::OnMakeSelfQuiet_Ntf},
    {ev::Ev_Mtpa_CancelTerMute_Ntf, &CMtConfCtrl::OnCancelTerMute_Ntf},
    {ev::Ev_Mtpa_McInfoTer_Ntf, &CMtConfCtrl::OnMcuInfoTer_Ntf},
    {ev::Ev_MT_BLL_Conf_SMS_Cmd, &CMtConfCtrl::OnSmsCmd},
    {ev::Ev_Mtpa_SMS_Ntf, &CMtConfCtrl::OnSmsNtf},
    {ev::Ev_Mtpa_VideoAlias_Req, &CMtConfCtrl::OnVideoAlias_Req},
    {ev::Ev_Mtpa_PeerVideoAlias_Ntf, &CMtConfCtrl::OnPeerVideoAliasNtf},
    {ev::Ev_MT_BLL_Conf_TerGetTerVideoAlias_Cmd, &CMtConfCtrl::TerGetTerVideoAlias_Cmd},
    {ev::Ev_Mtpa_TerGetTerAlias_Rsp, &CMtConfCtrl::OnTerGetTerAlias_Rsp},
    {ev::Ev_MT_BLL_Conf_PasswordDtmf_Cmd, &CMtConfCtrl::PasswordDtmf_Cmd},
    {ev::Ev_Mtpa_McReqCamoroPos_Cmd, &CMtConfCtrl::McReqCamoroPos_Cmd},
    {ev::Ev_Mtpa_TerCameroPos_Ntf, &CMtConfCtrl::TerCameroPos_Ntf},
    {ev::Ev_MT_BLL_Conf_TerGetTerCameroPos_Cmd, &CMtConfCtrl::TerGetTerCameroPos_Cmd},
    {ev::Ev_Mtpa_TerGetTerCameroPos_Ntf, &CMtConfCtrl::TerGetTerCameroPos_Ntf},
    {ev::Ev_Mtpa_McReqLossRate_Cmd, &CMtConfCtrl::McReqLossRate_Cmd},
    {ev::Ev_Mtpa_PeerIsSupportFec_Ntf, &CMtConfCtrl::PeerIsSupportFec_Ntf},
    {ev::Ev_MT_BLL_Conf_StackOnOff_Cmd, &CMtConfCtrl::OnStackOnOff_Cmd},
    {ev::Ev_MT_BLL_Conf_SetStack_Cmd, &CMtConfCtrl::OnSetStack_Cmd},
    {ev::Ev_Mtpa_Hint_Ntf, &CMtConfCtrl::OnHintNtf},
    {ev::Ev_MT_BLL_Conf_SubMtList_Cmd, &CMtConfCtrl::OnSubMtListCmd},
    {ev::Ev_MT_BLL_Conf_GetMtListStatus_Req, &CMtConfCtrl::OnGetMtListStatusReq},
    {ev::Ev_MT_BLL_Conf_GetRangeTer_Req, &CMtConfCtrl::OnGetRangeTerReq},
    {ev::Ev_MT_BLL_Conf_SetParticipantsCountSubMode_Cmd, &CMtConfCtrl::SetParticipantsCountSubMode_Cmd},
};

// The MC's information codes and the hints they become; any other code is
// emHintBegin.
struct TMcInfoHintRow {
  uint32_t mcCode;
  mt::EmHintCode hint;
};
// The search is linear, so the rows need no order, but a code listed twice would use only its
// first row.
constexpr TMcInfoHintRow kMcInfoHints[] = {
    {2, mt::emBePolledNext},
    {11, mt::emHintNoOpenDSChnnlNonSpeaker},
    {12, mt::emHintNoOpenDSChnnlNonCap},
    {13, mt::emHintNoOpenDSChnnlBRLow64},
    {14, mt::emHintNoOpenDSChnnlFECType},
    {15, mt::emHintNoOpenDSChnnlNonMp},
    {16, mt::emHintNoOpenDSChnnlEncryptMode},
    {17, mt::emHintNoOpenDSChnnlOverSatDCastChnNum},
    {31, mt::emHintNoOpenFSChnnlNonCap},
    {32, mt::emHintNoOpenFSChnnlBRLow64},
    {33, mt::emHintNoOpenFSChnnlEncrpytMode},
    {34, mt::emHintNoOpenFSChnnlFECType},
    {35, mt::emHintNoOpenFSChnnlNonMp},
    {36, mt::emHintNoOpenFSChnnlBROverflow},
    {37, mt::emHintNoOpenFSChnnlBothH263plus},
    {38, mt::emHintNoOpenFSChnnlFormat},
    {39, mt::emHintNoOpenFSChnnlFPS},
    {51, mt::emHintBRLessThanConf},
    {52, mt::emHintBRLargerThanConf},
    {53, mt::emHintNoSupportOprForNoAuth},
    {54, mt::emHintQueueConfNoIdleServer},
};
// The code whose hint carries the bitrate (a TU16 second body).
constexpr uint32_t kMcInfoBitrateCode = 51;

// Code 12 gives emHintNoOpenDSChnnlNonCap. Code 20 has no row and gives emHintBegin, which
// OnMcuInfoTer_Ntf still sends to the desktop side.
mt::EmHintCode McInfoCodeToHintCode(uint32_t mcCode) {
  for (const TMcInfoHintRow& row : kMcInfoHints) {
    if (row.mcCode == mcCode) return row.hint;
  }
  return mt::emHintBegin;
}

// {"wBitrate": bitrate} in jsoncpp's styled form (indented, one member a line).
std::string BitrateHintParam(uint32_t bitrate) {
  Json::Value root(Json::objectValue);
  root["wBitrate"] = bitrate;
  Json::StyledWriter writer;
  // For 1024 the text spans three lines and ends with a newline, so a receiver should parse it as
  // JSON and not compare it as a string.
  return writer.write(root);
}

// The media-processing module (module 5); null while the module table has
// none.
CMtServiceMpHandler* MpModule() {
  // The cast is unchecked: it relies on this slot of the module table holding a
  // CMtServiceMpHandler. A null pointer stays null, and ApplySwitch tests for it.
  return static_cast<CMtServiceMpHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleMp));
}

// A message with one TBOOL32 flag, as the media-processing module's
// switches take it.
CMtMsg FlagMsg(const char* name, const mt::TBOOL32& flag) {
  CMtMsg msg;
  msg.SetMsgId(name);
  msg.AddBody(flag);
  return msg;
}

// The two audio switches the conference may force on this terminal, by
// kind (the index of m_optUserAudioSwitch): the media-processing module's
// command, its run-time key and what the error line says stays.
struct TForcedSwitch {
  // Becomes the id of the message that ApplySwitch builds. The key is read by StoredSwitch, and
  // the device text appears only in log lines.
  const char* command;
  const char* key;
  const char* device;
};
// These numbers index both kForcedSwitches and m_optUserAudioSwitch. Reordering the table without
// changing them would make a mute act on the speaker.
constexpr uint32_t kSwitchQuiet = 0;
constexpr uint32_t kSwitchMute = 1;
constexpr TForcedSwitch kForcedSwitches[] = {
    {ev::Ev_MT_BLL_CodecQuiet_Cmd, "emMt_Rt_IsQuite", "the speaker"},
    {ev::Ev_MT_BLL_CodecMute_Cmd, "emMt_Rt_IsMute", "the microphone"},
};

// The switch's state as the data store has it (off when unread).
bool StoredSwitch(uint32_t kind) {
  // kind is not checked here. ForceAudioSwitch tests it first, and RestoreUserAudioSwitches stays
  // within its loop bound.
  mt::TBOOL32 flag;
  // An unreadable state counts as off, so ForceAudioSwitch would then save off as the user's own
  // choice.
  if (mtDscGetData(kForcedSwitches[kind].key, &flag) != 0) return false;
  return flag.value();
}

// The media-processing module sets the switch (its command, the state
// stored, the far end and the agent told); false without the module.
bool ApplySwitch(uint32_t kind, const mt::TBOOL32& on) {
  CMtServiceMpHandler* mp = MpModule();
  if (mp == nullptr) return false;
  CMtMsg codec = FlagMsg(kForcedSwitches[kind].command, on);
  // The table gives the command, but the module's method is chosen here by hand: a third kind
  // would fall into the quiet branch unless it got a case of its own.
  if (kind == kSwitchMute) {
    (void)mp->OnMuteCmd(&codec, 0, 0);
  } else {
    (void)mp->OnQuietCmd(&codec, 0, 0);
  }
  // True means the module was there. What its method returned is ignored.
  return true;
}

// The received message under a new name, its session id kept (so it also
// returns to its sender), to the subscribers of the new name.
void ForwardKeepingSession(CMtMsg& msg, const char* name) {
  // Renames the caller's message in place, so its former id is gone after this call.
  msg.SetMsgId(name);
  (void)CMtServiceAbstractHandler::PostTo(msg, emRouteNotify);  // a failure is logged by PostTo
}

}  // namespace mtconfctrl_ter

void CMtConfCtrl::RegTerRoutes() { (void)RegRoutes(mtconfctrl_ter::kTerRoutes); }

// ---------------------------------------------------------------- mute and quiet

uint32_t CMtConfCtrl::OnUIMakeTerMute_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* id = msg->GetBody<mt::TMtId>(0);
  const auto* mute = msg->GetBody<mt::TBOOL32>(1);
  const auto* forbid = msg->GetBody<mt::TBOOL32>(2);
  // All three bodies are needed. With one absent or of another type, the command ends here without
  // a log line.
  if (id == nullptr || mute == nullptr || forbid == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIMakeTerMute_Cmd] ter_id=%u, mcu_id=%u, mute=%d, forbid=%d", id->ter_id(),
              id->mcu_id(), mute->value() ? 1 : 0, forbid->value() ? 1 : 0);
  // Nothing is switched here, even when the label is this terminal's own. The local microphone
  // follows only when OnMakeSelfMute_Ntf gets the notice.
  SendMsgToPa(ev::Ev_Mtpa_MakeTerMute_Cmd, {id, mute, forbid});
  return 1;
}

uint32_t CMtConfCtrl::OnUIMakeTerQuiet_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* id = msg->GetBody<mt::TMtId>(0);
  const auto* quiet = msg->GetBody<mt::TBOOL32>(1);
  // Quiet has no forbid flag, so two bodies are enough here and in OnMakeSelfQuiet_Ntf.
  if (id == nullptr || quiet == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIMakeTerQuiet_Cmd] ter_id=%u, mcu_id=%u, quiet=%d", id->ter_id(),
              id->mcu_id(), quiet->value() ? 1 : 0);
  SendMsgToPa(ev::Ev_Mtpa_MakeTerQuiet_Cmd, {id, quiet});
  return 1;
}

uint32_t CMtConfCtrl::OnUICancelTerMute_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* id = msg->GetBody<mt::TMtId>(0);
  if (id == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUICancelTerMute_Cmd] ter_id=%u, mcu_id=%u", id->ter_id(), id->mcu_id());
  // Armed before sending, so an answer can't come while there is no timer to kill. If none comes,
  // OnCancelMuteTimeout tells the desktop side.
  SetTimer(kTimerCancelMute, kApplyWaitMs);
  SendMsgToPa(ev::Ev_Mtpa_CancelTerMute_Cmd, {id});
  return 1;
}

uint32_t CMtConfCtrl::OnMakeSelfMute_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* id = msg->GetBody<mt::TMtId>(0);
  const auto* mute = msg->GetBody<mt::TBOOL32>(1);
  const auto* forbid = msg->GetBody<mt::TBOOL32>(2);
  if (id == nullptr || mute == nullptr || forbid == nullptr) return 1;
  // A notice for another terminal must not touch the local microphone. It also leaves the
  // mute-cancel timer running, since it doesn't answer that request.
  if (!IsLocal(*id)) {
    MT_LOG_ERROR(kMdlMtConf,
                 "[CMtConfCtrl::OnMakeSelfMute_Ntf] failed, ter_id=%d, mcu_id=%d, local: ter_id=%d, mcu_id=%d, "
                 "bMute=%d, bForbid=%d",
                 id->ter_id(), id->mcu_id(), m_tLocalId.ter_id(), m_tLocalId.mcu_id(), mute->value() ? 1 : 0,
                 forbid->value() ? 1 : 0);
    return 1;
  }
  KillTimer(kTimerCancelMute);  // the mute-cancel request is answered
  // The order is turned round: the notice arrives with mute in body 1 and forbid in body 2, but
  // leaves with forbid first. Receivers read by position, so keep it.
  SendMsgToUI(ev::Ev_MT_BLL_Conf_MakeTerMute_Ntf, {forbid, mute});
  ForceAudioSwitch(mtconfctrl_ter::kSwitchMute, *mute, "OnMakeSelfMute_Ntf");
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnMakeSelfMute_Ntf] mute =%d,forbid =%d", mute->value() ? 1 : 0,
              forbid->value() ? 1 : 0);
  return 1;
}

// Unlike the mute notice, this one sends no message of its own to the desktop side and has no
// timer to end.
uint32_t CMtConfCtrl::OnMakeSelfQuiet_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* id = msg->GetBody<mt::TMtId>(0);
  const auto* quiet = msg->GetBody<mt::TBOOL32>(1);
  if (id == nullptr || quiet == nullptr) return 1;
  if (!IsLocal(*id)) {
    MT_LOG_ERROR(kMdlMtConf,
                 "[CMtConfCtrl::OnMakeSelfQuiet_Ntf] failed, ter_id=%d, mcu_id=%d, local: ter_id=%d, mcu_id=%d, "
                 "bQuiet=%d",
                 id->ter_id(), id->mcu_id(), m_tLocalId.ter_id(), m_tLocalId.mcu_id(), quiet->value() ? 1 : 0);
    return 1;
  }
  ForceAudioSwitch(mtconfctrl_ter::kSwitchQuiet, *quiet, "OnMakeSelfQuiet_Ntf");
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnMakeSelfQuiet_Ntf] bQuiet =%d", quiet->value() ? 1 : 0);
  return 1;
}

void CMtConfCtrl::ForceAudioSwitch(uint32_t kind, const mt::TBOOL32& on, const char* handler) {
  // Keeps kind inside m_optUserAudioSwitch before it is used as an index here and in the helpers.
  if (kind >= std::size(m_optUserAudioSwitch)) return;
  // Saved on the first forced change only. If the user's microphone was on and the conference
  // mutes it twice, the second call would otherwise save muted as the user's choice.
  if (!m_optUserAudioSwitch[kind].has_value()) m_optUserAudioSwitch[kind] = mtconfctrl_ter::StoredSwitch(kind);
  // Without the module the saved state is kept. A later restore finds the store unchanged, if
  // nothing else altered it, and sends no command.
  if (!mtconfctrl_ter::ApplySwitch(kind, on)) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtConfCtrl::%s] no media-processing module, %s stays", handler,
                 mtconfctrl_ter::kForcedSwitches[kind].device);
  }
}

// Counterpart of ForceAudioSwitch: a kind the conference never forced has no saved value and is
// passed over.
void CMtConfCtrl::RestoreUserAudioSwitches() {
  for (uint32_t kind = 0; kind < std::size(m_optUserAudioSwitch); ++kind) {
    std::optional<bool>& own = m_optUserAudioSwitch[kind];
    if (!own.has_value()) continue;
    // Copied out because own refers to the array element, which the reset on the next line
    // empties.
    const bool user = *own;
    // Each saved state serves once. With the slot empty, the next forced change saves the user's
    // state afresh.
    own.reset();
    // If the user had the microphone on and it is stored as muted now, the two differ and an
    // unmute goes out. If they agree, no command is needed.
    if (mtconfctrl_ter::StoredSwitch(kind) == user) continue;
    MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::RestoreUserAudioSwitches] %s back to the user's own state %d",
                mtconfctrl_ter::kForcedSwitches[kind].device, user ? 1 : 0);
    if (!mtconfctrl_ter::ApplySwitch(kind, ConfBool(user))) {
      MT_LOG_WARN(kMdlMtConf, "[CMtConfCtrl::RestoreUserAudioSwitches] no media-processing module, %s stays",
                  mtconfctrl_ter::kForcedSwitches[kind].device);
    }
  }
}

// Has no IsLocal check: the label goes along, so the desktop side can tell which terminal is
// meant.
uint32_t CMtConfCtrl::OnCancelTerMute_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* id = msg->GetBody<mt::TMtId>(0);
  if (id == nullptr) return 1;
  SendMsgToUI(ev::Ev_MT_BLL_Conf_CancelTerMute_Ntf, {id});
  return 1;
}

// ---------------------------------------------------------------- hints, short messages, stack

uint32_t CMtConfCtrl::OnMcuInfoTer_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* code = msg->GetBody<mt::TU32>(0);
  if (code == nullptr) return 1;
  mt::TSysHint hint;
  // An unknown code is not dropped; it goes on as emHintBegin.
  hint.set_hint_code(mtconfctrl_ter::McInfoCodeToHintCode(code->value()));
  // Code 51 without a TU16 in body 1 produces no hint at all, since the text would lack its
  // number. The other codes never look at body 1.
  if (code->value() == mtconfctrl_ter::kMcInfoBitrateCode) {
    const auto* bitrate = msg->GetBody<mt::TU16>(1);
    if (bitrate == nullptr) return 1;
    hint.set_extra_param(mtconfctrl_ter::BitrateHintParam(bitrate->value()));
  }
  SendMsgToUI(ev::Ev_MT_BLL_SysHint_Ntf, {&hint});
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnMcuInfoTer_Ntf] syshint code =%s",
              MtEnumName(mt::EmHintCode_descriptor(), hint.hint_code()));
  return 1;
}

uint32_t CMtConfCtrl::OnSmsCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  // Only the type of the body is checked here; the message then travels on as received.
  if (msg->GetBody<mt::TShortMsg>(0) == nullptr) return 1;
  // Any state but idle goes to the conference, so this includes a call still being set up.
  if (m_pcMtCall != nullptr && !m_pcMtCall->IsCallState(mt::emCallIdle)) {
    RelayToPa(*msg, ev::Ev_Mtpa_SMS_Cmd);
  } else {
    RelayAs(*msg, ev::Ev_MT_BLL_Conf_SMS_Ntf);  // no call: back to the desktop side as received
  }
  return 1;
}

// Uses the same outgoing name as the no-call branch of OnSmsCmd, so the desktop side handles a
// received message and its own returned one alike.
uint32_t CMtConfCtrl::OnSmsNtf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  RelayAs(*msg, ev::Ev_MT_BLL_Conf_SMS_Ntf);
  return 1;
}

uint32_t CMtConfCtrl::OnStackOnOff_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  RelayToPa(*msg, ev::Ev_Mtpa_StackOnOff_Cmd);
  return 1;
}

uint32_t CMtConfCtrl::OnSetStack_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* protocol = msg->GetBody<mt::TU32>(0);
  const auto* standard = msg->GetBody<mt::TBOOL32>(1);
  if (protocol == nullptr || standard == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnSetStack_Cmd] protocol=%u, bStandard=%d", protocol->value(),
              standard->value() ? 1 : 0);
  // The setting concerns H.323 alone; for another protocol the command ends here after the log
  // line above.
  if (protocol->value() != mt::em323) return 1;
  // As in MpModule, the cast is unchecked and the pointer may be null.
  auto* cfg = static_cast<CMtServiceCfgHandler*>(CMtServiceModulesMgr::GetModule(emMtModuleCfg));
  if (cfg == nullptr) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtConfCtrl::OnSetStack_Cmd] no configuration module, the stack stays");
    return 1;
  }
  cfg->Set323Stack(standard->value() ? 1 : 0);  // logs what it did
  return 1;
}

// Joins OnMcuInfoTer_Ntf under one outgoing name; here the hint arrives ready made, so no code is
// looked up.
uint32_t CMtConfCtrl::OnHintNtf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* hint = msg->GetBody<mt::TSysHint>(0);
  if (hint == nullptr) return 1;
  SendMsgToUI(ev::Ev_MT_BLL_SysHint_Ntf, {hint});
  return 1;
}

// ---------------------------------------------------------------- video aliases and camera presets

uint32_t CMtConfCtrl::OnVideoAlias_Req(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  OnSendVideoAliasToMc();
  return 1;
}

// Sends an empty record instead of staying silent, so the request still gets its response.
void CMtConfCtrl::OnSendVideoAliasToMc() {
  const mt::TRpMtVideoAlias none;  // this terminal announces no video aliases
  SendMsgToPa(ev::Ev_Mtpa_VideoAlias_Rsp, {&none});
}

uint32_t CMtConfCtrl::OnPeerVideoAliasNtf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* alias = msg->GetBody<mt::TRpMtVideoAlias>(0);
  if (alias == nullptr) return 1;
  // Kept as a copy, because the pointer leads into the received message and can't be relied on
  // after the handler returns.
  m_tPeerVideoAlias = *alias;
  SendMsgToUI(ev::Ev_MT_BLL_Conf_PeerVideoAlias_Ntf, {&m_tPeerVideoAlias});
  return 1;
}

uint32_t CMtConfCtrl::TerGetTerVideoAlias_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* id = msg->GetBody<mt::TMtId>(0);
  if (id == nullptr || !IsValidLabel(*id)) return 1;
  if (IsLocal(*id)) {
    // Same name and body order as in OnTerGetTerAlias_Rsp, so the desktop side needs no special
    // case for its own terminal.
    const mt::TRpMtVideoAlias none;
    SendMsgToUI(ev::Ev_MT_BLL_Conf_TerGetTerVideoAlias_Ntf, {id, &none});
  } else {
    SendMsgToPa(ev::Ev_Mtpa_TerGetTerAlias_Req, {id});
  }
  return 1;
}

uint32_t CMtConfCtrl::OnTerGetTerAlias_Rsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* id = msg->GetBody<mt::TMtId>(0);
  const auto* alias = msg->GetBody<mt::TRpMtVideoAlias>(1);
  if (id == nullptr || alias == nullptr) return 1;
  SendMsgToUI(ev::Ev_MT_BLL_Conf_TerGetTerVideoAlias_Ntf, {id, alias});
  return 1;
}

uint32_t CMtConfCtrl::McReqCamoroPos_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::McReqCamoroPos_Cmd] the MC asks for the camera presets, not answered");
  return 1;
}

// This notice carries the presets without a label. The answer to a query about one terminal comes
// through TerGetTerCameroPos_Ntf, which has the label in front.
uint32_t CMtConfCtrl::TerCameroPos_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* presets = msg->GetBody<mt::TMTAllPreSetNameInfoCfg>(0);
  if (presets == nullptr) return 1;
  SendMsgToUI(ev::Ev_MT_BLL_Conf_TerCameroPos_Ntf, {presets});
  return 1;
}

uint32_t CMtConfCtrl::TerGetTerCameroPos_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* id = msg->GetBody<mt::TMtId>(0);
  if (id == nullptr || !IsValidLabel(*id)) return 1;
  // Another terminal's presets are asked for over the protocol side, and the answer comes later
  // through TerGetTerCameroPos_Ntf. This terminal's own are read from the store at once.
  if (!IsLocal(*id)) {
    SendMsgToPa(ev::Ev_Mtpa_TerGetTerCameraPos_Cmd, {id});
    return 1;
  }
  mt::TMTAllPreSetNameInfoCfg presets;
  if (mtDscGetData("emHD_Cfg_PresetNameInfo", &presets) != 0) {
    MT_LOG_WARN(kMdlMtConf, "[CMtConfCtrl::TerGetTerCameroPos_Cmd] emHD_Cfg_PresetNameInfo could not be read\n");
    // Drops anything a failed read may have left, so the desktop side still gets an answer, with
    // an empty record.
    presets.Clear();
  }
  SendMsgToUI(ev::Ev_MT_BLL_Conf_TerGetTerCameraPos_Ntf, {id, &presets});
  return 1;
}

uint32_t CMtConfCtrl::TerGetTerCameroPos_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* id = msg->GetBody<mt::TMtId>(0);
  const auto* presets = msg->GetBody<mt::TMTAllPreSetNameInfoCfg>(1);
  if (id == nullptr || presets == nullptr) return 1;
  SendMsgToUI(ev::Ev_MT_BLL_Conf_TerGetTerCameraPos_Ntf, {id, presets});
  return 1;
}

// ---------------------------------------------------------------- the conference password as DTMF

uint32_t CMtConfCtrl::PasswordDtmf_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  // False means there is no call or the protocol is neither SIP nor H.323. A SIP call without
  // telephone events returns true and writes its own line.
  if (!SendDtmf(*msg)) {
    MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::PasswordDtmf_Cmd] protocol=%u carries no DTMF, not sent",
                m_pcMtCall != nullptr ? m_pcMtCall->m_emCallProtocol : 0u);
  }
  return 1;
}

// Wraps the digits in the same message the desktop side sends, so both callers run through one
// choice of protocol.
void CMtConfCtrl::SendDtmfPwd(const char* password) {
  mt::TString digits;
  // Building a std::string from a null pointer is undefined, so null becomes an empty text here.
  digits.set_value(password != nullptr ? password : "");
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_Conf_PasswordDtmf_Cmd);
  msg.AddBody(digits);
  if (!SendDtmf(msg)) MT_LOG_ERROR(kMdlMtConf, "[CMtConfCtrl::SendDtmfPwd] error");
}

// True means the request was dealt with, not that digits went out. False is left for calls that
// have no way to carry them.
bool CMtConfCtrl::SendDtmf(CMtMsg& msg) {
  if (m_pcMtCall == nullptr) return false;
  const uint32_t protocol = m_pcMtCall->m_emCallProtocol;
  if (protocol == mt::emsip) {
    // The media side sends the digits in the audio stream, as telephone
    // events, when the first send-audio channel negotiated them.
    CMtChanMgr* chans = m_pcMtCall->m_pcChanMgr;
    // The cast relies on the send-audio channel being a CMtAudChan. A null channel manager or
    // channel gives null, which is tested next.
    const auto* audio =
        chans != nullptr ? static_cast<const CMtAudChan*>(chans->GetChan(mt::emChanSendAudio, 0)) : nullptr;
    // Without negotiated telephone events nothing is sent and the digits are dropped. Returning
    // true keeps the callers from reporting a protocol without DTMF.
    if (audio == nullptr || !audio->DtmfParam().is_tlp_event()) {
      MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::sip dtmf] no telephone events on the send audio, not sent");
      return true;
    }
    MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::sip dtmf]");
    mtconfctrl_ter::ForwardKeepingSession(msg, ev::Ev_MT_Codec_PasswordDtmf_Cmd);
    return true;
  }
  if (protocol == mt::em323) {
    RelayToPa(msg, ev::Ev_Mtpa_PasswordDtmf_Cmd);  // the protocol side signals the digits
    return true;
  }
  // Reached by the remaining protocols, emrtc among them.
  return false;
}

// ---------------------------------------------------------------- participation and statistics

uint32_t CMtConfCtrl::OnSubMtListCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* sub = msg->GetBody<mt::TBOOL32>(0);
  if (sub == nullptr || m_pcMtCall == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnSubMtListCmd] bPeerSupportConfSub=%d, bCurrentSub=%d",
              m_pcMtCall->m_bPeerSptConfSub != 0 ? 1 : 0, sub->value() ? 1 : 0);
  // Tested before anything is sent or cleared, so a peer without subscription support leaves the
  // terminal list as it was.
  if (m_pcMtCall->m_bPeerSptConfSub == 0) {
    MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnSubMtListCmd] peer not support conf sub, return");
    return 1;
  }
  SendMsgToPa(ev::Ev_Mtpa_Confsubscribe_Cmd, {sub});
  // Unsubscribing ends here: the peer has been told, and the names already known stay in the list.
  if (!sub->value()) return 1;
  // An RTC call asks for a range of terminals and leaves m_mapTerList as it is; the other
  // protocols empty it and ask for all the names.
  if (m_pcMtCall->m_emCallProtocol == mt::emrtc) {
    const mt::TU32 first = ConfU32(1);
    const mt::TU32 zero = ConfU32(0);
    SendMsgToPa(ev::Ev_Mtpa_TerGetRangeTer_Cmd, {&first, &zero, &zero});
  } else {
    m_mapTerList.clear();  // the names come again in full
    SendMsgToPa(ev::Ev_Mtpa_TerGetAllTerName_Req);
  }
  return 1;
}

// Keeps the session id, unlike the RelayAs handlers. This also holds for the next two handlers.
uint32_t CMtConfCtrl::OnGetMtListStatusReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  mtconfctrl_ter::ForwardKeepingSession(*msg, ev::Ev_Mtpa_GetMtListStatus_Req);
  return 1;
}

uint32_t CMtConfCtrl::OnGetRangeTerReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  mtconfctrl_ter::ForwardKeepingSession(*msg, ev::Ev_Mtpa_TerGetRangeTer_Cmd);
  return 1;
}

uint32_t CMtConfCtrl::SetParticipantsCountSubMode_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  mtconfctrl_ter::ForwardKeepingSession(*msg, ev::Ev_Rtc_SetParticipantsCountSubMode_Cmd);
  return 1;
}

uint32_t CMtConfCtrl::McReqLossRate_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  mt::TCodecStatistic stat;
  if (mtDscGetData("emMt_Rt_CodecStatistic", &stat) != 0) {
    // A failed read has two meanings. While the store is being set up again, nothing is known and
    // no answer goes out; otherwise an empty record is used and an empty list is sent.
    if (mtDscIsReInit() != 0) {
      MT_LOG_ERROR(kMdlMtConf, "[CMtConfCtrl::McReqLossRate_Cmd] mtDscGetData emMt_Rt_CodecStatistic error return ");
      return 0;
    }
    stat.Clear();  // nothing stored yet: no decoder runs
  }
  mt::TMtTerLossRate rate;
  // Adds one channel entry to rate, passing the loss ratio on as stored, without scaling.
  auto add = [&rate](mt::EmMediaModeDef mode, uint32_t recvIdx, uint32_t lost) {
    mt::TMtChanLossRate* chan = rate.add_one_chan();
    chan->set_mode(mode);
    chan->set_recv_idx(recvIdx);
    chan->set_packet_lost_rate(lost);
  };
  // The size is tested before element 0 is read, because reading past the end of a repeated field
  // is not allowed. A decoder that hasn't started gives no entry.
  if (stat.main_aud_dec_static_size() > 0 && stat.main_aud_dec_static(0).audio_dec_start()) {
    add(mt::emMediaMdoeAudio, 0, stat.main_aud_dec_static(0).physical_lost_pack_ratio());
  }
  // Main video can have several decoders, each reported under its own id. With ids 0 and 1 and
  // only the second started, there is one video entry, with recv_idx 1.
  for (const mt::TVidDecStatistic& vid : stat.main_vid_dec_static()) {
    if (vid.video_dec_start()) add(mt::emMediaMdoeVideo, vid.vid_dec_id(), vid.physical_lost_pack_ratio());
  }
  if (stat.ass_vid_dec_static_size() > 0 && stat.ass_vid_dec_static(0).video_dec_start()) {
    add(mt::emMediaMdoeSecvideo, 0, stat.ass_vid_dec_static(0).physical_lost_pack_ratio());
  }
  // Sent even with no entries, so the MC gets its answer when no decoder runs.
  SendMsgToPa(ev::Ev_Mtpa_MtRspMcLossRate_Ntf, {&rate});
  return 1;
}

uint32_t CMtConfCtrl::PeerIsSupportFec_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* peerSpt = msg->GetBody<mt::TBOOL32>(0);
  if (peerSpt == nullptr) return 0;
  mt::TMTFecInfo fec;
  if (mtDscGetData("emMt_Cfg_FEC", &fec) != 0) fec.Clear();  // unreadable: FEC stays off
  // Both ends must agree: the local setting and the peer's flag. If either is off, no command goes
  // out, so this handler turns FEC on but never off.
  if (fec.is_enable() && peerSpt->value()) {
    const mt::TBOOL32 on = ConfBool(true);
    // The two commands differ in layout: the first takes the flag twice, the second once.
    SendMsgToUI(ev::Ev_MT_Codec_EnableFec, {&on, &on});
    SendMsgToUI(ev::Ev_MT_BLL_Conf_Pc_EnableFec_Cmd, {&on});
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::PeerIsSupportFec_Ntf]bPeerSpt=%d", peerSpt->value() ? 1 : 0);
  return 1;
}
