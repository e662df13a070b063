// The RTC service's frame: start and stop of the application "mtrtcservice"
// (145), the post routines every handler sends through, the fingerprint
// reader, the SDP mask of the logs, the list page size and the debug-shell
// commands.

#include <atomic>
#include <cstring>
#include <mutex>
#include <string>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtabstractinstance/mtlifecycle.h"
#include "mtdsc/mtdsc.h"
#include "mtlog/mtlog.h"
#include "mtmsg/describe_record.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtrtccommon.h"
#include "mtrtcserviceins.h"
#include "mtrtcservice/start.h"
#include "mtutils/mtutils.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "zur/app.h"
#include "zur/log.h"
#include "zur/post.h"
#include "zur/shell.h"
#include "zur/zur.h"

namespace {

using CMtRtcServiceApp = zTemplate<CMtRtcServiceIns, 1>;
CMtRtcServiceApp g_cMtRtcServiceApp;

constexpr uint8_t kRtcSvcAppPriority = 80;
constexpr uint16_t kRtcSvcAppQueue = 1024;
constexpr uint32_t kRtcSvcAppStack = 409600;

// Whether the running start brought the platform layer up (its stop then
// takes it down again; otherwise it belongs to whoever started it).
std::atomic<bool> g_bRtcSvcOwnsPlatform{false};
std::mutex g_mtxRtcSvcStartStop;

std::atomic<uint16_t> g_wRtcListPageSize{16};

constexpr char kRtcIcePwdAttr[] = "a=ice-pwd:";
constexpr char kRtcMaskedValue[] = "******";

// ---- test data of the debug commands
constexpr char kRtcTestLocalIp[] = "172.16.0.10";
constexpr char kRtcTestServerIp[] = "172.16.0.1";
constexpr uint32_t kRtcTestLocalPort = 10008;
constexpr uint32_t kRtcTestServerPort = 7961;
constexpr char kRtcTestOwnE164[] = "0512110000001";
constexpr char kRtcTestOwnAlias[] = "terminal";
constexpr char kRtcTestServerName[] = "rtcserver";
constexpr char kRtcTestProductId[] = "mtrtctest";
constexpr char kRtcTestVersionId[] = "1.0.0";
constexpr uint32_t kRtcTestTimeToLive = 30;
constexpr uint32_t kRtcTestMcu = 192;

bool RtcSvcAppRunning() { return static_cast<bool>(CAppRef(kMtRtcServiceAppId)); }

// Encodes msg and posts it as a bus message from the service's instance.
bool RtcPostEncodedTo(const std::string& encoded, const std::string& name, uint32_t dstId, uint32_t dstNode,
                      const char* caller) {
  if (encoded.size() > kMtMsgMaxLen) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[%s] msg encode failed, msg: %s ", caller, name.c_str());
    MT_LOG_ERROR(kMdlMtRtcSer, "[%s] msg=%s is %zu bytes, over %u: not posted ", caller, name.c_str(), encoded.size(),
                 kMtMsgMaxLen);
    return false;
  }
  const int res = ZurPost(dstId, EV_MTMSG, encoded.data(), static_cast<uint16_t>(encoded.size()), dstNode,
                          kMtRtcServiceInsId, 0, MT_POST_TIMEOUT_MS);
  if (res != 0) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[%s] zurpost failed, msg=%s,res=%d\n", caller, name.c_str(), res);
    return false;
  }
  return true;
}

uint32_t RtcNetIp(const char* text) {
  uint32_t ip = 0;
  (void)mtStrToNetIp(text, &ip);
  return ip;
}

void RtcSetNetAddr(mt::TNetAddr* addr, const char* ip, uint32_t port) {
  addr->set_ip_type(mt::emIpV4);
  addr->set_ip(RtcNetIp(ip));
  addr->set_port(port);
}

void RtcAddAlias(mt::TRpMtAlias* list, mt::EmMtAliasType type, const char* text) {
  mt::TMtAlias* alias = list->add_alias();
  alias->set_type(type);
  alias->set_alias(text);
}

