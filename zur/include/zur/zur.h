#pragma once
// Platform start-up and shutdown, the task list and the task registry.

#include <cstddef>
#include <cstdint>

#include "zur/os.h"

struct TZurInitParam {
  uint32_t dwFlag = 0;          // recorded; no further effect
  uint32_t dwTelnetOff = 1;     // 0: switch the telnet server on
  uint32_t dwTelnetPort = 0;    // low 16 bits used
  const char* pchModuleName = nullptr;  // at most 63 characters; null keeps "zur"
  uint32_t dwNodeNum = 512;     // size of the node table
  uint32_t dwDispatchQueSize = 1024;
};

// Start-up error codes of ZurInitEx (8, 9 and 10 carry errno << 8).
enum : uint32_t {
  ZUR_INIT_OK = 0,
  ZUR_INIT_NULL_PARAM = 1,
  ZUR_INIT_ALREADY = 2,
  ZUR_INIT_NODE_MEM = 3,
  ZUR_INIT_MODULE_NAME = 4,
  ZUR_INIT_LOG = 5,
  ZUR_INIT_DISPATCH = 6,
  ZUR_INIT_SOCK = 7,
  ZUR_INIT_INTERNAL_LISTEN = 8,
  ZUR_INIT_INTERNAL_BIND = 9,
  ZUR_INIT_INTERNAL_CONNECT = 10,
  ZUR_INIT_TIMER = 13,
  ZUR_INIT_TELNET = 14,
  ZUR_INIT_POST_DAEMON = 15,
  ZUR_INIT_NODE_MAN = 16,
};

int ZurInit(uint32_t flag, uint32_t telnet_port, const char* module_name, uint32_t node_num,
            uint32_t dispatch_que_size);  // 1 success, 0 failure (telnet on)
int ZurInitParamDefault(TZurInitParam* param);
uint32_t ZurInitEx(const TZurInitParam* param);  // 0 success, else an error code
int ZurIsInitialized();
void ZurQuit();
void _ZurQuit();

// How long the stop (and the end of an application object) waits for the
// application tasks to end, real time, 5000 ms unless set; 0 sets the
// default back. A task still running after it is reported and the process
// leaves through ZurLeaveProcess(1, ...).
void ZurSetAppEndWaitMs(uint32_t ms);
uint32_t ZurAppEndWaitMs();

// Leaves the process at once with `status`, never through the static
// destructors (a task that did not end may still use what they free): the
// text goes to the platform log at ERROR and to standard error, the log is
// flushed (bounded) with every flush registered below, standard streams are
// flushed, then _exit.
[[noreturn]] void ZurLeaveProcess(int status, const char* format, ...) __attribute__((format(printf, 2, 3)));
// A flush the leave runs before _exit (a log of an upper layer); at most 8,
// kept for the process, the same function once.
void ZurAddLeaveFlush(void (*flush)());

// True from the start of the stop sequence until the next start-up: every
// platform loop ends when it reads it.
bool ZurIsQuitting();
const char* ZurModuleName();
uint32_t ZurInitFlag();

// The internal socket pair (a socketpair of this process): the post daemon
// reads the accepted end, anyone writes the client end to wake it. -1 when
// the platform never started.
int32_t ZurInternalClientSock();
int32_t ZurInternalServerSock();

// ---- task list: every platform and application task, newest first.
struct ZurTaskList;
struct ZurTaskListNode {
  ZurTaskId task_id;
  ZurTaskId task_handle;
  char name[40];
  ZurTaskListNode* next;
};
ZurTaskList* ZurGlobalTaskList();  // the platform's list (the one _ZurQuit stops)
// 1, or 0 for a null list or name or a name of 40 characters or more.
int ZurTaskListAdd(ZurTaskList* list, ZurTaskId task_handle, ZurTaskId task_id, const char* name);
void ZurTaskListDel(ZurTaskList* list, ZurTaskId task_id);
// Copy of the node after the one of task_id; false when there is none.
bool ZurTaskListNext(ZurTaskList* list, ZurTaskId task_id, ZurTaskListNode* out);
// The same on the platform's list.
int ZurTaskListAdd(ZurTaskId task_handle, ZurTaskId task_id, const char* name);
void ZurTaskListDel(ZurTaskId task_id);
ZurTaskList* ZurTaskListCreate();  // tests: a list of their own
void ZurTaskListDestroy(ZurTaskList* list);

// ---- task registry (at most 100 entries), shown by ZurTaskShow.
inline constexpr int kZurTaskInfoMax = 100;
struct ZurTaskInfo {
  ZurTaskId task_handle;
  char name[40];
  uint32_t pid;
  uint32_t cpu;
  uint32_t tid;  // kernel thread id
};
void ZurTaskInfoAdd(ZurTaskId task_handle, uint32_t pid, const char* name);
int ZurTaskInfoDel(ZurTaskId task_handle);
uint32_t ZurTaskGetPid(ZurTaskId task_handle);
int ZurTaskSetCpu(ZurTaskId task_handle, uint32_t cpu);
void ZurRegTaskInfo(ZurTaskId task, const char* name);
int ZurTaskInfoCount();
bool ZurTaskInfoAt(int index, ZurTaskInfo* out);  // tests and dumps
void ZurSetTaskPriorityByName(const char* name, uint8_t priority, int32_t policy);
void ZurSetTaskNiceByName(const char* name, int32_t nice_value);

// ---- process-level operations
using ZurSignalHandler = void (*)(int);
int ZurSetSignalHandler(ZurSignalHandler handler);
// Telnet account (each at most 19 characters; empty by default, so the
// shell stays closed until one is configured). The password is never logged.
void ZurSetTelnetUserPwd(const char* user, const char* password);
// Copies of the account for the shell's login; true when a user name is set.
bool ZurGetTelnetUserPwd(char* user, uint32_t user_size, char* password, uint32_t password_size);
// A login check of the shell that an application owns (an account it keeps
// as a salted hash, say): it gets the user name and password as typed
// (lengths, no NUL needed) and answers 1 to let the client in, 0 to refuse
// it, or -1 when it holds no account, so that the account above decides.
// Called with both texts null it answers 1 when it holds an account; the
// shell then starts without an account set above. Runs on the shell's task;
// null removes it. With a check, a user name or password may be as long as
// the shell's line.
using ZurTelnetLoginCheck = int (*)(const char* user, size_t user_len, const char* password, size_t password_len);
void ZurSetTelnetLoginCheck(ZurTelnetLoginCheck check);
ZurTelnetLoginCheck ZurGetTelnetLoginCheck();

// Debug commands implemented here.
void ZurTaskShow();
int zurvc(int enable);
int zurosbit();
int GetLinuxOSBits();
void ZurMemCreate(int value);
