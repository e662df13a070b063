#pragma once
// The NMS adapter's instance: the one instance of the application
// "agentadp" (124). It holds the terminal's TCP link to the network-management
// server, registers the device, supervises the session with heartbeats,
// reconnects after a loss and closes the session on the agent's logout; it
// relays the agent's reports to the NMS and the NMS's commands to the agent.
//
// Tasks:
//   - every handler runs on the application's own task, which alone writes
//     frames (SendMsg2Nms) and owns every member below;
//   - CBDataCallBack and ParseJsonData run on the socket layer's receive
//     task; they touch no member and reach the instance only by posting to
//     it (acknowledgements, the upload request, disconnections);
//   - the log upload's HTTP callback runs on the HTTP stack's task and posts
//     its outcome (kAgtAdpEvUploadResult) to the instance.
//
// Split of the sources:
//   agentadp_ins.cpp    framing, session state machine, ParseJsonData, status;
//   agentadp_relay.cpp  the relays of the agent's reports (the table below the
//                       "relays" mark), the held reports and their flush
//                       (SendHeldReports), the log upload and its callback.
// MessageProc handles the session's events and timers itself and hands every
// other event to HandleRelay (agentadp_relay.cpp), which returns true when the
// event is one of its rows (kAgtAdpEvUploadResult included).

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "nms/agt_content.h"
#include "nms/agt_records.h"
#include "nms/agt_report_records.h"
#include "nms/nms_events.h"

// ---- states (the instance's platform state)
inline constexpr uint32_t AGT_ADP_STATE_IDLE = 0;
inline constexpr uint32_t AGT_ADP_STATE_CONNECTED = 1;      // connection open, registration requested
inline constexpr uint32_t AGT_ADP_STATE_DISCONNECTING = 2;  // session given up
inline constexpr uint32_t AGT_ADP_STATE_REGED = 3;          // registered, heartbeat running

// ---- timers
inline constexpr uint16_t AGT_ADP_TIMER_RECONNECT = 29416;
inline constexpr uint16_t AGT_ADP_TIMER_REG = 29417;
inline constexpr uint16_t AGT_ADP_TIMER_HEARTBEAT = 29418;

// ---- internal events of the instance (posted to itself, never on the wire)
// ParseJsonData -> instance: the parsed "EV_GETLOG_REQ"; content: TAgtUploadReq
// (520 bytes). The handler stores it in m_tUploadReq and posts
// EV_GETLOG_REQ (29023, no content) to the agent.
inline constexpr uint16_t kAgtAdpEvUploadReq = 29420;
// HTTP callback -> instance: the outcome of an upload; content:
// TAgtAdpUploadResult. The instance sends the progress notification.
inline constexpr uint16_t kAgtAdpEvUploadResult = 29421;
// Instance dump -> instance: prints ShowStatus on the instance's own task.
inline constexpr uint16_t kAgtAdpEvShowStatus = 29422;
// Instance -> instance: posted behind the close of a logged-out session's
// socket; a disconnection of that socket ahead of it is the old session's.
inline constexpr uint16_t kAgtAdpEvStaleDrained = 29423;

// Content of kAgtAdpEvUploadResult.
struct TAgtAdpUploadResult {
  uint32_t dwContext = 0;  // the upload's event: EV_UPLOAD_LOG_CMD (29027) or EV_UPLOAD_PACKETCAPTURE_CMD (29034)
  uint32_t bSuccess = 0;   // 1: status 200, JSON answer with "errno" 0
};

// Frame limits: 4 length bytes (big-endian, not counting themselves) + text.
inline constexpr uint32_t kAgtAdpMaxSendFrame = 0x6000;  // 24576
inline constexpr uint32_t kAgtAdpMaxRecvFrame = 32768;
// Time-out of writing one whole frame.
inline constexpr uint32_t kAgtAdpSendTimeoutMs = 5000;
// Posts of the adapter: to instance 1 of the agent and of the adapter itself.
inline constexpr uint32_t kAgtAdpAgentIid = MtAppInsId(kMtAgentApp, 1);
inline constexpr uint32_t kAgtAdpSelfIid = MtAppInsId(kMtAgentAdpApp, 1);
// Alarms kept while not registered (the newest; older ones are dropped).
inline constexpr size_t kAgtAdpMaxHeldAlarms = 256;

inline constexpr char kAgtAdpModule[] = "MDL_AGENTADP";

