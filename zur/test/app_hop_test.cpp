// One hop on the bus: a task that has just handled a message looks for the
// next one awake for a while before it sleeps in its mailbox, and reads a
// stream in batches; the gate of stepped running waits awake as well. What
// arrives while the task looks and what arrives after it slept keep their
// order; a full mailbox is still refused and counted; a stepper that went to
// sleep during a long handler still lets the next message through.

#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "app_test_util.h"
#include "zur/app.h"
#include "zur/post.h"
#include "zur/step.h"

using namespace apptest;

namespace {

constexpr uint16_t kEvHop = 1300;
constexpr uint16_t kEvHold = 1301;

// The scheduler's state of a thread of this process ('R', 'S', ...).
char HopThreadState(pid_t tid) {
  std::ifstream f("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string line;
  std::getline(f, line);
  const size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

// Waits (bounded) until the thread sleeps in the kernel, several looks in a
// row (a thread that looks awake for its mail is running meanwhile).
bool HopWaitAsleep(pid_t tid) {
  return WaitFor([tid] {
    for (int i = 0; i < 3; ++i) {
      if (HopThreadState(tid) != 'S') return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  });
}

std::vector<std::string> HopContents(Recorder& rec) {
  std::vector<std::string> out;
  for (const Rec& r : rec.All()) out.push_back(r.content);
  return out;
}

TEST(AppHop, MailWhileTheTaskLooksAwakeAndAfterItSleptKeepsItsOrder) {
  std::atomic<pid_t> tid{0};
  std::atomic<int> done{0};
  auto* app = StartApp<1>(1300, [&](TestIns*, CMessage*) {
    tid.store(static_cast<pid_t>(syscall(SYS_gettid)));
    done.fetch_add(1, std::memory_order_release);
  });
  ASSERT_NE(app, nullptr);
  ASSERT_EQ(0, PostText(ZurMakeIID(1300, 1), kEvHop, "first"));
  // The next one right after the handler ended: the task is still looking.
  ASSERT_TRUE(WaitFor([&] { return done.load(std::memory_order_acquire) == 1; }));
  ASSERT_EQ(0, PostText(ZurMakeIID(1300, 1), kEvHop, "second"));
  ASSERT_EQ(0, PostText(ZurMakeIID(1300, 1), kEvHop, "third"));
  ASSERT_TRUE(app->rec.WaitCount(3));
  // Then one after the task has gone to sleep in its mailbox.
  ASSERT_TRUE(HopWaitAsleep(tid.load()));
  ASSERT_EQ(0, PostText(ZurMakeIID(1300, 1), kEvHop, "fourth"));
  ASSERT_TRUE(app->rec.WaitCount(4));
  EXPECT_EQ(HopContents(app->rec), (std::vector<std::string>{"first", "second", "third", "fourth"}));
  EXPECT_TRUE(QuitApp(1300));
}

TEST(AppHop, AStreamIsReadInOrderAndASingleMessageAfterItStillWakesTheTask) {
  std::atomic<pid_t> tid{0};
  auto* app = StartApp<1>(1301, [&](TestIns*, CMessage*) { tid.store(static_cast<pid_t>(syscall(SYS_gettid))); },
                          1000);
  ASSERT_NE(app, nullptr);
  // Two writers at once: each one's messages keep their order.
  auto writer = [](char who) {
    for (int i = 0; i < 300; ++i) {
      char text[16];
      snprintf(text, sizeof(text), "%c%03d", who, i);
      if (PostText(ZurMakeIID(1301, 1), kEvHop, text) != 0) return false;
    }
    return true;
  };
  auto a = std::async(std::launch::async, writer, 'a');
  auto b = std::async(std::launch::async, writer, 'b');
  ASSERT_TRUE(a.get());
  ASSERT_TRUE(b.get());
  ASSERT_TRUE(app->rec.WaitCount(600, 10000));
  int next[2] = {0, 0};
  for (const std::string& c : HopContents(app->rec)) {
    ASSERT_EQ(c.size(), 4u);
    const int who = c[0] - 'a';
    ASSERT_TRUE(who == 0 || who == 1) << c;
    EXPECT_EQ(std::stoi(c.substr(1)), next[who]++) << c;
  }
  // The task read a stream; a lone message later still reaches it.
  ASSERT_TRUE(HopWaitAsleep(tid.load()));
  ASSERT_EQ(0, PostText(ZurMakeIID(1301, 1), kEvHop, "last"));
  ASSERT_TRUE(app->rec.WaitCount(601));
  EXPECT_EQ(HopContents(app->rec).back(), "last");
  EXPECT_TRUE(QuitApp(1301));
}

TEST(AppHop, AFullMailboxIsStillRefusedAndCountedAndTheRestDelivered) {
  Gate hold;
  auto* app = StartApp<1>(
      1302, [&](TestIns*, CMessage* m) { if (m->event == kEvHold) hold.Wait(); }, 5);
  ASSERT_NE(app, nullptr);
  ASSERT_EQ(0, PostText(ZurMakeIID(1302, 1), kEvHold, "hold"));
  ASSERT_TRUE(app->rec.WaitCount(1));  // the handler holds the task
  // Capacity 5: four wait, the fifth is refused at once (dropped when full).
  for (int i = 0; i < 4; ++i) ASSERT_EQ(0, PostText(ZurMakeIID(1302, 1), kEvHop, std::to_string(i)));
  EXPECT_NE(0, PostText(ZurMakeIID(1302, 1), kEvHop, "refused"));
  EXPECT_EQ(app->msgdropped, 1u);
  hold.Open();
  ASSERT_TRUE(app->rec.WaitCount(5));
  EXPECT_EQ(HopContents(app->rec), (std::vector<std::string>{"hold", "0", "1", "2", "3"}));
  // Room again once the task has read them.
  ASSERT_EQ(0, PostText(ZurMakeIID(1302, 1), kEvHop, "again"));
  ASSERT_TRUE(app->rec.WaitCount(6));
  EXPECT_TRUE(QuitApp(1302));
}

// Stepping for one test, off again at its end (whatever it asserted).
struct HopStepping {
  HopStepping() { ZurStepEnable(true); }
  ~HopStepping() { ZurStepEnable(false); }
};

TEST(AppHop, AStepperAsleepDuringALongHandlerStillLetsTheNextMessageThrough) {
  HopStepping stepping;
  Gate hold;
  auto* b = StartApp<1>(1304);
  auto* a = StartApp<1>(1303, [&](TestIns* ins, CMessage* m) {
    if (m->event != kEvHold) return;
    hold.Wait();
    (void)ins->post(ZurMakeIID(1304, 1), kEvHop);
  });
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_EQ(0, PostText(ZurMakeIID(1303, 1), kEvHold, "h"));
  ASSERT_EQ(ZurStepOnce(3000), EmZurStep::kRan);  // a's handler starts and holds
  // The test thread steps; the hold ends only once it sleeps in its wait.
  const pid_t stepper = static_cast<pid_t>(syscall(SYS_gettid));
  auto opener = std::async(std::launch::async, [&] {
    const bool asleep = HopWaitAsleep(stepper);
    hold.Open();
    return asleep;
  });
  // The stepper waits for a's handler, then for b's message at b's gate.
  ASSERT_EQ(ZurStepOnce(10000), EmZurStep::kRan);
  EXPECT_TRUE(opener.get());
  ASSERT_TRUE(b->rec.WaitCount(1));
  EXPECT_EQ(ZurStepOnce(3000), EmZurStep::kIdle);
  EXPECT_EQ(b->rec.Count(), 1u);
  EXPECT_TRUE(QuitApp(1303));
  EXPECT_TRUE(QuitApp(1304));
}

}  // namespace
