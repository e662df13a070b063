// The NMS adapter's debug-shell commands: help, version, the instance dump
// and test events injected into the adapter or the agent.

#include "adp/agentadp_cmd.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstring>

#include "adp/agentadp_ins.h"
#include "mtlog/mtlog.h"
#include "nms/agt_records.h"
#include "nms/agt_report_records.h"
#include "nms/nms_events.h"
#include "zur/dump.h"
#include "zur/log.h"
#include "zur/post.h"
#include "zur/shell.h"

namespace {

constexpr char kCmdVersion[] = "mtagentadp-1.1.20141223";
constexpr char kCmdReportTime[] = "2014/05/08:12:08:08";
constexpr uint32_t kCmdPostTimeoutMs = 2000;
// Test values of the injected reports.
constexpr const char* kCmdSrvTypes[] = {"APS", "PAS", "SUS"};
constexpr const char* kCmdSrvIps[] = {"172.16.0.10", "172.16.0.11", "172.16.0.12"};
constexpr char kCmdRegTestIp[] = "172.16.0.1";
constexpr char kCmdNetIp[] = "192.168.1.100";
constexpr char kCmdNetDns[] = "192.168.1.1";
constexpr char kCmdConfE164[] = "1234567890123";
constexpr char kCmdMtE164[] = "1234567890124";
constexpr char kCmdPerfDevId[] = "dev";
constexpr uint32_t kCmdShowDumpParam = 29052;

constexpr const char* kCmdHelpLines[] = {
    "mtagentadpreg():reg nms\n",
    "mtagentadplogout():log out nms\n",
    "mtagentadprptsconsvr():report should connect server\n",
    "mtagentadprptconsvr():report servers connected \n",
    "mtagentadprptdconsvr():report servers disconnected\n",
    "mtagentadprptalarm( u32 dwCodeId, u8 byStatus ):report alarm\n",
    "mtagentadprptver(u8 byRecommand ):report the vertion of terminal software\n",
    "mtagentadprpteptlog():report exception log\n",
    "mtagentadprptpfminfo( ):report pfm info\n",
    "mtagentadprptconfinfo(u8 byStatus):report conference info\n",
    "mtagentadpbw():report bandwidth\n",
    "mtagentadpnet():report net info\n",
    "mtagentadpshow():show agentadp info\n",
};

template <size_t N>
void CmdCopyText(char (&dst)[N], const char* src) {
  std::snprintf(dst, N, "%s", src);
}

template <class T>
int CmdPostRecordToAdp(uint16_t event, const T& rec) {
  return AgentAdpPostToAdp(event, &rec, sizeof(T));
}

TAgtSrvTypeList CmdSrvTypeList() {
  TAgtSrvTypeList list{};
  for (size_t i = 0; i < std::size(kCmdSrvTypes); ++i) CmdCopyText(list.m_aachSrvType[i], kCmdSrvTypes[i]);
  list.m_byCount = static_cast<uint8_t>(std::size(kCmdSrvTypes));
  return list;
}

struct TCmdRow {
  const char* name;
  ZurCmdFunc fn;
};

const TCmdRow kCmdRows[] = {
    {"mtagentadphelp", ZUR_CMD_FN(&mtagentadphelp)},
    {"mtagentadpver", ZUR_CMD_FN(&mtagentadpver)},
    {"mtagentadpreg", ZUR_CMD_FN(&mtagentadpreg)},
    {"mtagentadplogout", ZUR_CMD_FN(&mtagentadplogout)},
    {"mtagentadprptsconsvr", ZUR_CMD_FN(&mtagentadprptsconsvr)},
    {"mtagentadprptconsvr", ZUR_CMD_FN(&mtagentadprptconsvr)},
    {"mtagentadprptdconsvr", ZUR_CMD_FN(&mtagentadprptdconsvr)},
    {"mtagentadprptalarm", ZUR_CMD_FN(&mtagentadprptalarm)},
    {"mtagentadprptver", ZUR_CMD_FN(&mtagentadprptver)},
    {"mtagentadprpteptlog", ZUR_CMD_FN(&mtagentadprpteptlog)},
    {"mtagentadprptpfminfo", ZUR_CMD_FN(&mtagentadprptpfminfo)},
    {"mtagentadprptconfinfo", ZUR_CMD_FN(&mtagentadprptconfinfo)},
    {"mtagentadpbw", ZUR_CMD_FN(&mtagentadpbw)},
    {"mtagentadpnet", ZUR_CMD_FN(&mtagentadpnet)},
    {"mtagentadpshow", ZUR_CMD_FN(&mtagentadpshow)},
    {"mtagentadpexportlog", ZUR_CMD_FN(&mtagentadpexportlog)},
    {"mtagentadpstartcap", ZUR_CMD_FN(&mtagentadpstartcap)},
    {"mtagentadpstopcap", ZUR_CMD_FN(&mtagentadpstopcap)},
    {"mtagentadpgetlog", ZUR_CMD_FN(&mtagentadpgetlog)},
    {"mtagentadprptdev", ZUR_CMD_FN(&mtagentadprptdev)},
};
static_assert(std::size(kCmdRows) == 20);

}  // namespace