// ---- debug-shell commands (the shell's task: they only post, or ask the
// service's task for a dump)

int mtrtcver() {
  mt::TTerminalInfo info;
  if (mtDscGetData("emMt_Rt_TerlInfo", &info) != 0) info.Clear();
  ZurPrintf(1, 0, "version: %s   compile time: %s:%s \n", info.software_ver().c_str(), __DATE__, __TIME__);
  return 0;
}

int mtrtccall(intptr_t e164) {
  if (e164 == 0 || !ZurCmdArgIsText(e164)) {
    ZurPrintf(1, 0, "[error] param is not valid! \n");
    return 0;
  }
  mt::TMtCallParam param;
  param.set_conf_protocol(mt::emrtc);
  RtcSetNetAddr(param.mutable_calling_addr(), kRtcTestLocalIp, kRtcTestLocalPort);
  RtcAddAlias(param.mutable_calling_alias(), mt::emAlias, kRtcTestOwnAlias);
  RtcAddAlias(param.mutable_calling_alias(), mt::emE164, kRtcTestOwnE164);
  RtcSetNetAddr(param.mutable_called_addr(), kRtcTestServerIp, kRtcTestServerPort);
  RtcAddAlias(param.mutable_called_alias(), mt::emAlias, kRtcTestServerName);
  RtcAddAlias(param.mutable_called_alias(), mt::emE164, reinterpret_cast<const char*>(e164));
  char guid[64] = {};
  mtGenGuidStr(guid);
  param.set_callid(guid);
  (void)RtcPostSelf(ev::Ev_Mtpa_MakeCall_Cmd, {&param});
  return 0;
}

int mtrtchangup() {
  const mt::TU32 reason = RtcU32(mt::emDisconnect_Normal);
  (void)RtcPostSelf(ev::Ev_Mtpa_Hangup_Cmd, {&reason});
  return 0;
}

int mtrtcreg() {
  const mt::TU32 protocol = RtcU32(mt::emrtc);
  mt::TMtRegistReq req;
  req.set_productid(kRtcTestProductId);
  req.set_versionid(kRtcTestVersionId);
  req.set_time_live(kRtcTestTimeToLive);
  RtcAddAlias(req.mutable_alias(), mt::emE164, kRtcTestOwnE164);
  RtcSetNetAddr(req.mutable_local_addr(), kRtcTestLocalIp, kRtcTestLocalPort);
  RtcSetNetAddr(req.mutable_rtc_addr(), kRtcTestServerIp, kRtcTestServerPort);
  (void)RtcPostSelf(ev::Ev_Mtpa_RegistReq_Cmd, {&protocol, &req});
  return 0;
}

int mtrtcunreg() {
  const mt::TU32 protocol = RtcU32(mt::emrtc);
  (void)RtcPostSelf(ev::Ev_Mtpa_UnRegistReq_Cmd, {&protocol});
  return 0;
}

int mtopenass() {
  (void)RtcPostSelf(ev::Ev_Mtpa_OpenAssStream_Cmd);
  return 0;
}

int mtcloseass() {
  (void)RtcPostSelf(ev::Ev_Mtpa_CloseStream_Cmd);
  return 0;
}

int mtrtcshowcall() { return MtShellDump("mtrtcshowcall", kMtRtcServiceInsId, kRtcDumpCall); }
int mtrtcshowreg() { return MtShellDump("mtrtcshowreg", kMtRtcServiceInsId, kRtcDumpReg); }
int mtrtccfg() { return MtShellDump("mtrtccfg", kMtRtcServiceInsId, kRtcDumpCfg); }
int mtrtcstack() { return MtShellDump("mtrtcstack", kMtRtcServiceInsId, kRtcDumpStack); }
int mtsubvid() { return MtShellDump("mtsubvid", kMtRtcServiceInsId, kRtcDumpSubVid); }
int mtrtcshowsdp() { return MtShellDump("mtrtcshowsdp", kMtRtcServiceInsId, kRtcDumpSdp); }

int mtrtclastmsg() {
  ZurPrintf(1, 0, "mtrtcservice: \n");
  return MtShellDump("mtrtclastmsg", kMtRtcServiceInsId, kRtcDumpLastMsg);
}

