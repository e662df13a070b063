// IMtConf: the mixing, picture-composition and terminal-muting commands
// written by hand (the bodiless ones are rows of
// tables/vc/commands_conf.tsv).
//
// A terminal list of the mix requests is an array with an 8-bit count: it
// goes out as one TRpMtId (MtIdArrayToRpMtId), a null array as a TRpMtId
// without entries. A null record or an enumerated field outside its
// enumeration posts nothing, caches nothing and answers 1. The custom
// composition sent by SetCustomVMPParamCmd is cached before it goes out, and
// SelectVmpCmd(0) clears the select-VMP flag at once; the lock is given back
// before posting.

#include <cstdint>
#include <mutex>

#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structconf.h"
#include "mtconf.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

constexpr const char* kConfMixMdl = "MDL_MTAPI_VC";

}  // namespace

void MtIdArrayToRpMtId(const TMtId_Api* list, uint32_t count, mt::TRpMtId* rec) {
  if (list == nullptr || rec == nullptr) return;
  const uint32_t n = count & 0xFFu;  // an 8-bit count: at most 255 entries
  for (uint32_t i = 0; i < n; ++i) (void)Api2Pb_TMtId(&list[i], rec->add_mt_id());
}

uint32_t IMtConf::PostMixList(const TMtId_Api* list, uint8_t count, const char* name, const char* op) {
  MT_LOG_INFO(kConfMixMdl, "[CMtConf::%s] byCount=%d", op, int(count));
  mt::TRpMtId ids;
  MtIdArrayToRpMtId(list, count, &ids);
  return PostBodies(name, &ids);
}

uint32_t IMtConf::PostTerMute(const char* name, const TMtId_Api* mt, const BOOL32* flags, uint32_t flagCount) {
  CMtMsg msg;
  msg.SetMsgId(name);
  mt::TMtId id;
  (void)Api2Pb_TMtId(mt, &id);
  msg.AddBody(id);
  for (uint32_t i = 0; i < flagCount; ++i) {
    mt::TBOOL32 flag;
    flag.set_value(flags[i] != 0);
    msg.AddBody(flag);
  }
  return PostMsgToDispatch(msg);
}

uint32_t IMtConf::StartCustomVMPCmd(const TMtCustomVmpParam_Api* a0) {
  MT_LOG_INFO(kConfMixMdl, "[CMtConf::StartCustomVMPCmd] ...");
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfMixMdl, "[CMtConf::StartCustomVMPCmd] no composition, not sent");
    return 1;
  }
  mt::TMtVmpParam vmp;
  if (Api2Pb_StartCustomVMP(a0, &vmp) != 1) {
    MT_LOG_WARN(kConfMixMdl, "[CMtConf::StartCustomVMPCmd] a field is out of its range, not sent");
    return 1;
  }
  MT_LOG_INFO(kConfMixMdl, "[CMtConf::StartCustomVMPCmd] VmpParam=%s",
              DescribeRecord(vmp, {.single_line = true}).c_str());
  return PostBodies(ev::Ev_MT_BLL_Conf_StartCustomVMP_Cmd, &vmp);
}

uint32_t IMtConf::SetCustomVMPParamCmd(const TMtCustomVmpParam_Api* a0) {
  MT_LOG_INFO(kConfMixMdl, "[CMtConf::SetCustomVMPParamCmd] ...");
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfMixMdl, "[CMtConf::SetCustomVMPParamCmd] no composition, not sent");
    return 1;
  }
  mt::TMtVmpParam vmp;
  if (Api2Pb_StartCustomVMP(a0, &vmp) != 1) {
    MT_LOG_WARN(kConfMixMdl, "[CMtConf::SetCustomVMPParamCmd] a field is out of its range, not sent");
    return 1;
  }
  {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_tCustomVmpParam = *a0;
    // The cached count never claims more members than the record holds.
    constexpr uint32_t kItemMax = sizeof m_tCustomVmpParam.atMtItem / sizeof m_tCustomVmpParam.atMtItem[0];
    if (m_tCustomVmpParam.dwMtItemNum > kItemMax) m_tCustomVmpParam.dwMtItemNum = kItemMax;
  }
  return PostBodies(ev::Ev_MT_BLL_Conf_SetCustomVMPParam_Cmd, &vmp);
}

uint32_t IMtConf::PostConfVmp(const TMtVmpParam_Api* param, const char* name, const char* op) {
  MT_LOG_INFO(kConfMixMdl, "[CMtConf::%s] ...", op);
  if (param == nullptr) {
    MT_LOG_WARN(kConfMixMdl, "[CMtConf::%s] no composition, not sent", op);
    return 1;
  }
  mt::TMtVmpParam vmp;
  if (Api2Pb_StartConfVMP(param, &vmp) != 1) {
    MT_LOG_WARN(kConfMixMdl, "[CMtConf::%s] a field is out of its range, not sent", op);
    return 1;
  }
  return PostBodies(name, &vmp);
}

