// Content sharing and video control over the whole stack, in a meeting of
// the RTC server (fake, conference scenario, with the second media peer):
// the desktop's assistant stream goes through the RTC service and the
// media bridge to the server as a slides publish and back as the send
// status; switching the main video off reaches the RTC service; the
// channel manager's totals, the remote-loop answer and the stream status
// key hold what a meeting without channels gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "mtmsg/msgnames.h"
#include "mtpbtest/records.h"
#include "mtstacktest/records.h"
#include "mtstacktest/whole_stack.h"
#include "rtcframework/rtcframework.h"
#include "structbase.pb.h"
#include "structcfg.pb.h"
#include "structconf.pb.h"

namespace confcontentstack {
namespace {

using mtbustest::Expectation;
using mtbustest::FakePeer;
using mtpbtest::Bool;
using mtpbtest::U32;
using mtstacktest::Body;
using mtstacktest::kWait;
using mtstacktest::OneLine;
using mtstacktest::Stored;
using mtstacktest::WholeStack;

// The bridge's connections: the main publish and the assistant (slides)
// publish.
constexpr uint32_t kMainPub = 0;
constexpr uint32_t kAssPub = 2;
// The bitrates a channel and the manager's physical bandwidths start at.
constexpr uint32_t kStartBitrate = 8192;
// emCodecInvalid: no decoder plays a stream.
constexpr uint32_t kNoStreamPlayed = 20;

// The stream status key (-1 when it cannot be read as a TU32).
int64_t StreamStatus() {
  mt::TU32 status;
  return Stored("emHD_Rt_MtStreamStatus", &status) ? static_cast<int64_t>(status.value()) : -1;
}

// The session joins the meeting; the link state of the connected call in
// *connected. The watcher's inbox is emptied first.
void JoinMeeting(WholeStack& stack, mt::TMtCallLinkSate* connected) {
  stack.Watch().Clear();
  stack.Session().Send(ev::Ev_MT_BLL_Conf_MakeCall_Cmd, WholeStack::CallParam());
  ASSERT_TRUE(stack.ArrivedInOrder(stack.Watch(), {ev::Ev_Mtpa_MakeCall_Cmd, ev::Ev_Mtpa_CallConnected_Ntf}))
      << stack.Rtc().Log();
  ASSERT_EQ(stack.LinkStatesUntil(mt::emCallMCC, connected).back(), static_cast<uint32_t>(mt::emCallMCC));
}

// The oldest pending `name` of the watcher whose first body is connection
// `con` (those of other connections before it are taken too); not found
// when none is pending.
Expectation TakeOn(FakePeer& watch, const char* name, uint32_t con) {
  while (true) {
    const std::vector<std::string> pending = watch.PendingNames();
    if (std::find(pending.begin(), pending.end(), name) == pending.end()) return Expectation();
    Expectation got = watch.Prepone(name);
    const auto* type = Body<mt::TU32>(got, 0);
    if (type != nullptr && type->value() == con) return got;
  }
}

// The bridge's answer of connection `con` arrived at the watcher (taken,
// with the answers of other connections before it).
::testing::AssertionResult AnswerSet(WholeStack& stack, uint32_t con) {
  if (stack.PumpUntil([&] { return TakeOn(stack.Watch(), ev::Ev_MT_SetAnswer_Cmd, con).Found(); })) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "no answer set on connection " << con;
}

// The received sdp_puboffer frames whose data has bSlides true.
size_t SlidesOffers(WholeStack& stack) {
  size_t slides = 0;
  for (const Json::Value& frame : stack.Rtc().Frames("sdp_puboffer")) {
    if (frame.isObject() && frame["data"].isObject() && frame["data"].get("bSlides", false).asBool()) ++slides;
  }
  return slides;
}

// The transport of the first slides offer ("" without one).
std::string SlidesTransport(WholeStack& stack) {
  for (const Json::Value& frame : stack.Rtc().Frames("sdp_puboffer")) {
    if (frame.isObject() && frame["data"].isObject() && frame["data"].get("bSlides", false).asBool()) {
      return frame["data"].get("transportid", "").asString();
    }
  }
  return "";
}

// The slides connection is up at the server's slides peer (ICE connected
// or completed), at most 10 s; *peer gets its last answer. (The content
// itself is the desktop's pictures, which no desktop feeds here.)
bool SlidesConnected(WholeStack& stack, Json::Value* peer) {
  return stack.PumpUntil(
      [&] {
        Json::Value request;
        request["cmd"] = "ice_state";
        request["pc"] = "publish";
        *peer = stack.Rtc().SlidesPeer(request);
        const int state = peer->get("state", -1).asInt();
        return state == static_cast<int>(rtcf::IceConnectionState::kConnected) ||
               state == static_cast<int>(rtcf::IceConnectionState::kCompleted);
      },
      std::chrono::seconds(10), std::chrono::milliseconds(200));
}

// The send status notice: one entry of the PC-stream label in `state`.
void ExpectSendStatus(const Expectation& notice, mt::EmMtChanState state) {
  const auto* status = Body<mt::TMtAssSndVidStatus>(notice, 0);
  ASSERT_NE(status, nullptr) << "no send status";
  ASSERT_EQ(status->ass_vid_snd_size(), 1) << OneLine(*status);
  EXPECT_EQ(status->ass_vid_snd(0).vid_lab(), mt::emPcStreamVidLab) << OneLine(*status);
  EXPECT_EQ(status->ass_vid_snd(0).chan_state(), state) << OneLine(*status);
}

// The session asks `request` (no body) and gets `answer` along the
// request's route.
Expectation Ask(WholeStack& stack, const char* request, const char* answer) {
  stack.Session().Send(request);
  Expectation got = stack.Session().Await(answer, kWait);
  EXPECT_TRUE(got.Found()) << "no " << answer;
  return got;
}

// The hang-up, the stop, and a log without an error line.
void HangUpStopAndCheckLog(WholeStack& stack) {
  stack.Watch().Clear();
  stack.Session().Send(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, U32(mt::emDisconnect_Normal));
  EXPECT_TRUE(stack.ArrivedInOrder(stack.Watch(), {ev::Ev_Mtpa_Hangup_Cmd, ev::Ev_Mtpa_CallDisconnected_Ntf}));
  EXPECT_EQ(stack.LinkStatesUntil(mt::emCallIdle).back(), static_cast<uint32_t>(mt::emCallIdle));
  EXPECT_EQ(stack.StopAll(), 0);
  stack.ExpectNoErrorLines();
}

// Each case: the whole stack with the media bridge and the second media
// peer, logged in and registered at the RTC server.
class ConfContentStack : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!mtstacktest::kMediaRuns) GTEST_SKIP() << mtstacktest::kNoMediaReason;
    stack_.emplace();
    ASSERT_TRUE(stack_->Up());
    stack_->LogInAndRegister();
  }

  WholeStack& Stack() { return *stack_; }

 private:
  std::optional<WholeStack> stack_;
};

