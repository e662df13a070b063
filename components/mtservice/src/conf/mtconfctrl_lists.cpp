// Conference control: queries, relays and the terminal lists.

#include "conf/mtconfctrl.h"

#include "conf/mtcall.h"
#include "mtdsc/mtdsc.h"
#include "mtenumname.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace mtconfctrl_lists {

// Answers queries out of the kept conference state, passes notifications on under new names, and
// keeps the online list, the offline list and the terminal statuses in step with what the Pa side
// reports. Messages reach the handlers through this table by name, and bodies are read by
// position. A new own label starts a round: the kept list is normally dropped, names and offline
// terminals are requested, and the replies fill the lists again. Joins and leaves then change
// single entries, and a leave can also end polling or the chair's view. Handlers return 1, except
// that a repeated join makes OnGetTerminalInfo_Rsp return 0.
const TMtMsgRoute<CMtConfCtrl> kListRoutes[] = {
    {ev::Ev_MT_BLL_Conf_PollState_Req, &CMtConfCtrl::OnPollState_Req},
    {ev::Ev_MT_BLL_Conf_MixParam_Req, &CMtConfCtrl::OnMixParam_Req},
    {ev::Ev_MT_BLL_Conf_CustomVmpParam_Req, &CMtConfCtrl::OnCustomVmpParam_Req},
    {ev::Ev_MT_BLL_Conf_ConfInfo_Req, &CMtConfCtrl::OnConfInfoReq},
    {ev::Ev_MT_BLL_Conf_OnLineTerList_Req, &CMtConfCtrl::OnLineTerListReq},
    {ev::Ev_MT_BLL_Conf_GetTerStatusList_Req, &CMtConfCtrl::OnGetTerStatusList_Req},
    {ev::Ev_MT_BLL_Conf_OffLineTerList_Req, &CMtConfCtrl::OffLineTerListReq},
    {ev::Ev_MT_BLL_Conf_TerLabel_Req, &CMtConfCtrl::TerLabelReq},
    {ev::Ev_MT_BLL_Conf_YouAreSeeing_Req, &CMtConfCtrl::YouAreSeeingReq},
    {ev::Ev_MT_BLL_Conf_PeerVideoSrc_Req, &CMtConfCtrl::UIGetPeerVideoSrcReq},
    {ev::Ev_MT_BLL_Conf_PeerVideoAlias_Req, &CMtConfCtrl::PeerVideoAliasReq},
    {ev::Ev_MT_BLL_Conf_IsEnterPassword_Req, &CMtConfCtrl::IsEnterPasswordReq},
    {ev::Ev_MT_BLL_Conf_VipList_Req, &CMtConfCtrl::VipList_Req},
    {ev::Ev_MT_BLL_Conf_ChairSpecTerSendAssParam_Req, &CMtConfCtrl::ChairSpecTerSendAssParam_Req},
    {ev::Ev_MT_BLL_Conf_GetSendThisTerParam_Req, &CMtConfCtrl::OnGetSendThisTerParam_Req},
    {ev::Ev_MT_BLL_SetExcludedWindow_Cmd, &CMtConfCtrl::OnSetExcludedWindow_Cmd},
    {ev::Ev_Mtpa_GetTerminalInfo_Rsp, &CMtConfCtrl::OnGetTerminalInfo_Rsp},
    {ev::Ev_Mtpa_TerGetAllTerName_Rsp, &CMtConfCtrl::OnGetAllNameRsp},
    {ev::Ev_Mtpa_TerGetOhterTerName_Rsp, &CMtConfCtrl::OnGetOtherTerNameRsp},
    {ev::Ev_Mtpa_McGetTerName_Req, &CMtConfCtrl::OnMcGetTerNameReq},
    {ev::Ev_MtRtc_MianConfTerminalInfo_Rsp, &CMtConfCtrl::OnMianConfTerminalInfo_Rsp},
    {ev::Ev_Mtpa_AssignTerId_Ntf, &CMtConfCtrl::OnLabelNtf},
    {ev::Ev_Mtpa_TerList_Rsp, &CMtConfCtrl::OnTerListRsp},
    {ev::Ev_Mtpa_TerJoin_Ntf, &CMtConfCtrl::OnTerJoinNtf},
    {ev::Ev_Mtpa_TerLeft_Ntf, &CMtConfCtrl::OnTerLeftNtf},
    {ev::Ev_Mtpa_OffLineTerList_Rsp, &CMtConfCtrl::OnOffLineTerListRsp},
    {ev::Ev_Mtpa_ChangeTerminalInfo_Ntf, &CMtConfCtrl::OnChangeTerminalInfo_Ntf},
    {ev::Ev_Mtpa_GetMtListStatus_Rsp, &CMtConfCtrl::OnGetMtListStatus_Rsp},
    {ev::Ev_Rtc_SetParticipantsCountSubMode_Ntf, &CMtConfCtrl::OnSetParticipantsCountSubMode_Ntf},
    {ev::Ev_Mtpa_PeerVideoSrc_Ntf, &CMtConfCtrl::OnPeerVideoSrcInd},
};

