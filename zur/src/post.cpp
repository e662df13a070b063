// Message posting: the post core, the alias and raw forms, the global
// synchronous send, the message trace and dump.

#include "zur/post.h"

#include <arpa/inet.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "app_internal.h"
#include "post_internal.h"
#include "zur/app.h"
#include "zur/log.h"
#include "zur/os.h"
#include "zur/pool.h"
#include "zur/zur.h"

// The node layer's default raw application; referenced weakly so that the
// library links while the node code is absent.
uint16_t NodeDefaultRawAppGet() __attribute__((weak));

std::atomic<uint32_t> dwGloFailPostNode{0};
std::atomic<uint32_t> dwGloFailPostApp{0};
std::atomic<uint32_t> dwGloFailDispNode{0};

namespace {

constexpr uint32_t kTraceBufLen = 16000;

std::atomic<uint32_t> g_drop_count[ZUR_MAX_APP_NUM + 1];
std::atomic<ZurNodePostHook> g_node_hook{nullptr};
std::atomic<int32_t> g_long_dump{0};
std::atomic<int32_t> g_dump_seq{0};
std::atomic<uint32_t> g_conn_ack_count{0};
std::atomic<uint16_t> g_sync_tag{0};

// The reply slot of the global synchronous send.
struct SyncSlot {
  std::mutex mu;              // guards everything below; the reply semaphore is given under it
  ZurSemHandle send_sem = nullptr;   // one ZurSend at a time
  ZurSemHandle reply_sem = nullptr;  // given once per accepted reply
  bool pending = false;
  uint16_t tag = 0;
  uint32_t dst_node = 0;
  uint32_t dst_id = 0;
  bool ready = false;
  uint16_t len = 0;
  uint8_t buf[ZUR_MAX_MSG_LEN];
};

SyncSlot& Slot() {
  static SyncSlot* slot = [] {
    auto* s = new SyncSlot;
    ZurSemBCreate(&s->send_sem);
    ZurSemCCreate(&s->reply_sem, 0, 1);
    return s;
  }();
  return *slot;
}

void CountDrop(uint16_t appId) {
  if (appId >= 1 && appId <= ZUR_MAX_APP_NUM) g_drop_count[appId].fetch_add(1);
}

// Local delivery: 0 written, 1 no such application, 2 full or write failed.
// On failure the block stays with the caller.
//
// No lock: the destination is held through the table (CAppHold) from the
// lookup to the end of the mailbox write, and AppExit closes the mailbox only
// once every hold is given back, so the descriptor stays valid (and is not
// reused) until the write is done. The capacity check and the count are one
// compare-and-swap (CApp::MsgAdmit); the refusal counters are atomic.
int DeliverLocal(uint16_t appId, CMessage* msg, bool dropWhenFull, uint32_t timeoutMs,
                 bool countWithNew) {
  CAppHold dst(appId);
  if (!dst) return 1;
  CApp* app = dst.get();
  if (!app->MsgAdmit(dropWhenFull, countWithNew)) {
    std::atomic_ref<uint32_t>(app->msgdropped).fetch_add(1, std::memory_order_relaxed);
    CountDrop(appId);
    return 2;
  }
  if (ZurMailboxWrite(app->m_nQueSendId, &msg, sizeof(msg), timeoutMs) != 0) {
    app->MsgWritten();
    return 0;
  }
  std::atomic_ref<uint32_t>(app->msgdropped).fetch_add(1, std::memory_order_relaxed);
  CountDrop(appId);
  app->MsgIncomeUndo();
  return 2;
}

void FreeBlock(CMessage* msg) { ZurFreeMem(msg); }

bool TraceOn(bool* scr, bool* file) {
  *scr = (AppPool::GetGlobalScrnTrcFlag() & ZUR_TRC_MSG) != 0;
  *file = (AppPool::GetGlobalFileTrcFlag() & ZUR_TRC_MSG) != 0;
  return *scr || *file;
}

CMessage TraceHeader(uint32_t dstId, uint16_t event, const void* content, uint16_t len,
                     uint32_t dstNode, uint32_t srcId, uint32_t srcNode, uint16_t type,
                     const void* alias, uint8_t aliasLen) {
  CMessage m{};
  m.srcnode = srcNode;
  m.dstnode = dstNode;
  m.dstid = dstId;
  m.srcid = srcId;
  m.type = type;
  m.event = event;
  const bool has = content && len;
  m.length = has ? len : 0;
  m.content = has ? static_cast<uint8_t*>(const_cast<void*>(content)) : nullptr;
  m.dstAlias = static_cast<uint8_t*>(const_cast<void*>(alias));
  m.dstAliasLen = alias ? aliasLen : 0;
  return m;
}

}  // namespace

