// The service's debug-shell commands, typed as the shell runs them (on the
// calling thread): what they post, and the dumps that run on the service's
// own task.

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "mtabstractinstance/mtabstractinstance.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtrtcadp.h"
#include "mtrtccall.h"
#include "mtrtccommon.h"
#include "mtrtcservice/start.h"
#include "rtcsvc_env.h"
#include "structbase.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "zur/shell.h"

namespace {

using rtcsvctest::RtcEnv;

rtcsvctest::RtcEnvOptions FrameShellStopped() {
  rtcsvctest::RtcEnvOptions options;
  options.startService = false;
  return options;
}

// Runs a command line as the shell does; the command's result.
int FrameShell(const std::string& line) {
  int result = -1;
  EXPECT_EQ(ZurShellRunLine(line.c_str(), &result), 0) << line;
  return result;
}

// The shell knows the commands once a start registered them.
void FrameRegisterCommands(RtcEnv& env) {
  env.StartService();
  env.StopService();
  env.Svc().Clear();
}

TEST(FrameShell, CommandsPostToTheBus) {
  RtcEnv env;
  struct Row {
    const char* line;
    const char* name;
    std::vector<bool> flags;  // TBOOL32 bodies in order
  };
  const Row rows[] = {
      {"mtrtctls 1", ev::Ev_MT_SetRtcEnableTlsCfg_Cmd, {true}},
      {"mtrtctls 0", ev::Ev_MT_SetRtcEnableTlsCfg_Cmd, {false}},
      {"setmute 1 0", ev::Ev_Mtpa_SetConfDumb_Req, {true, false}},
      {"setmute 0 1", ev::Ev_Mtpa_SetConfDumb_Req, {false, true}},
      {"setwater 1", ev::Ev_Mtpa_SetWaterMark_Req, {true}},
      {"getstats", ev::Ev_Mtpa_GetConfInfo_Req, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(FrameShell(row.line), 0);
    env.Run();
    auto got = env.Svc().Expect(row.name);
    for (bool flag : row.flags) got.With(mtpbtest::Bool(flag));
    got.WithBodyCount(static_cast<uint32_t>(row.flags.size())).From(kMtRtcServiceInsId);
    if (std::string(row.name) == ev::Ev_MT_SetRtcEnableTlsCfg_Cmd) {
      EXPECT_EQ(rtcsvctest::Read<mt::TBOOL32>("emMt_Cfg_RtcEnableTls").value(), row.flags[0]);
    }
  }
  env.Svc().ExpectNothingElse();
}

// What the commands post to the service itself, caught by a fake in its place.
TEST(FrameShell, CommandsPostToTheServiceItself) {
  RtcEnv env(FrameShellStopped());
  FrameRegisterCommands(env);
  auto self = env.Bus().Fake("FrameSelf", kMtRtcServiceAppId);
  env.Run();

  EXPECT_EQ(FrameShell("mtrtchangup"), 0);
  EXPECT_EQ(FrameShell("mtrtcunreg"), 0);
  EXPECT_EQ(FrameShell("mtopenass"), 0);
  EXPECT_EQ(FrameShell("mtcloseass"), 0);
  EXPECT_EQ(FrameShell("rtccsrcget 4660"), 0);
  EXPECT_EQ(FrameShell("rtcterget 7"), 0);
  EXPECT_EQ(FrameShell("rtcsub 1 2 3"), 0);
  EXPECT_EQ(FrameShell("rtcstratconfsub 4 5"), 0);
  env.Run();
  self.Expect(ev::Ev_Mtpa_Hangup_Cmd).With(mtpbtest::U32(1)).WithBodyCount(1).From(kMtRtcServiceInsId);
  self.Expect(ev::Ev_Mtpa_UnRegistReq_Cmd).With(mtpbtest::U32(5)).WithBodyCount(1);
  self.Expect(ev::Ev_Mtpa_OpenAssStream_Cmd).WithBodyCount(0);
  self.Expect(ev::Ev_Mtpa_CloseStream_Cmd).WithBodyCount(0);
  mt::TMultiU32 ssrcs;
  ssrcs.add_values(4660);
  self.Expect(ev::Ev_MT_RtcGetTerInfo_Cmd).With(ssrcs).With(mt::TRpMtId());
  mt::TRpMtId ids;
  mt::TMtId* id = ids.add_mt_id();
  id->set_mcu_id(192);
  id->set_ter_id(7);
  self.Expect(ev::Ev_MT_RtcGetTerInfo_Cmd).With(mt::TMultiU32()).With(ids);
  self.Expect(ev::Ev_Mtpa_TerGetRangeTer_Cmd).With(mtpbtest::U32(1)).With(mtpbtest::U32(2)).With(mtpbtest::U32(3));
  self.Expect(ev::Ev_Rtc_SetParticipantsCountSubMode_Cmd).With(mtpbtest::U32(4)).With(mtpbtest::U32(5));
  self.ExpectNothingElse();

  EXPECT_EQ(FrameShell("mtrtcreg"), 0);
  env.Run();
  auto reg = self.Expect(ev::Ev_Mtpa_RegistReq_Cmd);
  reg.With(mtpbtest::U32(5)).WithBodyCount(2);
  ASSERT_TRUE(reg.Found());
  const auto* req = reg.Msg().GetBody<mt::TMtRegistReq>(1);
  ASSERT_NE(req, nullptr);
  EXPECT_EQ(req->time_live(), 30u);
  EXPECT_EQ(req->rtc_addr().port(), 7961u);
  EXPECT_NE(req->rtc_addr().ip(), 0u);
  EXPECT_EQ(req->local_addr().port(), 10008u);
  ASSERT_EQ(req->alias().alias_size(), 1);
  EXPECT_EQ(req->alias().alias(0).type(), mt::emE164);
  EXPECT_FALSE(req->productid().empty());
  EXPECT_FALSE(req->versionid().empty());

  EXPECT_EQ(FrameShell("mtrtccall \"5550001\""), 0);
  EXPECT_EQ(FrameShell("mtrtccall \"5550001\""), 0);
  env.Run();
  std::string callIds[2];
  for (std::string& callId : callIds) {
    auto call = self.Expect(ev::Ev_Mtpa_MakeCall_Cmd);
    ASSERT_TRUE(call.Found());
    const auto* param = call.Msg().GetBody<mt::TMtCallParam>(0);
    ASSERT_NE(param, nullptr);
    EXPECT_EQ(param->conf_protocol(), mt::emrtc);
    EXPECT_EQ(param->calling_addr().port(), 10008u);
    EXPECT_EQ(param->called_addr().port(), 7961u);
    ASSERT_EQ(param->calling_alias().alias_size(), 2);
    EXPECT_EQ(param->calling_alias().alias(0).type(), mt::emAlias);
    EXPECT_EQ(param->calling_alias().alias(0).alias(), "terminal");
    EXPECT_EQ(param->calling_alias().alias(1).type(), mt::emE164);
    ASSERT_EQ(param->called_alias().alias_size(), 2);
    EXPECT_EQ(param->called_alias().alias(0).type(), mt::emAlias);
    EXPECT_EQ(param->called_alias().alias(1).type(), mt::emE164);
    EXPECT_EQ(param->called_alias().alias(1).alias(), "5550001");
    callId = param->callid();
    EXPECT_EQ(callId.size(), 32u);
  }
  EXPECT_NE(callIds[0], callIds[1]);

  // Not a text: nothing posted.
  EXPECT_EQ(FrameShell("mtrtccall 5550001"), 0);
  EXPECT_EQ(FrameShell("mtrtccall"), 0);
  EXPECT_EQ(FrameShell("mtrtcver"), 0);
  env.Run();
  self.ExpectNothingElse();
}

// The dumps each command asked for, as the service's task ran them.
std::mutex g_frameDumpMu;
std::vector<std::pair<uint32_t, uint32_t>> g_frameDumps;

void FrameDumpHook(uint32_t insId, uint32_t dumpId) {
  std::lock_guard<std::mutex> lock(g_frameDumpMu);
  g_frameDumps.emplace_back(insId, dumpId);
}

std::vector<std::pair<uint32_t, uint32_t>> FrameTakeDumps() {
  std::lock_guard<std::mutex> lock(g_frameDumpMu);
  return std::exchange(g_frameDumps, {});
}

class FrameShellDump : public ::testing::Test {
 protected:
  FrameShellDump() { MtSetDumpHook(&FrameDumpHook); }
  ~FrameShellDump() override {
    MtSetDumpHook(nullptr);
    (void)FrameTakeDumps();
  }
  RtcEnv env_;
};

TEST_F(FrameShellDump, DumpsRunOnTheServiceTask) {
  env_.Connect();
  env_.Drain();
  struct Row {
    const char* line;
    uint32_t dumpId;
  };
  const Row rows[] = {
      {"mtrtcshowcall", kRtcDumpCall}, {"mtrtcshowreg", kRtcDumpReg},   {"mtrtccfg", kRtcDumpCfg},
      {"mtrtcstack", kRtcDumpStack},   {"mtrtcshowsdp", kRtcDumpSdp},   {"mtrtclastmsg", kRtcDumpLastMsg},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    EXPECT_EQ(FrameShell(row.line), 0);
    // The shell's task only asked: the service has not run it yet.
    EXPECT_TRUE(FrameTakeDumps().empty());
    env_.Run();
    EXPECT_EQ(FrameTakeDumps(), (std::vector<std::pair<uint32_t, uint32_t>>{{kMtRtcServiceInsId, row.dumpId}}));
  }
  // Reading state sends nothing and changes no call.
  EXPECT_TRUE(env_.Adp().Calls().empty());
  env_.Svc().ExpectNothingElse();
  env_.Mp().ExpectNothingElse();
  EXPECT_TRUE(env_.Call()->IsCallidUsed());

  // mtsubvid changes conference control's subscription: on the service's task too.
  EXPECT_EQ(FrameShell("mtsubvid"), 0);
  EXPECT_TRUE(FrameTakeDumps().empty());
  env_.Run();
  EXPECT_EQ(FrameTakeDumps(), (std::vector<std::pair<uint32_t, uint32_t>>{{kMtRtcServiceInsId, kRtcDumpSubVid}}));
}

TEST_F(FrameShellDump, ListPageSizeIsSetOnTheServiceTask) {
  EXPECT_EQ(RtcListPageSize(), 16);
  EXPECT_EQ(FrameShell("rtcgetnum 32"), 0);
  EXPECT_EQ(RtcListPageSize(), 16);  // not on the shell's task
  env_.Run();
  EXPECT_EQ(RtcListPageSize(), 32);
  EXPECT_EQ(FrameTakeDumps(), (std::vector<std::pair<uint32_t, uint32_t>>{{kMtRtcServiceInsId, kRtcDumpListNum}}));

  // Sizes no list request can carry are refused.
  EXPECT_EQ(FrameShell("rtcgetnum 0"), 0);
  EXPECT_EQ(FrameShell("rtcgetnum 70000"), 0);
  env_.Run();
  EXPECT_EQ(RtcListPageSize(), 32);
  EXPECT_TRUE(FrameTakeDumps().empty());

  // A new start begins with 16 again.
  env_.StopService();
  env_.StartService();
  EXPECT_EQ(RtcListPageSize(), 16);
}

TEST(FrameShell, TelnetSwitchKeepsThePlatformRules) {
  RtcEnv env;
  // No credentials configured: the platform refuses to start the server.
  EXPECT_EQ(FrameShell("mtrtcpfcon"), 0);
  EXPECT_EQ(ZurTelSvrState(), 0u);
  EXPECT_EQ(ZurTelSvrPort(), 0);
  EXPECT_EQ(FrameShell("mtrtcpfcoff"), 0);
  EXPECT_EQ(ZurTelSvrState(), 0u);
}

TEST(FrameShell, DumpOfAStoppedServiceDoesNothing) {
  RtcEnv env(FrameShellStopped());
  FrameRegisterCommands(env);
  MtSetDumpHook(&FrameDumpHook);
  EXPECT_EQ(FrameShell("mtrtcshowcall"), 0);
  EXPECT_EQ(FrameShell("rtcgetnum 8"), 0);
  env.Run();
  MtSetDumpHook(nullptr);
  EXPECT_TRUE(FrameTakeDumps().empty());
  EXPECT_EQ(RtcListPageSize(), 16);
}

}  // namespace
