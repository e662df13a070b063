// Conference control: audio mixing and picture composition.

#include "conf/mtconfctrl.h"

#include <string>

#include "conf/mtcall.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "structconf.pb.h"

namespace mtconfctrl_mix {

// Turns desktop commands for audio mixing and picture composition into requests to the Pa side,
// and turns the results into kept state and desktop notifications. The conference composition and
// the custom one share most handlers, which tell them apart by the message name. A command usually
// changes no running state itself: m_bConfVmp and m_bCustomVmp follow the results and decide
// whether a later start is a real start or a parameter change. m_bUIStartVmp remembers that the
// desktop side wants a composition, which changes how a stop is reported. Mix and conference
// composition parameters live in the conference information, the custom parameters in a member of
// their own.
const TMtMsgRoute<CMtConfCtrl> kMixRoutes[] = {
    {ev::Ev_MT_BLL_Conf_StartVAC_Cmd, &CMtConfCtrl::OnUIStartVAC_Cmd},
    {ev::Ev_MT_BLL_Conf_StopVAC_Cmd, &CMtConfCtrl::OnUIStopVAC_Cmd},
    {ev::Ev_MT_BLL_Conf_StartDiscuss_Cmd, &CMtConfCtrl::OnUIStartDiscuss_Cmd},
    {ev::Ev_MT_BLL_Conf_StopDiscuss_Cmd, &CMtConfCtrl::OnUIStopDiscuss_Cmd},
    {ev::Ev_MT_BLL_Conf_StartCustomMix_Cmd, &CMtConfCtrl::OnUIStartCustomMix_Cmd},
    {ev::Ev_MT_BLL_Conf_StopCustomMix_Cmd, &CMtConfCtrl::OnUIStopCustomMix_Cmd},
    {ev::Ev_MT_BLL_Conf_StartVMP_Cmd, &CMtConfCtrl::OnUIStartVMP_Cmd},
    {ev::Ev_MT_BLL_Conf_StartCustomVMP_Cmd, &CMtConfCtrl::OnUIStartVMP_Cmd},
    {ev::Ev_MT_BLL_Conf_StopVMP_Cmd, &CMtConfCtrl::OnUIStopVMP_Cmd},
    {ev::Ev_MT_BLL_Conf_StopCustomVMP_Cmd, &CMtConfCtrl::OnUIStopVMP_Cmd},
    {ev::Ev_MT_BLL_Conf_SetVMPParam_Cmd, &CMtConfCtrl::OnUISetVMPParam_Cmd},
    {ev::Ev_MT_BLL_Conf_SetCustomVMPParam_Cmd, &CMtConfCtrl::OnUISetVMPParam_Cmd},
    {ev::Ev_MT_BLL_Conf_GetVMPParam_Cmd, &CMtConfCtrl::OnUIGetVMPParam_Cmd},
    {ev::Ev_MT_BLL_Conf_MakeTerChimeIn_Cmd, &CMtConfCtrl::OnUIMakeTerChimeIn_Cmd},
    {ev::Ev_MT_BLL_Conf_RemoveTerChimeIn_Cmd, &CMtConfCtrl::OnUIRemoveTerChimeIn_Cmd},
    {ev::Ev_Mtpa_StartVACResult_Ntf, &CMtConfCtrl::OnStartVACResult_Ntf},
    {ev::Ev_Mtpa_StopVACResult_Ntf, &CMtConfCtrl::OnStopVACResult_Ntf},
    {ev::Ev_Mtpa_StartMixResult_Ntf, &CMtConfCtrl::OnStartMixResult_Ntf},
    {ev::Ev_Mtpa_StopMixResult_Ntf, &CMtConfCtrl::OnStopMixResult_Ntf},
    {ev::Ev_Mtpa_StartVMPResult_Rsp, &CMtConfCtrl::OnStartVMPResult_Rsp},
    {ev::Ev_Mtpa_StopVMPResult_Rsp, &CMtConfCtrl::OnStopVMPResult_Rsp},
    {ev::Ev_Mtpa_SetVMPParamResult_Rsp, &CMtConfCtrl::OnSetVMPParamResult_Ntf},
    {ev::Ev_Mtpa_StartCustomVMPResult_Rsp, &CMtConfCtrl::OnStartVMPResult_Rsp},
    {ev::Ev_Mtpa_StopCustomVMPResult_Rsp, &CMtConfCtrl::OnStopVMPResult_Rsp},
    {ev::Ev_Mtpa_SetCustomVMPParamResult_Rsp, &CMtConfCtrl::OnSetVMPParamResult_Ntf},
    {ev::Ev_Mtpa_GetVMPParamResult_Ntf, &CMtConfCtrl::OnGetVMPParamResult_Ntf},
    {ev::Ev_Mtpa_GetCustomVMPParamResult_Ntf, &CMtConfCtrl::OnGetCustomVMPParamResult_Ntf},
    {ev::Ev_Mtpa_DiscussParam_Ntf, &CMtConfCtrl::OnDiscussParam_Ntf},
    {ev::Ev_MT_BLL_Conf_SwitchBroadCastStyle_Cmd, &CMtConfCtrl::OnSwitchBroadCastStyle_Cmd},
    {ev::Ev_MT_BLL_Conf_mtSelectVmp_Cmd, &CMtConfCtrl::OnSelectVmp_Cmd},
    {ev::Ev_Mtpa_SelectVmp_Rsp, &CMtConfCtrl::OnSelectVmp_Rsp},
    {ev::Ev_MT_BLL_Conf_StartForceBroadcast_Cmd, &CMtConfCtrl::OnStartForceBroadcast_Cmd},
    {ev::Ev_MT_BLL_Conf_StopForceBroadcast_Cmd, &CMtConfCtrl::OnStopForceBroadcast_Cmd},
};

// The name of a mix type for the log (values outside the enumeration by
// number).
std::string MixTypeName(uint32_t type) {
  // The number comes from a message and may be outside the enumeration, so it is checked before
  // the cast. An unlisted 99 would be logged as "mix type 99".
  if (mt::EmMtMixType_IsValid(static_cast<int>(type))) {
    return mt::EmMtMixType_Name(static_cast<mt::EmMtMixType>(type));
  }
  return "mix type " + std::to_string(type);
}

// The variant with voice activation counts as a whole mix too, so its results go out under the
// discussion names.
bool IsWholeMix(uint32_t type) { return type == mt::emMcuWholeMix || type == mt::emMcuVacWholeMix; }
// Part mixes are reported under the custom mix names. emMcuNoMix is in neither group, so callers
// need a branch for types that match none.
bool IsPartMix(uint32_t type) { return type == mt::emMcuPartMix || type == mt::emMcuVacMix; }

// Whether the message is the custom composition's name of the pair.
bool IsCustom(const CMtMsg& msg, const char* customName) { return msg.GetMsgId() == customName; }

}  // namespace mtconfctrl_mix

