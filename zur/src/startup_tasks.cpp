// The platform's task list and task registry.

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <mutex>

#include "os_log.h"
#include "os_task_internal.h"
#include "startup_internal.h"
#include "zur/os.h"
#include "zur/zur.h"

struct ZurTaskList {
  std::mutex mu;
  ZurTaskListNode* head = nullptr;
};

namespace {

// Every node of a list is one of these: the serial of the task listed (its
// id may later be another task's), 0 when it was not running when listed.
struct ListedNode : ZurTaskListNode {
  uint64_t serial = 0;
};
uint64_t SerialOf(const ZurTaskListNode* n) { return static_cast<const ListedNode*>(n)->serial; }
void DeleteNode(ZurTaskListNode* n) { delete static_cast<ListedNode*>(n); }

// Lives for the whole process (tasks may still leave it during exit).
ZurTaskList& GlobalList() {
  static auto* list = new ZurTaskList();
  return *list;
}

struct Registry {
  std::mutex mu;
  ZurTaskInfo entries[kZurTaskInfoMax];
  int count = 0;
};
Registry& Reg() {
  static auto* reg = new Registry();
  return *reg;
}

}  // namespace

ZurTaskList* ZurGlobalTaskList() { return &GlobalList(); }

ZurTaskList* ZurTaskListCreate() { return new ZurTaskList(); }

void ZurTaskListDestroy(ZurTaskList* list) {
  if (!list || list == &GlobalList()) return;
  for (ZurTaskListNode* n = list->head; n;) {
    ZurTaskListNode* next = n->next;
    DeleteNode(n);
    n = next;
  }
  delete list;
}

int ZurTaskListAdd(ZurTaskList* list, ZurTaskId task_handle, ZurTaskId task_id, const char* name) {
  if (!list || !name || std::strlen(name) >= sizeof(ZurTaskListNode::name)) return 0;
  auto* node = new ListedNode{};
  node->task_id = task_id;
  node->task_handle = task_handle;
  node->serial = ZurTaskSerial(task_handle ? task_handle : task_id);
  std::strcpy(node->name, name);
  std::lock_guard<std::mutex> lock(list->mu);
  node->next = list->head;
  list->head = node;
  return 1;
}

void ZurTaskListDel(ZurTaskList* list, ZurTaskId task_id) {
  if (!list) return;
  std::lock_guard<std::mutex> lock(list->mu);
  for (ZurTaskListNode** link = &list->head; *link; link = &(*link)->next) {
    if ((*link)->task_id == task_id) {
      ZurTaskListNode* node = *link;
      *link = node->next;
      DeleteNode(node);
      return;
    }
  }
}

bool ZurTaskListNext(ZurTaskList* list, ZurTaskId task_id, ZurTaskListNode* out) {
  if (!list) return false;
  std::lock_guard<std::mutex> lock(list->mu);
  for (ZurTaskListNode* n = list->head; n; n = n->next) {
    if (n->task_id == task_id) {
      if (!n->next) return false;
      if (out) *out = *n->next;
      return true;
    }
  }
  return false;
}

int ZurTaskListAdd(ZurTaskId task_handle, ZurTaskId task_id, const char* name) {
  return ZurTaskListAdd(&GlobalList(), task_handle, task_id, name);
}

void ZurTaskListDel(ZurTaskId task_id) { ZurTaskListDel(&GlobalList(), task_id); }

void ZurTaskInfoAdd(ZurTaskId task_handle, uint32_t pid, const char* name) {
  if (!task_handle || !name) return;
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  if (reg.count >= kZurTaskInfoMax) return;
  ZurTaskInfo* entry = nullptr;
  for (int i = 0; i < reg.count; ++i) {
    if (reg.entries[i].task_handle == task_handle) entry = &reg.entries[i];
  }
  if (!entry) {
    entry = &reg.entries[reg.count++];
    std::memset(entry, 0, sizeof *entry);
    entry->task_handle = task_handle;
  }
  entry->pid = pid;
  entry->tid = ZurTaskSelfId();
  std::strncpy(entry->name, name, sizeof entry->name - 1);
  entry->name[sizeof entry->name - 1] = '\0';
}

int ZurTaskInfoDel(ZurTaskId task_handle) {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  for (int i = 0; i < reg.count; ++i) {
    if (reg.entries[i].task_handle == task_handle) {
      std::memmove(&reg.entries[i], &reg.entries[i + 1], sizeof(ZurTaskInfo) * (reg.count - i - 1));
      --reg.count;
      return 1;
    }
  }
  return 0;
}

uint32_t ZurTaskGetPid(ZurTaskId task_handle) {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  for (int i = 0; i < reg.count; ++i) {
    if (reg.entries[i].task_handle == task_handle) return reg.entries[i].pid;
  }
  return 0xFFFFFFFFu;
}

int ZurTaskSetCpu(ZurTaskId task_handle, uint32_t cpu) {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  for (int i = 0; i < reg.count; ++i) {
    if (reg.entries[i].task_handle == task_handle) {
      reg.entries[i].cpu = cpu;
      return 1;
    }
  }
  return 0;
}

void ZurRegTaskInfo(ZurTaskId, const char*) {}

int ZurTaskInfoCount() {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  return reg.count;
}

bool ZurTaskInfoAt(int index, ZurTaskInfo* out) {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  if (index < 0 || index >= reg.count || !out) return false;
  *out = reg.entries[index];
  return true;
}

