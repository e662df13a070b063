// Module 12: the miscellaneous module.

#include "modules/mtservicemischandler.h"

#include "conf/mtreg.h"
#include "modules/mtserviceagenthandler.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structnet.pb.h"

namespace {

// An address the desktop side reports while it has none.
constexpr uint32_t kMiscNoIp = 0xFFFFFFFF;

}  // namespace

// The message map, in registration order.
const TMtMsgRoute<CMtServiceMiscHandler> CMtServiceMiscHandler::kRoutes[] = {
    {ev::Ev_MT_BLL_Conf_UISynchronize_Cmd, &CMtServiceMiscHandler::OnUISynchronizeCmd},
    {ev::Ev_MT_BLL_NetInfo_Ntf, &CMtServiceMiscHandler::OnNetInfoNtf},
    {ev::Ev_MT_BLL_SetNetUsedInfoRt_Ntf, &CMtServiceMiscHandler::OnNetInfoNtf},
    {ev::Ev_MT_SysHint_Ntf, &CMtServiceMiscHandler::OnSysHintNtf},
    {ev::Ev_MT_BandwidthTestResult_Ntf, &CMtServiceMiscHandler::OnBandwidthTestResultNtf},
};

void CMtServiceMiscHandler::Init() {
  RegRoutes(kRoutes);
  mt::TSubsMsgID ids;
  for (const char* name : {ev::Ev_MT_BLL_NetInfo_Ntf, ev::Ev_MT_BLL_SetNetUsedInfoRt_Ntf, ev::Ev_MT_SysHint_Ntf,
                           ev::Ev_MT_BandwidthTestResult_Ntf, ev::Ev_MT_BLL_Conf_UISynchronize_Cmd}) {
    ids.add_msgid(name);
  }
  (void)SubscribeMsg(ids);  // a failed post is logged there
}

uint32_t CMtServiceMiscHandler::OnUISynchronizeCmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 1;
  RelayAs(*msg, ev::Ev_MT_BLL_Conf_UISynchronize_Ntf);
  return 1;
}

uint32_t CMtServiceMiscHandler::OnNetInfoNtf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 1;
  mt::TNetUsedInfo old;
  (void)mtDscGetData("emMt_Rt_NetUsedInfo", &old);  // unreadable: no old information (ip 0)
  const auto* info = msg->GetBody<mt::TNetUsedInfo>(0);
  if (info == nullptr) return 1;
  if (info->ip() == kMiscNoIp) {
    MT_LOG_INFO(kMdlMtService, "[CMtServiceMiscHandler::OnNetInfoNtf] tNewIpNet : 0xffffffff, return!");
    return 1;
  }

  // The WARN line on a refused store is an extra of this handler, beyond
  // its documented lines; the notice is still evaluated and reported.
  if (mtDscSetData("emMt_Rt_NetUsedInfo", info) != 0) {
    MT_LOG_WARN(kMdlMtService, "[CMtServiceMiscHandler::OnNetInfoNtf] emMt_Rt_NetUsedInfo not stored");
  }
  MT_LOG_INFO(kMdlMtService, "[CMtServiceMiscHandler::OnNetInfoNtf] tNewIpNet : %s.", DescribeRecord(*info).c_str());
  MT_LOG_INFO(kMdlMtService, "[CMtServiceMiscHandler::OnNetInfoNtf] tOldIpNet : %s.", DescribeRecord(old).c_str());

  if (info->ip() != old.ip()) {
    CMtReg* reg = CMtReg::GetInstance(nullptr);
    if (reg->IsRegisted(mt::emrtc) == 1) {
      // Registered with the old address: register again with the new one.
      reg->OnRtcRegParamChange(0);
      NotifySubscribers(ev::Ev_MT_UIChangeLocalIP_Ntf, {});
    } else {
      reg->SetNetUsedInfo(*info);  // the next registration takes it
    }
  }
  (void)CMtServiceAgentHandler::GetInstance()->OnNetInfoCmd(*info);  // a failed post is logged there
  return 1;
}

uint32_t CMtServiceMiscHandler::OnSysHintNtf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 1;
  RelayAs(*msg, ev::Ev_MT_BLL_SysHint_Ntf);
  return 1;
}

uint32_t CMtServiceMiscHandler::OnBandwidthTestResultNtf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 1;
  const auto* result = msg->GetBody<mt::TMTNetStatus>(0);
  if (result == nullptr) return 1;
  CMtServiceAgentHandler::GetInstance()->OnBandwidthCmd(*result);
  RelayAs(*msg, ev::Ev_MT_BLL_BandwidthTestResult_Ntf);
  return 1;
}