// Two names may lead to one handler. Such a handler compares the name with the custom one only, so
// any further name routed to it would be treated as the conference composition.
void CMtConfCtrl::RegMixRoutes() { (void)RegRoutes(mtconfctrl_mix::kMixRoutes); }

// ---------------------------------------------------------------- mixing and broadcast requests

uint32_t CMtConfCtrl::OnUIStartVAC_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIStartVAC_Cmd]");
  // The request carries no body and no state changes here; the outcome is handled in
  // OnStartVACResult_Ntf.
  SendMsgToPa(ev::Ev_Mtpa_StartVAC_Req);
  return 1;
}

uint32_t CMtConfCtrl::OnUIStopVAC_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIStopVAC_Cmd]");
  SendMsgToPa(ev::Ev_Mtpa_StopVAC_Req);
  return 1;
}

uint32_t CMtConfCtrl::OnUIStartDiscuss_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIStartDiscuss_Cmd]");
  mt::TMtMixParam mix;
  // A discussion is a whole mix, so only the mode is set and the terminal list stays empty. The
  // mix type in the result later leads back to the discussion names.
  mix.set_discuss_mode(mt::emMcuWholeMix);
  SendMsgToPa(ev::Ev_Mtpa_StartMix_Req, {&mix});
  return 1;
}

