// Applications and instances: creation, priorities, capacity, aliases,
// state changes, history, counters and teardown, on real application tasks.

#include <gtest/gtest.h>
#include <pthread.h>

#include <set>
#include <string>

#include "app_test_util.h"
#include "zur/app.h"
#include "zur/post.h"

using namespace apptest;

namespace {

constexpr uint16_t kEvStack = 500;

TEST(AppCreate, PriorityIsRaisedTo80AndKeptAbove) {
  struct Row {
    uint8_t asked;
    uint8_t recorded;
  } rows[] = {{50, 80}, {80, 80}, {81, 81}, {100, 100}};
  uint16_t id = 10;
  for (const Row& r : rows) {
    auto* app = NewTestApp<1>();
    ASSERT_EQ(0, app->CreateApp("prio", id, r.asked, 10, 0));
    uint8_t prio = 0;
    EXPECT_EQ(1, ZurGetAppPriority(id, &prio));
    EXPECT_EQ(r.recorded, prio) << "asked " << int(r.asked);
    EXPECT_TRUE(QuitApp(id));
    ++id;
  }
}

TEST(AppCreate, CapacityIsTheSmallerOfQueueAndLimit) {
  EXPECT_EQ(60000u, ZurGetAppQueueLimit());
  auto* a = NewTestApp<1>();
  ASSERT_EQ(0, a->CreateApp("big", 20, 100, 65535, 0));
  EXPECT_EQ(60000u, a->maxWaiting);
  auto* b = NewTestApp<1>();
  ASSERT_EQ(0, b->CreateApp("small", 21, 100, 100, 0));
  EXPECT_EQ(100u, b->maxWaiting);
  EXPECT_TRUE(QuitApp(20));
  EXPECT_TRUE(QuitApp(21));
}

TEST(AppCreate, RefusesBadIdsDuplicatesAndNullName) {
  TestApp<1> a;
  EXPECT_EQ(1, a.CreateApp("x", 0, 100, 10, 0));
  EXPECT_EQ(1, a.CreateApp("x", 4097, 100, 10, 0));
  EXPECT_EQ(1, a.CreateApp(nullptr, 30, 100, 10, 0));
  uint8_t prio = 0;
  EXPECT_EQ(0, ZurGetAppPriority(30, &prio));

  auto* first = NewTestApp<1>();
  ASSERT_EQ(0, first->CreateApp("first", 31, 100, 10, 0));
  auto* second = NewTestApp<1>();
  EXPECT_EQ(1, second->CreateApp("second", 31, 100, 10, 0));
  EXPECT_STREQ("first", AppPool::GetApp(31)->GetName());
  AppPool::PutApp(first);
  EXPECT_TRUE(QuitApp(31));
}

TEST(AppCreate, SmallStackIsRaisedTo819200) {
  auto* app = StartApp<1>(40, [](TestIns* self, CMessage* m) {
    if (m->event != kEvStack) return;
    pthread_attr_t attr;
    size_t size = 0;
    pthread_getattr_np(pthread_self(), &attr);
    pthread_attr_getstacksize(&attr, &size);
    pthread_attr_destroy(&attr);
    const uint32_t s = static_cast<uint32_t>(size);
    self->reply(&s, sizeof(s));
  });
  ASSERT_NE(nullptr, app);
  // Created with a stack of 0 (see StartApp): the task gets at least 819200.
  uint32_t size = 0;
  uint16_t len = 0;
  ASSERT_EQ(0, ZurSend(ZurMakeIID(40, 1), kEvStack, nullptr, 0, 0, 0, 0, &size, sizeof(size), &len,
                       3000));
  EXPECT_GE(size, 819200u);
  EXPECT_TRUE(QuitApp(40));
}

TEST(AppPriority, SetAndGetByIdAndMissingApp) {
  auto* app = StartApp<1>(50);
  ASSERT_NE(nullptr, app);
  EXPECT_EQ(1, ZurSetAppPriority(50, 120));
  uint8_t prio = 0;
  EXPECT_EQ(1, ZurGetAppPriority(50, &prio));
  EXPECT_EQ(120, prio);
  EXPECT_EQ(0, ZurSetAppPriority(51, 120));
  EXPECT_EQ(0, ZurGetAppPriority(51, &prio));
  EXPECT_EQ(0, ZurGetAppPriority(0, &prio));
  EXPECT_EQ(0, ZurGetAppPriority(4097, &prio));
  EXPECT_TRUE(QuitApp(50));
}

TEST(AppExit, QuitTearsDownAndTheIdCanBeCreatedAgain) {
  auto* app = StartApp<3>(60);
  ASSERT_NE(nullptr, app);
  app->insarray[1].m_byAliasLen = 0;
  EXPECT_TRUE(QuitApp(60));
  EXPECT_EQ(nullptr, app->m_hSem);
  const std::set<uint16_t> exited(app->exited.begin(), app->exited.end());
  EXPECT_EQ((std::set<uint16_t>{1, 2, 3, CINSTANCE_DAEMON}), exited);
  EXPECT_EQ(0, ZurAppMailboxFd(60));
  EXPECT_EQ(1, PostText(ZurMakeIID(60, 1), 100, "x"));

  ASSERT_EQ(0, app->CreateApp("again", 60, 100, 10, 0));
  EXPECT_EQ(0, PostText(ZurMakeIID(60, 2), 101, "y"));
  EXPECT_TRUE(app->rec.WaitCount(1));
  EXPECT_EQ(2, app->rec.All()[0].ins);
  EXPECT_TRUE(QuitApp(60));
}

TEST(AppExit, RestartRightAfterLeavingThePoolWaitsForTheTeardown) {
  // Components stop an application by polling ZurGetAppPriority until it
  // fails, and may create it again at once.
  auto* app = StartApp<2>(61);
  ASSERT_NE(nullptr, app);
  for (int round = 0; round < 20; ++round) {
    ASSERT_EQ(0, ZurPostMsg(ZurMakeIID(61, 0), ZUR_QUIT, nullptr, 0, 0, 0, 0, false, 0, 2000));
    ASSERT_TRUE(WaitFor([] {
      uint8_t p = 0;
      return ZurGetAppPriority(61, &p) == 0;
    }));
    ASSERT_EQ(0, app->CreateApp("restart", 61, 100, 10, 0)) << round;
    ASSERT_EQ(0, PostText(ZurMakeIID(61, 1), 100, "alive"));
    ASSERT_TRUE(app->rec.WaitCount(static_cast<size_t>(round + 1)));
  }
  EXPECT_TRUE(QuitApp(61));
}

// ---------------------------------------------------------------- aliases

uint32_t Hash(const std::string& s) {
  uint32_t h = 0;
  for (unsigned char c : s) h = h * 33 + c;
  return h;
}

// Aliases that all fall into bucket `b` of a table of 10 (h AND 9).
std::vector<std::string> CollidingAliases(uint32_t b, size_t n) {
  std::vector<std::string> out;
  for (int i = 0; out.size() < n; ++i) {
    std::string s = "inst" + std::to_string(i);
    if ((Hash(s) & 9u) == b) out.push_back(s);
  }
  return out;
}

TEST(AppAlias, OneBucketFillsTheOverflowTableAndThenRefuses) {
  auto* app = StartApp<10, 20>(70);
  ASSERT_NE(nullptr, app);
  const auto aliases = CollidingAliases(8, 12);
  {
    CAppRef ref(70);
    // The bucket and the ten overflow entries: eleven aliases are entered
    // (instance 11 does not exist: its entry is made, its alias not stored).
    for (size_t k = 0; k < 11; ++k) {
      const uint16_t ins = static_cast<uint16_t>(k < 10 ? k + 1 : 11);
      EXPECT_EQ(1, app->SetInstAlias(ins, aliases[k].data(), static_cast<uint8_t>(aliases[k].size())))
          << k;
    }
    EXPECT_EQ(10u, app->m_dwOverflowUsed);
    EXPECT_EQ(0, app->SetInstAlias(1, aliases[11].data(), static_cast<uint8_t>(aliases[11].size())));
    for (size_t k = 0; k < 10; ++k) {
      CInstance* found = app->FindInstByAlias(aliases[k].data(), static_cast<uint8_t>(aliases[k].size()));
      ASSERT_NE(nullptr, found) << k;
      EXPECT_EQ(k + 1, found->GetInsID());
    }
  }
  EXPECT_TRUE(QuitApp(70));
}

TEST(AppAlias, SetFindDeleteThroughInstances) {
  auto* app = StartApp<10, 20>(71);
  ASSERT_NE(nullptr, app);
  const auto aliases = CollidingAliases(1, 4);
  for (int k = 0; k < 4; ++k)
    ASSERT_EQ(0, app->insarray[k].SetAlias(aliases[k].data(), static_cast<uint8_t>(aliases[k].size())));
  // Taken by another instance.
  EXPECT_EQ(5, app->insarray[5].SetAlias(aliases[2].data(), static_cast<uint8_t>(aliases[2].size())));
  // Remove one in the middle of the chain: the rest stay reachable.
  app->insarray[1].DelAlias();
  EXPECT_EQ(0, app->insarray[1].m_byAliasLen);
  {
    CAppRef ref(71);
    EXPECT_EQ(nullptr, app->FindInstByAlias(aliases[1].data(), static_cast<uint8_t>(aliases[1].size())));
    for (int k : {0, 2, 3}) {
      CInstance* f = app->FindInstByAlias(aliases[k].data(), static_cast<uint8_t>(aliases[k].size()));
      ASSERT_NE(nullptr, f);
      EXPECT_EQ(k + 1, f->GetInsID());
    }
  }
  char buf[32];
  uint8_t len = 0;
  EXPECT_EQ(1, app->insarray[2].GetAlias(buf, sizeof(buf), &len));
  EXPECT_EQ(aliases[2], std::string(buf, len));
  EXPECT_EQ(0, app->insarray[2].GetAlias(buf, 3, &len));   // buffer too short
  EXPECT_EQ(0, app->insarray[1].GetAlias(buf, sizeof(buf), &len));  // no alias
  EXPECT_TRUE(QuitApp(71));
}

TEST(AppAlias, RefusesBadArguments) {
  auto* app = StartApp<2, 4>(72);
  ASSERT_NE(nullptr, app);
  EXPECT_EQ(1, app->insarray[0].SetAlias(nullptr, 3));
  EXPECT_EQ(1, app->insarray[0].SetAlias("abc", 0));
  EXPECT_EQ(1, app->insarray[0].SetAlias("abcde", 5));  // longer than 4
  TestIns orphan;  // belongs to no application
  orphan.m_byMaxAliasLen = 4;
  EXPECT_EQ(1, orphan.SetAlias("ab", 2));
  EXPECT_TRUE(QuitApp(72));
}

TEST(AppAlias, RenamingAnInstanceDoesNotUseUpTheTable) {
  auto* app = StartApp<10, 20>(73);
  ASSERT_NE(nullptr, app);
  for (int i = 0; i < 50; ++i) {
    const std::string a = "name" + std::to_string(i);
    ASSERT_EQ(0, app->insarray[0].SetAlias(a.data(), static_cast<uint8_t>(a.size()))) << i;
  }
  CAppRef ref(73);
  EXPECT_EQ(&app->insarray[0], app->FindInstByAlias("name49", 6));
  EXPECT_EQ(nullptr, app->FindInstByAlias("name48", 6));
  EXPECT_LE(app->m_dwOverflowUsed, 1u);
}

// ---------------------------------------------------------------- state, history, counters

TEST(AppState, NextStateKeepsThePreviousOneEvenWithoutApplication) {
  TestIns lone;
  lone.m_wAppId = 99;  // no such application
  EXPECT_EQ(0, lone.NextState(3));
  EXPECT_EQ(0, lone.NextState(7, "BUSY"));
  EXPECT_EQ(7u, lone.CurState());
  EXPECT_EQ(3u, lone.PrevState());
}

TEST(AppHistory, KeepsTheLast99Deliveries) {
  auto* app = StartApp<1>(80);
  ASSERT_NE(nullptr, app);
  for (uint16_t ev = 1; ev <= 150; ++ev) ASSERT_EQ(0, PostText(ZurMakeIID(80, 1), ev, "h"));
  ASSERT_TRUE(app->rec.WaitCount(150));
  auto last = [&] {
    ZurSemTake(app->m_hHistSem);
    const uint16_t ev = app->m_atHistory[(app->m_byHistTail + 99) % 100].wEventRecv;
    ZurSemGive(app->m_hHistSem);
    return ev;
  };
  ASSERT_TRUE(WaitFor([&] { return last() == 150; }));
  ZurSemTake(app->m_hHistSem);
  const int n = (app->m_byHistTail + 100 - app->m_byHistHead) % 100;
  EXPECT_EQ(99, n);
  EXPECT_EQ(52, app->m_atHistory[app->m_byHistHead].wEventRecv);
  EXPECT_EQ(1, app->m_atHistory[app->m_byHistHead].wInsId);
  ZurSemGive(app->m_hHistSem);
  app->InstInfoShow();  // prints through the log (not running here): must not block
}

// The history notes with each delivery the event the application posted
// last: posts from its own task and posts made as it from another thread.
TEST(AppHistory, NotesTheLastEventTheApplicationPosted) {
  auto* sink = StartApp<1>(87);
  ASSERT_NE(nullptr, sink);
  // Event 5 makes the application post event 77 from its own task.
  auto* app = StartApp<1>(86, [](TestIns*, CMessage* m) {
    if (m->event == 5) (void)PostText(ZurMakeIID(87, 1), 77, "x", ZurMakeIID(86, 1));
  });
  ASSERT_NE(nullptr, app);
  auto sentAt = [&](size_t delivery) {
    ZurSemTake(app->m_hHistSem);
    const uint16_t ev = app->m_atHistory[(app->m_byHistHead + delivery) % 100].wEventSend;
    ZurSemGive(app->m_hHistSem);
    return ev;
  };
  ASSERT_EQ(0, PostText(ZurMakeIID(86, 1), 5, "a"));
  ASSERT_TRUE(sink->rec.WaitCount(1));
  ASSERT_EQ(0, PostText(ZurMakeIID(86, 1), 6, "b"));
  ASSERT_TRUE(app->rec.WaitCount(2));
  // Posted as the application by this thread, not its task.
  ASSERT_EQ(0, PostText(ZurMakeIID(87, 1), 88, "y", ZurMakeIID(86, 1)));
  ASSERT_TRUE(sink->rec.WaitCount(2));
  ASSERT_EQ(0, PostText(ZurMakeIID(86, 1), 7, "c"));
  ASSERT_TRUE(app->rec.WaitCount(3));
  ASSERT_TRUE(WaitFor([&] { return sentAt(2) == 88; }));
  EXPECT_EQ(77, sentAt(1));
  EXPECT_TRUE(QuitApp(86));
  EXPECT_TRUE(QuitApp(87));
}

TEST(AppCounters, PostedReceivedWaitingAndBackup) {
  Gate gate;
  auto* app = StartApp<1>(81, [&](TestIns*, CMessage* m) {
    if (m->event == 1) gate.Wait();
  });
  ASSERT_NE(nullptr, app);
  for (uint16_t ev = 1; ev <= 4; ++ev) ASSERT_EQ(0, PostText(ZurMakeIID(81, 1), ev, "c"));
  ASSERT_TRUE(app->rec.WaitCount(1));
  {
    CAppRef ref(81);
    EXPECT_EQ(4u, app->GetMsgIncomeNum());
    EXPECT_EQ(3u, app->GetMsgWaitingNum());
    EXPECT_GE(app->msgWaitingTop, 3u);
  }
  EXPECT_GE(AppPool::GetMaxMsgWaiting(), 3u);
  gate.Open();
  ASSERT_TRUE(app->rec.WaitCount(4));
  EXPECT_TRUE(WaitFor([&] { return app->GetMsgWaitingNum() == 0; }));
  EXPECT_EQ(4u, app->msgProcessed);

  TestApp<1> plain;
  plain.MsgIncomeUndo();
  EXPECT_EQ(0u, plain.msgInCome);
  EXPECT_EQ(0, plain.BakMsgNumDec());
  EXPECT_EQ(1, plain.BakMsgNumInc());
  EXPECT_EQ(1u, plain.GetBakMsgNum());
  EXPECT_EQ(1, plain.BakMsgNumDec());
  EXPECT_TRUE(QuitApp(81));
}

TEST(AppTrace, LevelsAndFlagsAreStored) {
  TestApp<1> a;
  a.SetLogLevel(3, 4);
  a.SetTrcFlag(5, 6);
  EXPECT_EQ(3, a.GetFileLogLevel());
  EXPECT_EQ(4, a.GetScrnLogLevel());
  EXPECT_EQ(5, a.GetFileTrcFlag());
  EXPECT_EQ(6, a.GetScrnTrcFlag());
  AppPool::SetGlobalTrcFlag(1, 2);
  EXPECT_EQ(1, AppPool::GetGlobalFileTrcFlag());
  EXPECT_EQ(2, AppPool::GetGlobalScrnTrcFlag());
  AppPool::SetGlobalTrcFlag(0, 0);
}

}  // namespace