// The alias and E164 of a record for a log line ("" when absent).
const char* AliasOf(const mt::TMtInfo& info) { return info.alias().c_str(); }
// The pointer belongs to the string inside the record, so it is good only while the record lives
// unchanged; the callers here use it within one log call.
const char* E164Of(const mt::TMtInfo& info) { return info.e164().c_str(); }

}  // namespace mtconfctrl_lists

// A new handler of this part needs a row in the table, since nothing else is registered here.
void CMtConfCtrl::RegListRoutes() { (void)RegRoutes(mtconfctrl_lists::kListRoutes); }

// ---------------------------------------------------------------- queries (answered to the asker)

uint32_t CMtConfCtrl::OnPollState_Req(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  // The answer is the poll state as kept at this moment; the Pa side is not asked.
  AnswerRequest(*msg, ev::Ev_MT_BLL_Conf_PollState_Rsp, {&m_tPollInfo});
  return 1;
}

uint32_t CMtConfCtrl::OnMixParam_Req(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  // An absent mix parameter is created empty and stays in the information.
  AnswerRequest(*msg, ev::Ev_MT_BLL_Conf_MixParam_Rsp, {m_tConfInfo.mutable_mix_param()});
  return 1;
}

// The parameters may still be waiting for a grant: OnUIStartVMP_Cmd stores them as soon as the
// request is out, and a refused start clears them again.
uint32_t CMtConfCtrl::OnCustomVmpParam_Req(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  AnswerRequest(*msg, ev::Ev_MT_BLL_Conf_CustomVmpParam_Rsp, {&m_tCustomVmpParam});
  return 1;
}

uint32_t CMtConfCtrl::OnConfInfoReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  AnswerRequest(*msg, ev::Ev_MT_BLL_Conf_ConfInfo_Rsp, {&m_tConfInfo});
  return 1;
}

uint32_t CMtConfCtrl::OnLineTerListReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  // Bodies are handed over by address, so the list is built completely in a local before the
  // answer is sent.
  mt::TRpMtInfo list;
  GetOnLineTerList(list);
  AnswerRequest(*msg, ev::Ev_MT_BLL_Conf_OnLineTerList_Rsp, {&list});
  return 1;
}

uint32_t CMtConfCtrl::OnGetTerStatusList_Req(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  mt::TRpMtEntityStatus list;
  GetTerStatusList(list);
  AnswerRequest(*msg, ev::Ev_MT_BLL_Conf_GetTerStatusList_Rsp, {&list});
  return 1;
}

// Gives the list stored by the last OnOffLineTerListRsp and starts no new request. That list is
// requested again after a new own label and after each leave.
uint32_t CMtConfCtrl::OffLineTerListReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  AnswerRequest(*msg, ev::Ev_MT_BLL_Conf_OffLineTerList_Rsp, {&m_tOffLineTerList});
  return 1;
}

