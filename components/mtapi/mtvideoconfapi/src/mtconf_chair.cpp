// IMtConf: the chair, speaker and terminal-control commands written by hand
// (the bodiless ones are rows of tables/vc/commands_conf.tsv).
//
// A decision on applicants (accept, reject, hand the chair over) first
// empties the cached applicant list of its kind and tells the terminal
// service so (Ev_MT_BLL_Conf_SyncApplyerList_Cmd), then posts the decision:
// the service sees the list cleared before the decision. The VIP list, the
// poll and the second-video view are written into the cache before their
// command goes out. A null argument or an enumerated field outside its
// enumeration posts nothing, leaves the cache as it was and answers 1. The
// object lock is never held while posting.

#include <cstdint>
#include <mutex>
#include <string>

#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structconf.h"
#include "mtconf.h"
#include "mtconf_cmd.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

constexpr const char* kConfChairMdl = "MDL_MTAPI_VC";

}  // namespace

std::vector<TMtId_Api>* IMtConf::ApplicantList(uint32_t type) {
  switch (type) {
    case kMtApplyChair:
      return &m_vecApplyChair;
    case kMtApplySpeaker:
      return &m_vecApplySpeak;
    case kMtApplyChimeIn:
      return &m_vecApplyChimeIn;
    default:
      return nullptr;
  }
}

uint32_t IMtConf::SyncApplyerListCmd(uint32_t type) const {
  mt::TU32 body;
  body.set_value(type);
  return PostBodies(ev::Ev_MT_BLL_Conf_SyncApplyerList_Cmd, &body);
}

uint32_t IMtConf::ClearApplicantsAndSync(uint32_t type) {
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    if (std::vector<TMtId_Api>* list = ApplicantList(type)) list->clear();
  }
  return SyncApplyerListCmd(type);
}

uint32_t IMtConf::DecideApplicant(uint32_t type, const TMtId_Api* mt, const char* name, const char* op) {
  if (mt == nullptr) {
    MT_LOG_WARN(kConfChairMdl, "[CMtConf::%s] no terminal, not sent", op);
    return 1;
  }
  MT_LOG_INFO(kConfChairMdl, "[CMtConf::%s] ter_id=%d, mcu_id=%d", op, int(mt->dwTerId), int(mt->dwMcuId));
  (void)ClearApplicantsAndSync(type);  // the decision's result is the answer
  mt::TMtId id;
  (void)Api2Pb_TMtId(mt, &id);
  return PostBodies(name, &id);
}

uint32_t IMtConf::PostMtIdCmd(const TMtId_Api* mt, const char* name, const char* op, const char* logText) {
  if (mt == nullptr) {
    MT_LOG_WARN(kConfChairMdl, "[CMtConf::%s] no terminal, not sent", op);
    return 1;
  }
  if (logText != nullptr) {
    MT_LOG_INFO(kConfChairMdl, logText, int(mt->dwTerId), int(mt->dwMcuId));
  } else {
    MT_LOG_INFO(kConfChairMdl, "[CMtConf::%s] ...", op);
  }
  mt::TMtId id;
  (void)Api2Pb_TMtId(mt, &id);
  return PostBodies(name, &id);
}

uint32_t IMtConf::AccpetSpeakerCmd(const TMtId_Api* a0) {
  return DecideApplicant(kMtApplySpeaker, a0, ev::Ev_MT_BLL_Conf_ChairAgreeSpeak_Cmd, "AccpetSpeakerCmd");
}

uint32_t IMtConf::RejectApplySpeakerCmd() {
  MT_LOG_INFO(kConfChairMdl, "[CMtConf::RejectApplySpeakerCmd] ...");
  return ClearApplicantsAndSync(kMtApplySpeaker);
}

