// The task command channel: one command round trip (mnet_send_cmd to a task
// thread that waits on the pipe, reads the command, answers it and writes
// the reply) against the floor, a bare pipe round trip between two threads
// (16 bytes one way, 12 back, plain read and write).
//
//   build/bin/medianet_ipc_bench --benchmark_repetitions=3
// Aim: the command round trip at least 0.7 of the bare pipe's rate
// (round trips per second); the program exits 1 on a miss or a wrong answer.

#include <benchmark/benchmark.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "common/mnet_ipc.h"
#include "common/mnet_os.h"
#include "zurtest/bench_aim.h"

namespace ipc_bench {

struct BenchTask {
  mnet_ipc_t* cmd = nullptr;
  mnet_ipc_t* reply = nullptr;
  std::atomic<int> running{1};
};

s32 BenchCarry(void* raw, s32 cmd, void* /*arg*/) {
  auto* task = static_cast<BenchTask*>(raw);
  if (cmd == MNET_IPC_CMD_STOP) task->running = 0;
  return cmd == MNET_IPC_CMD_QUERY ? task->running.load() : 0;
}

s32 BenchTaskLoop(void* raw) {
  auto* task = static_cast<BenchTask*>(raw);
  while (task->running.load() != 0) {
    pollfd p{task->cmd->rfd, POLLIN, 0};
    (void)poll(&p, 1, 100);
    if (mnet_ipc_serve(task->cmd, task->reply, &BenchCarry, task) < 0) return -1;
  }
  return 0;
}

void BM_IpcCommandRoundTrip(benchmark::State& state) {
  BenchTask task;
  task.cmd = mnet_create_ipc();
  task.reply = mnet_create_ipc();
  mnet_os_thread_t* thread = mnet_os_thread_create(&BenchTaskLoop, &task, 0);
  if (task.cmd == nullptr || task.reply == nullptr || thread == nullptr) {
    state.SkipWithError("no task");
    return;
  }
  bool wrong = false;
  for (auto _ : state) {
    if (mnet_send_cmd(task.cmd, task.reply, MNET_IPC_CMD_QUERY, nullptr) != 1) wrong = true;
  }
  mnet_send_cmd(task.cmd, task.reply, MNET_IPC_CMD_STOP, nullptr);
  mnet_os_thread_wait(thread, nullptr);
  mnet_destroy_ipc(task.cmd);
  mnet_destroy_ipc(task.reply);
  if (wrong) state.SkipWithError("a command was not answered");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_IpcCommandRoundTrip)->UseRealTime();

// The floor: two bare pipes and a thread that answers every 16 bytes with 12.
void BM_BarePipeRoundTrip(benchmark::State& state) {
  int to_task[2], to_caller[2];
  if (pipe(to_task) != 0 || pipe(to_caller) != 0) {
    state.SkipWithError("no pipe");
    return;
  }
  std::thread server([&] {
    char in[16];
    char out[12] = {};
    for (;;) {
      if (read(to_task[0], in, sizeof in) != static_cast<ssize_t>(sizeof in) || in[0] == 'q') break;
      if (write(to_caller[1], out, sizeof out) != static_cast<ssize_t>(sizeof out)) break;
    }
  });
  char msg[16] = {};
  char back[12];
  bool wrong = false;
  for (auto _ : state) {
    if (write(to_task[1], msg, sizeof msg) != static_cast<ssize_t>(sizeof msg) ||
        read(to_caller[0], back, sizeof back) != static_cast<ssize_t>(sizeof back)) {
      wrong = true;
    }
  }
  msg[0] = 'q';
  (void)write(to_task[1], msg, sizeof msg);
  server.join();
  for (int fd : {to_task[0], to_task[1], to_caller[0], to_caller[1]}) close(fd);
  if (wrong) state.SkipWithError("a round trip failed");
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BarePipeRoundTrip)->UseRealTime();

const zurtest::bench::RateAim kIpcAim("BM_IpcCommandRoundTrip", "BM_BarePipeRoundTrip", 0.7);

}  // namespace ipc_bench
