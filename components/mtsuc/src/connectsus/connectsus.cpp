// The connection to the upgrade server: the library functions (on the
// user's task; they only post to the daemon), the ConnectSus daemon (on its
// own task: connect, register, forward, receive files) and the library's log.

#include "connectsus/connectsus.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "connectsus/connectsus_inst.h"
#include "connectsus/sus_protocol.h"
#include "connectsus/sus_xml.h"
#include "filetransfer/filetransfer.h"
#include "mtabstractinstance/mtapps.h"
#include "mtabstractinstance/mtlifecycle.h"
#include "mtlog/mtlog.h"
#include "zur/app.h"
#include "zur/log.h"
#include "zur/message.h"
#include "zur/node.h"
#include "zur/post.h"
#include "zur/shell.h"
#include "zur/socks5.h"
#include "zur/zur.h"

static_assert(kConnectSusAppId == kMtConnectSusApp);

namespace {

constexpr char kMdlConnectSus[] = "MDL_CONNECTSUS";
constexpr uint32_t kLocalPostTimeoutMs = 2000;
constexpr uint32_t kPrintMax = 2033;
constexpr uint32_t kSavePathMax = 255;  // answered in one length byte

using ConnectSusApp = zTemplate<CConnectSusInst, 1, CConnectSusData>;

std::atomic<bool> g_bInit{false};
std::atomic<bool> g_bAppCreated{false};
std::atomic<uint32_t> g_dwPrintLevel{0};
// The daemon's node, for CloseSus on the user's task.
std::atomic<uint32_t> g_dwNode{0};
// A test's port in place of kSusPort (0: none).
std::atomic<uint16_t> g_wTestPort{0};

uint16_t SusServerPort() {
  const uint16_t port = g_wTestPort.load();
  return port != 0 ? port : kSusPort;
}

ConnectSusApp& TheApp() {
  static ConnectSusApp* app = new ConnectSusApp;  // lives to process end, like the platform's tasks
  return *app;
}

const char* EventName(uint16_t event) {
  const char* name = ZurEventDesc(event);
  return name != nullptr ? name : "";
}

void AddEventNames() {
  static const struct {
    const char* name;
    uint16_t event;
  } kNames[] = {
      {"DEV_SUS_REG_REQ", DEV_SUS_REG_REQ},
      {"SUS_DEV_REG_ACK", SUS_DEV_REG_ACK},
      {"SUS_DEV_REG_NACK", SUS_DEV_REG_NACK},
      {"DEV_SUS_QUERY_RECOMMEND_VER_REQ", DEV_SUS_QUERY_RECOMMEND_VER_REQ},
      {"SUS_DEV_QUERY_RECOMMEND_VER_ACK", SUS_DEV_QUERY_RECOMMEND_VER_ACK},
      {"SUS_DEV_QUERY_RECOMMEND_VER_NACK", SUS_DEV_QUERY_RECOMMEND_VER_NACK},
      {"DEV_SUS_START_DOWNLOAD_REQ", DEV_SUS_START_DOWNLOAD_REQ},
      {"SUS_DEV_START_DOWNLOAD_ACK", SUS_DEV_START_DOWNLOAD_ACK},
      {"SUS_DEV_START_DOWNLOAD_NACK", SUS_DEV_START_DOWNLOAD_NACK},
      {"DEV_SUS_START_MODULE_REQ", DEV_SUS_START_MODULE_REQ},
      {"SUS_DEV_START_MODULE_ACK", SUS_DEV_START_MODULE_ACK},
      {"SUS_DEV_START_MODULE_NACK", SUS_DEV_START_MODULE_NACK},
      {"CONSUS_REG_TIMER", CONSUS_REG_TIMER},
      {"CONSUS_SET_DOWNLOAD_PATH", CONSUS_SET_DOWNLOAD_PATH},
      {"FT_UPLOAD_FILE_REQ", FT_UPLOAD_FILE_REQ},
      {"FT_UPLOAD_FILE_ACK", FT_UPLOAD_FILE_ACK},
      {"FT_UPLOAD_FILE_NACK", FT_UPLOAD_FILE_NACK},
      {"FT_RCV_PROGRESS_NTF", FT_RCV_PROGRESS_NTF},
      {"FT_RCV_RESULT_NTF", FT_RCV_RESULT_NTF},
  };
  for (const auto& n : kNames) ZurAddEventDesc(n.name, n.event);
}

void RegCommands() {
  static std::atomic<bool> done{false};
  if (done.exchange(true)) return;
  ZurRegCommand("mtconsushelp", ZUR_CMD_FN(mtconsushelp), "ConSus帮助");
  ZurRegCommand("mtconsusver", ZUR_CMD_FN(mtconsusver), "ConSus版本");
  ZurRegCommand("mtconsusloglevel", ZUR_CMD_FN(mtconsusloglevel), "设置ConSus调试打印级别");
}

// A post of the library functions to the daemon: local node, no source instance.
bool PostToDaemon(uint16_t event, const void* content, uint16_t len) {
  return ZurPost(kConnectSusDaemonIid, event, content, len, 0, 0, 0, kLocalPostTimeoutMs) == 0;
}

// The last path component of a save path.
std::string_view BaseName(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// A name a peer or a caller gives for a file: one path component, no
// control characters.
bool IsPlainName(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  for (const char c : name) {
    if (c == '/' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  }
  return true;
}

// Both: the save path is set before the request that needs it.
bool SetDownloadPath(const char* func, const char* path) {
  const size_t len = std::strlen(path);
  if (len > kSavePathMax) {
    ConSusPrint(0, "[%s] save path of %zu characters, at most %u!\n", func, len, kSavePathMax);
    return false;
  }
  if (!PostToDaemon(CONSUS_SET_DOWNLOAD_PATH, path, static_cast<uint16_t>(len + 1))) {
    ConSusPrint(0, "[%s] Set File Path failed!\n", func);
    return false;
  }
  return true;
}

template <size_t N>
void CopyText(char (&dst)[N], const char* src, size_t srcWidth) {
  const size_t n = strnlen(src, srcWidth < N - 1 ? srcWidth : N - 1);
  std::memcpy(dst, src, n);
  std::memset(dst + n, 0, N - n);
}

}  // namespace

// ---------------------------------------------------------------- library log

void ConSusPrint(uint8_t byLevel, const char* pchFormat, ...) {
  const uint32_t printLevel = g_dwPrintLevel.load();
  if (pchFormat == nullptr || (byLevel >= 3 && printLevel < 3)) return;
  char text[sizeof("[ConnectSus]: ") + kPrintMax] = "[ConnectSus]: ";
  const size_t head = std::strlen(text);
  va_list args;
  va_start(args, pchFormat);
  std::vsnprintf(text + head, kPrintMax + 1, pchFormat, args);
  va_end(args);
  const int screen = printLevel >= byLevel ? 1 : 0;
  const int file = byLevel < 3 ? 1 : 0;
  if (screen != 0 || file != 0) ZurPrintf(screen, file, "%s", text);
  MT_LOG_INFO(kMdlConnectSus, "%s", text);
}

void mtconsushelp() {
  ZurPrintf(1, 0, "\n\n");
  ZurPrintf(1, 0, "************************** ConSus调试命令 ********************\n\n");
  ZurPrintf(1, 0, " mtconsusver:             打印 ConSus 版本信息 \n");
  ZurPrintf(1, 0, " mtconsusloglevel:        设置 ConSus 打印等级(0--error 3--detail) \n");
  ZurPrintf(1, 0, "\n");
  ZurPrintf(1, 0, "**************************************************************\n\n");
}

void mtconsusver() {
  ZurPrintf(1, 0, "\n\n");
  ZurPrintf(1, 0, "************************** ConSus版本 *************************\n");
  ZurPrintf(1, 0, "\n");
  ZurPrintf(1, 0, "\tversion : %s \n", "4.8.0.0.0");
  ZurPrintf(1, 0, "\tcompile time: %s    %s\n", "02:20:39", "May 13 2023");
  ZurPrintf(1, 0, "\n");
  ZurPrintf(1, 0, "***************************************************************\n");
  ZurPrintf(1, 0, "\n");
}

void mtconsusloglevel(int32_t nLevel) { g_dwPrintLevel.store(static_cast<uint32_t>(nLevel)); }

const char* GetSusErrorDesc(uint32_t dwErrorId) {
  switch (dwErrorId) {
    case 21003: return "终端磁盘异常!";
    case 22000: return "服务器已达最大容量限制，暂时无法提供服务，请稍候再试!";
    case 22001: return "操作超时!";
    case 22002: return "服务器尚未启动完毕!";
    case 22003: return "登陆参数错误!";
    case 22004: return "还未登陆，不能进行操作!";
    case 22005: return "指定文件不存在!";
    case 22006: return "服务器中无此设备的版本，请稍后再试!";
    case 22007: return "解压缩文件失败!";
    case 23001: return "服务器内部错误!";
    case 23002: return "数据库执行失败!";
    case 23036: return "OEM标识不匹配!";
    case 24001: return "推荐版本不允许删除!";
    case 24003: return "上传的版本不合法!";
    case 24004: return "上传的版本已经存在!";
    case 24005: return "此设备的版本数量超过最大限制!";
    case 24006: return "版本文件不合法（不存在或大型不匹配）";
    case 24007: return "移动版本文件失败!";
    default: return "未知错误";
  }
}

// ---------------------------------------------------------------- library functions

bool InitSus(const TSusConnParam* ptConn, const TSusDevInfo* ptDev, MsgTranFunc pfMsg,
             ConnectSusStateFunc pfState) {
  ConSusPrint(3, "[InitSus] start InitSus()\n");
  if (g_bInit.load()) {
    ConSusPrint(0, "[InitSus] connectsuslib Init already, return FALSE!\n");
    return false;
  }
  if (ptConn == nullptr || ptDev == nullptr || ptConn->dwSusIp == 0 || pfMsg == nullptr || pfState == nullptr) {
    ConSusPrint(0, "[InitSus] InitSus param error, return FALSE!\n");
    return false;
  }
  bool started = false;
  if (MtInitPlatform(false, &started) != 1) {
    ZurPrintf(1, 0, "[InitSus] Zur initialize failed.");
    return false;
  }
  if (started) {
    ZurPrintf(1, 0, "[InitSus] Zur initialize Succ!");
    ZurOpenLogFile("connectsus.txt", 1024, 1);
  }
  AddEventNames();
  RegCommands();
  // The application lives as long as the platform: after a platform stop
  // (its tasks end) it is made again.
  const bool exists = static_cast<bool>(CAppRef(kConnectSusAppId));
  if (!g_bAppCreated.load() || !exists) {
    if (TheApp().CreateApp("ConnectSus", kConnectSusAppId, 90, 80, 204800) != 0) {
      ConSusPrint(0, "[InitSus] g_cConnectSusApp.CreateApp fail!\n");
      return false;
    }
    g_bAppCreated.store(true);
    ConSusPrint(1, "[InitSus] g_cConnectSusApp.CreateApp SUCC!\n");
  }
  CSusInitParam param{};
  param.tConn = *ptConn;
  param.pfMsgTran = pfMsg;
  param.pfState = pfState;
  param.tDev = *ptDev;
  g_bInit.store(true);
  if (!PostToDaemon(ZUR_POWERON, &param, sizeof param)) {
    g_bInit.store(false);  // nothing runs that would clear it
    ConSusPrint(1, "[InitSus] ZurPost ZUR_POWERON message to CConnectSusApp fail!\n");
    return false;
  }
  ConSusPrint(1, "[InitSus] ZurPost ZUR_POWERON message to CConnectSusApp SUCC!\n");
  return true;
}

void ConnectSusSetPortForTest(uint16_t port) { g_wTestPort.store(port); }

bool CloseSus() {
  ConSusPrint(3, "[CloseSus] call CloseSus()...\n");
  const uint32_t node = g_dwNode.load();
  // A node that has already gone is being reset by the daemon: nothing to close.
  if (node != 0 && ZurIsValidTcpNode(node) != 0) ZurDisconnectTcpNode(node);
  return true;
}

bool GetOptimalVer() {
  ConSusPrint(3, "[GetOptimalVer] call GetRecommendVer()...\n");
  if (!g_bInit.load()) {
    ConSusPrint(0, "[GetOptimalVer] not init....\n");
    return false;
  }
  if (!PostToDaemon(DEV_SUS_QUERY_RECOMMEND_VER_REQ, nullptr, 0)) {
    ConSusPrint(0, "[GetOptimalVer] ZurPost DEV_SUS_QUERY_RECOMMEND_VER_REQ message to CConnectSusApp fail!\n");
    return false;
  }
  return true;
}

bool LoadAssignedVer(uint32_t dwSn, const char* pchSavePath) {
  ConSusPrint(3, "[LoadAssignedVer] call LoadFile()....\n");
  if (!g_bInit.load()) {
    ConSusPrint(0, "[LoadAssignedVer] not init...\n");
    return false;
  }
  if (pchSavePath == nullptr || pchSavePath[0] == '\0') {
    ConSusPrint(0, "[LoadAssignedVer] NULL == szLoadPath || 0 == strlen(szLoadPath)!\n");
    return false;
  }
  if (!SetDownloadPath("LoadAssignedVer", pchSavePath)) return false;
  if (!PostToDaemon(DEV_SUS_START_DOWNLOAD_REQ, &dwSn, sizeof dwSn)) {
    ConSusPrint(0, "[LoadAssignedVer] ZurPost DEV_SUS_START_DOWNLOAD_REQ message to CConnectSusApp fail!\n");
    return false;
  }
  return true;
}

bool LoadAssignedModule(uint32_t dwSn, const char* pchModuleName, const char* pchSavePath) {
  ConSusPrint(3, "[LoadAssignedModule] call LoadAssignedModule()....\n");
  if (!g_bInit.load()) {
    ConSusPrint(0, "[LoadAssignedModule] not init...\n");
    return false;
  }
  if (pchModuleName == nullptr || pchModuleName[0] == '\0' || pchSavePath == nullptr) {
    ConSusPrint(0, "[LoadAssignedModule] NULL == szModuleName || 0 == strlen(szModuleName) || NULL == szLoadPath\n");
    return false;
  }
  const std::string_view name(pchModuleName);
  if (!IsPlainName(name) || name.size() > kSusModuleNameMax) {
    ConSusPrint(0, "[LoadAssignedModule] module name is not a plain file name of at most %u characters!\n",
                kSusModuleNameMax);
    return false;
  }
  if (!SetDownloadPath("LoadAssignedModule", pchSavePath)) return false;
  const std::string xml = SusModuleXml(dwSn, pchModuleName);
  if (!PostToDaemon(DEV_SUS_START_MODULE_REQ, xml.c_str(), static_cast<uint16_t>(xml.size() + 1))) {
    ConSusPrint(0, "[LoadAssignedModule] ZurPost DEV_SUS_START_MODULE_REQ message to CConnectSusApp fail!\n");
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- daemon

uint32_t ConnectSusNodeId() { return g_dwNode.load(); }

void CConnectSusInst::InstanceEntry(CMessage* pcMsg) {
  if (pcMsg == nullptr) ConSusPrint(0, "[InstanceEntry] NULL == pcMsg!\n");
}

void CConnectSusInst::InstanceExit() { KillTimer(CONSUS_REG_TIMER); }

void CConnectSusInst::Adopt(const CSusInitParam& tParam, uint32_t dwNode, uint32_t dwState) {
  m_tParam = tParam;
  SetNode(dwNode);
  NextState(dwState);
}

void CConnectSusInst::SetNode(uint32_t dwNode) {
  m_dwNode = dwNode;
  g_dwNode.store(dwNode);
}

void CConnectSusInst::DaemonInstanceEntry(CMessage* pcMsg, CApp* pcApp) {
  if (pcMsg == nullptr || pcApp == nullptr) {
    ConSusPrint(0, "[DaemonInstanceEntry] NULL == pcMsg || NULL == pcApp!\n");
    return;
  }
  const uint16_t event = pcMsg->event;
  ConSusPrint(1, "[DaemonInstanceEntry] Receive Msg %u(%s)!\n", event, EventName(event));
  switch (event) {
    case ZUR_POWERON: DaemonProcPoweron(pcMsg); break;
    case ZUR_DISCONNECT: DaemonProcDisconnect(pcMsg); break;
    case CONSUS_REG_TIMER: DaemonProcRegistTimeOut(); break;
    case CONSUS_SET_DOWNLOAD_PATH: DaemonProcSetDownLoadPath(pcMsg); break;
    case SUS_DEV_REG_ACK: DaemonProcRegistAck(pcMsg); break;
    case SUS_DEV_REG_NACK: DaemonProcRegistNack(pcMsg); break;
    case DEV_SUS_QUERY_RECOMMEND_VER_REQ: DaemonProcGetRecommendReq(pcMsg); break;
    case DEV_SUS_START_DOWNLOAD_REQ: DaemonProcStartLoadVerReq(pcMsg); break;
    case DEV_SUS_START_MODULE_REQ: DaemonProcStartLoadModuleReq(pcMsg); break;
    case SUS_DEV_QUERY_RECOMMEND_VER_ACK: DaemonProcGetRecommendAck(pcMsg); break;
    case SUS_DEV_QUERY_RECOMMEND_VER_NACK: DaemonProcGetRecommendNack(pcMsg); break;
    case SUS_DEV_START_DOWNLOAD_NACK: DaemonProcStartLoadVerNack(pcMsg); break;
    case SUS_DEV_START_MODULE_NACK: DaemonProcStartLoadModuleNack(pcMsg); break;
    case SUS_DEV_START_DOWNLOAD_ACK: DaemonProcStartLoadVerAck(); break;
    case SUS_DEV_START_MODULE_ACK: DaemonProcStartLoadModuleAck(); break;
    case FT_UPLOAD_FILE_REQ: DaemonProcLoadFileReq(pcMsg); break;
    case FT_RCV_PROGRESS_NTF: DaemonProcLoadFileProgressNtf(pcMsg); break;
    case FT_RCV_RESULT_NTF: DaemonProcLoadFileResultNtf(pcMsg); break;
    default:
      ConSusPrint(0, "[DaemonInstanceEntry]Receive wrong message %u(%s) !\n", event, EventName(event));
      break;
  }
}

bool CConnectSusInst::InState(uint32_t dwState, const char* pchFunc) {
  if (CurState() == dwState) return true;
  static const char* const kNames[] = {"STATE_IDLE", "STATE_CONNECT", "STATE_NORMAL"};
  ConSusPrint(0, "[%s] CurState.%u != %s \n", pchFunc, CurState(), kNames[dwState]);
  return false;
}

void CConnectSusInst::DaemonProcPoweron(CMessage* pcMsg) {
  if (pcMsg->content == nullptr || pcMsg->length != sizeof(CSusInitParam)) {
    ConSusPrint(0, "[DaemonProcPoweron] NULL == pcMsg->content || sizeof(CSusInitParam) != pcMsg->length!\n");
    return;
  }
  NextState(STATE_IDLE);
  std::memcpy(&m_tParam, pcMsg->content, sizeof m_tParam);
  m_tParam.achSavePath[0] = '\0';
  m_dwSusIid = 0;
  m_bFileWanted = false;
  TFileRcvParam rcv{};
  rcv.byThreadNum = 1;
  rcv.dwNotifyAppId = ZurMakeIID(GetAppID(), CINSTANCE_DAEMON);
  rcv.dwResume = 1;
  if (!FileRcvAppInit(1, &rcv)) {
    ConSusPrint(0, "[DaemonProcPoweron] FileRcvAppInit err, return!\n");
    ResetConnect();
    return;
  }
  DaemonProcConnectSUS();
}

void CConnectSusInst::DaemonProcConnectSUS() {
  if (!InState(STATE_IDLE, "DaemonProcConnectSUS")) return;
  ConSusPrint(2, "[DaemonProcConnectSUS] receive connect msg!");
  const TSusConnParam& conn = m_tParam.tConn;
  const uint16_t port = SusServerPort();  // never the caller's: the server listens on kSusPort
  // The server's node reaches this daemon and the file-receiving
  // applications only, from its first frame on.
  uint16_t apps[2 + kMtFileRcvThreadAppCount] = {kMtConnectSusApp, kMtFileRcvMgrApp};
  for (uint16_t i = 0; i < kMtFileRcvThreadAppCount; ++i) apps[2 + i] = static_cast<uint16_t>(kMtFileRcvThreadApp + i);
  uint32_t node = 0;
  {
    CZurNodeLimitScope limit(apps, sizeof apps / sizeof apps[0]);
    if (conn.bUseProxy == 1) {
      TZurSock5Proxy proxy{};
      proxy.dwProxyIp = conn.tProxy.dwProxyIp;
      proxy.wProxyPort = conn.tProxy.wProxyPort;
      proxy.byAuthNum = conn.tProxy.byAuthNum;
      std::memcpy(proxy.abyAuthMethod, conn.tProxy.abyAuthMethod, sizeof proxy.abyAuthMethod);
      CopyText(proxy.achUserName, conn.tProxy.achUserName, sizeof conn.tProxy.achUserName);
      CopyText(proxy.achPassword, conn.tProxy.achPassword, sizeof conn.tProxy.achPassword);
      node = ZurConnectTcpNodeThroughSock5Proxy(&proxy, conn.dwSusIp, port, kSusHeartbeatSec, kSusHeartbeatNum,
                                                kSusConnectTimeoutMs);
      std::memset(proxy.achPassword, 0, sizeof proxy.achPassword);
    } else {
      node = ZurConnectTcpNode(conn.dwSusIp, port, kSusHeartbeatSec, kSusHeartbeatNum, kSusConnectTimeoutMs, nullptr,
                               0);
    }
  }
  if (node == 0) {
    ConSusPrint(0, "[DaemonProcConnectSUS] ZurConnectTcpNode fail!\n");
    ResetConnect();
    return;
  }
  ConSusPrint(2, "[DaemonProcConnectSUS] ZurConnectTcpNode succeed! \n");
  ZurNodeDiscCBRegQ(node, GetAppID(), CINSTANCE_DAEMON);
  ZurSetHBParam(node, kSusHeartbeatSec, kSusHeartbeatNum);
  NextState(STATE_CONNECT);
  SetNode(node);
  DaemonProcRegistReq();
}

void CConnectSusInst::DaemonProcRegistReq() {
  if (!InState(STATE_CONNECT, "DaemonProcRegistReq")) return;
  const std::string xml = SusRegXml(m_tParam.tDev, ZurNodeLocalIpGet(m_dwNode));
  (void)PostMsgToSusDaemon(DEV_SUS_REG_REQ, xml.data(), static_cast<uint16_t>(xml.size()));
  if (SetTimer(CONSUS_REG_TIMER, kSusRegTimeoutMs) != 0) ConSusPrint(0, "[DaemonProcRegistReq] SetTimer fail!\n");
}

void CConnectSusInst::DaemonProcRegistAck(CMessage* pcMsg) {
  if (!InState(STATE_CONNECT, "DaemonProcRegistAck")) return;
  ConSusPrint(2, "[DaemonProcRegistAck] Regist SUS successful! \n");
  KillTimer(CONSUS_REG_TIMER);
  NextState(STATE_NORMAL);
  m_dwSusIid = pcMsg->srcid;
  if (m_tParam.pfState != nullptr) m_tParam.pfState(1);
}

void CConnectSusInst::DaemonProcRegistNack(CMessage* pcMsg) {
  if (!InState(STATE_CONNECT, "DaemonProcRegistNack")) return;
  KillTimer(CONSUS_REG_TIMER);
  uint32_t id = 0;
  if (!SusReadNackXml(pcMsg->content, pcMsg->length, &id)) {
    ConSusPrint(0, "[DaemonProcRegistNack] tNack.XmlToStruct fail! \n");
  }
  ConSusPrint(0, "[DaemonProcRegistNack] Regist SUS fail! ErrID.%u:%s \n", id, GetSusErrorDesc(id));
  ResetConnect();
}

void CConnectSusInst::DaemonProcRegistTimeOut() {
  if (!InState(STATE_CONNECT, "DaemonProcRegistTimeOut")) return;
  ConSusPrint(0, "[DaemonProcRegistNack] Regist SUS time out!");
  ResetConnect();
}

void CConnectSusInst::ResetConnect() {
  KillTimer(CONSUS_REG_TIMER);
  if (m_dwNode != 0) {
    // This reset reports the end itself: the node's disconnection is not
    // reported again (it would reach a later connection).
    ZurNodeDelDiscCB(m_dwNode, GetAppID(), CINSTANCE_DAEMON);
    ZurDisconnectTcpNode(m_dwNode);
  }
  const ConnectSusStateFunc pfState = m_tParam.pfState;
  std::memset(&m_tParam, 0, sizeof m_tParam);
  std::memcpy(m_tParam.tDev.achOemMark, kSusDefaultOemMark, sizeof kSusDefaultOemMark);
  SetNode(0);
  m_dwSusIid = 0;
  m_bFileWanted = false;
  g_bInit.store(false);
  NextState(STATE_IDLE);
  if (pfState != nullptr) pfState(0);
}

void CConnectSusInst::DaemonProcDisconnect(CMessage* pcMsg) {
  ConSusPrint(0, "[DaemonProcDisconnect] 收到断链消息!\n");
  if (pcMsg->content == nullptr || pcMsg->length < sizeof(uint32_t)) {
    ConSusPrint(0, "[DaemonProcDisconnect] NULL == pcMsg || NULL == pcMsg->content!\n");
    return;
  }
  if (CurState() == STATE_IDLE) {
    ConSusPrint(0, "[DaemonProcDisconnect]Wrong message %u(%s) received in state %u!\n", pcMsg->event,
                EventName(pcMsg->event), CurState());
    return;
  }
  uint32_t node = 0;
  std::memcpy(&node, pcMsg->content, sizeof node);
  if (node != m_dwNode) {
    ConSusPrint(1, "[DaemonProcDisconnect] node %u is not the server's node %u, ignored\n", node, m_dwNode);
    return;
  }
  KillTimer(CONSUS_REG_TIMER);
  SetNode(0);  // gone already
  ResetConnect();
}

void CConnectSusInst::DaemonProcSetDownLoadPath(CMessage* pcMsg) {
  if (pcMsg->content == nullptr || pcMsg->length == 0) {
    ConSusPrint(0, "[DaemonProcSetDownLoadPath] NULL == pcMsg || NULL == pcMsg->content!\n");
    return;
  }
  const char* text = reinterpret_cast<const char*>(pcMsg->content);
  const size_t len = strnlen(text, pcMsg->length);
  if (len > kSavePathMax) {
    // Never kept cut: a shortened path would store the file elsewhere.
    ConSusPrint(0, "[DaemonProcSetDownLoadPath] save path of %zu characters, at most %u!\n", len, kSavePathMax);
    m_tParam.achSavePath[0] = '\0';
    return;
  }
  std::memcpy(m_tParam.achSavePath, text, len);
  m_tParam.achSavePath[len] = '\0';
}

void CConnectSusInst::DaemonProcGetRecommendReq(CMessage* pcMsg) {
  if (!InState(STATE_NORMAL, "DaemonProcGetRecommendReq")) return;
  (void)PostMsgToSus(pcMsg->event, pcMsg->content, pcMsg->length);
}

void CConnectSusInst::DaemonProcStartLoadVerReq(CMessage* pcMsg) {
  if (!InState(STATE_NORMAL, "DaemonProcStartLoadVerReq")) return;
  if (PostMsgToSus(pcMsg->event, pcMsg->content, pcMsg->length)) m_bFileWanted = true;
  ConSusPrint(2, "[DaemonProcStartLoadVerReq] 开始向服务器请求下载指定版本! \n");
}

void CConnectSusInst::DaemonProcStartLoadModuleReq(CMessage* pcMsg) {
  if (!InState(STATE_NORMAL, "DaemonProcStartLoadModuleReq")) return;
  if (PostMsgToSus(pcMsg->event, pcMsg->content, pcMsg->length)) m_bFileWanted = true;
  ConSusPrint(2, "[DaemonProcStartLoadModuleReq] 开始向服务器请求下载模块文件! \n");
}

bool CConnectSusInst::PostTo(const char* pchFunc, uint32_t dwIid, uint16_t wEvent, const void* pContent,
                             uint16_t wLen) {
  const bool ok = post(dwIid, wEvent, pContent, wLen, m_dwNode) == 0;
  if (ok) {
    ConSusPrint(2, "[%s] Post message %u(%s) To Sus<Node.%u IId.%u>!\n", pchFunc, wEvent, EventName(wEvent), m_dwNode,
                dwIid);
  } else {
    ConSusPrint(1, "[%s] Post Event %u(%s) To Sus<Node.%u IId.%u> failed!\n", pchFunc, wEvent, EventName(wEvent),
                m_dwNode, dwIid);
  }
  return ok;
}

bool CConnectSusInst::PostMsgToSus(uint16_t wEvent, const void* pContent, uint16_t wLen) {
  return PostTo("PostMsgToSus", m_dwSusIid != 0 ? m_dwSusIid : kSusServerDaemonIid, wEvent, pContent, wLen);
}

bool CConnectSusInst::PostMsgToSusDaemon(uint16_t wEvent, const void* pContent, uint16_t wLen) {
  return PostTo("PostMsgToSusDaemon", kSusServerDaemonIid, wEvent, pContent, wLen);
}

void CConnectSusInst::MsgTran(uint32_t dwType, const void* pData, uint16_t wLen) {
  if (m_tParam.pfMsgTran == nullptr) {
    ConSusPrint(0, "MsgTranFunc is null, CallBackType[%u],return!\n", dwType);
    return;
  }
  m_tParam.pfMsgTran(dwType, pData, wLen);
}

void CConnectSusInst::DaemonProcGetRecommendAck(CMessage* pcMsg) {
  if (!InState(STATE_NORMAL, "DaemonProcGetRecommendAck")) return;
  TSusVerInfo ver = SusEmptyVerInfo();
  if (!SusReadVerXml(pcMsg->content, pcMsg->length, &ver)) {
    ConSusPrint(0, "[DaemonProcGetRecommendAck] tVerInfo.XmlToStruct() fail!\n");
  }
  ConSusPrint(2, "[DaemonProcGetRecommendAck] 获取推荐版本信息成功! Sn:%u, OemMark:%s, DevType:%s, SoftVer:%s \n",
              ver.m_dwSn, ver.m_szOemMark, ver.m_szDevType, ver.m_szSoftVer);
  MsgTran(emSusRecommendVer, &ver, sizeof ver);
}

void CConnectSusInst::DaemonProcGetRecommendNack(CMessage* pcMsg) {
  ProcNack(pcMsg, "DaemonProcGetRecommendNack", "获取推荐版本信息失败!", emSusRecommendVerErr);
}

void CConnectSusInst::DaemonProcStartLoadVerNack(CMessage* pcMsg) {
  ProcNack(pcMsg, "DaemonProcStartLoadVerNack", "开始下载指定版本失败!", emSusLoadFileErr);
}

void CConnectSusInst::DaemonProcStartLoadModuleNack(CMessage* pcMsg) {
  ProcNack(pcMsg, "DaemonProcStartLoadModuleNack", "开始下载模块失败!", emSusLoadFileErr);
}

void CConnectSusInst::ProcNack(CMessage* pcMsg, const char* pchFunc, const char* pchWhat, uint32_t dwType) {
  if (!InState(STATE_NORMAL, pchFunc)) return;
  uint32_t id = 0;
  if (!SusReadNackXml(pcMsg->content, pcMsg->length, &id)) {
    ConSusPrint(0, "[%s] tNack.XmlToStruct() fail! \n", pchFunc);
  }
  ConSusPrint(0, "[%s] %s ErrID.%u:%s \n", pchFunc, pchWhat, id, GetSusErrorDesc(id));
  if (dwType == emSusLoadFileErr) m_bFileWanted = false;  // no file follows a refusal
  MsgTran(dwType, &id, sizeof id);
}

void CConnectSusInst::DaemonProcStartLoadVerAck() {
  if (!InState(STATE_NORMAL, "DaemonProcStartLoadVerAck")) return;
  ConSusPrint(2, "[DaemonProcStartLoadVerAck] 开始下载指定版本成功! \n");
}

void CConnectSusInst::DaemonProcStartLoadModuleAck() {
  if (!InState(STATE_NORMAL, "DaemonProcStartLoadRecommendAck")) return;
  ConSusPrint(2, "[DaemonProcStartLoadRecommendAck] 开始下载模块成功! \n");
}

void CConnectSusInst::DaemonProcLoadFileReq(CMessage* pcMsg) {
  ConSusPrint(2, "[DaemonProcLoadFileReq] Recv UpLoadFileReq!\n");
  // u32 sender node, u32 name length L (at most 127), L bytes of name.
  uint32_t node = 0, nameLen = 0;
  std::string name;
  bool readable = pcMsg->content != nullptr && pcMsg->length >= 8;
  if (readable) {
    std::memcpy(&node, pcMsg->content, 4);
    std::memcpy(&nameLen, pcMsg->content + 4, 4);
    readable = nameLen <= 127 && nameLen <= pcMsg->length - 8u;
  }
  if (readable) {
    const char* p = reinterpret_cast<const char*>(pcMsg->content + 8);
    name.assign(p, strnlen(p, nameLen));
  }
  const std::string_view path(m_tParam.achSavePath);
  const char* why = nullptr;
  if (!readable) {
    why = "unreadable request";
  } else if (!m_bFileWanted) {
    why = "no download outstanding";
  } else if (m_dwNode == 0 || node != m_dwNode) {
    why = "not from the server's node";
  } else if (path.empty() || path.size() > kSavePathMax) {
    why = "no save path";
  } else if (!IsPlainName(name) || name != BaseName(path)) {
    why = "not the file asked for";
  }
  if (why != nullptr) {
    ConSusPrint(0, "[DaemonProcLoadFileReq] file refused (%s)\n", why);
    if (post(pcMsg->srcid, FT_UPLOAD_FILE_NACK, nullptr, 0, 0) != 0) {
      ConSusPrint(1, "[DaemonProcLoadFileReq] Post FT_UPLOAD_FILE_NACK failed!\n");
    }
    return;
  }
  uint8_t ack[1 + kSavePathMax];
  ack[0] = static_cast<uint8_t>(path.size());
  std::memcpy(ack + 1, path.data(), path.size());
  if (post(pcMsg->srcid, FT_UPLOAD_FILE_ACK, ack, static_cast<uint16_t>(1 + path.size()), 0) != 0) {
    ConSusPrint(1, "[DaemonProcLoadFileReq] Post FT_UPLOAD_FILE_ACK failed!\n");
  }
}

void CConnectSusInst::DaemonProcLoadFileProgressNtf(CMessage* pcMsg) {
  if (pcMsg->content == nullptr || pcMsg->length != sizeof(TTransFileState)) {
    ConSusPrint(0,
                "[DaemonProcLoadFileProgressNtf] NULL == pcMsg->content || sizeof(TTransFileState) != "
                "pcMsg->length!\n");
    return;
  }
  TTransFileState state;
  std::memcpy(&state, pcMsg->content, sizeof state);
  const uint32_t sizes[2] = {state.dwTransSize, state.dwFileSize};
  MsgTran(emSusLoadFileProgress, sizes, sizeof sizes);
  ConSusPrint(3, "[DaemonProcLoadFileProgressNtf] 文件下载进度上报<dwCurSize:%u, dwTotalSize:%u> \n", sizes[0],
              sizes[1]);
}

void CConnectSusInst::DaemonProcLoadFileResultNtf(CMessage* pcMsg) {
  if (pcMsg->content == nullptr || pcMsg->length != sizeof(TTransFileState)) {
    ConSusPrint(0,
                "[DaemonProcLoadFileResultNtf] NULL == pcMsg->content || sizeof(TTransFileState) != pcMsg->length!\n");
    return;
  }
  TTransFileState state;
  std::memcpy(&state, pcMsg->content, sizeof state);
  m_bFileWanted = false;
  if (state.dwResult == FT_RESULT_OK) {
    MsgTran(emSusLoadFileOk, nullptr, 0);
    ConSusPrint(0, "[DaemonProcLoadFileResultNtf] 文件下载成功!\n");
    return;
  }
  const uint32_t id = state.dwResult == FT_RESULT_DISK_FULL ? kSusErrDisk : kSusErrTimeout;
  ConSusPrint(0, "[DaemonProcLoadFileResultNtf] 文件下载失败!原因:%s\n", GetSusErrorDesc(id));
  MsgTran(emSusLoadFileErr, &id, sizeof id);
}