// ---------------------------------------------------------------- internals

void ZurSetNodePostHook(ZurNodePostHook hook) { g_node_hook.store(hook); }

uint32_t ZurMsgBlockSize(uint16_t len, uint8_t aliasLen) {
  return static_cast<uint32_t>(sizeof(CMessage)) + len + aliasLen;
}

void ZurMsgBlockFixPointers(CMessage* msg) {
  uint8_t* body = reinterpret_cast<uint8_t*>(msg + 1);
  if (msg->type == ZUR_MSGTYPE_RAW) {  // a raw frame's length is in srcnode
    msg->content = msg->srcnode ? body : nullptr;
    msg->dstAlias = nullptr;
    return;
  }
  msg->content = msg->length ? body : nullptr;
  msg->dstAlias = msg->dstAliasLen ? body + msg->length : nullptr;
}

uint16_t ZurNextSyncTag() {
  for (;;) {
    const uint16_t t = static_cast<uint16_t>(g_sync_tag.fetch_add(1) + 1);
    if (t != 0) return t;
  }
}

uint32_t ZurPostConnAckCount() { return g_conn_ack_count.load(); }

uint32_t ZurAppDropCount(uint16_t appId) {
  if (appId < 1 || appId > ZUR_MAX_APP_NUM) return 0;
  return g_drop_count[appId].load();
}

int ZurPostToAppMailbox(uint16_t appId, CMessage* msg, uint32_t timeoutMs) {
  const int r = DeliverLocal(appId, msg, true, timeoutMs, true);
  if (r == 1) dwGloFailPostApp.fetch_add(1);
  return r;
}

int ZurPostCore(const TZurPostArgs& a) {
  const bool byAlias = a.alias != nullptr || a.aliasLen != 0;
  const uint16_t dstApp = ZurGetAppID(a.dstId);
  if (byAlias && (!a.alias || a.aliasLen == 0)) return 1;
  if (dstApp == 0 && a.type != ZUR_MSGTYPE_GSYNC && a.event != ZUR_SYNCACK_EVENT) {
    if (!byAlias)
      ZUR_LOG("CON", "ZurPostMsg", ZUR_LOG_ERROR,
              "dstappid:%u|%x, type:%u, event:%u, invalid parameter\n", dstApp, dstApp, a.type,
              a.event);
    return 1;
  }
  if (ZurIsQuitting() && a.event != ZUR_QUIT) return 1;
  if (const uint16_t srcApp = ZurGetAppID(a.srcId); srcApp != 0) ZurAppNoteEventSent(srcApp, a.event);
  if (a.event == ZUR_APPCONN_ACK) {
    g_conn_ack_count.fetch_add(1);
    ZurPrintf(1, 0, "Zur: AppId %d received APP_CONNECT_ACK messaeg\n", dstApp);
    return 0;
  }
  const bool hasContent = a.content && a.len;
  const uint16_t len = hasContent ? a.len : 0;
  const uint8_t aliasLen = byAlias ? a.aliasLen : 0;
  auto* msg = static_cast<CMessage*>(ZurAllocMem(ZurMsgBlockSize(len, aliasLen)));
  if (!msg) {
    ZUR_LOG("MSG", "ZurPostMsg", ZUR_LOG_ERROR, "malloc %ubytes memory for ZurPostMsg failed\n",
            static_cast<unsigned>(len));
    return 1;
  }
  memset(msg, 0, sizeof(CMessage));
  msg->srcnode = a.srcNode;
  msg->dstnode = a.dstNode;
  msg->dstid = a.dstId;
  msg->srcid = a.srcId;
  msg->type = a.type;
  msg->event = a.event;
  msg->length = len;
  msg->synctag = a.synctag;
  msg->dstAliasLen = aliasLen;
  ZurMsgBlockFixPointers(msg);
  if (len) memcpy(msg->content, a.content, len);
  if (aliasLen) memcpy(msg->dstAlias, a.alias, aliasLen);

  if (a.dstNode != 0) {
    const ZurNodePostHook hook = g_node_hook.load();
    const int r = hook ? hook(a.dstNode, msg) : 1;
    if (r == 0) return 0;
    FreeBlock(msg);
    if (r == 1) {
      ZUR_LOG("MSG", "ZurPostMsg", ZUR_LOG_ERROR, "failed due to dstNode %u not exist.\n",
              a.dstNode);
      dwGloFailPostNode.fetch_add(1);
    }
    return 1;
  }
  const int r = DeliverLocal(dstApp, msg, a.dropWhenFull, a.timeoutMs, true);
  if (r == 0) return 0;
  FreeBlock(msg);
  if (r == 1) {
    if (!byAlias) ZUR_LOG("MSG", "ZurPostMsg", ZUR_LOG_ERROR, "app%u not exists\n", dstApp);
    dwGloFailPostApp.fetch_add(1);
  }
  return 1;
}