uint32_t CMtConfCtrl::TerLabelReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  // The kept flag is a plain integer, so it is wrapped into a message body first. The order of
  // label, then chair flag, is the same as in the notification OnLabelNtf sends.
  const mt::TBOOL32 chair = ConfBool(m_bIsChair != 0);
  AnswerRequest(*msg, ev::Ev_MT_BLL_Conf_TerLabel_Rsp, {&m_tLocalId, &chair});
  return 1;
}

uint32_t CMtConfCtrl::YouAreSeeingReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  mt::TRpMtSeeing seeing;
  GetYouAreSeeing(seeing);
  AnswerRequest(*msg, ev::Ev_MT_BLL_Conf_YouAreSeeing_Rsp, {&seeing});
  return 1;
}

// Answers from the list that OnPeerVideoSrcInd stored, so asking causes no traffic to the Pa side.
uint32_t CMtConfCtrl::UIGetPeerVideoSrcReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  AnswerRequest(*msg, ev::Ev_MT_BLL_Conf_PeerVideoSrc_Rsp, {&m_tPeerVideoSrc});
  return 1;
}

uint32_t CMtConfCtrl::PeerVideoAliasReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  AnswerRequest(*msg, ev::Ev_MT_BLL_Conf_PeerVideoAlias_Rsp, {&m_tPeerVideoAlias});
  return 1;
}

uint32_t CMtConfCtrl::IsEnterPasswordReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  // Reading does not reset the flag, so repeated questions get the same answer until other code
  // changes it.
  const mt::TBOOL32 need = ConfBool(m_bNeedEnterPwd != 0);
  AnswerRequest(*msg, ev::Ev_MT_BLL_Conf_IsEnterPassword_Rsp, {&need});
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::IsEnterPasswordReq] m_bNeedEnterPwd=%d", m_bNeedEnterPwd);
  return 1;
}

uint32_t CMtConfCtrl::VipList_Req(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  AnswerRequest(*msg, ev::Ev_MT_BLL_Conf_VipList_Rsp, {&m_tVipList});
  return 1;
}

uint32_t CMtConfCtrl::ChairSpecTerSendAssParam_Req(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  AnswerRequest(*msg, ev::Ev_MT_BLL_Conf_ChairSpecTerSendAssParam_Rsp, {&m_tChairSpecSendAssTer});
  return 1;
}

uint32_t CMtConfCtrl::OnGetSendThisTerParam_Req(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const mt::TBOOL32 selectView = ConfBool(m_bSelectView != 0);
  // The view parameters go along even when the flag is false; the first body tells whether a view
  // is selected.
  AnswerRequest(*msg, ev::Ev_MT_BLL_Conf_GetSendThisTerParam_Rsp, {&selectView, &m_tViewTerParam});
  return 1;
}

// ---------------------------------------------------------------- relays and pass-through notifications
// The relays go to the subscribers of the new name only: the session id the
// bus put in (the sender's) is emptied, so nothing goes back to the sender.

uint32_t CMtConfCtrl::OnSetExcludedWindow_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  // The bodies are not looked at, so a message without any is relayed too. The handlers below that
  // read body 0 drop such a message instead.
  RelayAs(*msg, ev::Ev_MT_SetExcludedWindow_Cmd);
  return 1;
}

uint32_t CMtConfCtrl::OnMianConfTerminalInfo_Rsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  RelayAs(*msg, ev::Ev_MT_BLL_MianConfTerminalInfo_Rsp);
  return 1;
}

uint32_t CMtConfCtrl::OnSetParticipantsCountSubMode_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  RelayAs(*msg, ev::Ev_MT_BLL_SetParticipantsCountSubMode_Ntf);
  return 1;
}

uint32_t CMtConfCtrl::OnChangeTerminalInfo_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* info = msg->GetBody<mt::TMtInfo>(0);
  if (info == nullptr) return 1;
  SendMsgToUI(ev::Ev_MT_BLL_ChangeTerminalInfo_Ntf, {info});  // the online list stays as it is
  return 1;
}

