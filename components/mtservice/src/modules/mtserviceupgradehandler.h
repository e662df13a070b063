#pragma once
// Module 9: the upgrade module. It carries the desktop side's upgrade
// requests to the upgrade client ("upgrade") under the names that client
// listens to, and the client's results and progress back under the desktop
// names, bodies unchanged. Beside the renames it keeps two flags about a
// running download, which the VOD handler and call control move when a VOD
// play or a call begins and when a VOD play ends, and it hands the upgrade
// server's state and the recommended-version flag to the agent module.

#include <cstdint>
#include <span>
#include <string_view>

#include "modules/mtservicemodule.h"

class CMtServiceUpgradeHandler;

// One rename of the module: the incoming name, the handler named in the entry
// line "[CMtServiceUpgradeHandler::<handler>]...\n", the outgoing name and the
// route mode of the post (emRouteRequest, emRouteReply or emRouteNotify).
struct TUpgradeRename {
  const char* incoming;
  const char* handler;
  const char* outgoing;
  uint32_t mode;
  // The member bound to the name; null: the plain relay (OnRelay).
  uint32_t (CMtServiceUpgradeHandler::*fn)(CMtMsg*, uint32_t, uint32_t) = nullptr;
  bool logEntry = true;  // false: the entry line is left out
};

class CMtServiceUpgradeHandler : public CMtServiceModule<CMtServiceUpgradeHandler> {
 public:
  // Every rename, in registration (and subscription) order.
  static std::span<const TUpgradeRename> Renames();
  // The row of an incoming name; null when the module does not map it.
  static const TUpgradeRename* FindRename(std::string_view incoming);

  // Binds the eighteen names of the rename table and subscribes them, in
  // the table's order, with one Ev_MT_Subscribe_Cmd.
  void Init() override;

  // The plain rows: entry line, rename, post in the row's mode. 1 for a
  // name of the table (whatever the post gave), else 0.
  uint32_t OnRelay(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Ev_MT_BLL_CheckUpgrade_Cmd: a check (and so a download) counts as
  // running from now; then relayed. 1.
  uint32_t OnCheckUpgradeCmd(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Ev_MT_CheckUpgradeResult_Ntf: relayed; then the result code (TU32 body
  // 0): number 4 (no connection to the upgrade server) ends the running
  // download and reports the upgrade server as not connected to the agent;
  // 0 and every other code report it connected. 0 without the body (after
  // the relay), else 1.
  uint32_t OnCheckUpgradeResultNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Ev_MT_UpgradeVersionInfo_Ntf and Ev_MT_AutoLoadUpgradeFileOk_Ntf:
  // relayed under their desktop names; the list's is_get_recommend goes to
  // the agent. 0 without the TMTUpgradeVersionInfoList body, else 1.
  uint32_t OnUpgradeVersionInfoNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);
  // Ev_MT_UpgradeDisconnectServer_Ntf (no entry line): the download ends,
  // the upgrade server counts as disconnected at the agent, then the notice
  // is relayed. The post's result; 0 without a message.
  uint32_t OnUpgradeDisconnectServerNtf(CMtMsg* msg, uint32_t srcId, uint32_t srcNode);

  // Ev_MT_Agent_Report_ConSrvs_Cmd (through the agent module) with one
  // entry: the upgrade server (emSUS), the dotted address of emMt_Cfg_SUS's
  // ip (0.0.0.0 when unreadable) and whether it is reached.
  void ReportSusConnState(bool connected);

  // A VOD play is asked for: with a download running (m_bIsInDownloadFile
  // not 0) or automatic upgrading on (emHD_Rt_AutoUpgrade), the download is
  // remembered as interrupted and Ev_MT_IsPausedDownload_Ntf true (hold the
  // download) is posted for the upgrade client. Always 1.
  uint32_t PausedDownloadForVOD();
  // A call is made or comes in: with m_bIsInDownloadFile equal to 1 or
  // automatic upgrading on, the download is remembered as interrupted;
  // nothing is posted. Always 1: the call is allowed (call control refuses
  // on 0).
  uint32_t CheckUpgradeStatusForCall();
  // A VOD play has ended: an interrupted download (whether a VOD play or a
  // call noted it) counts as running again (m_bIsInDownloadFile 1) and one
  // Ev_MT_IsPausedDownload_Ntf false (go on: check for the update again) is
  // posted for the upgrade client, as the hold is. Nothing when no download
  // was noted.
  void ContinueUpgrade();

  uint32_t m_bIsInDownloadFileBefore = 0;  // a download was interrupted by a VOD play or a call
  uint32_t m_bIsInDownloadFile = 0;        // an upgrade check or download counts as running

 private:
  friend class CMtServiceModule<CMtServiceUpgradeHandler>;
  CMtServiceUpgradeHandler() : CMtServiceModule(nullptr) {}

  // The row's entry line (if any), the rename and the post in its mode;
  // the post's result (1 / 0, a failure is logged by the post).
  static uint32_t RelayRow(CMtMsg& msg, const TUpgradeRename& row);
};
