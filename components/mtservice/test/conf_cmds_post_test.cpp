// The conference module's shell commands that post a message: each line is
// run as the debug shell runs it (ZurShellRunLine, on the test thread, so a
// bare number arrives as a value and a quoted text as a text), and what the
// command posted is looked at by fake peers subscribed to its name.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "conf_ctrl_fixture.h"
#include "mtabstractinstance/mtapps.h"
#include "mtmsg/msgnames.h"
#include "service_test_util.h"
#include "structbase.pb.h"
#include "structconf.pb.h"
#include "zur/shell.h"
#include "zurtest/telnet_capture.h"
#include "zurtest/temp_dir.h"

namespace {

using confctrltest::ConfCtrlFixture;

constexpr uint32_t kConfCmdsServiceId = MtAppInsId(kMtServiceApp, 1);  // 0x830001
constexpr char kConfCmdsParamInvalid[] = "[error] param is not valid! \n";

// Runs one command line as the shell does; its result must be 0.
void ConfCmdsRun(const std::string& line) {
  int result = -1;
  ASSERT_EQ(ZurShellRunLine(line.c_str(), &result), 0) << line << ": no such command";
  EXPECT_EQ(result, 0) << line;
}

mt::TU8 ConfCmdsU8(uint32_t value) {
  mt::TU8 v;
  v.set_value(value);
  return v;
}

class ConfCmdsPostTest : public zurtest::TelnetFixture {
 protected:
  void SetUp() override {
    TelnetFixture::SetUp();
    watch_ = f_.Bus().Fake("shellwatch");
    watch_.Subscribe({ev::Ev_MT_BLL_Conf_MakeCall_Cmd, ev::Ev_MT_BLL_SetUseFtpCfg_Cmd,
                      ev::Ev_MT_BLL_SetUseTelnetCfg_Cmd, ev::Ev_MT_BLL_SetOsdLogCtrl_Ntf, ev::Ev_MT_CodecTos_Cmd,
                      ev::Ev_Mtpa_SetH323Tos_Cmd, ev::Ev_Mtpa_SetFeccTos_Cmd});
    f_.Bus().RunUntilIdle();
    TakeTelnet();
  }
  void TearDown() override {
    f_.Bus().RunUntilIdle();
    EXPECT_EQ(errors_.Text(), "") << "no error is logged";
    TelnetFixture::TearDown();
  }

  ConfCtrlFixture f_;
  // The component log runs while the service does (a debug line of a log
  // that never started is a print of its own); its error lines are kept.
  zurtest::TempDir logDir_;
  svctest::ServiceLogCapture errors_{logDir_.path() + "/conf_cmds.log", log4cplus::ERROR_LOG_LEVEL};
  mtbustest::FakePeer watch_;
};

TEST_F(ConfCmdsPostTest, MakeCallBuildsAnH323TestCallByTheKindOfAddress) {
  struct Row {
    const char* line;
    const char* param;  // the TMtCallParam posted
  };
  const std::string ip = std::to_string(callouttest::PeerIp("10.0.0.9"));
  const std::vector<Row> rows = {
      {"makecall \"10.0.0.9\"",
       nullptr},  // filled below: the address in network order
      {"makecall 12345",
       "call_type: emCreate call_rate: 1024 conf_protocol: em323 call_addr_type: emAddrE164 "
       "called_alias { alias { type: emE164 alias: \"12345\" } }"},
      {"makecall \"*12#34\"",
       "call_type: emCreate call_rate: 1024 conf_protocol: em323 call_addr_type: emAddrE164 "
       "called_alias { alias { type: emE164 alias: \"*12#34\" } }"},
      {"makecall room-7",
       "call_type: emCreate call_rate: 1024 conf_protocol: em323 call_addr_type: emAddrAlias "
       "called_alias { alias { type: emAlias alias: \"room-7\" } }"},
      {"makecall \"10.0.0\"",
       "call_type: emCreate call_rate: 1024 conf_protocol: em323 call_addr_type: emAddrAlias "
       "called_alias { alias { type: emAlias alias: \"10.0.0\" } }"},
  };
  const std::string byIp = "call_type: emCreate call_rate: 1024 conf_protocol: em323 call_addr_type: emAddrIP "
                           "called_addr { ip: " + ip + " port: 1720 }";
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    ConfCmdsRun(row.line);
    // Call control takes it like a call of the desktop side.
    watch_.Expect(ev::Ev_MT_BLL_Conf_MakeCall_Cmd)
        .From(kConfCmdsServiceId)
        .WithBodyCount(1)
        .With(svctest::FromText<mt::TMtCallParam>(row.param != nullptr ? row.param : byIp));
    watch_.ExpectNothingElse();
    f_.Ui().Clear();
    f_.Pa().Clear();
    f_.Record().Clear();
    f_.Bus().RunUntilIdle();
    if (ConfCtrlFixture::Call().GetCallState() != mt::emCallIdle) {
      ConfCmdsRun("release");
      f_.ClearAll();
    }
    ASSERT_EQ(ConfCtrlFixture::Call().GetCallState(), mt::emCallIdle);
  }
  EXPECT_EQ(TakeTelnet().find("[error]"), std::string::npos);
}

