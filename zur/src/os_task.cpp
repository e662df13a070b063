// Tasks: detached POSIX threads named after their task.

#include <errno.h>
#include <pthread.h>
#include <signal.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <condition_variable>
#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "os_log.h"
#include "os_task_internal.h"
#include "zur/os.h"
#include "zur/zur.h"

namespace {

struct TaskStart {
  ZurTaskEntry entry;
  void* param;
  char name[kZurTaskNameLen + 1];
};

// A task whose entry has returned while its thread still runs its own end:
// thread-local destructors and the thread-stop handlers of libraries (the
// crypto library frees its per-thread error and random state there). Until
// the kernel has let the thread go, that code may touch what the process
// frees at exit.
struct LeavingThread {
  pid_t tid = 0;
  char name[kZurTaskNameLen + 1] = {};
};

// Never destroyed: detached tasks may still end while the process exits.
// A task's id is its thread's, which the thread library gives again to a
// thread made after it has gone (with the stack it left): each task is
// also known by the serial number of its creation, never given twice.
struct LiveTasks {
  std::mutex mu;
  std::condition_variable cv;
  std::map<ZurTaskId, uint64_t> ids;  // id -> serial
  uint64_t last_serial = 0;
  std::map<ZurTaskId, LeavingThread> leaving;
};
LiveTasks& Live() {
  static auto* live = new LiveTasks();
  return *live;
}
std::map<ZurTaskId, uint64_t>& LiveSet() { return Live().ids; }

// Under the live-set lock: whether the task `task` (serial 0: whichever has
// that id) has not returned from its entry.
bool EntryRuns(ZurTaskId task, uint64_t serial) {
  const auto it = LiveSet().find(task);
  return it != LiveSet().end() && (serial == 0 || it->second == serial);
}

void SchedFor(uint8_t priority, int* policy, sched_param* param) {
  std::memset(param, 0, sizeof *param);
  if (priority < 20) {
    *policy = SCHED_RR;
    // 100 - p; priority 0 would give 100, above the system's range (1..99).
    param->sched_priority = std::min(100 - priority, sched_get_priority_max(SCHED_RR));
  } else {
    *policy = SCHED_OTHER;
    param->sched_priority = 0;
  }
}

// True once the kernel has let the thread go: nothing of it runs any more.
bool ThreadGone(pid_t tid) { return syscall(SYS_tgkill, getpid(), tid, 0) != 0 && errno == ESRCH; }

// Forgets the leaving threads that have gone (under the live-set lock).
void ForgetGone(std::map<ZurTaskId, LeavingThread>& leaving) {
  for (auto it = leaving.begin(); it != leaving.end();) {
    it = ThreadGone(it->second.tid) ? leaving.erase(it) : std::next(it);
  }
}

// Waits, under the live-set lock, until the leaving thread of `task` (every
// one when task is 0) has gone, at most until deadline; true when it has.
// The end of a thread wakes nobody: the wait looks again every millisecond,
// which is only ever the short time a thread takes to run its end.
bool WaitLeft(std::unique_lock<std::mutex>& lock, ZurTaskId task, std::chrono::steady_clock::time_point deadline) {
  auto& leaving = Live().leaving;
  for (;;) {
    if (task == 0) {
      ForgetGone(leaving);
      if (leaving.empty()) return true;
    } else {
      const auto it = leaving.find(task);
      if (it == leaving.end()) return true;
      if (ThreadGone(it->second.tid)) {
        leaving.erase(it);
        return true;
      }
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= deadline) return false;
    lock.unlock();
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(deadline - now,
                                                                              std::chrono::milliseconds(1)));
    lock.lock();
  }
}

