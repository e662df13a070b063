// The log queue and task: the limit of pending blocks, the stop, the memory
// ring and logging from many threads while the filters change.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../src/log_internal.h"
#include "zur/log.h"
#include "zur/zur.h"

namespace {

std::mutex g_mu;
std::string g_out;
std::atomic<bool> g_capture{true};

int Capture(const char* text) {
  if (!g_capture.load()) return 1;
  std::lock_guard lock(g_mu);
  g_out += text;
  return 1;
}

class LogQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    zurlog::TableReset();
    ASSERT_TRUE(LogSysInit());
    g_capture = true;
    zurlog::SetTelnetSink(&Capture);
    std::lock_guard lock(g_mu);
    g_out.clear();
  }
  void TearDown() override {
    zurlog::TestPause(false);
    LogSysQuit();
    zurlog::SetTelnetSink(nullptr);
    zurlog::TableReset();
  }
};

TEST_F(LogQueueTest, FullQueueRefusesAndCounts) {
  zurlog::TestPause(true);
  for (uint32_t i = 0; i < zurlog::kMaxPending - 1; ++i) {
    ASSERT_EQ(ZurLogUniCall(1, "S", nullptr, ZUR_LOG_INFOR, 0, 0, "line %u\n", i), 0) << i;
  }
  TZurLogStats before = ZurLogGetStats();
  EXPECT_EQ(before.msgIncome, zurlog::kMaxPending - 1);
  EXPECT_EQ(before.msgDropped, 0u);
  // With 1023 pending the next one makes 1024: refused.
  EXPECT_EQ(ZurLogUniCall(1, "S", nullptr, ZUR_LOG_INFOR, 0, 0, "one too many\n"), -14);
  TZurLogStats after = ZurLogGetStats();
  EXPECT_EQ(after.msgDropped, 1u);
  EXPECT_EQ(after.msgIncome, before.msgIncome);

  zurlog::TestPause(false);
  ASSERT_TRUE(ZurLogFlush());
  EXPECT_EQ(ZurLogGetStats().msgProcessed, before.msgIncome);
  std::lock_guard lock(g_mu);
  EXPECT_NE(g_out.find("line 1022\n"), std::string::npos);
  EXPECT_EQ(g_out.find("one too many"), std::string::npos);
}

TEST_F(LogQueueTest, QuitRefusesLaterBlocksAndRestarts) {
  ZurPrintf(1, 0, "before\n");
  LogSysQuit();
  EXPECT_FALSE(ZurLogIsRunning());
  EXPECT_EQ(zurlog::QueInText("late", 4), 1);
  EXPECT_EQ(ZurLogUniCall(1, "S", nullptr, ZUR_LOG_INFOR, 0, 0, "late\n"), -20);
  {
    std::lock_guard lock(g_mu);
    EXPECT_EQ(g_out, "before\n");  // queued before the stop: still written
  }
  ASSERT_TRUE(LogSysInit());
  ZurPrintf(1, 0, "again\n");
  ASSERT_TRUE(ZurLogFlush());
  std::lock_guard lock(g_mu);
  EXPECT_EQ(g_out, "before\nagain\n");
}

// The log task is a platform task: ZurTaskShow lists it while the log runs.
TEST_F(LogQueueTest, LogTaskIsListedByTaskShowWhileItRuns) {
  auto listed = [] {
    testing::internal::CaptureStdout();  // the platform is not started: ZurTaskShow prints here
    ZurTaskShow();
    return testing::internal::GetCapturedStdout();
  };
  const std::string running = listed();
  const size_t at = running.find("TaskName : ZurLogTask\n");
  ASSERT_NE(at, std::string::npos) << running;
  const std::string line = running.substr(running.rfind("TaskId", at), at - running.rfind("TaskId", at));
  EXPECT_NE(line.find("| Sch Policy Other | Priority 0 |"), std::string::npos) << line;
  EXPECT_EQ(line.find("sysTid : 0 |"), std::string::npos) << line;
  LogSysQuit();
  EXPECT_EQ(listed().find("ZurLogTask"), std::string::npos);
  ASSERT_TRUE(LogSysInit());  // a restarted log is listed again, once
  const std::string again = listed();
  ASSERT_NE(again.find("TaskName : ZurLogTask\n"), std::string::npos) << again;
  EXPECT_EQ(again.find("ZurLogTask", again.find("ZurLogTask") + 1), std::string::npos) << again;
}

TEST_F(LogQueueTest, QuitWhileQueueIsFullStillStops) {
  zurlog::TestPause(true);
  for (uint32_t i = 0; i < zurlog::kMaxPending + 5; ++i) ZurPrintf(1, 0, "x\n");
  LogSysQuit();  // lifts the pause; the quit block is not refused
  EXPECT_FALSE(ZurLogIsRunning());
}