// ---------------------------------------------------------------- posts

int ZurPostMsg(uint32_t dstId, uint16_t event, const void* content, uint16_t len,
               uint32_t dstNode, uint32_t srcId, uint32_t srcNode, bool dropWhenFull,
               uint8_t type, uint32_t timeoutMs) {
  TZurPostArgs a;
  a.dstId = dstId;
  a.event = event;
  a.content = content;
  a.len = len;
  a.dstNode = dstNode;
  a.srcId = srcId;
  a.srcNode = srcNode;
  a.dropWhenFull = dropWhenFull;
  a.type = type;
  a.timeoutMs = timeoutMs;
  return ZurPostCore(a);
}

int ZurPostMsgByAlias(const void* alias, uint8_t aliasLen, uint16_t dstApp, uint32_t dstNode,
                      uint16_t event, const void* content, uint16_t len, uint32_t srcId,
                      uint32_t srcNode, bool dropWhenFull, uint8_t type, uint32_t timeoutMs) {
  if (!alias || aliasLen == 0) return 1;
  TZurPostArgs a;
  a.dstId = ZurMakeIID(dstApp, CINSTANCE_ALIAS);
  a.event = event;
  a.content = content;
  a.len = len;
  a.dstNode = dstNode;
  a.srcId = srcId;
  a.srcNode = srcNode;
  a.dropWhenFull = dropWhenFull;
  a.type = type;
  a.timeoutMs = timeoutMs;
  a.alias = alias;
  a.aliasLen = aliasLen;
  return ZurPostCore(a);
}

int ZurPost(uint32_t dstId, uint16_t event, const void* content, uint16_t len, uint32_t dstNode,
            uint32_t srcId, uint32_t srcNode, uint32_t timeoutMs) {
  bool scr = false, file = false;
  if (TraceOn(&scr, &file)) {
    const CMessage h = TraceHeader(dstId, event, content, len, dstNode, srcId, srcNode,
                                   ZUR_MSGTYPE_ASYNC, nullptr, 0);
    ZurMsgTrace(scr, file, &h, "dstid message post app: NULL = 0\n");
  }
  return ZurPostMsg(dstId, event, content, len, dstNode, srcId, srcNode, true, ZUR_MSGTYPE_ASYNC,
                    timeoutMs);
}

int ZurPostByAlias(const void* alias, uint8_t aliasLen, uint16_t dstApp, uint16_t event,
                   const void* content, uint16_t len, uint32_t dstNode, uint32_t srcId,
                   uint32_t srcNode, uint32_t timeoutMs) {
  bool scr = false, file = false;
  if (TraceOn(&scr, &file)) {
    const CMessage h =
        TraceHeader(ZurMakeIID(dstApp, CINSTANCE_ALIAS), event, content, len, dstNode, srcId,
                    srcNode, ZUR_MSGTYPE_ASYNC, alias, aliasLen);
    ZurMsgTrace(scr, file, &h, "alias message post app: NULL = 0\n");
  }
  return ZurPostMsgByAlias(alias, aliasLen, dstApp, dstNode, event, content, len, srcId, srcNode,
                           true, ZUR_MSGTYPE_ASYNC, timeoutMs);
}

