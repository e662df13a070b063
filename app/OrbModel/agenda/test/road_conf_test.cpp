// The meeting model in a conference on the whole road: the chair, the floor,
// muting both ways, the end of the meeting and its prolongation, the
// recording the platform runs with its recorder in the room, the data
// meeting on the fake data-conference server, and the composed picture.
// The room's terminals 192,3 and 192,4 and the platform are the fakes'; the
// adapters and the models are the desktop's.
#include <gtest/gtest.h>
#include <json/json.h>

#include <optional>
#include <string>
#include <vector>

#include "mtstacktest/api_road.h"
#include "road_fixture.h"

// The media library is not instrumented for the thread sanitizer: the road
// carries a call with media, so it is left out of such a build (the models'
// own tests run there).
#if !defined(__SANITIZE_THREAD__)

namespace orbagendaroad {
namespace road_conf_local {

class ConfRoad : public AgendaRoad {
 protected:
  void SetUp() override {
    AgendaRoad::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(SignIn());
    MakeMeetingModels();
    ASSERT_NO_FATAL_FAILURE(JoinMeeting(mtstacktest::kMeetingE164));
  }

  // The frames of msgid the RTC server received so far.
  std::vector<Json::Value> Frames(const std::string& msgid) { return stack_->Rtc().Messages(msgid); }
  // Waits until the server has received count frames of msgid.
  bool FramesCame(const std::string& msgid, size_t count = 1) { return stack_->WaitFrames(msgid, count); }
  void Play(const std::string& msgid, const Json::Value& options = Json::Value(Json::objectValue)) {
    ASSERT_FALSE(stack_->Rtc().Play(msgid, options).empty()) << msgid;
  }
  static Json::Value Options(std::initializer_list<std::pair<const char*, Json::Value>> pairs) {
    Json::Value out(Json::objectValue);
    for (const auto& [key, value] : pairs) out[key] = value;
    return out;
  }
};

// The chair applied for and granted: the view hears kind 0 with YES. The
// room's terminal 4 asks to speak: the chair's view hears (1, "terminal 4",
// YES); the chair accepts and the server gets specSpeaker_req for 192,4.
// The chair mutes terminal 3: makeTerMute_cmd with its label. The room mutes
// this terminal: the view hears the microphone muted. The meeting will end
// in 5 minutes: the chair's view is offered the prolongation (2, "5", YES);
// 30 minutes asked reach the server as delayConfTime_req, which the room
// grants (2067) and announces (2065).
TEST_F(ConfRoad, ChairFloorMutingAndProlongationThroughTheRoom) {
  meeting_->applyChairman();
  ASSERT_TRUE(FramesCame("applyChair_req")) << stack_->Rtc().Log();
  ASSERT_TRUE(Until([&] { return detailChanges_.Has([](const KindFlag& c) { return c.kind == 0 && c.flag; }); }))
      << "no chair change reported; changes " << detailChanges_.Size();
  EXPECT_TRUE(meeting_->meetingDetailData()->isManager());

  // The floor: terminal 4 applies, the chair accepts.
  Play("applySpeaker_ind", Options({{"label", kRoadListedTerminal}}));
  ASSERT_TRUE(Until([&] {
    return applies_.Has([](const KindName& a) { return a.kind == 1 && a.name == "terminal 4" && a.added; });
  })) << "no speak request reported; reports " << applies_.Size();
  ASSERT_EQ(meeting_->applySpeakMemberArray().size(), 1u);
  meeting_->acceptApplySpeakAtIndex(0);
  ASSERT_TRUE(FramesCame("specSpeaker_req")) << stack_->Rtc().Log();
  EXPECT_TRUE(FrameLabelIs(Frames("specSpeaker_req").back(), kRoadMcu, kRoadListedTer));

  // The chair mutes terminal 3.
  const orb::MeetingMemberDataPtr third = Member(kRoadMediaTer);
  ASSERT_NE(third, nullptr);
  meeting_->setMemberMuteWith(*third, true);
  ASSERT_TRUE(FramesCame("makeTerMute_cmd")) << stack_->Rtc().Log();
  const Json::Value mute = Frames("makeTerMute_cmd").back();
  EXPECT_TRUE(FrameLabelIs(mute, kRoadMcu, kRoadMediaTer, "label")) << mute;
  EXPECT_TRUE(mute["data"]["bturnon"].asBool()) << mute;

  // The room mutes this terminal.
  Play("makeTerMute_cmd", Options({{"label", "192,2"}, {"on", true}}));
  ASSERT_TRUE(Until([&] { return microphone_.Has([](bool m) { return m; }); }))
      << "no microphone change reported";

  // The meeting's end: 4 minutes tell nothing, 5 offer the prolongation.
  Play("confWillEnd_ind", Options({{"time", 4}}));
  Play("confWillEnd_ind", Options({{"time", 5}}));
  ASSERT_TRUE(Until([&] {
    return applies_.Has([](const KindName& a) { return a.kind == 2 && a.name == "5" && a.added; });
  })) << "no prolongation offered";
  EXPECT_FALSE(applies_.Has([](const KindName& a) { return a.kind == 2 && a.name == "4"; }));
  EXPECT_FALSE(messages_.Has([](const KindText& m) { return m.kind == 4; })) << "the chair is told no remaining time";
  meeting_->delayMeeting(30);
  ASSERT_TRUE(FramesCame("delayConfTime_req")) << stack_->Rtc().Log();
  EXPECT_EQ(Frames("delayConfTime_req").back()["data"]["time"].asUInt(), 30u);
  // The room grants it (2067) and tells the meeting its new length (2065).
  EXPECT_TRUE(stack_->AwaitNote("2067").has_value()) << "no prolongation result";
  EXPECT_TRUE(stack_->AwaitNote("2065").has_value()) << "no prolongation notice";

  ASSERT_NO_FATAL_FAILURE(LeaveMeeting());
  stack_->ExpectNoErrorLines();
}

// The recording (the chair's): the start reaches the platform with the
// meeting's number and the recorder (a terminal of type 5) joins the room,
// which makes the chair read the record list: the recording's state is 1;
// pause, resume and stop reach the platform and each is reported; the
// recorder leaves. The platform also tells the room of each change
// (recordinfo_notify, then confinfo_ind with the recording's state): the
// service takes the first quietly and the second keeps the meeting's number.
TEST_F(ConfRoad, RecordingThroughThePlatformWithItsRecorderInTheRoom) {
  meeting_->applyChairman();
  ASSERT_TRUE(Until([&] { return meeting_->meetingDetailData()->isManager(); })) << "not chair";

  meeting_->startRecordWithPublishMode(false);
  ASSERT_TRUE(Until([&] { return recordStates_.Has([](const auto& s) { return s.first == 0 && s.second; }); }))
      << "no recording start reported; errors " << recordErrors_.Size();
  const std::vector<webapitest::FakeRequest> starts = PlatformRequests("POST", "/api/v1/vc/recorders");
  ASSERT_EQ(starts.size(), 1u);
  const Json::Value start = ParamsOf(starts[0]);
  EXPECT_EQ(start["confID"].asString(), mtstacktest::kMeetingE164) << start;
  EXPECT_EQ(start["bMainStream"].asBool(), true) << start;
  const std::string recordId = meeting_->meetingDetailData()->recordId().value_or("");
  EXPECT_FALSE(recordId.empty());
  // The recorder's join makes the chair ask for the record list: the
  // recording is there, its state 1.
  ASSERT_TRUE(Until([&] { return meeting_->meetingDetailData()->recordType() == 1; }))
      << "recording state " << meeting_->meetingDetailData()->recordType() << "; platform: "
      << Platform("state")["rtc_events"];
  EXPECT_FALSE(PlatformRequests("GET", "/api/v1/vc/recorders").empty());
  EXPECT_TRUE(recordInfos_.Has([](bool present) { return present; }));
  EXPECT_EQ(meeting_->meetingDetailData()->recordId().value_or(""), recordId);

  meeting_->modifyRecordState(true);
  ASSERT_TRUE(Until([&] { return recordStates_.Has([](const auto& s) { return s.first == 2 && s.second; }); }))
      << "no pause reported";
  meeting_->modifyRecordState(false);
  ASSERT_TRUE(Until([&] { return recordStates_.Has([](const auto& s) { return s.first == 3 && s.second; }); }))
      << "no resume reported";
  const std::vector<webapitest::FakeRequest> changes = PlatformRequests("PUT", "/api/v1/vc/recorders/" + recordId);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(ParamsOf(changes[0])["emRecordCmd"].asString(), "emPauseRecord") << changes[0].body;
  EXPECT_EQ(ParamsOf(changes[1])["emRecordCmd"].asString(), "emContinueRecord") << changes[1].body;
  meeting_->stopRecord();
  ASSERT_TRUE(Until([&] { return recordStates_.Has([](const auto& s) { return s.first == 1 && s.second; }); }))
      << "no stop reported";
  EXPECT_EQ(PlatformRequests("DELETE", "/api/v1/vc/recorders/" + recordId).size(), 1u);
  EXPECT_TRUE(Until([&] { return !meeting_->meetingDetailData()->recordId().has_value(); }));
  EXPECT_TRUE(Until([&] {
    const Json::Value events = Platform("state")["rtc_events"];
    bool left = false;
    for (const Json::Value& event : events) left = left || event.asString() == "recorder leaves: ok";
    return left;
  })) << "the recorder did not leave the room: " << Platform("state")["rtc_events"];
  EXPECT_TRUE(recordErrors_.Snapshot().empty());
  // The room's conference information of each change kept the number.
  EXPECT_EQ(meeting_->meetingDetailData()->e164().value_or(""), mtstacktest::kMeetingE164);

  ASSERT_NO_FATAL_FAILURE(LeaveMeeting());
  stack_->ExpectNoErrorLines();
}

// The data meeting joined on the data-conference server (after the
// service's login there): 8034, the join reported (0, YES), the model
// joined, then its user list (8047).
TEST_F(ConfRoad, DataMeetingJoinedOnTheDataConferenceServer) {
  ASSERT_NO_FATAL_FAILURE(SignInToDataConference());
  meeting_->joinDataMeeting();
  ASSERT_TRUE(stack_->AwaitNote("8034").has_value()) << "no data-meeting join result";
  ASSERT_TRUE(Until([&] { return dataMeeting_.Has([](const StepResult& s) { return s.step == 0 && s.success; }); }))
      << "no data-meeting join reported";
  EXPECT_TRUE(meeting_->meetingDetailData()->isDataMeetingJoined());
  EXPECT_TRUE(stack_->AwaitNote("8047").has_value()) << "no data-meeting user list";
  const std::vector<mtdcstest::DcsFrame> creates = stack_->Dcs().FramesOf("MT_DCS_CREATE_CONF_REQ");
  ASSERT_EQ(creates.size(), 1u);
  EXPECT_NE(creates[0].text.find(std::string("\"confE164\":\"") + mtstacktest::kMeetingE164 + "\""), std::string::npos)
      << creates[0].text;

  ASSERT_NO_FATAL_FAILURE(LeaveMeeting());
  stack_->ExpectNoErrorLines();
}

// The room's composed picture, forced on everyone (vmpParam_notify of
// terminals 3 and 4, mode 1, forced, published): the conference's custom
// layout (2109) reaches the model, which records the mode and tells the view
// the forced broadcast began (YES).
TEST_F(ConfRoad, ForcedComposedPictureOfTheRoomReachesTheModel) {
  // The room's stream list first: a list without a composed picture that
  // came after the layout would end the composed mode again.
  ASSERT_TRUE(stack_->AwaitNote("2273").has_value()) << "no stream list from the room";
  ASSERT_TRUE(Until([&] { return !meeting_->playedRtcStreamsArray().empty(); })) << "the room's streams are not played";
  // The subscription's transport answer settles the lists: answered after
  // the room's list, it posts the list once more, so the layout waits for
  // that answer and for the notice of every list posted since the room's
  // list waited (one "post stream_list" line each; on a slow machine the
  // notice comes a while after the line). (The component log is the test
  // program's: the room's list of this test is its last one that waited for
  // the answer.)
  auto listNotices = [&] {
    size_t n = 0;
    for (const mtstacktest::ApiNote& note : stack_->Notes()) n += note.name == "2273" ? 1 : 0;
    return n;
  };
  size_t posted = 0;
  ASSERT_TRUE(Until([&] {
    const std::string log = stack_->ComponentLog();
    const size_t waited = log.rfind("tranid is null, wait for trans_rsp");
    if (waited == std::string::npos) return true;
    if (log.find("[CMtRtcConfCtrl::OnTransport_Rsp] con=1", waited) == std::string::npos) return false;
    posted = 0;
    for (size_t at = log.find("] post stream_list:", waited); at != std::string::npos;
         at = log.find("] post stream_list:", at + 1)) {
      ++posted;
    }
    return listNotices() >= posted;
  })) << "the subscription's transport was not answered, or the lists it posted (" << posted << ") did not come";
  for (size_t n = stack_->PendingNotes("2273").size(); n > 0; --n) {
    ASSERT_TRUE(stack_->AwaitNote("2273").has_value());
  }
  Json::Value labels(Json::arrayValue);
  labels.append(kRoadMediaTerminal);
  labels.append(kRoadListedTerminal);
  Play("vmpParam_notify", Options({{"labels", labels}, {"mode", 1}, {"style", 2}, {"force", true}, {"publish", true}}));
  ASSERT_TRUE(stack_->AwaitNote("2109").has_value()) << "no custom layout notice";
  ASSERT_TRUE(Until([&] { return forceBroadcasts_.Has([](bool began) { return began; }); }))
      << "no forced broadcast reported; reports " << forceBroadcasts_.Size();
  EXPECT_EQ(meeting_->meetingVmpMode(), 1);
  EXPECT_TRUE(meeting_->meetingDetailData()->isForceBroadcast());
  EXPECT_FALSE(meeting_->meetingDetailData()->isVmpModeNone());

  ASSERT_NO_FATAL_FAILURE(LeaveMeeting());
  stack_->ExpectNoErrorLines();
}

// The room's smaller notices reach the models: its VIP list (2120) names
// terminal 3, a short message (2114) comes, and an invitation that failed
// without naming the invitee (2063) tells the view, this terminal not being
// chair, message kind 8 alone.
TEST_F(ConfRoad, RoomNoticesVipListShortMessageAndFailedInvitation) {
  Json::Value vips(Json::arrayValue);
  vips.append(kRoadMediaTerminal);
  Play("viplist_notify", Options({{"labels", vips}}));
  ASSERT_TRUE(stack_->AwaitNote("2120").has_value()) << "no VIP list";
  ASSERT_TRUE(Until([&] {
    for (const TMtId_Api& id : meeting_->vipListArray()) {
      if (id.dwMcuId == kRoadMcu && id.dwTerId == kRoadMediaTer) return true;
    }
    return false;
  })) << "terminal 3 is not on the VIP list; entries " << meeting_->vipListArray().size();

  Play("simpleMsg_ind", Options({{"text", "the room says hello"}, {"src", kRoadListedTerminal}}));
  ASSERT_TRUE(stack_->AwaitNote("2114").has_value()) << "no short message";

  Play("inviteTerminal_error", Options({{"name", ""}, {"reason", 4}}));
  ASSERT_TRUE(stack_->AwaitNote("2063").has_value()) << "no failed invitation";
  ASSERT_TRUE(Until([&] { return messages_.Has([](const KindText& m) { return m.kind == 8 && !m.text; }); }))
      << "the failed invitation is not reported";

  ASSERT_NO_FATAL_FAILURE(LeaveMeeting());
  stack_->ExpectNoErrorLines();
}

}  // namespace road_conf_local
}  // namespace orbagendaroad

#endif  // !defined(__SANITIZE_THREAD__)