// The statuses are only passed on. Nothing is stored, so OnGetTerStatusList_Req does not answer
// from this list.
uint32_t CMtConfCtrl::OnGetMtListStatus_Rsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* list = msg->GetBody<mt::TTerStatusList>(0);
  if (list == nullptr) return 1;
  SendMsgToUI(ev::Ev_MT_BLL_GetMtListStatus_Rsp, {list});
  return 1;
}

uint32_t CMtConfCtrl::OnPeerVideoSrcInd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* sources = msg->GetBody<mt::TRpVideoInfo>(0);
  if (sources == nullptr) return 1;
  // Replaces the whole list: a source missing from the new one is gone, and an empty list empties
  // the kept one. It is stored before the notification, so a query sent in response finds the new
  // state.
  m_tPeerVideoSrc.CopyFrom(*sources);
  SendMsgToUI(ev::Ev_MT_BLL_Conf_PeerVideoSrc_Ntf, {sources});
  return 1;
}

// ---------------------------------------------------------------- the terminal lists

uint32_t CMtConfCtrl::OnGetTerminalInfo_Rsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  // Body 0 chooses between a piece of the whole list and terminals that have just joined. Body 1
  // is the list state; it must be present in both cases, although only the first one reads it.
  const auto* whole = msg->GetBody<mt::TBOOL32>(0);
  const auto* state = msg->GetBody<mt::TU32>(1);
  if (whole == nullptr || state == nullptr) return 1;
  const auto* list = msg->GetBody<mt::TRpMtInfo>(2);  // may be absent

  if (whole->value()) {
    // One piece of the whole list: the desktop side hears of the list once
    // it is finished (or given up).
    switch (state->value()) {
      // Pieces add up, because nothing is cleared between them. With pieces of 50, 50 and 20
      // records, the first two only fill the list, and the desktop side is told once, after the
      // third.
      case mt::emList_Not_Finished:
        if (list != nullptr) {
          for (const mt::TMtInfo& info : list->mt_info()) AddTerInfo(info);
        }
        MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnGetTerminalInfo_Rsp] emList_Not_Finished ...");
        break;
      case mt::emList_Finished:
        // The closing piece may carry records itself, so they are added before the list is sent.
        // Without a list body nothing is sent in this case.
        if (list != nullptr) {
          for (const mt::TMtInfo& info : list->mt_info()) AddTerInfo(info);
          SendTerListToUI(true);
          MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnGetTerminalInfo_Rsp] emList_Finished ...");
        }
        break;
      case mt::emList_UnCompleted:
        // The collection was given up: what earlier pieces brought in stays listed and is shown as
        // it is. Records in this message are not taken.
        SendTerListToUI(true);
        MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnGetTerminalInfo_Rsp] emList_UnCompleted ...");
        break;
      default:
        break;
    }
    return 1;
  }

  // Terminals that have just joined. A terminal that is already listed
  // stops the message (0): the records after it are not taken.
  if (list == nullptr) return 1;
  for (const mt::TMtInfo& info : list->mt_info()) {
    // An invalid label skips just this record; the loop goes on with the next one.
    if (!IsValidLabel(info.label())) continue;
    // Must be asked before AddTerInfo below, or a new terminal would already count as listed and
    // be taken for a repeated join.
    const bool listed = IsOnline(info.label());
    // With emrtc being listed is enough to stop. With new A, listed B and new C in one message, A
    // is added and announced, B ends the handler with 0, and C is never reached.
    if (listed && m_pcMtCall->m_emCallProtocol == mt::emrtc) {
      MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnGetTerminalInfo_Rsp] protocol is rtc,terminal join again");
      return 0;
    }
    // With other protocols the repeated record must also carry an alias or an E164. A listed
    // terminal whose record has neither goes on and is added and announced again. Presence is
    // tested, not content, so a field set to an empty string counts.
    if (listed && (info.has_alias() || info.has_e164())) {
      MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnGetTerminalInfo_Rsp] ,terminal join again1 alias=%s,e164=%s",
                  mtconfctrl_lists::AliasOf(info), mtconfctrl_lists::E164Of(info));
      MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnGetTerminalInfo_Rsp] ,terminal join again");
      return 0;
    }
    AddTerInfo(info);
    // Each terminal is announced on its own, not as a list, and after it was added, so a list
    // query made in response already includes it.
    SendMsgToUI(ev::Ev_MT_BLL_Conf_TerJoin_Ntf, {&info});
    // A phone's status is requested separately here; for other types no such request goes out.
    if (info.type() == mt::EmMt_Type_PHONE) SendMsgToPa(ev::Ev_Mtpa_TerGetTerStatus_Req, {&info.label()});
    MT_LOG_INFO(kMdlMtConf,
                "[CMtConfCtrl::OnGetTerminalInfo_Rsp] One terminal, alias=%s, e164=%s, terid=%d,mcuid=%d, type=%s, "
                "bAud=%d, loc_size=%d",
                mtconfctrl_lists::AliasOf(info), mtconfctrl_lists::E164Of(info), info.label().ter_id(),
                info.label().mcu_id(), MtEnumName(mt::EmMtType_descriptor(), info.type()), info.is_only_aud() ? 1 : 0,
                info.mt_loc_size());
  }
  return 1;
}