void AgentAdpRegCommands() {
  for (const TCmdRow& row : kCmdRows) ZurRegCommand(row.name, row.fn, "");
}

int AgentAdpPostToAdp(uint16_t event, const void* content, uint16_t len) {
  return ZurPost(kAgtAdpSelfIid, event, content, len, 0, ZurMakeIID(0, CINSTANCE_ALIAS), 0, kCmdPostTimeoutMs);
}

int AgentAdpPostToAgent(uint16_t event, const void* content, uint16_t len) {
  return ZurPost(kAgtAdpAgentIid, event, content, len, 0, ZurMakeIID(0, CINSTANCE_ALIAS), 0, kCmdPostTimeoutMs);
}

int mtagentadphelp() {
  for (const char* line : kCmdHelpLines) ZurPrintf(1, 0, "%s", line);
  return 0;
}

int mtagentadpver() {
  ZurPrintf(1, 0, "version: %s   compile time: %s:%s\n", kCmdVersion, __DATE__, __TIME__);
  return 0;
}

int mtagentadpreg() {
  volatile uint32_t ip = inet_addr(kCmdRegTestIp);
  (void)ip;
  return 0;
}

int mtagentadplogout() {
  (void)AgentAdpPostToAdp(EV_LOGOUT_REQ, nullptr, 0);
  return 0;
}

int mtagentadprptsconsvr() {
  (void)CmdPostRecordToAdp(EV_SHOULD_CONNSRV_MSG, CmdSrvTypeList());
  return 0;
}

int mtagentadprptconsvr() {
  TAgtSrvStateList list{};
  for (size_t i = 0; i < std::size(kCmdSrvTypes); ++i) {
    CmdCopyText(list.m_atSrvState[i].m_achSrvType, kCmdSrvTypes[i]);
    CmdCopyText(list.m_atSrvState[i].m_achIp, kCmdSrvIps[i]);
  }
  list.m_byCount = static_cast<uint8_t>(std::size(kCmdSrvTypes));
  (void)CmdPostRecordToAdp(EV_CONNSRV_CONN_MSG, list);
  return 0;
}

int mtagentadprptdconsvr() {
  (void)CmdPostRecordToAdp(EV_CONNSRV_DESC_MSG, CmdSrvTypeList());
  return 0;
}

int mtagentadprptalarm(intptr_t codeId, intptr_t status) {
  TAlarmInfo alarm{};
  alarm.m_dwCodeId = static_cast<uint32_t>(codeId);
  alarm.m_nStatus = static_cast<int32_t>(status & 0xFF);
  CmdCopyText(alarm.m_achReportTime, kCmdReportTime);
  (void)CmdPostRecordToAdp(EV_ALARM_MSG, alarm);
  return 0;
}

