// The local side of an outgoing call's parameters: the calling aliases (the
// terminal's name and the number of the call's protocol), the calling
// address (NAT or the address in use) and the encryption wish; and a call
// without any capability to offer.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "call_out_fixture.h"
#include "mtservicetest/service_fixture.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structnet.pb.h"

namespace {

using mtpbtest::Bool;
using callouttest::ByAddress;
using callouttest::CallOutFixture;
using callouttest::Idle;
using callouttest::PeerIp;
using svctest::FromText;
using svctest::WriteKey;

// The parameters the protocol side was sent for a call.
mt::TMtCallParam SentCall(CallOutFixture& f, const std::string& call) {
  f.Ui().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, FromText<mt::TMtCallParam>(call));
  auto sent = f.Pa().Expect(ev::Ev_Mtpa_MakeCall_Cmd);
  if (!sent.Found() || sent.Msg().GetBody<mt::TMtCallParam>(0) == nullptr) {
    ADD_FAILURE() << "no make-call";
    return mt::TMtCallParam();
  }
  return *sent.Msg().GetBody<mt::TMtCallParam>(0);
}

std::string AliasText(const mt::TRpMtAlias& aliases) {
  std::string text;
  for (const auto& a : aliases.alias()) text += (a.type() == mt::emAlias ? "alias:" : "e164:") + a.alias() + " ";
  return text;
}

TEST(CallOut, CallingAliasesAreTheNameAndTheNumberOfTheCallsProtocol) {
  struct AliasCase {
    const char* name;
    const char* protocol;
    std::function<void()> setup;
    const char* aliases;
  };
  const AliasCase cases[] = {
      {"sip server off: no number", "emsip", [] {}, "alias:desk "},
      {"platform login: the terminal's number", "emsip",
       [] { WriteKey("emMt_Cfg_LoginPlatformSrv", Bool(true)); }, "alias:desk e164:777 "},
      {"sip server on: its validate name", "emsip",
       [] {
         mt::TMtSipSvrAddr svr;
         svr.set_is_enable(true);
         WriteKey("emMt_Cfg_SipSvr", svr);
         mt::TMtSipSvrAddr manu;
         manu.set_validate_name("3300");
         WriteKey("emMt_Cfg_SipSvrManu", manu);
       },
       "alias:desk e164:3300 "},
      {"sip server on without a validate name: the terminal's number", "emsip",
       [] {
         mt::TMtSipSvrAddr svr;
         svr.set_is_enable(true);
         WriteKey("emMt_Cfg_SipSvr", svr);
       },
       "alias:desk e164:777 "},
      {"h323 proxy: its number", "em323",
       [] {
         mt::TMtH323PxyCfg pxy;
         pxy.set_is_enable(true);
         pxy.set_number("4400");
         WriteKey("emMt_Cfg_H323Pxy", pxy);
       },
       "alias:desk e164:4400 "},
      {"h323 call server: the gatekeeper's number", "em323",
       [] {
         mt::TMtCSUAddr csu;
         csu.set_is_enable(true);
         WriteKey("emMt_Cfg_CSU", csu);
         mt::TMtCSUAddr gk;
         gk.set_number("5500");
         WriteKey("emMt_Cfg_GK", gk);
       },
       "alias:desk e164:5500 "},
      {"h323 without proxy or call server: no number", "em323", [] {}, "alias:desk "},
  };
  for (const AliasCase& c : cases) {
    SCOPED_TRACE(c.name);
    CallOutFixture f;
    mt::TMtTerminalName name;
    name.set_alias("desk");
    name.set_e164("777");
    WriteKey("emMt_Cfg_TerminalName", name);
    c.setup();
    const mt::TMtCallParam sent = SentCall(f, ByAddress(c.protocol));
    EXPECT_EQ(AliasText(sent.calling_alias()), c.aliases);
  }
}

TEST(CallOut, CallingAddressAndEncryptionComeFromTheSettings) {
  struct LocalCase {
    const char* name;
    bool nat;
    int encrypt;  // EmEncryptArithmetic, -1: not set
    const char* ip;
    bool bencrypt;
  };
  const LocalCase cases[] = {
      {"address in use, no encryption setting", false, -1, "10.0.0.1", false},
      {"behind nat, aes", true, mt::emAES, "198.51.100.7", true},
      {"automatic encryption", false, mt::emAuto, "10.0.0.1", true},
      {"des is no wish for encryption", false, mt::emDES, "10.0.0.1", false},
  };
  for (const LocalCase& c : cases) {
    SCOPED_TRACE(c.name);
    CallOutFixture f;
    mt::TNetUsedInfo used;
    used.set_ip(PeerIp("10.0.0.1"));
    WriteKey("emMt_Rt_NetUsedInfo", used);
    if (c.nat) {
      mt::TMTNat nat;
      nat.set_enable(true);
      nat.set_ip(PeerIp("198.51.100.7"));
      WriteKey("emMt_Cfg_NAT", nat);
    }
    if (c.encrypt >= 0) {
      mt::TMTEncryptType encrypt;
      encrypt.set_type(static_cast<mt::EmEncryptArithmetic>(c.encrypt));
      WriteKey("emMt_Cfg_EncryptType", encrypt);
    }
    const mt::TMtCallParam sent = SentCall(f, ByAddress("emsip"));
    EXPECT_EQ(sent.calling_addr().ip_type(), mt::emIpV4);
    EXPECT_EQ(sent.calling_addr().ip(), PeerIp(c.ip));
    EXPECT_FALSE(sent.calling_addr().has_port());
    EXPECT_EQ(sent.bencrypt(), c.bencrypt);
  }
}

// A model without a capability document has no H.323 capability set: an
// H.323 call ends before it is sent (an RTC call would go without
// capabilities).
TEST(CallOut, CallWithoutCapabilitiesIsNotSent) {
  CallOutFixture f([] { mtservicetest::ServiceFixture::SetModel(56); });
  f.Ui().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, FromText<mt::TMtCallParam>(ByAddress("em323")));
  f.Ui().Expect(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf).With(Idle(mt::emDisconnect_Local));
  f.Pa().ExpectNone(ev::Ev_Mtpa_MakeCall_Cmd);
}

}  // namespace
