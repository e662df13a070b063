// The configuration module's server-address and identity changes on the
// running service: what each stores and announces, and which registration
// it makes registration control (or the login module) redo.

#include <gtest/gtest.h>

#include <string>

#include "cfg_reg_fixture.h"
#include "mtdsc/mtdsc.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtserviceins.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace {

using cfgregtest::Bool;
using cfgregtest::CfgRegTest;
using cfgregtest::CfgRegCount;
using cfgregtest::CfgRegCsu;
using cfgregtest::CfgRegDs;
using cfgregtest::kCfgRegGkCall;
using cfgregtest::kCfgRegIpA;
using cfgregtest::kCfgRegIpB;
using cfgregtest::kCfgRegRtcCall;
using cfgregtest::kCfgRegSipCall;
using cfgregtest::CfgRegPosts;
using cfgregtest::ReadKey;
using cfgregtest::CfgRegSipSvr;
using cfgregtest::U32;
using cfgregtest::WriteKey;

using CfgRegChangeTest = CfgRegTest;

// A missing port (0) is filled from the stored record only while the server is enabled. With 1719
// stored, enabling with port 0 writes 1719, disabling with port 0 writes 0, and a given 1800
// replaces the stored port.
TEST_F(CfgRegChangeTest, CsuPortIsCompletedOnlyForAnEnabledServer) {
  struct Case {
    const char* name;
    bool enable;
    uint32_t port;
    // The port expected in the stored record, in the announcement and, when enabled, in the
    // registration request. It differs from the sent port only where the handler completed it.
    uint32_t written;
    CfgRegPosts pa;
  };
  const Case cases[] = {
      {"enabled without a port keeps the stored port", true, 0, 1719, {"reg1u"}},
      {"disabled without a port writes 0", false, 0, 0, {"unreg1"}},
      {"a given port is taken", true, 1800, 1800, {"reg1u"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Seeded again in each round, because the previous round's command overwrote the key. The
    // stored address differs from the sent one, so the check shows that the port alone comes from
    // the store and the address from the command.
    WriteKey("emMt_Cfg_CSU", CfgRegCsu(true, kCfgRegIpB, 1719));
    // The log keeps growing over the rounds, so the calls are counted before and after the command
    // and compared as a difference.
    const size_t gk = CfgRegCount(Log(), kCfgRegGkCall);
    Send(ev::Ev_MT_BLL_SetCSUCfg_Cmd, CfgRegCsu(c.enable, kCfgRegIpA, c.port));
    const mt::TMtCSUAddr want = CfgRegCsu(c.enable, kCfgRegIpA, c.written);
    cfgsrv_.Expect(ev::Ev_MT_SetCSUCfg_Cmd).With(want).WithBodyCount(1);
    EXPECT_EQ(CfgRegDs("emMt_Cfg_CSU"), want.SerializeAsString());
    // A disabled server goes through the same registration call. That it is switched off shows in
    // the post, which is unreg1 instead of reg1u.
    EXPECT_EQ(CfgRegCount(Log(), kCfgRegGkCall), gk + 1);
    EXPECT_EQ(TakePa(), c.pa);
    // Disabling ends in an unregistration, so there is no new registration request whose address
    // could be compared.
    if (c.enable) {
      EXPECT_EQ(LastReq(1).gk_addr().ip(), kCfgRegIpA);
      EXPECT_EQ(LastReq(1).gk_addr().port(), c.written);
    }
  }
  EXPECT_NE(Log().find("[CMtServiceCfgHandler::OnSetCSUCfgCmd]...\n"), std::string::npos);
  ExpectQuiet();
}

// The GK record is stored and announced in all cases. It is also copied over the call server
// record, followed by a registration, unless the H.323 proxy setting can be read and is enabled.
TEST_F(CfgRegChangeTest, GkIsTheCallServerUnlessTheProxyIsEnabled) {
  struct Case {
    const char* name;
    bool writeProxy;
    bool proxyOn;
    // True when the GK address is expected to replace emMt_Cfg_CSU and to cause one registration
    // call.
    bool takesCsu;
  };
  const Case cases[] = {
      {"proxy disabled", true, false, true},
      {"no proxy setting", false, false, true},
      {"proxy enabled", true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Disabled and on another address than the command, so an untouched call server record can't
    // be mistaken for a copied one.
    const mt::TMtCSUAddr before = CfgRegCsu(false, kCfgRegIpB, 1719);
    WriteKey("emMt_Cfg_CSU", before);
    mt::TMtH323PxyCfg pxy;
    pxy.set_is_enable(c.proxyOn);
    pxy.set_srv_ip(kCfgRegIpB);
    if (c.writeProxy) {
      WriteKey("emMt_Cfg_H323Pxy", pxy);
    } else {
      // A proxy setting that can't be read has to count as disabled, which is why this row expects
      // the same result as the "proxy disabled" row.
      Unreadable("emMt_Cfg_H323Pxy");
    }
    const size_t gk = CfgRegCount(Log(), kCfgRegGkCall);
    mt::TMtCSUAddr gkAddr = CfgRegCsu(true, kCfgRegIpA, 0);  // the port is not completed here
    gkAddr.set_password("Gk-Pw-7781");
    Send(ev::Ev_MT_BLL_SetGKCfg_Cmd, gkAddr);
    cfgsrv_.Expect(ev::Ev_MT_SetGKCfg_Cmd).With(gkAddr).WithBodyCount(1);
    EXPECT_EQ(CfgRegDs("emMt_Cfg_GK"), gkAddr.SerializeAsString());
    // The copy is whole: the enable flag, the port left at 0 and the password come along. With the
    // proxy enabled the earlier record must still be there byte for byte.
    EXPECT_EQ(CfgRegDs("emMt_Cfg_CSU"), (c.takesCsu ? gkAddr : before).SerializeAsString());
    EXPECT_EQ(CfgRegCount(Log(), kCfgRegGkCall), gk + (c.takesCsu ? 1 : 0));
    EXPECT_EQ(TakePa(), c.takesCsu ? CfgRegPosts{"reg1u"} : CfgRegPosts{});
    // Overwriting the call server record here is a side effect of the GK command. Clients hear of
    // it through the GK announcement and get no separate one for the call server.
    cfgsrv_.ExpectNone(ev::Ev_MT_SetCSUCfg_Cmd);
  }
  // The password was stored and announced above, but it must not turn up in the log or in the
  // files that were written.
  EXPECT_EQ(LogAndFiles().find("Gk-Pw-7781"), std::string::npos);
  ExpectQuiet();
}

// The RTC registration is real: switching it off without a port keeps the
// stored address and takes the registration down; on again registers.
TEST_F(CfgRegChangeTest, RtcWithoutAPortOnlySwitchesTheStoredServer) {
  // Serves as the seed and then as the running expectation: the loop flips its enable flag in step
  // with the commands, while address, port and password must stay as set here.
  mt::TMtRtcSvrAddr stored;
  stored.set_is_enable(true);
  stored.set_ip(kCfgRegIpA);
  stored.set_port(7000);
  stored.set_password("Rtc-Pw-3391");
  WriteKey("emMt_Cfg_RtcSvr", stored);

  struct Case {
    const char* name;
    bool enable;
    const char* post;
  };
  const Case cases[] = {
      {"off", false, "unreg5"},
      {"on", true, "reg5u"},  // asked for by the user
  };
  // The rows build on each other, since the key is not seeded again. "off" takes the registration
  // down and "on" must bring it back from the record that "off" left behind.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mt::TMtRtcSvrAddr in;
    in.set_is_enable(c.enable);
    in.set_ip(kCfgRegIpB);  // ignored without a port
    in.set_port(0);
    Send(ev::Ev_MT_BLL_SetRtcSvrCfg_Cmd, in);
    // The announcement repeats the command as it came, with the ignored address and port 0,
    // although the stored record keeps the old address and port 7000. The two are therefore
    // compared with different records.
    cfgsrv_.Expect(ev::Ev_MT_SetRtcSvrCfg_Cmd).With(in).WithBodyCount(1);
    stored.set_is_enable(c.enable);
    EXPECT_EQ(CfgRegDs("emMt_Cfg_RtcSvr"), stored.SerializeAsString());
    EXPECT_EQ(TakePa(), CfgRegPosts{c.post});
    if (c.enable) {
      // The registration goes to the stored address, not to the one sent in the command.
      EXPECT_EQ(LastReq(5).rtc_addr().ip(), kCfgRegIpA);
      EXPECT_EQ(LastReq(5).rtc_addr().port(), 7000u);
    }
  }

  // With a port the record is taken whole.
  mt::TMtRtcSvrAddr whole;
  // The password is set here again because nothing is merged from the stored record once a port is
  // given. What the command leaves out would be missing from the store.
  whole.set_is_enable(true);
  whole.set_ip(kCfgRegIpB);
  whole.set_port(7100);
  whole.set_password("Rtc-Pw-3391");
  Send(ev::Ev_MT_BLL_SetRtcSvrCfg_Cmd, whole);
  cfgsrv_.Expect(ev::Ev_MT_SetRtcSvrCfg_Cmd).With(whole);
  EXPECT_EQ(CfgRegDs("emMt_Cfg_RtcSvr"), whole.SerializeAsString());
  EXPECT_EQ(TakePa(), CfgRegPosts{"reg5u"});
  EXPECT_EQ(LastReq(5).rtc_addr().port(), 7100u);
  // One call per command: off, on, and the whole record. The log started without any, so the
  // absolute count can be checked.
  EXPECT_EQ(CfgRegCount(Log(), kCfgRegRtcCall), 3u);
  EXPECT_NE(Log().find("[CMtServiceCfgHandler::OnSetRtcSvrCfgCmd] is_enable: true "), std::string::npos);
  EXPECT_EQ(LogAndFiles().find("Rtc-Pw-3391"), std::string::npos);
  ExpectQuiet();
}

// With no port in the command, the handler takes the stored port that belongs to the transport in
// use and leaves the other two at 0. Transport 2 picks the TLS port, 3 the GTLS port, and 0, 1 or
// no stored transport the plain one.
TEST_F(CfgRegChangeTest, SipServerPortOfTheTransportInUseIsCompleted) {
  struct Case {
    const char* name;
    bool writeTransport;
    uint32_t transport;
    // The record expected after completion. A 0 in it is checked too: ports of transports not in
    // use must not be copied from the store.
    mt::TMtSipSvrAddr written;
    uint32_t regPort;  // the port the registration goes to
  };
  // The three ports differ, so the port in the written record tells which one the handler picked.
  // With transport 2, for example, the result must hold 5061 and not 5060 or 5062.
  const mt::TMtSipSvrAddr storedSvr = CfgRegSipSvr(true, kCfgRegIpB, 5060, 5061, 5062);
  // The command gives no port at all.
  const Case cases[] = {
      {"plain", true, 0, CfgRegSipSvr(true, kCfgRegIpA, 5060, 0, 0), 5060},
      {"no transport stored: plain", false, 0, CfgRegSipSvr(true, kCfgRegIpA, 5060, 0, 0), 5060},
      {"transport 1: plain", true, 1, CfgRegSipSvr(true, kCfgRegIpA, 5060, 0, 0), 5060},
      {"TLS", true, 2, CfgRegSipSvr(true, kCfgRegIpA, 0, 5061, 0), 5061},
      {"GTLS", true, 3, CfgRegSipSvr(true, kCfgRegIpA, 0, 0, 5062), 5062},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The previous round replaced this record with one that has a single port, so the next
    // transport would find nothing to complete from without a new seed.
    WriteKey("emMt_Cfg_SipSvr", storedSvr);
    if (c.writeTransport) {
      WriteKey("emMt_Cfg_SipConnection", U32(c.transport));
    } else {
      Unreadable("emMt_Cfg_SipConnection");
    }
    const size_t sip = CfgRegCount(Log(), kCfgRegSipCall);
    mt::TMtSipSvrAddr in = CfgRegSipSvr(true, kCfgRegIpA, 0, 0, 0);
    in.set_password("Sip-Pw-6619");
    mt::TMtSipSvrAddr want = c.written;
    // Completing the port must leave the rest of the command intact. The password is carried in
    // the expected record to show that it gets through to the store and the announcement.
    want.set_password("Sip-Pw-6619");
    Send(ev::Ev_MT_BLL_SetSipSvrCfg_Cmd, in);
    cfgsrv_.Expect(ev::Ev_MT_SetSipSvrCfg_Cmd).With(want).WithBodyCount(1);
    EXPECT_EQ(CfgRegDs("emMt_Cfg_SipSvr"), want.SerializeAsString());
    EXPECT_EQ(CfgRegCount(Log(), kCfgRegSipCall), sip + 1);
    EXPECT_EQ(TakePa(), CfgRegPosts{"reg2u"});
    EXPECT_EQ(LastReq(2).sip_reg_addr().ip(), kCfgRegIpA);
    EXPECT_EQ(LastReq(2).sip_reg_addr().port(), c.regPort);
  }
  // Given ports are kept.
  WriteKey("emMt_Cfg_SipConnection", U32(2));
  // TLS is in use and its port is given, so it is used as sent: the registration goes to 7001, and
  // the plain port stays 0 because its transport is not in use.
  Send(ev::Ev_MT_BLL_SetSipSvrCfg_Cmd, CfgRegSipSvr(true, kCfgRegIpA, 0, 7001, 7002));
  cfgsrv_.Expect(ev::Ev_MT_SetSipSvrCfg_Cmd).With(CfgRegSipSvr(true, kCfgRegIpA, 0, 7001, 7002));
  EXPECT_EQ(TakePa(), CfgRegPosts{"reg2u"});
  EXPECT_EQ(LastReq(2).sip_reg_addr().port(), 7001u);
  EXPECT_EQ(LogAndFiles().find("Sip-Pw-6619"), std::string::npos);
  ExpectQuiet();
}

// The manual record is written to two keys, its own and the one of the server in use, and then one
// registration is made from it. Unlike the ordinary SIP command, it gets no port completion.
TEST_F(CfgRegChangeTest, ManualSipServerReplacesTheServerInUseAsGiven) {
  // Holds a usable plain port for transport 0. If the manual command did complete ports, 5060
  // would show up in the records compared below.
  WriteKey("emMt_Cfg_SipSvr", CfgRegSipSvr(true, kCfgRegIpB, 5060, 5061, 5062));
  WriteKey("emMt_Cfg_SipConnection", U32(0));
  const mt::TMtSipSvrAddr manual = CfgRegSipSvr(true, kCfgRegIpA, 0, 0, 0);
  Send(ev::Ev_MT_BLL_SetSipSvrManuCfg_Cmd, manual);
  cfgsrv_.Expect(ev::Ev_MT_SetSipSvrManuCfg_Cmd).With(manual).WithBodyCount(1);
  // The record in use changes as well, but the manual announcement alone tells clients about it.
  cfgsrv_.ExpectNone(ev::Ev_MT_SetSipSvrCfg_Cmd);
  EXPECT_EQ(CfgRegDs("emMt_Cfg_SipSvrManu"), manual.SerializeAsString());
  EXPECT_EQ(CfgRegDs("emMt_Cfg_SipSvr"), manual.SerializeAsString());  // port 0 not completed
  EXPECT_EQ(CfgRegCount(Log(), kCfgRegSipCall), 1u);
  EXPECT_EQ(TakePa(), CfgRegPosts{"reg2u"});
  EXPECT_EQ(LastReq(2).sip_reg_addr().ip(), kCfgRegIpA);
  EXPECT_NE(Log().find("[CMtServiceCfgHandler::OnSetSipSvrManuCfgCmd]...\n"), std::string::npos);
  ExpectQuiet();
}

// Switching NAT on is refused when the terminal is OVRA and platform login is set. Both conditions
// and the wish to enable must come together; the second half changes one of them at a time.
TEST_F(CfgRegChangeTest, NatRefusedOnAnOvraTerminalWithPlatformLogin) {
  mt::TMTNat before;
  before.set_enable(false);
  before.set_ip(kCfgRegIpB);
  WriteKey("emMt_Cfg_NAT", before);
  WriteKey("emMt_Rt_IsOVRATerl", Bool(true));
  WriteKey("emMt_Cfg_LoginPlatformSrv", Bool(true));
  mt::TMTNat on;
  on.set_enable(true);
  on.set_ip(kCfgRegIpA);
  Send(ev::Ev_MT_BLL_SetNATCfg_Cmd, on);
  // A refused command brings no announcement to look for, so the service is run explicitly before
  // the store is read.
  Run();
  EXPECT_EQ(CfgRegDs("emMt_Cfg_NAT"), before.SerializeAsString());
  ExpectErrorLine("[CMtServiceCfgHandler::OnSetNATCfgCmd] OVRA cannot open NAT when open platform");
  ExpectQuiet();

  // Switching NAT off is allowed there; so is on without platform login, or
  // on a terminal of another kind.
  struct Case {
    const char* name;
    bool ovra;
    bool platform;
    bool enable;
    CfgRegPosts pa;
  };
  // (Nothing is registered and RTC is off: a re-registration ends with the
  // RTC unregistration.)
  const Case allowed[] = {
      {"OVRA, platform, off", true, true, false, {"nat"}},
      {"OVRA, no platform, on", true, false, true, {"nat", "unreg5"}},
      {"other kind, platform, on", false, true, true, {"nat"}},
  };
  // The rows depend on their order, because each one's stored NAT is the old value of the next.
  // Off to off posts just nat. Off to on adds the re-registration. The third row is on to on with
  // the same address, so it posts nat alone although NAT is being enabled.
  for (const Case& c : allowed) {
    SCOPED_TRACE(c.name);
    WriteKey("emMt_Rt_IsOVRATerl", Bool(c.ovra));
    WriteKey("emMt_Cfg_LoginPlatformSrv", Bool(c.platform));
    mt::TMTNat nat;
    nat.set_enable(c.enable);
    nat.set_ip(kCfgRegIpA);
    Send(ev::Ev_MT_BLL_SetNATCfg_Cmd, nat);
    cfgsrv_.Expect(ev::Ev_MT_SetNATCfg_Cmd).With(nat);
    EXPECT_EQ(TakePa(), c.pa);
    EXPECT_EQ(CfgRegDs("emMt_Cfg_NAT"), nat.SerializeAsString());
  }
  ExpectQuiet();
}

// What counts is the address NAT actually puts in use: the IPv4 address while enabled, nothing
// while disabled. Re-registration follows a change of that value, so a new address while NAT stays
// off, or a new IPv6 address alone, does not cause it.
TEST_F(CfgRegChangeTest, NatReRegistersOnlyWhenTheNatAddressInUseChanges) {
  struct Case {
    const char* name;
    bool writeOld;
    bool oldEnable;
    uint32_t oldIp;
    bool newEnable;
    uint32_t newIp;
    const char* newIpv6;
    // Whether registrations must be redone. The nat post and the announcement are expected either
    // way.
    bool reReg;
  };
  const Case cases[] = {
      {"off to off, another address", true, false, kCfgRegIpA, false, kCfgRegIpB, "", false},
      {"off to on", true, false, kCfgRegIpA, true, kCfgRegIpA, "", true},
      {"unreadable old counts as off: on", false, false, 0, true, kCfgRegIpA, "", true},
      {"unreadable old counts as off: off", false, false, 0, false, kCfgRegIpA, "", false},
      {"on to off", true, true, kCfgRegIpA, false, kCfgRegIpA, "", true},
      {"on to on, another address", true, true, kCfgRegIpA, true, kCfgRegIpB, "", true},
      {"on to on, same address", true, true, kCfgRegIpA, true, kCfgRegIpA, "", false},
      {"on to on, only IPv6 changed", true, true, kCfgRegIpA, true, kCfgRegIpA, "fd00::5", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.writeOld) {
      mt::TMTNat old;
      old.set_enable(c.oldEnable);
      old.set_ip(c.oldIp);
      WriteKey("emMt_Cfg_NAT", old);
    } else {
      // Stands for a first start without a NAT record. The old value then has to be taken, and
      // logged, as disabled with address 0, as these rows set it.
      Unreadable("emMt_Cfg_NAT");
    }
    // Taken after the seed and before the command, so the searches below see the lines of this
    // round and not similar ones from earlier rows.
    const std::string before = Log();
    mt::TMTNat nat;
    nat.set_enable(c.newEnable);
    nat.set_ip(c.newIp);
    nat.set_ipv6(c.newIpv6);
    Send(ev::Ev_MT_BLL_SetNATCfg_Cmd, nat);
    cfgsrv_.Expect(ev::Ev_MT_SetNATCfg_Cmd).With(nat).WithBodyCount(1);
    // Nothing is registered: the re-registration ends at the RTC check
    // (its setting is off: unregister).
    EXPECT_EQ(TakePa(), (c.reReg ? CfgRegPosts{"nat", "unreg5"} : CfgRegPosts{"nat"}));
    EXPECT_EQ(CfgRegDs("emMt_Cfg_NAT"), nat.SerializeAsString());
    const std::string added = Log().substr(before.size());
    EXPECT_EQ(CfgRegCount(added, "[CMtServiceCfgHandler::OnSetNATCfgCmd] OnUnRegAndReg"), c.reReg ? 1u : 0u);
    EXPECT_EQ(CfgRegCount(added, kCfgRegRtcCall), c.reReg ? 1u : 0u);
    // The handler prints the switches as 0 or 1 and the addresses as signed integers. The cast has
    // to match that, or an address with its top bit set would be expected as a large positive
    // number and the line not found.
    const std::string line = "[CMtServiceCfgHandler::OnSetNATCfgCmd] oldEnable=" + std::to_string(c.oldEnable ? 1 : 0) +
                             ", oldNatip=" + std::to_string(static_cast<int>(c.oldIp)) +
                             ", newEnable=" + std::to_string(c.newEnable ? 1 : 0) +
                             ", newNatip=" + std::to_string(static_cast<int>(c.newIp));
    EXPECT_NE(added.find(line), std::string::npos) << line;
    ExpectQuiet();
  }
}

// The name is stored and announced in all rows; what differs is the number written and who
// registers again. SIP does so when the number changes, or when there is none and the alias
// differs. H.323 does so even for the same number. Platform login keeps the old number and rules
// out SIP.
TEST_F(CfgRegChangeTest, TerminalNameRules) {
  struct Case {
    const char* name;
    bool platform;
    const char* oldE164;
    const char* oldAlias;
    const char* newE164;
    const char* newAlias;
    mt::EmConfProtocol protocol;
    // The two run-time registration flags. With both false the handler stops after storing the
    // name, whatever the protocol.
    bool gkRegistered;
    bool sipRegistered;
    // The number expected in the store and the announcement. Under platform login it is the old
    // one: 1234 stays although 5678 was sent.
    const char* writtenE164;
    size_t sipCalls;
    size_t gkCalls;
  };
  const Case cases[] = {
      {"SIP, new number", false, "1234", "Desk", "5678", "Desk", mt::emsip, false, true, "5678", 1, 0},
      {"SIP, same number", false, "1234", "Desk", "1234", "Room", mt::emsip, false, true, "1234", 0, 0},
      {"SIP, no number, same alias, none before", false, "", "Desk", "", "Desk", mt::emsip, false, true, "", 0, 0},
      {"SIP, no number, other alias", false, "", "Desk", "", "Room", mt::emsip, false, true, "", 1, 0},
      {"SIP, number dropped", false, "1234", "Desk", "", "Desk", mt::emsip, false, true, "", 1, 0},
      {"platform keeps its number, SIP never", true, "1234", "Desk", "5678", "Room", mt::emsip, true, true, "1234", 0,
       0},
      {"platform, H.323: GK all the same", true, "1234", "Desk", "5678", "Room", mt::em323, true, false, "1234", 0,
       1},
      {"H.323, same number", false, "1234", "Desk", "1234", "Room", mt::em323, true, false, "1234", 0, 1},
      {"not registered: stored only", false, "1234", "Desk", "5678", "Room", mt::emsip, false, false, "5678", 0, 0},
      {"another protocol", false, "1234", "Desk", "5678", "Room", mt::emrtc, true, true, "5678", 0, 0},
  };
  // Both servers are enabled with a usable port, so a missing registration in the loop is due to
  // the name rules and not to the server settings.
  WriteKey("emMt_Cfg_SipSvr", CfgRegSipSvr(true, kCfgRegIpA, 5060, 0, 0));
  WriteKey("emMt_Cfg_CSU", CfgRegCsu(true, kCfgRegIpA, 1719));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mt::TMtTerminalName old;
    old.set_e164(c.oldE164);
    old.set_alias(c.oldAlias);
    WriteKey("emMt_Cfg_TerminalName", old);
    WriteKey("emMt_Cfg_LoginPlatformSrv", Bool(c.platform));
    WriteKey("emMt_Rt_IsGkRigisted", Bool(c.gkRegistered));
    WriteKey("emMt_Rt_IsSipRigisted", Bool(c.sipRegistered));
    mt::TMTCallerProtocol protocol;
    protocol.set_protocol(c.protocol);
    WriteKey("emMt_Cfg_CallProtocol", protocol);
    const std::string before = Log();

    mt::TMtTerminalName in;
    in.set_e164(c.newE164);
    in.set_alias(c.newAlias);
    Send(ev::Ev_MT_BLL_SetTerminalNameCfg_Cmd, in);
    // The alias is always the new one; the number alone may be held back. With platform login,
    // Desk/1234 and a command of Room/5678 give Room/1234.
    mt::TMtTerminalName want = in;
    want.set_e164(c.writtenE164);
    cfgsrv_.Expect(ev::Ev_MT_SetTerminalNameCfg_Cmd).With(want).WithBodyCount(1);
    EXPECT_EQ(CfgRegDs("emMt_Cfg_TerminalName"), want.SerializeAsString());
    const std::string added = Log().substr(before.size());
    EXPECT_EQ(CfgRegCount(added, kCfgRegSipCall), c.sipCalls);
    EXPECT_EQ(CfgRegCount(added, kCfgRegGkCall), c.gkCalls);
    CfgRegPosts pa;
    if (c.sipCalls != 0) pa.push_back("reg2u");
    if (c.gkCalls != 0) pa.push_back("reg1u");
    EXPECT_EQ(TakePa(), pa);
    // A registration without a number is possible, as in the row where the number is dropped, and
    // then there is no number to look for among the request's aliases.
    if (c.sipCalls != 0 && *c.writtenE164 != '\0') {
      // Must stop the test, since the next line reads element 0 and an empty list has none.
      ASSERT_GT(LastReq(2).alias().alias_size(), 0);
      EXPECT_EQ(LastReq(2).alias().alias(0).alias(), c.writtenE164);
    }
    // The line logs the number that was asked for, not the one written. On a platform terminal it
    // says 5678 while 1234 stays stored.
    EXPECT_NE(added.find(std::string("[CMtServiceCfgHandler::OnSetTerminalNameCfgCmd]new terminal alias=") + c.newAlias +
                         ", e164=" + c.newE164),
              std::string::npos);
    // The line with the old name belongs to the platform branch, so its presence must match that
    // setting exactly.
    EXPECT_EQ(added.find("[CMtServiceCfgHandler::OnSetTerminalNameCfgCmd]old terminal alias=") != std::string::npos,
              c.platform);
    EXPECT_EQ(added.find("[CMtServiceCfgHandler::OnSetTerminalNameCfgCmd]not rigisted, return") != std::string::npos,
              !c.gkRegistered && !c.sipRegistered);
  }

  // A disabled server is not re-registered.
  WriteKey("emMt_Cfg_SipSvr", CfgRegSipSvr(false, kCfgRegIpA, 5060, 0, 0));
  // The run-time flags are not written again: the last row left both as registered. The handler
  // therefore gets past its registered check, and the disabled servers are what holds back the
  // registration.
  WriteKey("emMt_Cfg_CSU", CfgRegCsu(false, kCfgRegIpA, 1719));
  WriteKey("emMt_Cfg_LoginPlatformSrv", Bool(false));
  for (const mt::EmConfProtocol p : {mt::emsip, mt::em323}) {
    mt::TMTCallerProtocol protocol;
    protocol.set_protocol(p);
    WriteKey("emMt_Cfg_CallProtocol", protocol);
    const std::string before = Log();
    mt::TMtTerminalName in;
    // Differs from the number stored before, in both passes. With an unchanged number SIP would
    // skip the registration anyway and the pass would prove nothing about the disabled server.
    in.set_e164(std::to_string(p) + "999");
    Send(ev::Ev_MT_BLL_SetTerminalNameCfg_Cmd, in);
    cfgsrv_.Expect(ev::Ev_MT_SetTerminalNameCfg_Cmd).With(in);
    const std::string added = Log().substr(before.size());
    EXPECT_EQ(CfgRegCount(added, kCfgRegSipCall) + CfgRegCount(added, kCfgRegGkCall), 0u) << p;
  }
  ExpectQuiet();
}

// Both the automatic and the manual NMS address are stored under their own key, and each then
// makes the login module send the agent a login for that address.
TEST_F(CfgRegChangeTest, NmsAddressLogsTheAgentIn) {
  struct Case {
    const char* cmd;
    const char* announce;
    const char* key;
    const char* line;
  };
  const Case cases[] = {
      {ev::Ev_MT_BLL_SetNMSCfg_Cmd, ev::Ev_MT_SetNMSCfg_Cmd, "emMt_Cfg_NMS", "[CMtServiceCfgHandler::OnSetNMSCfgCmd]...\n"},
      {ev::Ev_MT_BLL_SetNmsManuCfg_Cmd, ev::Ev_MT_SetNmsManuCfg_Cmd, "emMt_Cfg_NmsManu",
       "[CMtServiceCfgHandler::OnSetNmsManuCfgCmd]...\n"},
  };
  // Raised before use, so the two rows send 8001 and 8002 and the second can't be satisfied by the
  // first one's record.
  uint32_t port = 8000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd);
    mt::TMtNMSAddr nms;
    nms.set_ip(kCfgRegIpA);
    nms.set_port(++port);
    Send(c.cmd, nms);
    cfgsrv_.Expect(c.announce).With(nms).WithBodyCount(1);
    EXPECT_EQ(CfgRegDs(c.key), nms.SerializeAsString());
    auto login = agent_.Expect(ev::Ev_MT_AgentLogIn_Cmd);
    // Ends the test if no login came, because the message is read right after.
    ASSERT_TRUE(login.Found());
    const auto* cfg = login.Msg().GetBody<mt::TNMSLogInCfg>(0);
    ASSERT_NE(cfg, nullptr);
    EXPECT_EQ(cfg->server_addr().ip(), kCfgRegIpA);
    EXPECT_FALSE(cfg->server_addr().has_port());  // the login record names no port
    EXPECT_NE(Log().find(c.line), std::string::npos);
  }
  ExpectQuiet();
}

