// The misc component's start, keep-alive, stop and diagnostic print.

#include <string>
#include <gtest/gtest.h>

#include <chrono>

#include "misc_app.h"
#include "misc_fixture.h"
#include "mtmisc/start.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"

namespace {

using namespace std::chrono_literals;
using misctest::MiscFixture;

TEST(MiscStartTest, ReportsItsStartThenKeepsAliveEveryFifteenSeconds) {
  MiscFixture fx;
  mt::TBOOL32 ok;
  ok.set_value(true);
  mt::TSrvKeepLiveInfo info;
  info.set_sysalias("misc");
  info.set_mtaid(116);
  info.set_time(15000);
  mt::TString version;
  version.set_value("1.0");
  fx.Mgr().Prepone(ev::Ev_MT_SrvStartResult_Ntf).WithBodyCount(3).With(ok).With(info).With(version);

  // A timer of d ms fires in the 100 ms step after d, and the keep-alive
  // timer starts again from there.
  fx.Bus().AdvanceBy(14900ms);
  EXPECT_TRUE(fx.KeepAlives().empty()) << "none before 15 s";
  fx.Bus().AdvanceBy(200ms);
  EXPECT_EQ(fx.KeepAlives(), std::vector<uint32_t>{116});
  fx.Bus().AdvanceBy(14800ms);
  EXPECT_TRUE(fx.KeepAlives().empty());
  fx.Bus().AdvanceBy(300ms);
  EXPECT_EQ(fx.KeepAlives(), std::vector<uint32_t>{116});
  // Two more periods (each a step late): at 45.3 s and 60.4 s.
  fx.Bus().AdvanceBy(30400ms);
  EXPECT_EQ(fx.KeepAlives(), (std::vector<uint32_t>{116, 116}));
}

TEST(MiscStartTest, StopsAndStartsAgainWithOneSetOfHandlers) {
  MiscFixture fx;
  ASSERT_EQ(fx.Bus().Call([] { return MiscStop(); }), 1);
  EXPECT_EQ(fx.Bus().Call([] { return MiscStart(nullptr); }), 1);
  fx.Mgr().Clear();
  fx.Command();
  EXPECT_EQ(fx.Client().Starts().size(), 1u) << "one handler took the command";
  fx.Bus().AdvanceBy(15200ms);
  EXPECT_EQ(fx.KeepAlives(), std::vector<uint32_t>{116}) << "one keep-alive timer";
}

TEST(MiscStartTest, ASecondStartFails) {
  MiscFixture fx;
  EXPECT_EQ(fx.Bus().Call([] { return MiscStart(nullptr); }), 0);
}

TEST(MiscStartTest, ShowNdsResultPrintsTheStoredResultAndServer) {
  MiscFixture fx;
  MiscFixture::Write("emMt_Rt_BandWidth", misctest::Status(false, 4032, 3, 1984, 5));
  MiscFixture::Write("emMt_Cfg_NTS", misctest::Nts("198.51.100.9", 5001));
  CMtMiscInst::OnShowNdsResult();
  EXPECT_EQ(fx.LogCount("tNetStatus.is_timeout() = 0 "), 1u);
  EXPECT_EQ(fx.LogCount("tNetStatus.up_bandwidth_info().band_width() = 4032 "), 1u);
  EXPECT_EQ(fx.LogCount("tNetStatus.up_bandwidth_info().drop_rate() = 3"), 1u);
  EXPECT_EQ(fx.LogCount("tNetStatus.down_bandwidth_info().band_width() = 1984 "), 1u);
  EXPECT_EQ(fx.LogCount("tNetStatus.down_bandwidth_info().drop_rate() = 5"), 1u);
  EXPECT_EQ(fx.LogCount(" [CMtMiscInst::OnShowNdsResult] Nds Ip = 198.51.100.9"), 1u);
}

TEST(MiscStartTest, APostThatDoesNotFitItsBufferIsRefused) {
  MiscFixture fx;
  fx.ExpectError("[MiscPostMsg] Ev_MT_SrvKeepAlive_Ntf does not encode");
  mt::TString big;
  big.set_value(std::string(kMiscEncodeBuf, 'x'));
  CMtMsg msg;
  msg.SetMsgId(ev::Ev_MT_SrvKeepAlive_Ntf);
  msg.AddBody(big);
  EXPECT_FALSE(MiscPostMsg(msg));
  fx.Mgr().ExpectNone(ev::Ev_MT_SrvKeepAlive_Ntf);

  mt::TU32 app;
  app.set_value(116);
  CMtMsg small;
  small.SetMsgId(ev::Ev_MT_SrvKeepAlive_Ntf);
  small.AddBody(app);
  EXPECT_TRUE(MiscPostMsg(small));
  EXPECT_EQ(fx.KeepAlives(), std::vector<uint32_t>{116});
}

}  // namespace
