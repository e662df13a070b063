// The receiving side of the file transfer: start-up, the manager's dispatch
// and the receive threads (request, the notify application's decision, frame
// requests, frames, resume, end, time-outs and the loss of the sender's node).

#include "filetransfer/filercv.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "filetransfer/ft_print.h"
#include "filetransfer/ft_wire.h"
#include "mtabstractinstance/mtlifecycle.h"
#include "zur/clock.h"
#include "zur/log.h"
#include "zur/node.h"
#include "zur/post.h"
#include "zur/shell.h"
#include "zur/zur.h"

namespace {

constexpr uint32_t kDecisionWaitMs = 300000;
constexpr uint32_t kFrameWaitMs = 10000;
constexpr uint32_t kFrameRetries = 3;
constexpr uint8_t kMismatchLimit = 4;
constexpr uint64_t kReportEveryMs = 10000;
// Bytes of the frames held before they are written: one burst.
constexpr uint32_t kPendingCap = kFtBurstFrames * kFtFrameSize;

// Writes all `n` bytes at `offset`; false with errno set when it could not.
bool FtWriteAt(int fd, const void* data, size_t n, uint64_t offset) {
  const auto* p = static_cast<const uint8_t*>(data);
  size_t done = 0;
  while (done < n) {
    const ssize_t w = pwrite(fd, p + done, n - done, static_cast<off_t>(offset + done));
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return false;
    if (w == 0) {
      errno = EIO;
      return false;
    }
    done += static_cast<size_t>(w);
  }
  return true;
}
constexpr const char* kDefaultRcvDir = "/opt/mcu/download";

CFileRcvMgrApp& MgrApp() {
  static CFileRcvMgrApp* app = new CFileRcvMgrApp;  // lives to process end, as the platform expects
  return *app;
}

const TFileRcvParam& Param() { return MgrApp().tParam; }

const char* EventName(uint16_t event) {
  const char* n = ZurEventDesc(event);
  return n != nullptr ? n : "";
}

bool Exists(const char* path) {
  struct stat st {};
  return path[0] != '\0' && stat(path, &st) == 0;
}

void RemoveIfExists(const char* path) {
  if (path[0] != '\0') unlink(path);
}

void CopyCut(char* dst, size_t size, const std::string& src) {
  const size_t n = std::min(src.size(), size - 1);
  memcpy(dst, src.data(), n);
  dst[n] = '\0';
}

int SetRcvLogLevel(intptr_t level) {
  ft::g_rcvPrintLevel.store(static_cast<uint8_t>(level), std::memory_order_relaxed);
  return 0;
}

void AddEventNames() {
  static const struct {
    const char* name;
    uint16_t event;
  } kNames[] = {
      {"FT_SEND_FILE_REQ", FT_SEND_FILE_REQ},         {"FT_SEND_FILE_ACK", FT_SEND_FILE_ACK},
      {"FT_SEND_FILE_NACK", FT_SEND_FILE_NACK},       {"FT_REQ_FRAME_CMD", FT_REQ_FRAME_CMD},
      {"FT_FRAME_CMD", FT_FRAME_CMD},                 {"FT_TRANS_RESULT_NTF", FT_TRANS_RESULT_NTF},
      {"FT_SEND_WAIT_TIMER", FT_SEND_WAIT_TIMER},     {"FT_RCV_WAIT_TIMER", FT_RCV_WAIT_TIMER},
      {"FT_SEND_RESULT_NTF", FT_SEND_RESULT_NTF},     {"FT_SEND_PROGRESS_NTF", FT_SEND_PROGRESS_NTF},
      {"FT_UPLOAD_FILE_REQ", FT_UPLOAD_FILE_REQ},     {"FT_UPLOAD_FILE_ACK", FT_UPLOAD_FILE_ACK},
      {"FT_UPLOAD_FILE_NACK", FT_UPLOAD_FILE_NACK},   {"FT_RCV_PROGRESS_NTF", FT_RCV_PROGRESS_NTF},
      {"FT_RCV_RESULT_NTF", FT_RCV_RESULT_NTF},
  };
  for (const auto& n : kNames) {
    if (ZurEventDesc(n.event) == nullptr) ZurAddEventDesc(n.name, n.event);
  }
}

std::atomic<bool> g_rcvInited{false};

// From FileRcvAppQuit to the manager (this process only): quit the receive
// threads. The manager creates them on its power-on, so a quit that comes
// through its queue finds every one of them made, however soon after the
// start it was asked for.
constexpr uint16_t kRcvQuitThreads = 40630;

}  // namespace

namespace ft {
void AddEventNamesOnce() {
  static const bool once = (AddEventNames(), true);
  (void)once;
}
}  // namespace ft