int ZurPostRaw(int32_t node, const void* content, uint32_t len) {
  if (!content || node < 0) {
    ZUR_LOG("MSG", "ZurPostRaw", ZUR_LOG_DEBUG, "param:%d %p %u", node, content, len);
    return 1;
  }
  auto* msg = static_cast<CMessage*>(ZurAllocMem(sizeof(CMessage) + static_cast<uint64_t>(len)));
  if (!msg) {
    printf("ZurPostRaw pMsg == NULL");
    return 1;
  }
  memset(msg, 0, sizeof(CMessage));
  msg->type = ZUR_MSGTYPE_RAW;
  msg->srcnode = len;
  msg->dstnode = static_cast<uint32_t>(node);
  // The content length field is 16 bits; a raw frame's length is in srcnode.
  msg->length = static_cast<uint16_t>(len > 0xFFFF ? 0xFFFF : len);
  msg->content = len ? reinterpret_cast<uint8_t*>(msg + 1) : nullptr;
  if (len) memcpy(msg->content, content, len);

  if (node >= 1) {
    const ZurNodePostHook hook = g_node_hook.load();
    const int r = hook ? hook(static_cast<uint32_t>(node), msg) : 1;
    if (r == 0) return 0;
    FreeBlock(msg);
    if (r == 1) {
      ZUR_LOG("MSG", "ZurPostRaw", ZUR_LOG_ERROR, "dstNode %d not exist.\n", node);
      dwGloFailPostNode.fetch_add(1);
    }
    return 1;
  }
  const uint16_t appId = NodeDefaultRawAppGet ? NodeDefaultRawAppGet() : 0;
  const int r = DeliverLocal(appId, msg, true, 2000, false);
  if (r == 0) return 0;
  FreeBlock(msg);
  if (r == 1) {
    ZUR_LOG("MSG", "ZurPostRaw", ZUR_LOG_ERROR, "app%u not exists\n", appId);
    dwGloFailPostApp.fetch_add(1);
  }
  return 1;
}

int ZurAppMailboxFd(uint16_t appId) {
  CAppRef app(appId);
  return app ? app->m_nQueSendId : 0;
}

int ZurAppMailboxRcvFd(uint16_t appId) {
  CAppRef app(appId);
  return app ? app->m_nQueRcvId : 0;
}

// ---------------------------------------------------------------- synchronous send

namespace {

int SendCommon(const TZurPostArgs& base, void* replyBuf, uint16_t replyBufSize,
               uint16_t* replyLen, uint16_t timeoutMs) {
  SyncSlot& s = Slot();
  ZurSemTake(s.send_sem);
  TZurPostArgs a = base;
  a.synctag = ZurNextSyncTag();
  {
    std::lock_guard<std::mutex> lk(s.mu);
    s.pending = true;
    s.tag = a.synctag;
    s.dst_node = a.dstNode;
    s.dst_id = a.dstId;
    s.ready = false;
    s.len = 0;
  }
  if (ZurPostCore(a) != 0) {
    std::lock_guard<std::mutex> lk(s.mu);
    s.pending = false;
    ZurSemGive(s.send_sem);
    return ZUR_SEND_FAIL;
  }
  const int took = ZurSemTakeByTime(s.reply_sem, timeoutMs);
  int result;
  {
    std::lock_guard<std::mutex> lk(s.mu);
    s.pending = false;
    // A reply that came in at the deadline was given under the lock: take it.
    if (!took && s.ready) ZurSemTakeByTime(s.reply_sem, 0);
    if (!s.ready) {
      result = ZUR_SEND_TIMEOUT;
    } else {
      if (replyLen) *replyLen = s.len;
      if (s.len > 0) {
        if (replyBuf && replyBufSize >= s.len) {
          memcpy(replyBuf, s.buf, s.len);
          // The caller keeps the reply's length (it is not zeroed with the slot).
          if (replyLen) *replyLen = s.len;
          memset(s.buf, 0, s.len);
          s.len = 0;
          s.ready = false;
          result = ZUR_SEND_OK;
        } else {
          result = ZUR_SEND_TOOLONG;  // the reply stays in the slot
        }
      } else if (replyBuf && replyBufSize) {
        result = ZUR_SEND_EMPTY;
      } else {
        if (replyLen) *replyLen = 0;
        result = ZUR_SEND_OK;
      }
    }
  }
  ZurSemGive(s.send_sem);
  return result;
}

// true when the reply was taken by the waiting ZurSend.
bool DeliverGlobalReply(uint16_t tag, uint32_t srcNode, uint32_t srcId, const void* data,
                        uint16_t len) {
  SyncSlot& s = Slot();
  std::lock_guard<std::mutex> lk(s.mu);
  if (!s.pending || s.ready || !ZurReplyMatches(tag, srcNode, srcId, s.tag, s.dst_node, s.dst_id))
    return false;
  s.len = data ? len : 0;
  if (s.len) memcpy(s.buf, data, s.len);
  s.ready = true;
  ZurSemGive(s.reply_sem);
  return true;
}

}  // namespace

