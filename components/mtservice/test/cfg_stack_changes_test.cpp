// The changes that bear on the call protocol: the forced stack, the H.323
// proxy, platform login (the OVRA and call refusals and the desktop models'
// way back to the standard stack), the call protocol and the secure mode.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cfg_stack_fixture.h"
#include "mtmsg/describe_record.h"

namespace {

using namespace std::chrono_literals;
using cfgstacktest::Bool;
using cfgstacktest::StackFixture;
using cfgstacktest::U32;

bool CfgStackHas(const std::string& key) {
  std::string bytes;
  return mtservicetest::ServiceFixture::DsBytes(key, &bytes);
}

mt::TMTCallerProtocol CfgStackProtocol(mt::EmConfProtocol p) {
  mt::TMTCallerProtocol r;
  r.set_protocol(p);
  return r;
}

TEST(CfgStackChanges, ForcedStackIsTheTypedChange) {
  StackFixture f;
  StackFixture::SetStand(false);
  mt::TMtForceSetH323Stack force;
  force.set_enable(true);
  force.set_bstand(true);
  f.Ui().Send(ev::Ev_MT_BLL_ForceSetH323StackCfg_Cmd, force);
  f.Cfgsrv().Expect(ev::Ev_MT_SetTForceSet323StackCfg_Cmd).With(force).WithBodyCount(1);
  EXPECT_EQ(svctest::ReadKey<mt::TMtForceSetH323Stack>("emMt_Cfg_TForceSet323Stack").SerializeAsString(),
            force.SerializeAsString());
  EXPECT_EQ(StackFixture::LastTaken(), ev::Ev_MT_BLL_ForceSetH323StackCfg_Cmd);
  EXPECT_FALSE(StackFixture::Stand());  // neither switched nor restarted
  f.Bus().AdvanceBy(2000ms);
  f.ExpectQuiet();
  EXPECT_NE(f.Log().find("[CMtServiceCfgHandler::OnForceSetH323StackCfgCmd]tCfg=" + DescribeRecord(force)),
            std::string::npos);

  // Without a body or with another record: answered 0 (left to the chain), nothing written.
  svctest::WriteKey("emMt_Cfg_TForceSet323Stack", force);
  for (const CMtMsg& bad : {svctest::Msg(ev::Ev_MT_BLL_ForceSetH323StackCfg_Cmd),
                            svctest::Msg(ev::Ev_MT_BLL_ForceSetH323StackCfg_Cmd, U32(0))}) {
    const size_t taken = StackFixture::Taken();
    f.Ui().Send(bad);
    f.Bus().RunUntilIdle();
    EXPECT_EQ(StackFixture::Taken(), taken);
    EXPECT_TRUE(svctest::ReadKey<mt::TMtForceSetH323Stack>("emMt_Cfg_TForceSet323Stack").enable());
  }
  f.ExpectQuiet();
  EXPECT_EQ(f.Errors(), "");
}

TEST(CfgStackChanges, ProxyIsDroppedDuringACall) {
  mt::TMtH323PxyCfg pxy;
  pxy.set_is_enable(true);
  pxy.set_srv_ip(0x0A000002);
  pxy.set_srv_port(2776);
  pxy.set_password("pxy-secret-4K");
  pxy.set_number("6001");
  struct Case {
    const char* name;
    bool inCall;
    int bodyKind;  // 0 none, 1 the record, 2 another record
    bool written;
    const char* error;  // null: none
  };
  const Case cases[] = {
      {"idle", false, 1, true, nullptr},
      {"during a call", true, 1, false, "[CMtServiceCfgHandler::OnSetH323PxyCfg_Cmd]callstate is not idle ,return "},
      {"no body", false, 0, false, nullptr},
      {"another record", false, 2, false,
       "[CMtServiceCfgHandler::OnSetH323PxyCfg_Cmd] Ev_MT_BLL_SetH323PxyCfg_Cmd carries mt.TU32, emMt_Cfg_H323Pxy "
       "takes mt.TMtH323PxyCfg: nothing written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StackFixture f;
    StackFixture::SetCall(c.inCall);
    CMtMsg msg = svctest::Msg(ev::Ev_MT_BLL_SetH323PxyCfg_Cmd);
    if (c.bodyKind == 1) msg.AddBody(pxy);
    if (c.bodyKind == 2) msg.AddBody(U32(1));
    f.Ui().Send(msg);
    f.Bus().RunUntilIdle();
    EXPECT_EQ(StackFixture::LastTaken(), ev::Ev_MT_BLL_SetH323PxyCfg_Cmd);  // answered 1
    if (c.written) {
      f.Cfgsrv().Expect(ev::Ev_MT_SetH323PxyCfg_Cmd).With(pxy).WithBodyCount(1);
      EXPECT_EQ(svctest::ReadKey<mt::TMtH323PxyCfg>("emMt_Cfg_H323Pxy").SerializeAsString(), pxy.SerializeAsString());
    } else {
      EXPECT_FALSE(CfgStackHas("emMt_Cfg_H323Pxy"));
    }
    f.ExpectQuiet();
    f.StopLog();
    EXPECT_EQ(f.Log().find("[CMtServiceCfgHandler::OnSetH323PxyCfg_Cmd]...\n") != std::string::npos, c.written);
    EXPECT_EQ(f.Log().find("pxy-secret-4K"), std::string::npos);
    if (c.error != nullptr) {
      EXPECT_NE(f.Errors().find(c.error), std::string::npos) << f.Errors();
    } else {
      EXPECT_EQ(f.Errors(), "");
    }
  }
}

TEST(CfgStackChanges, PlatformLoginRefusalsAndTheDesktopModels) {
  struct Case {
    const char* name;
    uint32_t model;
    bool ovra;
    bool nat;
    bool inCall;
    bool wasOn;
    bool now;
    bool written;
    bool backToStandard;  // the non-standard form becomes standard
    const char* error;    // null: none
  };
  const char* kOvra = "[CMtServiceCfgHandler::OnSetLoginPlatformSrvCfgCmd] OVRA cannot open plat when open NAT";
  const char* kCall = "[CMtServiceCfgHandler::OnSetLoginPlatformSrvCfgCmd]callstate is not idle ,return ";
  const Case cases[] = {
      {"OVRA with NAT: on refused", 1, true, true, false, false, true, false, false, kOvra},
      {"OVRA with NAT: off goes through", 1, true, true, false, true, false, true, true, nullptr},
      {"OVRA without NAT: on", 1, true, false, false, false, true, true, false, nullptr},
      {"NAT on another kind: on", 1, false, true, false, false, true, true, false, nullptr},
      {"during a call", 1, false, false, true, true, false, false, false, kCall},
      {"emOrbWindows leaves the platform", 1, false, false, false, true, false, true, true, nullptr},
      {"emOrbWindows_s leaves the platform", 51, false, false, false, true, false, true, true, nullptr},
      {"another model leaves the platform", 2, false, false, false, true, false, true, false, nullptr},
      {"emOrbWindows_s stays off", 51, false, false, false, false, false, true, false, nullptr},
      {"emOrbWindows_s logs in", 51, false, false, false, false, true, true, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StackFixture f(c.model);
    svctest::WriteKey("emMt_Rt_IsOVRATerl", Bool(c.ovra));
    mt::TMTNat nat;
    nat.set_enable(c.nat);
    svctest::WriteKey("emMt_Cfg_NAT", nat);
    StackFixture::SetCall(c.inCall);
    StackFixture::SetLogin(c.wasOn);
    StackFixture::SetStand(false);
    f.Ui().Send(ev::Ev_MT_BLL_SetLoginPlatformSrvCfg_Cmd, Bool(c.now));
    f.Bus().RunUntilIdle();
    EXPECT_EQ(StackFixture::LastTaken(), ev::Ev_MT_BLL_SetLoginPlatformSrvCfg_Cmd);
    EXPECT_EQ(svctest::ReadKey<mt::TBOOL32>("emMt_Cfg_LoginPlatformSrv").value(), c.written ? c.now : c.wasOn);
    if (c.written) {
      f.Cfgsrv().Expect(ev::Ev_MT_SetLoginPlatformSrvCfg_Cmd).With(Bool(c.now)).WithBodyCount(1);
    }
    EXPECT_EQ(StackFixture::Stand(), c.backToStandard);
    if (c.backToStandard) {
      EXPECT_EQ(StackFixture::Port(), 1720u);
      f.ExpectStack(false);
      f.Bus().AdvanceBy(cfgstacktest::kStackOnWithin);
      f.ExpectStack(true);
    } else {
      EXPECT_FALSE(StackFixture::HasPort());
    }
    f.Bus().AdvanceBy(2000ms);
    f.ExpectQuiet();
    f.StopLog();
    const std::string use = std::string("[CMtServiceCfgHandler::OnSetLoginPlatformSrvCfgCmd]bUse->") +
                            (c.now ? "1" : "0");
    EXPECT_EQ(f.Log().find(use) != std::string::npos, c.written);
    if (c.error != nullptr) {
      EXPECT_NE(f.Errors().find(c.error), std::string::npos) << f.Errors();
    } else {
      EXPECT_EQ(f.Errors(), "");
    }
  }
}

TEST(CfgStackChanges, CallProtocolUnchangedPostsNothing) {
  struct Case {
    const char* name;
    bool stored;
    mt::EmConfProtocol old;
    mt::EmConfProtocol now;
    bool posted;
  };
  const Case cases[] = {
      {"same protocol", true, mt::emsip, mt::emsip, false},
      {"H.323 to SIP", true, mt::em323, mt::emsip, true},
      {"nothing stored, H.323", false, mt::em323, mt::em323, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StackFixture f;
    if (c.stored) svctest::WriteKey("emMt_Cfg_CallProtocol", CfgStackProtocol(c.old));
    f.Ui().Send(ev::Ev_MT_BLL_SetCallProtocolCfg_Cmd, CfgStackProtocol(c.now));
    f.Bus().RunUntilIdle();
    EXPECT_EQ(StackFixture::LastTaken(), ev::Ev_MT_BLL_SetCallProtocolCfg_Cmd);
    if (c.posted) {
      f.Cfgsrv().Expect(ev::Ev_MT_SetCallProtocolCfg_Cmd).With(CfgStackProtocol(c.now)).WithBodyCount(1);
      EXPECT_EQ(svctest::ReadKey<mt::TMTCallerProtocol>("emMt_Cfg_CallProtocol").protocol(), c.now);
    }
    f.ExpectQuiet();
    f.StopLog();
    const std::string line = "[CMtServiceCfgHandler::OnSetCallProtocolCfgCmd] prePro=" +
                             std::to_string(c.stored ? c.old : 0) + ", curSet=" + std::to_string(c.now);
    EXPECT_NE(f.Log().find(line), std::string::npos) << f.Log();
    EXPECT_EQ(f.Log().find("OldProtocol = NewProtocol, so return.") != std::string::npos, !c.posted);
    EXPECT_EQ(f.Errors(), "");
  }
}

// A missing first body or one of another record: nothing written, nothing
// posted; platform login and the call protocol are taken (answered 1, the
// other record refused with an ERROR line), the secure mode is left to the
// chain (answered 0, no line).
TEST(CfgStackChanges, AMissingOrWrongBodyWritesNothing) {
  struct Case {
    const char* name;
    const char* cmd;
    bool withBody;   // a TU32 in place of the change's record
    bool taken;      // answered 1
    const char* error;  // the refusal's ERROR line, or none
  };
  const std::vector<std::string> keys = {"emMt_Cfg_LoginPlatformSrv", "emMt_Cfg_CallProtocol",
                                         "emMt_Cfg_EnableSecure", "emMt_Cfg_SipConnection", "emMt_Cfg_EncryptType"};
  const Case cases[] = {
      {"platform login, no body", ev::Ev_MT_BLL_SetLoginPlatformSrvCfg_Cmd, false, true, ""},
      {"platform login, a TU32", ev::Ev_MT_BLL_SetLoginPlatformSrvCfg_Cmd, true, true,
       "[CMtServiceCfgHandler::OnSetLoginPlatformSrvCfgCmd] Ev_MT_BLL_SetLoginPlatformSrvCfg_Cmd carries mt.TU32, "
       "emMt_Cfg_LoginPlatformSrv takes mt.TBOOL32: nothing written"},
      {"call protocol, no body", ev::Ev_MT_BLL_SetCallProtocolCfg_Cmd, false, true, ""},
      {"call protocol, a TU32", ev::Ev_MT_BLL_SetCallProtocolCfg_Cmd, true, true,
       "[CMtServiceCfgHandler::OnSetCallProtocolCfgCmd] Ev_MT_BLL_SetCallProtocolCfg_Cmd carries mt.TU32, "
       "emMt_Cfg_CallProtocol takes mt.TMTCallerProtocol: nothing written"},
      {"secure mode, no body", ev::Ev_MT_BLL_SetEnableSecureCfg_Cmd, false, false, ""},
      {"secure mode, a TU32", ev::Ev_MT_BLL_SetEnableSecureCfg_Cmd, true, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StackFixture f;
    StackFixture::SetLogin(true);  // a stored flag stays as it is; the rest stays unset
    std::vector<std::string> before;
    for (const std::string& key : keys) {
      std::string bytes;
      before.push_back(mtservicetest::ServiceFixture::DsBytes(key, &bytes) ? bytes : "<none>");
    }
    const size_t taken = StackFixture::Taken();
    f.Ui().Send(c.withBody ? svctest::Msg(c.cmd, U32(1)) : svctest::Msg(c.cmd));
    f.Bus().RunUntilIdle();
    if (c.taken) {
      EXPECT_EQ(StackFixture::LastTaken(), c.cmd);
    } else {
      EXPECT_EQ(StackFixture::Taken(), taken);  // left to the chain
    }
    for (size_t i = 0; i < keys.size(); ++i) {
      std::string bytes;
      EXPECT_EQ(mtservicetest::ServiceFixture::DsBytes(keys[i], &bytes) ? bytes : "<none>", before[i]) << keys[i];
    }
    EXPECT_FALSE(CfgStackHas("emMt_Cfg_CallProtocol"));
    f.ExpectQuiet();
    f.StopLog();
    if (*c.error == '\0') {
      EXPECT_EQ(f.Errors(), "");
    } else {
      EXPECT_NE(f.Errors().find(c.error), std::string::npos) << f.Errors();
      EXPECT_EQ(f.Errors().find("MDL_"), f.Errors().rfind("MDL_")) << "one ERROR line only: " << f.Errors();
    }
  }
}

// This build is a business-security one: SIP, transport 3 and SM4 whatever
// the value; the four announcements in order.
TEST(CfgStackChanges, SecureModeSetsTheBuildsProfile) {
  for (bool value : {false, true}) {
    SCOPED_TRACE(value);
    StackFixture f;
    svctest::WriteKey("emMt_Cfg_CallProtocol", CfgStackProtocol(mt::em323));
    svctest::WriteKey("emMt_Cfg_SipConnection", U32(0));
    f.Ui().Send(ev::Ev_MT_BLL_SetEnableSecureCfg_Cmd, Bool(value));
    f.Bus().RunUntilIdle();
    EXPECT_EQ(StackFixture::LastTaken(), ev::Ev_MT_BLL_SetEnableSecureCfg_Cmd);
    mt::TMTEncryptType sm4;
    sm4.set_type(mt::emSM4);
    f.Cfgsrv().Expect(ev::Ev_MT_SetEnableSecureCfg_Cmd).With(Bool(value)).WithBodyCount(1);
    f.Cfgsrv().Expect(ev::Ev_MT_SetSipConnectionCfg_Cmd).With(U32(3)).WithBodyCount(1);
    f.Cfgsrv().Expect(ev::Ev_MT_SetEncryptTypeCfg_Cmd).With(sm4).WithBodyCount(1);
    f.Cfgsrv().Expect(ev::Ev_MT_SetCallProtocolCfg_Cmd).With(CfgStackProtocol(mt::emsip)).WithBodyCount(1);
    EXPECT_EQ(svctest::ReadKey<mt::TBOOL32>("emMt_Cfg_EnableSecure").value(), value);
    EXPECT_EQ(svctest::ReadKey<mt::TU32>("emMt_Cfg_SipConnection").value(), 3u);
    EXPECT_EQ(svctest::ReadKey<mt::TMTEncryptType>("emMt_Cfg_EncryptType").type(), mt::emSM4);
    // The same bytes as a TU32 whose field 1 is 4.
    std::string bytes;
    ASSERT_TRUE(mtservicetest::ServiceFixture::DsBytes("emMt_Cfg_EncryptType", &bytes));
    EXPECT_EQ(bytes, U32(4).SerializeAsString());
    EXPECT_EQ(svctest::ReadKey<mt::TMTCallerProtocol>("emMt_Cfg_CallProtocol").protocol(), mt::emsip);
    f.ExpectQuiet();
    f.StopLog();
    EXPECT_NE(f.Log().find(std::string("[CMtServiceCfgHandler::OnSetEnableSecureCfgCmd] bEnable: ") +
                           (value ? "1" : "0") + " "),
              std::string::npos);
    EXPECT_EQ(f.Errors(), "");
  }
}

// While the data store takes no writes nothing is announced and the stack is
// not restarted: each refused write is an ERROR line.
TEST(CfgStackChanges, AFailedWriteIsNeitherAnnouncedNorRestarted) {
  StackFixture f;
  mtDscSetReInit(1);  // every read and write fails meanwhile
  f.Ui().Send(ev::Ev_MT_BLL_SetEnableSecureCfg_Cmd, Bool(true));
  f.Bus().RunUntilIdle();
  EXPECT_EQ(StackFixture::LastTaken(), ev::Ev_MT_BLL_SetEnableSecureCfg_Cmd);
  f.SetStack(true);  // the form reads as non-standard: a switch to standard
  mtDscSetReInit(0);
  f.Bus().AdvanceBy(2000ms);
  f.ExpectQuiet();
  EXPECT_FALSE(StackFixture::HasPort());
  f.StopLog();
  for (const char* line : {
           "[CMtServiceCfgHandler::OnSetEnableSecureCfgCmd] mtDscSetData emMt_Cfg_EnableSecure error",
           "[CMtServiceCfgHandler::OnSetEnableSecureCfgCmd] mtDscSetData emMt_Cfg_SipConnection error",
           "[CMtServiceCfgHandler::OnSetEnableSecureCfgCmd] mtDscSetData emMt_Cfg_EncryptType error",
           "[CMtServiceCfgHandler::OnSetEnableSecureCfgCmd] mtDscSetData emMt_Cfg_CallProtocol error",
           "[CMtServiceCfgHandler::Set323Stack] mtDscSetData emMt_Rt_IsH323StackStand error",
       }) {
    EXPECT_NE(f.Errors().find(line), std::string::npos) << line << "\n" << f.Errors();
  }
  EXPECT_EQ(f.Log().find("[CMtServiceCfgHandler::Set323Stack]....B"), std::string::npos);
}

}  // namespace