// ---------------------------------------------------------------- start-up

bool FileRcvAppInit(uint32_t dwFlag, const TFileRcvParam* ptParam) {
  if (g_rcvInited.load()) return true;
  if (dwFlag != 1 || ptParam == nullptr) return false;
  TFileRcvParam param = *ptParam;
  if (param.byThreadNum == 0) param.byThreadNum = 3;
  if (param.byThreadNum > kMtFileRcvThreadAppCount) param.byThreadNum = kMtFileRcvThreadAppCount;
  param.achRcvDir[sizeof(param.achRcvDir) - 1] = '\0';
  if (param.achRcvDir[0] == '\0') snprintf(param.achRcvDir, sizeof(param.achRcvDir), "%s", kDefaultRcvDir);
  if (MtInitPlatform() != 1) {
    ZurPrintf(1, 0, "Zur initialize failed.");
    return false;
  }
  static const bool registered = (ZurRegCommand("setrcvloglevel", ZUR_CMD_FN(SetRcvLogLevel), "Set Rcv App Log level"),
                                  true);
  (void)registered;
  ft::AddEventNamesOnce();
  constexpr TMtAppRow row = MtAppRow(kMtFileRcvMgrApp);
  CFileRcvMgrApp& app = MgrApp();
  if (app.CreateApp(row.name, row.appId, row.priority, row.queueSize, row.stackSize) != 0) return false;
  app.tParam = param;
  for (char* c = app.tParam.achRcvDir; *c != '\0'; ++c) {
    if (*c == '\\') *c = '/';
  }
  const size_t len = strlen(app.tParam.achRcvDir);
  if (len > 1 && app.tParam.achRcvDir[len - 1] == '/') app.tParam.achRcvDir[len - 1] = '\0';
  app.bInited = true;
  g_rcvInited.store(true);
  (void)ZurPost(ZurMakeIID(kMtFileRcvMgrApp, CINSTANCE_DAEMON), ZUR_POWERON, nullptr, 0, 0,
                ZurMakeIID(0, CINSTANCE_ALIAS), 0, 2000);
  return true;
}

void FileRcvAppQuit() {
  // Nothing to end when the receiving side is not running: a quit posted to
  // an application that is not there is an error of the platform.
  if (!g_rcvInited.load()) return;
  CFileRcvMgrApp& app = MgrApp();
  // The receive threads may not be made yet (the manager makes them on its
  // power-on): the manager quits them, then itself, in its queue's order.
  if (ZurPost(ZurMakeIID(kMtFileRcvMgrApp, CINSTANCE_DAEMON), kRcvQuitThreads, nullptr, 0, 0,
              ZurMakeIID(0, CINSTANCE_ALIAS), 0, 2000) != 0) {
    ZurPrintf(1, 0, "Post the threads' quit to FileRcvMgr fail!\n");
  }
  if (ZurPost(ZurMakeIID(kMtFileRcvMgrApp, 0), ZUR_QUIT, nullptr, 0, 0, ZurMakeIID(0, CINSTANCE_ALIAS), 0, 2000) !=
      0) {
    ZurPrintf(1, 0, "Post ZUR_QUIT to FileRcvMgr fail!\n");
  }
  app.bInited = false;
  g_rcvInited.store(false);
}

// ---------------------------------------------------------------- manager

void CFileRcvMgrInst::DaemonInstanceEntry(CMessage* msg, CApp* /*app*/) {
  if (msg == nullptr) return;
  switch (msg->event) {
    case ZUR_POWERON: DaemonProcPowerOn(); break;
    case FT_SEND_FILE_REQ: DaemonProcUploadFileReq(msg); break;
    case kRcvQuitThreads:
      if (msg->srcnode == 0) DaemonProcQuitThreads();
      break;
    default: break;
  }
}

void CFileRcvMgrInst::DaemonProcQuitThreads() {
  CFileRcvMgrApp& app = MgrApp();
  for (uint32_t i = 1; i <= app.tParam.byThreadNum && i <= kMtFileRcvThreadAppCount; ++i) {
    const uint16_t id = static_cast<uint16_t>(kMtFileRcvMgrApp + i);
    if (!CAppRef(id)) continue;  // its creation failed at the power-on
    if (post(ZurMakeIID(id, 0), ZUR_QUIT) != 0) {
      FT_RCV_PRINT(1, "[DaemonProcQuitThreads] Post ZUR_QUIT to FileRcvThreadApp %u fail\n", static_cast<unsigned>(id));
    }
  }
}

