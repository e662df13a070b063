// Library initialisation in fresh processes: the test program runs itself
// again with the settings of each case in its environment, and the child
// checks the first mnet_init from a clean state (two threads at once), the
// reference count, the task pools' sizes, the scheduling flags, the
// automatic A/V sync switch, the A/V sync id and the log directory rules.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/mnet_api.h"
#include "core/mnet_task.h"
#include "source/adapter/mnet_nadp.h"
#include "source/media/mnet_media.h"

namespace mncore_init_test {

// What a child expects, passed through its environment.
const char* expect(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

struct InitCase {
  const char* name;
  std::vector<std::pair<const char*, const char*>> env;  // null value: unset
  int recv_tasks;
  int send_tasks;
  int pace_tasks;
  int auto_avsync;
  int fifo;
  int normal_prio;
};

// Runs this program's child test with the case's environment (built before
// the fork, so the child only execs); its exit status.
int run_child(const InitCase& c) {
  const char* managed[] = {"MNET_RECV_TASK_NUM", "MNET_SEND_TASK_NUM", "MNET_PACE_TASK_NUM", "MNET_AUTO_AVSYNC",
                           "MNET_SCHED_FIFO", "MNET_NORMAL_PRIO_TASK", "MNCORE_"};
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    bool drop = false;
    for (const char* m : managed) drop = drop || std::strncmp(*e, m, std::strlen(m)) == 0;
    if (!drop) env.emplace_back(*e);
  }
  for (const auto& [k, v] : c.env)
    if (v) env.push_back(std::string(k) + "=" + v);
  env.push_back("MNCORE_INIT_CHILD=1");
  env.push_back("MNCORE_EXPECT_RECV=" + std::to_string(c.recv_tasks));
  env.push_back("MNCORE_EXPECT_SEND=" + std::to_string(c.send_tasks));
  env.push_back("MNCORE_EXPECT_PACE=" + std::to_string(c.pace_tasks));
  env.push_back("MNCORE_EXPECT_AVSYNC=" + std::to_string(c.auto_avsync));
  env.push_back("MNCORE_EXPECT_FIFO=" + std::to_string(c.fifo));
  env.push_back("MNCORE_EXPECT_NORMAL=" + std::to_string(c.normal_prio));
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char arg0[] = "medianet_tests";
  char arg1[] = "--gtest_filter=MncoreInitChild.FreshProcess";
  char* argv[] = {arg0, arg1, nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    execve("/proc/self/exe", argv, envp.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(MncoreInit, EachSettingInAFreshProcess) {
  const InitCase cases[] = {
      {"defaults", {{"MNET_NORMAL_PRIO_TASK", "1"}}, 4, 4, 4, 1, 0, 1},
      {"zero and text counts",
       {{"MNET_RECV_TASK_NUM", "0"},
        {"MNET_SEND_TASK_NUM", "abc"},
        {"MNET_PACE_TASK_NUM", "2"},
        {"MNET_AUTO_AVSYNC", "0"},
        {"MNET_SCHED_FIFO", "0"},
        {"MNET_NORMAL_PRIO_TASK", "2"}},
       1, 1, 2, 0, 0, 1},
      {"avsync 00", {{"MNET_AUTO_AVSYNC", "00"}, {"MNET_NORMAL_PRIO_TASK", "1"}}, 4, 4, 4, 0, 0, 1},
      {"avsync 1", {{"MNET_AUTO_AVSYNC", "1"}, {"MNET_NORMAL_PRIO_TASK", "1"}}, 4, 4, 4, 1, 0, 1},
      {"avsync empty, fifo asked",
       {{"MNET_AUTO_AVSYNC", ""}, {"MNET_SCHED_FIFO", "1"}, {"MNET_NORMAL_PRIO_TASK", "1"}},
       4, 4, 4, 1, 1, 1},
  };
  for (const InitCase& c : cases) EXPECT_EQ(run_child(c), 0) << c.name;
}

// The child's side; in the parent (no MNCORE_INIT_CHILD) it has nothing to
// check.
TEST(MncoreInitChild, FreshProcess) {
  if (!std::getenv("MNCORE_INIT_CHILD")) return;
  char dir[] = "/tmp/mncore_init_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  // Before anything: nothing initialised, settings that need the library
  // refused.
  EXPECT_EQ(mnet_get_init_state(), 0u);
  EXPECT_EQ(mnet_get_init_count(), 0u);
  EXPECT_EQ(mnet_set_auto_avsync(TRUE), MNET_ENOTINITED);
  std::string long_dir = std::string(dir) + "/";
  long_dir.resize(127, 'd');
  EXPECT_EQ(mnet_set_log_dir(long_dir.c_str()), 0);
  EXPECT_EQ(mnet_set_log_dir((long_dir + "d").c_str()), MNET_EINVAL);
  EXPECT_EQ(mnet_set_log_dir(nullptr), MNET_EINVAL);
  EXPECT_EQ(mnet_set_log_dir(dir), 0);

  // Two threads at once: one initialises, the other waits for it.
  s32 r1 = -100, r2 = -100;
  std::thread a([&] { r1 = mnet_init(); });
  std::thread b([&] { r2 = mnet_init(); });
  a.join();
  b.join();
  EXPECT_EQ(r1, 0);
  EXPECT_EQ(r2, 0);
  EXPECT_EQ(mnet_get_init_state(), 1u);
  EXPECT_EQ(mnet_get_init_count(), 2u);
  EXPECT_EQ(mnet_set_log_dir(dir), MNET_EBUSY);
  EXPECT_EQ(mnet_byte_order(), 1u);

  recv_task_pool_t* rp = mnet_recv_task_pool();
  send_task_pool_t* sp = mnet_send_task_pool();
  pace_recv_task_pool_t* pp = mnet_media_pace_pool();
  EXPECT_EQ(rp->task_num, static_cast<u32>(std::atoi(expect("MNCORE_EXPECT_RECV"))));
  EXPECT_EQ(sp->task_num, static_cast<u32>(std::atoi(expect("MNCORE_EXPECT_SEND"))));
  EXPECT_EQ(pp->num, static_cast<u32>(std::atoi(expect("MNCORE_EXPECT_PACE"))));
  for (u32 i = 0; i < rp->task_num; i++) EXPECT_EQ(std::string(rp->tasks[i]->name), "recv_task_" + std::to_string(i));
  for (u32 i = 0; i < sp->task_num; i++) EXPECT_EQ(std::string(sp->tasks[i]->name), "send_task_" + std::to_string(i));
  EXPECT_EQ(mnet_get_auto_avsync(), std::atoi(expect("MNCORE_EXPECT_AVSYNC")));
  EXPECT_EQ(mnet_task_sched_fifo(), static_cast<u32>(std::atoi(expect("MNCORE_EXPECT_FIFO"))));
  EXPECT_EQ(mnet_task_normal_prio(), static_cast<u32>(std::atoi(expect("MNCORE_EXPECT_NORMAL"))));
  EXPECT_EQ(mnet_set_auto_avsync(FALSE), 0);
  EXPECT_EQ(mnet_get_auto_avsync(), 0);

  // The A/V sync id: 8 hexadecimal digits of the clock, then the link
  // address of the first non-loopback interface when there is one.
  u8 mac[6];
  const bool have_mac = mnet_get_hwaddr(mac, sizeof(mac)) == MNET_OK;
  char id[24];
  ASSERT_EQ(mnet_get_avsync_id(id, sizeof(id)), 0);
  EXPECT_EQ(std::strlen(id), have_mac ? 20u : 8u);
  for (size_t i = 0; i < 8; i++) EXPECT_TRUE(std::strchr("0123456789abcdef", id[i])) << id;
  char small[5];
  ASSERT_EQ(mnet_get_avsync_id(small, sizeof(small)), 0);
  EXPECT_EQ(std::string(small), std::string(id, 4));
  EXPECT_EQ(mnet_get_avsync_id(nullptr, 4), MNET_EINVAL);
  EXPECT_EQ(mnet_get_avsync_id(small, 0), MNET_EINVAL);

  // The count: one more reference, then each uninit drops one.
  EXPECT_EQ(mnet_init(), 0);
  EXPECT_EQ(mnet_get_init_count(), 3u);
  EXPECT_EQ(mnet_uninit(), 1);
  EXPECT_EQ(mnet_uninit(), 1);
  EXPECT_EQ(mnet_uninit(), 0);
  EXPECT_EQ(mnet_get_init_count(), 0u);
  // The tables live on: an instance creation references the library again
  // (twice: the handle slot and the entry).
  MNET_HANDLE h = mnet_create_rt_instance(106, 128);
  EXPECT_GT(h, 0);
  EXPECT_EQ(h, 1);  // the first handle ever
  EXPECT_EQ(mnet_get_init_count(), 2u);
  EXPECT_EQ(mnet_destroy_instance(h), 0);
  std::system((std::string("rm -rf ") + dir).c_str());
}

TEST(MncoreInit, FramePoolClasses) {
  struct {
    s32 size;
    s32 index;
  } const cases[] = {{200, 0}, {201, 1}, {1, 0}, {2048, 1}, {2049, 2}, {10240, 2}, {20480, 3}, {20481, -1}, {0, -1}};
  for (const auto& c : cases) EXPECT_EQ(frame_size_to_index(c.size), c.index) << c.size;
  EXPECT_EQ(entry_frame_size_to_index(1), 0);
  EXPECT_EQ(entry_frame_size_to_index(20480), 0);
  EXPECT_EQ(entry_frame_size_to_index(20481), -1);
  EXPECT_EQ(entry_frame_size_to_index(0), -1);
  EXPECT_EQ(frame_init_pool(nullptr, 1), MNET_EINVAL);
  EXPECT_EQ(mnet_is_audio_ptype(8), TRUE);
  EXPECT_EQ(mnet_is_audio_ptype(127), TRUE);
  EXPECT_EQ(mnet_is_video_ptype(106), TRUE);
  EXPECT_EQ(mnet_is_video_ptype(96), FALSE);
}

}  // namespace mncore_init_test
