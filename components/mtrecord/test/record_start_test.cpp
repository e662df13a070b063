// The record component's start, keep-alive, stop and debug commands.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtrecord/start.h"
#include "record_app.h"
#include "record_fixture.h"
#include "structbase.pb.h"

namespace {

using namespace std::chrono_literals;
using recordtest::RecordFixture;

// The keep-alives the manager fake holds (taken), as their TU32 values.
std::vector<uint32_t> KeepAlives(RecordFixture& fx) {
  fx.Bus().RunUntilIdle();
  std::vector<uint32_t> out;
  for (const std::string& name : fx.Mgr().PendingNames()) {
    if (name != ev::Ev_MT_SrvKeepAlive_Ntf) continue;
    // The bus's own keep-alives come too.
    mtbustest::Expectation ka = fx.Mgr().Prepone(ev::Ev_MT_SrvKeepAlive_Ntf);
    if (!ka.Found() || ka.Msg().GetSessionId() != std::to_string(kRecordIid) + "*0") continue;
    const auto* value = ka.Msg().GetBody<mt::TU32>(0);
    out.push_back(value != nullptr ? value->value() : 0);
  }
  return out;
}

TEST(RecordStartTest, ReportsItsStartThenKeepsAliveEveryFiveSeconds) {
  RecordFixture fx;
  mt::TSrvKeepLiveInfo info;
  info.set_sysalias("record");
  info.set_mtaid(128);
  info.set_time(5000);
  fx.Mgr()
      .Prepone(ev::Ev_MT_SrvStartResult_Ntf)
      .From(kRecordIid)
      .WithBodyCount(3)
      .With(mtpbtest::Bool(true))
      .With(info)
      .With(mtpbtest::Str("mtrecord-1.1.20140620"));

  fx.Bus().AdvanceBy(4900ms);
  EXPECT_TRUE(KeepAlives(fx).empty()) << "none before 5 s";
  fx.Bus().AdvanceBy(200ms);
  EXPECT_EQ(KeepAlives(fx), std::vector<uint32_t>{128});
  fx.Bus().AdvanceBy(10200ms);
  EXPECT_EQ(KeepAlives(fx), (std::vector<uint32_t>{128, 128}));
}

TEST(RecordStartTest, StopSendsTheEndResultAndANewStartReportsAgain) {
  RecordFixture fx;
  fx.Mgr().Clear();
  ASSERT_EQ(fx.Bus().Call([] { return RecordStop(); }), 1);
  fx.Bus().RunUntilIdle();
  fx.Mgr().Prepone(ev::Ev_MT_SrvEndtResult_Ntf).WithBodyCount(2).With(mtpbtest::Bool(false)).With(mtpbtest::U32(128));
  EXPECT_EQ(fx.Bus().Call([] { return RecordStart(nullptr); }), 1);
  fx.Bus().RunUntilIdle();
  fx.Mgr().Prepone(ev::Ev_MT_SrvStartResult_Ntf).From(kRecordIid);
  fx.Bus().AdvanceBy(5200ms);
  EXPECT_EQ(KeepAlives(fx), std::vector<uint32_t>{128}) << "one keep-alive timer";
}

}  // namespace