void CFileRcvMgrInst::DaemonProcPowerOn() {
  CFileRcvMgrApp& app = MgrApp();
  for (uint32_t i = 1; i <= app.tParam.byThreadNum; ++i) {
    app.insarray[i - 1].ProcPowerOn();
  }
}

void CFileRcvMgrInst::ProcPowerOn() {
  constexpr TMtAppRow row = MtAppRow(kMtFileRcvThreadApp);
  const uint16_t id = static_cast<uint16_t>(kMtFileRcvMgrApp + GetInsID());
  if (m_threadApp.CreateApp(row.name, id, row.priority, row.queueSize, row.stackSize) != 0) {
    FT_RCV_PRINT(1, "[ProcPowerOn] CreateApp failed in inst.%d!\n", GetInsID());
    return;
  }
  (void)post(ZurMakeIID(id, CINSTANCE_DAEMON), ZUR_POWERON);
}

void CFileRcvMgrInst::DaemonProcUploadFileReq(const CMessage* msg) {
  const ft::Body body = ft::BodyOf(msg->content, msg->length);
  ft::SendFileReq req;
  if (!ft::ParseSendFileReq(body.data, body.len, &req)) {
    FT_RCV_PRINT(1, "[DaemonProcUploadFileReq] Malformed request (%u bytes) from node %u dropped!\n", msg->length,
                 msg->srcnode);
    return;
  }
  CFileRcvMgrApp& app = MgrApp();
  uint32_t chosen = 0;
  for (uint32_t i = 1; i <= app.tParam.byThreadNum; ++i) {
    if (app.insarray[i - 1].ThreadApp().daemIns.CurState() == CFileRcvInst::kIdle) {
      chosen = i;
      break;
    }
  }
  if (chosen == 0) {
    FT_RCV_PRINT(1, "[DaemonProcUploadFileReq] No idle instance!\n");
    uint8_t head[kFtHeadSize];
    const uint32_t n = ft::BuildHeadOnly(head, nullptr, 0);
    (void)post(msg->srcid, FT_SEND_FILE_NACK, head, static_cast<uint16_t>(n), msg->srcnode);
    return;
  }
  const uint32_t n = ft::BuildForwardedReq(m_abyBuf, msg->srcnode, msg->srcid, body.data, body.len);
  (void)post(ZurMakeIID(static_cast<uint16_t>(kMtFileRcvMgrApp + chosen), CINSTANCE_DAEMON), FT_SEND_FILE_REQ,
             m_abyBuf, static_cast<uint16_t>(n));
}

// ---------------------------------------------------------------- receive thread

void CFileRcvInst::DaemonInstanceEntry(CMessage* msg, CApp* app) {
  if (msg == nullptr) {
    FT_RCV_PRINT(1, "[InstanceEntry] receive pcMsg is NULL!\n");
    return;
  }
  m_pApp = app;
  Handle(msg);
}

void CFileRcvInst::Handle(const CMessage* msg) {
  // Held frames reach the file before anything else is looked at.
  if (msg->event != FT_FRAME_CMD && m_dwPendingLen != 0 && !WritePending()) PendingWriteFailed(errno);
  switch (msg->event) {
    case ZUR_POWERON: PowerOn(); break;
    case FT_SEND_FILE_REQ: UploadFileReq(msg); break;
    case FT_UPLOAD_FILE_ACK:
    case FT_UPLOAD_FILE_NACK: RcvFileRsp(msg); break;
    case FT_FRAME_CMD: FrameCmd(msg); break;
    case FT_RCV_WAIT_TIMER: WaitTimer(); break;
    case ZUR_DISCONNECT: Disconnect(msg); break;
    default: break;
  }
  // Held frames are written once nothing else waits in this thread's queue
  // (the request for the next burst went out before): the write is done
  // while the request travels.
  if (m_dwPendingLen != 0 && (m_pApp == nullptr || m_pApp->GetMsgWaitingNum() == 0) && !WritePending()) {
    PendingWriteFailed(errno);
  }
}

void CFileRcvInst::InstanceExit() {
  KillTimer(FT_RCV_WAIT_TIMER);
  CloseFiles();
  FT_RCV_PRINT(1, "[CFileRcvInst::InstanceExit] Inst:%u Exit!\n", GetInsID());
}

void CFileRcvInst::PowerOn() {
  CloseFiles();
  ClearRecord();
  NextState(kIdle);
}

void CFileRcvInst::ReleaseNode() {
  if (m_bDiscReg) {
    ZurNodeDelDiscCB(m_dwSenderNode, GetAppID(), GetInsID());
    m_bDiscReg = false;
  }
}

void CFileRcvInst::ClearRecord() {
  ReleaseNode();
  CloseFiles();
  m_tUploadInfo = UploadInfo{};
  m_tag.clear();
  m_achCacheFileName[0] = '\0';
  m_dwLastReqSn = 0;
  m_dwWrittenSize = 0;
}

