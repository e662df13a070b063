// The miscellaneous module on the running service: the desktop side's
// network notice (kept, RTC re-registered on a new local address, handed to
// the agent) and the three renames for the desktop side.

#include <gtest/gtest.h>

#include <string>

#include "conf/mtreg.h"
#include "modules/mtservicemischandler.h"
#include "mtservicehandlermgr.h"
#include "reg_test_env.h"

namespace misc_module_test {

using mtbustest::FakePeer;
using regtest::kLocalIp;
using regtest::RegEnv;

// 10.0.0.6 and 255.255.255.0, first octet in the lowest byte.
constexpr uint32_t kNewIp = 0x0600000A;
constexpr uint32_t kMask = 0x00FFFFFF;

// The network notice as the desktop side sends it, every field.
mt::TNetUsedInfo NetInfo(uint32_t ip, uint32_t mask = kMask, uint32_t dns = 0x0800000A) {
  mt::TNetUsedInfo net;
  net.set_used_type(mt::emNetAdapterWorkType_Wifi);
  net.set_ip(ip);
  net.set_mask(mask);
  net.set_gateway_ip(0x0100000A);
  net.set_dns(dns);
  net.set_dns_backup(0x0900000A);
  net.set_ipv6("");
  net.set_mask_ipv6(0);
  net.set_gateway_ipv6("");
  net.set_scopid(0);
  net.set_cur_ip_type(mt::emOnlyIpV4);
  return net;
}

mt::TNetUsedInfo Stored() { return mtservicetest::ReadRecord<mt::TNetUsedInfo>("emMt_Rt_NetUsedInfo"); }

// Used to compare whole messages: the text lists the fields that are set, and a failure then
// prints both sides in readable form.
std::string Text(const google::protobuf::Message& m) { return m.ShortDebugString(); }

// What the agent gets for the network-management report: three dotted texts.
std::string Dotted(uint32_t ip) {
  return std::to_string(ip & 0xFF) + "." + std::to_string((ip >> 8) & 0xFF) + "." + std::to_string((ip >> 16) & 0xFF) +
         "." + std::to_string(ip >> 24);
}
mt::TNMSNetInfo Reported(const mt::TNetUsedInfo& net) {
  // Mask, backup DNS server and the IPv6 fields are not part of the report. WithBodyCount(1) and
  // this message together describe all that the agent gets.
  mt::TNMSNetInfo info;
  info.set_ip(Dotted(net.ip()));
  info.set_dns(Dotted(net.dns()));
  info.set_gateway(Dotted(net.gateway_ip()));
  return info;
}

class MiscModule : public ::testing::Test {
 protected:
  MiscModule() {
    desk = env.Bus().Fake("desk");
    bwtest = env.Bus().Fake("misc");
    desk.Subscribe({ev::Ev_MT_UIChangeLocalIP_Ntf, ev::Ev_MT_BLL_Conf_UISynchronize_Ntf, ev::Ev_MT_BLL_SysHint_Ntf,
                    ev::Ev_MT_BLL_BandwidthTestResult_Ntf});
    // The agent's peer belongs to the environment; only the bandwidth command is subscribed here,
    // for the test of the renames.
    env.agent.Subscribe({ev::Ev_MT_Agent_Bandwidth_Cmd});
    env.ClearAll();
  }

  static CMtReg* Reg() { return CMtReg::GetInstance(nullptr); }

  // Checks the environment's peers as well as both fakes of this fixture. A test first expects
  // each message it wants, and whatever is left over then counts as a failure.
  void ExpectQuiet() {
    env.ExpectQuiet();
    desk.ExpectNothingElse();
    bwtest.ExpectNothingElse();
  }

