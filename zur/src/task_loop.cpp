// The application task loop (ZurAppEntry) and the instance operations that
// post, send synchronously and reply.

#include <atomic>
#include <cstdio>
#include <cstring>

#include "app_internal.h"
#include "spin_internal.h"
#include "step_internal.h"
#include "timer_internal.h"
#include "zur/app.h"
#include "zur/clock.h"
#include "zur/log.h"
#include "zur/os.h"
#include "zur/pool.h"
#include "zur/post.h"
#include "zur/step.h"
#include "zur/zur.h"

namespace {

std::atomic<uint64_t> g_max_handle_ticks{0};

// The message being handled; others (idle checks) read it without a lock.
void SetCurMsg(CApp* app, CMessage* msg) {
  std::atomic_ref<CMessage*>(app->m_ptCurMsg).store(msg, std::memory_order_release);
}

// Written by posters under the pool's semaphore only.
uint16_t LastEventSent(const CApp* app) {
  return std::atomic_ref<uint16_t>(const_cast<uint16_t&>(app->m_wLastEventSent)).load(std::memory_order_relaxed);
}

// Frees a message block and the reply data attached to it.
void FreeMsg(CApp* app, CMessage* msg) {
  if (msg->output) ZurFreeMem(msg->output);
  msg->output = nullptr;
  if (app->m_ptCurMsg == msg) SetCurMsg(app, nullptr);
  ZurFreeMem(msg);
}

struct TraceSwitch {
  bool scr = false;
  bool file = false;
  bool on() const { return scr || file; }
};

TraceSwitch MsgTrace(const CApp* app) {
  TraceSwitch t;
  t.scr = (app->GetScrnTrcFlag() & ZUR_TRC_MSG) != 0;
  t.file = (app->GetFileTrcFlag() & ZUR_TRC_MSG) != 0;
  return t;
}

void Trace(const CApp* app, const CMessage* msg, const char* caption) {
  const TraceSwitch t = MsgTrace(app);
  if (t.on())
    ZurMsgTrace(t.scr, t.file, msg, caption, app->GetName() ? app->GetName() : "", app->m_wAppId);
}

void Deliver(CApp* app, CInstance* ins, CMessage* msg) {
  app->InstInfoAdd(ins->GetInsID(), ins->CurState(), msg->event, LastEventSent(app));
  ins->InstanceEntry(msg);
}

void RaiseMax(std::atomic<uint64_t>& top, uint64_t v) {
  uint64_t cur = top.load(std::memory_order_relaxed);
  while (v > cur && !top.compare_exchange_weak(cur, v, std::memory_order_relaxed)) {
  }
}

// Sends the reply of a synchronous message, whatever the routing did.
void AnswerSync(CMessage* msg) {
  if (msg->type == ZUR_MSGTYPE_SYNC ||
      (msg->type == ZUR_MSGTYPE_GSYNC && msg->srcnode != 0)) {
    TZurPostArgs a;
    a.dstId = msg->srcid;
    a.event = ZUR_SYNCACK_EVENT;
    a.content = msg->output;
    a.len = msg->outlen;
    a.dstNode = msg->srcnode;
    a.srcId = msg->dstid;
    a.srcNode = msg->dstnode;
    a.dropWhenFull = false;
    a.type = msg->type == ZUR_MSGTYPE_SYNC ? ZUR_MSGTYPE_SYNCACK : ZUR_MSGTYPE_GSYNCACK;
    a.timeoutMs = 2000;
    a.synctag = msg->synctag;
    ZurPostCore(a);
  } else if (msg->type == ZUR_MSGTYPE_GSYNC) {
    ZurPostLocalGlobalReply(msg->synctag, msg->output, msg->output ? msg->outlen : 0);
  } else {
    return;
  }
  if (msg->output) ZurFreeMem(msg->output);
  msg->output = nullptr;
  msg->outlen = 0;
}

void Route(CApp* app, CMessage* msg, uint32_t n) {
  const uint16_t insId = ZurGetInsID(msg->dstid);
  if (insId == CINSTANCE_DAEMON) {
    CInstance* d = app->GetInstance(CINSTANCE_DAEMON);
    if (d) {
      app->InstInfoAdd(CINSTANCE_DAEMON, d->CurState(), msg->event, LastEventSent(app));
      d->DaemonInstanceEntry(msg, app);
    }
  } else if (insId >= 1 && insId <= n) {
    if (CInstance* ins = app->GetInstance(insId)) Deliver(app, ins, msg);
  } else if (insId == CINSTANCE_PENDING) {
    const uint32_t c = app->m_wIdleCursor % n;
    uint32_t cand = c + 1;
    for (;;) {
      CInstance* ins = app->GetInstance(static_cast<uint16_t>(cand));
      if (ins && ins->CurState() == 0) {
        app->m_wIdleCursor = static_cast<uint16_t>(cand);
        Deliver(app, ins, msg);
        break;
      }
      const uint32_t next = cand % n + 1;
      if (next == c + 1) {
        app->m_wIdleCursor = static_cast<uint16_t>(cand);
        // Best effort: the sender may be gone; the post core logs a failure.
        (void)ZurPostMsg(msg->srcid, ZUR_OVERFLOW, msg->content, msg->length, msg->srcnode, 0, 0,
                         true, ZUR_MSGTYPE_ASYNC, 2000);
        break;
      }
      cand = next;
    }
  } else if (insId == CINSTANCE_CONNTEST) {
    // The acknowledgement is only counted by the post core; it cannot fail.
    (void)ZurPostMsg(ZurMakeIID(app->m_wAppId, 0), ZUR_APPCONN_ACK, nullptr, 0, 0,
                     ZurMakeIID(0, CINSTANCE_ALIAS), 0, true, ZUR_MSGTYPE_ASYNC, 2000);
  } else if (insId == CINSTANCE_EACHACK || insId == CINSTANCE_EACH) {
    for (uint32_t i = 1; i <= n; ++i) {
      CInstance* ins = app->GetInstance(static_cast<uint16_t>(i));
      if (ins && ins->CurState() != 0) Deliver(app, ins, msg);
    }
    // Best effort: the sender may be gone; the post core logs a failure.
    if (insId == CINSTANCE_EACHACK)
      (void)ZurPostMsg(msg->srcid, ZUR_BROADCASTACK, msg->content, msg->length, msg->srcnode,
                       msg->dstid, msg->dstnode, true, ZUR_MSGTYPE_ASYNC, 2000);
  } else {
    ZUR_LOG("MSG", "ZurAppEntry", ZUR_LOG_ERROR,
            "inst id error (aid:%u, iid:%u, imax:%u) msg(snode:%u, dnode:%u, did:%u|%x, sid:%u|%x, "
            "type:%u, event:%u, length:%u)\n",
            app->m_wAppId, insId, n, msg->srcnode, msg->dstnode, msg->dstid, msg->dstid,
            msg->srcid, msg->srcid, msg->type, msg->event, msg->length);
  }
}

// Entries of the main mailbox read in one system call and not yet taken,
// oldest first. The task loop of an application fills it on the
// application's own task; they count as still waiting in the mailbox (the
// processed counter moves when one is taken), and whatever reads the main
// mailbox on this task takes them first, so the order stays that of the
// mailbox.
constexpr uint32_t kPrefetchMax = 32;
struct Prefetch {
  const CApp* app = nullptr;
  uint32_t head = 0;
  uint32_t count = 0;
  CMessage* msgs[kPrefetchMax];
};
thread_local Prefetch t_prefetch;

bool PrefetchPop(const CApp* app, CMessage** msg) {
  Prefetch& p = t_prefetch;
  if (p.app != app || p.head == p.count) return false;
  *msg = p.msgs[p.head++];
  return true;
}

// Frees what was read ahead (the application is leaving; AppExit drains the
// mailbox itself the same way).
void PrefetchDrop(const CApp* app) {
  Prefetch& p = t_prefetch;
  if (p.app != app) return;
  while (p.head < p.count) {
    if (CMessage* m = p.msgs[p.head]) ZurFreeMem(m);
    ++p.head;
  }
  p.head = p.count = 0;
}

// A task that has just handled a message often gets the next one soon (an
// answer to what it posted, the next step of a chain of messages through
// the bus): it looks at its mailbox's count of writes done that long before
// it sleeps in the read, which saves the wake-up from the pipe. It looks at
// the writes done, not at the count of messages admitted: that one moves
// before the poster writes, and a task that read as soon as it moved would
// mostly reach the pipe first, sleep in the read and cost the poster the
// wake-up after all. The look is bounded (kReadSpinNs after each message
// handled) and has a processor of its own or none (spin_internal.h).
//
// Under a stream the look ends at once (a write is there) and one read
// takes all that is waiting (up to kPrefetchMax entries).
constexpr uint64_t kReadSpinNs = 200000;

// Next entry of the main mailbox for the task loop: a read-ahead one, or as
// many as are waiting (up to kPrefetchMax) in one read. `spin`: a message
// was just handled; look for the next one awake for a while first.
bool ReadMain(CApp* app, CMessage** msg, bool spin) {
  if (PrefetchPop(app, msg)) return true;
  Prefetch& p = t_prefetch;
  if (spin) (void)zurspin::SpinFor(kReadSpinNs, [app] { return app->HasWrittenMail(); });
  p.app = app;
  p.head = p.count = 0;
  uint32_t got = 0;
  if (!ZurMailboxRead(app->m_nQueRcvId, ZUR_WAIT_FOREVER, p.msgs, sizeof(p.msgs), &got) ||
      got < sizeof(CMessage*) || got % sizeof(CMessage*) != 0) {
    return false;
  }
  p.count = got / static_cast<uint32_t>(sizeof(CMessage*));
  // The blocks were written on the posters' processors, and this task
  // writes their headers too when it gives them back to the pool: ask for
  // their first lines to be owned here now, while the first is handled,
  // instead of reading each line and asking to own it later.
  for (uint32_t i = 0; i < p.count; ++i) {
    const char* block = reinterpret_cast<const char*>(p.msgs[i]) - kZurStackHeaderSize;
    __builtin_prefetch(block, 1);
    __builtin_prefetch(block + 64, 1);
  }
  return PrefetchPop(app, msg);
}

// Takes one message pointer: the backup mailbox first, then the main one.
// The counters move in CountTaken, once the message has passed the gate of
// stepped running (a stepper must never see it neither queued nor held).
CMessage* TakeMessage(CApp* app, bool* fromBak, bool spin) {
  CMessage* msg = nullptr;
  uint32_t got = 0;
  *fromBak = app->GetBakMsgNum() > 0;
  if (*fromBak) {
    if (!ZurMailboxRead(app->m_nBakQueRcvId, ZUR_WAIT_FOREVER, &msg, sizeof(msg), &got) ||
        got != sizeof(msg)) {
      printf("zur:ZurAppEntry app:%d bak queue out failed!\n", app->m_wAppId);
      return nullptr;
    }
  } else if (!ReadMain(app, &msg, spin)) {
    printf("zur:ZurAppEntry app:%d queue out failed!\n", app->m_wAppId);
    return nullptr;
  }
  return msg;
}

void CountTaken(CApp* app, CMessage* msg, bool fromBak) {
  if (fromBak)
    app->BakMsgNumDec();
  else
    std::atomic_ref<uint32_t>(app->msgProcessed).fetch_add(1, std::memory_order_release);
  if (!msg) ZUR_LOG("MSG", "ZurAppEntry", ZUR_LOG_ERROR, "ZurRcvMsg fail, addr=%p.\n", (void*)msg);
}

}  // namespace

