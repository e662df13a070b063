// Terminal status, audio control and chime-in: mute, quiet, volume and the
// mix, between the terminal service and the server.

#include <algorithm>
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
#include "structconf.pb.h"

namespace {

// The chime-in status byte of a terminal in the mix.
constexpr uint8_t kAudioChimedIn = 1;

}  // namespace

// ---------------------------------------------------------------------------
// Terminal status

uint32_t CMtRtcConfCtrl::OnMcGetTerStatusReq(CMtMsg*, uint32_t, uint32_t) {
  (void)RtcPostNotify(ev::Ev_Mtpa_McGetTerStatus_Req);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnMcGetTerStatusReq] the server asks for the terminal status");
  return 1;
}

uint32_t CMtRtcConfCtrl::OnMcGetTerStatusRsp(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* status = msg->GetBody<mt::TTerStatus>(0);
  if (status == nullptr) {
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnMcGetTerStatusRsp] body 0 is not TTerStatus, dropped");
    return 1;
  }
  TRtcTerStatusInd rec;
  RtcMtToTerStatus(*status, rec.m_tStatus);
  if (const auto* mac = msg->GetBody<mt::TString>(1)) {
    if (mac->value().empty()) {
      // Prints the bounded-copy line; "mac" stays empty.
      (void)SAFE_MEMCPY(rec.m_achMac, sizeof(rec.m_achMac), mac->value().data(), 0);
    } else {
      RtcSetField(rec.m_achMac, mac->value());
    }
    MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnMcGetTerStatusRsp] ptMac = %s, ", rec.m_achMac);
  }
  (void)SendConfMsgAs("OnMcGetTerStatusRsp", emRtcConfTermStatusInd, &rec, sizeof(rec));
  MT_LOG_INFO(kMdlMtRtcSer,
              "[CMtRtcConfCtrl::OnMcGetTerStatusRsp] boardtype: %d, encvol: %u, decvol: %u, bmute: %d, bquiet: %d ",
              rec.m_tStatus.m_emBoardType, rec.m_tStatus.m_dwEncVol, rec.m_tStatus.m_dwDecVol, rec.m_tStatus.m_bMute,
              rec.m_tStatus.m_bQuiet);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnTerGetTerStatus_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const std::string* bytes = ServerRecordBytes(*msg, "OnTerGetTerStatus_Ntf");
  if (bytes == nullptr) return 1;
  auto list = std::make_unique<TRtcTerStatusList>();
  RtcCopyRecord(*bytes, *list);
  const int count = std::min<int>(list->m_wNum, kRtcMaxTerStatusNum);
  for (int i = 0; i < count; ++i) {
    const TRtcTerStatus& entry = list->m_atStatus[i];
    const mt::TMtId id = RtcMtIdOf(entry.m_tLabel);
    mt::TTerStatus status;
    RtcTerStatusToMt(entry, status);
    (void)RtcPostNotify(ev::Ev_Mtpa_TerGetTerStatus_Rsp, {&id, &status});
  }
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnTerGetTerStatus_Ntf] terlist=%d ", count);
  return 1;
}

// ---------------------------------------------------------------------------
// Mute, quiet and volume