  RegEnv env;  // RTC enabled, emMt_Rt_NetUsedInfo holds kLocalIp
  FakePeer desk;
  FakePeer bwtest;
};

// Both names of the network notice run the same handler.
const char* const kNetInfoNames[] = {ev::Ev_MT_BLL_NetInfo_Ntf, ev::Ev_MT_BLL_SetNetUsedInfoRt_Ntf};

TEST_F(MiscModule, NewAddressWhileRtcIsRegisteredRegistersAgainAndTellsTheComponents) {
  env.Registered();
  svctest::ServiceLogCapture errors(env.Fixture().Base() + "/misc_rereg.log", log4cplus::ERROR_LOG_LEVEL);
  for (const char* name : kNetInfoNames) {
    SCOPED_TRACE(name);
    // The first round moves from kLocalIp to kNewIp and the second back again. With a fixed
    // address the second name would see no change and would not register.
    const uint32_t ip = Stored().ip() == kNewIp ? kLocalIp : kNewIp;  // each round another address
    const mt::TNetUsedInfo net = NetInfo(ip);
    desk.Send(name, net);
    env.Bus().RunUntilIdle();
    EXPECT_EQ(Text(Stored()), Text(net));
    const auto req = env.pa.Expect(ev::Ev_Mtpa_RegistReq_Cmd);
    // Must stop the test here, since the next line reads the message that was found.
    ASSERT_TRUE(req.Found());
    // Bodies are counted from 0, so this is the second one of the request.
    const auto* sent = req.Msg().GetBody<mt::TMtRegistReq>(1);
    ASSERT_NE(sent, nullptr);
    EXPECT_EQ(sent->local_addr().ip(), ip);  // registered with the new address
    // A bare signal without a body: the new address is not in the notice itself.
    desk.Expect(ev::Ev_MT_UIChangeLocalIP_Ntf).WithBodyCount(0);
    env.agent.Expect(ev::Ev_MT_Agent_NetInfo_Cmd).WithBodyCount(1).With(Reported(net));
    // Answers the request, so that the next round starts from a registered state again.
    env.Result(true);  // the registration succeeds again
    env.ClearAll();
    ExpectQuiet();
  }
  errors.Stop();
  EXPECT_EQ(errors.Text(), "");
}

TEST_F(MiscModule, SameAddressIsStoredAndReportedOnly) {
  // The unregistered case has to come first, because registering changes the state for the rest of
  // the test.
  for (const bool registered : {false, true}) {
    if (registered) env.Registered();
    ASSERT_EQ(Reg()->IsRegisted(mt::emrtc), registered ? 1u : 0u);
    for (const char* name : kNetInfoNames) {
      SCOPED_TRACE(testing::Message() << name << (registered ? " registered" : " not registered"));
      // Taken anew in each round, before the notice is sent, as the reference for the check that
      // registration control keeps its old record.
      const mt::TNetUsedInfo kept = Reg()->GetNetUsedInfo();
      // The address stays; mask and DNS server change.
      const mt::TNetUsedInfo net =
          NetInfo(kLocalIp, registered ? 0x00FFFFFF : 0x0000FFFF, name == kNetInfoNames[0] ? 0x0700000A : 0x0300000A);
      // Guards the test itself: if the notice equalled the kept record, the comparison after it
      // could not tell an untouched record from an updated one.
      ASSERT_NE(Text(net), Text(kept));
      desk.Send(name, net);
      env.Bus().RunUntilIdle();
      EXPECT_EQ(Text(Stored()), Text(net));
      // The store and registration control differ from here on: a changed mask or DNS server
      // reaches the data store and the agent, but not this record.
      EXPECT_EQ(Text(Reg()->GetNetUsedInfo()), Text(kept));  // registration control's record untouched
      env.agent.Expect(ev::Ev_MT_Agent_NetInfo_Cmd).WithBodyCount(1).With(Reported(net));
      ExpectQuiet();  // no registration, no Ev_MT_UIChangeLocalIP_Ntf
    }
  }
}

TEST_F(MiscModule, NewAddressWhileNotRegisteredUpdatesRegistrationControlsRecord) {
  ASSERT_EQ(Reg()->IsRegisted(mt::emrtc), 0u);
  svctest::ServiceLogCapture errors(env.Fixture().Base() + "/misc_unreg.log", log4cplus::ERROR_LOG_LEVEL);
  for (const char* name : kNetInfoNames) {
    SCOPED_TRACE(name);
    const uint32_t ip = Stored().ip() == kNewIp ? kLocalIp : kNewIp;
    const mt::TNetUsedInfo net = NetInfo(ip);
    desk.Send(name, net);
    env.Bus().RunUntilIdle();
    EXPECT_EQ(Text(Stored()), Text(net));
    // Here the record follows the notice at once, unlike in the test with an unchanged address. No
    // request goes out, so this comparison is what shows that registration control learned the
    // address.
    EXPECT_EQ(Text(Reg()->GetNetUsedInfo()), Text(net));
    env.agent.Expect(ev::Ev_MT_Agent_NetInfo_Cmd).WithBodyCount(1).With(Reported(net));
    ExpectQuiet();  // nothing registered, nothing announced
  }
  errors.Stop();
  EXPECT_EQ(errors.Text(), "");
}

TEST_F(MiscModule, NothingStoredCountsAsAnEmptyOldAddress) {
  env.Registered();
  // Replaces the address of the fixture by a record without any field. It can still be read,
  // unlike the missing one in the next test.
  mtservicetest::WriteRecord("emMt_Rt_NetUsedInfo", mt::TNetUsedInfo());
  // 0 against the empty old record: no change.
  desk.Send(ev::Ev_MT_BLL_NetInfo_Ntf, NetInfo(0));
  env.Bus().RunUntilIdle();
  EXPECT_EQ(Stored().ip(), 0u);
  env.agent.Expect(ev::Ev_MT_Agent_NetInfo_Cmd).With(Reported(NetInfo(0)));
  // RTC is registered, so taking 0 for a change would have sent a request and a notice to the
  // desktop side.
  ExpectQuiet();
}

// The stored settings of a registering terminal, emMt_Rt_NetUsedInfo left out.
void WriteSettingsWithoutNetInfo() {
  // Only RTC is switched on. The other records are written through the Disabled helper, so that
  // the test can expect a single registration request and then quiet.
  svctest::WriteKey("emMt_Cfg_RtcSvr", regtest::RtcSvr(true));
  svctest::WriteKey("emMt_Cfg_TerminalName", regtest::Name("1234", "Desk"));
  svctest::WriteKey("emMt_Cfg_NAT", regtest::Disabled<mt::TMTNat>());
  svctest::WriteKey("emMt_Cfg_LoginPlatformSrv", mtpbtest::Bool(false));
  svctest::WriteKey("emMt_Cfg_CSU", regtest::Disabled<mt::TMtCSUAddr>());
  svctest::WriteKey("emMt_Cfg_SipSvr", regtest::Disabled<mt::TMtSipSvrAddr>());
  svctest::WriteKey("emMt_Cfg_H323Pxy", regtest::Disabled<mt::TMtH323PxyCfg>());
  svctest::WriteKey("emMt_Cfg_QtSetting", regtest::Disabled<mt::TMtQtAddr>());
  svctest::WriteKey("emMt_Cfg_SipConnection", mtpbtest::U32(mt::emSipUdpConnect));
  svctest::WriteKey("emMt_Rt_SupportConfProtocol", mtpbtest::U32(1));
}

// No network information was ever stored (the old record cannot be read):
// with RTC registered, a new address counts as a change.
TEST(MiscModuleNoNetInfo, NewAddressAgainstAnUnreadableOldRecordRegistersAgain) {
  // Uses its own environment instead of the fixture, whose setup stores a network record and would
  // spoil the case.
  RegEnv env(false);
  WriteSettingsWithoutNetInfo();
  FakePeer desk = env.Bus().Fake("desk");
  desk.Subscribe({ev::Ev_MT_UIChangeLocalIP_Ntf});
  env.Registered();
  ASSERT_EQ(CMtReg::GetInstance(nullptr)->IsRegisted(mt::emrtc), 1u);
  mt::TNetUsedInfo none;
  // Checked after the registration, to make sure that registering did not store a network record
  // itself. If it had, this would only repeat the ordinary change of address.
  ASSERT_FALSE(svctest::ReadKey("emMt_Rt_NetUsedInfo", &none));
  svctest::ServiceLogCapture errors(env.Fixture().Base() + "/misc_nonet.log", log4cplus::ERROR_LOG_LEVEL);

  const mt::TNetUsedInfo net = NetInfo(kNewIp);
  desk.Send(ev::Ev_MT_BLL_NetInfo_Ntf, net);
  env.Bus().RunUntilIdle();
  EXPECT_EQ(Text(Stored()), Text(net));
  const auto req = env.pa.Expect(ev::Ev_Mtpa_RegistReq_Cmd);
  ASSERT_TRUE(req.Found());
  const auto* sent = req.Msg().GetBody<mt::TMtRegistReq>(1);
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->local_addr().ip(), kNewIp);
  desk.Expect(ev::Ev_MT_UIChangeLocalIP_Ntf).WithBodyCount(0);
  env.agent.Expect(ev::Ev_MT_Agent_NetInfo_Cmd).WithBodyCount(1).With(Reported(net));
  env.ExpectQuiet();
  desk.ExpectNothingElse();
  errors.Stop();
  EXPECT_EQ(errors.Text(), "");
}