uint64_t ZurAppMaxHandleTicks() { return g_max_handle_ticks.load(); }

void ZurAppEntry(CApp* app) {
  const uint32_t n = app->GetInstanceNumber();
  ZurStepBindTask(app->m_wAppId);
  ZurAppBindTask(app);
  bool handled = false;  // a message went through since the last read
  for (;;) {
    ZurStepHandled(app->m_wAppId);  // the last message is done with
    bool fromBak = false;
    CMessage* msg = TakeMessage(app, &fromBak, handled);
    handled = msg != nullptr;
    if (msg && msg->event != ZUR_QUIT) ZurStepGate(app->m_wAppId, msg->event);
    CountTaken(app, msg, fromBak);
    if (!msg) continue;
    SetCurMsg(app, msg);
    if (msg->type == ZUR_MSGTYPE_RAW) {
      if (app->m_pfRawCallBack)
        app->m_pfRawCallBack(app->m_pRawContext, msg->dstnode, msg->content, msg->srcnode);
      FreeMsg(app, msg);
      continue;
    }
    if (msg->length == 0 && msg->content) {
      ZUR_LOG("MSG", "ZurAppEntry", ZUR_LOG_ERROR, "length is zero but content isn't empty.\n");
      FreeMsg(app, msg);
      continue;
    }
    if (msg->event == ZUR_QUIT) {
      FreeMsg(app, msg);
      PrefetchDrop(app);
      ZurAppBindTask(nullptr);
      app->AppExit();
      return;  // the task ends
    }
    if (ZurIsQuitting()) {
      FreeMsg(app, msg);
      continue;
    }
    if (ZurGetInsID(msg->dstid) == CINSTANCE_ALIAS) {
      CInstance* ins = nullptr;
      if (app->m_hSem && ZurSemTake(app->m_hSem)) {
        ins = app->FindInstByAlias(msg->dstAlias, msg->dstAliasLen);
        ZurSemGive(app->m_hSem);
      }
      if (!ins) {
        Trace(app, msg, "alias message recved but instance not found, app: %.128s = %hu\n");
        FreeMsg(app, msg);
        continue;
      }
      msg->dstid = ZurMakeIID(app->m_wAppId, ins->GetInsID());
    }
    if (msg->type == ZUR_MSGTYPE_SYNCACK || msg->type == ZUR_MSGTYPE_GSYNCACK) {
      Trace(app, msg, "Zur: unexpected syncack message recved in app: %.128s = %hu\n");
      FreeMsg(app, msg);
      continue;
    }
    if (!ZurTimerAcceptExpiry(app, msg)) {
      // The timer was killed or set again after this expiry was posted.
      FreeMsg(app, msg);
      continue;
    }
    Trace(app, msg, "message recved app: %.128s = %hu\n");
    // The longest handling is kept in 10 ms ticks: the coarse clock serves,
    // and every message pays for its two reads.
    const uint64_t t0 = ZurClockCoarseTicks();
    Route(app, msg, n);
    AnswerSync(msg);
    RaiseMax(g_max_handle_ticks, ZurClockCoarseTicks() - t0);
    FreeMsg(app, msg);
  }
}