uint32_t CMtConfCtrl::OnUIStopDiscuss_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIStopDiscuss_Cmd]");
  // The same request as for stopping a custom mix: it does not say which mix is meant, so
  // OnStopMixResult_Ntf has to find that out from the type or the kept mode.
  SendMsgToPa(ev::Ev_Mtpa_StopMix_Req);
  return 1;
}

uint32_t CMtConfCtrl::OnUIStartCustomMix_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* terminals = msg->GetBody<mt::TRpMtId>(0);
  if (terminals == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIStartCustomMix_Cmd] terminals=%d", terminals->mt_id_size());
  mt::TMtMixParam mix;
  // Differs from a discussion by the mode and by the terminals that go along. An empty terminal
  // list is sent on as well; only a missing body is dropped.
  mix.set_discuss_mode(mt::emMcuPartMix);
  *mix.mutable_mix_item() = *terminals;
  SendMsgToPa(ev::Ev_Mtpa_StartMix_Req, {&mix});
  return 1;
}

uint32_t CMtConfCtrl::OnUIStopCustomMix_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIStopCustomMix_Cmd]");
  SendMsgToPa(ev::Ev_Mtpa_StopMix_Req);
  return 1;
}

uint32_t CMtConfCtrl::OnUIMakeTerChimeIn_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIMakeTerChimeIn_Cmd]");
  // The message is relayed without looking at its bodies, so whatever the desktop side put in goes
  // to the Pa side.
  RelayToPa(*msg, ev::Ev_Mtpa_MakeTerChimeIn_Cmd);
  return 1;
}

uint32_t CMtConfCtrl::OnUIRemoveTerChimeIn_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIRemoveTerChimeIn_Cmd]");
  RelayToPa(*msg, ev::Ev_Mtpa_RemoveTerChimeIn_Cmd);
  return 1;
}

uint32_t CMtConfCtrl::OnSwitchBroadCastStyle_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* multiPicture = msg->GetBody<mt::TBOOL32>(0);
  if (multiPicture == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnSwitchBroadCastStyle_Cmd] multi picture=%d", multiPicture->value() ? 1 : 0);
  // The flag is passed on as received and not kept, so nothing here can tell later which style was
  // chosen.
  SendMsgToPa(ev::Ev_Mtpa_SwitchBroadCastStyle_Cmd, {multiPicture});
  return 1;
}

uint32_t CMtConfCtrl::OnSelectVmp_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* start = msg->GetBody<mt::TBOOL32>(0);
  if (start == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnSelectVmp_Cmd] start=%d", start->value() ? 1 : 0);
  SendMsgToPa(ev::Ev_Mtpa_SelectVmp_Req, {start});
  return 1;
}

uint32_t CMtConfCtrl::OnStartForceBroadcast_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnStartForceBroadcast_Cmd]");
  SendMsgToPa(ev::Ev_Mtpa_StartForceBroadcast_Cmd);
  return 1;
}

uint32_t CMtConfCtrl::OnStopForceBroadcast_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnStopForceBroadcast_Cmd]");
  SendMsgToPa(ev::Ev_Mtpa_StopForceBroadcast_Cmd);
  return 1;
}

uint32_t CMtConfCtrl::OnUIGetVMPParam_Cmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIGetVMPParam_Cmd]");
  // The desktop side gets no direct answer. The parameters come as a notification to
  // OnGetVMPParamResult_Ntf, which stores them and passes them on.
  SendMsgToPa(ev::Ev_Mtpa_GetVMPParam_Cmd);
  return 1;
}

// ---------------------------------------------------------------- composition requests