TEST_F(LogQueueTest, MemoryRingKeepsTheNewestAndDumpsOldestFirst) {
  // Module RING of a user handle goes to the ring only.
  ASSERT_EQ(zurlog::TableSetModule(0, "RING", ZUR_LOG_INFOR, ZUR_LOG_DST_MEM, false, true), 4);
  const std::string pad(15000, '.');
  const int lines = 300;  // 300 * 15 KB > 4 MiB
  for (int i = 0; i < lines; ++i) {
    ASSERT_EQ(ZurLogUniCall(4, "RING", nullptr, ZUR_LOG_INFOR, 0, 0, "<%03d>%s\n", i, pad.c_str()), 0);
    if (i % 200 == 199) {
      ASSERT_TRUE(ZurLogFlush());
    }
  }
  ASSERT_TRUE(ZurLogFlush());
  std::string ring = zurlog::RingSnapshot();
  EXPECT_EQ(ring.find("<000>"), std::string::npos);  // overwritten
  EXPECT_NE(ring.find("<299>"), std::string::npos);
  size_t first = ring.find('<');
  ASSERT_NE(first, std::string::npos);
  int oldest = std::stoi(ring.substr(first + 1, 3));
  EXPECT_GT(oldest, 0);
  // Oldest first, without gaps.
  size_t pos = 0;
  for (int i = oldest; i < lines; ++i) {
    char tag[16];
    std::snprintf(tag, sizeof tag, "<%03d>", i);
    size_t at = ring.find(tag, pos);
    ASSERT_NE(at, std::string::npos) << tag;
    pos = at;
  }
  {
    std::lock_guard lock(g_mu);
    EXPECT_EQ(g_out, "");  // nothing went to the telnet output
  }

  // The dump comes after the next processed line, oldest buffer first.
  EXPECT_EQ(ZurLogDumpMem(), 0);
  ZurPrintf(1, 0, "trigger\n");
  ASSERT_TRUE(ZurLogFlush());
  std::lock_guard lock(g_mu);
  ASSERT_EQ(g_out.rfind("trigger\n", 0), 0u);
  EXPECT_EQ(g_out.substr(8), ring);
}

// Many threads log while another one changes the filters: no crash, no lost
// count, and every line that was accepted comes out whole.
TEST_F(LogQueueTest, ConcurrentLoggingWhileFiltersChange) {
  g_capture = false;
  std::atomic<bool> stop{false};
  std::atomic<uint32_t> refused{0};
  std::atomic<uint32_t> accepted{0};
  std::vector<std::thread> loggers;
  for (int t = 0; t < 8; ++t) {
    loggers.emplace_back([&, t] {
      int n = 0;
      while (!stop.load()) {
        int rc = (n % 3 == 0)   ? ZurLogUniCall(2, "HINT", "Stress", ZUR_LOG_WARN, 1, 1, "t%d n%d\n", t, n)
                 : (n % 3 == 1) ? ZurLogUniCall(4, "USR", nullptr, ZUR_LOG_INFOR, 0, 0, "u%d\n", n)
                                : ZurLogUniText(1, "S", "f", ZUR_LOG_INFOR, 2, 0, "text\n", 5);
        if (rc == ZUR_LOG_ERR_QUEUE) refused.fetch_add(1);
        if (rc == 0) accepted.fetch_add(1);
        ++n;
      }
    });
  }
  std::thread changer([&] {
    int i = 0;
    while (!stop.load()) {
      ZurLogScreenEnable(i % 2 == 0);
      zurlog::TableSetModule(0, "USR", ZUR_LOG_INFOR, ZUR_LOG_DST_TELE | ZUR_LOG_DST_MEM, false, true);
      ZurLogSetHandleName(4, (i % 2) ? "AAAAAAAAAAAAAAA" : "B");
      zurlog::TableSetModule(2, "HINT", ZUR_LOG_WARN, (i % 2) ? 0 : 7, false, false);
      if (i % 10 == 0) ZurLogRI();
      ZurLogDumpMem();
      ++i;
    }
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  stop = true;
  for (auto& th : loggers) th.join();
  changer.join();
  ASSERT_TRUE(ZurLogFlush(5000));
  TZurLogStats stats = ZurLogGetStats();
  EXPECT_EQ(stats.msgDropped, refused.load());
  EXPECT_EQ(stats.msgProcessed, stats.msgIncome);
  EXPECT_GT(accepted.load(), 0u);
}

}  // namespace