void CFileRcvInst::CloseFiles() {
  if (m_dwPendingLen != 0 && !WritePending()) {
    FT_RCV_PRINT(1, "[CloseFiles] Write file<%s> failed!\n", m_tUploadInfo.tState.achFilePath);
  }
  m_dwPendingLen = 0;
  free(m_pPending);
  m_pPending = nullptr;
  if (m_tUploadInfo.hUpdateFile != nullptr) {
    fclose(m_tUploadInfo.hUpdateFile);
    m_tUploadInfo.hUpdateFile = nullptr;
  }
  if (m_hCacheFile != nullptr) {
    fclose(m_hCacheFile);
    m_hCacheFile = nullptr;
  }
}

void CFileRcvInst::PostToSender(uint16_t event, const void* body, uint32_t bodyLen, bool checkNode) {
  // Node 0 is a sender in this process; any other must still be connected.
  if (checkNode && m_dwSenderNode != 0 && !ZurIsValidTcpNode(m_dwSenderNode)) return;
  const uint32_t n = ft::BuildHeadOnly(m_abyBuf, body, bodyLen);
  if (post(m_dwSenderIid, event, m_abyBuf, static_cast<uint16_t>(n), m_dwSenderNode) != 0) {
    FT_RCV_PRINT(1, "[SendMsgToFileSendAPP] Event %u(%s) InstID:%u To FileSendApp<Node.%u IId.%u> failed!\n", event,
                 EventName(event), GetInsID(), m_dwSenderNode, m_dwSenderIid);
  }
}

void CFileRcvInst::PostToNotify(uint16_t event, const void* content, uint32_t len) {
  const uint32_t notify = Param().dwNotifyAppId;
  if (notify == 0) return;
  if (post(notify, event, content, static_cast<uint16_t>(len), 0) != 0) {
    FT_RCV_PRINT(1, "[SendMsgToNtfApp] Event %u(%s) To NtfApp failed!\n", event, EventName(event));
  }
}

void CFileRcvInst::UploadFileReq(const CMessage* msg) {
  if (CurState() != kIdle) {
    FT_RCV_PRINT(1, "[DaemonProcUploadFileReq] Receive upload request in wrong state(%d)!\n",
                 static_cast<int>(CurState()));
    return;
  }
  const ft::Body body = ft::BodyOf(msg->content, msg->length);
  uint32_t node = 0, iid = 0;
  ft::SendFileReq req;
  if (!ft::ParseForwardedReq(body.data, body.len, &node, &iid, &req)) {
    FT_RCV_PRINT(1, "[DaemonProcUploadFileReq] Malformed request (%u bytes) dropped!\n", msg->length);
    return;
  }
  ClearRecord();
  m_dwSenderNode = node;
  m_dwSenderIid = iid;
  m_tUploadInfo.tState.dwFileSize = req.fileSize;
  m_tUploadInfo.tState.dwPeerNode = node;
  if (req.name.empty()) {
    PostToSender(FT_SEND_FILE_NACK, nullptr, 0, false);
    FT_RCV_PRINT(1, "[DaemonProcUploadFileReq] Rcv file name len is 0, return!\n");
    ClearRecord();
    return;
  }
  if (!ft::IsSafeBaseName(req.name)) {
    // A peer names the file; only a plain base name may choose where it lands.
    PostToSender(FT_SEND_FILE_NACK, nullptr, 0, false);
    FT_RCV_PRINT(1, "[DaemonProcUploadFileReq] Rcv file name is not a base name, refused!\n");
    ClearRecord();
    return;
  }
  m_tUploadInfo.rcvName = req.name;
  m_tag = req.tag;
  if (Param().dwNotifyAppId != 0) {
    uint8_t out[8 + ft::kNameMax];
    const uint32_t l = static_cast<uint32_t>(req.name.size());
    memcpy(out, &node, 4);
    memcpy(out + 4, &l, 4);
    memcpy(out + 8, req.name.data(), l);
    // The wait runs before the question goes out: the answer may come at once.
    NextState(kWaitDecision);
    SetTimer(FT_RCV_WAIT_TIMER, kDecisionWaitMs);
    PostToNotify(FT_UPLOAD_FILE_REQ, out, 8 + l);
    return;
  }
  Accept(std::string(Param().achRcvDir) + "/" + req.name);
}

