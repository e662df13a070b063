#pragma once
// Stepped running of the applications, for tests.
//
// With stepping on, every application task that has taken a message from its
// mailbox waits at a gate until the stepper lets it handle that one message.
// ZurStepOnce waits until every application has settled, then lets exactly
// one of them run one handler; so the test thread decides the order, one
// handler at a time, and knows exactly when nothing is left to run.
//
// An application has settled when it
//   - holds a message at its gate (it is then a candidate to run), or
//   - waits in its mailbox with nothing queued (main and backup), or
//   - waits inside a handler for another application (a synchronous send, an
//     application to end: ZurStepWaitScope) and what it waits for has not
//     happened yet.
// ZUR_QUIT passes the gate: an application always ends when told to.
//
// Work on threads that are not applications (a library's worker, the
// platform's timer thread under the real clock) runs freely and is seen only
// once it posts into a mailbox.

#include <cstdint>
#include <functional>
#include <string>

// Turns stepping on or off. Off releases every gate: the applications run
// freely again (as they do when stepping was never on).
void ZurStepEnable(bool on);
bool ZurStepEnabled();

// Lets the application run freely while stepping is on: a sink that only
// takes what others post (the log file's task) and that a stepping test must
// not have to step for a flush to end. Until the application ends; a new
// application under the id is stepped again.
void ZurStepRunFree(uint16_t appId);

enum class EmZurStep {
  kRan,      // one handler was let through
  kIdle,     // every application settled with nothing to run
  kTimeout,  // some application did not settle within the limit
};

// Waits (at most limitMs of real time) until every application has settled;
// then lets the next one holding a message run (round robin over application
// ids), or reports that none does. With kTimeout, busy names the first
// application that had not settled.
EmZurStep ZurStepOnce(uint32_t limitMs, std::string* busy = nullptr);

// Marks the calling application task as waiting for others while the scope
// lasts (nothing when the caller is not an application task or stepping is
// off). wakeable tells the stepper whether the awaited thing has happened:
// until the task is back to running, it then counts as busy.
class ZurStepWaitScope {
 public:
  explicit ZurStepWaitScope(std::function<bool()> wakeable);
  ~ZurStepWaitScope();
  ZurStepWaitScope(const ZurStepWaitScope&) = delete;
  ZurStepWaitScope& operator=(const ZurStepWaitScope&) = delete;

  // Back to running inside the scope (the awaited thing came), before the
  // task makes that visible to others.
  void Wake();
  // Waiting again inside the same scope.
  void Sleep();

 private:
  uint16_t appId_ = 0;
};

// ZurDelay as a stepping test sees it: the calling application task counts
// as waiting until the platform clock has passed the end of the delay (the
// end is fixed before the task counts as waiting: the clock may move as soon
// as it does).
void ZurStepDelay(uint32_t ms);

// Waits (at most timeoutMs of real time) until the application has ended:
// out of the pool and its task done tearing app down. True when it has.
bool ZurAppWaitEnded(uint16_t appId, const class CApp* app, uint32_t timeoutMs);