TEST_F(MiscModule, NoAddressIsRefusedWithItsLogLine) {
  env.Registered();
  const mt::TNetUsedInfo before = Stored();
  const mt::TNetUsedInfo kept = Reg()->GetNetUsedInfo();
  svctest::ServiceLogCapture log(env.Fixture().Base() + "/misc_refused.log");
  for (const char* name : kNetInfoNames) desk.Send(name, NetInfo(0xFFFFFFFF));
  env.Bus().RunUntilIdle();
  log.Stop();
  EXPECT_EQ(Text(Stored()), Text(before));
  EXPECT_EQ(Text(Reg()->GetNetUsedInfo()), Text(kept));
  ExpectQuiet();  // no registration, no agent report
  const std::string text = log.Text();
  const std::string line = "[CMtServiceMiscHandler::OnNetInfoNtf] tNewIpNet : 0xffffffff, return!";
  const size_t first = text.find(line);
  ASSERT_NE(first, std::string::npos) << text;
  // The search goes on behind the first hit, as it would otherwise find the same line again.
  EXPECT_NE(text.find(line, first + line.size()), std::string::npos);  // once per name
  // The old address is never logged, so the refusal returns before that step.
  EXPECT_EQ(text.find("tOldIpNet"), std::string::npos);
}

TEST_F(MiscModule, StoredNoticeIsLoggedNewThenOld) {
  svctest::ServiceLogCapture log(env.Fixture().Base() + "/misc_logged.log");
  desk.Send(ev::Ev_MT_BLL_NetInfo_Ntf, NetInfo(kNewIp));
  env.Bus().RunUntilIdle();
  log.Stop();
  const std::string text = log.Text();
  const size_t newAt = text.find("[CMtServiceMiscHandler::OnNetInfoNtf] tNewIpNet : ");
  const size_t oldAt = text.find("[CMtServiceMiscHandler::OnNetInfoNtf] tOldIpNet : ");
  ASSERT_NE(newAt, std::string::npos) << text;
  ASSERT_NE(oldAt, std::string::npos) << text;
  EXPECT_LT(newAt, oldAt);
  // The record is logged as text with the address in decimal: kNewIp is 100663306. Each search
  // starts at its own log line, so the new address cannot be taken from text before it.
  EXPECT_NE(text.find("ip: " + std::to_string(kNewIp), newAt), std::string::npos);
  EXPECT_NE(text.find("ip: " + std::to_string(kLocalIp), oldAt), std::string::npos);
  // The notice also produced messages that this test does not look at.
  env.ClearAll();
}