void CFileRcvInst::Accept(const std::string& path) {
  CopyCut(m_tUploadInfo.tState.achFilePath, sizeof(m_tUploadInfo.tState.achFilePath), path);
  CopyCut(m_achCacheFileName, sizeof(m_achCacheFileName), std::string(m_tUploadInfo.tState.achFilePath) + "_CACHE");
  m_bDiscReg = ZurNodeDiscCBRegQ(m_dwSenderNode, GetAppID(), GetInsID()) == 0;
  PostToSender(FT_SEND_FILE_ACK, nullptr, 0, false);
  NextState(kReceiving);
  ReqNextFrame(true);
}

void CFileRcvInst::RcvFileRsp(const CMessage* msg) {
  if (CurState() != kWaitDecision) {
    FT_RCV_PRINT(1, "[DaemonProcRcvFileRsp] Receive message %s(%d) in wrong(%d) state!\n", EventName(msg->event),
                 msg->event, static_cast<int>(CurState()));
    return;
  }
  KillTimer(FT_RCV_WAIT_TIMER);
  if (msg->event == FT_UPLOAD_FILE_NACK) {
    NextState(kIdle);  // idle before the refusal goes out, as at the end of a transfer
    PostToSender(FT_SEND_FILE_NACK, nullptr, 0, false);
    ClearRecord();
    return;
  }
  std::string path;
  if (!ft::ParseUploadAck(msg->content, msg->length, &path)) {
    FT_RCV_PRINT(1, "[DaemonProcRcvFileRsp] Malformed answer (%u bytes), refused!\n", msg->length);
    NextState(kIdle);  // idle before the refusal goes out, as at the end of a transfer
    PostToSender(FT_SEND_FILE_NACK, nullptr, 0, false);
    ClearRecord();
    return;
  }
  if (path.empty()) path = std::string(Param().achRcvDir) + "/" + m_tUploadInfo.rcvName;
  Accept(path);
}

void CFileRcvInst::ReqNextFrame(bool repeat, bool force) {
  SetTimer(FT_RCV_WAIT_TIMER, kFrameWaitMs);
  bool resumed = false;
  UploadInfo& u = m_tUploadInfo;
  if (u.achWaitFileName[0] != '\0') {
    if (!repeat) ++u.dwWaitFrameSn;
  } else {
    if (u.rcvName.empty()) {
      FT_RCV_PRINT(1, "[ReqNextFrame] No file is waiting uploaded!\n");
      UploadFileEndResponse(FT_RESULT_NO_FILE);
      return;
    }
    u.dwWaitFrameSn = 0;
    m_dwLastPercent = 0;
    if (Param().dwResume != 0) {
      if (Exists(m_achCacheFileName) && Exists(u.tState.achFilePath)) {
        u.dwWaitFrameSn = GetCacheFrameSN();
        resumed = true;
      } else if (Exists(m_achCacheFileName)) {
        unlink(m_achCacheFileName);
      }
    }
    CopyCut(u.achWaitFileName, sizeof(u.achWaitFileName), u.rcvName);
    u.byRetry = 0;
    u.byNack = 0;
  }
  if (u.dwWaitFrameSn == 0 || resumed || force || u.dwWaitFrameSn >= m_dwLastReqSn + kFtBurstFrames) {
    uint8_t buf[kFtHeadSize + ft::kReqFrameBody];
    const uint32_t n = ft::BuildReqFrame(buf, u.achWaitFileName, u.dwWaitFrameSn);
    if (CurState() == kReceiving && (m_dwSenderNode == 0 || ZurIsValidTcpNode(m_dwSenderNode))) {
      if (post(m_dwSenderIid, FT_REQ_FRAME_CMD, buf, static_cast<uint16_t>(n), m_dwSenderNode) != 0) {
        FT_RCV_PRINT(1, "[SendMsgToFileSendAPP] Event %u(%s) InstID:%u To FileSendApp<Node.%u IId.%u> failed!\n",
                     FT_REQ_FRAME_CMD, EventName(FT_REQ_FRAME_CMD), GetInsID(), m_dwSenderNode, m_dwSenderIid);
      }
    }
    m_dwLastReqSn = u.dwWaitFrameSn;
  }
}

uint32_t CFileRcvInst::GetCacheFrameSN() {
  FILE* f = fopen(m_achCacheFileName, "rb");
  if (f == nullptr) return 0;
  char line[513] = {};
  const size_t n = fread(line, 1, 512, f);
  fclose(f);
  // "size:written:taglen:tag"; the tag is compared byte by byte.
  unsigned long long size = 0, written = 0, tagLen = 0;
  int used = 0;
  if (sscanf(line, "%llu:%llu:%llu:%n", &size, &written, &tagLen, &used) != 3 || used <= 0) return 0;
  const UploadInfo& u = m_tUploadInfo;
  if (size != u.tState.dwFileSize || tagLen != m_tag.size() || written > size) return 0;
  if (static_cast<size_t>(used) + tagLen > n || memcmp(line + used, m_tag.data(), tagLen) != 0) return 0;
  // Data beyond the last whole frame is written again.
  Percent(static_cast<uint32_t>(written), &m_dwLastPercent);
  return static_cast<uint32_t>(written / kFtFrameSize);
}

