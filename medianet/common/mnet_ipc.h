#pragma once
// The command channel of the worker tasks: a pipe whose pending count tells
// the reading task how many messages wait, the command and reply records,
// mnet_send_cmd, and the task side's command handling and dense tables.
//
// Each task has a command channel (callers write, the task reads) and a
// reply channel (the task writes, callers read); callers hold the task's
// mutex around mnet_send_cmd, so that one command per task is in flight.

#include <cstddef>

#include "common/mnet_types.h"

struct mnet_ipc_t {
  s32 rfd;      // the pipe's read end
  s32 wfd;      // the pipe's write end
  s32 pending;  // messages written and not yet read (changed atomically)
};

// The command codes every task kind answers.
enum : s32 {
  MNET_IPC_CMD_ADD = 1,     // add the argument to the task's table
  MNET_IPC_CMD_REMOVE = 2,  // remove it
  MNET_IPC_CMD_STOP = 3,    // the task's loop ends after this pass
  MNET_IPC_CMD_QUERY = 4,   // answers the running flag: 1 while the task runs
};

// A command as written to the pipe (16 bytes, host byte order).
struct mnet_ipc_cmd_t {
  u32 seq;
  s32 cmd;
  void* arg;
};
static_assert(sizeof(mnet_ipc_cmd_t) == 16, "a command is 16 bytes");

// A reply (12 bytes).
struct mnet_ipc_reply_t {
  u32 seq;
  s32 cmd;
  s32 result;
};
static_assert(sizeof(mnet_ipc_reply_t) == 12, "a reply is 12 bytes");

// How long a write waits for room in a full pipe before it fails (the reader
// has stopped reading): 5000 ms by default.
#define MNET_IPC_WRITE_WAIT_MS 5000u

mnet_ipc_t* mnet_create_ipc();
s32 mnet_destroy_ipc(mnet_ipc_t* ipc);
// length on success; -3 for a null channel or buffer or length 0; otherwise
// the failing write's (read's) result.
s32 mnet_ipc_write(mnet_ipc_t* ipc, const void* buf, u32 len);
s32 mnet_ipc_read(mnet_ipc_t* ipc, void* buf, u32 len);
// One write on the write end (waiting at most the write wait for room), one
// read on the read end; a result <= 0 is logged with errno (ETIMEDOUT when
// the pipe stayed full).
s32 _ipc_write(mnet_ipc_t* ipc, const void* buf, u32 len);
s32 _ipc_read(mnet_ipc_t* ipc, void* buf, u32 len);
// The pending count.
s32 mnet_ipc_pending(const mnet_ipc_t* ipc);
// The write wait in ms (0 restores the default).
void mnet_ipc_set_write_wait(u32 ms);

// Sends one command and waits for the task's answer: the task's result, -1
// when the exchange fails, -3 when a channel is null.
s32 mnet_send_cmd(mnet_ipc_t* cmd_ch, mnet_ipc_t* reply_ch, s32 cmd, void* arg);

// ---- the task side ----------------------------------------------------------
// Carries out one command for the task; returns the reply's result.
typedef s32 (*mnet_ipc_cmd_fn)(void* task, s32 cmd, void* arg);
// While the command channel's pending count is above 0: reads one command,
// carries it out with `fn` and writes the reply. The number of commands
// answered, or -1 after a failing read or reply write (logged; the pass
// ends there).
s32 mnet_ipc_serve(mnet_ipc_t* cmd_ch, mnet_ipc_t* reply_ch, mnet_ipc_cmd_fn fn, void* task);

// A task's dense table: the elements fill the first `*count` places in the
// order they were added. Add: -10 when full, -9 when already there, else 0.
// Remove: -11 when not there, else 0 (the later elements move down).
s32 mnet_ipc_table_add(void** table, u32* count, u32 size, void* obj);
s32 mnet_ipc_table_remove(void** table, u32* count, u32 size, void* obj);
