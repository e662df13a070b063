// Call control: local recording and file transfer relays, the spare cloud
// record, and the RTC publishing settings.

#include "conf/mtcall.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structmp.pb.h"

namespace mtcallrec {

// Route rows of the recording share.
const TMtMsgRoute<CMtCall> kRecordRoutes[] = {
    {ev::Ev_MT_BLL_Conf_StartSpareCloudRecord_Cmd, &CMtCall::OnStartSpareCloudRecord_Cmd},
    {ev::Ev_MT_BLL_Conf_StopSpareCloudRecord_Cmd, &CMtCall::OnStopSpareCloudRecord_Cmd},
    {ev::Ev_MT_BLL_Conf_GetSpareCloudRecordState_Req, &CMtCall::OnGetSpareCloudRecordState_Req},
    {ev::Ev_MT_BLL_EnableRecordFile_Cmd, &CMtCall::OnEnableRecordFile_Cmd},
    {ev::Ev_MT_BLL_EnableTransfer_Cmd, &CMtCall::OnEnableTransferFile_Cmd},
    {ev::Ev_MT_BLL_SetRecAndTransDiskLevel_Cmd, &CMtCall::OnSetRecAndTransDiskLevel_Cmd},
    {ev::Ev_MT_CodecTransOver_Ntf, &CMtCall::OnCodecTransOver_Ntf},
    {ev::Ev_MT_StartOrStopRecTempFile_Ntf, &CMtCall::OnCodecRecFile_Ntf},
    {ev::Ev_MT_CodecTransFile_Ntf, &CMtCall::OnCodecTransFile_Ntf},
    {ev::Ev_MT_NewFileCallBack_Ntf, &CMtCall::OnNewFileCallBack_Ntf},
    {ev::Ev_MT_CodecRecTransDiskAlarm_Ntf, &CMtCall::OnCodecRecTransDiskAlarm_Ntf},
    {ev::Ev_MT_BLL_SetRtcPublishCfgCfg_Cmd, &CMtCall::OnSetRtcPublishCfgCfg_Cmd},
};

// The received message passed on under `to` (bodies as they came).
uint32_t RecRelay(CMtMsg& msg, const char* handler, const char* to) {
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::%s] %s -> %s", handler, msg.GetMsgId().c_str(), to);
  RelayAs(msg, to);
  return 1;
}

// The emMt_Rt_IsCloudRecord key.
void SetCloudRecordKey(bool on) {
  mt::TBOOL32 value;
  value.set_value(on);
  if (mtDscSetData("emMt_Rt_IsCloudRecord", &value) != 0) {
    MT_LOG_WARN(kMdlMtConf, "[CMtCall] emMt_Rt_IsCloudRecord could not be written\n");
  }
}

}  // namespace mtcallrec

void CMtCall::RegRecordRoutes() { (void)RegRoutes(mtcallrec::kRecordRoutes); }

// ---------------------------------------------------------------- spare cloud record

uint32_t CMtCall::OnStartSpareCloudRecord_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnStartSpareCloudRecord_Cmd] m_emCallState=%s", CallStateName());
  if (!IsCallState(mt::emCallIdle)) return 0;
  if (msg->GetBody<mt::TMtCallParam>(0) == nullptr) {
    // Nothing to place: the record is not started (no key left set).
    MT_LOG_WARN(kMdlMtConf, "[CMtCall::OnStartSpareCloudRecord_Cmd] no TMtCallParam body, dropped\n");
    return 1;
  }
  mtcallrec::SetCloudRecordKey(true);
  m_tCloudRecordState.set_is_cloud_record(true);
  (void)MakeCall(msg);
  if (IsCallState(mt::emCallIdle)) {
    // The call could not be placed and its fields are reset already: the
    // record ended before it began, as when its call goes idle.
    EndSpareCloudRecord();
    MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnStartSpareCloudRecord_Cmd] call not placed, cloud record ended");
  }
  return 1;
}

uint32_t CMtCall::OnStopSpareCloudRecord_Cmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode) {
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnStopSpareCloudRecord_Cmd] m_emCallState=%s", CallStateName());
  mt::TBOOL32 cloud;
  if (mtDscGetData("emMt_Rt_IsCloudRecord", &cloud) == 0 && cloud.value()) {
    mtcallrec::SetCloudRecordKey(false);
    (void)OnHangupCall(msg, srcId, srcNode);
    return 1;
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnStopSpareCloudRecord_Cmd] tbCloud.value is false, stop cloud record  failed ");
  return 0;
}

