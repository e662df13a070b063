// The agent's debug-shell commands: help and version, sample messages put on
// the bus on the agent's behalf (its subscription hands each back to its own
// handler, so each command runs one handler path), and the dumps of the
// agent and the guard. The commands run on the shell's task: they build and
// post, and touch no state of the agent or the guard; both dumps run on the
// dumped application's own task.

#include <arpa/inet.h>

#include <cstdint>
#include <iterator>

#include "agent/agent_app.h"
#include "mtcommon/mthelpers.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structagent.pb.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "zur/dump.h"
#include "zur/log.h"
#include "zur/shell.h"

namespace {

// Sample values of the posted messages.
constexpr char kAgtCmdLocalIp[] = "127.0.0.1";
constexpr uint32_t kAgtCmdNmsPort = 1727;
constexpr uint32_t kAgtCmdModel = 16;
constexpr char kAgtCmdDevId[] = "agent-sample-0001";
constexpr char kAgtCmdDevVer[] = "5.0.0.0.0.20140317";
constexpr char kAgtCmdDevName[] = "agent sample terminal";
constexpr char kAgtCmdOem[] = "sample oem";
constexpr char kAgtCmdNetIp[] = "192.168.1.100";
constexpr char kAgtCmdNetDns[] = "192.168.1.1";
constexpr char kAgtCmdNetGateway[] = "192.168.1.1";
constexpr char kAgtCmdApsDomain[] = "aps.sample.local";
constexpr char kAgtCmdReportTime[] = "2014/05/08:12:08:08";
constexpr char kAgtCmdConfE164[] = "1234567890123";
constexpr char kAgtCmdMtE164[] = "1234567890124";
constexpr uint32_t kAgtCmdBitrate = 512;
constexpr uint32_t kAgtCmdLogFileType = 9;  // the log file among the system paths
// The server types of the server reports (EmServerType) and their addresses.
constexpr mt::EmServerType kAgtCmdSrvTypes[] = {mt::emAPS, mt::emStdH323, mt::emSUS};
constexpr const char* kAgtCmdSrvIps[] = {"172.16.0.10", "172.16.0.11", "172.16.0.12"};
static_assert(std::size(kAgtCmdSrvTypes) == std::size(kAgtCmdSrvIps));

constexpr const char* kAgtCmdHelpLines[] = {
    "mtagentver():print version of mtagent\n",
    "agentlogin():login nms\n",
    "agentlogout():logout nms\n",
    "agentrptsconsvr():report should conneted servers\n",
    "agentrptconsvr( BOOL32 bCon ):report connected/disconnected servers\n",
    "agentrptalarm( u32 dwCodeId, u8 byStatus ):report alarm\n",
    "agentrptver( BOOL32 bIsRecommand ):report is or not recommand version\n",
    "agentrpteptlog():report exception log\n",
    "agentrptconfstatus( BOOL32 bConfStatus ):report conference status\n",
    "agentrptbw( ):report bandwidth status\n",
    "agentshow( ):show agent info\n",
    "guardshow( ):show guard info\n",
};
static_assert(std::size(kAgtCmdHelpLines) == 12);

// A BOOL32 argument of the shell: its low 32 bits.
bool AgtCmdFlag(intptr_t arg) { return static_cast<int32_t>(arg) != 0; }

void AgtCmdPost(const char* name) {
  CMtMsg msg;
  msg.SetMsgId(name);
  (void)AgentDbgPostToDispatch(msg);
}

void AgtCmdPost(const char* name, const google::protobuf::Message& body) {
  CMtMsg msg;
  msg.SetMsgId(name);
  msg.AddBody(body);
  (void)AgentDbgPostToDispatch(msg);
}

int mtagenthelp() {
  for (const char* line : kAgtCmdHelpLines) ZurPrintf(1, 0, "%s", line);
  return 0;
}

int mtagentver() {
  ZurPrintf(1, 0, "version: %s   compile time: %s:%s\n", kAgentVersion, __DATE__, __TIME__);
  return 0;
}

int agentlogin() {
  mt::TNMSLogInCfg cfg;
  mt::TNetAddr* server = cfg.mutable_server_addr();
  server->set_ip_type(mt::emIpV4);
  server->set_ip(inet_addr(kAgtCmdLocalIp));
  server->set_port(kAgtCmdNmsPort);
  cfg.set_model(static_cast<mt::EmMtModel>(kAgtCmdModel));
  cfg.set_dev_id(kAgtCmdDevId);
  cfg.set_dev_ver(kAgtCmdDevVer);
  cfg.set_dev_name(kAgtCmdDevName);
  cfg.set_oem(kAgtCmdOem);
  cfg.mutable_net_info()->set_ip(kAgtCmdNetIp);
  cfg.mutable_net_info()->set_dns(kAgtCmdNetDns);
  cfg.mutable_net_info()->set_gateway(kAgtCmdNetGateway);
  mt::TNMSClientHWInfo* hw = cfg.mutable_hw_info();
  hw->set_os("Linux");
  hw->set_cpu_type("x86_64");
  hw->set_cpu_freq(2400);
  hw->set_memory(4096);
  hw->set_cpu_num(4);
  cfg.mutable_aps_addr()->set_domain(kAgtCmdApsDomain);
  cfg.mutable_aps_addr()->set_aps_login_ip(inet_addr(kAgtCmdLocalIp));
  AgtCmdPost(ev::Ev_MT_AgentLogIn_Cmd, cfg);
  return 0;
}

int agentlogout() {
  AgtCmdPost(ev::Ev_MT_AgentLogOut_Cmd);
  return 0;
}

int agentrptsconsvr() {
  mt::TServerTypes types;
  for (mt::EmServerType type : kAgtCmdSrvTypes) types.add_svr_type(type);
  AgtCmdPost(ev::Ev_MT_Agent_Report_ShouldConSrvs_Cmd, types);
  return 0;
}

int agentrptconsvr(intptr_t bCon) {
  mt::TServerInfos infos;
  for (size_t i = 0; i < std::size(kAgtCmdSrvTypes); ++i) {
    mt::TServerInfo* info = infos.add_svr_infos();
    info->set_svr_type(kAgtCmdSrvTypes[i]);
    info->set_svr_ip(kAgtCmdSrvIps[i]);
    info->set_is_svr_con(AgtCmdFlag(bCon));
  }
  AgtCmdPost(ev::Ev_MT_Agent_Report_ConSrvs_Cmd, infos);
  return 0;
}

int agentrptalarm(intptr_t dwCodeId, intptr_t byStatus) {
  mt::TAlarmTrap trap;
  trap.set_alarm_code(static_cast<uint32_t>(dwCodeId));
  trap.set_alarm_state(static_cast<uint8_t>(byStatus) != 0);
  AgtCmdPost(ev::Ev_MT_Agent_Report_Alarm_Cmd, trap);
  return 0;
}

int agentrptver(intptr_t bIsRecommand) {
  mt::TBOOL32 recommended;
  recommended.set_value(AgtCmdFlag(bIsRecommand));
  AgtCmdPost(ev::Ev_MT_Agent_Report_IsRecommandVer_Cmd, recommended);
  return 0;
}

int agentrpteptlog() {
  mt::TExceptionFileReportData data;
  data.set_exception_time(kAgtCmdReportTime);
  data.set_exception_ver(kAgtCmdDevVer);
  // The terminal's own log stands in for the exception log file.
  char path[256] = {};
  if (MtGetSysFilePath(kAgtCmdLogFileType, path, sizeof path, 1) == 1) data.set_exception_log(path);
  AgtCmdPost(ev::Ev_MT_Agent_Report_Exception_Log_Cmd, data);
  return 0;
}

int agentrptconfstatus(intptr_t bConfStatus) {
  mt::TAgentConfStatus status;
  status.set_conf_status(static_cast<int32_t>(bConfStatus) == 1 ? mt::emCallP2P : mt::emCallIdle);
  status.set_mt_e164(kAgtCmdMtE164);
  status.set_conf_e164(kAgtCmdConfE164);
  status.set_bitrate(kAgtCmdBitrate);
  AgtCmdPost(ev::Ev_MT_Agent_ConfStatus_Cmd, status);
  return 0;
}

int agentrptbw() {
  mt::TMTNetStatus status;
  status.set_is_timeout(false);
  status.mutable_up_bandwidth_info()->set_band_width(512);
  status.mutable_up_bandwidth_info()->set_drop_rate(3);
  status.mutable_down_bandwidth_info()->set_band_width(1024);
  status.mutable_down_bandwidth_info()->set_drop_rate(10);
  AgtCmdPost(ev::Ev_MT_Agent_Bandwidth_Cmd, status);
  return 0;
}

int agentrptnet() {
  mt::TNMSNetInfo net;
  net.set_ip(kAgtCmdNetIp);
  net.set_dns(kAgtCmdNetDns);
  AgtCmdPost(ev::Ev_MT_Agent_NetInfo_Cmd, net);
  return 0;
}

// The agent's dump is posted to the agent, which runs it on its own task.
int agentshow() { return MtShellDump("agentshow", kAgentIid, kAgentDumpParam); }

// The guard's dump hook posts the dump to the guard's own task.
int guardshow() {
  ZurInstDump(kMtGuardApp, 1, kAgentDumpParam);
  return 0;
}

struct TAgtCmdRow {
  const char* name;
  ZurCmdFunc fn;
};

const TAgtCmdRow kAgtCmdRows[] = {
    {"mtagenthelp", ZUR_CMD_FN(&mtagenthelp)},
    {"mtagentver", ZUR_CMD_FN(&mtagentver)},
    {"agentlogin", ZUR_CMD_FN(&agentlogin)},
    {"agentlogout", ZUR_CMD_FN(&agentlogout)},
    {"agentrptsconsvr", ZUR_CMD_FN(&agentrptsconsvr)},
    {"agentrptconsvr", ZUR_CMD_FN(&agentrptconsvr)},
    {"agentrptalarm", ZUR_CMD_FN(&agentrptalarm)},
    {"agentrptver", ZUR_CMD_FN(&agentrptver)},
    {"agentrpteptlog", ZUR_CMD_FN(&agentrpteptlog)},
    {"agentrptconfstatus", ZUR_CMD_FN(&agentrptconfstatus)},
    {"agentrptbw", ZUR_CMD_FN(&agentrptbw)},
    {"agentrptnet", ZUR_CMD_FN(&agentrptnet)},
    {"agentshow", ZUR_CMD_FN(&agentshow)},
    {"guardshow", ZUR_CMD_FN(&guardshow)},
};
static_assert(std::size(kAgtCmdRows) == 14);

}  // namespace

void AgentRegCommands() {
  for (const TAgtCmdRow& row : kAgtCmdRows) ZurRegCommand(row.name, row.fn, "");
}