void CFileRcvInst::Percent(uint32_t written, uint32_t* pct) const {
  const uint32_t size = m_tUploadInfo.tState.dwFileSize;
  *pct = size == 0 ? 0 : static_cast<uint32_t>(written / (size / 100.0));
}

void CFileRcvInst::WriteCacheLine() {
  if (m_hCacheFile == nullptr) return;
  rewind(m_hCacheFile);
  fprintf(m_hCacheFile, "%u:%u:%u:", m_tUploadInfo.tState.dwFileSize, m_dwWrittenSize,
          static_cast<unsigned>(m_tag.size()));
  if (!m_tag.empty()) fwrite(m_tag.data(), 1, m_tag.size(), m_hCacheFile);
  fflush(m_hCacheFile);
  // A shorter line must not keep the tail of a longer one.
  const long end = ftell(m_hCacheFile);
  if (end >= 0) (void)!ftruncate(fileno(m_hCacheFile), end);
}

bool CFileRcvInst::OpenFiles(uint32_t serial) {
  UploadInfo& u = m_tUploadInfo;
  if (u.hUpdateFile == nullptr) {
    // Frames are written at their own offset, so that a resumed transfer
    // continues exactly at the first frame it asks for.
    u.hUpdateFile = fopen(u.tState.achFilePath, "r+b");
    if (u.hUpdateFile == nullptr) u.hUpdateFile = fopen(u.tState.achFilePath, "w+b");
    if (u.hUpdateFile == nullptr) return false;
    if (Param().dwResume != 0 && m_hCacheFile == nullptr) {
      m_hCacheFile = fopen(m_achCacheFileName, "w+");
      if (m_hCacheFile == nullptr) return false;
      // The line names what the file holds from the start (a resumed
      // transfer: the frames before the first one asked for).
      m_dwWrittenSize = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{serial} * kFtFrameSize, u.tState.dwFileSize));
      WriteCacheLine();
    }
  }
  return true;
}