// Leaves the registry and the live set however the task ends: return,
// ZurTaskExit or cancellation (both unwind the stack on this platform). The
// thread is listed as leaving until it has gone.
struct TaskScope {
  ZurTaskId self;
  pid_t tid;
  const char* name;
  ~TaskScope() {
    ZurTaskInfoDel(self);
    std::lock_guard<std::mutex> lock(Live().mu);
    ForgetGone(Live().leaving);
    LeavingThread& leaving = Live().leaving[self];
    leaving.tid = tid;
    std::strncpy(leaving.name, name, kZurTaskNameLen);
    leaving.name[kZurTaskNameLen] = '\0';
    LiveSet().erase(self);
    Live().cv.notify_all();
  }
};

void* TaskTrampoline(void* arg) {
  auto* start = static_cast<TaskStart*>(arg);
  const ZurTaskId self = static_cast<ZurTaskId>(pthread_self());
  char task_name[kZurTaskNameLen + 1];
  std::memcpy(task_name, start->name, sizeof task_name);
  TaskScope scope{self, static_cast<pid_t>(syscall(SYS_gettid)), task_name};
  char thread_name[16];
  std::strncpy(thread_name, start->name, 15);
  thread_name[15] = '\0';
  pthread_setname_np(pthread_self(), thread_name);
  ZurTaskInfoAdd(self, static_cast<uint32_t>(getpid()), start->name);
  const ZurTaskEntry entry = start->entry;
  void* const param = start->param;
  std::free(start);
  entry(param);
  return nullptr;
}

}  // namespace

ZurTaskId ZurTaskCreate(ZurTaskEntry entry, const char* name, uint8_t priority, uint32_t stack_size, void* param,
                        uint32_t flags, ZurTaskId* out_id) {
  if (!entry) return 0;
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return 0;
  int policy = SCHED_OTHER;
  sched_param sp{};
  SchedFor(priority, &policy, &sp);
  pthread_attr_setinheritsched(&attr, PTHREAD_EXPLICIT_SCHED);
  pthread_attr_setschedpolicy(&attr, policy);
  pthread_attr_setschedparam(&attr, &sp);
  if (stack_size != 0) pthread_attr_setstacksize(&attr, stack_size);  // refused: default stack
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);

  auto* start = static_cast<TaskStart*>(std::malloc(sizeof(TaskStart)));
  if (!start) {
    pthread_attr_destroy(&attr);
    return 0;
  }
  start->entry = entry;
  start->param = param;
  std::memset(start->name, 0, sizeof start->name);
  if (name) std::strncpy(start->name, name, kZurTaskNameLen);

  // The live-set lock is held across creation so the new id is listed before
  // the thread can end and erase it.
  pthread_t thread;
  std::unique_lock<std::mutex> live_lock(Live().mu);
  const int rc = pthread_create(&thread, &attr, &TaskTrampoline, start);
  if (rc == 0) {
    LiveSet()[static_cast<ZurTaskId>(thread)] = ++Live().last_serial;
    // An id used again: the thread that had it has given its stack back,
    // the last thing it does.
    Live().leaving.erase(static_cast<ZurTaskId>(thread));
  }
  live_lock.unlock();
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    std::free(start);
    ZUR_OS_LOG("HINT", "ZurTaskCreate", ZUR_LOG_ERROR, "create task %s fail, %d\n", name ? name : "", rc);
    return 0;
  }
  const auto id = static_cast<ZurTaskId>(thread);
  if (out_id) *out_id = id;
  return id;
}

void ZurTaskExit() { pthread_exit(nullptr); }

int ZurTaskTerminate(ZurTaskId task) {
  if (!task) return 0;
  return pthread_cancel(static_cast<pthread_t>(task)) == 0 ? 1 : 0;
}

ZurTaskId ZurTaskSelf() { return static_cast<ZurTaskId>(pthread_self()); }

namespace {

// The calling thread's kernel id, asked of the kernel once per thread: the
// console and the log stamp every line with it. A forked child's thread has
// a new id, so the cache of the thread that forks is cleared in the child.
thread_local uint32_t t_self_id = 0;

void ForgetSelfIdInChild() { t_self_id = 0; }

}  // namespace