TEST_F(ConfContentStack, VideoAssStreamPublishesSlidesReportsTheSendStatusAndStops) {
  WholeStack& stack = Stack();
  mtapitest::ApiSession& session = stack.Session();
  FakePeer& watch = stack.Watch();
  // The desktop subscribes the assistant stream's notices.
  session.Subscribe({ev::Ev_MT_BLL_Conf_AssSndSream_Status_Ntf, ev::Ev_MT_BLL_Conf_PcAssStream_StartEnc_Ntf,
                     ev::Ev_MT_BLL_Conf_PcAssStream_StopEnc_Ntf});
  watch.Subscribe({ev::Ev_Mtpa_OpenAssStream_Cmd, ev::Ev_Mtpa_CloseStream_Cmd, ev::Ev_Rtc_SendAssState_Ntf,
                   ev::Ev_MT_UnPub_Cmd});

  mt::TMtCallLinkSate connected;
  JoinMeeting(stack, &connected);
  if (HasFatalFailure()) return;
  // The main publish is answered before the content goes out.
  ASSERT_TRUE(AnswerSet(stack, kMainPub)) << stack.Rtc().Log();
  EXPECT_EQ(SlidesOffers(stack), 0u);

  // Open: the RTC service is told with the PC-stream label (the video
  // stream too goes as label 20), the bridge offers the slides connection,
  // the server takes the publish and the answer comes back to the bridge.
  watch.Clear();
  session.Send(ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, Bool(true));
  ASSERT_TRUE(stack.ArrivedInOrder(watch, {ev::Ev_Mtpa_OpenAssStream_Cmd, ev::Ev_MT_GetOffer_Cmd,
                                           ev::Ev_MT_GetOffer_Ntf, ev::Ev_MT_SetAnswer_Cmd,
                                           ev::Ev_Rtc_SendAssState_Ntf}))
      << stack.Rtc().Log();
  watch.Prepone(ev::Ev_Mtpa_OpenAssStream_Cmd).WithBodyCount(1).With(U32(mt::emPcStreamVidLab));
  // (The main publish may still be settling: its offers and answers pass
  // between.)
  EXPECT_TRUE(TakeOn(watch, ev::Ev_MT_GetOffer_Cmd, kAssPub).Found()) << "no offer asked of the slides connection";
  EXPECT_TRUE(TakeOn(watch, ev::Ev_MT_GetOffer_Ntf, kAssPub).Found()) << "no offer of the slides connection";
  EXPECT_TRUE(TakeOn(watch, ev::Ev_MT_SetAnswer_Cmd, kAssPub).Found()) << "no answer set on the slides connection";
  watch.Prepone(ev::Ev_Rtc_SendAssState_Ntf).With(U32(mt::emPcStreamVidLab)).With(U32(mt::emChanConnected));
  EXPECT_EQ(SlidesOffers(stack), 1u) << stack.Rtc().Log();
  // A transport of its own, apart from the main publish's.
  const std::string slidesTransport = SlidesTransport(stack);
  for (const Json::Value& frame : stack.Rtc().Frames("sdp_puboffer")) {
    if (!frame["data"].get("bSlides", false).asBool()) {
      EXPECT_NE(frame["data"].get("transportid", "").asString(), slidesTransport);
    }
  }
  Json::Value slides;
  EXPECT_TRUE(SlidesConnected(stack, &slides)) << "the slides peer: " << slides;
  ExpectSendStatus(session.Await(ev::Ev_MT_BLL_Conf_AssSndSream_Status_Ntf, kWait), mt::emChanConnected);
  EXPECT_TRUE(session.Await(ev::Ev_MT_BLL_Conf_PcAssStream_StartEnc_Ntf, kWait).Found());
  session.ExpectNone(ev::Ev_MT_BLL_Conf_PcAssStream_StopEnc_Ntf);
  // The channels take no part: nothing went to the protocol side's close.
  watch.ExpectNone(ev::Ev_Mtpa_CloseStream_Cmd);

  // Close: the RTC service is told without a body, the bridge drops the
  // senders and the server gets the publish stop; the desktop hears the
  // stream stopped.
  watch.Clear();
  session.Send(ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, Bool(false));
  ASSERT_TRUE(stack.ArrivedInOrder(watch, {ev::Ev_Mtpa_CloseStream_Cmd, ev::Ev_MT_UnPub_Cmd,
                                           ev::Ev_Rtc_SendAssState_Ntf}))
      << stack.Rtc().Log();
  watch.Prepone(ev::Ev_Mtpa_CloseStream_Cmd).WithBodyCount(0);
  watch.Prepone(ev::Ev_MT_UnPub_Cmd).With(U32(kAssPub));
  watch.Prepone(ev::Ev_Rtc_SendAssState_Ntf).With(U32(mt::emPcStreamVidLab)).With(U32(mt::emChanIdle));
  // The stop names the slides publish: its transport and the stream the
  // server gave it.
  ASSERT_TRUE(stack.WaitFrames("publish_stop", 1)) << stack.Rtc().Log();
  const std::vector<Json::Value> stops = stack.Rtc().Frames("publish_stop");
  ASSERT_EQ(stops.size(), 1u);
  const Json::Value& stop = stops[0]["data"];
  EXPECT_TRUE(stop.get("bSlides", false).asBool()) << stop;
  EXPECT_FALSE(slidesTransport.empty());
  EXPECT_EQ(stop.get("transportid", "").asString(), slidesTransport) << stop;
  ASSERT_EQ(stop["streaminfo"].size(), 1u) << stop;
  EXPECT_EQ(stop["streaminfo"][0].get("streamid", "").asString().rfind("server-video-", 0), 0u) << stop;
  ExpectSendStatus(session.Await(ev::Ev_MT_BLL_Conf_AssSndSream_Status_Ntf, kWait), mt::emChanIdle);
  EXPECT_TRUE(session.Await(ev::Ev_MT_BLL_Conf_PcAssStream_StopEnc_Ntf, kWait).Found());
  session.ExpectNone(ev::Ev_MT_BLL_Conf_PcAssStream_StartEnc_Ntf);
  watch.ExpectNone(ev::Ev_Mtpa_OpenAssStream_Cmd);
  EXPECT_EQ(SlidesOffers(stack), 1u);

  HangUpStopAndCheckLog(stack);
}

