// The pace receive tasks: how many start, their command results, which task
// serves a media, frames pulled and handed to the receive-to callback with
// the remembered resolution, the entry's receive timers and A/V-sync checks
// on the library clock, the loop-gap report, the reference a task holds and
// the stop.

#include <linux/capability.h>
#include <pthread.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <thread>

#include "mnmedia_test_util.h"
#include "zurtest/scoped_env.h"

// The core's services the pace tasks call, as the library keeps them (the
// library gives them only to its pace tasks; the tests here install their
// own for their span and put the library's back).
namespace mnet_media_pace {
extern mnet_pace_core_ops_t g_core_ops;
}  // namespace mnet_media_pace

namespace mnmedia_pace_test {

using mnmedia_test_util::DrivenClock;
using mnmedia_test_util::Entry;
using mnmedia_test_util::FakeImpl;
using mnmedia_test_util::MediaTest;

// The core's services as the tasks call them, counted.
struct CoreCalls {
  static std::atomic<int>& Timers() {
    static std::atomic<int> n{0};
    return n;
  }
  static std::atomic<u64>& TimerTime() {
    static std::atomic<u64> t{0};
    return t;
  }
  static std::atomic<int>& Auto() {
    static std::atomic<int> n{0};
    return n;
  }
  static std::atomic<int>& Cancel() {
    static std::atomic<int> n{0};
    return n;
  }
  static std::atomic<bool>& AutoOn() {
    static std::atomic<bool> on{true};
    return on;
  }
  static void Install() {
    Timers() = 0;
    Auto() = 0;
    Cancel() = 0;
    AutoOn() = true;
    mnet_pace_core_ops_t ops{};
    ops.process_recv_timers = [](MNET_HANDLE, u64 now) {
      TimerTime() = now;
      Timers()++;
    };
    ops.auto_avsync_enabled = []() -> BOOL32 { return AutoOn().load() ? TRUE : FALSE; };
    ops.entry_auto_avsync = [](mnet_entry_t*) -> s32 { return Auto()++, MNET_OK; };
    ops.entry_cancel_avsync = [](mnet_entry_t*) -> s32 { return Cancel()++, MNET_EINVAL; };
    mnet_pace_set_core_ops(&ops);
  }
};

// What a receive-to callback was given.
struct Delivered {
  std::mutex mutex;
  std::vector<std::pair<u16, u16>> sizes;
  std::vector<u32> ids;
  static s32 Callback(void* data, mnet_frame_t* f, s32) {
    auto* self = static_cast<Delivered*>(data);
    std::lock_guard<std::mutex> hold(self->mutex);
    self->sizes.emplace_back(f->width, f->height);
    self->ids.push_back(f->frame_id);
    return 0;
  }
  size_t Size() {
    std::lock_guard<std::mutex> hold(mutex);
    return ids.size();
  }
};

class PaceTasks : public MediaTest {
 protected:
  void SetUp() override {
    MediaTest::SetUp();
    saved_ops_ = mnet_media_pace::g_core_ops;
    const char* v = std::getenv("MNET_PACE_TASK_NUM");
    had_env_ = v != nullptr;
    if (had_env_) old_env_ = v;
    CoreCalls::Install();
  }
  void TearDown() override {
    mnet_media_destroy_pace(&pool_);
    // The core's services as they were (the library's own once it started).
    mnet_pace_set_core_ops(&saved_ops_);
    mnet_pace_set_gap_check(TRUE);
    if (had_env_) {
      setenv("MNET_PACE_TASK_NUM", old_env_.c_str(), 1);
    } else {
      unsetenv("MNET_PACE_TASK_NUM");
    }
    MediaTest::TearDown();
  }
  void Start(const char* num) {
    if (num) {
      setenv("MNET_PACE_TASK_NUM", num, 1);
    } else {
      unsetenv("MNET_PACE_TASK_NUM");
    }
    ASSERT_EQ(MNET_OK, init_media_pace_recv(&pool_));
  }
  // Queues a frame for the recording implementation's pull.
  void Queue(Entry* e, u32 id, u16 w, u16 h) {
    mnet_frame_t* f = mnet_get_frame(&e->frames, 32);
    ASSERT_NE(f, nullptr);
    f->frame_id = id;
    f->width = w;
    f->height = h;
    f->complete = 1;
    std::lock_guard<std::mutex> hold(FakeImpl::Rec().mutex);
    FakeImpl::Rec().to_deliver.push_back(f);
  }
  static size_t Queued() {
    std::lock_guard<std::mutex> hold(FakeImpl::Rec().mutex);
    return FakeImpl::Rec().to_deliver.size();
  }