uint32_t ZurTaskSelfId() {
  if (t_self_id == 0) {
    static std::once_flag once;
    std::call_once(once, [] { (void)pthread_atfork(nullptr, nullptr, &ForgetSelfIdInChild); });
    t_self_id = static_cast<uint32_t>(syscall(SYS_gettid));
  }
  return t_self_id;
}

void ZurBlockStopSignals(sigset_t* signals) {
  sigemptyset(signals);
  sigaddset(signals, SIGINT);
  sigaddset(signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, signals, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

int ZurTaskSetPriority(ZurTaskId task, uint8_t priority, int32_t policy) {
  if (!task) return 0;
  sched_param sp{};
  sp.sched_priority = policy == SCHED_OTHER ? 0 : std::min(100 - priority, sched_get_priority_max(policy));
  pthread_setschedparam(static_cast<pthread_t>(task), policy, &sp);  // answer not checked
  return 1;
}

int ZurTaskSetNice(int32_t pid, int32_t nice_value) {
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(pid), nice_value) != 0) {
    ZUR_OS_LOG("HINT", "ZurTaskSetNice", ZUR_LOG_ERROR, "setpriority failed, %d\n", errno);
    return 0;
  }
  return 1;
}

int ZurTaskSetAffinity(ZurTaskId task, uint32_t cpu) {
  if (cpu > 32) {
    ZUR_OS_LOG("HINT", "ZurTaskSetAffinity", ZUR_LOG_ERROR, "set dwCpuId is too big! dwCpuId=%u\n", cpu);
  } else {
    ZUR_OS_LOG("HINT", "ZurTaskSetAffinity", ZUR_LOG_ERROR, "%s", "not supported in the cpu type\n");
  }
  return 0;
}

bool ZurTaskIsLive(ZurTaskId task) { return ZurTaskIsLive(task, 0); }

bool ZurTaskIsLive(ZurTaskId task, uint64_t serial) {
  std::lock_guard<std::mutex> lock(Live().mu);
  const auto live = LiveSet().find(task);
  if (live != LiveSet().end()) {
    // Another task with the id: the one asked for has gone with its thread.
    return serial == 0 || live->second == serial;
  }
  auto& leaving = Live().leaving;
  const auto it = leaving.find(task);
  if (it == leaving.end()) return false;
  if (!ThreadGone(it->second.tid)) return true;
  leaving.erase(it);
  return false;
}

uint32_t ZurTaskLiveCount() {
  std::lock_guard<std::mutex> lock(Live().mu);
  return static_cast<uint32_t>(LiveSet().size());
}

uint64_t ZurTaskSerial(ZurTaskId task) {
  std::lock_guard<std::mutex> lock(Live().mu);
  const auto it = LiveSet().find(task);
  return it == LiveSet().end() ? 0 : it->second;
}

bool ZurTaskWaitEnded(ZurTaskId task, uint32_t timeout_ms) { return ZurTaskWaitEnded(task, timeout_ms, 0); }

bool ZurTaskWaitEnded(ZurTaskId task, uint32_t timeout_ms, uint64_t serial) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::unique_lock<std::mutex> lock(Live().mu);
  if (!Live().cv.wait_until(lock, deadline, [task, serial] { return !EntryRuns(task, serial); })) return false;
  // A later task with the id has the stack the one waited for left: that
  // thread has gone.
  if (LiveSet().count(task) != 0) return true;
  return task == 0 || WaitLeft(lock, task, deadline);
}

bool ZurTaskWaitAllLeft(uint32_t timeout_ms, std::string* still) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  std::unique_lock<std::mutex> lock(Live().mu);
  if (WaitLeft(lock, 0, deadline)) return true;
  if (still) {
    still->clear();
    for (const auto& [task, thread] : Live().leaving) {
      if (!still->empty()) *still += ", ";
      *still += thread.name;
    }
  }
  return false;
}