uint32_t IMtConf::StartConfVMPCmd(const TMtVmpParam_Api* a0) {
  return PostConfVmp(a0, ev::Ev_MT_BLL_Conf_StartVMP_Cmd, "StartConfVMPCmd");
}

uint32_t IMtConf::SetConfVMPParamCmd(const TMtVmpParam_Api* a0) {
  return PostConfVmp(a0, ev::Ev_MT_BLL_Conf_SetVMPParam_Cmd, "SetConfVMPParamCmd");
}

uint32_t IMtConf::SetTerMuteCmd(const TMtId_Api* a0, BOOL32 a1, BOOL32 a2) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfMixMdl, "[CMtConf::SetTerMuteCmd] no terminal, not sent");
    return 1;
  }
  MT_LOG_INFO(kConfMixMdl, "[CMtConf::SetTerMuteCmd] terid=%d, mcuid=%d, bMute =%d, bForbid =%d", int(a0->dwTerId),
              int(a0->dwMcuId), int(a1), int(a2));
  const BOOL32 flags[] = {a1, a2};
  return PostTerMute(ev::Ev_MT_BLL_Conf_MakeTerMute_Cmd, a0, flags, 2);
}

uint32_t IMtConf::SetTerQuiteCmd(const TMtId_Api* a0, BOOL32 a1) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfMixMdl, "[CMtConf::SetTerQuiteCmd] no terminal, not sent");
    return 1;
  }
  MT_LOG_INFO(kConfMixMdl, "[CMtConf::SetTerQuiteCmd] terid=%d, mcuid=%d, bQuite=%d", int(a0->dwTerId),
              int(a0->dwMcuId), int(a1));
  const BOOL32 flags[] = {a1};
  return PostTerMute(ev::Ev_MT_BLL_Conf_MakeTerQuiet_Cmd, a0, flags, 1);
}

uint32_t IMtConf::CancelTerMuteCmd(const TMtId_Api* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kConfMixMdl, "[CMtConf::CancelTerMuteCmd] no terminal, not sent");
    return 1;
  }
  MT_LOG_INFO(kConfMixMdl, "[CMtConf::CancelTerMuteCmd] terid=%d, mcuid=%d", int(a0->dwTerId), int(a0->dwMcuId));
  return PostTerMute(ev::Ev_MT_BLL_Conf_CancelTerMute_Cmd, a0, nullptr, 0);
}

uint32_t IMtConf::SelectVmpCmd(BOOL32 a0) {
  MT_LOG_INFO(kConfMixMdl, "[CMtConf::SelectVmpCmd] bStart=%d", int(a0));
  if (a0 == 0) {
    std::lock_guard<std::mutex> lock(ObjectLock());
    m_bSelVmp = 0;  // a start leaves the flag to the answer
  }
  mt::TBOOL32 start;
  start.set_value(a0 != 0);
  return PostBodies(ev::Ev_MT_BLL_Conf_mtSelectVmp_Cmd, &start);
}

uint32_t IMtConf::StartCustomMixCmd(const TMtId_Api* a0, uint8_t a1) {
  return PostMixList(a0, a1, ev::Ev_MT_BLL_Conf_StartCustomMix_Cmd, "StartCustomMixCmd");
}

uint32_t IMtConf::StopCustomMixCmd() {
  MT_LOG_INFO(kConfMixMdl, "[CMtConf::StopCustomMixCmd] ");  // the line ends in a blank, no dots
  return PostBodies(ev::Ev_MT_BLL_Conf_StopCustomMix_Cmd);
}

uint32_t IMtConf::AddMixMemberCmd(const TMtId_Api* a0, uint8_t a1) {
  return PostMixList(a0, a1, ev::Ev_MT_BLL_Conf_MakeTerChimeIn_Cmd, "AddMixMemberCmd");
}

uint32_t IMtConf::RemoveMixMemberCmd(const TMtId_Api* a0, uint8_t a1) {
  return PostMixList(a0, a1, ev::Ev_MT_BLL_Conf_RemoveTerChimeIn_Cmd, "RemoveMixMemberCmd");
}

uint32_t IMtConf::GetTerVidAlias(const TMtId_Api* a0) {
  return PostMtIdCmd(a0, ev::Ev_MT_BLL_Conf_TerGetTerVideoAlias_Cmd, "GetTerVidAlias", nullptr);
}

uint32_t IMtConf::GetTerCameroPos(const TMtId_Api* a0) {
  return PostMtIdCmd(a0, ev::Ev_MT_BLL_Conf_TerGetTerCameroPos_Cmd, "GetTerCameroPos", nullptr);
}