void ZurAppEchoTest(uint16_t appId) {
  if (appId < 1 || appId > ZUR_MAX_APP_NUM) return;
  // A debug probe: the answer (or its absence) is what the caller looks at.
  (void)ZurPost(ZurMakeIID(appId, CINSTANCE_CONNTEST), 0, nullptr, 0, 0,
                ZurMakeIID(0, CINSTANCE_ALIAS), 0, 2000);
}

// ---------------------------------------------------------------- instance side

namespace {

// Snapshot of the caller's application taken without keeping its semaphore.
struct AppView {
  CApp* app = nullptr;
  TraceSwitch trace;
  char name[129] = {};
};

void FillView(CApp* app, AppView* v) {
  v->app = app;
  v->trace = MsgTrace(app);
  if (v->trace.on() && app->GetName()) snprintf(v->name, sizeof(v->name), "%s", app->GetName());
}

// Held through the table, not by the semaphore (a post on every message's
// way); the name is only copied when the trace needs it. On the
// application's own task, where its instances post, it needs no hold (a
// hold is a write on the line that every poster to it writes too).
bool ViewApp(uint16_t appId, AppView* v) {
  if (CApp* own = ZurAppOfOwnTask(appId)) {
    FillView(own, v);
    return true;
  }
  CAppHold app(appId);
  if (!app) return false;
  FillView(app.get(), v);
  return true;
}

}  // namespace

