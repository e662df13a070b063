// The service's application: start and end reports, a second start, a
// restart in the same process, the platform layer left to its owner, and
// the adapter's configuration.

#include <gtest/gtest.h>

#include <cstring>

#include "frame_log.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtrtcadp.h"
#include "mtrtccommon.h"
#include "mtrtcreg.h"
#include "mtrtcserviceins.h"
#include "mtrtcservice/start.h"
#include "rtcsvc_env.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "zur/zur.h"

namespace {

using rtcsvctest::RtcEnv;
using rtcsvctest::RtcEnvOptions;

// The tests that use this start the service themselves, so they can first subscribe a fake, write
// a setting or arrange an adapter failure. An RtcEnv built with the default options has the
// service running already.
RtcEnvOptions FrameStopped() {
  RtcEnvOptions options;
  options.startService = false;
  return options;
}

// Expected second body of the start report. The id 145 set here is the same number that the end
// report carries as a plain U32.
mt::TSrvKeepLiveInfo FrameLiveInfo() {
  mt::TSrvKeepLiveInfo live;
  live.set_sysalias("mtrtcservice");
  live.set_mtaid(145);
  live.set_time(15000);
  return live;
}

TEST(FrameApp, StartReportsItselfAndStopReportsTheEndDirectlyToTheManager) {
  RtcEnv env(FrameStopped());
  auto watch = env.Bus().Fake("FrameWatch");
  // Both names are subscribed although the end report is expected elsewhere: only a subscriber can
  // show, by receiving nothing, that the end report did not go through the bus.
  watch.Subscribe({ev::Ev_MT_SrvStartResult_Ntf, ev::Ev_MT_SrvEndtResult_Ntf});
  // Stands in for the manager under the manager's own name, so a message posted directly to it
  // arrives here without a subscription.
  auto sysctrl = env.Bus().Fake("MtSysCtrl");
  env.Run();

  env.StartService();
  // The version is read from the stored record and not written out, so the expectation holds when
  // the version changes.
  const auto info = rtcsvctest::Read<mt::TTerminalInfo>("emMt_Rt_TerlInfo");
  // The report has three bodies in this order: success, the keep-alive record, the software
  // version.
  watch.Expect(ev::Ev_MT_SrvStartResult_Ntf)
      .With(mtpbtest::Bool(true))
      .With(FrameLiveInfo())
      .With(mtpbtest::Str(info.software_ver()))
      .From(kMtRtcServiceInsId);
  ASSERT_NE(RtcServiceIns(), nullptr);
  EXPECT_NE(env.Reg(), nullptr);
  EXPECT_NE(env.Conf(), nullptr);
  EXPECT_TRUE(env.Adp().Initialised());
  EXPECT_TRUE(env.Adp().HasCallBacks());
  EXPECT_EQ(RtcCurAdp(), CMtRtcAdp::GetInstance());
  // No periodic keep-alive of its own.
  env.Advance(31000);
  watch.ExpectNothingElse();

  env.StopService();
  // (the bus sends the manager its own keep-alives meanwhile)
  sysctrl.Prepone(ev::Ev_MT_SrvEndtResult_Ntf)
      .With(mtpbtest::Bool(false))
      .With(mtpbtest::U32(145))
      .From(kMtRtcServiceInsId);
  // Prepone has already taken the one end report out of the queue, so finding none now means it
  // was sent only once.
  sysctrl.ExpectNone(ev::Ev_MT_SrvEndtResult_Ntf);
  watch.ExpectNothingElse();  // not through the bus
  EXPECT_EQ(RtcServiceIns(), nullptr);
  EXPECT_FALSE(env.Adp().Initialised());
  // The adapter fake keeps its list of calls after the stop, which lets the test check that the
  // adapter was destroyed exactly once.
  EXPECT_EQ(env.Adp().Calls("zrtDestroyRtcAdapter").size(), 1u);
  EXPECT_EQ(RtcCurAdp(), nullptr);
  // The platform layer was up before the service: it stays up for the others.
  EXPECT_TRUE(ZurIsInitialized());
  // The flag alone would not prove that the layer still works, so a message is sent from one fake
  // to another after the service has gone.
  auto peer = env.Bus().Fake("FrameAfter");
  peer.Subscribe({ev::Ev_MT_1_Ntf});
  env.Svc().Send(ev::Ev_MT_1_Ntf);
  env.Run();
  peer.Expect(ev::Ev_MT_1_Ntf);
}

TEST(FrameApp, SecondStartWhileRunningDoesNothing) {
  RtcEnv env(FrameStopped());
  auto watch = env.Bus().Fake("FrameWatch");
  watch.Subscribe({ev::Ev_MT_SrvStartResult_Ntf});
  env.Run();
  env.StartService();
  watch.Expect(ev::Ev_MT_SrvStartResult_Ntf);
  // The addresses are kept for comparison: if the second start replaced either object, the checks
  // below would see another pointer.
  const CMtRtcServiceIns* first = RtcServiceIns();
  const CMtRtcReg* reg = env.Reg();

  // The call is made through the bus harness, and a start that finds the service running returns
  // 1.
  EXPECT_EQ(env.Bus().Call([] { return MtRtcServiceStart(nullptr); }), 1);
  env.Run();
  watch.ExpectNothingElse();
  EXPECT_EQ(RtcServiceIns(), first);
  EXPECT_EQ(env.Reg(), reg);
  EXPECT_EQ(env.Adp().Calls("zrtInitRtcAdapter").size(), 1u);
}

TEST(FrameApp, RestartInTheSameProcessBeginsAfresh) {
  RtcEnv env;
  env.Register();
  ASSERT_NE(env.Reg(), nullptr);
  EXPECT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegRegistered);
  env.StopService();
  // Messages left over from the first run are removed from both fakes. The adapter's call list is
  // not cleared, and the counts below depend on that.
  env.Svc().Clear();
  env.Mp().Clear();

