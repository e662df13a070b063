#pragma once
// Module 7: the agent module. It stands between the network-management
// agent (the NMS agent) and the rest of the terminal:
//  - the bus side: the agent's log-packing, log-upload, device-performance,
//    pack-file and packet-capture messages between the desktop side and the
//    agent (rows in mtserviceagentmap.cpp), the agent's two codec-statistics
//    requests answered from the data store, the media side's WebRTC
//    statistics completed with the conference's and the terminal's numbers,
//    and the exception time handed to the configuration module;
//  - the reports other modules ask for (NMS login and logout, servers,
//    conference state, network, bandwidth, version).

#include <cstdint>
#include <span>
#include <string>

#include "modules/mtservicebridge.h"
#include "structagent.pb.h"

namespace mt {
class TAgentConfStatus;
class TCodecStatistic;
class TMtCallLinkSate;
class TMtNMSAddr;
class TMTNetStatus;
class TNetUsedInfo;
class TServerInfos;
}  // namespace mt

// The operations other modules call; each posts a new message for the agent
// (mode 2, not to the protocol side) and logs its INFO entry line
// "[CMtServiceAgentHandler::<operation>]...\n" (OnReportConSrvsCmd at
// DEBUG, ReportSrvsAfterLogIn only when there is no connected server).
// IPv4 addresses go out as dotted texts of the stored network-order value.
class CMtServiceAgentHandler : public CMtServiceBridgeModule<CMtServiceAgentHandler> {
 public:
  static constexpr char kClassName[] = "CMtServiceAgentHandler";
  static constexpr char kSourceFile[] = "mtserviceagenthandler.cpp";
  // The capture's failure code when the desktop side refuses it (the agent
  // passes it on to the network-management server).
  static constexpr uint32_t kNetCaptureRefused = 7;

  // The 20 mapped names in registration order (19 handler names: both
  // codec-statistics requests share one), and the 17 subscribed names in
  // their order (the agent's three answers are mapped, not subscribed: they
  // come back by the request's route).
  static std::span<const TBridgeRow> Rows();
  static std::span<const char* const> Subscription();

  // Init (the frame's): BuildMsgMap binds the rows, then the list is
  // subscribed. Every post goes through PostMsgToDispatch, not to the
  // protocol side. Every handler returns 1 for its names, also when it
  // posts nothing (a missing or mistyped body).

