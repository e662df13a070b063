// The task command channel: a command round trip with a task thread, the
// dense tables, a reply of another command, and a full pipe.

#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

#include "common/mnet_ipc.h"
#include "common/mnet_log.h"
#include "common/mnet_os.h"
#include "zurtest/telnet_capture.h"
#include "zurtest/temp_dir.h"

namespace common_ipc_test {

// The last test fills a table of exactly this many slots and then offers one object more.
constexpr u32 kTableSize = 256;

// A task of the send or pace kind, reduced to its table and its loop.
struct Task {
  // The test creates both pipes before it starts the thread and destroys them after the join; Task
  // itself frees neither.
  mnet_ipc_t* cmd = nullptr;
  mnet_ipc_t* reply = nullptr;
  // The table and its count are plain fields. While the loop runs, the task thread changes them
  // inside Carry; the test looks at them only after joining the thread.
  void* table[kTableSize] = {};
  u32 count = 0;
  std::atomic<int> running{1};
  mnet_os_thread_t* thread = nullptr;
};

// mnet_ipc_serve calls this on the task thread with the Task as raw. The value returned travels
// back through the reply pipe and becomes the result of mnet_send_cmd, so an unknown command must
// still return a code.
s32 Carry(void* raw, s32 cmd, void* arg) {
  auto* task = static_cast<Task*>(raw);
  switch (cmd) {
    case MNET_IPC_CMD_ADD: return mnet_ipc_table_add(task->table, &task->count, kTableSize, arg);
    case MNET_IPC_CMD_REMOVE: return mnet_ipc_table_remove(task->table, &task->count, kTableSize, arg);
    // Clearing the flag does not end the thread here: the loop tests it only after mnet_ipc_serve
    // has returned, so the sender still gets its answer to STOP.
    case MNET_IPC_CMD_STOP: task->running = 0; return MNET_OK;
    case MNET_IPC_CMD_QUERY: return task->running.load();
    default: return MNET_ENOTSUPP;
  }
}

s32 TaskLoop(void* raw) {
  auto* task = static_cast<Task*>(raw);
  while (task->running.load() != 0) {
    // The result of poll is ignored, so mnet_ipc_serve also runs after 100 ms without a command.
    // It must not answer an empty pipe with a negative value, or the thread would end with -1.
    pollfd p{task->cmd->rfd, POLLIN, 0};
    (void)poll(&p, 1, 100);
    if (mnet_ipc_serve(task->cmd, task->reply, &Carry, task) < 0) return -1;
  }
  return 0;
}

// The log set up in a fresh directory, its platform print captured.
class IpcLogFixture : public ::testing::Test {
 protected:
  // The directory has to be set before mnet_log_init. The final Take drops whatever the setup
  // printed, so a test sees its own output only.
  void SetUp() override {
    ASSERT_FALSE(dir_.path().empty());
    ASSERT_EQ(mnet_log_set_dir(dir_.path().c_str()), 0);
    ASSERT_EQ(mnet_log_init(), 0);
    (void)telnet_.Take();
  }
  void TearDown() override { mnet_log_uninit(); }
  zurtest::TempDir dir_{"mnet_ipc"};
  zurtest::TelnetCapture telnet_;
};

using MnetIpcTask = IpcLogFixture;

TEST_F(MnetIpcTask, CommandsRoundTripWithATaskThread) {
  Task task;
  task.cmd = mnet_create_ipc();
  task.reply = mnet_create_ipc();
  ASSERT_NE(task.cmd, nullptr);
  ASSERT_NE(task.reply, nullptr);
  // The thread holds a pointer to a local object. Up to the join the test therefore uses EXPECT
  // and no ASSERT, since an early return would leave the thread with a dead Task.
  task.thread = mnet_os_thread_create(&TaskLoop, &task, 0);
  ASSERT_NE(task.thread, nullptr);

  int a = 0, b = 0, c = 0;
  struct Step {
    s32 cmd;
    void* arg;
    s32 want;
  };
  // The order matters: the second ADD of a must find it still in the table, and the second REMOVE
  // must find it gone. Carry has no case for 77, so that step reaches its default branch.
  const Step steps[] = {
      {MNET_IPC_CMD_QUERY, nullptr, 1},  // the starter's check: the loop runs
      {MNET_IPC_CMD_ADD, &a, 0},         {MNET_IPC_CMD_ADD, &b, 0},
      {MNET_IPC_CMD_ADD, &c, 0},         {MNET_IPC_CMD_ADD, &a, MNET_EMISMATCH},
      {MNET_IPC_CMD_REMOVE, &a, 0},      {MNET_IPC_CMD_REMOVE, &a, MNET_ENOENT},
      {77, &a, MNET_ENOTSUPP},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.cmd);
    EXPECT_EQ(mnet_send_cmd(task.cmd, task.reply, step.cmd, step.arg), step.want);
  }
  EXPECT_EQ(mnet_send_cmd(task.cmd, task.reply, MNET_IPC_CMD_STOP, nullptr), 0);
  s32 status = -1;
  // The join makes the task's writes to table and count visible here. A status still at -1 would
  // mean that the loop failed or that no result was stored.
  mnet_os_thread_wait(task.thread, &status);
  EXPECT_EQ(status, 0);
  // Removing the first of three left the other two in order.
  ASSERT_EQ(task.count, 2u);
  EXPECT_EQ(task.table[0], &b);
  EXPECT_EQ(task.table[1], &c);
  // Three were added and one removed: b and c moved down a slot, and the slot left over at the end
  // must be cleared.
  EXPECT_EQ(task.table[2], nullptr);
  EXPECT_EQ(mnet_ipc_pending(task.cmd), 0);
  EXPECT_EQ(mnet_ipc_pending(task.reply), 0);
  // Refused commands are ordinary answers to the sender and must not be logged as errors.
  EXPECT_EQ(telnet_.Take().find("[ERROR  ]"), std::string::npos);
  EXPECT_EQ(mnet_destroy_ipc(task.cmd), 0);
  EXPECT_EQ(mnet_destroy_ipc(task.reply), 0);
}