uint32_t IMtConf::ChairSpecSpeakerCmd(const TMtId_Api* a0) {
  return PostMtIdCmd(a0, ev::Ev_MT_BLL_Conf_ChairAssignSpeak_Cmd, "ChairSpecSpeakerCmd",
                     "[CMtConf::ChairSpecSpeakerCmd] ter_id=%d, mcu_id=%d");
}

uint32_t IMtConf::RejectApplyChairmanCmd() {
  MT_LOG_INFO(kConfChairMdl, "[CMtConf::RejectApplyChairmanCmd] ...");
  return ClearApplicantsAndSync(kMtApplyChair);
}

uint32_t IMtConf::RejectApplyCancelMuteCmd() {
  MT_LOG_INFO(kConfChairMdl, "[CMtConf::RejectApplyCancelMuteCmd] ...");
  return 0;
}

uint32_t IMtConf::ChairSpecNewChairCmd(const TMtId_Api* a0) {
  return DecideApplicant(kMtApplyChair, a0, ev::Ev_MT_BLL_Conf_ChairTransfer_Cmd, "ChairSpecNewChairCmd");
}

uint32_t IMtConf::ChairSpecVipCmd(const TMtId_Api* a0, uint32_t a1) {
  MT_LOG_INFO(kConfChairMdl, "[CMtConf::ChairSpecVipCmd] dwNum=%d", int(a1));
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfChairMdl, "[CMtConf::ChairSpecVipCmd] no terminal list, not sent");
    return 1;
  }
  // The conference's answer refills the list; the request only empties it.
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_vecVipList.clear();
  }
  mt::TRpMtId ids;
  for (uint32_t i = 0; i < a1; ++i) (void)Api2Pb_TMtId(&a0[i], ids.add_mt_id());
  return PostBodies(ev::Ev_MT_BLL_Conf_ChairSpecVip_Cmd, &ids);
}

uint32_t IMtConf::ChairSpecTerSendAssCmd(const TMtId_Api* a0) {
  return PostMtIdCmd(a0, ev::Ev_MT_BLL_Conf_ChairSpecTerSendAss_Cmd, "ChairSpecTerSendAssCmd",
                     "[CMtConf::ChairSpecTerSendAssCmd] ter_id=%d, mcu_id=%d");
}

uint32_t IMtConf::SeeSpecTerCmd(const TViewTerParam_Api* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfChairMdl, "[CMtConf::SeeSpecTerCmd] no view parameter, not sent");
    return 1;
  }
  MT_LOG_INFO(kConfChairMdl, "[CMtConf::SeeSpecTerCmd] ter_id=%d, mcu_id=%d, type=%d, bAllChan=%d, emBitIdx=%d",
              int(a0->tMt.dwTerId), int(a0->tMt.dwMcuId), int(a0->emType), int(a0->bIsSeeAllChan),
              int(a0->emChanIdx));
  mt::TViewTerParam view;
  if (Api2Pb_TViewTerParam(a0, &view) != 1) {
    MT_LOG_WARN(kConfChairMdl, "[CMtConf::SeeSpecTerCmd] media type %d or channel %d out of range, not sent",
                int(a0->emType), int(a0->emChanIdx));
    return 1;
  }
  return PostBodies(ev::Ev_MT_BLL_Conf_SendThisTer_Cmd, &view);
}

uint32_t IMtConf::SeeSpecTerAss(const TMtId_Api* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfChairMdl, "[CMtConf::SeeSpecTerAss] no terminal, not sent");
    return 1;
  }
  MT_LOG_INFO(kConfChairMdl, "[CMtConf::SeeSpecTerAss] ter_d=%d, mcu_id=%d", int(a0->dwTerId), int(a0->dwMcuId));
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_bSeeSpecTerAss = 1;
  }
  mt::TMtId id;
  (void)Api2Pb_TMtId(a0, &id);
  return PostBodies(ev::Ev_MT_BLL_Conf_SeeSpecTerAss_Cmd, &id);
}