uint32_t CMtRtcConfCtrl::OnMakeTerMute_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* id = msg->GetBody<mt::TMtId>(0);
  const auto* mute = msg->GetBody<mt::TBOOL32>(1);
  const auto* forbid = msg->GetBody<mt::TBOOL32>(2);
  if (id == nullptr || mute == nullptr || forbid == nullptr) {
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnMakeTerMute_Cmd] needs TMtId, TBOOL32, TBOOL32, dropped");
    return 1;
  }
  TRtcTerCtrl rec;
  rec.m_tLabel = RtcMtIdToLabel(*id);
  rec.m_bTurnOn = mute->value() ? 1 : 0;
  rec.m_bForbid = forbid->value() ? 1 : 0;
  rec.m_bChairCmd = 1;
  (void)SendConfMsgAs("OnMakeTerMute_Cmd", emRtcConfMakeTerMuteCmd, &rec, sizeof(rec));
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnMakeTerMute_Cmd] mucid = %d, terid = %d , ptMute: %d ,ptForbid: %d ",
              rec.m_tLabel.m_wMcuNo, rec.m_tLabel.m_wMtNo, rec.m_bTurnOn, rec.m_bForbid);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnMakeTerQuiet_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* id = msg->GetBody<mt::TMtId>(0);
  const auto* quiet = msg->GetBody<mt::TBOOL32>(1);
  if (id == nullptr || quiet == nullptr) {
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnMakeTerQuiet_Cmd] needs TMtId, TBOOL32, dropped");
    return 1;
  }
  TRtcTerCtrl rec;
  rec.m_tLabel = RtcMtIdToLabel(*id);
  rec.m_bTurnOn = quiet->value() ? 1 : 0;
  rec.m_bForbid = 0;
  rec.m_bChairCmd = 1;
  (void)SendConfMsgAs("OnMakeTerQuiet_Cmd", emRtcConfMakeTerQuietCmd, &rec, sizeof(rec));
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnMakeTerQuiet_Cmd] mucid = %d, terid = %d, ptQuiet: %d ",
              rec.m_tLabel.m_wMcuNo, rec.m_tLabel.m_wMtNo, rec.m_bTurnOn);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnMakeSelfMute_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const std::string* bytes = ServerRecordBytes(*msg, "OnMakeSelfMute_Ntf");
  if (bytes == nullptr) return 1;
  TRtcTerCtrl rec;
  RtcCopyRecord(*bytes, rec);
  const mt::TMtId id = RtcMtIdOf(rec.m_tLabel);
  const mt::TBOOL32 mute = RtcBool(rec.m_bTurnOn != 0);
  const mt::TBOOL32 forbid = RtcBool(rec.m_bForbid != 0);
  (void)RtcPostNotify(ev::Ev_Mtpa_MakeTerMute_Ntf, {&id, &mute, &forbid});
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnMakeSelfMute_Ntf] mcu_id: %d, ter_id: %d, bturnon: %d, bforbid: %d ",
              rec.m_tLabel.m_wMcuNo, rec.m_tLabel.m_wMtNo, rec.m_bTurnOn, rec.m_bForbid);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnMakeSelfQuiet_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const std::string* bytes = ServerRecordBytes(*msg, "OnMakeSelfQuiet_Ntf");
  if (bytes == nullptr) return 1;
  TRtcTerCtrl rec;
  RtcCopyRecord(*bytes, rec);
  const mt::TMtId id = RtcMtIdOf(rec.m_tLabel);
  const mt::TBOOL32 quiet = RtcBool(rec.m_bTurnOn != 0);
  (void)RtcPostNotify(ev::Ev_Mtpa_MakeTerQuiet_Ntf, {&id, &quiet});
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnMakeSelfQuiet_Ntf] mcu_id: %d, ter_id: %d, bturnon: %d ",
              rec.m_tLabel.m_wMcuNo, rec.m_tLabel.m_wMtNo, rec.m_bTurnOn);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnMcSetAudioVolume_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  const std::string* bytes = ServerRecordBytes(*msg, "OnMcSetAudioVolume_Cmd");
  if (bytes == nullptr) return 1;
  TRtcAudioVolume rec;
  RtcCopyRecord(*bytes, rec);
  // True: the output volume; false: the input volume.
  const mt::TBOOL32 volOut = RtcBool(rec.m_bOut == 0);
  const mt::TU32 volume = RtcU32(rec.m_dwValue);
  (void)RtcPostNotify(ev::Ev_Mtpa_McSetAudioVolume_Cmd, {&volOut, &volume});
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnMcSetAudioVolume_Cmd] bVolout: %d, dwVolume: %u ", volOut.value(),
              rec.m_dwValue);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnCancelTerMute_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  ChairSendLabel(*msg, "OnCancelTerMute_Cmd", emRtcConfCancelMuteReq);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnCancelTerMute_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const std::string* bytes = ServerRecordBytes(*msg, "OnCancelTerMute_Ntf");
  if (bytes == nullptr) return 1;
  TRtcLabel label;
  RtcCopyRecord(*bytes, label);
  const mt::TMtId id = RtcMtIdOf(label);
  (void)RtcPostNotify(ev::Ev_Mtpa_CancelTerMute_Ntf, {&id});
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnCancelTerMute_Ntf] mcu_id: %d, ter_id: %d ", label.m_wMcuNo,
              label.m_wMtNo);
  return 1;
}