int mtrtctls(intptr_t flag) {
  const mt::TBOOL32 useTls = RtcBool(flag != 0);
  if (mtDscSetData("emMt_Cfg_RtcEnableTls", &useTls) != 0) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[mtrtctls] set emMt_Cfg_RtcEnableTls failed");
  }
  (void)RtcPostNotify(ev::Ev_MT_SetRtcEnableTlsCfg_Cmd, {&useTls});
  return 0;
}

// The platform's telnet server keeps its own rules: it listens on 127.0.0.1
// only and does not start without configured credentials.
int mtrtcpfcon() {
  const int res = ZurTelSvrStart();
  ZurPrintf(1, 0, "[mtrtcpfcon] telnet server start: %d\n", res);
  return 0;
}

int mtrtcpfcoff() {
  const int res = ZurTelSvrStop();
  ZurPrintf(1, 0, "[mtrtcpfcoff] telnet server stop: %d\n", res);
  return 0;
}

int setmute(intptr_t dumb, intptr_t all) {
  const mt::TBOOL32 first = RtcBool(dumb != 0);
  const mt::TBOOL32 second = RtcBool(all != 0);
  (void)RtcPostNotify(ev::Ev_Mtpa_SetConfDumb_Req, {&first, &second});
  return 0;
}

int setwater(intptr_t flag) {
  const mt::TBOOL32 on = RtcBool(flag != 0);
  (void)RtcPostNotify(ev::Ev_Mtpa_SetWaterMark_Req, {&on});
  return 0;
}

int getstats() {
  (void)RtcPostNotify(ev::Ev_Mtpa_GetConfInfo_Req);
  return 0;
}

int rtccsrcget(intptr_t ssrc) {
  mt::TMultiU32 ssrcs;
  ssrcs.add_values(static_cast<uint32_t>(ssrc));
  const mt::TRpMtId ids;
  (void)RtcPostSelf(ev::Ev_MT_RtcGetTerInfo_Cmd, {&ssrcs, &ids});
  return 0;
}

int rtcterget(intptr_t ter) {
  const mt::TMultiU32 ssrcs;
  mt::TRpMtId ids;
  mt::TMtId* id = ids.add_mt_id();
  id->set_mcu_id(kRtcTestMcu);
  id->set_ter_id(static_cast<uint32_t>(ter));
  (void)RtcPostSelf(ev::Ev_MT_RtcGetTerInfo_Cmd, {&ssrcs, &ids});
  return 0;
}

int rtcgetnum(intptr_t num) {
  if (num <= 0 || num > 0xFFFF) {
    ZurPrintf(1, 0, "[rtcgetnum] page size %ld out of 1..65535\n", static_cast<long>(num));
    return 0;
  }
  return MtShellDump("rtcgetnum", kMtRtcServiceInsId, kRtcDumpListNum, static_cast<uint32_t>(num));
}

int rtcsub(intptr_t a, intptr_t b, intptr_t c) {
  const mt::TU32 first = RtcU32(static_cast<uint32_t>(a));
  const mt::TU32 second = RtcU32(static_cast<uint32_t>(b));
  const mt::TU32 third = RtcU32(static_cast<uint32_t>(c));
  (void)RtcPostSelf(ev::Ev_Mtpa_TerGetRangeTer_Cmd, {&first, &second, &third});
  return 0;
}

int rtcstratconfsub(intptr_t a, intptr_t b) {
  const mt::TU32 first = RtcU32(static_cast<uint32_t>(a));
  const mt::TU32 second = RtcU32(static_cast<uint32_t>(b));
  (void)RtcPostSelf(ev::Ev_Rtc_SetParticipantsCountSubMode_Cmd, {&first, &second});
  return 0;
}

struct TRtcShellRow {
  const char* name;
  ZurCmdFunc fn;
};