TEST_F(MnetIpcTask, AReplyOfAnotherCommandGivesMinusOneAndBothNumbers) {
  mnet_ipc_t* cmd = mnet_create_ipc();
  mnet_ipc_t* reply = mnet_create_ipc();
  ASSERT_NE(cmd, nullptr);
  ASSERT_NE(reply, nullptr);
  // The command number is the one sent below, so only the sequence number 12345 can make the reply
  // a wrong one. Accepting it would return 1 instead of -1.
  const mnet_ipc_reply_t stale{12345u, MNET_IPC_CMD_QUERY, 1};
  // Nothing serves this pair of pipes, so the reply is queued before the command is sent.
  ASSERT_EQ(mnet_ipc_write(reply, &stale, sizeof stale), 12);
  EXPECT_EQ(mnet_send_cmd(cmd, reply, MNET_IPC_CMD_QUERY, nullptr), -1);
  mnet_ipc_cmd_t sent{};
  ASSERT_EQ(mnet_ipc_pending(cmd), 1);
  ASSERT_EQ(mnet_ipc_read(cmd, &sent, sizeof sent), 16);
  EXPECT_EQ(sent.cmd, MNET_IPC_CMD_QUERY);
  EXPECT_EQ(sent.arg, nullptr);
  const std::string printed = telnet_.Take();
  const std::string want = "[WARNING] s32 mnet_send_cmd(mnet_ipc_t*, mnet_ipc_t*, s32, void*):";
  EXPECT_NE(printed.find(want), std::string::npos) << printed;
  // The received number comes first, then the one sent. The latter is read back from the command
  // pipe, so the test does not depend on where the counter stands.
  EXPECT_NE(printed.find("[core]recv cmd 4 reply from task, not match we sent, 12345:" + std::to_string(sent.seq) +
                         "\n"),
            std::string::npos)
      << printed;
  mnet_destroy_ipc(cmd);
  mnet_destroy_ipc(reply);
}