TEST_F(ConfCmdsPostTest, MakeCallByAddressReachesCallControlAsADesktopCall) {
  // The placed call goes out to the protocol side as any call from the
  // desktop side does.
  ConfCmdsRun("makecall \"10.0.0.9\"");
  f_.Bus().RunUntilIdle();
  auto out = f_.Pa().Expect(ev::Ev_Mtpa_MakeCall_Cmd);
  ASSERT_TRUE(out.Found());
  const auto* param = out.Msg().GetBody<mt::TMtCallParam>(0);
  ASSERT_NE(param, nullptr);
  EXPECT_EQ(param->conf_protocol(), mt::em323);
  EXPECT_EQ(param->called_addr().ip(), callouttest::PeerIp("10.0.0.9"));
  EXPECT_EQ(param->called_addr().port(), 1720u);
  EXPECT_EQ(ConfCtrlFixture::Call().GetCallState(), mt::emCallOuting);
  EXPECT_EQ(ConfCtrlFixture::Call().m_wCallbitrate, 1024u);
}

TEST_F(ConfCmdsPostTest, MakeCallWithoutAnAddressPostsNothing) {
  for (const char* line : {"makecall", "makecall \"\"", "makecall 0"}) {
    SCOPED_TRACE(line);
    ConfCmdsRun(line);
    EXPECT_EQ(TakeTelnet(), kConfCmdsParamInvalid);
    f_.Bus().RunUntilIdle();
    watch_.ExpectNothingElse();
  }
}

TEST_F(ConfCmdsPostTest, FtpAndSshSwitchesTakeOnlyOnOrOff) {
  struct Row {
    const char* line;
    const char* name;  // null: refused
    bool on;
  };
  const Row rows[] = {
      {"setftp on", ev::Ev_MT_BLL_SetUseFtpCfg_Cmd, true},
      {"setftp off", ev::Ev_MT_BLL_SetUseFtpCfg_Cmd, false},
      {"setftp \"on\"", ev::Ev_MT_BLL_SetUseFtpCfg_Cmd, true},
      {"setssh on", ev::Ev_MT_BLL_SetUseTelnetCfg_Cmd, true},
      {"setssh off", ev::Ev_MT_BLL_SetUseTelnetCfg_Cmd, false},
      {"setftp ON", nullptr, false},
      {"setftp Off", nullptr, false},
      {"setftp \"on \"", nullptr, false},
      {"setftp 1", nullptr, false},
      {"setftp", nullptr, false},
      {"setssh OFF", nullptr, false},
      {"setssh yes", nullptr, false},
      {"setssh 0", nullptr, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    ConfCmdsRun(row.line);
    const std::string printed = TakeTelnet();
    if (row.name == nullptr) {
      EXPECT_EQ(printed, kConfCmdsParamInvalid);
    } else {
      EXPECT_EQ(printed, "");
      watch_.Expect(row.name).From(kConfCmdsServiceId).WithBodyCount(1).With(mtpbtest::Bool(row.on));
    }
    watch_.ExpectNothingElse();
  }
}

TEST_F(ConfCmdsPostTest, OsdLogAndTheTosSettingsPostTheirNumbers) {
  struct Row {
    const char* line;
    const char* name;
    std::vector<uint32_t> values;  // TU8 bodies (TU32 for the on-screen log)
  };
  const Row rows[] = {
      {"osdlog 7", ev::Ev_MT_BLL_SetOsdLogCtrl_Ntf, {7}},
      {"osdlog 0", ev::Ev_MT_BLL_SetOsdLogCtrl_Ntf, {0}},
      // Each value cut to its low 8 bits: 300 is 44.
      {"setcodectos 300 46", ev::Ev_MT_CodecTos_Cmd, {44, 46}},
      {"setcodectos 46 511", ev::Ev_MT_CodecTos_Cmd, {46, 255}},
      {"setcodectos 46", ev::Ev_MT_CodecTos_Cmd, {46, 0}},
      // The whole number.
      {"seth323tos 300", ev::Ev_Mtpa_SetH323Tos_Cmd, {300}},
      {"seth323tos 184", ev::Ev_Mtpa_SetH323Tos_Cmd, {184}},
      {"setdatatos 300", ev::Ev_Mtpa_SetFeccTos_Cmd, {300}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.line);
    ConfCmdsRun(row.line);
    auto got = watch_.Expect(row.name).From(kConfCmdsServiceId).WithUserData("").WithBodyCount(
        static_cast<uint32_t>(row.values.size()));
    for (size_t i = 0; i < row.values.size(); ++i) {
      if (row.name == std::string(ev::Ev_MT_BLL_SetOsdLogCtrl_Ntf)) {
        got.WithBody(static_cast<uint32_t>(i), mtpbtest::U32(row.values[i]));
      } else {
        got.WithBody(static_cast<uint32_t>(i), ConfCmdsU8(row.values[i]));
      }
    }
    watch_.ExpectNothingElse();
  }
  EXPECT_EQ(TakeTelnet(), "");
}

TEST_F(ConfCmdsPostTest, NumberSettingsRefuseATextArgument) {
  for (const char* line : {"osdlog on", "setcodectos \"300\" 46", "setcodectos 300 high", "seth323tos \"46\"",
                           "setdatatos ef"}) {
    SCOPED_TRACE(line);
    ConfCmdsRun(line);
    EXPECT_EQ(TakeTelnet(), kConfCmdsParamInvalid);
    watch_.ExpectNothingElse();
  }
}

}  // namespace