  env.StartService();
  ASSERT_NE(env.Reg(), nullptr);
  EXPECT_EQ(env.Reg()->RegState(), CMtRtcReg::emRegIdle);
  EXPECT_EQ(env.CallHandle(), -1);
  // One initialisation for each run: the count covers both, so 1 would mean that the restart had
  // reused the old adapter.
  EXPECT_EQ(env.Adp().Calls("zrtInitRtcAdapter").size(), 2u);
  EXPECT_TRUE(env.Adp().Initialised());
  // The old run's keep-alive timer is gone with it.
  env.Advance(31000);
  // The single request is the one from Register in the first run. The restarted service is idle
  // and sends none, so a second one could only come from something the old run left behind.
  EXPECT_TRUE(env.Adp().Sends(rtcsvctest::kReg, emRtcRegisterReq).size() == 1u);
}

TEST(FrameAdapterCfg, RecordTheServiceGives) {
  RtcEnv env;
  const TRtcAdapterCfg cfg = env.Adp().Cfg();
  EXPECT_EQ(cfg.IsListening, 0);
  EXPECT_EQ(cfg.IsUseIpv6, 1);
  EXPECT_EQ(cfg.IsUseSdpManager, 1);
  EXPECT_EQ(cfg.LocalAddrIpv4.nFamily, kRtcAddrFamilyV4);
  EXPECT_EQ(cfg.LocalAddrIpv6.nFamily, kRtcAddrFamilyV6);
  // Sixteen bytes are compared for the IPv4 address too, so the whole address array must be zero,
  // not just the four bytes an IPv4 address needs.
  const uint8_t zero[16] = {};
  EXPECT_EQ(std::memcmp(cfg.LocalAddrIpv4.abyAddr, zero, sizeof zero), 0);
  EXPECT_EQ(std::memcmp(cfg.LocalAddrIpv6.abyAddr, zero, sizeof zero), 0);
  EXPECT_EQ(cfg.LocalAddrIpv4.wPort, 0);
  EXPECT_EQ(cfg.LocalAddrIpv6.wPort, 0);
  EXPECT_EQ(cfg.PortRangeStart, 0);
  EXPECT_EQ(cfg.PortRangeEnd, 0);
  EXPECT_EQ(cfg.MaxCallNum, 3000);
  EXPECT_EQ(cfg.MaxRegNum, 10000);
  EXPECT_STREQ(cfg.CertPath, "");
  EXPECT_STREQ(cfg.KeyPath, "");
  EXPECT_STREQ(cfg.CAPath, "");  // no CA path: plain ws and wss without verification alike
  EXPECT_STREQ(cfg.KeyPassword, "");
  EXPECT_EQ(cfg.LogCallBack, &CMtRtcAdp::OnAdapterLog);
  EXPECT_STREQ(cfg.LogPath, "");
  EXPECT_EQ(cfg.MaxLogSize, 0u);
  EXPECT_EQ(cfg.MaxLogfiles, 0u);
  // The up-calls went in after the start, in their order.
  const auto calls = env.Adp().Calls();
  // An assertion and not an expectation, because the two lines below index the list and would read
  // past its end if it were shorter.
  ASSERT_GE(calls.size(), 2u);
  EXPECT_EQ(calls[0].fn, "zrtInitRtcAdapter");
  EXPECT_EQ(calls[1].fn, "zrtSetAdapterCallBacks");
}