int mtagentadprptver(intptr_t recommend) {
  const uint32_t value = (recommend & 0xFF) == 1 ? 1 : 0;
  (void)AgentAdpPostToAdp(EV_VERSION_MSG, &value, sizeof(value));
  return 0;
}

int mtagentadprpteptlog() {
  TAgtExceptionFile file{};
  CmdCopyText(file.m_achExceptionTime, kCmdReportTime);
  CmdCopyText(file.m_achExceptionFile, "test exception file");
  CmdCopyText(file.m_achDevVer, "20141215");
  (void)CmdPostRecordToAdp(EV_EXCEPTION_FILE, file);
  return 0;
}

int mtagentadprptpfminfo() {
  const uint32_t values[3] = {50, 75, 85};  // CPU, disk and memory use
  (void)AgentAdpPostToAdp(EV_PFMINFO_MSG, values, sizeof(values));
  return 0;
}

int mtagentadprptconfinfo(intptr_t status) {
  TAgtConfInfo conf{};
  CmdCopyText(conf.m_achConfE164, kCmdConfE164);
  CmdCopyText(conf.m_achMtE164, kCmdMtE164);
  if ((status & 0xFF) == 1) {
    conf.m_byMtState = 2;
    conf.m_dwBitrate = 328;
    // One sample channel of each kind.
    TAgtChanStats& chan = conf.m_tChan;
    chan.m_tAudioSend.m_atStat[0].m_dwId = 1;
    chan.m_tAudioSend.m_atStat[0].m_dwAudioUpBitrate = 64;
    chan.m_tAudioSend.m_byCount = 1;
    chan.m_tAudioRecv.m_byCount = 1;
    chan.m_tPriVideoSend.m_byCount = 1;
    chan.m_tPriVideoRecv.m_byCount = 1;
  } else {
    conf.m_byMtState = 3;
  }
  (void)CmdPostRecordToAdp(EV_CONF_INFO, conf);
  return 0;
}

int mtagentadpbw() {
  TAgtBandwidth bw{};
  bw.m_dwSendBandwidth = 512;
  bw.m_wSendDropRate = 8;
  bw.m_dwRecvBandwidth = 256;
  bw.m_wRecvDropRate = 6;
  (void)CmdPostRecordToAdp(EV_BANDWIDTH_MSG, bw);
  return 0;
}

int mtagentadpnet() {
  TAgtNetInfo net{};
  CmdCopyText(net.m_achIp, kCmdNetIp);
  CmdCopyText(net.m_achDns, kCmdNetDns);
  (void)CmdPostRecordToAdp(EV_NETINFO_MSG, net);
  return 0;
}

int mtagentadpshow() {
  ZurInstDump(kMtAgentAdpApp, 1, kCmdShowDumpParam);
  return 0;
}

int mtagentadpexportlog() {
  (void)AgentAdpPostToAgent(EV_GETLOG_REQ, nullptr, 0);
  return 0;
}

int mtagentadpstartcap(intptr_t netCard) {
  const char* name = netCard == 1 ? "eth1" : netCard == 0 ? "eth0" : "E1";
  MT_LOG_INFO(kAgtAdpModule, "mtagentadpstartcap achNetCard[%s]", name);
  (void)AgentAdpPostToAgent(EV_PACKETCAPTURE_START_REQ, name, static_cast<uint16_t>(std::strlen(name)));
  return 0;
}

int mtagentadpstopcap() {
  (void)AgentAdpPostToAgent(EV_PACKETCAPTURE_STOP_REQ, nullptr, 0);
  return 0;
}

int mtagentadpgetlog() {
  (void)AgentAdpPostToAgent(EV_GETLOG_REQ, nullptr, 0);
  return 0;
}

int mtagentadprptdev() {
  (void)AgentAdpPostToAgent(EV_PFMINFO_REQ, kCmdPerfDevId, static_cast<uint16_t>(std::strlen(kCmdPerfDevId)));
  return 0;
}
