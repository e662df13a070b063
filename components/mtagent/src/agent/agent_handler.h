#pragma once
// CMtAgentMsgHandler: the one handler of the agent application (108,
// instance 1). It turns the stack's requests and reports into the adapter's
// raw events (fixed records, nms/agt_records.h and nms/agt_report_records.h)
// and the adapter's results and NMS commands into bus messages; conference
// matters go to the guard.
//
// Its sources: agent_handler.cpp (frame, session, dump), agent_reports.cpp,
// agent_commands.cpp, agent_perf.cpp. The route tables open
// agent_handler.cpp, one row per name, in the order they are registered.

#include <cstdint>
#include <string>

#include "agent/agent_app.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "nms/agt_records.h"
#include "nms/agt_report_records.h"
#include "nms/nms_events.h"
#include "structagent.pb.h"

// ---- timers of the agent
inline constexpr uint32_t AGT_TIMER_KEEPALIVE = 29412;   // 5000 ms
inline constexpr uint32_t AGT_TIMER_LOGIN_WAIT = 29527;  // 10000 ms
inline constexpr uint32_t AGT_TIMER_OPS_COLLECT = 29528; // interval x 1000 ms
inline constexpr uint32_t AGT_TIMER_CONF_INFO = 29529;   // 6000 ms
inline constexpr uint32_t kAgtKeepAliveMs = 5000;
inline constexpr uint32_t kAgtLoginWaitMs = 10000;
inline constexpr uint32_t kAgtConfInfoMs = 6000;

// m_wRspFlag: the device lists that arrived during a login.
inline constexpr uint16_t kAgtRspCamera = 0x01;
inline constexpr uint16_t kAgtRspMicrophone = 0x10;

// g_wPfmReadyMask: the parts of a performance report that arrived.
inline constexpr uint16_t kAgtPfmDevice = 1;
inline constexpr uint16_t kAgtPfmRunTime = 2;
inline constexpr uint16_t kAgtPfmCodec = 4;
inline constexpr uint16_t kAgtPfmAll = 7;
extern uint16_t g_wPfmReadyMask;

// One collected buffer is forwarded as at most this many bytes.
inline constexpr uint32_t kAgtCollectBufMax = 20480;

class CMtAgentMsgHandler : public CAbstractMsgHandler {
 public:
  // The singleton: Init creates it on the instance once (a null instance is
  // logged and creation goes on), registers the maps and reports the start;
  // GetInstance returns it (null before Init); Release deletes it.
  static CMtAgentMsgHandler* Init(CInstance* pcZurIns);
  static CMtAgentMsgHandler* GetInstance();
  static void Release();

  ~CMtAgentMsgHandler() override;

  void BuildMsgMap();
  // Ev_MT_SrvStartResult_Ntf {true, {"agent", 108, 10000}, version}, then
  // the keep-alive timer.
  void ReportSrvStart();
  // Stops the keep-alive and posts Ev_MT_SrvEndtResult_Ntf {false, 108}.
  void ReportSrvEnd();
  // The agentshow dump: clears m_bStartNetCap, then prints the server
  // types, the server table and the usage figures.
  void Dump();
  // The dump request of the shell (EV_MTINS_DUMP, id kAgentDumpParam), run
  // on the agent's task through the dump table: Dump.
  void OnDumpReq(const TMtDumpReq& req);

  // ---- value names (static, no handler state; agt_names.cpp)
  // Tag of a video input port: fixed for the built-in cameras, else the
  // configured tag (emHD_Cfg_VideoSrcTag), else "NULL" (logged). The buffer
  // rules of agt_names.h.
  static int GetVideoPortTagName(uint32_t port, char* buf, uint32_t len);
  // EmVideoOutPutMode of an output-mode name (exact match); an unknown name
  // leaves `mode` (logged). 0 for a null name, else 1.
  static int ConvertNameToResolution(const char* pszName, uint32_t& mode);
  static int GetResolutionName(uint32_t mode, char* buf, uint32_t len);
  static int GetVideoFormtName(uint32_t format, char* buf, uint32_t len);  // EmVidFormat 0..6
  // The registration record's identity part (agt_fillers.cpp).
  static void SetAgentLoginMtInfo(TAgtNmsAddr& addr, TAgtDevRegInfo& reg, const mt::TNMSLogInCfg& cfg);

  // ---- posts
  // To the bus (AgentPostToDispatch); results ignored.
  void PostToBus(const CMtMsg& msg);
  // An answer: rsp takes req's route list and session id.
  void ReplyToBus(const CMtMsg& req, CMtMsg& rsp);
  // The answer `name` to req with one TU32 body of value.
  void ReplyU32(const CMtMsg& req, const char* name, uint32_t value);
  // A bus message without body / with one body.
  void PostNamed(const char* name);
  void PostNamed(const char* name, const google::protobuf::Message& body);
  // To the guard (0x6D0001, node 0): 1 posted, 0 not (logged).
  int PostToGuard(const CMtMsg* pcMsg);
  // A raw event to the adapter (0x7C0001, node 0): the platform's result.
  int PostToAgentAdp(uint16_t event, const void* content = nullptr, uint16_t len = 0);
  template <class TRec>
  int PostRecordToAgentAdp(uint16_t event, const TRec& rec) {
    static_assert(sizeof(TRec) <= UINT16_MAX, "a raw event's content is at most 65535 bytes");
    return PostToAgentAdp(event, &rec, static_cast<uint16_t>(sizeof rec));
  }

