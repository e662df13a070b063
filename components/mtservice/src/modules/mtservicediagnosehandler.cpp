// Module 6: the diagnose module, its map and the information requests.

#include "modules/mtservicediagnosehandler.h"

#include <string>

#include "mtblock/mtblock.h"
#include "mtcommon/mthelpers.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtservicelog.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structmp.pb.h"

namespace {

// What the server information takes of one address record.
struct TDiagInfoSrvFields {
  std::string domain;
  uint32_t ip = 0;
  std::string ipv6;
  bool enabled = false;  // is_enable where the record has it
};

template <class T>
TDiagInfoSrvFields DiagInfoSrvFieldsOf(const T& r) {
  TDiagInfoSrvFields f;
  if constexpr (requires { r.Domain(); }) {
    f.domain = r.Domain();
  } else {
    f.domain = r.domain();
  }
  if constexpr (requires { r.aps_login_ip(); }) {
    f.ip = r.aps_login_ip();
  } else if constexpr (requires { r.Ip(); }) {
    f.ip = r.Ip();
  } else {
    f.ip = r.ip();
  }
  f.ipv6 = r.ipv6();
  if constexpr (requires { r.is_enable(); }) f.enabled = r.is_enable();
  return f;
}

// Reads the key as T into the fields; false (fields of a cleared record)
// when it cannot be read.
template <class T>
bool DiagInfoSrvRead(const char* key, TDiagInfoSrvFields* fields) {
  T record;
  const bool ok = mtDscGetData(key, &record) == 0;  // unreadable: the record stays empty
  *fields = DiagInfoSrvFieldsOf(record);
  return ok;
}

// Where an entry's `used` comes from.
enum class EDiagInfoSrvUsed { kAlways, kEnabled, kBoolKey, kSysTime };

// One getter of the server information, in answer order.
struct TDiagInfoSrvRow {
  const char* getter;  // the getter's name, as its ERROR lines carry it
  const char* key;
  const char* name;
  uint32_t type;       // EmServerType; kDiagInfoSrvCsuType: chosen by the H.323 flag
  bool (*read)(const char* key, TDiagInfoSrvFields* fields);
  bool withDomain;
  bool withIpv6;
  EDiagInfoSrvUsed used;
  const char* usedKey;  // kBoolKey / kSysTime: the key read for `used`
};

constexpr uint32_t kDiagInfoSrvCsuType = 0xFFFFFFFFu;

// clang-format off
constexpr TDiagInfoSrvRow kDiagInfoSrvRows[] = {
    {"GetXAPAddr", "emMt_Rt_CurAPS", "XAP", mt::emAPS, &DiagInfoSrvRead<mt::TMtAPSSvrAddr>, true, true, EDiagInfoSrvUsed::kBoolKey, "emMt_Cfg_LoginPlatformSrv"},
    {"GetXNUAddr", "emMt_Rt_XNU", "XNU", mt::emXNU, &DiagInfoSrvRead<mt::TMtXMPPInfo>, true, true, EDiagInfoSrvUsed::kAlways, nullptr},
    {"GetCSUAddr", "emMt_Cfg_CSU", "CSU", kDiagInfoSrvCsuType, &DiagInfoSrvRead<mt::TMtCSUAddr>, true, true, EDiagInfoSrvUsed::kEnabled, nullptr},
    {"GetSUSAddr", "emMt_Cfg_SUS", "SUS", mt::emSUS, &DiagInfoSrvRead<mt::TMtSUSAddr>, true, true, EDiagInfoSrvUsed::kAlways, nullptr},
    {"GetNMSAddr", "emMt_Cfg_NMS", "NMS", mt::emNMS, &DiagInfoSrvRead<mt::TMtNMSAddr>, false, true, EDiagInfoSrvUsed::kAlways, nullptr},
    {"GetNTSAddr", "emMt_Cfg_NTS", "NTS", mt::emNTS, &DiagInfoSrvRead<mt::TMtNTSAddr>, true, false, EDiagInfoSrvUsed::kBoolKey, "emMt_Cfg_BandWidthTest"},
    {"GetNTPAddr", "emMt_Cfg_NTP", "NTP", mt::emNTP, &DiagInfoSrvRead<mt::TMtNTPAddr>, true, false, EDiagInfoSrvUsed::kSysTime, "emHD_Cfg_SysTime"},
    {"GetVODAddr", "emMt_Cfg_VOD", "VOD", mt::emVOD, &DiagInfoSrvRead<mt::TMtVODSvrCfg>, true, true, EDiagInfoSrvUsed::kEnabled, nullptr},
    {"GetPlatformApiAddr", "emMt_Rt_PlatformApi", "PlatformApi", mt::emNiPlatform, &DiagInfoSrvRead<mt::TMtPlatformApiAddr>, true, true, EDiagInfoSrvUsed::kAlways, nullptr},
    {"GetSipAddr", "emMt_Cfg_SipSvr", "Sip", mt::emSIP, &DiagInfoSrvRead<mt::TMtSipSvrAddr>, true, true, EDiagInfoSrvUsed::kEnabled, nullptr},
    {"GetKISAddr", "emMt_Rt_KIS", "KIS", mt::emKIS, &DiagInfoSrvRead<mt::TMtKISAddr>, true, true, EDiagInfoSrvUsed::kAlways, nullptr},
};
// clang-format on

// `used` of the row's entry (the fields read from its record).
bool DiagInfoSrvUsed(const TDiagInfoSrvRow& row, const TDiagInfoSrvFields& fields) {
  switch (row.used) {
    case EDiagInfoSrvUsed::kAlways:
      return true;
    case EDiagInfoSrvUsed::kEnabled:
      return fields.enabled;
    case EDiagInfoSrvUsed::kBoolKey: {
      mt::TBOOL32 flag;
      if (!CMtServiceDiagnoseHandler::ReadFlagKey(row.usedKey, &flag)) {
        MT_LOG_ERROR(kMdlDiagnose, "[CMtServiceDiagnoseHandler::%s]Get %s failed!", row.getter, row.usedKey);
      }
      return flag.value();
    }
    case EDiagInfoSrvUsed::kSysTime: {
      mt::TMTCfgSystemTime time;
      if (mtDscGetData(row.usedKey, &time) != 0) {
        MT_LOG_ERROR(kMdlDiagnose, "[CMtServiceDiagnoseHandler::%s]Get %s failed!", row.getter, row.usedKey);
        return false;
      }
      return time.bsyncserver();
    }
  }
  return false;
}

// One getter: the entry of the row, with the login state of its type.
void DiagInfoAddSrv(const mt::TMtSvrStateTable& table, mt::TMTSrvInfoList& list, const TDiagInfoSrvRow& row,
                    uint32_t type) {
  const uint32_t state = CMtServiceDiagnoseHandler::GetSvrState(table, type);
  TDiagInfoSrvFields fields;
  if (!row.read(row.key, &fields)) {
    MT_LOG_ERROR(kMdlDiagnose, "[CMtServiceDiagnoseHandler::%s]Get %d Addr failed!", row.getter,
                 static_cast<int>(type));
  }
  const bool used = DiagInfoSrvUsed(row, fields);
  mt::TMTSrvInfo* info = list.add_list();
  info->set_name(row.name);
  info->set_srvtype(static_cast<mt::EmServerType>(type));
  if (row.withDomain) info->set_domain(fields.domain);
  info->set_ip(fields.ip);
  info->set_state(static_cast<mt::EmServerState>(state));
  info->set_used(used);
  if (row.withIpv6) info->set_ipv6(fields.ipv6);
}

}  // namespace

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
  // The map without the ping answer, which comes back by the request's route.
  static constexpr const char* kDiagSubscription[] = {
      ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Req, ev::Ev_MT_BLL_DiagnoseGetTerInfo_Req,
      ev::Ev_MT_BLL_DiagnoseGetPortInfo_Req,  ev::Ev_MT_BLL_DiagnoseGetSrvInfoInfo_Req,
      ev::Ev_MT_BLL_CodecGetStatistic_Req,    ev::Ev_MT_BLL_LocalLoop_Cmd,
      ev::Ev_MT_BLL_CodecRibbonTest_Cmd,      ev::Ev_MT_BLL_GetLocalLoopState_Req,
      ev::Ev_MT_BLL_Diagnose_ServerTest_Cmd,  ev::Ev_MT_BLL_DiagnoseGetIsDbgCfgExist_Req,
  };
  (void)SubscribeNames(*this, kDiagSubscription);  // a failed post is logged there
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

