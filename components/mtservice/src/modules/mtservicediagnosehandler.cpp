// Module 6: the diagnose module, its map and the information requests.

#include "modules/mtservicediagnosehandler.h"

#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"

uint32_t g_bServiceDiagnoseDebug = 0;
uint16_t g_wDiagUdpBasePort = 0;

void SetServiceDiagnoseDebug(uint32_t bDebug) {
  g_bServiceDiagnoseDebug = bDebug;
  mtPrintf("[mtservicediagnosedebug] g_bServiceDiagnoseDebug(%s)\n", bDebug != 0 ? "TRUE" : "FALSE");
}

CMtServiceDiagnoseHandler::CMtServiceDiagnoseHandler(CAbstractIns* ins) : CMtServiceModule(ins) {
  mt::TMTPortCfg port;
  if (mtDscGetData("emMt_Cfg_Port", &port) == 0) g_wDiagUdpBasePort = static_cast<uint16_t>(port.udp_base_port());
}

void CMtServiceDiagnoseHandler::Init() {
  BuildMsgMap();
  mt::TSubsMsgID ids;
  for (const char* name :
       {ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Req, ev::Ev_MT_BLL_DiagnoseGetTerInfo_Req,
        ev::Ev_MT_BLL_DiagnoseGetPortInfo_Req, ev::Ev_MT_BLL_DiagnoseGetSrvInfoInfo_Req,
        ev::Ev_MT_BLL_CodecGetStatistic_Req, ev::Ev_MT_BLL_LocalLoop_Cmd, ev::Ev_MT_BLL_CodecRibbonTest_Cmd,
        ev::Ev_MT_BLL_GetLocalLoopState_Req, ev::Ev_MT_BLL_Diagnose_ServerTest_Cmd,
        ev::Ev_MT_BLL_DiagnoseGetIsDbgCfgExist_Req}) {
    ids.add_msgid(name);
  }
  (void)SubscribeMsg(ids);  // a failed post is logged there
  (void)mtLogRegModule(kMdlDiagnose, "mtservice", 0);
}

void CMtServiceDiagnoseHandler::BuildMsgMap() {
  using H = CMtServiceDiagnoseHandler;
  static constexpr TMtMsgRoute<H> kDiagRoutes[] = {
      {ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Req, &H::OnGetMTRunTimeReq},
      {ev::Ev_MT_BLL_DiagnoseGetTerInfo_Req, &H::OnGetTerInfoReq},
      {ev::Ev_MT_BLL_CodecGetStatistic_Req, &H::GetCodecStatisReq},
      {ev::Ev_MT_BLL_DiagnoseGetPortInfo_Req, &H::OnGetPortInfoReq},
      {ev::Ev_MT_BLL_DiagnoseGetSrvInfoInfo_Req, &H::GetMTSrvInfoReq},
      {ev::Ev_MT_BLL_LocalLoop_Cmd, &H::LoopBackTestCmd},
      {ev::Ev_MT_BLL_GetLocalLoopState_Req, &H::OnGetLocalLoopStateReq},
      {ev::Ev_MT_BLL_CodecRibbonTest_Cmd, &H::OnCodecRibbonTestCmd},
      {ev::Ev_MT_BLL_Diagnose_ServerTest_Cmd, &H::OnDiagnoseServerTestCmd},
      {ev::Ev_MT_BLL_NET_PingTestResult_Rsp, &H::OnNetPingTestRsp},
      {ev::Ev_MT_BLL_DiagnoseGetIsDbgCfgExist_Req, &H::OnGetIsDbgCfgExistReq},
  };
  static constexpr TMtTimerRoute<H> kDiagTimers[] = {
      {kDiagStepTimer, &H::OnDiagStepTimeout},
  };
  (void)RegRoutes(kDiagRoutes, kDiagTimers);
}

uint32_t CMtServiceDiagnoseHandler::OnGetMTRunTimeReq(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtServiceDiagnoseHandler::OnGetTerInfoReq(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtServiceDiagnoseHandler::GetCodecStatisReq(CMtMsg*, uint32_t, uint32_t) { return 0; }
uint32_t CMtServiceDiagnoseHandler::GetMTSrvInfoReq(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtServiceDiagnoseHandler::OnGetLocalLoopStateReq(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtServiceDiagnoseHandler::OnCodecRibbonTestCmd(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtServiceDiagnoseHandler::OnGetIsDbgCfgExistReq(CMtMsg*, uint32_t, uint32_t) { return 1; }
uint32_t CMtServiceDiagnoseHandler::GetSvrState(const mt::TMtSvrStateTable&, uint32_t) { return 0; }