uint32_t CMtConfCtrl::OnUIStartVMP_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* param = msg->GetBody<mt::TMtVmpParam>(0);
  if (param == nullptr) return 1;
  // The message itself is relayed below, so the sender's session id is emptied first and does not
  // travel with the request.
  msg->SetSessionId("");
  // The mode none means that no composition runs, so it cannot be started. The command ends here
  // without a request and without a result; a running composition is ended by the stop commands.
  if (param->vmp_mode() == mt::emMt_VMP_MODE_NONE) {
    MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIStartVMP_Cmd] vmp_mode is none, return, msg=%s",
                msg->GetMsgId().c_str());
    return 1;
  }
  if (!mtconfctrl_mix::IsCustom(*msg, ev::Ev_MT_BLL_Conf_StartCustomVMP_Cmd)) {
    // A start while the composition runs becomes a parameter change. The answer is then a set
    // result, not a start result, and m_bUIStartVmp keeps its value.
    if (m_bConfVmp != 0) {
      MT_LOG_INFO(kMdlMtConf,
                  "[CMtConfCtrl::OnUIStartVMP_Cmd] already startvmp, so send Ev_Mtpa_SetVMPParam_Cmd to mtpa");
      RelayToPa(*msg, ev::Ev_Mtpa_SetVMPParam_Req);
    } else {
      MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIStartVMP_Cmd] start the conference composition");
      // Set before the request goes out, so the wish is on record whatever comes back first. A
      // granted start does not reset it; the stop command does.
      m_bUIStartVmp = 1;
      RelayToPa(*msg, ev::Ev_Mtpa_StartVMP_Req);
    }
    return 1;
  }
  // The relay leaves the body in the message: keep the parameters first.
  const mt::TMtVmpParam custom = *param;
  // Same choice as above, but by the custom flag: the two compositions run independently, so a
  // running conference composition does not turn a custom start into a parameter change.
  if (m_bCustomVmp != 0) {
    MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIStartVMP_Cmd] custom vmp runs, change its parameters");
    RelayToPa(*msg, ev::Ev_Mtpa_SetCustomVMPParam_Req);
  } else {
    MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIStartVMP_Cmd] start the custom composition");
    m_bUIStartVmp = 1;
    RelayToPa(*msg, ev::Ev_Mtpa_StartCustomVMP_Req);
  }
  // Kept before any result has come, so OnCustomVmpParam_Req already answers with the new values.
  // If the start is refused, OnStartVMPResult_Rsp clears them.
  m_tCustomVmpParam = custom;
  return 1;
}

uint32_t CMtConfCtrl::OnUIStopVMP_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  // Read before the relay, which sends the message on under another name.
  const bool custom = mtconfctrl_mix::IsCustom(*msg, ev::Ev_MT_BLL_Conf_StopCustomVMP_Cmd);
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUIStopVMP_Cmd] custom=%d", custom ? 1 : 0);
  // Withdrawn when the command is given, not when it is granted, so the coming result is reported
  // as a stop and not as a failed start. One flag serves both compositions.
  m_bUIStartVmp = 0;
  RelayToPa(*msg, custom ? ev::Ev_Mtpa_StopCustomVMP_Req : ev::Ev_Mtpa_StopVMP_Req);
  return 1;
}

uint32_t CMtConfCtrl::OnUISetVMPParam_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* param = msg->GetBody<mt::TMtVmpParam>(0);
  if (param == nullptr) return 1;
  msg->SetSessionId("");
  if (param->vmp_mode() == mt::emMt_VMP_MODE_NONE) {
    MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUISetVMPParam_Cmd] vmp_mode is none, return, msg=%s",
                msg->GetMsgId().c_str());
    return 1;
  }
  if (!mtconfctrl_mix::IsCustom(*msg, ev::Ev_MT_BLL_Conf_SetCustomVMPParam_Cmd)) {
    // Unlike a start command, which picks between starting and changing, a change with nothing
    // running is dropped and starts nothing.
    if (m_bConfVmp == 0) {
      MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUISetVMPParam_Cmd]: vmp is not started, return");
      return 1;
    }
    MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUISetVMPParam_Cmd] conference vmp");
    RelayToPa(*msg, ev::Ev_Mtpa_SetVMPParam_Req);
    return 1;
  }
  // The custom composition has its own running flag. Leaving here also keeps the stored custom
  // parameters as they were.
  if (m_bCustomVmp == 0) {
    MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUISetVMPParam_Cmd]: customvmp is not started, return");
    return 1;
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnUISetVMPParam_Cmd] custom vmp");
  // Stored before the relay, while the pointer into the message is certain to be good;
  // OnUIStartVMP_Cmd takes a separate copy because it stores afterwards.
  m_tCustomVmpParam = *param;
  RelayToPa(*msg, ev::Ev_Mtpa_SetCustomVMPParam_Req);
  return 1;
}

