// The call firewall over the whole stack: with "contacts only" switched on
// (the desktop's configuration command) and the local address book
// initialised by the desktop from the address-book file in the configuration
// directory, a terminal's call from the number the book lists is offered to
// the desktop, and the platform's own call (the RTC server's, which call
// control takes as an MCU's and does not ask about) from a number the book
// does not list is offered too, while a terminal's call from such a number
// is refused with the firewall's reason.
//
// Terminals call over SIP, and the stack has no SIP protocol side: a
// stand-in sends what the protocol side sends (the incoming call, its end).
// The refusal's hang-up reaches the RTC service as well, which leaves a
// hang-up of another stack alone.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "apstest/fake_aps.h"
#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtstacktest/records.h"
#include "mtstacktest/whole_stack.h"
#include "structbase.pb.h"
#include "structconf.pb.h"

namespace callfwroad {
namespace {

using mtbustest::Expectation;
using mtbustest::FakePeer;
using mtpbtest::Bool;
using mtpbtest::U32;
using mtstacktest::kWait;
using mtstacktest::WholeStack;

// The number the address book lists, and a caller it does not list.
constexpr char kFwContactE164[] = "0512110000777";
constexpr char kFwPlatformE164[] = "0512110000999";

// The address-book file as the record service writes it: the root group and
// one contact.
std::string FwRosterFile(const std::string& e164) {
  return "<Root>\n"
         "    <GroupInfo Version=\"1.0\">\n"
         "        <ArrayElement0>\n"
         "            <groupsn value=\"0\" />\n"
         "            <groupname value=\"\" />\n"
         "            <parentgroupsn value=\"99999\" />\n"
         "            <grouplevel value=\"0\" />\n"
         "        </ArrayElement0>\n"
         "    </GroupInfo>\n"
         "    <RosterInfo Version=\"1.0\">\n"
         "        <ArrayElement0>\n"
         "            <parentgroupsn value=\"0\" />\n"
         "            <sn value=\"1\" />\n"
         "            <name value=\"Front desk\" />\n"
         "            <h323id value=\"\" />\n"
         "            <e164 value=\"" +
         e164 +
         "\" />\n"
         "            <ip value=\"\" />\n"
         "            <rate value=\"1024\" />\n"
         "            <describe value=\"\" />\n"
         "            <tele value=\"\" />\n"
         "            <ipv6 value=\"\" />\n"
         "        </ArrayElement0>\n"
         "    </RosterInfo>\n"
         "</Root>\n";
}

// A terminal's SIP call as the protocol side reports it: its number and its
// name as the caller's aliases, a terminal's endpoint type.
mt::TMtCallParam FwSipCall(const std::string& e164, const std::string& callid) {
  mt::TMtCallParam p;
  p.set_conf_protocol(mt::emsip);
  p.set_call_rate(1024);
  p.set_call_addr_type(mt::emAddrE164);
  p.mutable_calling_addr()->set_ip_type(mt::emIpV4);
  p.mutable_calling_addr()->set_ip(0x0A01A8C0);  // 192.168.1.10
  p.mutable_calling_addr()->set_port(5060);
  mt::TMtAlias* number = p.mutable_calling_alias()->add_alias();
  number->set_type(mt::emE164);
  number->set_alias(e164);
  mt::TMtAlias* name = p.mutable_calling_alias()->add_alias();
  name->set_type(mt::emAlias);
  name->set_alias("room " + e164.substr(e164.size() - 3));
  mt::TMtAlias* own = p.mutable_called_alias()->add_alias();
  own->set_type(mt::emE164);
  own->set_alias(apstest::kFakeE164);
  p.set_endpoint_type(mt::emEndpointTypeMT);
  p.set_peer_vender_id(2);
  p.set_peer_product_id("room terminal");
  p.set_peer_version_id("5.2");
  p.set_callid(callid);
  return p;
}

// The caller's aliases of a call record.
std::vector<std::string> FwAliases(const mt::TMtCallParam* param) {
  std::vector<std::string> out;
  if (param == nullptr) return out;
  for (const mt::TMtAlias& a : param->calling_alias().alias()) out.push_back(a.alias());
  return out;
}

bool FwHas(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

class CallFwRoad : public testing::Test {
 protected:
  CallFwRoad() : stack_({.mediaPeer = false, .bridge = false}) {}

  // The SIP side reports the call's end (the caller gave up), with every
  // body the protocol side gives it.
  void SipEnds(uint32_t reason) {
    CMtMsg end;
    end.SetMsgId(ev::Ev_Mtpa_CallDisconnected_Ntf);
    end.AddBody(U32(reason));
    end.AddBody(U32(mt::emsip));
    end.AddBody(U32(0));  // no extension
    sip_->Send(end);
    stack_.Bus().RunUntilIdle();
  }

  WholeStack stack_;
  FakePeer* sip_ = nullptr;
};

TEST_F(CallFwRoad, AContactIsOfferedAStrangerIsRefusedAndThePlatformIsNotAsked) {
  ASSERT_TRUE(stack_.Up());
  mtapitest::ApiSession& session = stack_.Session();
  FakePeer& watch = stack_.Watch();
  stack_.LogInAndRegister();
  if (HasFatalFailure()) return;
  sip_ = &stack_.StandIn("callfw-sip", {ev::Ev_Mtpa_AcceptCall_Cmd, ev::Ev_Mtpa_Hangup_Cmd});
  stack_.Bus().RunUntilIdle();

  // Contacts only.
  session.Send(ev::Ev_MT_BLL_SetUseCallFWCfg_Cmd, Bool(true));
  ASSERT_TRUE(stack_.PumpUntil([] { return mtstacktest::Stored<mt::TBOOL32>("emMt_Cfg_UseCallFW").value(); }));

  // The address book: the file in the configuration directory, named as the
  // desktop names it; the command goes on to the record service as well.
  {
    std::ofstream file(stack_.Base() + "/conf/LocalRoster.xml", std::ios::binary | std::ios::trunc);
    file << FwRosterFile(kFwContactE164);
    ASSERT_TRUE(file.good());
  }
  watch.Subscribe({ev::Ev_MT_AddrBookInit_Cmd, ev::Ev_Mtpa_CallIncoming_Ntf});
  session.Subscribe({ev::Ev_MT_BLL_Conf_CallMissed_Ntf});
  stack_.Bus().RunUntilIdle();
  session.Send(ev::Ev_MT_BLL_AddrBookInit_Cmd, mtpbtest::Str("LocalRoster.xml"));
  ASSERT_TRUE(stack_.ArrivedInOrder(watch, {ev::Ev_MT_AddrBookInit_Cmd}));
  watch.Prepone(ev::Ev_MT_AddrBookInit_Cmd).WithBodyCount(1).With(mtpbtest::Str("LocalRoster.xml"));
  stack_.Bus().RunUntilIdle();

  // 1. The listed number calls: offered to the desktop, ringing, and
  // nothing said to the caller; the caller gives up.
  session.Clear();
  sip_->Send(ev::Ev_Mtpa_CallIncoming_Ntf, FwSipCall(kFwContactE164, "callfw-contact"));
  mt::TMtCallLinkSate ringing;
  const std::vector<uint32_t> states = stack_.LinkStatesUntil(mt::emCallIncoming, &ringing);
  ASSERT_FALSE(states.empty());
  ASSERT_EQ(states.back(), static_cast<uint32_t>(mt::emCallIncoming));
  stack_.Bus().RunUntilIdle();
  sip_->ExpectNothingElse();
  session.ExpectNone(ev::Ev_MT_BLL_Conf_CallMissed_Ntf);
  SipEnds(mt::emDisconnect_Normal);
  EXPECT_EQ(stack_.LinkStatesUntil(mt::emCallIdle).back(), static_cast<uint32_t>(mt::emCallIdle));
  sip_->ExpectNothingElse();

  // 2. A number the book does not list calls: refused with the firewall's
  // reason and recorded as missed; the protocol side then reports the
  // call's end.
  session.Clear();
  sip_->Send(ev::Ev_Mtpa_CallIncoming_Ntf, FwSipCall(kFwPlatformE164, "callfw-stranger"));
  ASSERT_TRUE(stack_.ArrivedInOrder(*sip_, {ev::Ev_Mtpa_Hangup_Cmd}));
  sip_->Prepone(ev::Ev_Mtpa_Hangup_Cmd).With(U32(mt::emDisconnect_NotInPeerContact)).With(U32(mt::emsip));
  session.Await(ev::Ev_MT_BLL_Conf_CallMissed_Ntf, kWait);
  SipEnds(mt::emDisconnect_NotInPeerContact);
  ASSERT_TRUE(stack_.PumpUntil([] {
    return mtstacktest::Stored<mt::TMtCallLinkSate>("emMt_Rt_CallInfo").call_state() == mt::emCallIdle;
  }));
  sip_->ExpectNothingElse();

  // 3. The platform's RTC server calls from a number the book does not
  // list: the platform's calls are not asked about; offered, declined.
  watch.Clear();
  session.Clear();
  const size_t byes = stack_.Rtc().Count("bye");
  const std::string callid = stack_.Rtc().CallTerminal(kFwPlatformE164);
  ASSERT_FALSE(callid.empty());
  ASSERT_TRUE(stack_.ArrivedInOrder(watch, {ev::Ev_Mtpa_CallIncoming_Ntf})) << stack_.Rtc().Log();
  Expectation incoming = watch.Prepone(ev::Ev_Mtpa_CallIncoming_Ntf);
  EXPECT_TRUE(FwHas(FwAliases(mtstacktest::Body<mt::TMtCallParam>(incoming, 0)), kFwPlatformE164));
  EXPECT_EQ(stack_.LinkStatesUntil(mt::emCallIncoming).back(), static_cast<uint32_t>(mt::emCallIncoming));
  session.Send(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, U32(mt::emDisconnect_Normal));
  ASSERT_TRUE(stack_.ArrivedInOrder(watch, {ev::Ev_Mtpa_Hangup_Cmd, ev::Ev_Mtpa_CallDisconnected_Ntf}))
      << stack_.Rtc().Log();
  watch.Prepone(ev::Ev_Mtpa_Hangup_Cmd).With(U32(mt::emDisconnect_Normal)).With(U32(mt::emrtc));
  ASSERT_TRUE(stack_.WaitFrames("bye", byes + 1)) << stack_.Rtc().Log();
  EXPECT_EQ(stack_.Rtc().Frames("bye").back()["callid"].asString(), callid);
  EXPECT_EQ(stack_.LinkStatesUntil(mt::emCallIdle).back(), static_cast<uint32_t>(mt::emCallIdle));

  stack_.ExpectNoErrorLines();
  EXPECT_EQ(stack_.StopAll(), 0);
}

}  // namespace
}  // namespace callfwroad