TEST(FrameAdapterCfg, TlsFollowsTheSettingAndIsOnWhenItCannotBeRead) {
  struct Row {
    const char* what;
    int stored;  // -1: never written
    int32_t useTls;
    bool errorLine;
  };
  // In the first row nothing is stored, so the read fails, TLS ends up as 1 and the error line is
  // logged. The third row also gives 1 but without the error line, which is how the log tells a
  // default from a stored value.
  const Row rows[] = {
      {"unreadable", -1, 1, true},
      {"off", 0, 0, false},
      {"on", 1, 1, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    RtcEnv env(FrameStopped());
    // The setting must be in place before StartService, since InitRtcAdapter reads it while the
    // service starts.
    if (row.stored >= 0) rtcsvctest::Write("emMt_Cfg_RtcEnableTls", mtpbtest::Bool(row.stored == 1));
    rtcsvctest::FrameLogCapture log(env.Fx().Base() + "/frame.log");
    env.StartService();
    EXPECT_EQ(env.Adp().Cfg().IsUseTls, row.useTls);
    const std::string text = log.Finish();
    // The comparison works both ways: the error line must be present when the read fails and
    // absent when a value was stored.
    EXPECT_EQ(text.find("[CMtRtcAdp::InitRtcAdapter] get emMt_Cfg_RtcEnableTls error") != std::string::npos,
              row.errorLine)
        << text;
    EXPECT_NE(text.find("[CMtRtcAdp::InitRtcAdapter] init rtc_adapter nRet: 0 ,bUseTls:" +
                        std::to_string(row.useTls)),
              std::string::npos)
        << text;
  }
}

TEST(FrameAdapterCfg, FailedAdapterStartInstallsNoUpCallsAndTheServiceStillRuns) {
  RtcEnv env(FrameStopped());
  auto watch = env.Bus().Fake("FrameWatch");
  watch.Subscribe({ev::Ev_MT_SrvStartResult_Ntf});
  env.Run();
  // This has to come before the start, because it applies to the next initialisation only.
  env.Adp().FailNext("zrtInitRtcAdapter");
  env.StartService();
  // The start report still says true: a failed adapter does not count as a failed service start.
  watch.Expect(ev::Ev_MT_SrvStartResult_Ntf).With(mtpbtest::Bool(true));
  EXPECT_FALSE(env.Adp().HasCallBacks());
  EXPECT_TRUE(env.Adp().Calls("zrtSetAdapterCallBacks").empty());
  // Every later send fails in the adapter and is reported by the handler.
  env.Adp().SetResult("zrtSendRegCtrlMsg", -1);
  mt::TU32 protocol = mtpbtest::U32(5);
  mt::TMtRegistReq req;
  req.mutable_rtc_addr()->set_ip(0x0100007F);
  req.mutable_rtc_addr()->set_port(7961);
  mt::TBOOL32 flag;
  env.Svc().Send(rtcsvctest::Msg(ev::Ev_Mtpa_RegistReq_Cmd, {&protocol, &req, &flag}));
  env.Run();
  // Only the presence of a result is checked, which shows that a request the adapter refused still
  // gets an answer.
  auto result = env.Svc().Prepone(ev::Ev_Mtpa_RegResult_Ntf);
  EXPECT_TRUE(result.Found());
}

}  // namespace