TEST_F(ConfContentStack, MeetingHoldsTheTotalsAnswersTheQueriesAndSwitchesTheMainVideoOff) {
  WholeStack& stack = Stack();
  mtapitest::ApiSession& session = stack.Session();
  FakePeer& watch = stack.Watch();
  watch.Subscribe({ev::Ev_Rtc_Close_MainVid_Cmd, ev::Ev_MT_BLL_Conf_MainVideoOff_Cmd});

  mt::TMtCallLinkSate connected;
  JoinMeeting(stack, &connected);
  if (HasFatalFailure()) return;

  // The total send bitrate: the call's up rate under both physical
  // bandwidths (8192 each, nothing told otherwise).
  const uint32_t up = connected.call_avial_up_rate();
  EXPECT_GT(up, 0u) << OneLine(connected);
  const uint32_t total = std::min(up, kStartBitrate);
  mt::TU16 stored;
  EXPECT_TRUE(stack.PumpUntil([&] { return Stored("emMt_Rt_TotalSndBitrate", &stored) && stored.value() == total; }))
      << "emMt_Rt_TotalSndBitrate " << OneLine(stored) << ", expected " << total;

  // No decoder plays a stream.
  EXPECT_EQ(StreamStatus(), static_cast<int64_t>(kNoStreamPlayed));

  // The remote loop is off (the send video channel answers, idle in a
  // meeting).
  Expectation loop = Ask(stack, ev::Ev_MT_BLL_GetRemoteLoopState_Req, ev::Ev_MT_BLL_GetRemoteLoopState_Rsp);
  const auto* on = Body<mt::TBOOL32>(loop, 2);
  EXPECT_NE(on, nullptr) << "no loop state";
  if (on != nullptr) {
    EXPECT_FALSE(on->value());
  }

  // Before the switch the main video is on.
  Expectation before = Ask(stack, ev::Ev_MT_BLL_Conf_GetCloseMainVid_Req, ev::Ev_MT_BLL_Conf_GetCloseMainVid_Rsp);
  const auto* offBefore = Body<mt::TBOOL32>(before, 0);
  ASSERT_NE(offBefore, nullptr) << "no main video state";
  EXPECT_FALSE(offBefore->value());

  // Main video off: registered at the RTC server, the command goes on to
  // the RTC service under its name, with the request's (absent) bodies.
  watch.Clear();
  session.Send(ev::Ev_MT_BLL_Conf_MainVideoOff_Cmd);
  ASSERT_TRUE(stack.ArrivedInOrder(watch, {ev::Ev_MT_BLL_Conf_MainVideoOff_Cmd, ev::Ev_Rtc_Close_MainVid_Cmd}));
  watch.Prepone(ev::Ev_Rtc_Close_MainVid_Cmd).WithBodyCount(0);
  EXPECT_TRUE(stack.PumpUntil([&] {
    return stack.ComponentLog().find("[CMtRtcConfCtrl::OnClose_MainVid_Cmd] media type set to audio only") !=
           std::string::npos;
  })) << "the RTC service took the command";
  Expectation after = Ask(stack, ev::Ev_MT_BLL_Conf_GetCloseMainVid_Req, ev::Ev_MT_BLL_Conf_GetCloseMainVid_Rsp);
  const auto* offAfter = Body<mt::TBOOL32>(after, 0);
  ASSERT_NE(offAfter, nullptr) << "no main video state";
  EXPECT_TRUE(offAfter->value());

  // The meeting goes on: the stream status and the total are unchanged.
  EXPECT_EQ(StreamStatus(), static_cast<int64_t>(kNoStreamPlayed));
  EXPECT_TRUE(Stored("emMt_Rt_TotalSndBitrate", &stored));
  EXPECT_EQ(stored.value(), total);

  HangUpStopAndCheckLog(stack);
}

}  // namespace
}  // namespace confcontentstack