  // Real-time priority only where a case asks for it.
  zurtest::ScopedEnv prio_env_{{{"MNET_NORMAL_PRIO_TASK", "1"}}};
  pace_recv_task_pool_t pool_{};
  bool had_env_ = false;
  std::string old_env_;
  mnet_pace_core_ops_t saved_ops_{};
};

TEST_F(PaceTasks, TaskCountAndNamesFromTheEnvironment) {
  struct Row {
    const char* env;
    u32 tasks;
  };
  for (const Row& row : {Row{nullptr, 4}, Row{"0", 1}, Row{"2", 2}}) {
    SCOPED_TRACE(row.env ? row.env : "unset");
    Start(row.env);
    ASSERT_EQ(row.tasks, pool_.num);
    for (u32 i = 0; i < row.tasks; ++i) EXPECT_EQ("pace_task_" + std::to_string(i), pool_.tasks[i]->name);
    log_.Take();
    EXPECT_EQ(MNET_OK, mnet_pace_dump_taskinfo(&pool_));
    const std::string text = log_.Take();
    EXPECT_NE(text.find("pace task info num:" + std::to_string(row.tasks)), std::string::npos) << text;
    EXPECT_NE(text.find("pace_task_0: running:1 media_num:0"), std::string::npos) << text;
    EXPECT_EQ(MNET_OK, mnet_media_destroy_pace(&pool_));
    EXPECT_EQ(nullptr, pool_.tasks);
  }
  EXPECT_EQ(MNET_EINVAL, init_media_pace_recv(nullptr));
  log_.Take();
}

// Whether a thread of this process may take real-time priority 98 (a
// thread made now, as the tasks are, tries it).
bool MayRaise() {
  bool ok = false;
  std::thread probe([&] {
    sched_param sp{};
    sp.sched_priority = 98;
    ok = pthread_setschedparam(pthread_self(), SCHED_RR, &sp) == 0;
  });
  probe.join();
  return ok;
}

// The calling thread without CAP_SYS_NICE for the scope: threads it makes
// meanwhile inherit the loss and may not raise their priority (the
// real-time limit of the process is 0 unless raised).
class WithoutSysNice {
 public:
  WithoutSysNice() {
    hdr_.version = _LINUX_CAPABILITY_VERSION_3;
    hdr_.pid = 0;
    ok_ = syscall(SYS_capget, &hdr_, saved_) == 0;
    if (!ok_) return;
    __user_cap_data_struct less[2] = {saved_[0], saved_[1]};
    less[CAP_SYS_NICE / 32].effective &= ~(1u << (CAP_SYS_NICE % 32));
    ok_ = syscall(SYS_capset, &hdr_, less) == 0;
  }
  ~WithoutSysNice() {
    if (ok_) syscall(SYS_capset, &hdr_, saved_);
  }
  bool ok() const { return ok_; }