void CFileRcvInst::FrameCmd(const CMessage* msg) {
  UploadInfo& u = m_tUploadInfo;
  if (CurState() != kReceiving) {
    FT_RCV_PRINT(1, "[DaemonProcFrameCmd] Receive message %s(%d) in wrong(%d) state!\n", EventName(msg->event),
                 msg->event, static_cast<int>(CurState()));
    return;
  }
  if (u.achWaitFileName[0] == '\0') {
    FT_RCV_PRINT(1, "[DaemonProcFrameCmd] Receive Thread is not prepared to receive Upload file!\n");
    return;
  }
  if (msg->srcnode != m_dwSenderNode) return;  // only the sender of this transfer
  const ft::Body body = ft::BodyOf(msg->content, msg->length);
  ft::Frame frame;
  if (!ft::ParseFrame(body.data, body.len, &frame)) {
    FT_RCV_PRINT(1, "[DaemonProcFrameCmd] Malformed frame (%u bytes) dropped!\n", msg->length);
    return;
  }
  KillTimer(FT_RCV_WAIT_TIMER);
  u.byRetry = 0;
  // A frame that would reach past the announced size counts as a mismatch.
  const bool beyond = uint64_t{frame.serial} * kFtFrameSize + frame.dataLen > u.tState.dwFileSize;
  if ((frame.name != u.achWaitFileName || frame.serial != u.dwWaitFrameSn || beyond) && u.byNack < kMismatchLimit) {
    // The frame is dropped; the wait goes on, so that silence still ends the transfer.
    ++u.byNack;
    SetTimer(FT_RCV_WAIT_TIMER, kFrameWaitMs);
    FT_RCV_PRINT(1, "[DaemonProcFrameCmd] Req update pack is not according with waitting pack! NACK!\n");
    FT_RCV_PRINT(1, "RcvFile:%s, WaitFile:%s\n", frame.name.c_str(), u.achWaitFileName);
    FT_RCV_PRINT(1, "RcvFrmSN:%d, WaitFrmSN:%d\n", static_cast<int>(frame.serial), static_cast<int>(u.dwWaitFrameSn));
    return;
  }
  FT_RCV_PRINT(2, "[DaemonProcFrameCmd] FrmSize:%d,\tFrmSN:%d,\tIsLastFrm:%d\n", static_cast<int>(frame.dataLen),
               static_cast<int>(frame.serial), frame.last ? 1 : 0);
  if (u.byNack >= kMismatchLimit) {
    u.byNack = 0;
    UploadFileEndResponse(FT_RESULT_DISCONNECTED);
    return;
  }
  if (frame.serial == 0) {
    CloseFiles();
    RemoveIfExists(u.tState.achFilePath);
    if (Param().dwResume != 0) RemoveIfExists(m_achCacheFileName);
  }
  if (!OpenFiles(frame.serial)) {
    FT_RCV_PRINT(1, "[DaemonProcFrameCmd] Open file<%s> failed!\n", u.tState.achFilePath);
    ReqNextFrame(true);
    ++u.byNack;
    return;
  }
  const uint64_t offset = static_cast<uint64_t>(frame.serial) * kFtFrameSize;
  // The frame joins the held ones when it follows them; otherwise they are
  // written first.
  if (m_dwPendingLen != 0 &&
      (offset != m_qwPendingOffset + m_dwPendingLen || m_dwPendingLen + frame.dataLen > kPendingCap)) {
    if (!WritePending()) {
      PendingWriteFailed(errno);
      return;
    }
  }
  if (m_pPending == nullptr) m_pPending = static_cast<uint8_t*>(malloc(kPendingCap));
  if (m_pPending == nullptr) {
    PendingWriteFailed(ENOMEM);
    return;
  }
  if (m_dwPendingLen == 0) {
    m_qwPendingOffset = offset;
    m_dwPendingSerial = frame.serial;
  }
  if (frame.dataLen != 0) memcpy(m_pPending + m_dwPendingLen, frame.data, frame.dataLen);
  m_dwPendingLen += frame.dataLen;
  const uint64_t written = std::min<uint64_t>(offset + kFtFrameSize, u.tState.dwFileSize);
  u.tState.dwTransSize = static_cast<uint32_t>(written);
  if (frame.last) {
    if (!WritePending()) {
      PendingWriteFailed(errno);
      return;
    }
    // The data ends with the last frame, whatever was in the file before.
    (void)!ftruncate(fileno(u.hUpdateFile), static_cast<off_t>(offset + frame.dataLen));
  }
  uint32_t pct = 0;
  Percent(u.tState.dwTransSize, &pct);
  const uint64_t now = ZurClockNowMs();
  if (pct - m_dwLastPercent > 1 || frame.last || now - m_qwLastReportMs >= kReportEveryMs) {
    m_dwLastPercent = pct;
    m_qwLastReportMs = now;
    FT_RCV_PRINT(2, "[DaemonProcFrameCmd] Rcv process %d!\n", static_cast<int>(pct));
    PostToNotify(FT_RCV_PROGRESS_NTF, &u.tState, sizeof(u.tState));
    if (frame.last) {
      UploadFileEndResponse(FT_RESULT_OK);
      return;
    }
  }
  u.byNack = 0;
  ReqNextFrame(false);
  // A whole burst is written at once (its request is out); a part of one
  // once nothing else waits in the queue (Handle).
  if (m_dwPendingLen + kFtFrameSize > kPendingCap && !WritePending()) PendingWriteFailed(errno);
}

bool CFileRcvInst::WritePending() {
  if (m_dwPendingLen == 0) return true;
  UploadInfo& u = m_tUploadInfo;
  if (u.hUpdateFile == nullptr) {
    errno = EBADF;
    return false;
  }
  // One positioned write for the held frames, straight to the file.
  if (!FtWriteAt(fileno(u.hUpdateFile), m_pPending, m_dwPendingLen, m_qwPendingOffset)) return false;
  // The resume line names only what is in the file.
  m_dwWrittenSize = static_cast<uint32_t>(m_qwPendingOffset + m_dwPendingLen);
  m_dwPendingLen = 0;
  WriteCacheLine();
  return true;
}

void CFileRcvInst::PendingWriteFailed(int err) {
  UploadInfo& u = m_tUploadInfo;
  // The held frames are dropped; the first of them is awaited again.
  m_dwPendingLen = 0;
  FT_RCV_PRINT(1, "[DaemonProcFrameCmd] Write file<%s> failed!\n", u.tState.achFilePath);
  if (err == ENOSPC) {
    FT_RCV_PRINT(1, "[DaemonProcFrameCmd] Write file failed! Disk full!!\n");
    UploadFileEndResponse(FT_RESULT_DISK_FULL);
    return;
  }
  u.dwWaitFrameSn = m_dwPendingSerial;
  u.tState.dwTransSize = m_dwWrittenSize;
  ReqNextFrame(true);
  ++u.byNack;
}