// The shell keeps every registration of a name: once per process.
void RtcRegCommandsOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    const TRtcShellRow rows[] = {
        {"mtrtcver", ZUR_CMD_FN(mtrtcver)},
        {"mtrtccall", ZUR_CMD_FN(mtrtccall)},
        {"mtrtchangup", ZUR_CMD_FN(mtrtchangup)},
        {"mtrtcreg", ZUR_CMD_FN(mtrtcreg)},
        {"mtrtcunreg", ZUR_CMD_FN(mtrtcunreg)},
        {"mtopenass", ZUR_CMD_FN(mtopenass)},
        {"mtcloseass", ZUR_CMD_FN(mtcloseass)},
        {"mtrtcshowcall", ZUR_CMD_FN(mtrtcshowcall)},
        {"mtrtcshowreg", ZUR_CMD_FN(mtrtcshowreg)},
        {"mtrtccfg", ZUR_CMD_FN(mtrtccfg)},
        {"mtrtcstack", ZUR_CMD_FN(mtrtcstack)},
        {"mtsubvid", ZUR_CMD_FN(mtsubvid)},
        {"mtrtcshowsdp", ZUR_CMD_FN(mtrtcshowsdp)},
        {"mtrtclastmsg", ZUR_CMD_FN(mtrtclastmsg)},
        {"mtrtctls", ZUR_CMD_FN(mtrtctls)},
        {"mtrtcpfcon", ZUR_CMD_FN(mtrtcpfcon)},
        {"mtrtcpfcoff", ZUR_CMD_FN(mtrtcpfcoff)},
        {"setmute", ZUR_CMD_FN(setmute)},
        {"setwater", ZUR_CMD_FN(setwater)},
        {"getstats", ZUR_CMD_FN(getstats)},
        {"rtccsrcget", ZUR_CMD_FN(rtccsrcget)},
        {"rtcterget", ZUR_CMD_FN(rtcterget)},
        {"rtcgetnum", ZUR_CMD_FN(rtcgetnum)},
        {"rtcsub", ZUR_CMD_FN(rtcsub)},
        {"rtcstratconfsub", ZUR_CMD_FN(rtcstratconfsub)},
    };
    for (const TRtcShellRow& row : rows) ZurRegCommand(row.name, row.fn, "");
  });
}

}  // namespace

std::string RtcDescribe(const google::protobuf::Message& record) {
  return DescribeRecord(record, {.single_line = true});
}

mt::TU32 RtcU32(uint32_t value) {
  mt::TU32 rec;
  rec.set_value(value);
  return rec;
}

mt::TBOOL32 RtcBool(bool value) {
  mt::TBOOL32 rec;
  rec.set_value(value);
  return rec;
}

// ---------------------------------------------------------------- start and stop

int MtRtcServiceStart(void* startParam) {
  std::lock_guard<std::mutex> lock(g_mtxRtcSvcStartStop);
  ZurRegModuleDll("mtrtcservicedll.dll");
  if (RtcSvcAppRunning()) return 1;  // already running: nothing to do
  const bool platformWasUp = ZurIsInitialized() != 0;
  if (MtEnsurePlatform(kMdlMtRtcSer, "MtRtcServiceStart") != 1) return 0;
  g_bRtcSvcOwnsPlatform.store(!platformWasUp);
  mtLogRegModule(kMdlMtRtcSer, "mtrtcservice", 0);
  mtLogRegModule(kMdlRtcAdp, "mtrtcadp", 0);
  if (MtConnectKernel(startParam, kMdlMtRtcSer, "[MtRtcServiceStart] connect to kernel failed! ") != 1) return 0;
  RtcRegCommandsOnce();
  if (MtStartApp(&g_cMtRtcServiceApp, kMtRtcServiceAlias, kMtRtcServiceAppId, kRtcSvcAppPriority, kRtcSvcAppQueue,
                 kRtcSvcAppStack, 0) != 1) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[MtRtcServiceStart] create app mtrtcservice(%u) failed",
                 static_cast<unsigned>(kMtRtcServiceAppId));
    return 0;
  }
  MT_LOG_INFO(kMdlMtRtcSer, "[MtRtcServiceStart]...\n");
  return 1;
}