// Address, domain and port are taken from the platform's run-time record, even when the command is
// marked custom and brings its own. Everything else comes from the command. The enable flag then
// decides between login and logout.
TEST_F(CfgRegChangeTest, VrsTakesThePlatformAddressAndLogsInOrOut) {
  mt::TMtVRSSvrCfg platform;
  platform.set_ip(kCfgRegIpB);
  platform.set_domain("vrs.example");
  platform.set_port(9090);
  // Must not reach the stored record: the user name belongs to the part that the command supplies.
  platform.set_username("ignored");
  WriteKey("emMt_Rt_VRS", platform);

  struct Case {
    const char* name;
    bool writePlatform;
    bool enable;
  };
  const Case cases[] = {
      {"login", true, true},
      {"logout", true, false},
      {"no run-time record: address 0", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Nothing in the loop writes the platform record again, so the row without it has to stay
    // last.
    if (!c.writePlatform) Unreadable("emMt_Rt_VRS");
    mt::TMtVRSSvrCfg in;
    in.set_is_enable(c.enable);
    in.set_is_custom(true);
    in.set_ip(kCfgRegIpA);
    in.set_domain("own.example");
    in.set_port(1);
    in.set_custom_addr("rec.example");
    in.set_username("alice");
    in.set_password("Vrs-Pw-4417");
    in.set_ipv6("fd00::9");
    Send(ev::Ev_MT_BLL_SetVRSCfg_Cmd, in);
    mt::TMtVRSSvrCfg want = in;
    // Without a platform record the three fields become 0 and empty. The values from the command
    // are not used as a fallback.
    want.set_ip(c.writePlatform ? kCfgRegIpB : 0);
    want.set_domain(c.writePlatform ? "vrs.example" : "");
    want.set_port(c.writePlatform ? 9090 : 0);
    cfgsrv_.Expect(ev::Ev_MT_SetVRSCfg_Cmd).With(want).WithBodyCount(1);
    EXPECT_EQ(CfgRegDs("emMt_Cfg_VRS"), want.SerializeAsString());
    if (c.enable) {
      // The login carries the user's name and password and no address; the logout below has no
      // body at all.
      mt::TVrsLoginInfo login;
      login.set_username("alice");
      login.set_password("Vrs-Pw-4417");
      vod_.Expect(ev::Ev_MT_BLL_VrsLogin_Cmd).With(login).WithBodyCount(1);
      EXPECT_NE(Log().find("[CMtServiceCfgHandler::OnSetVRSCfgCmd]send Ev_MT_BLL_VrsLogin_Cmd ...\n"), std::string::npos);
    } else {
      vod_.Expect(ev::Ev_MT_BLL_VrsLogout_Cmd).WithBodyCount(0);
      EXPECT_NE(Log().find("[CMtServiceCfgHandler::OnSetVRSCfgCmd]send Ev_MT_BLL_VrsLogout_Cmd ...\n"),
                std::string::npos);
    }
  }
  const std::string all = LogAndFiles();
  EXPECT_EQ(all.find("Vrs-Pw-4417"), std::string::npos);
  ExpectQuiet();
}

// A message without its first body is taken without effect; another record
// type is refused with an ERROR line; neither writes or posts anything.
TEST_F(CfgRegChangeTest, MissingOrForeignBodiesChangeNothing) {
  struct Case {
    const char* cmd;
    const char* key;
    // The handler's name as it appears in the ERROR line, which is put together from it and the
    // command at the end of each round.
    const char* handler;
  };
  const Case cases[] = {
      {ev::Ev_MT_BLL_SetCSUCfg_Cmd, "emMt_Cfg_CSU", "OnSetCSUCfgCmd"},
      {ev::Ev_MT_BLL_SetGKCfg_Cmd, "emMt_Cfg_GK", "OnSetGKCfgCmd"},
      {ev::Ev_MT_BLL_SetRtcSvrCfg_Cmd, "emMt_Cfg_RtcSvr", "OnSetRtcSvrCfgCmd"},
      {ev::Ev_MT_BLL_SetSipSvrCfg_Cmd, "emMt_Cfg_SipSvr", "OnSetSipSvrCfgCmd"},
      {ev::Ev_MT_BLL_SetSipSvrManuCfg_Cmd, "emMt_Cfg_SipSvrManu", "OnSetSipSvrManuCfgCmd"},
      {ev::Ev_MT_BLL_SetSipConnectionCfg_Cmd, "emMt_Cfg_SipConnection", "OnSetSipConnectionCfgCmd"},
      {ev::Ev_MT_BLL_SetNATCfg_Cmd, "emMt_Cfg_NAT", "OnSetNATCfgCmd"},
      {ev::Ev_MT_BLL_SetTerminalNameCfg_Cmd, "emMt_Cfg_TerminalName", "OnSetTerminalNameCfgCmd"},
      {ev::Ev_MT_BLL_SetNMSCfg_Cmd, "emMt_Cfg_NMS", "OnSetNMSCfgCmd"},
      {ev::Ev_MT_BLL_SetNmsManuCfg_Cmd, "emMt_Cfg_NmsManu", "OnSetNmsManuCfgCmd"},
      {ev::Ev_MT_BLL_SetVRSCfg_Cmd, "emMt_Cfg_VRS", "OnSetVRSCfgCmd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cmd);
    // Compared as raw bytes after both messages. No key is seeded, since it is enough that the
    // value doesn't change, whatever it is.
    const std::string ds = CfgRegDs(c.key);
    const std::string before = Log();
    // Sent without a body, unlike the Send calls with a record. The service must still take the
    // message, which the history shows, and do nothing with it.
    ui_.Send(c.cmd);
    Run();
    EXPECT_EQ(CMtServiceIns::Running()->GetHistory().back(), c.cmd);  // taken
    EXPECT_EQ(CfgRegDs(c.key), ds);
    // A record of another type (the SIP transport takes a number: a text).
    if (std::string(c.key) == "emMt_Cfg_SipConnection") {
      Send(c.cmd, mtpbtest::Str("2"));
    } else {
      // A plain number is a foreign type for these commands. The SIP transport is the exception,
      // as its own record is a number, so it gets a text instead.
      Send(c.cmd, U32(2));
    }
    Run();
    EXPECT_EQ(CfgRegDs(c.key), ds);
    const std::string added = Log().substr(before.size());
    EXPECT_EQ(CfgRegCount(added, kCfgRegGkCall) + CfgRegCount(added, kCfgRegSipCall) + CfgRegCount(added, kCfgRegRtcCall), 0u);
    // An NMS command would act through the login module and not through registration control, so
    // the counts above would miss it.
    EXPECT_EQ(added.find("[CMtServiceLoginHandler::OnLoginNMSCmd]"), std::string::npos);
    // The text breaks off inside the type name, so one pattern fits both the number and the text
    // record.
    ExpectErrorLine(std::string("[CMtServiceCfgHandler::") + c.handler + "] " + c.cmd + " carries mt.T");
    ExpectQuiet();
  }
}

// A record the data store does not take is neither announced nor acted on.
TEST_F(CfgRegChangeTest, AFailedWriteIsNeitherAnnouncedNorRegistered) {
  mtDscSetReInit(1);  // every write (and read) fails meanwhile
  // The commands are complete, with port and address, so that the failing write is the only thing
  // that can stop them.
  Send(ev::Ev_MT_BLL_SetCSUCfg_Cmd, CfgRegCsu(true, kCfgRegIpA, 1719));
  Send(ev::Ev_MT_BLL_SetSipSvrCfg_Cmd, CfgRegSipSvr(true, kCfgRegIpA, 5060, 0, 0));
  mt::TMtNMSAddr nms;
  nms.set_ip(kCfgRegIpA);
  Send(ev::Ev_MT_BLL_SetNMSCfg_Cmd, nms);
  // The three commands must be handled while the store still fails. If it were switched back
  // first, those still waiting would be written normally.
  Run();
  mtDscSetReInit(0);
  ExpectErrorLine("[CMtServiceCfgHandler::OnSetCSUCfgCmd] mtDscSetData emMt_Cfg_CSU error");
  ExpectErrorLine("[CMtServiceCfgHandler::OnSetSipSvrCfgCmd] mtDscSetData emMt_Cfg_SipSvr error");
  ExpectErrorLine("[CMtServiceCfgHandler::OnSetNMSCfgCmd] mtDscSetData emMt_Cfg_NMS error");
  // Registration control is not called even though both servers were sent as enabled: the handler
  // leaves before that step when the write fails.
  EXPECT_EQ(CfgRegCount(Log(), kCfgRegGkCall) + CfgRegCount(Log(), kCfgRegSipCall), 0u);
  ExpectQuiet();
}

}  // namespace