uint32_t CMtConfCtrl::OnGetAllNameRsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* list = msg->GetBody<mt::TRpMtInfo>(0);
  if (list == nullptr) return 1;
  for (const mt::TMtInfo& info : list->mt_info()) AddTerInfo(info);  // incomplete labels are skipped
  SendMsgToUI(ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf, {list});           // the list as it came
  // The number is the size of the merged online list, not of this message, so it can be larger
  // than the count of records that came.
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnGetAllNameRsp] count =%d ", static_cast<int>(m_mapTerList.size()));
  return 1;
}

uint32_t CMtConfCtrl::OnGetOtherTerNameRsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* info = msg->GetBody<mt::TMtInfo>(0);
  if (info == nullptr) return 1;
  // Checked before anything is changed, so a reply with an unusable label neither touches the list
  // nor announces a join.
  if (!IsValidLabel(info->label())) {
    MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnGetOtherTerNameRsp] label <%d,%d> is not valid", info->label().mcu_id(),
                info->label().ter_id());
    return 1;
  }
  AddTerInfo(*info);
  // This is the second join notification for a terminal that OnTerJoinNtf announced: the first one
  // carried only the label, this one carries the whole record.
  SendMsgToUI(ev::Ev_MT_BLL_Conf_TerJoin_Ntf, {info});
  return 1;
}

uint32_t CMtConfCtrl::OnMcGetTerNameReq(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  mt::TMtTerminalName name;
  mt::TMtInfo info;
  // The name is read anew for each request instead of from a kept copy. 0 means it was read, and
  // only then are alias and own label filled in, so the answer has both or neither.
  if (mtDscGetData("emMt_Cfg_TerminalName", &name) == 0) {
    info.set_alias(name.alias());
    *info.mutable_label() = m_tLocalId;
  }  // unread: the MC still gets an answer, an empty record
  SendMsgToPa(ev::Ev_Mtpa_McGetTerName_Rsp, {&info});
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnMcGetTerNameReq] name=%s", info.alias().c_str());
  return 1;
}