// ---------------------------------------------------------------------------
// Chime-in

uint32_t CMtRtcConfCtrl::OnApplyChimeIn_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const std::string* bytes = ServerRecordBytes(*msg, "OnApplyChimeIn_Ntf");
  if (bytes == nullptr) return 1;
  TRtcLabel label;
  RtcCopyRecord(*bytes, label);
  const mt::TMtId id = RtcMtIdOf(label);
  (void)RtcPostNotify(ev::Ev_Mtpa_ApplyChimeIn_Ntf, {&id});
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnApplyChimeIn_Ntf] mcu_id: %d, ter_id: %d ", label.m_wMcuNo,
              label.m_wMtNo);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnChimeInState_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const std::string* bytes = ServerRecordBytes(*msg, "OnChimeInState_Ntf");
  if (bytes == nullptr) return 1;
  TRtcChimeInStatus rec;
  RtcCopyRecord(*bytes, rec);
  const mt::TBOOL32 state = RtcBool(rec.m_byStatus == kAudioChimedIn);
  (void)RtcPostNotify(ev::Ev_Mtpa_ChimeInState_Ntf, {&state});
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnChimeInState_Ntf] chime_in_status: %d ", rec.m_byStatus);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnApplyChiemeIn_Cmd(CMtMsg*, uint32_t, uint32_t) {
  (void)SendConfMsgAs("OnApplyChiemeIn_Cmd", emRtcConfChimeInReq, nullptr, 0);
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::OnApplyChiemeIn_Cmd] apply to chime in");
  return 1;
}

uint32_t CMtRtcConfCtrl::OnChiemeIn_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  ChairSendLabel(*msg, "OnChiemeIn_Cmd", emRtcConfAddTerToMixCmd);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnMakeTerChimeIn_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  AudioSendMixMembers(*msg, "OnMakeTerChimeIn_Cmd", emRtcConfAddTerToMixCmd);
  return 1;
}

uint32_t CMtRtcConfCtrl::OnRemoveTerChimeIn_Cmd(CMtMsg* msg, uint32_t, uint32_t) {
  AudioSendMixMembers(*msg, "OnRemoveTerChimeIn_Cmd", emRtcConfRemoveTerFromMixCmd);
  return 1;
}

void CMtRtcConfCtrl::AudioSendMixMembers(const CMtMsg& msg, const char* handler, uint16_t wType) {
  const auto* ids = msg.GetBody<mt::TRpMtId>(0);
  if (ids == nullptr) {
    MT_LOG_WARN(kMdlMtRtcSer, "[CMtRtcConfCtrl::%s] body 0 is not TRpMtId, dropped", handler);
    return;
  }
  MT_LOG_INFO(kMdlMtRtcSer, "[CMtRtcConfCtrl::%s] TRpMtId=%s", handler,
              DescribeRecord(*ids, {.single_line = true}).c_str());
  for (const mt::TMtId& id : ids->mt_id()) {
    const TRtcLabel label = RtcMtIdToLabel(id);
    (void)SendConfMsgAs(handler, wType, &label, sizeof(label));
  }
}