int CInstance::post(uint32_t dstId, uint16_t event, const void* content, uint16_t len,
                    uint32_t dstNode) {
  if (m_wAppId < 1 || m_wAppId > ZUR_MAX_APP_NUM) {
    ZUR_LOG("MSG", "post", ZUR_LOG_ERROR, "appId=%u error, max:%u\n", m_wAppId, ZUR_MAX_APP_NUM);
    return 1;
  }
  AppView v;
  if (!ViewApp(m_wAppId, &v)) {
    ZUR_LOG("MSG", "post", ZUR_LOG_ERROR, "app %u not in app pool\n", m_wAppId);
    return 1;
  }
  const uint32_t srcId = ZurMakeIID(m_wAppId, m_wInsId);
  if (v.trace.on()) {
    CMessage h{};
    h.dstnode = dstNode;
    h.dstid = dstId;
    h.srcid = srcId;
    h.event = event;
    h.length = content && len ? len : 0;
    h.content = h.length ? static_cast<uint8_t*>(const_cast<void*>(content)) : nullptr;
    ZurMsgTrace(v.trace.scr, v.trace.file, &h, "dstid message post app: %.128s = %hu\n", v.name,
                m_wAppId);
  }
  return ZurPostMsg(dstId, event, content, len, dstNode, srcId, 0, true, ZUR_MSGTYPE_ASYNC, 2000);
}