void CFileRcvInst::UploadFileEndResponse(uint32_t result) {
  KillTimer(FT_RCV_WAIT_TIMER);
  // Frames received before the end reach the file (and the resume line)
  // before anyone hears the end.
  if (m_dwPendingLen != 0 && !WritePending()) {
    FT_RCV_PRINT(1, "[UploadFileEndResponse] Write file<%s> failed!\n", m_tUploadInfo.tState.achFilePath);
    m_dwPendingLen = 0;
  }
  ReleaseNode();
  // Idle before anyone hears the end: a sender that offers its next file on
  // the result finds this thread free (the manager hands the offer to this
  // queue, behind this message, so the record is cleared first).
  NextState(kIdle);
  // The sender learns the result (host order, as it reads it).
  PostToSender(FT_TRANS_RESULT_NTF, &result, sizeof(result), true);
  UploadInfo& u = m_tUploadInfo;
  if (u.hUpdateFile != nullptr) {
    fclose(u.hUpdateFile);
    u.hUpdateFile = nullptr;
  }
  if (Param().dwResume != 0) {
    if (m_hCacheFile != nullptr) {
      fclose(m_hCacheFile);
      m_hCacheFile = nullptr;
    }
    if (result == FT_RESULT_OK) RemoveIfExists(m_achCacheFileName);
  } else if (result != FT_RESULT_OK) {
    RemoveIfExists(u.tState.achFilePath);
  }
  u.tState.dwResult = result;
  PostToNotify(FT_RCV_RESULT_NTF, &u.tState, sizeof(u.tState));
  if (result == FT_RESULT_OK) {
    FT_RCV_PRINT(1, "[UploadFileEndResponse] receive file succeed!\n");
  } else {
    FT_RCV_PRINT(1, "[UploadFileEndResponse] receive file fail!\n");
  }
  ClearRecord();
}

void CFileRcvInst::WaitTimer() {
  UploadInfo& u = m_tUploadInfo;
  if (CurState() == kWaitDecision) {
    NextState(kIdle);  // idle before the refusal goes out, as at the end of a transfer
    PostToSender(FT_SEND_FILE_NACK, nullptr, 0, true);
    u.tState.dwResult = FT_RESULT_TIMEOUT;
    PostToNotify(FT_RCV_RESULT_NTF, &u.tState, sizeof(u.tState));
    FT_RCV_PRINT(1, "[DaemonProcUploadFileWaitTimer] receive file fail: waiting bussiness timeout!\n");
    ClearRecord();
    return;
  }
  if (CurState() != kReceiving) return;
  ++u.byRetry;
  if (u.byRetry <= kFrameRetries && u.achWaitFileName[0] != '\0') {
    // A re-request always goes out: the frames awaited did not come.
    ReqNextFrame(true, true);
    return;
  }
  const uint32_t result = FT_RESULT_TIMEOUT;
  ReleaseNode();
  NextState(kIdle);  // idle before anyone hears the end, as in UploadFileEndResponse
  PostToSender(FT_TRANS_RESULT_NTF, &result, sizeof(result), true);
  if (u.hUpdateFile != nullptr) {
    fclose(u.hUpdateFile);
    u.hUpdateFile = nullptr;
  }
  if (Param().dwResume == 0) RemoveIfExists(u.tState.achFilePath);
  if (m_hCacheFile != nullptr) {
    fclose(m_hCacheFile);
    m_hCacheFile = nullptr;
  }
  u.tState.dwResult = result;
  PostToNotify(FT_RCV_RESULT_NTF, &u.tState, sizeof(u.tState));
  FT_RCV_PRINT(1, "[DaemonProcUploadFileWaitTimer] receive file fail: waiting server timeout!\n");
  ClearRecord();
}

void CFileRcvInst::Disconnect(const CMessage* msg) {
  uint32_t node = 0;
  if (msg->length < 4 || msg->content == nullptr) return;
  memcpy(&node, msg->content, 4);
  if (CurState() == kIdle || node != m_dwSenderNode) return;
  // The platform dropped the watches on the node with the node.
  m_bDiscReg = false;
  UploadInfo& u = m_tUploadInfo;
  // The partial files are settled before the loss is reported: whoever
  // hears the report finds them as they stay.
  KillTimer(FT_RCV_WAIT_TIMER);
  CloseFiles();
  if (Param().dwResume == 0) {
    RemoveIfExists(u.tState.achFilePath);
    RemoveIfExists(m_achCacheFileName);
  }
  u.tState.dwResult = FT_RESULT_DISCONNECTED;
  PostToNotify(FT_RCV_RESULT_NTF, &u.tState, sizeof(u.tState));
  NextState(kIdle);
  ClearRecord();
}