uint32_t CMtServiceDiagnoseHandler::OnGetMTRunTimeReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 1;
  mt::TU32 runTime;
  runTime.set_value(0);
  AnswerRequest(*msg, ev::Ev_MT_BLL_DiagnoseGetMTRunTime_Rsp, {&runTime});
  return 1;
}

uint32_t CMtServiceDiagnoseHandler::OnGetTerInfoReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 1;
  mt::TTerminalInfo info;
  (void)mtDscGetData("emMt_Rt_TerlInfo", &info);  // unreadable: the empty record
  AnswerRequest(*msg, ev::Ev_MT_BLL_DiagnoseGetTerInfo_Rsp, {&info});
  return 1;
}

uint32_t CMtServiceDiagnoseHandler::GetCodecStatisReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 0;
  mt::TCodecStatistic statistic;
  if (mtDscGetData("emMt_Rt_CodecStatistic", &statistic) != 0) {
    MT_LOG_ERROR(kMdlDiagnose, "[CMtServiceDiagnoseHandler::GetCodecStatisReq]Get codec info failed!");
    return 0;
  }
  AnswerRequest(*msg, ev::Ev_MT_BLL_CodecGetStatistic_Rsp, {&statistic});
  return 1;
}

uint32_t CMtServiceDiagnoseHandler::GetMTSrvInfoReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 1;
  mt::TMtSvrStateTable table;
  if (mtDscGetData("emMt_Rt_SvrLoginStatus", &table) != 0) {
    MT_LOG_ERROR(kMdlDiagnose, "[CMtServiceDiagnoseHandler::GetMTSrvInfoReq]Get Srv State failed!");
    return 1;
  }
  mt::TBOOL32 h323Stand;
  (void)ReadFlagKey("emMt_Rt_IsH323StackStand", &h323Stand);  // unreadable: not the standard stack
  const uint32_t csuType = h323Stand.value() ? mt::emStdH323 : mt::emNonH323;
  mt::TMTSrvInfoList list;
  for (const TDiagInfoSrvRow& row : kDiagInfoSrvRows) {
    DiagInfoAddSrv(table, list, row, row.type == kDiagInfoSrvCsuType ? csuType : row.type);
  }
  AnswerRequest(*msg, ev::Ev_MT_BLL_DiagnoseGetSrvInfoInfo_Rsp, {&list});
  return 1;
}

