#pragma once
// Internals shared by the application, task loop, post and timer code.

#include <cstdint>

#include "zur/os.h"

class CApp;
class CInstance;
struct CMessage;

// A hold on an application in the pool, taken and given without a lock (a
// compare-and-swap and an atomic decrement on the application's place in the
// table). While it is held the application's task cannot get past the start
// of AppExit: its mailboxes, semaphore and instances stay as they are, and the
// object is not destroyed. Returns null (no hold) when no application has the
// id. Hold it briefly: the application's end waits for it (a post's bounded
// mailbox write is the longest).
CApp* ZurAppHoldTake(uint16_t appId);
void ZurAppHoldGive(uint16_t appId);

class CAppHold {
 public:
  explicit CAppHold(uint16_t appId) : id_(appId), app_(ZurAppHoldTake(appId)) {}
  ~CAppHold() {
    if (app_) ZurAppHoldGive(id_);
  }
  CAppHold(const CAppHold&) = delete;
  CAppHold& operator=(const CAppHold&) = delete;
  CApp* get() const { return app_; }
  CApp* operator->() const { return app_; }
  explicit operator bool() const { return app_ != nullptr; }

 private:
  uint16_t id_;
  CApp* app_;
};

// The platform's stop closes the pool before it tells the applications to
// quit, and opens it again once it is over: meanwhile CreateApp refuses, so
// that no application starts that the stop would never tell to end (one
// started by another's handler, say). A start that was under way when the
// pool closed is either found in the pool by the stop, or finds the pool
// closed and ends its application before it returns, failed.
void ZurAppPoolClose(bool closed);

// The application when this is its own task (bound by ZurAppBindTask),
// otherwise null. It cannot leave the pool while its task runs anything but
// its own end, so no hold is needed on it there.
CApp* ZurAppOfOwnTask(uint16_t appId);

// True when the application is in the pool (its task id through taskId).
bool ZurAppPoolContains(uint16_t appId, ZurTaskId* taskId);

// True while this very object runs as an application: in the pool, or its
// task still tearing it down (AppExit).
bool ZurAppRuns(const CApp* app);

// Waits, real time and at most ms, until the object runs no more (ZurAppRuns
// false); true when it ended.
bool ZurAppWaitGone(const CApp* app, uint32_t ms);

// Records the last event an application posted (its message history shows
// it); nothing when the application is not in the pool.
void ZurAppNoteEventSent(uint16_t appId, uint16_t event);

// The application whose task runs on this thread (bound by the task loop for
// its whole run, null elsewhere): it stays in the pool while its own task
// runs, so that task's own posts need no hold on it.
void ZurAppBindTask(CApp* app);

// Returns the entries of an instance's timer list to their pool (teardown);
// the timers themselves stay queued.
void ZurInstTimerListRelease(CInstance* ins);

// Post core with the fields that the public calls do not expose.
struct TZurPostArgs {
  uint32_t dstId = 0;
  uint16_t event = 0;
  const void* content = nullptr;
  uint16_t len = 0;
  uint32_t dstNode = 0;
  uint32_t srcId = 0;
  uint32_t srcNode = 0;
  bool dropWhenFull = true;
  uint8_t type = 0;
  uint32_t timeoutMs = 2000;
  uint16_t synctag = 0;
  const void* alias = nullptr;  // alias form when not null
  uint8_t aliasLen = 0;
};
int ZurPostCore(const TZurPostArgs& a);

// A fresh, non-zero request tag for a synchronous send.
uint16_t ZurNextSyncTag();

// Whether a reply to a synchronous request (types 2 and 4) answers the
// request that waits: its tag when it carries one, else (a peer that leaves
// the reserved header field at zero) where it comes from.
//   tag != 0: the request's tag, from the node the request went to;
//   tag == 0: only from another node (the one the request went to), and from
//             the addressed application; from the addressed instance too when
//             the request named one (not by alias, not "any idle", not every).
// A late answer to an earlier request to that same peer without tags cannot
// be told from the awaited one: the tag is what tells them apart.
bool ZurReplyMatches(uint16_t replyTag, uint32_t replySrcNode, uint32_t replySrcId,
                     uint16_t requestTag, uint32_t requestDstNode, uint32_t requestDstId);

// The reply to a type 3 message from this process: copied into the reply slot
// when the tag matches the pending ZurSend, which is then woken.
void ZurPostLocalGlobalReply(uint16_t tag, const void* data, uint16_t len);

// Tests: number of ZUR_APPCONN_ACK answers seen by the post core.
uint32_t ZurPostConnAckCount();