TEST_F(MiscModule, NoticeWithoutABodyChangesNothing) {
  env.Registered();
  const mt::TNetUsedInfo before = Stored();
  for (const char* name : kNetInfoNames) desk.Send(name);
  // The bandwidth result is normally passed on to the desktop side and the agent; without a body
  // neither may get anything.
  desk.Send(ev::Ev_MT_BandwidthTestResult_Ntf);
  env.Bus().RunUntilIdle();
  EXPECT_EQ(Text(Stored()), Text(before));
  ExpectQuiet();
}

// ---- the renames: bodies, path and sequence kept, session emptied

TEST_F(MiscModule, RenamesGoToTheDesktopSideWithTheirBodies) {
  mt::TSysHint hint;
  hint.set_hint_code(static_cast<mt::EmHintCode>(1));
  hint.set_extra_param("fake-extra");
  mt::TMTNetStatus status;
  status.set_is_timeout(false);
  status.mutable_up_bandwidth_info()->set_band_width(2048);
  status.mutable_down_bandwidth_info()->set_band_width(4096);

  // Each row names the sender, the name it sends and the name the desktop side must receive. The
  // message is kept in the row so that its bodies can be compared after the sending.
  struct RenameRow {
    FakePeer* from;
    const char* incoming;
    const char* outgoing;
    CMtMsg msg;
  };
  RenameRow rows[] = {
      {&desk, ev::Ev_MT_BLL_Conf_UISynchronize_Cmd, ev::Ev_MT_BLL_Conf_UISynchronize_Ntf,
       svctest::Msg(ev::Ev_MT_BLL_Conf_UISynchronize_Cmd, mtpbtest::U32(7), mtpbtest::Bool(true))},
      {&bwtest, ev::Ev_MT_SysHint_Ntf, ev::Ev_MT_BLL_SysHint_Ntf, svctest::Msg(ev::Ev_MT_SysHint_Ntf, hint)},
      {&bwtest, ev::Ev_MT_BandwidthTestResult_Ntf, ev::Ev_MT_BLL_BandwidthTestResult_Ntf,
       svctest::Msg(ev::Ev_MT_BandwidthTestResult_Ntf, status)},
  };
  for (RenameRow& row : rows) {
    SCOPED_TRACE(row.incoming);
    // A path is set on purpose, so that the expectation below can show that the renamed message
    // still carries it.
    row.msg.SetReqPath({"7*0"});
    row.from->Send(row.msg);
    env.Bus().RunUntilIdle();
    auto got = desk.Expect(row.outgoing).WithBodyCount(row.msg.GetBodyCount()).WithPath({"7*0"});
    // Compares body by body. The first row has two bodies of different types, so a lost or swapped
    // body would be noticed.
    for (uint32_t i = 0; i < row.msg.GetBodyCount(); ++i) got.WithBody(i, *row.msg.GetBody(i));
    // Wrapped in a string to compare the characters and not the pointers. This is the one row with
    // a second receiver: the agent gets the same status under its own command.
    if (std::string(row.incoming) == ev::Ev_MT_BandwidthTestResult_Ntf) {
      env.agent.Expect(ev::Ev_MT_Agent_Bandwidth_Cmd).WithBodyCount(1).With(status);
    }
    ExpectQuiet();
  }
}