class CAgentAdpIns : public CAbstractIns {
 public:
  CAgentAdpIns();
  ~CAgentAdpIns() override;

  uint32_t InsInit(uint32_t initParam) override;
  void InsExit() override;
  using CAbstractIns::MessageProc;
  uint32_t MessageProc(CMessage* msg) override;
  // Posts kAgtAdpEvShowStatus to itself: the status prints on the instance's task.
  void InstanceDump(uint32_t param) override;
  virtual void ShowStatus();

  // ---- framing
  // Writes one whole frame on m_hNMSNode (the instance's task only). 1 when
  // the whole frame was written; 0 without a socket, for an empty text or a
  // frame over 24576 bytes (nothing sent), or when the write failed (the link
  // is then closed and handled as lost).
  int SendMsg2Nms(const std::string& json);
  int SendMsg2Nms(const char* json, uint32_t len);
  // The socket layer's data callback (receive task): reassembles frames of
  // `sock` and hands each text to ParseJsonData.
  static void CBDataCallBack(uint32_t sock, uint32_t session, uint8_t* data, int32_t len);
  // Parses one received text and posts what it asks for (receive task).
  static void ParseJsonData(const char* json, uint32_t len);
  // Drops the reassembly state (tests, fuzzing).
  static void ResetReassembly();

  // ---- session (agentadp_ins.cpp)
  void ConnectAndRegNMS();
  void OnDeviceRegReq(const uint8_t* content, uint16_t len);
  void OnDeviceRegTimeOutInd();
  void OnDeviceRegAck();
  void OnDeviceRegNack(const uint8_t* content, uint16_t len);
  void OnHeartBeatTimeOutInd();
  void OnHeartBeatAck();
  void OnSetHBParamCmd(const uint8_t* content, uint16_t len);
  void OnDisconnectedInd(const CMessage* msg);
  void OnDeviceLogOutCmd();
  void OnUploadReq(const uint8_t* content, uint16_t len);  // kAgtAdpEvUploadReq
  int SendHeartBeatReq2Nms();

  // ---- relays (agentadp_relay.cpp). Every relay takes the event's content.
  // True when `event` is a relay row (handled, also when it does nothing).
  bool HandleRelay(uint16_t event, const uint8_t* content, uint16_t len);
  // Sends the held reports at the registration, in order: server types,
  // server states, net information, alarms oldest first, version,
  // conference; clears each flag and empties the alarm list.
  void SendHeldReports();

  void OnShouldConSrvCmd(const uint8_t* content, uint16_t len);        // 29010
  void OnConSrvDescCmd(const uint8_t* content, uint16_t len);          // 29011
  void OnConSrcConnCmd(const uint8_t* content, uint16_t len);          // 29012
  void OnAlarmCmd(const uint8_t* content, uint16_t len);               // 29013
  void OnConfInfoCmd(const uint8_t* content, uint16_t len);            // 29014
  void OnCodecStatusCmd(const uint8_t* content, uint16_t len);         // 29015
  void OnPFMInfoCmd(const uint8_t* content, uint16_t len);             // 29016
  void OnVersionCmd(const uint8_t* content, uint16_t len);             // 29017
  void OnExceptionFileCmd(const uint8_t* content, uint16_t len);       // 29018
  void OnBandwidthCmd(const uint8_t* content, uint16_t len);           // 29019
  void OnNetInfoCmd(const uint8_t* content, uint16_t len);             // 29020
  void OnPfmInfoExCmd(const uint8_t* content, uint16_t len);           // 29022
  void OnGetLogACK(const uint8_t* content, uint16_t len);              // 29024, 29036
  void OnGetLogNACK(const uint8_t* content, uint16_t len);             // 29025
  void OnUploadFileCmd(const uint8_t* content, uint16_t len);          // 29027
  void OnPacketCaptureStartACK(const uint8_t* content, uint16_t len);  // 29030
  void OnPacketCaptureStartNACK(const uint8_t* content, uint16_t len); // 29031
  void OnPacketCaptureStopACK(const uint8_t* content, uint16_t len);   // 29032
  void OnPacketCaptureStopNACK(const uint8_t* content, uint16_t len);  // 29033
  void OnVolumeACK(const uint8_t* content, uint16_t len);              // 29038
  void OnBluntInfo(const uint8_t* content, uint16_t len);              // 29039
  void OnAudVidStatusAck(const uint8_t* content, uint16_t len);        // 29041
  void OnStateSecretChange(const uint8_t* content, uint16_t len);      // 29042
  void OnVideoFormatChange(const uint8_t* content, uint16_t len);      // 29043
  void OnNetworkCfgChange(const uint8_t* content, uint16_t len);       // 29044
  void OnSetResOutputCfgNtf(const uint8_t* content, uint16_t len);     // 29046
  void OnSetRegAddrNtf(const uint8_t* content, uint16_t len);          // 29048
  void OnSetNetwordNtf(const uint8_t* content, uint16_t len);          // 29050
  void OnWebrtcStatisCmd(const uint8_t* content, uint16_t len);        // 29051
  void OnAddCamerasNtf(const uint8_t* content, uint16_t len);          // 29053
  void OnUpdateCamerasNtf(const uint8_t* content, uint16_t len);       // 29054
  void OnDeleteCamerasNtf(const uint8_t* content, uint16_t len);       // 29055
  void OnUpdateMicrophonesNtf(const uint8_t* content, uint16_t len);   // 29057
  void OnDeleteMicrophonesNtf(const uint8_t* content, uint16_t len);   // 29058
  void OnSendCollectData(const uint8_t* content, uint16_t len);        // 29060
  void OnReportOperateInfo(const uint8_t* content, uint16_t len);      // 29061
  void OnUploadResult(const uint8_t* content, uint16_t len);           // kAgtAdpEvUploadResult
  void OnLogUploadProgressNtf();
  void OnPacletCaptureUploadProgressNtf();