uint32_t CMtConfCtrl::OnLabelNtf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* label = msg->GetBody<mt::TMtId>(0);
  if (label == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnLabelNtf] mt_id=%d, mcu_id=%d", label->ter_id(), label->mcu_id());
  // A terminal number of 0 is no usable label. Leaving here keeps the previous own label, the list
  // and the statuses untouched.
  if (label->ter_id() == 0) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtConfCtrl::OnLabelNtf] terid is 0 err");
    return 1;
  }
  m_mapYouAreSeeing[0] = *label;
  m_tLocalId = *label;
  // The chairman entry is taken from the own label, so it is renewed after m_tLocalId was set. If
  // this terminal is not the chair, the entry is left alone.
  if (m_bIsChair != 0) {
    *m_tConfInfo.mutable_chairman() = m_tLocalId;
    (void)SetConfInfoKey();
  }
  const mt::TBOOL32 chair = ConfBool(m_bIsChair != 0);
  SendMsgToUI(ev::Ev_MT_BLL_Conf_TerLabel_Ntf, {&m_tLocalId, &chair});
  // Entries collected before the new label are dropped, except in an Sfu conference, where they
  // stay. The requests at the end of this handler bring the names in again.
  if (m_tConfInfo.conf_type() != mt::emRestMeetingType_Sfu) m_mapTerList.clear();

  // Must run before the status is copied below; otherwise the saved and announced status would be
  // the one from before this call.
  UpdateLocalStatus();
  mt::TMtEntityStatus local;
  *local.mutable_label() = m_tLocalId;
  *local.mutable_ter_status() = m_tLocalStatus;
  // Saved after the list was cleared and before the desktop side is told, so a status query made
  // in response finds the entry.
  SaveTerStatus(&local);
  if (m_pcMtCall->m_emCallProtocol == mt::emrtc) OnSendStatusToPeer();
  SendMsgToUI(ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf, {&local});
  // Both requests go out last, when the own label and status are in place. OnOffLineTerListRsp and
  // OnGetAllNameRsp take lists of these two kinds.
  SendMsgToPa(ev::Ev_Mtpa_OffLineTerList_Req);
  SendMsgToPa(ev::Ev_Mtpa_TerGetAllTerName_Req);
  return 1;
}

uint32_t CMtConfCtrl::OnTerListRsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* labels = msg->GetBody<mt::TRpMtId>(0);
  if (labels == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnTerListRsp] ... ");
  // A listed terminal is a label again until its name comes.
  for (const mt::TMtId& id : labels->mt_id()) AddTerLabel(id);
  // The desktop side gets the online list at once, possibly with entries that are labels only. The
  // chair is asked for after that.
  SendTerListToUI(true);
  SendMsgToPa(ev::Ev_Mtpa_WhoIsChair_Req);
  return 1;
}

uint32_t CMtConfCtrl::OnTerJoinNtf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* label = msg->GetBody<mt::TMtId>(0);
  if (label == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnTerJoinNtf] << ev_ConfTerJoinedInd<%d,%d>\n", label->mcu_id(),
              label->ter_id());
  // The own join is ignored: this terminal is neither added here nor announced to the desktop side
  // as a newcomer.
  if (IsLocal(*label)) return 1;
  // The label is listed before the name is asked for, so the terminal counts as online while its
  // name is still on the way.
  AddTerLabel(*label);
  SendMsgToPa(ev::Ev_Mtpa_TerGetOhterTerName_Req, {label});
  // A record holding nothing but the label lets the desktop side show the terminal now. The full
  // record follows through OnGetOtherTerNameRsp.
  mt::TMtInfo joined;
  *joined.mutable_label() = *label;
  SendMsgToUI(ev::Ev_MT_BLL_Conf_TerJoin_Ntf, {&joined});
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnTerJoinNtf]: >>Ev_Mtpa_TerGetOhterTerName_Req<%d,%d>\n", label->mcu_id(),
              label->ter_id());
  return 1;
}

