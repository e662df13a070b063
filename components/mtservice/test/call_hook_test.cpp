// Call control and the service's external hook: with a host's event hook
// installed, the call events of each step reach it with their kinds and
// words in order, the E1 bandwidth it answers lowers the call's rates and
// becomes the channel manager's local physical bandwidth; without a hook (or
// with an answer of 0) nothing is asked and nothing changes.

#include <chrono>
#include <string>
#include <vector>

#include "call_in_fixture.h"
#include "conf/mtchanmgr.h"
#include "service_hook_recorder.h"

namespace callhooktest {
namespace {

using namespace std::chrono_literals;
using callin_test::CallTestBase;
using callin_test::PeerCall;
using svchooktest::ServiceHookRecorder;
using Events = std::vector<std::string>;

class CallHookTest : public CallTestBase {
 protected:
  uint32_t AcceptedRate() {
    auto accept = pa_.Expect(ev::Ev_Mtpa_AcceptCall_Cmd);
    const auto* p = accept.Found() ? accept.Msg().GetBody<mt::TMtCallParam>(0) : nullptr;
    return p != nullptr ? p->call_rate() : 0;
  }
  uint32_t PlacedRate() {
    auto make = pa_.Expect(ev::Ev_Mtpa_MakeCall_Cmd);
    const auto* p = make.Found() ? make.Msg().GetBody<mt::TMtCallParam>(0) : nullptr;
    return p != nullptr ? p->call_rate() : 0;
  }
  uint16_t PhyBand() { return Call().m_pcChanMgr->m_wLocalPhyBand; }
};

TEST_F(CallHookTest, AnsweredCallConnectedAndHungUp) {
  ServiceHookRecorder hook(512);
  const mt::TMtCallParam call = PeerCall(mt::emsip, mt::emEndpointTypeMT, 1024);
  AcceptedCall(call);
  EXPECT_EQ(ServiceHookRecorder::Take(), (Events{"1", "0(1,0)", "8(0@10.0.0.1)"}));
  EXPECT_EQ(AcceptedRate(), 512u);
  EXPECT_EQ(PhyBand(), 512u);
  Connected(call);
  EXPECT_EQ(ServiceHookRecorder::Take(), (Events{"2", "3", "6(1)"}));
  Hangup(mt::emDisconnect_Normal);
  Disconnected(mt::emDisconnect_Normal, mt::emsip);
  // The hang-up command's two events, then the end of the call's two and its release.
  EXPECT_EQ(ServiceHookRecorder::Take(), (Events{"0(0,0)", "0(1,0)", "0(1,0)", "0(0,0)", "6(0)"}));
}

TEST_F(CallHookTest, ManualAnswerWaitsAndARejectEndsIt) {
  ServiceHookRecorder hook;
  AnswerMode(mt::emAnswerModeManu);
  Incoming(PeerCall(mt::emsip));
  ASSERT_EQ(State(), mt::emCallIncoming);
  EXPECT_EQ(ServiceHookRecorder::Take(), (Events{"1", "0(1,1)"}));
  ui_.Send(ev::Ev_MT_BLL_Conf_RejectCall_Cmd);
  Bus().RunUntilIdle();
  EXPECT_EQ(ServiceHookRecorder::Take(), (Events{"0(1,0)"}));
}

TEST_F(CallHookTest, PlacedCallAsksTheE1BandwidthAndConnects) {
  ServiceHookRecorder hook(384);
  ui_.Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd,
           svctest::FromText<mt::TMtCallParam>("conf_protocol: emsip call_addr_type: emAddrIP call_rate: 1024 "
                                               "called_addr { ip: 150994954 }"));  // 10.0.0.9
  Bus().RunUntilIdle();
  EXPECT_EQ(ServiceHookRecorder::Take(), (Events{"0(0,1)", "8(0@10.0.0.9)"}));
  EXPECT_EQ(PlacedRate(), 384u);
  EXPECT_EQ(PhyBand(), 384u);
  Connected(svctest::FromText<mt::TMtCallParam>("conf_protocol: emsip call_rate: 384 endpoint_type: emEndpointTypeMT "
                                                "called_addr { ip: 150994954 }"));
  EXPECT_EQ(ServiceHookRecorder::Take(), (Events{"0(1,0)", "0(0,0)", "2", "3", "6(1)"}));
}

TEST_F(CallHookTest, ACreatedConferenceThatTimesOutEndsItsSetUp) {
  ServiceHookRecorder hook;
  ui_.Send(ev::Ev_MT_BLL_Conf_CreateConf_Cmd,
           svctest::FromText<mt::TMtCreateConfParam>("conf_name: \"weekly\" conf_bitrate: 1024"));
  Bus().RunUntilIdle();
  EXPECT_EQ(ServiceHookRecorder::Take(), (Events{"0(0,1)"}));
  Bus().AdvanceBy(20200ms);
  EXPECT_EQ(ServiceHookRecorder::Take(), (Events{"0(1,0)", "0(0,0)", "6(0)"}));
}

// Without a hook nothing is asked: the rates stay and so does the channel
// manager's bandwidth; an answer of 0 changes neither.
TEST_F(CallHookTest, NoHookOrNoE1AnswerLeavesTheRates) {
  for (const bool withHook : {false, true}) {
    SCOPED_TRACE(withHook ? "answer 0" : "no hook");
    ServiceHookRecorder hook(0);
    if (!withHook) MtServiceRegHook(nullptr);
    const uint16_t band = PhyBand();
    const mt::TMtCallParam call = PeerCall(mt::emsip, mt::emEndpointTypeMT, 1024);
    AcceptedCall(call);
    EXPECT_EQ(AcceptedRate(), 1024u);
    EXPECT_EQ(PhyBand(), band);
    EXPECT_EQ(ServiceHookRecorder::Take(), withHook ? (Events{"1", "0(1,0)", "8(0@10.0.0.1)"}) : Events{});
    Hangup(mt::emDisconnect_Normal);
    Disconnected(mt::emDisconnect_Normal, mt::emsip);
    (void)ServiceHookRecorder::Take();
    ClearAll();
  }
}

}  // namespace
}  // namespace callhooktest
