// Conference control: the object, its reset and the operations call control
// uses.

#include "conf/mtconfctrl.h"

#include "conf/mtcall.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"

CMtConfCtrl* CMtConfCtrl::s_pInstance = nullptr;

CMtConfCtrl* CMtConfCtrl::GetInstance(CAbstractIns* ins, CMtCall* call) {
  if (s_pInstance == nullptr) s_pInstance = new CMtConfCtrl(ins, call);
  return s_pInstance;
}

void CMtConfCtrl::DestroyInstance() {
  delete s_pInstance;
  s_pInstance = nullptr;
}

CMtConfCtrl::CMtConfCtrl(CAbstractIns* ins, CMtCall* call) : CMtServiceAbstractHandler(ins), m_pcMtCall(call) {
  InitConfParam();
}

CMtConfCtrl::~CMtConfCtrl() {
  ExitRoutes();
  m_pcMtCall = nullptr;
}

uint32_t CMtConfCtrl::Create() {
  BuildMsgMap();
  return 1;
}

void CMtConfCtrl::BuildMsgMap() {
  // The conference messages come with the conference work; an empty map
  // subscribes nothing.
  if (!GetMsgNames().empty() && SubscribeMsgMap(*this) != 1) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtConfCtrl::BuildMsgMap] subscribe failed\n");
  }
}

void CMtConfCtrl::InitConfParam() {
  m_tConfInfo.Clear();
  m_bIsChairman = 0;
}

void CMtConfCtrl::Reset() {
  MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::Reset]");
  InitConfParam();
}

void CMtConfCtrl::SetConfInfo(const mt::TMtConfInfo& info) {
  m_tConfInfo.CopyFrom(info);
  if (mtDscSetData("emMt_Rt_TConfinfo", &m_tConfInfo) != 0) {
    MT_LOG_ERROR(kMdlMtConf, "[CMtConfCtrl::SetConfInfo] write emMt_Rt_TConfinfo failed\n");
  }
  CMtMsg ntf;
  ntf.SetMsgId(ev::Ev_MT_BLL_Conf_ConfInfo_Ntf);
  ntf.AddBody(m_tConfInfo);
  (void)PostTo(ntf, emRouteNotify);  // a failed post is logged by PostTo
}

void CMtConfCtrl::OnSendStatusToPeer() { MT_LOG_INFO(kMdlMtConf, "[CMtConfCtrl::OnSendStatusToPeer]"); }

void CMtConfCtrl::PrintConfInfo() {
  mtPrintf("confinfo: %s, chairman=%u\n", DescribeRecord(m_tConfInfo, {.single_line = true}).c_str(), m_bIsChairman);
}