uint32_t CMtCall::OnGetSpareCloudRecordState_Req(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnGetSpareCloudRecordState_Req] is_cloud_record=%d",
              m_tCloudRecordState.is_cloud_record() ? 1 : 0);
  AnswerRequest(*msg, ev::Ev_MT_BLL_Conf_SpareCloudRecordState_Rsp, {&m_tCloudRecordState});
  return 1;
}

void CMtCall::EndSpareCloudRecord() {
  mtcallrec::SetCloudRecordKey(false);
  m_tCloudRecordState.set_is_cloud_record(false);
  NotifySubscribers(ev::Ev_MT_BLL_Conf_SpareCloudRecordState_Ntf, {&m_tCloudRecordState});
}

void CMtCall::NotifyUiSpareCloudRecordState() {
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::NotifyUiSpareCloudRecordState] ...");
  SetNow(*m_tCloudRecordState.mutable_cloud_record_time());
  NotifySubscribers(ev::Ev_MT_BLL_Conf_SpareCloudRecordState_Ntf, {&m_tCloudRecordState});
}

// ---------------------------------------------------------------- recording and transfer relays

uint32_t CMtCall::OnEnableRecordFile_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* param = msg->GetBody<mt::TRecordFileParam>(0);
  if (param == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtCall::OnEnableRecordFile_Cmd] no TRecordFileParam body, dropped\n");
    return 1;
  }
  return mtcallrec::RecRelay(*msg, "OnEnableRecordFile_Cmd",
                             param->is_enable() ? ev::Ev_MT_CodecStartLocalRecFile_Cmd
                                                : ev::Ev_MT_CodecStopLocalRecFile_Cmd);
}

uint32_t CMtCall::OnEnableTransferFile_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* param = msg->GetBody<mt::TTransferParam>(0);
  if (param == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtCall::OnEnableTransferFile_Cmd] no TTransferParam body, dropped\n");
    return 1;
  }
  return mtcallrec::RecRelay(*msg, "OnEnableTransferFile_Cmd",
                             param->is_enable() ? ev::Ev_MT_CodecStartTrans_Cmd : ev::Ev_MT_CodecStopTrans_Cmd);
}

uint32_t CMtCall::OnSetRecAndTransDiskLevel_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return mtcallrec::RecRelay(*msg, "OnSetRecAndTransDiskLevel_Cmd", ev::Ev_MT_SetRecAndTransDiskLevel_Cmd);
}

uint32_t CMtCall::OnCodecTransOver_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return mtcallrec::RecRelay(*msg, "OnCodecTransOver_Ntf", ev::Ev_MT_BLL_CodecTransOver_Ntf);
}

uint32_t CMtCall::OnCodecRecFile_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return mtcallrec::RecRelay(*msg, "OnCodecRecFile_Ntf", ev::Ev_MT_BLL_CodecRecFile_Ntf);
}

uint32_t CMtCall::OnCodecTransFile_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return mtcallrec::RecRelay(*msg, "OnCodecTransFile_Ntf", ev::Ev_MT_BLL_CodecTransFile_Ntf);
}

uint32_t CMtCall::OnNewFileCallBack_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return mtcallrec::RecRelay(*msg, "OnNewFileCallBack_Ntf", ev::Ev_MT_BLL_NewFileCallBack_Ntf);
}

uint32_t CMtCall::OnCodecRecTransDiskAlarm_Ntf(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  return mtcallrec::RecRelay(*msg, "OnCodecRecTransDiskAlarm_Ntf", ev::Ev_MT_BLL_CodecRecTransDiskAlarm_Ntf);
}

// ---------------------------------------------------------------- RTC publishing settings

uint32_t CMtCall::OnSetRtcPublishCfgCfg_Cmd(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  const auto* cfg = msg->GetBody<mt::TRtcPublishConfig>(0);
  if (cfg == nullptr) {
    MT_LOG_WARN(kMdlMtConf, "[CMtCall::OnSetRtcPublishCfgCfg_Cmd] no TRtcPublishConfig body, dropped\n");
    return 1;
  }
  MT_LOG_INFO(kMdlMtConf, "[CMtCall::OnSetRtcPublishCfgCfg_Cmd] tRtcPubCfg:%s",
              DescribeRecord(*cfg, {.single_line = true}).c_str());
  if (mtDscSetData("emMt_Cfg_RtcPublishCfg", cfg) != 0) {
    MT_LOG_WARN(kMdlMtConf, "[CMtCall::OnSetRtcPublishCfgCfg_Cmd] emMt_Cfg_RtcPublishCfg could not be written\n");
  }
  NotifySubscribers(ev::Ev_MT_SetRtcPublishCfgCfg_Cmd, {cfg});
  return 1;
}