  // ---- members (session). Their starting values are ResetMembers's (run by
  // the constructor and at each start of the application).
  uint16_t m_wHeartbeatTime;
  uint8_t m_byHeartbeatNum;
  uint8_t m_byHbTimeOutNum;
  uint32_t m_bWaitHeartBeatAck;
  uint32_t m_dwServerIp;
  uint16_t m_wServerPort;
  TAgtNmsAddr m_tNmsAddr;
  uint32_t m_hNMSNode;
  uint32_t m_dwConnectTimeout;
  uint32_t m_bUserDisconnect;
  uint32_t m_dwRegTimeout;
  TAgtDevRegInfo m_tDevRegInfo;

  // ---- members (held reports, uploads)
  uint32_t m_bNetInfoDropped;
  TAgtNetInfo m_tNetInfo;
  uint32_t m_bVerInfoDropped;
  uint32_t m_dwVersion;
  uint32_t m_bAlarmDropped;
  std::vector<TAlarmInfo> m_vecTAlarmInfo;  // at most kAgtAdpMaxHeldAlarms, oldest first
  uint32_t m_bShouldConSrvDropped;
  TAgtSrvTypeList m_tSrvTypeList;
  uint32_t m_bConSrvConnDropped;
  TAgtSrvStateList m_tSrvStateList;
  uint32_t m_bConfInfoDropped;
  TAgtConfInfo m_tConfInfo;
  char m_achLogFileName[65];
  char m_achLogFilePath[129];
  char m_achCapFileName[65];
  // The upload request of the last "EV_GETLOG_REQ" (stored on this task).
  TAgtUploadReq m_tUploadReq;
  // The packet-capture upload request (no NMS message fills it).
  TAgtNetCapReq m_tNetCapReq;

  // ---- members (link)
  // Socket of a logged-out session, shut for writing and waiting for the
  // NMS's close; disconnected at that close, before the next connect or at
  // exit, whichever comes first. 0: none.
  uint32_t m_hLogoutNode;
  // That socket, closed here before a connect, until kAgtAdpEvStaleDrained
  // arrives (a close of it reported meanwhile belongs to the old session).
  uint32_t m_hStaleNode;
  // The last write failed: the link is closed and its loss is on the way.
  uint32_t m_bLinkBroken;

  // Posts to instance 1 of the agent / of the adapter (no source instance,
  // node 0, time-out 2000 ms). 0 posted, else the platform's code.
  static int PostToAgent(uint16_t event, const void* content = nullptr, uint16_t len = 0);
  static int PostToSelf(uint16_t event, const void* content = nullptr, uint16_t len = 0);

 private:
  // Closes the link after a failed write and runs the lost-link path.
  void OnSendFailed();
  // Stops the reconnect, registration and heartbeat timers.
  void StopTimers();
  // Every member to its starting value: in the constructor, and again at each
  // start (a re-created application reuses its instance object).
  void ResetMembers();
};

using CAgentAdpApp = zTemplate<CAgentAdpIns, 1>;
extern CAgentAdpApp g_cAgentAdpApp;
