// The IM service's frame: the application's start and stop, its reports
// and keep-alive, the instance and the manager, the handler base, the
// shared routines and the two log outputs.

#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

#include "im_cache.h"
#include "im_common.h"
#include "im_env.h"
#include "im_handler.h"
#include "im_instance.h"
#include "im_mgr.h"
#include "mtim/start.h"
#include "mtpbtest/records.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structim.pb.h"
#include "xmpp/libjingleex.h"

namespace frame_test {

using namespace std::chrono_literals;

class FrameAppTest : public imtest::ImServiceTest {
 protected:
  FrameAppTest() : ImServiceTest({.startIm = false}) {}
};

// Keep-alives of application 123 taken from the peer's inbox (the bus
// sends its own too).
int FrameImKeepAlives(mtbustest::FakePeer& peer) {
  int count = 0;
  for (const std::string& name : peer.PendingNames()) {
    if (name != ev::Ev_MT_SrvKeepAlive_Ntf) continue;
    auto got = peer.Prepone(ev::Ev_MT_SrvKeepAlive_Ntf);
    const auto* app = got.Found() ? got.Msg().GetBody<mt::TU32>(0) : nullptr;
    if (app != nullptr && app->value() == 123 && got.Msg().GetBodyCount() == 1) ++count;
  }
  return count;
}

TEST_F(FrameAppTest, StartReportsThenKeepsAliveEveryFiveSecondsWhileLoggedOut) {
  auto mgr = Bus().Fake("MtSysCtrl");
  mgr.Subscribe({ev::Ev_MT_SrvStartResult_Ntf, ev::Ev_MT_SrvKeepAlive_Ntf});
  Run();
  StartIm();
  mt::TSrvKeepLiveInfo info;
  info.set_sysalias("im");
  info.set_mtaid(123);
  info.set_time(5000);
  mt::TString version;
  version.set_value("mtim-1.1.20140317");
  mgr.Expect(ev::Ev_MT_SrvStartResult_Ntf).With(mtpbtest::Bool(true)).With(info).With(version);
  EXPECT_EQ(FrameImKeepAlives(mgr), 0);
  // The first about 5 s after the start (the platform's timers round up
  // to its next tick, and the clock moves in steps of 100 ms).
  const uint64_t started = NowMs();
  int first = 0;
  while (first == 0 && NowMs() - started < 5200) {
    Advance(100);
    first = FrameImKeepAlives(mgr);
  }
  EXPECT_EQ(first, 1);
  for (int i = 0; i < 3; ++i) {
    Advance(4900);
    EXPECT_EQ(FrameImKeepAlives(mgr), 0) << i;
    Advance(200);
    EXPECT_EQ(FrameImKeepAlives(mgr), 1) << i;
  }
  mgr.ExpectNothingElse();
  EXPECT_EQ(LibJingleEx::GetJingleIfState(), STATE_IDLE);
}

}  // namespace frame_test
