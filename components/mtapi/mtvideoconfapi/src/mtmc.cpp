// IMtMc: the commands of the terminal's built-in multipoint control and its
// three notifications (the message map is tables/vc/handlers_mc.tsv; the
// poll broadcast's event is a row there).
//
// Every command but the ad-hoc conference sets the message's user data to
// the multipoint-control module's id, "mtmc*0*0". A call target is parsed
// from its called-info text as a conference call's (H.323). The creation's
// targets are char[129] entries: each is read within its 129 bytes, also
// when the caller left no terminating zero there.

#include "mtmc.h"

#include <string>

#include "mtapi/apistruct_structcommon.h"
#include "mtconf_cmd.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpackage_bodies.h"
#include "mtvc_factory.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

constexpr char kMcSource[] = "mtmc";
constexpr char kMcModule[] = "MDL_MTAPI_VC";

// The user data that addresses the terminal's multipoint-control module.
constexpr char kMcUserId[] = "mtmc*0*0";
// The conference protocol of every call target (em323 of EmConfProtocol).
constexpr uint32_t kMcProtocol = 1;
// The width of one called-info entry of McCreateConfCmd.
constexpr size_t kMcCalledInfoLen = 129;

}  // namespace

IMtApiIF* NewVcMC(void*) { return new CMtMC; }

uint32_t IMtMc::PostMc(CMtMsg& msg, bool toMc) const {
  if (toMc) msg.SetUserData(kMcUserId);
  return PostMsgToDispatch(msg);
}

uint32_t IMtMc::PostOneTarget(const char* name, const char* op, const char* calledInfo, bool toMc) const {
  if (calledInfo == nullptr) {
    MT_LOG_ERROR(kMcModule, "CMtMC::%s, pszCalledInfo is null ", op);
    return 1;
  }
  mtLogInfo(kMcSource, __LINE__, kMcModule, "[IMtMc::%s] pszCalledInfo=%s", op, calledInfo);
  mt::TMultiMtCallParam targets;
  ParseCalledInfo(calledInfo, kMcProtocol, targets.add_call_param());
  CMtMsg msg;
  msg.SetMsgId(name);
  msg.AddBody(targets);
  return PostMc(msg, toMc);
}

uint32_t IMtMc::McAdHocCmd(const char* a0) {
  return PostOneTarget(ev::Ev_MT_BLL_McAdHoc_Cmd, "McAdHocCmd", a0, false);
}

uint32_t IMtMc::McInviteTerCmd(const char* a0) {
  return PostOneTarget(ev::Ev_MT_BLL_McInviteTer_Cmd, "McInviteTerCmd", a0, true);
}

uint32_t IMtMc::McDropConfTerCmd(const TMtId_Api* a0) {
  if (a0 == nullptr) {
    MT_LOG_WARN(kMcModule, "[CMtMC::McDropConfTerCmd] no terminal given, nothing sent");
    return 1;
  }
  mtLogInfo(kMcSource, __LINE__, kMcModule, "[CMtMC::McDropConfTerCmd] ter_id=%d, mcu_id=%d", int(a0->dwTerId),
            int(a0->dwMcuId));
  mt::TMtId id;
  (void)Api2Pb_TMtId(a0, &id);
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_Conf_DropTer_Cmd);
  msg.AddBody(id);
  return PostMc(msg, true);
}

uint32_t IMtMc::McEndConfCmd() {
  mtLogInfo(kMcSource, __LINE__, kMcModule, "[CMtMC::McEndConfCmd] ...");
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_Conf_EndConf_Cmd);
  return PostMc(msg, true);
}

uint32_t IMtMc::McCreateConfCmd(const char (*a0)[129], uint8_t a1) {
  mtLogInfo(kMcSource, __LINE__, kMcModule, "[CMtMC::McCreateConfCmd] pszCalledInfo");
  if (a1 == 0) {
    MT_LOG_ERROR(kMcModule, "CMtMC::McCreateConfCmd, 0 == byCnt ");
    return 1;
  }
  if (a0 == nullptr) {
    MT_LOG_WARN(kMcModule, "[CMtMC::McCreateConfCmd] %d called infos and no array, nothing sent", int(a1));
    return 1;
  }
  mt::TMultiMtCallParam targets;
  for (uint8_t i = 0; i < a1; ++i) {
    const std::string text = ConfText(a0[i], kMcCalledInfoLen);
    ParseCalledInfo(text.c_str(), kMcProtocol, targets.add_call_param());
  }
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_McCreateConf_Cmd);
  msg.AddBody(targets);
  return PostMc(msg, true);
}

uint32_t IMtMc::McMcPollBroadCastCmd(BOOL32 a0, uint32_t a1) {
  mtLogInfo(kMcSource, __LINE__, kMcModule, "[CMtMC::McMcPollBroadCastCmd] bPoll:%d, dwMsTime:%d\n", int(a0), int(a1));
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_BLL_McPollBroadCast_Cmd);
  msg.AddBody(mtpkg::FlagBody(a0));
  msg.AddBody(mtpkg::U32Body(a1));
  return PostMc(msg, true);
}

uint32_t IMtMc::OnMcAdHoc_Ntf(CMtMsg*, uint32_t, uint32_t) {
  mtLogInfo(kMcSource, __LINE__, kMcModule, "[CMtMC::OnMcAdHoc_Ntf] ............");
  return 1;
}

uint32_t IMtMc::OnMcInviteFailed_Ntf(CMtMsg* msg, uint32_t, uint32_t) {
  const auto* addr = msg ? msg->GetBody<mt::TMtAddr>(0) : nullptr;
  const auto* reason = msg ? msg->GetBody<mt::TU32>(1) : nullptr;
  if (addr == nullptr || reason == nullptr) return 0;
  mtLogInfo(kMcSource, __LINE__, kMcModule, "[CMtMC::OnMcInviteFailed_Ntf] ............");
  return 1;
}