uint32_t IMtConf::RejectApplyChimeCmd() {
  MT_LOG_INFO(kConfChairMdl, "[CMtConf::RejectApplyChimeCmd] ...");
  return ClearApplicantsAndSync(kMtApplyChimeIn);
}

uint32_t IMtConf::AcceptChimeCmd(const TMtId_Api* a0) {
  return DecideApplicant(kMtApplyChimeIn, a0, ev::Ev_MT_BLL_Conf_ChiemeIn_Cmd, "AcceptChimeCmd");
}

uint32_t IMtConf::ChairSpecChimeCmd(const TMtId_Api* a0) {
  return PostMtIdCmd(a0, ev::Ev_MT_BLL_Conf_ChiemeIn_Cmd, "ChairSpecChimeCmd",
                     "[CMtConf::ChairSpecChimeCmd] ter_id=%d, mcu_id=%d");
}

uint32_t IMtConf::MtChairPollCmd(const TMtPollInfo_Api* a0) {
  MT_LOG_INFO(kConfChairMdl, "[CMtConf::MtChairPollCmd] ...");
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfChairMdl, "[CMtConf::MtChairPollCmd] no poll information, not sent");
    return 1;
  }
  // Checked before anything is cached: a refused poll leaves the cache.
  mt::TMtPollInfo poll;
  if (Api2Pb_TMtPollInfo(a0, &poll) != 1) {
    MT_LOG_WARN(kConfChairMdl, "[CMtConf::MtChairPollCmd] media type %d or action %d out of range, not sent",
                int(a0->emMediaType), int(a0->emAction));
    return 1;
  }
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_tPollInfo = *a0;
    // The cached count never claims more terminals than the record holds.
    constexpr uint32_t kPollMax = sizeof m_tPollInfo.atMtlist / sizeof m_tPollInfo.atMtlist[0];
    if (m_tPollInfo.byMtlistNum > kPollMax) m_tPollInfo.byMtlistNum = static_cast<uint8_t>(kPollMax);
    if (a0->emAction == mt::emStart) m_bIsPolling = 1;
    if (a0->emAction == mt::emStop) m_bIsPolling = 0;
  }
  return PostBodies(ev::Ev_MT_BLL_Conf_Poll_Cmd, &poll);
}

uint32_t IMtConf::GetSpecTerStatusCmd(const TMtId_Api* a0) {
  return PostMtIdCmd(a0, ev::Ev_MT_BLL_Conf_TerGetTerStatus_Cmd, "GetSpecTerStatusCmd",
                     "[CMtConf::GetSpecTerStatusCmd] ter_id=%d, mcu_id=%d");
}

uint32_t IMtConf::SendConfSmsCmd(const TShortMsg_Api* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfChairMdl, "[CMtConf::SendConfSmsCmd] no message, not sent");
    return 1;
  }
  const std::string text = ConfText(a0->achText, sizeof a0->achText);
  MT_LOG_INFO(kConfChairMdl, "[CMtConf::SendConfSmsCmd] emType=%d, emSpeed=%d, byTimes=%d, achTxt=%s",
              int(a0->emSmsType), int(a0->emRollSpeed), int(a0->byRollTimes), text.c_str());
  // The converter leaves a roll speed outside its enumeration out; the
  // command refuses it, as it refuses the type.
  mt::TShortMsg sms;
  if (Api2Pb_TShortMsg(a0, &sms) != 1 || !mt::EmRollMsgSpeed_IsValid(a0->emRollSpeed)) {
    MT_LOG_WARN(kConfChairMdl, "[CMtConf::SendConfSmsCmd] type %d or roll speed %d out of range, not sent",
                int(a0->emSmsType), int(a0->emRollSpeed));
    return 1;
  }
  TMtId_Api self;
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    self = m_tSelfLabel;
  }
  (void)Api2Pb_TMtId(&self, sms.mutable_mt_src());
  return PostBodies(ev::Ev_MT_BLL_Conf_SMS_Cmd, &sms);
}
