#pragma once
// The terminal service on the service fixture with fakes around its calls:
//   pa      the protocol side (Ev_Mtpa_ commands and the call indications),
//   ui      the desktop side (link state, missed calls, call id, ...),
//   media   the media side (codec commands),
//   agent   the agent's conference status,
//   record  the call-record service,
//   qt      the quantum-key component.
// Call control's state is read (and, where a test needs a starting state
// that other roads produce, set) from the test thread while the bus is idle:
// nothing runs on the service task then.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "conf/mtcall.h"
#include "modules/mtserviceimhandler.h"
#include "modules/mtservicesechandler.h"
#include "mtbustest/bus_harness.h"
#include "mtdsc/mtdsc.h"
#include "mtmsg/msgnames.h"
#include "mtmsg/mtmsg.h"
#include "mtpbtest/records.h"
#include "mtservice/start.h"
#include "mtservicetest/service_fixture.h"
#include "sec_test_util.h"
#include "service_test_util.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"

namespace callin_test {

using namespace std::chrono_literals;
using mtpbtest::Bool;
using mtpbtest::Str;
using mtpbtest::U32;
using svctest::WriteKey;

// 10.0.0.1 in network order (first byte lowest).
inline constexpr uint32_t kPeerIp = 0x0100000A;
inline constexpr char kPeerE164[] = "1234567";
inline constexpr char kPeerName[] = "peer";

// An incoming (or connected) call's parameters from the protocol side.
inline mt::TMtCallParam PeerCall(uint32_t protocol, uint32_t endpoint = mt::emEndpointTypeMT, uint32_t rate = 1024) {
  mt::TMtCallParam p;
  p.set_conf_protocol(static_cast<mt::EmConfProtocol>(protocol));
  p.set_call_rate(rate);
  p.set_call_addr_type(mt::emAddrE164);
  p.mutable_calling_addr()->set_ip(kPeerIp);
  auto* e164 = p.mutable_calling_alias()->add_alias();
  e164->set_type(mt::emE164);
  e164->set_alias(kPeerE164);
  auto* name = p.mutable_calling_alias()->add_alias();
  name->set_type(mt::emAlias);
  name->set_alias(kPeerName);
  p.set_endpoint_type(static_cast<mt::EmEndpointType>(endpoint));
  p.set_peer_vender_id(2);
  p.set_peer_product_id("room-7");
  p.set_callid("call-1");
  return p;
}

class CallTestBase : public ::testing::Test {
 protected:
  void SetUp() override {
    mtservicetest::ServiceOptions options;
    options.components = {{"mtservice", &MtServiceStart, &MtServiceStop}};
    fx_ = std::make_unique<mtservicetest::ServiceFixture>(options);
    // Plain calls: strong authentication (on when unset) is switched off.
    WriteKey("emMt_Cfg_TEnableStrongAut", Bool(false));
    auto& bus = fx_->Bus();
    pa_ = bus.Fake("pa-side");
    pa_.Subscribe({ev::Ev_Mtpa_AcceptCall_Cmd, ev::Ev_Mtpa_Hangup_Cmd, ev::Ev_Mtpa_MakeCall_Cmd,
                   ev::Ev_Mtpa_MakeMeChair_Req, ev::Ev_Mtpa_RasClearJoinConf_Cmd, ev::Ev_Mtpa_RasClearCreateConf_Cmd});
    ui_ = bus.Fake("ui-side");
    ui_.Subscribe({ev::Ev_MT_BLL_Conf_CallLinkState_Ntf, ev::Ev_MT_BLL_Conf_CallMissed_Ntf,
                   ev::Ev_MT_BLL_Conf_Callid_Ntf, ev::Ev_MT_BLL_Conf_PeerNotQt_Ntf, ev::Ev_MT_BLL_Conf_ConfInfo_Ntf});
    media_ = bus.Fake("media-side");
    media_.Subscribe({ev::Ev_MT_CodecSetAudPrecedence_Cmd, ev::Ev_MT_CodecSetPrsParam_Cmd,
                      ev::Ev_MT_CodecSetBEnableRtpExStrip_Cmd, ev::Ev_MT_Codec_EnableFec,
                      ev::Ev_MT_CodecVidEncAddBlackBorder_Cmd});
    agent_ = bus.Fake("agent-side");
    agent_.Subscribe({ev::Ev_MT_Agent_ConfStatus_Cmd});
    record_ = bus.Fake("record-side");
    record_.Subscribe({ev::Ev_MT_RecordInsert_Req, ev::Ev_MT_RecordModify_Req});
    qt_ = bus.Fake("qt-side");
    qt_.Subscribe({ev::Ev_MT_QtClientCreatSession_Start_Ntf, ev::Ev_MT_GetLocalKey_Cmd,
                   ev::Ev_MT_SetPeerKeyAndGetLocalKey_Cmd});
    bus.RunUntilIdle();
    ASSERT_NE(CMtCall::PeekInstance(), nullptr);
    ClearAll();
  }

