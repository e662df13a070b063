#pragma once
// What the tests of the conference queries and terminal lists share: the
// peers subscribed to every name those handlers send, terminal records as the
// RTC service fills them, and the terminal-information message in its forms.
//
//   ConfCtrlFixture f;
//   conflists::Subscribe(f);
//   f.InConference(mt::emsip);
//   f.Label(192, 2);
//   f.Pa().Send(conflists::TerInfoMsg(false, mt::emList_Finished, {conflists::Rec(192, 3, "a", "1003")}));

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conf_ctrl_fixture.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace conflists {

using confctrltest::ConfCtrlFixture;

// The desktop side and the protocol side take every name the list handlers
// send (answers to requests come by session and need no subscription).
inline void Subscribe(ConfCtrlFixture& f) {
  f.Ui().Subscribe({ev::Ev_MT_BLL_Conf_TerLabel_Ntf, ev::Ev_MT_BLL_Conf_TerGetTerStatus_Ntf,
                    ev::Ev_MT_BLL_Conf_OnLineTerList_Ntf, ev::Ev_MT_BLL_Conf_OffLineTerList_Ntf,
                    ev::Ev_MT_BLL_Conf_TerJoin_Ntf, ev::Ev_MT_BLL_Conf_TerLeft_Ntf,
                    ev::Ev_MT_BLL_Conf_IsRecallDial_Ntf, ev::Ev_MT_BLL_ChangeTerminalInfo_Ntf,
                    ev::Ev_MT_BLL_GetMtListStatus_Rsp, ev::Ev_MT_BLL_Conf_PeerVideoSrc_Ntf,
                    ev::Ev_MT_BLL_MianConfTerminalInfo_Rsp, ev::Ev_MT_BLL_SetParticipantsCountSubMode_Ntf});
  f.Pa().Subscribe({ev::Ev_Mtpa_OffLineTerList_Req, ev::Ev_Mtpa_TerGetAllTerName_Req, ev::Ev_Mtpa_WhoIsChair_Req,
                    ev::Ev_Mtpa_TerGetOhterTerName_Req, ev::Ev_Mtpa_TerGetTerStatus_Req,
                    ev::Ev_Mtpa_McGetTerName_Rsp});
  f.Bus().RunUntilIdle();
}

// A terminal record with every field the RTC service fills (label, alias,
// E164, audio SSRC, type, audio-only, IPv4 and the empty IPv6 text). An
// alias and E164 given as nullopt are left out of the record.
inline mt::TMtInfo Rec(uint32_t mcu, uint32_t ter, std::optional<std::string> alias,
                       std::optional<std::string> e164, mt::EmMtType type = mt::EmMt_Type_Mt) {
  mt::TMtInfo info;
  info.mutable_label()->set_mcu_id(mcu);
  info.mutable_label()->set_ter_id(ter);
  if (alias) info.set_alias(*alias);
  if (e164) info.set_e164(*e164);
  info.set_audssrc(20000 + ter);
  info.set_type(type);
  info.set_is_only_aud(false);
  info.set_ip(0x0A000000u + ter);  // 10.0.0.<ter> as a number
  info.set_ip_v6("");
  return info;
}

inline mt::TRpMtInfo List(const std::vector<mt::TMtInfo>& records) {
  mt::TRpMtInfo list;
  for (const mt::TMtInfo& r : records) *list.add_mt_info() = r;
  return list;
}

// Ev_Mtpa_GetTerminalInfo_Rsp: whole list or not, the list state, and the
// records (no list body when `records` is nullopt).
inline CMtMsg TerInfoMsg(bool whole, uint32_t state, std::optional<std::vector<mt::TMtInfo>> records) {
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_Mtpa_GetTerminalInfo_Rsp);
  mt::TBOOL32 w;
  w.set_value(whole);
  msg.AddBody(w);
  mt::TU32 s;
  s.set_value(state);
  msg.AddBody(s);
  if (records) msg.AddBody(List(*records));
  return msg;
}

// The labels of the online list, in its order ("192/2 192/3").
inline std::string OnlineLabels() {
  std::string out;
  for (const auto& [key, info] : ConfCtrlFixture::Ctrl().m_mapTerList) {
    if (!out.empty()) out += ' ';
    out += std::to_string(key.first) + "/" + std::to_string(key.second);
  }
  return out;
}

// The labels of a received list, in its order.
inline std::string LabelsOf(const mt::TRpMtInfo& list) {
  std::string out;
  for (const mt::TMtInfo& info : list.mt_info()) {
    if (!out.empty()) out += ' ';
    out += std::to_string(info.label().mcu_id()) + "/" + std::to_string(info.label().ter_id());
  }
  return out;
}

}  // namespace conflists