namespace {
bool FindByName(const char* name, ZurTaskInfo* out) {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  for (int i = 0; i < reg.count; ++i) {
    if (std::strcmp(reg.entries[i].name, name) == 0) {
      *out = reg.entries[i];
      return true;
    }
  }
  return false;
}
}  // namespace

void ZurSetTaskPriorityByName(const char* name, uint8_t priority, int32_t policy) {
  if (!name) {
    std::printf("ZUR: ZurSetTaskPriorityByName error param:%x %u %d", 0u, static_cast<unsigned>(priority), policy);
    std::fflush(stdout);
    return;
  }
  ZurTaskInfo info{};
  if (FindByName(name, &info)) ZurTaskSetPriority(info.task_handle, priority, policy);
}

void ZurSetTaskNiceByName(const char* name, int32_t nice_value) {
  if (!name) return;
  ZurTaskInfo info{};
  if (FindByName(name, &info)) ZurTaskSetNice(static_cast<int32_t>(info.pid), nice_value);
}

void ZurTaskShow() {
  Registry& reg = Reg();
  std::lock_guard<std::mutex> lock(reg.mu);
  for (int i = 0; i < reg.count; ++i) {
    const ZurTaskInfo& e = reg.entries[i];
    // Read by kernel thread id: safe even for an entry whose thread is gone.
    int policy = sched_getscheduler(static_cast<pid_t>(e.tid));
    sched_param sp{};
    if (policy < 0 || sched_getparam(static_cast<pid_t>(e.tid), &sp) != 0) {
      policy = 0;
      sp.sched_priority = 0;
    }
    const char* policy_name = policy == 1 ? "Fifo" : policy == 2 ? "RealTime" : "Other";
    errno = 0;
    const int nice_value = getpriority(PRIO_PROCESS, e.pid);
    ZUR_OS_PRINT("TaskId : %lu  | PID : %d | sysTid : %d | cpu : %u | Sch Policy %s | Priority %d | Nice %d | "
                 "TaskName : %s\n",
                 static_cast<unsigned long>(e.task_handle), static_cast<int>(e.pid), static_cast<int>(e.tid), e.cpu,
                 policy_name, sp.sched_priority, nice_value, e.name);
  }
}

// ---- telnet account

namespace {
constexpr size_t kTelnetFieldMax = 19;
std::mutex g_account_mu;
char g_telnet_user[kTelnetFieldMax + 1];
char g_telnet_password[kTelnetFieldMax + 1];
}  // namespace

void ZurSetTelnetUserPwd(const char* user, const char* password) {
  if (user && std::strlen(user) > kTelnetFieldMax) {
    std::printf("Zur: telnet username is too long!\n");
    std::fflush(stdout);
    return;
  }
  if (password && std::strlen(password) > kTelnetFieldMax) {
    std::printf("Zur: telnet password is too long!\n");
    std::fflush(stdout);
    return;
  }
  std::lock_guard<std::mutex> lock(g_account_mu);
  std::memset(g_telnet_user, 0, sizeof g_telnet_user);
  std::memset(g_telnet_password, 0, sizeof g_telnet_password);
  if (user) std::strcpy(g_telnet_user, user);
  if (password) std::strcpy(g_telnet_password, password);
}

bool ZurGetTelnetUserPwd(char* user, uint32_t user_size, char* password, uint32_t password_size) {
  std::lock_guard<std::mutex> lock(g_account_mu);
  if (user && user_size > 0) std::snprintf(user, user_size, "%s", g_telnet_user);
  if (password && password_size > 0) std::snprintf(password, password_size, "%s", g_telnet_password);
  return g_telnet_user[0] != '\0';
}

namespace {
std::atomic<ZurTelnetLoginCheck> g_telnet_check{nullptr};
}  // namespace

void ZurSetTelnetLoginCheck(ZurTelnetLoginCheck check) { g_telnet_check.store(check); }

ZurTelnetLoginCheck ZurGetTelnetLoginCheck() { return g_telnet_check.load(); }

// ---- platform stop

int ZurTaskListDrain(ZurTaskList* list, uint32_t wait_ms) {
  if (!list) return 0;
  ZurTaskListNode* nodes = nullptr;
  {
    std::lock_guard<std::mutex> lock(list->mu);
    nodes = list->head;
    list->head = nullptr;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  int cancelled = 0;
  for (ZurTaskListNode* n = nodes; n; n = n->next) {
    const auto now = std::chrono::steady_clock::now();
    const auto left = now >= deadline ? 0 : std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
    const ZurTaskId task = n->task_handle ? n->task_handle : n->task_id;
    // By its serial too: a later task given the id of one that ended is not
    // waited for, nor cancelled, in its place.
    const uint64_t serial = SerialOf(n);
    if (!ZurTaskWaitEnded(task, static_cast<uint32_t>(left), serial) && ZurTaskIsLive(task, serial)) {
      ZUR_OS_LOG("HINT", "_ZurQuit", ZUR_LOG_WARN, "task %s did not end, cancel it\n", n->name);
      if (ZurTaskTerminate(task)) ++cancelled;
    }
  }
  while (nodes) {
    ZurTaskListNode* next = nodes->next;
    DeleteNode(nodes);
    nodes = next;
  }
  return cancelled;
}

int ZurTaskListHandles(ZurTaskList* list, ZurTaskId* out, int max, uint64_t* serials) {
  if (!list || !out) return 0;
  std::lock_guard<std::mutex> lock(list->mu);
  int n = 0;
  for (ZurTaskListNode* node = list->head; node && n < max; node = node->next) {
    if (serials) serials[n] = SerialOf(node);
    out[n++] = node->task_handle ? node->task_handle : node->task_id;
  }
  return n;
}
