// What other tasks may do with the gateway: the shell's subscription dump is
// printed by the gateway's own task, a page at a time, while the gateway goes
// on working; the public posting functions may be called from any task at
// once and every message arrives whole.

#include <gmock/gmock.h>

#include <atomic>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "access_test_util.h"
#include "mtabstractinstance/mtabstractinstance.h"
#include "mtmsg/msgnames.h"
#include "zur/app.h"
#include "zur/clock.h"
#include "zur/os.h"
#include "zur/timer.h"

namespace acctest {
namespace {

using mtapitest::ApiSession;

std::string DumpName(int i) {
  char name[32];
  std::snprintf(name, sizeof(name), "Ev_MT_Dump_%03d", i);
  return name;
}

void SubscribeNames(ApiSession& s, const std::vector<std::string>& names) {
  mt::TSubsMsgID body;
  for (const auto& n : names) body.add_msgid(n);
  CMtMsg cmd;
  cmd.SetMsgId(ev::Ev_MT_Subscribe_Cmd);
  cmd.AddBody(body);
  s.Send(cmd);
}

std::vector<std::string> DumpNames(int from, int to) {
  std::vector<std::string> names;
  for (int i = from; i < to; ++i) names.push_back(DumpName(i));
  return names;
}

// The dump's names in printed order, with the task tag of each line
// (mtPrintf writes "[<kernel thread id>] " in front of every text).
struct Dump {
  std::vector<std::string> names;
  std::set<std::string> tags;
};
Dump ParseDump(const std::string& out) {
  Dump d;
  static constexpr std::string_view kMark = "] msg=";
  for (size_t at = out.find(kMark); at != std::string::npos; at = out.find(kMark, at + kMark.size())) {
    const size_t open = out.rfind('[', at);
    const size_t nameAt = at + kMark.size();
    const size_t comma = out.find(", sdkIdx: ", nameAt);
    if (open == std::string::npos || comma == std::string::npos) continue;
    d.tags.insert(out.substr(open + 1, at - open - 1));
    d.names.push_back(out.substr(nameAt, comma - nameAt));
  }
  return d;
}

std::string OwnTag() {
  char tag[16];
  std::snprintf(tag, sizeof(tag), "%04d", static_cast<int>(ZurTaskSelfId()));
  return tag;
}

class GatewayTaskTest : public GatewayTest {
 protected:
  // Runs fn with standard output captured and the gateway idle afterwards.
  template <class Fn>
  std::string Captured(Fn fn) {
    ::testing::internal::CaptureStdout();
    fn();
    bus_.RunUntilIdle();
    return ::testing::internal::GetCapturedStdout();
  }
  // Moves the manual clock in steps of 100 ms until the output shows a dump
  // line (at most limit_ms); the platform time it took.
  uint64_t AdvanceUntilPage(std::string& out, uint64_t limit_ms) {
    out.clear();
    uint64_t moved = 0;
    while (moved < limit_ms) {
      ::testing::internal::CaptureStdout();
      ZurClockAdvance(100);
      moved += 100;
      ZurTimerRunOnce();
      bus_.RunUntilIdle();
      out += ::testing::internal::GetCapturedStdout();
      if (!ParseDump(out).names.empty()) break;
    }
    return moved;
  }
};

TEST_F(GatewayTaskTest, SubscriptionDumpIsPrintedByTheGatewayNotByTheShell) {
  ApiSession s(SessionOptions(1));
  ASSERT_TRUE(s.HandShake());
  SubscribeNames(s, DumpNames(0, 3));
  bus_.RunUntilIdle();

  const std::string out = Captured([] { EXPECT_EQ(mtshowsub(), 0); });
  EXPECT_THAT(out, ::testing::HasSubstr("size=3"));
  const Dump d = ParseDump(out);
  EXPECT_EQ(d.names, DumpNames(0, 3));
  ASSERT_EQ(d.tags.size(), 1u);                 // one task printed it all
  EXPECT_EQ(d.tags.count(OwnTag()), 0u) << out;  // and not the caller's
}

TEST_F(GatewayTaskTest, SessionAndLoginDumpsArePrintedByTheGatewayTask) {
  ApiSession s(SessionOptions(1));
  ASSERT_TRUE(s.HandShake());
  bus_.RunUntilIdle();
  static std::atomic<ZurTaskId> dumpTask{0};
  static std::atomic<int> dumps{0};
  dumpTask = 0;
  dumps = 0;
  MtSetDumpHook([](uint32_t, uint32_t) {
    dumpTask = ZurTaskSelf();
    ++dumps;
  });
  const std::string out = Captured([] {
    EXPECT_EQ(mtshowsdk(), 0);
    EXPECT_EQ(mtshowloginfo(), 0);
    EXPECT_EQ(mtshowsm4key(), 0);
  });
  MtSetDumpHook(nullptr);
  EXPECT_EQ(dumps.load(), 3);
  {
    CAppRef gateway(MT_ACCESS_APPID);
    ASSERT_TRUE(gateway);
    EXPECT_EQ(dumpTask.load(), gateway->m_hTask);
  }
  EXPECT_THAT(out, ::testing::HasSubstr("dwIdx="));
  EXPECT_THAT(out, ::testing::HasSubstr("Sm4 Key..."));
  EXPECT_EQ(out.find("[" + OwnTag() + "]"), std::string::npos) << out;  // nothing printed by the caller
}

TEST_F(GatewayTaskTest, LongDumpPausesBetweenPagesWhileTheGatewayGoesOn) {
  ApiSession s(SessionOptions(1));
  ASSERT_TRUE(s.HandShake());
  SubscribeNames(s, DumpNames(0, 450));
  bus_.RunUntilIdle();
  {
    ZurManualClock clock;  // the pauses are timers of the gateway
    const std::string first = Captured([] { mtshowsub(); });
    EXPECT_THAT(first, ::testing::HasSubstr("size=450"));
    EXPECT_EQ(ParseDump(first).names, DumpNames(0, 200));

    // Between pages the gateway serves its sessions: a name that sorts
    // into the next page is taken and appears there.
    SubscribeNames(s, {ev::Ev_MT_Dump_300a});
    s.Send(ev::Ev_MT_AccTest_Echo_Req, Text("between pages"));
    EXPECT_EQ(AnswerEcho(fake_, "ok"), "between pages");
    ASSERT_TRUE(s.WaitFor(ev::Ev_MT_AccTest_Echo_Rsp).has_value());
    bus_.RunUntilIdle();

    std::string second;
    const uint64_t pause = AdvanceUntilPage(second, 1000);
    EXPECT_GE(pause, 300u);
    EXPECT_LE(pause, 400u);
    std::vector<std::string> expected = DumpNames(200, 301);
    expected.push_back(ev::Ev_MT_Dump_300a);
    for (const auto& n : DumpNames(301, 399)) expected.push_back(n);
    EXPECT_EQ(ParseDump(second).names, expected);

    std::string third;
    AdvanceUntilPage(third, 1000);
    EXPECT_EQ(ParseDump(third).names, DumpNames(399, 450));

    // The last page ends the dump: no further page comes.
    std::string after;
    AdvanceUntilPage(after, 1000);
    EXPECT_TRUE(ParseDump(after).names.empty()) << after;
  }
}

// Four tasks send at once through each public posting function; every
// message arrives exactly once and decodes to what was sent.
TEST_F(GatewayTaskTest, PostingFunctionsMayBeCalledFromAnyTaskAtOnce) {
  ApiSession s(SessionOptions(1));
  ASSERT_TRUE(s.HandShake());
  s.Subscribe({ev::Ev_MT_AccTest_Down_Ntf});
  fake_.Subscribe({ev::Ev_MT_AccTest_Up_Cmd});
  bus_.RunUntilIdle();

  constexpr int kTasks = 4;
  constexpr int kEach = 40;
  auto text = [](int task, int n) {
    // Lengths differ, so that mixed-up encodings cannot pass for whole ones.
    return "t" + std::to_string(task) + "-" + std::to_string(n) + ":" +
           std::string(static_cast<size_t>(50 + (n * 37 + task * 11) % 400), static_cast<char>('a' + task));
  };
  std::vector<std::thread> tasks;
  for (int t = 0; t < kTasks; ++t) {
    tasks.emplace_back([&, t] {
      for (int n = 0; n < kEach; ++n) {
        CMtMsg down;
        down.SetMsgId(ev::Ev_MT_AccTest_Down_Ntf);
        down.AddBody(Text(text(t, n)));
        MtAccessPostDown(down);
        CMtMsg direct;
        direct.SetMsgId(ev::Ev_MT_AccTest_Direct_Ntf);
        direct.AddBody(Text(text(t, n)));
        MtAccessPostToSdk(direct, s.InsId(), 0);
        CMtMsg up;
        up.SetMsgId(ev::Ev_MT_AccTest_Up_Cmd);
        up.AddBody(Text(text(t, n)));
        MtAccessPostToDispatch(up);
      }
    });
  }
  for (auto& t : tasks) t.join();

  std::multiset<std::string> expected;
  for (int t = 0; t < kTasks; ++t) {
    for (int n = 0; n < kEach; ++n) expected.insert(text(t, n));
  }
  std::map<std::string, std::multiset<std::string>> got;
  for (const char* name : {ev::Ev_MT_AccTest_Down_Ntf, ev::Ev_MT_AccTest_Direct_Ntf}) {
    for (int i = 0; i < kTasks * kEach; ++i) {
      auto m = s.WaitFor(name, 5000ms);
      if (!m) break;
      got[name].insert(TextOf(*m));
    }
  }
  for (int i = 0; i < kTasks * kEach; ++i) {
    auto up = fake_.Expect(ev::Ev_MT_AccTest_Up_Cmd);
    if (!up.Found()) break;
    got[ev::Ev_MT_AccTest_Up_Cmd].insert(TextOf(up.Msg()));
  }
  for (const char* name : {ev::Ev_MT_AccTest_Down_Ntf, ev::Ev_MT_AccTest_Direct_Ntf, ev::Ev_MT_AccTest_Up_Cmd}) {
    const auto& texts = got[name];
    EXPECT_EQ(texts.size(), expected.size()) << name;
    EXPECT_TRUE(texts == expected) << name << ": what arrived is not what was sent";
  }
  EXPECT_EQ(s.Undecodable(), 0u);
  s.ExpectNothingElse();
  fake_.ExpectNothingElse();
}

}  // namespace
}  // namespace acctest