uint32_t CMtServiceDiagnoseHandler::GetSvrState(const mt::TMtSvrStateTable& table, uint32_t type) {
  for (const mt::TMtSvrState& item : table.state_items()) {
    if (static_cast<uint32_t>(item.svr_type()) == type) return static_cast<uint32_t>(item.svr_state());
  }
  return mt::emIdle;
}

bool CMtServiceDiagnoseHandler::ReadFlagKey(const char* key, mt::TBOOL32* flag) {
  if (mtDscGetData(key, flag) == 0) return true;
  flag->Clear();
  return false;
}

uint32_t CMtServiceDiagnoseHandler::OnGetLocalLoopStateReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 1;
  mt::TBOOL32 loop;
  (void)ReadFlagKey("emHD_Rt_LocalLoop", &loop);  // unreadable: no loop
  AnswerRequest(*msg, ev::Ev_MT_BLL_GetLocalLoopState_Rsp, {&loop});
  MT_LOG_INFO(kMdlDiagnose, "[CMtServiceDiagnoseHandler::OnGetLocalLoopStateReq]bLoop=%d,", loop.value() ? 1 : 0);
  return 1;
}

uint32_t CMtServiceDiagnoseHandler::OnCodecRibbonTestCmd(CMtMsg* /*msg*/, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  mt::TMtCallLinkSate link;
  (void)mtDscGetData("emMt_Rt_CallInfo", &link);  // unreadable: no call
  mt::TBOOL32 idle;
  idle.set_value(link.call_state() == 0);
  NotifySubscribers(ev::Ev_MT_CodecRibbonTest_Cmd, {&idle});
  return 1;
}

uint32_t CMtServiceDiagnoseHandler::OnGetIsDbgCfgExistReq(CMtMsg* msg, uint32_t /*srcId*/, uint32_t /*srcNode*/) {
  if (msg == nullptr) return 0;
  constexpr uint32_t kDiagInfoDebugCfgFile = 2;  // the debug configuration file
  char path[512] = {};
  const bool known = MtGetSysFilePath(kDiagInfoDebugCfgFile, path, sizeof path, 0) == 1;
  mt::TBOOL32 exists;
  exists.set_value(known && mtIsFileExist(path) == 1);
  return PostAnswer(*msg, ev::Ev_MT_BLL_DiagnoseGetIsDbgCfgExist_Rsp, {&exists});
}