// ---------------------------------------------------------------- results

uint32_t CMtConfCtrl::OnStartVACResult_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* granted = msg->GetBody<mt::TBOOL32>(0);
  if (granted == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnStartVACResult_Ntf] granted=%d", granted->value() ? 1 : 0);
  // Only the outcome is passed on. The kept mix mode is not changed by a granted start; a new mode
  // comes in through OnDiscussParam_Ntf.
  SendMsgToUI(ev::Ev_MT_BLL_Conf_StartVACResult_Ntf, {granted});
  return 1;
}

uint32_t CMtConfCtrl::OnStopVACResult_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* granted = msg->GetBody<mt::TBOOL32>(0);
  if (granted == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnStopVACResult_Ntf] granted=%d, discuss_mode=%s",
              granted->value() ? 1 : 0, mtconfctrl_mix::MixTypeName(m_tConfInfo.mix_param().discuss_mode()).c_str());
  // The result goes out first, whether granted or not; the changed mix parameters follow only
  // after a grant.
  SendMsgToUI(ev::Ev_MT_BLL_Conf_StopVACResult_Ntf, {granted});
  if (granted->value()) {
    // The voice activation ends; the mix itself stays.
    const mt::EmMtMixType mode = m_tConfInfo.mix_param().discuss_mode();
    if (mode == mt::emMcuVacWholeMix) {
      // Only the mode is rewritten; the terminals in the mix parameters stay as they are.
      m_tConfInfo.mutable_mix_param()->set_discuss_mode(mt::emMcuWholeMix);
    } else if (mode == mt::emMcuVacMix) {
      // The part mix does not go back to a plain part mix: emMcuVacMix becomes emMcuNoMix, while
      // emMcuVacWholeMix became emMcuWholeMix above. Any other mode is left unchanged.
      m_tConfInfo.mutable_mix_param()->set_discuss_mode(mt::emMcuNoMix);
    }
    // Sent after a grant even if the mode did not change, and always from the kept information, so
    // the desktop side sees the mode after the step above.
    SendMsgToUI(ev::Ev_MT_BLL_Conf_MixParam_Ntf, {&m_tConfInfo.mix_param()});
  }
  (void)SetConfInfoKey();
  return 1;
}

uint32_t CMtConfCtrl::OnStartMixResult_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* granted = msg->GetBody<mt::TBOOL32>(0);
  const auto* type = msg->GetBody<mt::TU32>(1);
  if (granted == nullptr || type == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnStartMixResult_Ntf] mixtype=%s, granted=%d",
              mtconfctrl_mix::MixTypeName(type->value()).c_str(), granted->value() ? 1 : 0);
  // The result has one name for both kinds of mix, and the type decides which desktop notification
  // it becomes. The kept mix parameters are not touched.
  if (mtconfctrl_mix::IsPartMix(type->value())) {
    SendMsgToUI(ev::Ev_MT_BLL_Conf_StartCustomMixResult_Ntf, {granted});
  } else if (mtconfctrl_mix::IsWholeMix(type->value())) {
    SendMsgToUI(ev::Ev_MT_BLL_Conf_StartDiscussResult_Ntf, {granted});
  } else {
    // For a type that is neither part nor whole, emMcuNoMix included, the desktop side gets no
    // result; it is only logged.
    MT_LOG_ERROR(kMdlMtConf, "[CMtConfCtrl::OnStartMixResult_Ntf] mixmode error");
  }
  return 1;
}