bool ZurReplyMatches(uint16_t replyTag, uint32_t replySrcNode, uint32_t replySrcId,
                     uint16_t requestTag, uint32_t requestDstNode, uint32_t requestDstId) {
  if (replySrcNode != requestDstNode) return false;
  if (replyTag != 0) return replyTag == requestTag;
  // No tag: a peer that keeps the reserved header field at zero. Such a peer
  // is always another process; this process tags every request it answers.
  if (replySrcNode == 0) return false;
  if (ZurGetAppID(replySrcId) != ZurGetAppID(requestDstId)) return false;
  const uint16_t ins = ZurGetInsID(requestDstId);
  const bool namedOne = (ins >= 1 && ins < CINSTANCE_ALIAS) || ins == CINSTANCE_DAEMON;
  return !namedOne || ZurGetInsID(replySrcId) == ins;
}

void ZurPostLocalGlobalReply(uint16_t tag, const void* data, uint16_t len) {
  DeliverGlobalReply(tag, 0, 0, data, len);
}

void ZurPostDeliverNodeReply(const CMessage* msg) {
  if (!msg || msg->type != ZUR_MSGTYPE_GSYNCACK) return;
  if (!DeliverGlobalReply(msg->synctag, msg->srcnode, msg->srcid, msg->content, msg->length)) {
    ZUR_LOG("MSG", "ZurSend", ZUR_LOG_WARN,
            "reply from node %u (sid:%x, tag:%u) answers no waiting send, dropped.\n",
            msg->srcnode, msg->srcid, msg->synctag);
  }
}

int ZurSend(uint32_t dstId, uint16_t event, const void* content, uint16_t len, uint32_t dstNode,
            uint32_t srcId, uint32_t srcNode, void* replyBuf, uint16_t replyBufSize,
            uint16_t* replyLen, uint16_t timeoutMs) {
  bool scr = false, file = false;
  if (TraceOn(&scr, &file)) {
    const CMessage h = TraceHeader(dstId, event, content, len, dstNode, srcId, srcNode,
                                   ZUR_MSGTYPE_GSYNC, nullptr, 0);
    ZurMsgTrace(scr, file, &h, "\ndstid message send app NULL = 0\n");
  }
  TZurPostArgs a;
  a.dstId = dstId;
  a.event = event;
  a.content = content;
  a.len = len;
  a.dstNode = dstNode;
  a.srcId = srcId;
  a.srcNode = srcNode;
  a.dropWhenFull = true;
  a.type = ZUR_MSGTYPE_GSYNC;
  a.timeoutMs = 2000;
  return SendCommon(a, replyBuf, replyBufSize, replyLen, timeoutMs);
}

int ZurSendByAlias(const void* alias, uint8_t aliasLen, uint16_t dstApp, uint16_t event,
                   const void* content, uint16_t len, uint32_t dstNode, uint32_t srcId,
                   uint32_t srcNode, void* replyBuf, uint16_t replyBufSize, uint16_t* replyLen,
                   uint16_t timeoutMs) {
  bool scr = false, file = false;
  if (TraceOn(&scr, &file)) {
    const CMessage h =
        TraceHeader(ZurMakeIID(dstApp, CINSTANCE_ALIAS), event, content, len, dstNode, srcId,
                    srcNode, ZUR_MSGTYPE_GSYNC, alias, aliasLen);
    ZurMsgTrace(scr, file, &h, "\nalias message send app NULL = 0\n");
  }
  if (!alias || aliasLen == 0) return ZUR_SEND_FAIL;
  TZurPostArgs a;
  a.dstId = ZurMakeIID(dstApp, CINSTANCE_ALIAS);
  a.event = event;
  a.content = content;
  a.len = len;
  a.dstNode = dstNode;
  a.srcId = srcId;
  a.srcNode = srcNode;
  a.dropWhenFull = true;
  a.type = ZUR_MSGTYPE_GSYNC;
  a.timeoutMs = 2000;
  a.alias = alias;
  a.aliasLen = aliasLen;
  return SendCommon(a, replyBuf, replyBufSize, replyLen, timeoutMs);
}

// ---------------------------------------------------------------- trace and dump

void ZurMsgDumpSet(int32_t on) { g_long_dump.store(on); }