int CInstance::post(const void* alias, uint8_t aliasLen, uint16_t dstApp, uint16_t event,
                    const void* content, uint16_t len, uint32_t dstNode) {
  if (m_wAppId < 1 || m_wAppId > ZUR_MAX_APP_NUM) {
    ZUR_LOG("HINT", "post", ZUR_LOG_ERROR, "appId=%u error, max:%u\n", m_wAppId, ZUR_MAX_APP_NUM);
    return 1;
  }
  AppView v;
  if (!ViewApp(m_wAppId, &v)) {
    ZUR_LOG("HINT", "post", ZUR_LOG_ERROR, "app %u not in app pool\n", m_wAppId);
    return 1;
  }
  const uint32_t srcId = ZurMakeIID(m_wAppId, m_wInsId);
  if (v.trace.on()) {
    CMessage h{};
    h.dstnode = dstNode;
    h.dstid = ZurMakeIID(dstApp, CINSTANCE_ALIAS);
    h.srcid = srcId;
    h.event = event;
    h.length = content && len ? len : 0;
    h.content = h.length ? static_cast<uint8_t*>(const_cast<void*>(content)) : nullptr;
    h.dstAlias = static_cast<uint8_t*>(const_cast<void*>(alias));
    h.dstAliasLen = alias ? aliasLen : 0;
    ZurMsgTrace(v.trace.scr, v.trace.file, &h, "alias message post app: %.128s = %hu\n", v.name,
                m_wAppId);
  }
  return ZurPostMsgByAlias(alias, aliasLen, dstApp, dstNode, event, content, len, srcId, 0, true,
                           ZUR_MSGTYPE_ASYNC, 2000);
}