uint32_t CMtConfCtrl::OnStopMixResult_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* granted = msg->GetBody<mt::TBOOL32>(0);
  const auto* type = msg->GetBody<mt::TU32>(1);
  if (granted == nullptr || type == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnStopMixResult_Ntf] mixtype=%s, granted=%d",
              mtconfctrl_mix::MixTypeName(type->value()).c_str(), granted->value() ? 1 : 0);
  // The type of the result has priority; the kept mode is asked only when the type fits neither
  // group. If emMcuNoMix comes while emMcuVacWholeMix is kept, a stopped discussion is reported;
  // if the kept mode is no whole mix, the custom mix name is used.
  bool discuss = mtconfctrl_mix::IsWholeMix(type->value());
  if (!discuss && !mtconfctrl_mix::IsPartMix(type->value())) {
    // A type outside the table: the kept mode tells which mix stopped.
    discuss = mtconfctrl_mix::IsWholeMix(m_tConfInfo.mix_param().discuss_mode());
  }
  SendMsgToUI(discuss ? ev::Ev_MT_BLL_Conf_StopDiscussResult_Ntf : ev::Ev_MT_BLL_Conf_StopCustomMixResult_Ntf,
              {granted});
  return 1;
}

uint32_t CMtConfCtrl::OnDiscussParam_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* mix = msg->GetBody<mt::TMtMixParam>(0);
  if (mix == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnDiscussParam_Ntf] discuss_mode=%s, terminals=%d",
              mtconfctrl_mix::MixTypeName(mix->discuss_mode()).c_str(), mix->mix_item().mt_id_size());
  *m_tConfInfo.mutable_mix_param() = *mix;
  (void)SetConfInfoKey();
  // Sent after the parameters were stored, so a mix query made in response gets the same values.
  // The new set replaces the old one completely, terminals included.
  SendMsgToUI(ev::Ev_MT_BLL_Conf_MixParam_Ntf, {mix});
  return 1;
}

uint32_t CMtConfCtrl::OnStartVMPResult_Rsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* granted = msg->GetBody<mt::TBOOL32>(0);
  if (granted == nullptr) return 1;
  const bool custom = mtconfctrl_mix::IsCustom(*msg, ev::Ev_Mtpa_StartCustomVMPResult_Rsp);
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnStartVMPResult_Rsp] custom=%d, granted=%d", custom ? 1 : 0,
              granted->value() ? 1 : 0);
  if (!custom) {
    // This flag decides how the next commands are treated: after a grant a further start becomes a
    // parameter change, after a refusal it is a real start again.
    m_bConfVmp = granted->value() ? 1 : 0;
    RelayAs(*msg, ev::Ev_MT_BLL_Conf_StartVMPResult_Ntf);
    return 1;
  }
  m_bCustomVmp = granted->value() ? 1 : 0;
  // The parameters were stored when the request went out, so a refusal has to take them back;
  // otherwise queries would show a composition that does not run.
  if (m_bCustomVmp == 0) m_tCustomVmpParam.Clear();
  RelayAs(*msg, ev::Ev_MT_BLL_Conf_StartCustomVMPResult_Ntf);
  return 1;
}

