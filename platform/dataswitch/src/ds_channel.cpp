// The command channel: callers send a command frame to an instance's task and
// wait for its acknowledgement (CSockSwitch::SetCmd); the task reads the
// frame (getcmd), carries the command out (CSockSwitch::ProcessInterMsg) and
// acknowledges it. Both ends are one process's private stream pair, so a
// record may carry pointers.
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <zur/clock.h>
#include <zur/os.h>

#include "ds_internal.h"

namespace {

constexpr uint8_t kDsMagic[4] = {0x23, 0xCD, 0x52, 0xFE};  // DS_CMD_MAGIC in host (little-endian) order
// How long the task waits for the rest of a frame whose magic it has read.
constexpr uint32_t kDsChanTaskWaitMs = 1000;
// A caller gives up after this much garbage where an acknowledgement belongs.
constexpr uint32_t kDsChanAckGarbageMax = 8;
// The task gives up its search for a magic after this much garbage.
constexpr uint32_t kDsChanCmdGarbageMax = sizeof(TDSCommand);
constexpr uint32_t kDsPauseAckBody = 16;  // acksn, result, pointer

// The record and the user-data extension as the task reads them.
struct TDSCmdBody {
  TDSCommand cmd;
  TDSUserDataExt ext;
};
static_assert(sizeof(TDSCmdBody) >= kDsCmdFrameSizeExt - sizeof(TDSCmdFrameHead));

DsCmdTestHook g_dsChanCmdHook = nullptr;

uint32_t dsChanNowMs() { return static_cast<uint32_t>(ZurTickGet() * (1000 / ZurClkRateGet())); }

bool dsChanLostErr(int err) { return err == EBADF || err == ENOTSOCK || err == ENOTCONN; }

// Exact reader: n bytes, waiting at most until deadline (platform ms). 1 when
// all arrived, 0 incomplete, -1 when the channel is lost.
int dsChanRecvExact(int32_t sock, void* buf, uint32_t n, uint64_t deadlineMs) {
  auto* p = static_cast<uint8_t*>(buf);
  uint32_t got = 0;
  while (got < n) {
    const ssize_t r = recv(sock, p + got, n - got, MSG_DONTWAIT);
    if (r > 0) {
      got += static_cast<uint32_t>(r);
      continue;
    }
    // A closed peer end is a lost channel.
    const int err = r == 0 ? ENOTCONN : errno;
    if (r < 0 && err == EINTR) continue;
    if (r < 0 && (err == EAGAIN || err == EWOULDBLOCK)) {
      const uint64_t now = ZurClockNowMs();
      if (now < deadlineMs) {
        pollfd pfd{sock, POLLIN, 0};
        ZurClockPoll(&pfd, 1, static_cast<int64_t>(deadlineMs - now));
        continue;
      }
    }
    dsLog(DS_LOG_ERR, "Inter server recv error len(%d) msg errno(%d)!\n", static_cast<int>(r), err);
    return dsChanLostErr(err) ? -1 : 0;
  }
  return 1;
}

// Bounded writer: the bytes written (all of them, or fewer when the time-out
// ran out), or -1 when the channel is lost.
int dsChanSend(int32_t sock, const void* data, uint32_t len, int32_t timeoutMs) {
  if (len == 0 || timeoutMs < 10) return 0;
  const auto* p = static_cast<const uint8_t*>(data);
  const uint32_t maxCount = static_cast<uint32_t>(timeoutMs) / 10;
  uint32_t sent = 0;
  uint32_t count = 0;
  for (;;) {
    const ssize_t r = send(sock, p + sent, len - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
    if (r < 0) {
      const int err = errno;
      dsLog(DS_LOG_DBG, "send tcp data failed with error %d\n", err);
      if (dsChanLostErr(err) || err == EPIPE || err == ECONNRESET) return -1;
      if (++count >= maxCount) return static_cast<int>(sent);
      dsLog(DS_LOG_DBG, "send inter socket failed with error %d\n", err);
      ZurDelay(10);
      continue;
    }
    sent += static_cast<uint32_t>(r);
    if (sent == len || ++count >= maxCount) return static_cast<int>(sent);
    dsLog(DS_LOG_DBG, "send tcp sleep 10ms, len=%u, size=%u, count=%u, timeout=%u\n", static_cast<uint32_t>(r), len,
          count, static_cast<uint32_t>(timeoutMs));
    ZurDelay(10);
  }
}

// The texts of the two sending variants.
struct TDSChanTexts {
  const char* sendTimeout;
  const char* magicTimeout;
  const char* magicError;
  const char* ackTimeout;
  const char* snMismatch;
  const char* cost;
};
constexpr TDSChanTexts kDsSetCmdTexts = {
    "in SetCmd, send tcp data timeout:%d\n",     "in setcmd, recv ds magic timeout:%d\n",
    "in setcmd , magicnum != DS_CMD_MAGIC*\n",   "in setcmd, recv cmd ack timeout:%d\n",
    "in setcmd, sn[%d] != acksn[%d]\n",          "CSockSwitch::SetCmd cost %u tick(s).\n",
};
constexpr TDSChanTexts kDsPauseTexts = {
    "in SetBindPauseCmd, send tcp data timeout:%d\n",   "in SetBindPauseCmd, recv ds magic timeout:%d\n",
    "in SetBindPauseCmd , magicnum != DS_CMD_MAGIC*\n", "in SetBindPauseCmd, recv cmd ack timeout:%d\n",
    "in SetBindPauseCmd, sn[%d] != acksn[%d]\n",        "CSockSwitch::SetBindPauseCmd cost %u tick(s).\n",
};

// Sends one frame and waits for its acknowledgement. pauseOut selects the
// pause variant (the acknowledgement carries a pointer).
uint32_t dsChanSetCmd(int32_t instIdx, const TDSCommand* cmd, const TDSUserDataExt* ext,
                      TDSBindRtpDstInfo** pauseOut) {
  if (instIdx < 0 || instIdx >= static_cast<int32_t>(DS_MAX_INSTANCES) || cmd == nullptr) return 0;
  CSockSwitch* inst = &DsInstances()[instIdx];
  const TDSChanTexts& tx = pauseOut ? kDsPauseTexts : kDsSetCmdTexts;
  const int32_t sock = inst->chanCaller;
  const int32_t timeoutMs = g_dsCmdTimeoutMs;
  const uint64_t startTick = ZurTickGet();
  // Taken before the frame goes out: a task that stops on it gives its stop
  // once, and the wait below takes that give.
  const bool waitStop = !pauseOut && cmd->cmd == DSCMD_DESTORY && __atomic_load_n(&inst->running, __ATOMIC_ACQUIRE);

  struct {
    TDSCmdFrameHead head;
    TDSCommand cmd;
    TDSUserDataExt ext;
  } frame;
  const uint32_t sn = __atomic_load_n(&g_dsSn, __ATOMIC_RELAXED);
  frame.head.magic = DS_CMD_MAGIC;
  frame.head.size = ext ? kDsCmdFrameSizeExt : kDsCmdFrameSize;
  frame.head.sn = sn;
  frame.head.time = dsChanNowMs();
  memcpy(&frame.cmd, cmd, sizeof frame.cmd);
  if (ext) memcpy(&frame.ext, ext, sizeof frame.ext);

  const int written = dsChanSend(sock, &frame, frame.head.size, timeoutMs);
  if (written != static_cast<int>(frame.head.size)) {
    dsLog(DS_LOG_ERR, tx.sendTimeout, timeoutMs);
    return 0;
  }

  // Only an acknowledgement of this command counts; one that never comes, or
  // a foreign one followed by silence, answers 0.
  const uint64_t deadline = ZurClockNowMs() + static_cast<uint64_t>(timeoutMs);
  uint32_t result = 0;
  uint32_t garbage = 0;
  for (;;) {
    uint8_t b = 0;
    if (dsChanRecvExact(sock, &b, 1, deadline) != 1) {
      dsLog(DS_LOG_ERR, tx.magicTimeout, timeoutMs);
      break;
    }
    if (b != kDsMagic[0]) {
      if (++garbage >= kDsChanAckGarbageMax) break;
      continue;
    }
    uint8_t rest[3];
    if (dsChanRecvExact(sock, rest, 3, deadline) != 1) {
      dsLog(DS_LOG_ERR, tx.magicTimeout, timeoutMs);
      break;
    }
    if (memcmp(rest, kDsMagic + 1, 3) != 0) {
      dsLog(DS_LOG_ERR, "%s", tx.magicError);
      garbage += 4;
      if (garbage >= kDsChanAckGarbageMax) break;
      continue;
    }
    uint8_t body[kDsPauseAckBody];
    const uint32_t bodyLen = pauseOut ? kDsPauseAckBody : 8;
    if (dsChanRecvExact(sock, body, bodyLen, deadline) != 1) {
      dsLog(DS_LOG_ERR, tx.ackTimeout, timeoutMs);
      break;
    }
    uint32_t acksn;
    uint32_t ackResult;
    memcpy(&acksn, body, 4);
    memcpy(&ackResult, body + 4, 4);
    TDSBindRtpDstInfo* ptr = nullptr;
    if (pauseOut) {
      memcpy(&ptr, body + 8, sizeof ptr);
      dsLog(DS_LOG_DBG, "SetBindPauseCmd : get ppdsBindRtpDstInfo[%p] !\n", static_cast<void*>(ptr));
    }
    if (acksn != sn) {
      dsLog(DS_LOG_ERR, tx.snMismatch, static_cast<int>(sn), static_cast<int>(acksn));
      continue;
    }
    if (pauseOut) *pauseOut = ptr;
    result = ackResult;
    break;
  }

  if (waitStop) {
    // The task gives its stop semaphore as its last step, when it has
    // released everything.
    while (ZurSemTakeByTime(g_dsStopSem[instIdx], 50) != 1) {
      dsLog(DS_LOG_ALWAYS, "CSockSwitch::SetCmd  DSCMD_DESTORY delay.\n");
    }
  }
  const uint64_t cost = ZurTickGet() - startTick;
  if (cost >= 1) dsLog(DS_LOG_DBG, tx.cost, static_cast<uint32_t>(cost));
  return result;
}

uint32_t dsChanSendHeld(int32_t instIdx, TDSCommand* cmd, const TDSUserDataExt* ext, TDSBindRtpDstInfo** pauseOut) {
  if (!dsInstLive(instIdx)) {
    dsLog(DS_LOG_ERR, "DS[%d] is not running, cmd %u refused\n", instIdx + 1, cmd ? cmd->cmd : 0u);
    return 0;
  }
  __atomic_add_fetch(&g_dsSn, 1u, __ATOMIC_RELAXED);
  const uint32_t result = dsChanSetCmd(instIdx, cmd, ext, pauseOut);
  if (cmd->cmd == DSCMD_DESTORY && !pauseOut) {
    // The task has stopped (SetCmd waited for it); the callers' end is ours
    // to close, and the slot is free.
    CSockSwitch* inst = &DsInstances()[instIdx];
    dsCloseSock(&inst->chanCaller);
    inst->m_Id = -1;
  }
  return result;
}

// --------------------------------------------------------------- task side

// Reads one command frame from the task's end. 1 with a command in body;
// 0 without one (the exit flag is set when the channel is lost).
int dsChanGetCmd(CSockSwitch* inst, TDSCmdBody* body, uint32_t* sn) {
  const int32_t sock = inst->chanTask;
  const uint32_t timeoutMs = static_cast<uint32_t>(g_dsCmdTimeoutMs);
  uint32_t garbage = 0;
  for (;;) {
    uint8_t b = 0;
    // The first byte is there when the loop calls; no wait.
    int r = dsChanRecvExact(sock, &b, 1, 0);
    if (r < 0) {
      __atomic_store_n(&inst->exitFlag, 1, __ATOMIC_RELEASE);
      return 0;
    }
    if (r == 0) return 0;
    if (b != kDsMagic[0]) {
      dsLog(DS_LOG_ERR, "in getcmd, buf[0] != ds magic1\n");
      if (++garbage >= kDsChanCmdGarbageMax) return 0;
      continue;
    }
    uint8_t rest[3];
    r = dsChanRecvExact(sock, rest, 3, ZurClockNowMs() + kDsChanTaskWaitMs);
    if (r < 0) {
      __atomic_store_n(&inst->exitFlag, 1, __ATOMIC_RELEASE);
      return 0;
    }
    if (r == 0) {
      dsLog(DS_LOG_ERR, "in getcmd, recv next 3 magic timeout:%d\n", kDsChanTaskWaitMs);
      return 0;
    }
    if (memcmp(rest, kDsMagic + 1, 3) != 0) {
      dsLog(DS_LOG_ERR, "in getcmd, next magic error\n");
      garbage += 4;
      if (garbage >= kDsChanCmdGarbageMax) return 0;
      continue;
    }
    break;
  }
  uint32_t head[3];  // size, sn, time
  const uint64_t deadline = ZurClockNowMs() + kDsChanTaskWaitMs;
  int r = dsChanRecvExact(sock, head, sizeof head, deadline);
  if (r <= 0) {
    if (r < 0) __atomic_store_n(&inst->exitFlag, 1, __ATOMIC_RELEASE);
    else dsLog(DS_LOG_ERR, "in getcmd, recv cmd head timeout:%d\n", kDsChanTaskWaitMs);
    return 0;
  }
  const uint32_t size = head[0];
  if (size < sizeof(TDSCmdFrameHead) || size > kDsCmdFrameSizeExt) {
    dsLog(DS_LOG_ERR, "in getcmd, cmd size[%u] out of range\n", size);
    return 0;
  }
  memset(body, 0, sizeof *body);
  const uint32_t bodyLen = size - static_cast<uint32_t>(sizeof(TDSCmdFrameHead));
  if (bodyLen > 0) {
    r = dsChanRecvExact(sock, body, bodyLen, deadline);
    if (r <= 0) {
      if (r < 0) __atomic_store_n(&inst->exitFlag, 1, __ATOMIC_RELEASE);
      else dsLog(DS_LOG_ERR, "in getcmd, recv cmd len[%d] timeout:%d\n", static_cast<int>(bodyLen), kDsChanTaskWaitMs);
      return 0;
    }
  }
  const uint32_t now = dsChanNowMs();
  if (now - head[2] > timeoutMs) {
    dsLog(DS_LOG_ERR, "in getcmd, cmd timeout: %d - %d > %d\n", static_cast<int>(now), static_cast<int>(head[2]),
          static_cast<int>(timeoutMs));
    return 0;
  }
  *sn = head[1];
  return 1;
}

// The legacy commands' "no support" texts, by code (3-23); null: no text.
const char* const kDsLegacyTexts[] = {
    "CSockSwitch::ProcessInterMsg : DSCMD_ADD no support\n",
    "CSockSwitch::ProcessInterMsg : DSCMD_REMOVE no support\n",
    "DS[%d] CSockSwitch::ProcessInterMsg : DSCMD_ADD_M2ONE no support\n",
    "DS[%d] CSockSwitch::ProcessInterMsg : DSCMD_RM_M2ONE no support\n",
    "CSockSwitch::ProcessInterMsg : DSCMD_RM_ALLM2ONE no support\n",
    "CSockSwitch::ProcessInterMsg : DSCMD_ADD_SRC_M2ONE no support\n",
    "CSockSwitch::ProcessInterMsg : DSCMD_RM_SRC_M2ONE no support\n",
    "CSockSwitch::ProcessInterMsg : DSCMD_RM_SRC_ALLM2ONE no support\n",
    "CSockSwitch::ProcessInterMsg : DSCMD_ADD_DUMP no support\n",
    "CSockSwitch::ProcessInterMsg : DSCMD_RM_DUMP no support\n",
    "CSockSwitch::ProcessInterMsg : DSCMD_ADD_SPY no support\n",
    "CSockSwitch::ProcessInterMsg : DSCMD_RM_SPY no support\n",
    "CSockSwitch::ProcessInterMsg : DSCMD_RM_ALL no support\n",
    "CSockSwitch::ProcessInterMsg : DSCMD_SET_CALLBACK no support\n",
    "CSockSwitch::ProcessInterMsg : DSCMD_SET_APPDATA no support\n",
    "CSockSwitch::ProcessInterMsg : DSCMD_SET_FWD_ADDR no support\n",
    "CSockSwitch::ProcessInterMsg : DSCMD_SET_USERDATA no support\n",
    nullptr,
    "CSockSwitch::ProcessInterMsg : DSCMD_RM_ALL_EXCEPT_DUMP no support\n",
    "CSockSwitch::ProcessInterMsg : DSCMD_SET_ADD_SEND_RTCPRR no support\n",
    "CSockSwitch::ProcessInterMsg : DSCMD_SET_DEL_SEND_RTCPRR no support\n",
};
static_assert(sizeof kDsLegacyTexts / sizeof kDsLegacyTexts[0] == DSCMD_SET_DEL_SEND_RTCPRR - DSCMD_ADD + 1);

void dsChanLegacy(CSockSwitch* inst, uint32_t code) {
  const char* text = kDsLegacyTexts[code - DSCMD_ADD];
  if (text == nullptr) return;
  if (code == DSCMD_ADD_M2ONE || code == DSCMD_RM_M2ONE) {
    dsLog(DS_LOG_DBG, text, inst->m_Id);
  } else {
    dsLog(DS_LOG_DBG, "%s", text);
  }
  // Codes 3, 4, 5, 7-19 and 21 also print their failure.
  if (code != DSCMD_RM_M2ONE && code != DSCMD_SET_ADD_SEND_RTCPRR && code != DSCMD_SET_DEL_SEND_RTCPRR) {
    dsFilePrint("%u(%s)\n", 0u, "Failed");
  }
}

void dsChanPrintResult(uint32_t result, bool toScreen) {
  const char* text = result == 1 ? "Success" : "Failed";
  if (toScreen) {
    dsScreenPrint("%u(%s)\n", result, text);
  } else {
    dsFilePrint("%u(%s)\n", result, text);
  }
}

// The instance's own sockets: never closed by a release.
bool dsChanIsOwnSock(const CSockSwitch* inst, int32_t sock) {
  return sock == inst->chanTask || sock == inst->chanCaller || sock == inst->interSock || sock == inst->interPeer ||
         sock == inst->rawSock4 || sock == inst->rawSock6;
}

uint32_t dsChanCreateSocket(CSockSwitch* inst, TDSCommand* cmd) {
  dsLog(DS_LOG_DBG, "DS[%d] ds create socket\n", inst->m_Id);
  int32_t sock = -1;
  for (const TDSRcvGrp& grp : inst->grps) {
    if (!grp.inUse || !dsAddrEqual(&grp.sock.addr, &cmd->Local)) continue;
    sock = dsGrpSockGet(&grp.sock, &cmd->Local);
    if (sock >= 0) break;
  }
  if (sock < 0) sock = createUDPSocket(&cmd->Local);
  char text[128];
  const char* addr = dsAddrToStr(&cmd->Local, text, sizeof text);
  if (addr == nullptr) addr = "";
  const char* how = sock >= 0 ? "success" : "failed";
  dsFilePrint("ds create socket addr[%s] handle[%d] %s\n", addr, sock, how);
  dsLog(DS_LOG_DBG, "ds create socket addr[%s] handle[%d] %s\n", addr, sock, how);
  return static_cast<uint32_t>(sock);
}

uint32_t dsChanReleaseSocket(CSockSwitch* inst, TDSCommand* cmd) {
  const int32_t sock = static_cast<int32_t>(cmd->type);
  dsLog(DS_LOG_DBG, "DS[%d] ds release socket %d\n", inst->m_Id, sock);
  dsFilePrint("DS[%d] ds release socket %d\n", inst->m_Id, sock);
  if (sock < 3) return 0;
  if (dsChanIsOwnSock(inst, sock)) return 1;
  for (const TDSRcvGrp& grp : inst->grps) {
    if (grp.inUse && (grp.sock.sock4 == sock || grp.sock.sock6 == sock)) return 1;
  }
  close(sock);
  return 1;
}

uint32_t dsChanDestroy(CSockSwitch* inst) {
  dsLog(DS_LOG_DBG, "CSockSwitch::ProcessInterMsg : DSCMD_DESTORY\n");
  // The instance's own number: a frame's DsId names no other instance.
  dsFreeInstNo(inst->m_Id + 1);
  inst->InterUdpPort = 0;
  dsFilePrint("%u(%s)\n", 1u, "Success");
  return 0;
}

// Handlers of the groups, rules, binds and statistics, by code.
struct TDSChanRoute {
  uint32_t code;
  DsCmdHandler handler;
};
constexpr TDSChanRoute kDsChanRoutes[] = {
    {DSCMD_CREATE_RTPSWITCH, &dsCmdCreateRtpSwitch},
    {DSCMD_ADD_RTPSWITCH, &dsCmdAddRtp},
    {DSCMD_DEL_RTPSWITCH, &dsCmdDelRtp},
    {DSCMD_DEL_ALLRTPSWITCHIN, &dsCmdDelAllRtpIn},
    {DSCMD_DESTORY_RTPSWITCH, &dsCmdDestroyRtpSwitch},
    {DSCMD_GET_RTPRTCP_SWITCH_STATIS, &dsCmdGetRtpRtcpSwitchStatis},
    {DSCMD_GET_RTP_RULE_STATIS, &dsCmdGetRtpRuleStatis},
    {DSCMD_GET_DS_STATIS, &dsCmdGetDsStatis},
    {DSCMD_CREATE_SIPSWITCH, &dsCmdCreateSipSwitch},
    {DSCMD_ADD_SIPSWITCH, &dsCmdAddSip},
    {DSCMD_DEL_SIPSWITCH, &dsCmdDelSip},
    {DSCMD_DESTORY_SIPSWITCH, &dsCmdDestroySipSwitch},
    {DSCMD_BIND_RULE_SRC, &dsCmdBindRuleSrc},
    {DSCMD_BIND_RULE_DST, &dsCmdBindRuleDst},
    {DSCMD_DST_INFO_UPDATE, &dsCmdDstInfoUpdate},
    {DSCMD_BIND_RULE_SRC_RMV, &dsCmdBindRuleSrcRmv},
    {DSCMD_BIND_RULE_DST_RMV, &dsCmdBindRuleDstRmv},
    {DSCMD_BIND_CONTINUE_DST, &dsCmdBindContinueDst},
    {DSCMD_FLUSH, &dsCmdFlush},
    {DSCMD_SET_RTP_EP_MUTE, &dsCmdSetRtpEpMute},
    {DSCMD_SET_RTP_EP_SILENT, &dsCmdSetRtpEpSilent},
    {DSCMD_SET_RTP_EP_SILENT_BIND, &dsCmdSetRtpEpSilentBind},
};

DsCmdHandler dsChanHandler(uint32_t code) {
  for (const TDSChanRoute& r : kDsChanRoutes) {
    if (r.code == code) return r.handler;
  }
  return nullptr;
}

// Carries one command out; the acknowledged result.
uint32_t dsChanExecute(CSockSwitch* inst, TDSCmdBody* body, TDSCmdViews* v, TDSBindRtpDstInfo** pauseOut) {
  TDSCommand* cmd = &body->cmd;
  const uint32_t code = cmd->cmd;
  const bool toScreen = (cmd->ctrlFlags & DS_CTRL_SCREEN) != 0;
  if (code == DSCMD_CREATE || code == DSCMD_RM_ALL_EXCEPT_DUMP_FILTER) return 0;
  if (code == DSCMD_DESTORY) return dsChanDestroy(inst);
  if (code >= DSCMD_ADD && code <= DSCMD_SET_DEL_SEND_RTCPRR) {
    dsChanLegacy(inst, code);
    return 0;
  }
  if (code == DSCMD_CREATE_SOCKET) return dsChanCreateSocket(inst, cmd);
  if (code == DSCMD_RELEASE_SOCKET) return dsChanReleaseSocket(inst, cmd);
  if (code == DSCMD_BIND_PAUSE_DST) {
    const uint32_t result = dsCmdBindPauseDst(inst, cmd, v, pauseOut);
    dsChanPrintResult(result, false);
    return result;
  }
  const DsCmdHandler handler = dsChanHandler(code);
  if (handler == nullptr) return 0;
  const uint32_t result = handler(inst, cmd, v);
  if (code == DSCMD_CREATE_RTPSWITCH || code == DSCMD_CREATE_SIPSWITCH) {
    // A group creation prints its success, not the id.
    dsChanPrintResult(result != 0xFFFFFFFFu ? 1u : 0u, false);
  } else if (code >= DSCMD_GET_RTPRTCP_SWITCH_STATIS && code <= DSCMD_GET_DS_STATIS) {
    dsChanPrintResult(result, toScreen);
  } else {
    dsChanPrintResult(result, false);
  }
  return result;
}

}  // namespace

void dsCmdInit(TDSCommand* cmd, uint32_t code) {
  memset(cmd, 0, sizeof *cmd);
  cmd->cmd = code;
  cmd->RtpId = 0xFFFFFFFFu;
  cmd->Src.ifindex = -1;
  cmd->Mod.ifindex = -1;
  cmd->Dst.ifindex = -1;
  cmd->BindEp.ifindex = -1;
  cmd->dsBindRtpSId = 0xFFFFFFFFu;
}

int dsTakeInstSem(int32_t instIdx) {
  if (instIdx < 0 || instIdx >= static_cast<int32_t>(DS_MAX_INSTANCES) || g_dsInstSem[instIdx] == nullptr) return 0;
  return ZurSemTake(g_dsInstSem[instIdx]);
}

int dsGiveInstSem(int32_t instIdx) {
  if (instIdx < 0 || instIdx >= static_cast<int32_t>(DS_MAX_INSTANCES) || g_dsInstSem[instIdx] == nullptr) return 0;
  return ZurSemGive(g_dsInstSem[instIdx]);
}

uint32_t dsSendCmdHeld(int32_t instIdx, TDSCommand* cmd, const TDSUserDataExt* ext) {
  return dsChanSendHeld(instIdx, cmd, ext, nullptr);
}

uint32_t dsSendCmd(int32_t instIdx, TDSCommand* cmd, const TDSUserDataExt* ext) {
  if (!dsTakeInstSem(instIdx)) {
    dsLog(DS_LOG_ERR, "DS[%d] is not running, cmd %u refused\n", instIdx + 1, cmd ? cmd->cmd : 0u);
    return 0;
  }
  const uint32_t result = dsChanSendHeld(instIdx, cmd, ext, nullptr);
  dsGiveInstSem(instIdx);
  return result;
}

uint32_t dsSendBindPauseCmd(int32_t instIdx, TDSCommand* cmd, TDSBindRtpDstInfo** out) {
  TDSBindRtpDstInfo* ptr = nullptr;
  if (!dsTakeInstSem(instIdx)) {
    dsLog(DS_LOG_ERR, "DS[%d] is not running, cmd %u refused\n", instIdx + 1, cmd ? cmd->cmd : 0u);
    return 0;
  }
  const uint32_t result = dsChanSendHeld(instIdx, cmd, nullptr, &ptr);
  dsGiveInstSem(instIdx);
  if (out) *out = ptr;
  return result;
}

uint32_t CSockSwitchSetCmd(int32_t instIdx, const TDSCommand* cmd, const TDSUserDataExt* ext) {
  return dsChanSetCmd(instIdx, cmd, ext, nullptr);
}

uint32_t CSockSwitchSetBindPauseCmd(int32_t instIdx, const TDSCommand* cmd, TDSBindRtpDstInfo** out,
                                   const TDSUserDataExt* ext) {
  TDSBindRtpDstInfo* ptr = nullptr;
  const uint32_t result = dsChanSetCmd(instIdx, cmd, ext, &ptr);
  if (out) *out = ptr;
  return result;
}

void dsSetCmdHookForTest(DsCmdTestHook hook) { __atomic_store_n(&g_dsChanCmdHook, hook, __ATOMIC_RELEASE); }

bool CSockSwitchProcessInterMsg(CSockSwitch* inst) {
  inst->cmdStep = DS_STEP_READ;
  TDSCmdBody body;
  uint32_t sn = 0;
  if (!dsChanGetCmd(inst, &body, &sn)) return true;

  TDSCommand* cmd = &body.cmd;
  TDSCmdViews views;
  memset(&views, 0, sizeof views);
  dsCmdToNetAddrs(cmd, &views.src, &views.mod, &views.dst);
  dsCmdEpToNetAddr(&cmd->BindEp, &views.bind);
  inst->cmdStep = DS_STEP_EXEC;

  if (!(cmd->ctrlFlags & DS_CTRL_NO_PRINT)) CSockSwitchPrintCmd(cmd, (cmd->ctrlFlags & DS_CTRL_SCREEN) ? 1 : 0);
  TDSBindRtpDstInfo* pauseOut = nullptr;
  uint32_t result = dsChanExecute(inst, &body, &views, &pauseOut);
  if (const DsCmdTestHook hook = __atomic_load_n(&g_dsChanCmdHook, __ATOMIC_ACQUIRE)) {
    result = hook(inst->m_Id, cmd, result);
  }

  inst->cmdStep = DS_STEP_ACK;
  const bool pause = cmd->cmd == DSCMD_BIND_PAUSE_DST;
  uint8_t ack[20];
  uint32_t ackLen = 12;
  const uint32_t magic = DS_CMD_MAGIC;
  memcpy(ack, &magic, 4);
  memcpy(ack + 4, &sn, 4);
  memcpy(ack + 8, &result, 4);
  if (pause) {
    dsLog(DS_LOG_DBG, "CSockSwitch::ProcessInterMsg : get pdsRtpDst[%p] !\n", static_cast<void*>(pauseOut));
    memcpy(ack + 12, &pauseOut, sizeof pauseOut);
    ackLen = 20;
  }
  const int written = dsChanSend(inst->chanTask, ack, ackLen, g_dsCmdTimeoutMs);
  if (written < 0) {
    __atomic_store_n(&inst->exitFlag, 1, __ATOMIC_RELEASE);
    return false;
  }
  if (written != static_cast<int>(ackLen)) {
    if (pause) {
      dsLog(DS_LOG_DBG, "Send DSCMD_BIND_PAUSE_DST InterMessage Ack failed. Flag is: %d.\n", written);
      dsFilePrint("DSCMD_BIND_PAUSE_DST replay %u result failed\n", result);
    } else {
      dsLog(DS_LOG_DBG, "Send InterMessage Ack failed. Flag is: %d.\n", written);
      dsFilePrint("replay %u result failed\n", result);
    }
  }
  inst->cmdStep = DS_STEP_DONE;
  return cmd->cmd != DSCMD_DESTORY;
}

// ------------------------------------------------------------ printing

namespace {

const char* dsChanAddrText(const sockaddr_storage* addr, char* buf, uint32_t size) {
  buf[0] = '\0';
  if (addr->ss_family != AF_INET && addr->ss_family != AF_INET6) return buf;
  const char* s = dsAddrToStr(addr, buf, size);
  return s ? s : "";
}

void dsChanPrintRtpEp(TDSText* t, const TDSCmdNetAddr* ep) {
  char addr[128];
  dsTextAppend(t, "id(%llu) ifindex(%d) flag(0x%x) addr(%s)", static_cast<unsigned long long>(ep->id), ep->ifindex,
               ep->flag, dsChanAddrText(&ep->addr, addr, sizeof addr));
  const uint32_t f = ep->flag;
  if (f & DS_EP_FIXSSRC) {
    dsTextAppend(t, "\n\r fix ssrc attr:isValidSSRC(%u) ssrc(%u)", ep->fixSsrc.isValidSSRC, ep->fixSsrc.ssrc);
  }
  if (f & DS_EP_FRAMECB) {
    dsTextAppend(t, "\n\r frame cb attr:type(%u) pAppData(%p) pdsFrameEvtCB(%p)", ep->frameCb.type,
                 ep->frameCb.pAppData, dsFnPtr(ep->frameCb.pdsFrameEvtCB));
  }
  if (f & DS_EP_FIXPT) dsTextAppend(t, "\n\r fix pt attr:ptype(%u)", ep->fixPt.ptype);
  if (f & DS_EP_MUTE) dsTextAppend(t, "\n\r mute attr:enable(%u)", ep->mute.enable);
  if (f & DS_EP_SILENT) dsTextAppend(t, "\n\r silent attr:enable(%u)", ep->silent.enable);
  if (f & DS_EP_KEEPALIVE) {
    dsTextAppend(t, "\n\r keepalive attr:enable(%u) type(%u)", ep->keepAlive.enable, ep->keepAlive.type);
  }
  if (f & DS_EP_MEDIA) {
    dsTextAppend(t, "\n\r media attr:codecType(%u) mediaType(%u) ", ep->media.codecType, ep->media.mediaType);
    if (dsIsAudioPt(&ep->media)) {
      dsTextAppend(t, "\n\r media audio attr:freq(%u) channels(%u) pacms(%u) bitrate(%u) ", ep->media.freq,
                   ep->media.channels, ep->media.pacms, ep->media.bitrate);
    }
  }
  if (f & DS_EP_KFR) {
    dsTextAppend(t, "\n\r kfr attr:isDropKFR(%u) pAppData(%p) pdsKFREvtCB(%p)", ep->kfr.isDropKFR, ep->kfr.pAppData,
                 dsFnPtr(ep->kfr.pdsKFREvtCB));
  }
  if (f & DS_EP_CIPHER) {
    dsTextAppend(t, "\n\r cipher attr:");
    dsPrintCipherAttr(t, &ep->cipher, "\n\t\t", "", "key");
  }
}

void dsChanPrintSipEp(TDSText* t, const TDSSipAddr* ep) {
  char addr[128];
  char e164[sizeof ep->e164 + 1];
  char callId[sizeof ep->callId + 1];
  // The texts come from callers; never read past their fields.
  memcpy(e164, ep->e164, sizeof ep->e164);
  e164[sizeof ep->e164] = '\0';
  memcpy(callId, ep->callId, sizeof ep->callId);
  callId[sizeof ep->callId] = '\0';
  dsTextAppend(t, "e164(%s) callId(%s) confId(%u) userId(%u) action(%u) ifindex(%d) addr(%s)", e164, callId,
               ep->confId, ep->userId, ep->action, ep->ifindex, dsChanAddrText(&ep->addr, addr, sizeof addr));
}

// "Local(...)" and the three endpoints of a rule command, each printed by print.
template <class Ep>
void dsChanPrintLocalAndEps(TDSText* t, const TDSCommand* cmd, const Ep& src, const Ep& mod, const Ep& dst,
                            void (*print)(TDSText*, const Ep*)) {
  char local[128];
  dsTextAppend(t, "Local(%s)\n\r", dsChanAddrText(&cmd->Local, local, sizeof local));
  const Ep* const eps[3] = {&src, &mod, &dst};
  const char* const names[3] = {"Src(", "Mod(", "Dst("};
  for (int i = 0; i < 3; ++i) {
    dsTextAppend(t, "%s", names[i]);
    print(t, eps[i]);
    dsTextAppend(t, "%s", i < 2 ? ")\n\r" : ")]");
  }
}

}  // namespace

void CSockSwitchPrintCmd(const TDSCommand* cmd, int toScreen) {
  const int cls = dsCmdPrintClass(cmd->cmd);
  if (cls < 1 || cls > 5) {
    if (toScreen) {
      dsScreenPrint("get a unknow type cmd %d\n", static_cast<int>(cmd->cmd));
    } else {
      dsFilePrint("get a unknow type cmd %d\n", static_cast<int>(cmd->cmd));
    }
    return;
  }
  const char* name = dsCmdName(cmd->cmd);
  const unsigned hi = (cmd->RtpId >> 16) + 1;
  const unsigned lo = cmd->RtpId & 0xFFFF;
  const auto ruleType = static_cast<unsigned long long>(cmd->ruleType);
  const auto ctrlFlags = static_cast<unsigned long long>(cmd->ctrlFlags);
  char local[128];
  TDSText text_;
  TDSText* t = &text_;
  dsTextInit(t);
  if (cls == 1) {
    dsTextAppend(t, "[cmd(%s) DsId(0x%x) type(%u) RtpId(%u,%u) Flags(%u) ruleType(%llu)\n\r", name,
                 static_cast<unsigned>(cmd->DsId), cmd->type, hi, lo, cmd->Flags, ruleType);
    dsTextAppend(t, "Local(%s)]", dsChanAddrText(&cmd->Local, local, sizeof local));
  } else if (cls == 3) {
    dsTextAppend(t,
                 "[cmd(%s) DsId(0x%x) type(%u) SipId(%u,%u) Flags(%u) Priority(%u) ruleType(%llu) ctrlFlags(%llu)\n\r",
                 name, static_cast<unsigned>(cmd->DsId), cmd->type, hi, lo, cmd->Flags, cmd->Priority, ruleType,
                 ctrlFlags);
    dsChanPrintLocalAndEps(t, cmd, cmd->SipSrc, cmd->SipMod, cmd->SipDst, &dsChanPrintSipEp);
  } else {
    dsTextAppend(t,
                 "[cmd(%s) DsId(0x%x) type(%u) RtpId(%u,%u) Flags(%u) Priority(%u) ruleType(%llu) ctrlFlags(%llu) "
                 "dsBindRtpSId(0x%x) pBindRtpDstInfo(%p)\n\r",
                 name, static_cast<unsigned>(cmd->DsId), cmd->type, hi, lo, cmd->Flags, cmd->Priority, ruleType,
                 ctrlFlags, cmd->dsBindRtpSId, static_cast<void*>(cmd->pBindRtpDstInfo));
    dsChanPrintLocalAndEps(t, cmd, cmd->Src, cmd->Mod, cmd->Dst, &dsChanPrintRtpEp);
  }
  const char* text = dsTextGet(t);
  if (text == nullptr) text = "";
  if (toScreen) {
    dsScreenPrint("%s\n", text);
  } else {
    dsFilePrint("%s\n", text);
  }
}