namespace {

// Waits in the application's main mailbox for the reply to the request `req`
// (its tag, destination node and id); other messages are parked in the backup
// mailbox for the task loop.
int AwaitReply(CInstance* self, CApp* app, const TZurPostArgs& req, void* replyBuf,
               uint16_t replyBufSize, uint16_t* replyLen, bool aliasForm) {
  const uint16_t tag = req.synctag;
  // Stepped running: the others run while this task waits for mail.
  const uint16_t appId = app->m_wAppId;
  ZurStepWaitScope stepWait([appId] {
    CAppRef ref(appId);
    return ref && ref->GetMsgWaitingNum() != 0;
  });
  for (;;) {
    CMessage* msg = nullptr;
    uint32_t got = 0;
    // Entries the task loop read ahead come first: they were in the mailbox
    // before anything still in it.
    if (!PrefetchPop(app, &msg) &&
        (!ZurMailboxRead(app->m_nQueRcvId, ZUR_WAIT_FOREVER, &msg, sizeof(msg), &got) ||
         got != sizeof(msg))) {
      continue;
    }
    stepWait.Wake();  // before the message counts as taken
    std::atomic_ref<uint32_t>(app->msgProcessed).fetch_add(1, std::memory_order_release);
    if (!msg) {
      if (aliasForm)
        ZUR_LOG("MSG", "send", ZUR_LOG_ERROR, "ZurRcvMsg fail, addr=%p.\n", (void*)msg);
      else
        ZUR_LOG("MSG", "send", ZUR_LOG_ERROR, "send ZurRcvMsg fail, addr=%p\n", (void*)msg);
      continue;
    }
    if (msg->event == ZUR_QUIT) {
      FreeMsg(app, msg);
      PrefetchDrop(app);
      ZurAppBindTask(nullptr);
      app->AppExit();
      ZurTaskExit();
    }
    switch (msg->type) {
      case ZUR_MSGTYPE_SYNCACK: {
        if (!ZurReplyMatches(msg->synctag, msg->srcnode, msg->srcid, tag, req.dstNode,
                             req.dstId)) {
          // A late reply to an earlier request, or not from the asked peer.
          ZUR_LOG("MSG", "send", ZUR_LOG_WARN,
                  "app %u: reply from node %u (sid:%x, tag:%u) is not the awaited one, dropped.\n",
                  app->m_wAppId, msg->srcnode, msg->srcid, msg->synctag);
          FreeMsg(app, msg);
          stepWait.Sleep();
          continue;
        }
        self->KillTimer(ZUR_SYNC_TIMER_ID);
        int result = ZUR_SEND_OK;
        if (msg->length > 0 && msg->content) {
          if (!replyBuf || replyBufSize < msg->length) {
            result = ZUR_SEND_TOOLONG;
          } else {
            memcpy(replyBuf, msg->content, msg->length);
            if (replyLen) *replyLen = msg->length;
          }
        } else if (replyBuf && replyBufSize) {
          result = ZUR_SEND_EMPTY;
        } else if (replyLen) {
          *replyLen = 0;
        }
        FreeMsg(app, msg);
        return result;
      }
      case ZUR_MSGTYPE_TIMERACK:
        if (msg->event == ZUR_SYNC_TIMER_ID) {
          uint64_t param = 0;
          if (msg->content && msg->length >= sizeof(param)) memcpy(&param, msg->content, sizeof(param));
          FreeMsg(app, msg);
          if (static_cast<uint16_t>(param) == tag) return ZUR_SEND_TIMEOUT;
          stepWait.Sleep();
          continue;  // the guard of an earlier send
        }
        [[fallthrough]];
      case ZUR_MSGTYPE_ASYNC:
      case ZUR_MSGTYPE_SYNC:
      case ZUR_MSGTYPE_GSYNC:
      case ZUR_MSGTYPE_RAW:  // a raw frame is kept for the loop as well, not lost
        if (!ZurMailboxWrite(app->m_nBakQueSendId, &msg, sizeof(msg), 2000)) {
          FreeMsg(app, msg);
          ZUR_LOG("MSG", "send", ZUR_LOG_ERROR, "send message to mailbox failed\n");
          self->KillTimer(ZUR_SYNC_TIMER_ID);
          return ZUR_SEND_FAIL;
        }
        app->BakMsgNumInc();
        stepWait.Sleep();
        continue;
      default:
        FreeMsg(app, msg);
        self->KillTimer(ZUR_SYNC_TIMER_ID);
        ZUR_LOG("MSG", "send", ZUR_LOG_ERROR, "unknown message type encountered\n");
        return ZUR_SEND_FAIL;
    }
  }
}

}  // namespace