  // ---- session (agent_handler.cpp)
  uint32_t OnLogInCmd(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnLogOutCmd(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnAgentLogin(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);  // null: the time-out
  uint32_t OnIgnoredRsp(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  int OnAgentLoginTime(CMessage* pcMsg);
  int OnKeepLiveTime(CMessage* pcMsg);
  int OnLogResultInd(CMessage* pcMsg);
  int OnLogOutResultInd(CMessage* pcMsg);

  // ---- reports (agent_reports.cpp)
  uint32_t OnReportShouldConSrvsCmd(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnReportConSrvsCmd(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGKRegistResult(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnReportAlarmCmd(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnReportIsRecommandCmd(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnReportExceptionLogCmd(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnConfStatusCmd(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnBandwidthCmd(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnNetInfoCmd(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnMtPfmInfoNtf(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnBluntInfoNtf(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetAudVidStatusRsp(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnNetworkCfgUpdNtf(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnStateSecretUpdNtf(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnWebRtcStatisNtf(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnReportOperateInfoNtf(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnReportConfInfoCmd(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUpdateMicrophonesNtf(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnUpdateCamerasNtf(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  int OnGetVolumeReq(CMessage* pcMsg);
  int OnGetAudVidStatusReq(CMessage* pcMsg);
  int OnReportConfInfoTimer(CMessage* pcMsg);
  // EV_ALARM_MSG with a TAlarmInfo {code, status, now}.
  void ReportAlarm(uint32_t dwCodeId, uint32_t bStatus);
  bool IsShouldConSrvType(uint32_t svrType) const;
  bool IsSrvTypeOfCallProtocol(uint32_t svrType) const;

  // ---- NMS commands and uploads (agent_commands.cpp)
  uint32_t OnExportAllLogFileRsp(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnExportNetCaptureRsp(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnStartUploadLogReq(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnNetCaptureStateNtf(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnSetPackLogInfoCmd(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnPackFileStateReq(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  int OnGetLogReq(CMessage* pcMsg);
  int OnPacketCaptureStartReq(CMessage* pcMsg);
  int OnPacketCaptureStopReq(CMessage* pcMsg);
  // Sets the mode, then answers EV_CONFIG_1ST_VIDEO_FORMAT_NTF (result 1
  // when the text named a known mode).
  int OnSetResOutputCfgCmd(CMessage* pcMsg);
  // Rewrites the address-server list only with MTSTACK_NMS_MAY_SET_APS=1;
  // answers EV_CONFIG_REG_ADDR_NTF with a TAgtCfgResult (1 stored, 0 not).
  int OnSetRegAddrCmd(CMessage* pcMsg);
  int OnSetNetworkCmd(CMessage* pcMsg);

  // ---- performance and media collection (agent_perf.cpp)
  uint32_t OnReportDevicePerformanceReq(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnDeviceWarnNtf(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnGetOpsCollectDataNtf(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  uint32_t OnConfCallLinkStateNtf(CMtMsg* pcMsg, uint32_t srcId, uint32_t srcNode);
  int OnPfmInfoReq(CMessage* pcMsg);
  int OnSetMediaCollectConfigCmd(CMessage* pcMsg);
  int OnGetOpsCollectDataTimer(CMessage* pcMsg);

  // ---- members (starting values: zero or empty unless said)
  mt::TServerInfos m_cSvrInfos;
  mt::TServerTypes m_tShouldConSrvTypes;
  // Also the 12-byte usage form of EV_PFMINFO_MSG.
  struct TPfmUsage {
    uint32_t cpu = 0;
    uint32_t disk = 0;
    uint32_t memory = 0;
  } m_tPfmUsage;
  static_assert(sizeof(TPfmUsage) == 12);
  TAgtPfmInfo m_tPerfInfo{};
  TAgtVideoFormatCfg m_tVideoFormatCfg{};
  uint32_t m_bStartNetCap = 0;
  // The log package the service last named for the NMS's current log
  // request (zero before one is named): EV_GETLOG_ACK carries it, so that
  // the adapter keeps the package it uploads.
  TAgtLogFileInfo m_tLogFileInfo{};
  mt::TNMSLogInCfg m_tNmsLoginCfg;
  uint16_t m_wRspFlag = 0;
  // A login is in force, from Ev_MT_AgentLogIn_Cmd to Ev_MT_AgentLogOut_Cmd:
  // only then do the device lists lead to a registration request.
  bool m_bLogInActive = false;
  uint32_t m_dwCollectDataTimer = 0;
  mt::TMTMediaCollectConfig m_tMediaCollectCfg;
  uint32_t m_bMediaCollectEnable = 0;
  uint32_t m_emCallState = 0;
  mt::TMTAgentMicrophoneList m_tMicList;
  mt::TMTAgentCameraInfolist m_tCameraList;
  uint32_t m_OldPASStatus = 1;

 private:
  explicit CMtAgentMsgHandler(CInstance* pcZurIns);

  static const TMtMsgRoute<CMtAgentMsgHandler> kRoutes[];
  static const TMtTimerRoute<CMtAgentMsgHandler> kTimers[];
  static const TMtDumpRoute<CMtAgentMsgHandler> kDumps[];
  static CMtAgentMsgHandler* s_pcInstance;
};
