// The sending side of the file transfer: FileSend hands each request to an
// idle instance, which offers the file to the receiving side of a node and
// answers its frame requests with bursts of frames.

#include "filetransfer/filesend.h"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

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

constexpr uint32_t kAcceptWaitMs = 300000;
constexpr uint32_t kRequestWaitMs = 30000;
constexpr uint64_t kSendReportEveryMs = 10000;
// One frame message: head, frame head length, frame head, data.
constexpr uint32_t kFrameDataAt = kFtHeadSize + 4 + ft::kFrameHeadSize;
constexpr uint32_t kFrameMsgSize = kFrameDataAt + kFtFrameSize;
static_assert(kFrameMsgSize <= kFtMessageMax, "a frame message fits the message buffer");

std::atomic<bool> g_sendInited{false};
std::atomic<bool> g_framePause{true};

CFileSendApp& SendApp() {
  static CFileSendApp* app = new CFileSendApp;  // lives to process end, as the platform expects
  return *app;
}

const char* SendEventName(uint16_t event) {
  const char* n = ZurEventDesc(event);
  return n != nullptr ? n : "";
}

// Reads up to `n` bytes at `offset` (fewer only at the end of the file or on
// an error, which ends the read as it would a short read).
size_t FtReadAt(int fd, uint8_t* buf, size_t n, uint64_t offset) {
  size_t got = 0;
  while (got < n) {
    const ssize_t r = pread(fd, buf + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return got;
}

// The pause before each frame is real time: it paces the network, not the
// platform's timers.
void FramePause() {
  if (!g_framePause.load(std::memory_order_relaxed)) return;
  timespec ts{0, 1000000};
  nanosleep(&ts, nullptr);
}

int SetSendLogLevel(intptr_t level) {
  ft::g_sendPrintLevel.store(static_cast<uint8_t>(level), std::memory_order_relaxed);
  return 0;
}

int ShowSendStatus(intptr_t n) {
  CFileSendApp& app = SendApp();
  if (n < 0 || n > static_cast<intptr_t>(kFtSendInstances)) return 0;
  if (n > 0) {
    app.insarray[n - 1].ShowStatus();
    return 0;
  }
  for (uint32_t i = 0; i < kFtSendInstances; ++i) app.insarray[i].ShowStatus();
  return 0;
}

}  // namespace

// ---------------------------------------------------------------- interface

bool FileSendAppInit(FileSendStateCallback pfCallback) {
  if (g_sendInited.load()) return true;
  if (pfCallback == nullptr) return false;
  if (MtInitPlatform() != 1) {
    ZurPrintf(1, 0, "Zur initialize failed.");
    return false;
  }
  static const bool registered = (ZurRegCommand("setsendloglevel", ZUR_CMD_FN(SetSendLogLevel), "Set Send App Log level"),
                                  ZurRegCommand("showsendstatus", ZUR_CMD_FN(ShowSendStatus), "Show File Transfer status"),
                                  true);
  (void)registered;
  ft::AddEventNamesOnce();
  constexpr TMtAppRow row = MtAppRow(kMtFileSendApp);
  CFileSendApp& app = SendApp();
  app.pfCallback = pfCallback;
  if (app.CreateApp(row.name, row.appId, row.priority, row.queueSize, row.stackSize) != 0) return false;
  // The receivers answer from their nodes; requests to send stay local (the daemon checks).
  ZurNodeOpenApp(kMtFileSendApp);
  app.bInited = true;
  g_sendInited.store(true);
  (void)ZurPost(ZurMakeIID(kMtFileSendApp, CINSTANCE_DAEMON), ZUR_POWERON, nullptr, 0, 0,
                ZurMakeIID(0, CINSTANCE_ALIAS), 0, 2000);
  return true;
}

bool SendFileToDst(uint32_t dwNode, const char* pchPath, uint8_t byPathLen, const char* pchTag, uint8_t byTagLen) {
  if (dwNode == 0 || pchPath == nullptr || byPathLen == 0) {
    FT_SEND_PRINT(1, "[SendFileToDst] param is invalide.\n");
    return false;
  }
  uint8_t buf[kFtHeadSize + 4 + 1 + 255 + 1 + 255];
  const std::string tag = (pchTag != nullptr && byTagLen != 0) ? std::string(pchTag, byTagLen) : std::string();
  const uint32_t n = ft::BuildSendCmd(buf, dwNode, std::string(pchPath, byPathLen), tag);
  (void)ZurPost(ZurMakeIID(kMtFileSendApp, CINSTANCE_DAEMON), FT_SEND_FILE_REQ, buf, static_cast<uint16_t>(n), 0,
                ZurMakeIID(0, CINSTANCE_ALIAS), 0, 2000);
  return true;
}

bool SendFileToDst(uint32_t dwNode, const std::string& path, const std::string& tag) {
  // The request carries each length in one byte: a longer path would name
  // another file, a longer tag another transfer.
  if (path.size() > UINT8_MAX || tag.size() > UINT8_MAX) {
    FT_SEND_PRINT(1, "[SendFileToDst] param is invalide.\n");
    return false;
  }
  return SendFileToDst(dwNode, path.c_str(), static_cast<uint8_t>(path.size()), tag.c_str(),
                       static_cast<uint8_t>(tag.size()));
}

void FileSendAppQuit() {
  (void)ZurPost(ZurMakeIID(kMtFileSendApp, 0), ZUR_QUIT, nullptr, 0, 0, ZurMakeIID(0, CINSTANCE_ALIAS), 0, 2000);
  SendApp().bInited = false;
  g_sendInited.store(false);
}

void FileSendSetFramePause(bool on) { g_framePause.store(on, std::memory_order_relaxed); }

// ---------------------------------------------------------------- daemon

void CFileSendInst::DaemonInstanceEntry(CMessage* msg, CApp* /*app*/) {
  if (msg == nullptr) return;
  if (msg->event == ZUR_POWERON) {
    for (uint32_t i = 1; i <= kFtSendInstances; ++i) {
      (void)post(ZurMakeIID(kMtFileSendApp, static_cast<uint16_t>(i)), ZUR_POWERON);
    }
    return;
  }
  if (msg->event == FT_SEND_FILE_REQ) DaemonProcSendFileReq(msg);
}

void CFileSendInst::DaemonProcSendFileReq(const CMessage* msg) {
  // Only this process chooses what to send: a path from a node is refused.
  if (msg->srcnode != 0) {
    FT_SEND_PRINT(1, "[DaemonProcSendFileReq] Request from node %u refused!\n", msg->srcnode);
    return;
  }
  CFileSendApp& app = SendApp();
  uint16_t n = m_wLastChosen;
  for (uint32_t tries = 0; tries < kFtSendInstances; ++tries) {
    n = static_cast<uint16_t>(n >= kFtSendInstances ? 1 : n + 1);
    if (app.insarray[n - 1].CurState() == kIdle) {
      m_wLastChosen = n;
      (void)post(ZurMakeIID(kMtFileSendApp, n), FT_SEND_FILE_REQ, msg->content, msg->length);
      return;
    }
  }
  FT_SEND_PRINT(1, "[DaemonProcSendFileReq] No idle instance!\n");
}

// ---------------------------------------------------------------- instance

void CFileSendInst::InstanceEntry(CMessage* msg) {
  if (msg == nullptr) return;
  switch (msg->event) {
    case FT_SEND_FILE_REQ:
      // Forwarded by the daemon only.
      if (msg->srcnode == 0) ProcSendFileReq(msg);
      break;
    case FT_SEND_FILE_ACK:
    case FT_SEND_FILE_NACK: ProcSendFileReqRsp(msg); break;
    case FT_REQ_FRAME_CMD: ProcReqFrameCmd(msg); break;
    case FT_TRANS_RESULT_NTF: ProcTransResultNotif(msg); break;
    case FT_SEND_WAIT_TIMER: ProcWaitRspTimer(); break;
    case ZUR_DISCONNECT: ProcDisconnect(msg); break;
    case ZUR_POWERON:
      ClearTransInfo();
      m_qwLastReportMs = 0;
      break;
    default: break;
  }
}

void CFileSendInst::InstanceExit() {
  KillTimer(FT_SEND_WAIT_TIMER);
  if (m_pFile != nullptr) fclose(m_pFile);
  m_pFile = nullptr;
  free(m_pTransBuf);
  m_pTransBuf = nullptr;
}

void CFileSendInst::Report(uint16_t event) {
  FileSendStateCallback cb = SendApp().pfCallback;
  if (cb != nullptr) cb(event, &m_tState, sizeof(m_tState));
}

void CFileSendInst::ClearTransInfo() {
  KillTimer(FT_SEND_WAIT_TIMER);
  if (m_bDiscReg) {
    ZurNodeDelDiscCB(m_tState.dwPeerNode, GetAppID(), GetInsID());
    m_bDiscReg = false;
  }
  m_tState = TTransFileState{};
  memset(m_achFileName, 0, sizeof(m_achFileName));
  m_dwLastPercent = 0;
  m_qwLastReportMs = 0;
  m_dwLastSentSn = 0;
  m_dwBurstCount = 0;
  m_dwRcvIid = 0;
  if (m_pFile != nullptr) fclose(m_pFile);
  m_pFile = nullptr;
  free(m_pTransBuf);
  m_pTransBuf = nullptr;
  NextState(kIdle);
}

void CFileSendInst::ProcSendFileReq(const CMessage* msg) {
  if (CurState() != kIdle) {
    FT_SEND_PRINT(1, "[ProcSendFileReq] Instance[%d] receive send file request in wrong state %d.\n", GetInsID(),
                  static_cast<int>(CurState()));
    return;
  }
  const ft::Body body = ft::BodyOf(msg->content, msg->length);
  ft::SendCmd cmd;
  if (!ft::ParseSendCmd(body.data, body.len, &cmd)) {
    FT_SEND_PRINT(1, "[ProcSendFileReq] Malformed request (%u bytes) dropped!\n", msg->length);
    return;
  }
  NextState(kWaitAccept);
  m_tState.dwPeerNode = cmd.node;
  snprintf(m_tState.achFilePath, sizeof(m_tState.achFilePath), "%s", cmd.path.c_str());
  struct stat st {};
  FILE* f = fopen(m_tState.achFilePath, "rb");
  if (f == nullptr || fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
    if (f != nullptr) fclose(f);
    m_tState.dwResult = FT_RESULT_NO_FILE;
    Report(FT_SEND_RESULT_NTF);
    FT_SEND_PRINT(1, "[ProcSendFileReq] File<%s> is not exist, return.\n", m_tState.achFilePath);
    ClearTransInfo();
    return;
  }
  fclose(f);
  if (static_cast<uint64_t>(st.st_size) > 0xFFFFFFFFull) {
    // The protocol describes a file with 32 bits; a larger one is refused
    // rather than offered with a wrong size.
    m_tState.dwResult = FT_RESULT_NO_FILE;
    Report(FT_SEND_RESULT_NTF);
    FT_SEND_PRINT(1, "[ProcSendFileReq] File<%s> is larger than 4 GiB, return.\n", m_tState.achFilePath);
    ClearTransInfo();
    return;
  }
  m_tState.dwFileSize = static_cast<uint32_t>(st.st_size);
  const char* slash = strrchr(m_tState.achFilePath, '/');
  if (slash == nullptr || slash[1] == '\0') {
    FT_SEND_PRINT(1, "[ProcSendFileReq] Get Invalid File Name %s!\n", m_tState.achFilePath);
    ClearTransInfo();
    return;
  }
  snprintf(m_achFileName, sizeof(m_achFileName), "%s", slash + 1);
  const uint32_t n = ft::BuildSendFileReq(m_abyBuf, m_tState.dwFileSize, m_achFileName, cmd.tag);
  if (post(ZurMakeIID(kMtFileRcvMgrApp, CINSTANCE_DAEMON), FT_SEND_FILE_REQ, m_abyBuf, static_cast<uint16_t>(n),
           m_tState.dwPeerNode) != 0) {
    FT_SEND_PRINT(1, "[ProcSendFileReq] Inst.%d Send Msg %s(%d) failed.\n", GetInsID(), SendEventName(FT_SEND_FILE_REQ),
                  FT_SEND_FILE_REQ);
    m_tState.dwResult = FT_RESULT_DISCONNECTED;
    Report(FT_SEND_RESULT_NTF);
    ClearTransInfo();
    return;
  }
  SetTimer(FT_SEND_WAIT_TIMER, kAcceptWaitMs);
}

void CFileSendInst::ProcSendFileReqRsp(const CMessage* msg) {
  if (CurState() != kWaitAccept || msg->srcnode != m_tState.dwPeerNode) {
    FT_SEND_PRINT(1, "[ProcSendFileReqRsp] Inst %d Receive <%s %d> in Wrong State.%d!\n", GetInsID(),
                  SendEventName(msg->event), msg->event, static_cast<int>(CurState()));
    return;
  }
  KillTimer(FT_SEND_WAIT_TIMER);
  if (msg->event == FT_SEND_FILE_NACK) {
    FT_SEND_PRINT(1, "[ProcSendFileReqRsp] Inst.%d Receive refuse msg!\n", GetInsID());
    m_tState.dwResult = FT_RESULT_REFUSED;
    Report(FT_SEND_RESULT_NTF);
    ClearTransInfo();
    return;
  }
  m_dwLastPercent = 0;
  m_bDiscReg = ZurNodeDiscCBRegQ(m_tState.dwPeerNode, GetAppID(), GetInsID()) == 0;
  m_dwRcvIid = msg->srcid;
  m_pFile = fopen(m_tState.achFilePath, "rb");
  if (m_pFile == nullptr) {
    FT_SEND_PRINT(1, "[ProcSendFileReqRsp] Open file %s failed!\n", m_tState.achFilePath);
    m_tState.dwResult = FT_RESULT_NO_FILE;
    Report(FT_SEND_RESULT_NTF);
    ClearTransInfo();
    return;
  }
  m_pTransBuf = static_cast<uint8_t*>(malloc(kFtBurstFrames * kFrameMsgSize));
  m_dwBurstCount = 0;
  NextState(kSending);
  SetTimer(FT_SEND_WAIT_TIMER, kRequestWaitMs);
}

void CFileSendInst::ProcReqFrameCmd(const CMessage* msg) {
  if (CurState() != kSending || msg->srcnode != m_tState.dwPeerNode) return;
  const ft::Body body = ft::BodyOf(msg->content, msg->length);
  ft::ReqFrame req;
  if (!ft::ParseReqFrame(body.data, body.len, &req)) {
    FT_SEND_PRINT(1, "[ProcReqFrameCmd] Malformed request (%u bytes) dropped!\n", msg->length);
    return;
  }
  KillTimer(FT_SEND_WAIT_TIMER);
  if (m_pTransBuf == nullptr) {
    FT_SEND_PRINT(1, "[ProcReqFrameCmd] m_pTransBuf is NULL, error!\n");
    return;
  }
  if (m_pFile == nullptr) {
    FT_SEND_PRINT(1, "[ProcReqFrameCmd] m_pFile is NULL, error!\n");
    ClearTransInfo();
    return;
  }
  if (req.serial < m_dwLastSentSn) {
    // A repeat of a burst already sent: the wait for the next request goes on.
    SetTimer(FT_SEND_WAIT_TIMER, kRequestWaitMs);
    return;
  }
  // The burst read ahead is sent when it is the one asked for.
  if (m_dwBurstCount == 0 || m_dwBurstSerial != req.serial) ReadBurst(req.serial);
  const uint64_t size = m_tState.dwFileSize;
  bool last = false;
  for (uint32_t i = 0; i < m_dwBurstCount; ++i) {
    const uint32_t serial = req.serial + i;
    const uint64_t offset = static_cast<uint64_t>(serial) * kFtFrameSize;
    m_tState.dwTransSize = static_cast<uint32_t>(offset > size ? size : offset);
    const uint32_t got = m_adwBurstData[i];
    last = offset + kFtFrameSize >= size;
    FramePause();
    if (post(m_dwRcvIid, FT_FRAME_CMD, m_pTransBuf + i * kFrameMsgSize, static_cast<uint16_t>(m_adwBurstLen[i]),
             m_tState.dwPeerNode) != 0) {
      FT_SEND_PRINT(1, "[ProcReqFrameCmd] Inst.%d post message %s failed.\n", GetInsID(), SendEventName(FT_FRAME_CMD));
      m_tState.dwResult = FT_RESULT_DISCONNECTED;
      Report(FT_SEND_RESULT_NTF);
      ClearTransInfo();
      return;
    }
    m_dwLastSentSn = serial;
    const uint32_t pct = size == 0 ? 0 : static_cast<uint32_t>((offset + got) / (size / 100.0));
    const uint64_t now = ZurClockNowMs();
    if (pct == 100 || pct - m_dwLastPercent > 1 || now - m_qwLastReportMs >= kSendReportEveryMs) {
      m_dwLastPercent = pct;
      m_qwLastReportMs = now;
      FT_SEND_PRINT(2, "[ProcReqFrameCmd] Send process %d!\n", static_cast<int>(pct));
      Report(FT_SEND_PROGRESS_NTF);
    }
    if (last) break;
  }
  SetTimer(FT_SEND_WAIT_TIMER, kRequestWaitMs);
  // The next burst is read while the request for it travels.
  m_dwBurstCount = 0;
  if (!last) ReadBurst(req.serial + kFtBurstFrames);
}

void CFileSendInst::ReadBurst(uint32_t first) {
  const uint64_t size = m_tState.dwFileSize;
  m_dwBurstSerial = first;
  m_dwBurstCount = 0;
  for (uint32_t i = 0; i < kFtBurstFrames; ++i) {
    const uint32_t serial = first + i;
    const uint64_t offset = static_cast<uint64_t>(serial) * kFtFrameSize;
    uint8_t* msg = m_pTransBuf + i * kFrameMsgSize;
    // One positioned read per frame, straight into its message (the
    // stream's own position and buffer are never used).
    const size_t got = offset < size ? FtReadAt(fileno(m_pFile), msg + kFrameDataAt, kFtFrameSize, offset) : 0;
    const bool last = offset + kFtFrameSize >= size;
    m_adwBurstData[i] = static_cast<uint32_t>(got);
    m_adwBurstLen[i] = ft::BuildFrame(msg, m_achFileName, last, serial, msg + kFrameDataAt, static_cast<uint32_t>(got));
    ++m_dwBurstCount;
    if (last) break;
  }
}

void CFileSendInst::ProcTransResultNotif(const CMessage* msg) {
  if (CurState() != kSending || msg->srcnode != m_tState.dwPeerNode) {
    FT_SEND_PRINT(1, "[ProcTransResultNotif] Recieve msg in wrong(%d) state!\n", static_cast<int>(CurState()));
    return;
  }
  KillTimer(FT_SEND_WAIT_TIMER);
  const ft::Body body = ft::BodyOf(msg->content, msg->length);
  m_tState.dwResult = ft::ParseTransResult(body.data, body.len);
  Report(FT_SEND_RESULT_NTF);
  ClearTransInfo();
}

void CFileSendInst::ProcWaitRspTimer() {
  if (CurState() != kWaitAccept && CurState() != kSending) {
    FT_SEND_PRINT(1, "[ProcWaitRspTimer] Recieve timeout msg in wrong(%d) state!\n", static_cast<int>(CurState()));
    return;
  }
  m_tState.dwResult = FT_RESULT_TIMEOUT;
  Report(FT_SEND_RESULT_NTF);
  FT_SEND_PRINT(1, "[ProcWaitRspTimer] Recieve timeout msg, return!\n");
  ClearTransInfo();
}

void CFileSendInst::ProcDisconnect(const CMessage* msg) {
  uint32_t node = 0;
  if (msg->content == nullptr || msg->length < 4) return;
  memcpy(&node, msg->content, 4);
  if (CurState() == kIdle || node != m_tState.dwPeerNode) return;
  m_bDiscReg = false;
  m_tState.dwResult = FT_RESULT_DISCONNECTED;
  Report(FT_SEND_RESULT_NTF);
  ClearTransInfo();
}

void CFileSendInst::ShowStatus() const {
  if (CurState() == kIdle) return;
  ZurPrintf(1, 0, "InstID %d File Transed status as follow:\n", GetInsID());
  ZurPrintf(1, 0, "DstNode is %d\n", static_cast<int>(m_tState.dwPeerNode));
  ZurPrintf(1, 0, "File Name is %s\n", m_tState.achFilePath);
  ZurPrintf(1, 0, "File Size is %d, Transed Size is %d\n", static_cast<int>(m_tState.dwFileSize),
            static_cast<int>(m_tState.dwTransSize));
}