uint32_t CMtConfCtrl::OnTerLeftNtf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* got = msg->GetBody<mt::TMtId>(0);
  if (got == nullptr) return 1;
  // Copied out of the message because the label is used to the very end, after several other
  // messages have been sent.
  const mt::TMtId label = *got;
  const auto* reason = msg->GetBody<mt::TU32>(1);  // may be absent
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnTerLeftNtf] << ev_ConfTerLeftInd<%d,%d>\n", label.mcu_id(), label.ter_id());

  // The reason may be null and is handed over that way; the label is the first body in either
  // case.
  SendMsgToUI(ev::Ev_MT_BLL_Conf_TerLeft_Ntf, {&label, reason});
  SendMsgToPa(ev::Ev_Mtpa_OffLineTerList_Req);

  // Recall dial: a phone that left normally is offered to the chair once.
  if (reason == nullptr || reason->value() == 1) {
    const int32_t leftTimes = QueryTerLeftTimes(label);
    const bool phone = IsPhone(label);
    MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnTerLeftNtf] IsRecallDial()=%d, IsPhone()=%d, nLeftTimes=%d",
                m_pcMtCall->m_bRecallDial, phone ? 1 : 0, leftTimes);
    // All conditions must hold, and the count makes the offer a single one. At the first leave the
    // count is 0, so it is set to 1 and the offer is sent; at the next leave 1 is found and
    // nothing is offered.
    const bool recall = IsChairman() && m_pcMtCall->m_bRecallDial != 0 && phone && leftTimes == 0;
    if (recall) SetTerLeftTimes(label, 1);
    MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnTerLeftNtf] bRecall=%d", recall ? 1 : 0);
    if (recall) {
      mt::TMtInfo info;
      (void)GetSpecTerInfo(label, info);  // a phone is online
      mt::TString dialNum;
      // The alias of the phone serves as the number to dial.
      dialNum.set_value(info.alias());
      SendMsgToUI(ev::Ev_MT_BLL_Conf_IsRecallDial_Ntf, {&dialNum});
      MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnTerLeftNtf] tDialNum=%s", dialNum.value().c_str());
    }
  }

  // Entry and status go after the recall block and before the poll check; if the entry were still
  // there, the leaving terminal would count as online below.
  DeleteTerFromList(&label);
  DeleteTerStatus(&label);

  // Polling stops once no polled terminal but the local one is online.
  if (IsChairman() && m_tPollInfo.action() == mt::emStart) {
    bool anyOnline = false;
    for (const mt::TMtId& polled : m_tPollInfo.mtlist()) {
      // With the local terminal, A and B in the poll list, polling goes on when A leaves while B
      // is online, and stops when B leaves as well. An empty poll list also ends in a stop.
      if (!IsLocal(polled) && IsOnline(polled)) {
        anyOnline = true;
        break;
      }
    }
    if (!anyOnline) {
      mt::TMtPollInfo stop;
      stop.set_action(mt::emStop);
      // The stop takes the same path as a poll command, called directly with only the action set.
      PollCmd(&stop);
      MT_LOG_INFO(kMdlMtConf,
                  "[CMtConfCtrl::OnTerLeftNtf] all poll list mt are not in online list ,so stop the pollcmd");
    }
  }

  // The chair's view of the leaving terminal ends with it.
  if (IsChairman() && m_bSelectView == 1 && SameLabel(m_tViewTerParam.mt(), label)) {
    // The cancel is a message made up here and given straight to the command handler, so the view
    // ends by the same steps as when the desktop side cancels it. It has no body, and both source
    // values are 0.
    CMtMsg cancel;
    cancel.SetMsgId(ev::Ev_MT_BLL_Conf_CancelSendThisTer_Cmd);
    (void)OnUICancelSendThisTer_Cmd(&cancel, 0, 0);
    MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnTerLeftNtf] the viewed terminal <%d,%d> left, view cancelled",
                label.mcu_id(), label.ter_id());
  }
  return 1;
}

uint32_t CMtConfCtrl::OnOffLineTerListRsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* list = msg->GetBody<mt::TRpMtInfo>(0);
  if (list == nullptr) return 1;
  // Replaces the kept list instead of merging, so terminals that are no longer offline disappear.
  // The false below picks this list, where true stands for the online one.
  m_tOffLineTerList.CopyFrom(*list);
  SendTerListToUI(false);
  return 1;
}