 private:
  __user_cap_header_struct hdr_{};
  __user_cap_data_struct saved_[2]{};
  bool ok_ = false;
};

// The tasks run at real-time priority 98, round-robin or FIFO with
// MNET_SCHED_FIFO, unless MNET_NORMAL_PRIO_TASK asks for the normal policy;
// a refused raise leaves the default policy and is logged once by each task.
TEST_F(PaceTasks, TasksRunAtRealTimePriorityUnlessNormalPriorityIsAsked) {
  struct Row {
    const char* what;
    const char* normal;
    const char* fifo;
    int asks;     // the policy the settings ask for
    bool refuse;  // the tasks may not raise their priority
  };
  const Row rows[] = {
      {"normal priority asked", "1", nullptr, SCHED_OTHER, false},
      {"normal priority asked, fifo too", "1", "1", SCHED_OTHER, false},
      {"round-robin by default", nullptr, nullptr, SCHED_RR, false},
      {"normal priority 0 reads as unset", "0", nullptr, SCHED_RR, false},
      {"fifo asked", nullptr, "1", SCHED_FIFO, false},
      {"raise refused", nullptr, nullptr, SCHED_RR, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    zurtest::ScopedEnv env;
    if (row.normal) {
      env.Set("MNET_NORMAL_PRIO_TASK", row.normal);
    } else {
      env.Unset("MNET_NORMAL_PRIO_TASK");
    }
    if (row.fifo) {
      env.Set("MNET_SCHED_FIFO", row.fifo);
    } else {
      env.Unset("MNET_SCHED_FIFO");
    }
    log_.Take();
    std::optional<WithoutSysNice> drop;
    if (row.refuse) {
      drop.emplace();
      ASSERT_TRUE(drop->ok());
    }
    // The start waits for each task's running answer, given after its
    // priority was set.
    const bool granted = row.asks != SCHED_OTHER && MayRaise();
    Start("2");
    drop.reset();
    for (u32 i = 0; i < pool_.num; ++i) {
      ASSERT_NE(0u, __atomic_load_n(&pool_.tasks[i]->self_known, __ATOMIC_ACQUIRE));
      int policy = -1;
      sched_param sp{};
      ASSERT_EQ(0, pthread_getschedparam(pool_.tasks[i]->self, &policy, &sp));
      EXPECT_EQ(granted ? row.asks : SCHED_OTHER, policy) << i;
      if (granted) EXPECT_EQ(98, sp.sched_priority) << i;
    }
    if (row.refuse) {
      // Cycles of a served media log nothing more.
      Entry e(0);
      mnet_media_t* m = Fake(106, false, &e);
      ASSERT_NE(m, nullptr);
      media_ref(m);  // the core's reference
      ASSERT_EQ(MNET_OK, mnet_media_enable_pace(&pool_, m));
      const u32 pulls = FakeImpl::Rec().pulls.load();
      ASSERT_TRUE(WaitFor([&] { return FakeImpl::Rec().pulls.load() > pulls + 3; }));
      EXPECT_EQ(MNET_OK, mnet_media_disable_pace(&pool_, m, FALSE));
      Destroy(m);
    }
    const std::string text = log_.Take();
    const size_t want = row.asks != SCHED_OTHER && !granted ? 1 : 0;
    EXPECT_EQ(want, Count(text, "set pace_task_0 prority failed: 1\n")) << text;
    EXPECT_EQ(want, Count(text, "set pace_task_1 prority failed: 1\n")) << text;
    EXPECT_EQ(MNET_OK, mnet_media_destroy_pace(&pool_));
  }
}

TEST_F(PaceTasks, CommandResults) {
  Start("1");
  Entry e(5);
  mnet_media_t* a = Fake(106, false, &e);
  mnet_media_t* b = Fake(106, false, &e);
  ASSERT_TRUE(a && b);
  media_ref(a);  // the core's reference
  EXPECT_EQ(MNET_OK, mnet_media_enable_pace(&pool_, a));
  EXPECT_EQ(2, a->refcount);
  EXPECT_EQ(MNET_EMISMATCH, mnet_media_enable_pace(&pool_, a));
  EXPECT_EQ(2, a->refcount);
  EXPECT_EQ(MNET_ENOENT, mnet_media_disable_pace(&pool_, b, FALSE));
  // The remover holds the entry lock for writing; it is released around the
  // command and held again afterwards.
  mnet_os_rwlock_wrlock(e.rec.lock);
  EXPECT_EQ(MNET_OK, mnet_media_disable_pace(&pool_, a, TRUE));
  EXPECT_NE(0, mnet_os_rwlock_trywrlock(e.rec.lock));  // still held here
  mnet_os_rwlock_unlock(e.rec.lock);
  EXPECT_EQ(1, a->refcount);
  mnet_media_t orphan{};
  EXPECT_EQ(MNET_EINVAL, mnet_media_enable_pace(&pool_, &orphan));  // no entry
  EXPECT_EQ(MNET_EINVAL, mnet_media_enable_pace(nullptr, a));
  log_.Take();
}

TEST_F(PaceTasks, ATaskServesAtMost256Media) {
  Start("1");
  Entry e(0);
  std::vector<mnet_media_t*> media;
  for (int i = 0; i < 257; ++i) {
    mnet_media_t* m = Fake(106, false, &e);
    ASSERT_NE(m, nullptr);
    media.push_back(m);
  }
  for (int i = 0; i < 256; ++i) ASSERT_EQ(MNET_OK, mnet_media_enable_pace(&pool_, media[i])) << i;
  EXPECT_EQ(MNET_EFULL, mnet_media_enable_pace(&pool_, media[256]));
  for (int i = 0; i < 256; ++i) {
    media_ref(media[i]);  // keep them when the task lets go
    ASSERT_EQ(MNET_OK, mnet_media_disable_pace(&pool_, media[i], FALSE));
  }
  log_.Take();
}

TEST_F(PaceTasks, TheEntryHandleChoosesTheTask) {
  Start("4");
  Entry e(6);
  mnet_media_t* m = Fake(106, false, &e);
  media_ref(m);
  ASSERT_EQ(MNET_OK, mnet_media_enable_pace(&pool_, m));
  log_.Take();
  mnet_pace_dump_taskinfo(&pool_);
  const std::string text = log_.Take();
  EXPECT_NE(text.find("pace_task_2: running:1 media_num:1"), std::string::npos) << text;
  EXPECT_NE(text.find("pace_task_1: running:1 media_num:0"), std::string::npos) << text;
  EXPECT_EQ(MNET_OK, mnet_media_disable_pace(&pool_, m, FALSE));
}

TEST_F(PaceTasks, FramesReachTheCallbackWithTheRememberedResolution) {
  DrivenClock clock;
  Start("2");
  Entry e(9);
  mnet_media_t* m = Fake(106, false, &e);
  Delivered got;
  ASSERT_EQ(MNET_OK, media_set_recvto_cb(m, &Delivered::Callback, &got));
  media_ref(m);
  Queue(&e, 1, 640, 360);
  Queue(&e, 2, 0, 0);
  Queue(&e, 3, 1280, 720);
  ASSERT_EQ(MNET_OK, mnet_media_enable_pace(&pool_, m));
  ASSERT_TRUE(WaitFor([&] { return got.Size() == 3; }));
  {
    std::lock_guard<std::mutex> hold(got.mutex);
    EXPECT_EQ((std::vector<u32>{1, 2, 3}), got.ids);
    EXPECT_EQ((std::pair<u16, u16>{640, 360}), got.sizes[1]);
  }
  // The receive timers run with the media's last frame time.
  ASSERT_TRUE(WaitFor([&] { return CoreCalls::TimerTime().load() == DrivenClock::Read(); }));
  EXPECT_EQ(0, CoreCalls::Auto().load());  // frames on the clock the check started from
  // A frame more than 5 s after the last check re-runs the pairing.
  DrivenClock::Advance(6'000'000);
  Queue(&e, 4, 1280, 720);
  ASSERT_TRUE(WaitFor([&] { return CoreCalls::Auto().load() == 1; }));
  CoreCalls::AutoOn() = false;
  DrivenClock::Advance(6'000'000);
  Queue(&e, 5, 1280, 720);
  ASSERT_TRUE(WaitFor([&] { return CoreCalls::Cancel().load() == 1; }));
  EXPECT_EQ(MNET_OK, mnet_media_disable_pace(&pool_, m, FALSE));
  mnet_media_cfg_t cfg{};
  media_get_recv_cfg(m, &cfg);
  EXPECT_EQ(1280u, cfg.width);
  EXPECT_EQ(720u, cfg.height);
  log_.Take();
}

TEST_F(PaceTasks, MediaWithoutCallbackArePulledAndTheirFramesFreed) {
  Start("1");
  Entry e(2);
  mnet_media_t* m = Fake(0, false, &e);
  media_ref(m);
  for (u32 i = 1; i <= 4; ++i) Queue(&e, i, 0, 0);
  ASSERT_EQ(MNET_OK, mnet_media_enable_pace(&pool_, m));
  ASSERT_TRUE(WaitFor([&] { return Queued() == 0 && FakeImpl::Rec().pulls.load() > 8; }));
  EXPECT_EQ(MNET_OK, mnet_media_disable_pace(&pool_, m, FALSE));
  mnet_mem_class_info_t info{};
  ASSERT_EQ(MNET_OK, mnet_mem_class_info(&e.frames, 0, &info));
  EXPECT_EQ(0u, info.used_blocks);
  netmodules_statis_t st{};
  media_get_recv_frames_statis(m, &st);
  EXPECT_EQ(4u, st.count);
}

TEST_F(PaceTasks, TheLastReferenceGoesWithTheRemoval) {
  Start("1");
  Entry e(1);
  mnet_media_t* m = Fake(106, false, &e);
  Forget(m);
  ASSERT_EQ(MNET_OK, mnet_media_enable_pace(&pool_, m));
  EXPECT_EQ(MNET_OK, mnet_media_disable_pace(&pool_, m, FALSE));
  EXPECT_EQ(1u, FakeImpl::Rec().destroyed.load());
}

TEST_F(PaceTasks, LoopGapsAreReportedOnTheLibraryClock) {
  DrivenClock clock;
  Start("1");
  Entry e(3);
  mnet_media_t* m = Fake(106, false, &e);
  media_ref(m);
  ASSERT_EQ(MNET_OK, mnet_media_enable_pace(&pool_, m));
  log_.Take();
  const u32 pulls = FakeImpl::Rec().pulls.load();
  ASSERT_TRUE(WaitFor([&] { return FakeImpl::Rec().pulls.load() > pulls + 2; }));
  DrivenClock::Advance(30'000);
  std::string text;
  ASSERT_TRUE(WaitFor([&] {
    text += log_.Take();
    return text.find("pace_task_0 dejitter time gap too long:30") != std::string::npos;
  })) << text;
  EXPECT_EQ(1u, Count(text, "dejitter time gap too long"));
  EXPECT_EQ(MNET_OK, mnet_media_disable_pace(&pool_, m, FALSE));
}

TEST_F(PaceTasks, StoppingTheTasksLetsGoOfTheirMedia) {
  Start("2");
  Entry e(4);
  mnet_media_t* m = Fake(106, false, &e);
  media_ref(m);
  ASSERT_EQ(MNET_OK, mnet_media_enable_pace(&pool_, m));
  EXPECT_EQ(2, m->refcount);
  EXPECT_EQ(MNET_OK, mnet_media_destroy_pace(&pool_));
  EXPECT_EQ(1, m->refcount);
  EXPECT_EQ(MNET_EINVAL, mnet_media_enable_pace(&pool_, m));
  log_.Take();
}

}  // namespace mnmedia_pace_test