  void TearDown() override {
    // The security module outlives the service: its QT fields (the call id
    // and the guard timer too) and its authentication state go back to their
    // start values while the service still runs.
    sectest::SecQtClear::Clear();
    CMtServiceSecHandler::GetInstance()->m_emSecAutState = CMtServiceSecHandler::emSecAutidle;
    mtDscSetReInit(0);
    fx_.reset();
  }

  mtbustest::BusHarness& Bus() { return fx_->Bus(); }
  CMtCall& Call() { return *CMtCall::PeekInstance(); }
  mt::EmMtCallState State() { return Call().GetCallState(); }

  static void AnswerMode(uint32_t mode) { WriteKey("emMt_Cfg_AnswerMode", U32(mode)); }
  static void Presence(mt::EmMtOnlineState state) { CMtServiceImHandler::GetInstance()->m_emOnlineState = state; }

  // The protocol side's indications.
  void Incoming(const mt::TMtCallParam& p) {
    pa_.Send(ev::Ev_Mtpa_CallIncoming_Ntf, p);
    Bus().RunUntilIdle();
  }
  void Connected(const mt::TMtCallParam& p) {
    pa_.Send(ev::Ev_Mtpa_CallConnected_Ntf, p);
    Bus().RunUntilIdle();
  }
  void Disconnected(uint32_t reason, uint32_t protocol) {
    pa_.Send(svctest::Msg(ev::Ev_Mtpa_CallDisconnected_Ntf, U32(reason), U32(protocol)));
    Bus().RunUntilIdle();
  }
  // The desktop side's local hang-up.
  void Hangup(uint32_t reason) {
    ui_.Send(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, U32(reason));
    Bus().RunUntilIdle();
  }

  // An answered (accepted) incoming call of the protocol, answered
  // automatically; then connected.
  void AcceptedCall(const mt::TMtCallParam& p) {
    AnswerMode(mt::emAnswerModeAuto);
    Incoming(p);
    ASSERT_EQ(State(), mt::emCallAccepted) << "no automatic answer";
  }
  void ConnectedCall(const mt::TMtCallParam& p) {
    AcceptedCall(p);
    Connected(p);
    ClearAll();
  }

  // The call state carried by the oldest link-state notice not yet taken.
  mt::EmMtCallState NextLinkState() {
    auto got = ui_.Prepone(ev::Ev_MT_BLL_Conf_CallLinkState_Ntf);
    if (!got.Found()) return static_cast<mt::EmMtCallState>(-1);
    const auto* ls = got.Msg().GetBody<mt::TMtCallLinkSate>(0);
    return ls != nullptr ? ls->call_state() : static_cast<mt::EmMtCallState>(-1);
  }

  // Nothing left at any fake.
  void ExpectNothingElse() {
    Bus().RunUntilIdle();
    for (auto* f : {&pa_, &ui_, &media_, &agent_, &record_, &qt_}) f->ExpectNothingElse();
  }
  void ClearAll() {
    Bus().RunUntilIdle();
    for (auto* f : {&pa_, &ui_, &media_, &agent_, &record_, &qt_}) f->Clear();
  }

  std::unique_ptr<mtservicetest::ServiceFixture> fx_;
  mtbustest::FakePeer pa_;
  mtbustest::FakePeer ui_;
  mtbustest::FakePeer media_;
  mtbustest::FakePeer agent_;
  mtbustest::FakePeer record_;
  mtbustest::FakePeer qt_;
};

}  // namespace callin_test