uint32_t CMtConfCtrl::OnStopVMPResult_Rsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* body = msg->GetBody<mt::TBOOL32>(0);
  if (body == nullptr) return 1;
  // Copied because the result is still needed after notifications were sent, both for the desktop
  // side and for the decision on the kept state.
  const mt::TBOOL32 granted = *body;
  const bool custom = mtconfctrl_mix::IsCustom(*msg, ev::Ev_Mtpa_StopCustomVMPResult_Rsp);
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnStopVMPResult_Rsp] custom=%d, granted=%d", custom ? 1 : 0,
              granted.value() ? 1 : 0);
  // The desktop side asked for a start and not for a stop since: the MC's
  // stop ends that start, so the desktop side hears of a failed start.
  if (m_bUIStartVmp != 0) {
    MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnStopVMPResult_Rsp] m_bUIStartVmp: TRUE ");
    // Trace: the desktop side starts, the start is granted, and m_bUIStartVmp stays 1. If a stop
    // result comes without a stop command, the desktop side gets a start result of false. After
    // its own stop command the flag is 0, and it gets the stop result instead.
    const mt::TBOOL32 failed = ConfBool(false);
    SendMsgToUI(custom ? ev::Ev_MT_BLL_Conf_StartCustomVMPResult_Ntf : ev::Ev_MT_BLL_Conf_StartVMPResult_Ntf,
                {&failed});
  } else {
    SendMsgToUI(custom ? ev::Ev_MT_BLL_Conf_StopCustomVMPResult_Ntf : ev::Ev_MT_BLL_Conf_StopVMPResult_Ntf,
                {&granted});
  }
  // A refused stop leaves the composition running, so flag and parameters stay. The notification
  // above has gone out by then in either case.
  if (!granted.value()) return 1;
  if (!custom) {
    m_bConfVmp = 0;
    // Cleared before the key is set and before the notification, so both work on the empty
    // parameters. The desktop side learns from the empty set that nothing is composed any more.
    m_tConfInfo.mutable_vmp_param()->Clear();
    (void)SetConfInfoKey();
    SendMsgToUI(ev::Ev_MT_BLL_Conf_GetVMPParamResult_Ntf, {&m_tConfInfo.vmp_param()});
    return 1;
  }
  m_bCustomVmp = 0;
  // The custom parameters are not part of the conference information, so no key is set here as it
  // is for the conference composition.
  m_tCustomVmpParam.Clear();
  SendMsgToUI(ev::Ev_MT_BLL_Conf_GetCustomVMPParamResult_Ntf, {&m_tCustomVmpParam});
  return 1;
}

uint32_t CMtConfCtrl::OnSetVMPParamResult_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  // Read before the relay, as the name is the only thing that tells the two compositions apart.
  // The body is not looked at, and neither a grant nor a refusal changes the kept parameters.
  const bool custom = mtconfctrl_mix::IsCustom(*msg, ev::Ev_Mtpa_SetCustomVMPParamResult_Rsp);
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnSetVMPParamResult_Ntf] custom=%d", custom ? 1 : 0);
  RelayAs(*msg, custom ? ev::Ev_MT_BLL_Conf_SetCustomVMPParamResult_Ntf : ev::Ev_MT_BLL_Conf_SetVMPParamResult_Ntf);
  return 1;
}

uint32_t CMtConfCtrl::OnGetVMPParamResult_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* param = msg->GetBody<mt::TMtVmpParam>(0);
  if (param == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnGetVMPParamResult_Ntf] vmp_mode=%d, members=%d",
              static_cast<int>(param->vmp_mode()), param->mt_item_size());
  *m_tConfInfo.mutable_vmp_param() = *param;
  (void)SetConfInfoKey();
  // Passed on after storing, so a conference information query made in response already contains
  // these parameters.
  SendMsgToUI(ev::Ev_MT_BLL_Conf_GetVMPParamResult_Ntf, {param});
  // The running flag is derived from the mode, so this notification alone can switch it: with
  // emMt_VMP_MODE_NONE it becomes 0 and the next start is a real one, with any other mode it
  // becomes 1 and the next start only changes parameters.
  m_bConfVmp = param->vmp_mode() != mt::emMt_VMP_MODE_NONE ? 1 : 0;
  return 1;
}

uint32_t CMtConfCtrl::OnGetCustomVMPParamResult_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* param = msg->GetBody<mt::TMtVmpParam>(0);
  if (param == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnGetCustomVMPParamResult_Ntf] vmp_mode=%d, members=%d",
              static_cast<int>(param->vmp_mode()), param->mt_item_size());
  // Replaces the custom parameters only. m_bCustomVmp is not derived from the mode here; it
  // follows the start and stop results.
  m_tCustomVmpParam = *param;
  SendMsgToUI(ev::Ev_MT_BLL_Conf_GetCustomVMPParamResult_Ntf, {param});
  return 1;
}

uint32_t CMtConfCtrl::OnSelectVmp_Rsp(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* result = msg->GetBody<mt::TBOOL32>(0);
  if (result == nullptr) return 1;
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnSelectVmp_Rsp] result=%d", result->value() ? 1 : 0);
  // The result is passed on and not kept, so a refused selection needs no undoing here.
  SendMsgToUI(ev::Ev_MT_BLL_Conf_SelectVmpResult_Ntf, {result});
  return 1;
}