int MtRtcServiceStop() {
  std::lock_guard<std::mutex> lock(g_mtxRtcSvcStartStop);
  int result = 1;
  if (RtcSvcAppRunning() && QuitApp(&g_cMtRtcServiceApp) != 1) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[MtRtcServiceStop] mtrtcservice(%u) did not quit in time",
                 static_cast<unsigned>(kMtRtcServiceAppId));
    result = 0;
  }
  MT_LOG_INFO(kMdlMtRtcSer, "[MtRtcServiceStop] ... ");
  // The platform layer belongs to whoever brought it up.
  if (g_bRtcSvcOwnsPlatform.exchange(false)) ZurQuit();
  return result;
}

// ---------------------------------------------------------------- posting

bool RtcPostToDispatch(CMtMsg& msg, uint32_t routeMode) {
  if (routeMode == kRtcRouteRequest) {
    msg.PushReqPath("");
  } else if (routeMode == kRtcRouteReply) {
    msg.SetSessionId(msg.PopReqPath());
  }
  std::string encoded;
  if (!msg.Encode(encoded)) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[PostToDispatch] msg encode failed, msg: %s ", msg.GetMsgId().c_str());
    return false;
  }
  return RtcPostEncodedTo(encoded, msg.GetMsgId(), MT_DISPATCH_IID, MtGetKernelNodeId(), "PostToDispatch");
}

bool RtcPostToSelf(const CMtMsg& msg) {
  std::string encoded;
  if (!msg.Encode(encoded)) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[PostToSelf] msg encode failed, msg: %s ", msg.GetMsgId().c_str());
    return false;
  }
  return RtcPostEncodedTo(encoded, msg.GetMsgId(), kMtRtcServiceInsId, 0, "PostToSelf");
}

bool RtcPostEncodedToDispatch(const std::string& encoded) {
  return RtcPostEncodedTo(encoded, "(encoded)", MT_DISPATCH_IID, MtGetKernelNodeId(), "PostToDispatch");
}

bool RtcPostNotify(std::string_view name, std::initializer_list<const google::protobuf::Message*> bodies) {
  CMtMsg msg = MtMakeMsg(name, bodies);
  return RtcPostToDispatch(msg, kRtcRouteNotify);
}

bool RtcPostSelf(std::string_view name, std::initializer_list<const google::protobuf::Message*> bodies) {
  return RtcPostToSelf(MtMakeMsg(name, bodies));
}

// ---------------------------------------------------------------- SDP helpers

void GetFingerPrint(const std::string& sdp, std::string& out) {
  const size_t at = sdp.find("fingerprint");
  if (at == std::string::npos) {
    MT_LOG_ERROR(kMdlMtRtcSer, "[GetFingerPrint] not find fingerprint in sdp, return ");
    return;
  }
  const size_t blank = sdp.find(' ', at);
  if (blank == std::string::npos) {
    out.clear();
    return;
  }
  // The attribute ends at its line end (CR LF, or a bare LF).
  const size_t begin = blank + 1;
  size_t end = sdp.find_first_of("\r\n", begin);
  if (end == std::string::npos) end = sdp.size();
  out.assign(sdp, begin, end - begin);
}

std::string RtcMaskSdp(std::string_view sdp) {
  std::string out;
  out.reserve(sdp.size());
  size_t pos = 0;
  while (pos < sdp.size()) {
    const size_t at = sdp.find(kRtcIcePwdAttr, pos);
    if (at == std::string_view::npos) break;
    const size_t value = at + std::strlen(kRtcIcePwdAttr);
    size_t end = sdp.find_first_of("\r\n", value);
    if (end == std::string_view::npos) end = sdp.size();
    out.append(sdp.substr(pos, value - pos));
    out.append(kRtcMaskedValue);
    pos = end;
  }
  out.append(sdp.substr(pos < sdp.size() ? pos : sdp.size()));
  return out;
}

// ---------------------------------------------------------------- list page size

uint16_t RtcListPageSize() { return g_wRtcListPageSize.load(); }
void RtcSetListPageSize(uint16_t size) { g_wRtcListPageSize.store(size); }