TEST_F(MnetIpcTask, AFullPipeDoesNotBlockTheSenderForever) {
  // The setter takes no channel, so the value outlasts this test's pipes; the test sets it to 0
  // before it ends.
  mnet_ipc_set_write_wait(200);
  mnet_ipc_t* cmd = mnet_create_ipc();
  mnet_ipc_t* reply = mnet_create_ipc();
  ASSERT_NE(cmd, nullptr);
  ASSERT_NE(reply, nullptr);
  // No task reads: fill the pipe.
  const mnet_ipc_cmd_t msg{1, MNET_IPC_CMD_QUERY, nullptr};
  // The loop below stops at the first write that does not take 16 bytes, or after 1 << 20 messages
  // if the pipe never fills; last tells the two apart.
  s32 written = 0;
  s32 last = 0;
  const auto start = std::chrono::steady_clock::now();
  while ((last = mnet_ipc_write(cmd, &msg, sizeof msg)) == 16 && written < 1 << 20) ++written;
  EXPECT_EQ(last, -1);
  EXPECT_GT(written, 0);
  EXPECT_EQ(mnet_ipc_pending(cmd), written);  // the failed message is not counted
  // A command to the stuck task fails too, after the bounded wait.
  EXPECT_EQ(mnet_send_cmd(cmd, reply, MNET_IPC_CMD_QUERY, nullptr), -1);
  // The clock started before the pipe was filled, so the bound covers both waits, the one in the
  // last write and the one in mnet_send_cmd.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
  const std::string printed = telnet_.Take();
  EXPECT_NE(printed.find("[ERROR  ] s32 _ipc_write(mnet_ipc_t*, const void*, u32):"), std::string::npos) << printed;
  EXPECT_NE(printed.find("[ipc]get from pipe failed, errno = " + std::to_string(ETIMEDOUT) + "\n"),
            std::string::npos);
  EXPECT_NE(printed.find("[core]send cmd 4 to task failed, ret= -1\n"), std::string::npos) << printed;
  // Once the task reads again the channel works (the kernel frees room in
  // the pipe a page at a time).
  mnet_ipc_cmd_t got{};
  // 4096 / 16 = 256 messages empty one page of the pipe, enough for the next write to go through.
  for (int i = 0; i < 4096 / 16; ++i) ASSERT_EQ(mnet_ipc_read(cmd, &got, sizeof got), 16);
  EXPECT_EQ(mnet_ipc_write(cmd, &msg, sizeof msg), 16);
  mnet_ipc_set_write_wait(0);
  mnet_destroy_ipc(cmd);
  mnet_destroy_ipc(reply);
}

TEST(MnetIpcArgs, BadArgumentsAnswerMinusThree) {
  char buf[4] = {};
  mnet_ipc_t* ipc = mnet_create_ipc();
  ASSERT_NE(ipc, nullptr);
  EXPECT_EQ(mnet_destroy_ipc(nullptr), MNET_EINVAL);
  EXPECT_EQ(mnet_ipc_write(nullptr, buf, 4), MNET_EINVAL);
  EXPECT_EQ(mnet_ipc_write(ipc, nullptr, 4), MNET_EINVAL);
  EXPECT_EQ(mnet_ipc_write(ipc, buf, 0), MNET_EINVAL);
  EXPECT_EQ(mnet_ipc_read(nullptr, buf, 4), MNET_EINVAL);
  EXPECT_EQ(mnet_ipc_read(ipc, buf, 0), MNET_EINVAL);
  EXPECT_EQ(mnet_send_cmd(nullptr, ipc, MNET_IPC_CMD_QUERY, nullptr), MNET_EINVAL);
  EXPECT_EQ(mnet_send_cmd(ipc, nullptr, MNET_IPC_CMD_QUERY, nullptr), MNET_EINVAL);
  // The refused writes and sends above must have left nothing in the pipe.
  EXPECT_EQ(mnet_ipc_pending(ipc), 0);
  mnet_destroy_ipc(ipc);
}

TEST(MnetIpcTable, FullTableDuplicateAndMissingElements) {
  // Only the addresses matter. The vector has its full size from the start, so they never move.
  std::vector<int> objects(kTableSize + 1);
  void* table[kTableSize] = {};
  u32 count = 0;
  for (u32 i = 0; i < kTableSize; ++i) ASSERT_EQ(mnet_ipc_table_add(table, &count, kTableSize, &objects[i]), 0);
  EXPECT_EQ(mnet_ipc_table_add(table, &count, kTableSize, &objects[kTableSize]), MNET_EFULL);
  EXPECT_EQ(mnet_ipc_table_remove(table, &count, kTableSize, &objects[kTableSize]), MNET_ENOENT);
  EXPECT_EQ(mnet_ipc_table_remove(table, &count, kTableSize, &objects[kTableSize - 1]), 0);
  EXPECT_EQ(count, kTableSize - 1);
  // One slot is free here, so the refusal comes from the duplicate and not from a full table.
  EXPECT_EQ(mnet_ipc_table_add(table, &count, kTableSize, &objects[0]), MNET_EMISMATCH);
  EXPECT_EQ(count, kTableSize - 1);
  EXPECT_EQ(mnet_ipc_table_add(table, &count, kTableSize, &objects[kTableSize]), 0);
  EXPECT_EQ(table[kTableSize - 1], &objects[kTableSize]);
  // The table is full again at this point, yet the null element gives MNET_EINVAL and not
  // MNET_EFULL.
  EXPECT_EQ(mnet_ipc_table_add(table, &count, kTableSize, nullptr), MNET_EINVAL);
}

}  // namespace common_ipc_test