  // ---- bus handlers that do more than forward
  // Forwards (mode 2), then keeps body 0 (TServerTypes) in m_tShouldConSrvs.
  uint32_t OnShouldConSrvsCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Answers either request with a TAgentCodecStatistic built from the stored
  // statistics (emMt_Rt_CodecStatistic) and call (emMt_Rt_CallInfo):
  // Ev_MT_Agent_CodecStatistic_Rsp for Ev_MT_Agent_CodecStatistic_Req,
  // Ev_MT_Agent_PfmCodecStatistic_Rsp otherwise; reply mode.
  uint32_t OnAgentGetCodecStatisticReq(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Hands the message to the configuration module (module 0), which stores
  // the new exception time and announces it; nothing without that module.
  uint32_t OnAgentReportExceptionTimeNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Forwards (mode 2), then Ev_MT_BLL_Agent_SetPackLogInfo_Ntf (TU32 0).
  uint32_t OnAgentSetPackLogInfoCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Both capture-device changes (the rows OnAgentAudCapDevChangeNtf and
  // OnAgentVidCapDevChangeNtf, their entry lines): a new message of the
  // row's outgoing name (Ev_MT_Agent_UpgradeAudCapDevList_Cmd / ..Vid..)
  // without bodies; the notification itself is not passed on.
  uint32_t OnAgentCapDevChangeNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // TString + TAgentWebRtcStatis: Ev_MT_Agent_WebRtcStatis_Ntf with the
  // statistic's conf_e164 (conference control) and mt_e164 (the terminal's
  // E.164 number, else the SIP validation name) filled in.
  uint32_t OnWebRtcStatisNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // The desktop side's answer to a capture request (TBOOL32): true starts
  // the capture (the message emptied, renamed Ev_MT_StartNetCapture_Cmd),
  // false reports failure 7 (Ev_MT_NetCaptureState_Ntf, TU32).
  uint32_t GetStartNetCapture_Ntf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // ---- the codec statistics
  // Append the taken video entries of the main (bAss 0) or assistant
  // (bAss 1) encoder / decoder list to `out`: a statistic is taken when its
  // component belongs to the list's channel type and, outside RTC calls,
  // that channel is connected (GetChanDsState).
  void GetEncCodecStatistic(mt::TAgentCodecStatistic& out, const mt::TCodecStatistic& stat, uint32_t bAss,
                            const mt::TMtCallLinkSate& link);
  void GetDecCodecStatistic(mt::TAgentCodecStatistic& out, const mt::TCodecStatistic& stat, uint32_t bAss,
                            const mt::TMtCallLinkSate& link);
  // The format and state of channel `index` of that type in the stored
  // channel table (emMt_Rt_ChanInfo); both keep the caller's values when
  // the table has no such channel.
  static void GetChanDsState(uint32_t chanType, uint32_t index, uint32_t& format, uint32_t& state);

  // ---- the reports other modules ask for
  // Ev_MT_Agent_ConfStatus_Cmd (the record, TBOOL32 flag). 1 posted / 0.
  uint32_t OnConfStatusCmd(const mt::TAgentConfStatus& status, uint32_t bFlag);
  // Ev_MT_Agent_NetInfo_Cmd with one TNMSNetInfo: ip, dns and gateway of
  // the record as dotted texts. 1 / 0.
  uint32_t OnNetInfoCmd(const mt::TNetUsedInfo& netInfo);
  // Ev_MT_Agent_Report_ConSrvs_Cmd with the record as its only body. 1 / 0.
  uint32_t OnReportConSrvsCmd(const mt::TServerInfos& servers);
  // The NMS login: Ev_MT_AgentLogIn_Cmd with the login record
  // (TNMSLogInCfg): the NMS server's IPv4 address (never a port), the
  // network in use (emMt_Rt_NetUsedInfo), the current address server
  // (emMt_Rt_CurAPS), model, software version and OEM text
  // (emMt_Rt_TerlInfo), the terminal's alias (emMt_Cfg_TerminalName), the
  // platform's id of the terminal (emMt_Rt_UserInfoFromAps niid) and the
  // hardware record (emMt_Cfg_NmsClientHWInfo); unreadable keys leave
  // their fields empty. 1 / 0.
  uint32_t OnLogInCmd(const mt::TMtNMSAddr& nms);
  // Ev_MT_AgentLogOut_Cmd without a body. 1 / 0.
  uint32_t OnLogOutCmd();
  // After a successful NMS login: Ev_MT_Agent_Report_ShouldConSrvs_Cmd with
  // m_tShouldConSrvs (posted as built), then the connected servers
  // (GetConSrvsInfo) through OnReportConSrvsCmd, or, when there are none,
  // the line "[CMtServiceAgentHandler::OnLogInCmd]connect svr num is 0.\n".
  void ReportSrvsAfterLogIn();
  // Ev_MT_Agent_Report_IsRecommandVer_Cmd with the flag (TBOOL32).
  void OnReportIsRecommondVer(uint32_t bRecommend);
  // Ev_MT_Agent_Bandwidth_Cmd with the bandwidth-test result.
  void OnBandwidthCmd(const mt::TMTNetStatus& result);
  // Appends the servers of emMt_Rt_SvrLoginStatus but the address server,
  // in the table's order, with their addresses (GetSrvAddrByType) and
  // whether they are logged in (emLogin_Succ). Nothing when unreadable.
  void GetConSrvsInfo(mt::TServerInfos& out);
  // The dotted IPv4 address of the server of that type from its stored
  // record (0.0.0.0 when unreadable); types above 13 (emDCS) leave the text
  // unchanged.
  static void GetSrvAddrByType(uint32_t type, std::string& text);

  // The servers the desktop side says the terminal should be connected to
  // (the last list it sent; empty until then).
  mt::TServerTypes m_tShouldConSrvs;

 private:
  friend class CMtServiceModule<CMtServiceAgentHandler>;
  CMtServiceAgentHandler() : CMtServiceBridgeModule(nullptr) {}

  // The start of a handler that writes its row's entry line before it looks
  // at the message: the row of msg's name, its line written; null (nothing
  // written) for a name without a row.
  const TBridgeRow* EnterRow(const CMtMsg* msg) const;

  static const TBridgeRow kRows[];
  static const char* const kSubscription[];
};
