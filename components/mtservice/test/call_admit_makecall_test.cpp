// Admission of outgoing calls: which make-call commands are refused (the
// desktop side sees the idle link state with the reason, nothing goes to the
// protocol side, the call record is still written) and which go out.

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "call_out_fixture.h"
#include "modules/mtservicesechandler.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"
#include "structnet.pb.h"

namespace {

using mtpbtest::Bool;
using callouttest::ByAddress;
using callouttest::CallOutFixture;
using callouttest::Idle;
using svctest::FromText;
using svctest::WriteKey;

constexpr int kAdmitted = -1;

void SetNet(uint32_t ipType, const char* ipv4, const char* ipv6) {
  mt::TNetUsedInfo used;
  used.set_cur_ip_type(static_cast<mt::EmMtIpType>(ipType));
  used.set_ip(callouttest::PeerIp(ipv4));
  used.set_ipv6(ipv6);
  WriteKey("emMt_Rt_NetUsedInfo", used);
}

void SetNat(const char* ipv4, const char* ipv6) {
  mt::TMTNat nat;
  nat.set_enable(true);
  nat.set_ip(callouttest::PeerIp(ipv4));
  nat.set_ipv6(ipv6);
  WriteKey("emMt_Cfg_NAT", nat);
}

void SetRtcNumber(const char* number) {
  mt::TMtRtcSvrAddr rtc;
  rtc.set_number(number);
  WriteKey("emMt_Cfg_RtcSvr", rtc);
}

struct AdmitCase {
  const char* name;
  std::function<void()> setup;
  std::string call;  // TMtCallParam in text form
  int reason;        // the refusal's call_dis_reason, or kAdmitted
};

std::string Ip6Call(const char* protocol, const char* ip6) {
  return std::string("conf_protocol: ") + protocol + " call_addr_type: emAddrIP call_rate: 1024 " +
         "called_addr { ip_type: emIpV6 ip_v6: \"" + ip6 + "\" }";
}

std::string AliasCall(const char* protocol, const char* addrType, const char* aliases) {
  return std::string("conf_protocol: ") + protocol + " call_addr_type: " + addrType +
         " call_rate: 1024 called_alias { " + aliases + " }";
}

void RtcRegistered() { WriteKey("emMt_Rt_IsRtcRigisted", Bool(true)); }

TEST(CallAdmit, MakeCallIsRefusedOrPlacedByTheAdmissionChecks) {
  const AdmitCase cases[] = {
      {"rtc by number, not registered", [] {},
       AliasCall("emrtc", "emAddrE164", "alias { type: emE164 alias: \"5678\" }"), 40},
      {"rtc by address, not registered", [] {}, ByAddress("emrtc", "10.0.0.9", 1024), 40},
      {"sip by number, not registered", [] {},
       AliasCall("emsip", "emAddrE164", "alias { type: emE164 alias: \"5678\" }"), 40},
      {"h323 by alias, gatekeeper not registered", [] {},
       AliasCall("em323", "emAddrAlias", "alias { type: emAlias alias: \"room\" }"), 40},
      {"sip by address while not registered", [] { SetNet(0, "10.0.0.1", ""); },
       ByAddress("emsip", "10.0.0.9", 1024), kAdmitted},
      {"satellite terminal without p2p right",
       [] {
         RtcRegistered();
         mt::TMTSatelliteFlag sate;
         sate.set_is_sate(true);
         sate.set_p2p_enable(false);
         WriteKey("emMt_Rt_IsSatelliteMT", sate);
       },
       AliasCall("emrtc", "emAddrE164", "alias { type: emE164 alias: \"5678\" }"), 4},
      {"own ipv4 address", [] { SetNet(0, "10.0.0.1", ""); }, ByAddress("emsip", "10.0.0.1", 1024), 4},
      {"nat address counts as own",
       [] {
         SetNet(0, "10.0.0.1", "");
         SetNat("198.51.100.7", "");
       },
       ByAddress("emsip", "198.51.100.7", 1024), 4},
      {"own address behind nat is no longer own",
       [] {
         SetNet(0, "10.0.0.1", "");
         SetNat("198.51.100.7", "");
       },
       ByAddress("emsip", "10.0.0.1", 1024), kAdmitted},
      {"own ipv6 address", [] { SetNet(1, "10.0.0.1", "2001:db8::1"); }, Ip6Call("emsip", "2001:db8::1"), 4},
      {"dual stack: own ipv4 address", [] { SetNet(2, "10.0.0.1", "2001:db8::1"); },
       ByAddress("emsip", "10.0.0.1", 1024), 4},
      // A NAT setting with an IPv4 address only: the empty IPv6 text is no
      // address, so a call to another IPv4 address is not a call to oneself.
      {"dual stack with ipv4-only nat calls another address",
       [] {
         SetNet(2, "10.0.0.1", "2001:db8::1");
         SetNat("198.51.100.7", "");
       },
       ByAddress("emsip", "10.0.0.9", 1024), kAdmitted},
      {"own number",
       [] {
         RtcRegistered();
         SetRtcNumber("1234");
       },
       AliasCall("emrtc", "emAddrE164", "alias { type: emE164 alias: \"1234\" }"), 4},
      {"own number as the second number only",
       [] {
         RtcRegistered();
         SetRtcNumber("1234");
       },
       AliasCall("emrtc", "emAddrE164",
                 "alias { type: emE164 alias: \"5678\" } alias { type: emE164 alias: \"1234\" }"),
       kAdmitted},
      {"strong authentication running keeps the reason",
       [] {
         RtcRegistered();
         CMtServiceSecHandler::GetInstance()->m_emSecAutState = CMtServiceSecHandler::emSecAuting;
       },
       AliasCall("emrtc", "emAddrE164", "alias { type: emE164 alias: \"5678\" }"), 100},
  };
  for (const AdmitCase& c : cases) {
    SCOPED_TRACE(c.name);
    CallOutFixture f;
    c.setup();
    f.Ui().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, FromText<mt::TMtCallParam>(c.call));
    f.Record().Expect(ev::Ev_MT_RecordInsert_Req);  // written before the admission, whatever it says
    if (c.reason == kAdmitted) {
      f.Pa().Expect(ev::Ev_Mtpa_MakeCall_Cmd);
      f.Ui().Expect(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);
    } else {
      f.Ui().Expect(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf).With(Idle(c.reason));  // exactly these two fields
      f.Pa().ExpectNone(ev::Ev_Mtpa_MakeCall_Cmd);
    }
    f.Ui().ExpectNothingElse();
  }
}

}  // namespace