int CInstance::send(uint32_t dstId, uint16_t event, const void* content, uint16_t len,
                    uint32_t dstNode, void* replyBuf, uint16_t replyBufSize, uint16_t* replyLen,
                    uint16_t timeoutMs) {
  AppView v;
  if (!ViewApp(m_wAppId, &v)) {
    ZUR_LOG("MSG", "send", ZUR_LOG_ERROR, "pcApp is NULL.\n");
    return ZUR_SEND_FAIL;
  }
  const uint32_t srcId = ZurMakeIID(m_wAppId, m_wInsId);
  TZurPostArgs a;
  a.dstId = dstId;
  a.event = event;
  a.content = content;
  a.len = len;
  a.dstNode = dstNode;
  a.srcId = srcId;
  a.type = ZUR_MSGTYPE_SYNC;
  a.synctag = ZurNextSyncTag();
  if (v.trace.on()) {
    CMessage h{};
    h.dstnode = dstNode;
    h.dstid = dstId;
    h.srcid = srcId;
    h.type = ZUR_MSGTYPE_SYNC;
    h.event = event;
    h.length = content && len ? len : 0;
    h.content = h.length ? static_cast<uint8_t*>(const_cast<void*>(content)) : nullptr;
    ZurMsgTrace(v.trace.scr, v.trace.file, &h, "dstid message send app %.128s = %hu\n", v.name,
                m_wAppId);
  }
  if (ZurPostCore(a) != 0) return ZUR_SEND_FAIL;
  if (timeoutMs != 0) SetTimer(ZUR_SYNC_TIMER_ID, timeoutMs, a.synctag);
  return AwaitReply(this, v.app, a, replyBuf, replyBufSize, replyLen, false);
}

int CInstance::send(const void* alias, uint8_t aliasLen, uint16_t dstApp, uint16_t event,
                    const void* content, uint16_t len, uint32_t dstNode, void* replyBuf,
                    uint16_t replyBufSize, uint16_t* replyLen, uint16_t timeoutMs) {
  AppView v;
  if (!ViewApp(m_wAppId, &v)) {
    ZUR_LOG("MSG", "send", ZUR_LOG_ERROR, "pcApp is NULL.\n");
    return ZUR_SEND_FAIL;
  }
  if (!alias || aliasLen == 0) return ZUR_SEND_FAIL;
  const uint32_t srcId = ZurMakeIID(m_wAppId, m_wInsId);
  TZurPostArgs a;
  a.dstId = ZurMakeIID(dstApp, CINSTANCE_ALIAS);
  a.event = event;
  a.content = content;
  a.len = len;
  a.dstNode = dstNode;
  a.srcId = srcId;
  a.type = ZUR_MSGTYPE_SYNC;
  a.synctag = ZurNextSyncTag();
  a.alias = alias;
  a.aliasLen = aliasLen;
  if (v.trace.on()) {
    CMessage h{};
    h.dstnode = dstNode;
    h.dstid = a.dstId;
    h.srcid = srcId;
    h.type = ZUR_MSGTYPE_SYNC;
    h.event = event;
    h.length = content && len ? len : 0;
    h.content = h.length ? static_cast<uint8_t*>(const_cast<void*>(content)) : nullptr;
    h.dstAlias = static_cast<uint8_t*>(const_cast<void*>(alias));
    h.dstAliasLen = aliasLen;
    ZurMsgTrace(v.trace.scr, v.trace.file, &h, "alias message send app %.128s = %hu\n", v.name,
                m_wAppId);
  }
  if (ZurPostCore(a) != 0) return ZUR_SEND_FAIL;
  if (timeoutMs != 0) SetTimer(ZUR_SYNC_TIMER_ID, timeoutMs, a.synctag);
  return AwaitReply(this, v.app, a, replyBuf, replyBufSize, replyLen, true);
}

int CInstance::reply(const void* data, uint16_t len) {
  if (!data || len == 0) return 1;
  CAppRef app(m_wAppId);
  if (!app || !app->m_ptCurMsg) return 1;
  auto* copy = static_cast<uint8_t*>(ZurAllocMem(len));
  if (!copy) return 1;
  memcpy(copy, data, len);
  CMessage* cur = app->m_ptCurMsg;
  if (cur->output) ZurFreeMem(cur->output);
  cur->output = copy;
  cur->outlen = len;
  return 0;
}