TEST_F(MiscModule, ModuleTwelveIsTheMiscModule) {
  auto* module = CMtServiceModulesMgr::GetModule(emMtModuleMisc);
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module, CMtServiceMiscHandler::GetInstance());
  for (const char* name : {ev::Ev_MT_BLL_NetInfo_Ntf, ev::Ev_MT_BLL_SetNetUsedInfoRt_Ntf, ev::Ev_MT_SysHint_Ntf,
                           ev::Ev_MT_BandwidthTestResult_Ntf, ev::Ev_MT_BLL_Conf_UISynchronize_Cmd}) {
    EXPECT_TRUE(module->IsMsgRegistered(name)) << name;
  }
  // Together with the five names checked above, the count shows that the module registers nothing
  // else.
  EXPECT_EQ(module->GetMsgNames().size(), 5u);
}

// Init on a bus whose dispatcher is a fake: one subscription command, the
// names in the module's order.
TEST(MiscModuleInit, SubscribesItsNamesInOneCommandInOrder) {
  mtbustest::BusHarness bus(mtbustest::BusHarnessOptions{true, false});
  // The fake takes the dispatcher's own name on the bus, so the module's subscription arrives here
  // and can be inspected.
  FakePeer dispatch = bus.Fake(kMtDispatchApp);
  CMtServiceMiscHandler* misc = CMtServiceMiscHandler::GetInstance();
  misc->Init();
  bus.RunUntilIdle();
  // The ids are a repeated field, so their order is part of the comparison.
  mt::TSubsMsgID want;
  for (const char* name : {ev::Ev_MT_BLL_NetInfo_Ntf, ev::Ev_MT_BLL_SetNetUsedInfoRt_Ntf, ev::Ev_MT_SysHint_Ntf,
                           ev::Ev_MT_BandwidthTestResult_Ntf, ev::Ev_MT_BLL_Conf_UISynchronize_Cmd}) {
    want.add_msgid(name);
  }
  dispatch.Expect(ev::Ev_MT_Subscribe_Cmd).WithBodyCount(1).With(want);
  dispatch.ExpectNothingElse();
  // The test does not own the module it got from GetInstance, so it ends what Init started instead
  // of deleting it.
  misc->Exit();
}

}  // namespace misc_module_test