int MsgDump2Buf(char* buf, int32_t bufLen, const CMessage* msg) {
  if (bufLen <= 0) return 0;
  if (bufLen >= 16001) {
    ZurPrintf(1, 0, "Zur: MsgDump2Buf bufLen too long.\n");
    return 0;
  }
  if (!buf || !msg) return 0;
  int32_t n = 0;
  auto put = [&](const char* fmt, auto... args) {
    if (n >= bufLen - 1) return;
    // Every format is a literal of this function; the compilers check them
    // only where snprintf sees the literal itself.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int w = snprintf(buf + n, static_cast<size_t>(bufLen - n), fmt, args...);
#pragma GCC diagnostic pop
    if (w > 0) n += (w < bufLen - n) ? w : bufLen - n - 1;
  };
  const int seq = g_dump_seq.fetch_add(1) + 1;
  const int dnode = static_cast<int>(msg->dstnode);
  if (msg->dstAlias && msg->dstAliasLen) {
    put("Message Seq=%d dst: Node=%d App=%d InstAlias=0x", seq, dnode, ZurGetAppID(msg->dstid));
    for (uint8_t i = 0; i < msg->dstAliasLen; ++i) put("%02x", msg->dstAlias[i]);
    put("\n");
  } else {
    put("Message Seq=%d dst: Node=%d App=%d Ins=%d\n", seq, dnode, ZurGetAppID(msg->dstid),
        ZurGetInsID(msg->dstid));
  }
  const char* name = ZurEventDesc(msg->event);
  put("event: %s eventid=%d length=%d\n", name ? name : "(null)", msg->event, msg->length);
  put("source: Node=%d App=%d Ins=%d\n", static_cast<int>(msg->srcnode), ZurGetAppID(msg->srcid),
      ZurGetInsID(msg->srcid));
  if (msg->content && msg->length) {
    const uint32_t limit = g_long_dump.load() ? 3136 : 160;
    const uint32_t total = msg->length < limit ? msg->length : limit;
    for (uint32_t off = 0; off < total; off += 16) {
      put("%4xh: ", off);
      for (uint32_t i = 0; i < 16; ++i) {
        if (off + i < total)
          put("%.2X ", msg->content[off + i]);
        else
          put("   ");
      }
      put(";   ");
      for (uint32_t i = 0; i < 16 && off + i < total; ++i) {
        const uint8_t c = msg->content[off + i];
        if (c >= '!' && c <= '~')
          put("%1c", c);
        else
          put(".");
      }
      put("\n");
    }
    put("\n\n");
  } else {
    put("\n");
  }
  return n;
}

int ZurMsgTrace(bool screen, bool file, const CMessage* msg, const char* caption, ...) {
  if (!screen && !file) return 5;
  if (!msg) return 1;
  char* text = static_cast<char*>(ZurAllocMem(kTraceBufLen));
  if (!text) return 3;
  va_list ap;
  va_start(ap, caption);
  const int n = caption ? vsnprintf(text, kTraceBufLen, caption, ap) : 0;
  va_end(ap);
  if (n < 0 || n >= static_cast<int>(kTraceBufLen)) {
    ZurFreeMem(text);
    return 4;
  }
  const int d = MsgDump2Buf(text + n, static_cast<int32_t>(kTraceBufLen) - n, msg);
  if (d <= 0) {
    ZurFreeMem(text);
    return 5;
  }
  uint32_t total = static_cast<uint32_t>(n + d);
  if (total > kTraceBufLen - 1) total = kTraceBufLen - 1;
  text[total] = '\0';
  const char* module = screen && file ? "FS" : (screen ? "S" : "F");
  const int r = ZurLogUniText(ZUR_LOG_HANDLE_OLD, module, nullptr, ZUR_LOG_INFOR, 0, file ? 1 : 0,
                              text, total);
  ZurFreeMem(text);
  return r < 0 ? 6 : 0;
}

void MsgHeadHton(CMessage* msg) {
  if (!msg) return;
  msg->srcnode = htonl(msg->srcnode);
  msg->dstnode = htonl(msg->dstnode);
  msg->dstid = htonl(msg->dstid);
  msg->srcid = htonl(msg->srcid);
  msg->type = htons(msg->type);
  msg->event = htons(msg->event);
  msg->length = htons(msg->length);
  msg->outlen = htons(msg->outlen);
  msg->synctag = htons(msg->synctag);
}

void MsgHeadNtoh(CMessage* msg) {
  if (!msg) return;
  msg->srcnode = ntohl(msg->srcnode);
  msg->dstnode = ntohl(msg->dstnode);
  msg->dstid = ntohl(msg->dstid);
  msg->srcid = ntohl(msg->srcid);
  msg->type = ntohs(msg->type);
  msg->event = ntohs(msg->event);
  msg->length = ntohs(msg->length);
  msg->outlen = ntohs(msg->outlen);
  msg->synctag = ntohs(msg->synctag);
}
