// The meeting and member records, the stream records and their views.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "meeting_fixture.h"
#include "orb/meeting/meetingrecords.h"
#include "orb/meeting/rtcstreamrecords.h"
#include "orb/orbmodel.h"

namespace orbmeetingtest {
namespace {

using orb::MeetingDetailData;

// A record made with the plain initialiser: numbers 0, flags off, texts and
// references missing.
TEST(MeetingRecordsTest, NewDetailRecordIsAllZero) {
  // A new record and a reset one differ: assistantStreamMode is 0 here but 1 after
  // clearProperties(), and the logo and speaker view flags go from false to true.
  MeetingDetailData d;
  EXPECT_EQ(d.assistantStreamMode(), 0);
  EXPECT_FALSE(d.isSpeakerViewStyle());
  EXPECT_FALSE(d.isLogoShow());
  EXPECT_FALSE(d.name().has_value());
  EXPECT_EQ(d.p2pPortrait64(), nullptr);
}

// One row of the reset table. The accessors are held as member pointers, so one test body serves
// every text field; a field fits the table if its getter returns an optional string by value and
// its setter takes an OptText.
struct TextAfterReset {
  const char* field;
  std::optional<std::string> (MeetingDetailData::*get)() const;
  void (MeetingDetailData::*set)(orb::OptText);
  bool missing;  // nil after the reset (else "")
};

class DetailResetTextTest : public ::testing::TestWithParam<TextAfterReset> {};

TEST_P(DetailResetTextTest, TextsAreEmptyOrMissing) {
  const TextAfterReset& c = GetParam();
  MeetingDetailData d;
  (d.*c.set)(std::string("before"));
  // The field holds "before" at this point, so an empty or absent text afterwards can only come
  // from the reset and not from the record's initial state.
  d.clearProperties();
  const auto v = (d.*c.get)();
  // A nil text and an empty text count as different results. Of the rows below, recordId alone
  // expects nil; the other six expect a present but empty string.
  if (c.missing) {
    EXPECT_FALSE(v.has_value()) << c.field;
  } else {
    // This has to be fatal, because the next check dereferences the optional, which is undefined
    // when it holds nothing.
    ASSERT_TRUE(v.has_value()) << c.field;
    EXPECT_EQ(*v, "") << c.field;
  }
}

// The lambda makes the field name the suffix of the test name, so a new row needs a unique name
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Fields, DetailResetTextTest,
    ::testing::Values(TextAfterReset{"name", &MeetingDetailData::name, &MeetingDetailData::setName, false},
                      TextAfterReset{"e164", &MeetingDetailData::e164, &MeetingDetailData::setE164, false},
                      TextAfterReset{"startTimeDate", &MeetingDetailData::startTimeDate,
                                     &MeetingDetailData::setStartTimeDate, false},
                      TextAfterReset{"managerName", &MeetingDetailData::managerName,
                                     &MeetingDetailData::setManagerName, false},
                      TextAfterReset{"speakerName", &MeetingDetailData::speakerName,
                                     &MeetingDetailData::setSpeakerName, false},
                      TextAfterReset{"shareConfLinkString", &MeetingDetailData::shareConfLinkString,
                                     &MeetingDetailData::setShareConfLinkString, false},
                      TextAfterReset{"recordId", &MeetingDetailData::recordId, &MeetingDetailData::setRecordId, true}),
    [](const auto& info) { return std::string(info.param.field); });

// The reset is not a return to the initial state. It sorts the fields into three groups: those
// cleared, the layout settings switched on, and those that survive. The setters below use values
// unlike the cleared ones, so a field landing in the wrong group shows up.
TEST(MeetingRecordsTest, DetailResetTurnsLayoutFlagsOnAndKeepsTheKeptOnes) {
  MeetingDetailData d;
  d.setP2pPortrait64(std::make_shared<const orb::Bytes>(orb::Bytes{1, 2, 3}));
  d.setMeetingType(1);
  d.setMemberNumberType(1);
  d.setMaxJoinMt(192);
  d.setTerminalRate(2048);
  d.setMeetingEncrypt(4);
  d.setMeetingEncryptString(std::string("AES_GCM_128"));
  d.setMeetingEndTime(std::string("18:00"));
  d.setEndTimeDate(std::string("2026-12-30"));
  d.setMixType(2);
  d.setIsOpenModel(true);
  d.setIsManager(true);
  d.setMeetingBitRate(64);
  d.clearProperties();
  EXPECT_EQ(d.p2pPortrait64(), nullptr);
  // The list is deduced from its elements, so each getter put here must have the same signature, a
  // const method returning bool.
  for (auto flag : {&MeetingDetailData::isMulitImage, &MeetingDetailData::isLogoShow,
                    &MeetingDetailData::isSpeakerViewStyle, &MeetingDetailData::isVmpModeNone,
                    &MeetingDetailData::isDisplayAssistantStream}) {
    EXPECT_TRUE((d.*flag)());
  }
  // The mode belongs with the layout flags: the reset sets it to 1, not 0.
  EXPECT_EQ(d.assistantStreamMode(), 1);
  EXPECT_FALSE(d.isManager());
  EXPECT_EQ(d.meetingBitRate(), 0);
  // Kept.
  EXPECT_EQ(d.meetingType(), 1);
  EXPECT_EQ(d.memberNumberType(), 1);
  EXPECT_EQ(d.maxJoinMt(), 192);
  EXPECT_EQ(d.terminalRate(), 2048);
  EXPECT_EQ(d.meetingEncrypt(), 4);
  EXPECT_EQ(d.meetingEncryptStringText(), "AES_GCM_128");
  EXPECT_EQ(d.meetingEndTimeText(), "18:00");
  EXPECT_EQ(d.endTimeDateText(), "2026-12-30");
  EXPECT_EQ(d.mixType(), 2);
  EXPECT_TRUE(d.isOpenModel());
}

// Both calls must give the same pointer, so a change made through one holder is seen by the
// others. A test that alters this record has to reset it afterwards.
TEST(MeetingRecordsTest, OngoingRecordIsOneSharedObject) {
  EXPECT_EQ(orb::OrbModel::getOngoingMeetingDetailData().get(), orb::OrbModel::getOngoingMeetingDetailData().get());
}

TEST(MeetingRecordsTest, ConfigResetHasCameraOnAndFrontCameraWithSoundOn) {
  orb::MeetingConfigData c;
  // The camera is off in a new record and on after clearProperties(), so the two states are not
  // interchangeable.
  EXPECT_FALSE(c.isLocalCameraOn());
  c.setIsMute(true);
  c.setIsQuiet(true);
  // Like the other setters here, this gives the opposite of the value expected after the reset;
  // leaving it out would let the front camera check pass without the reset doing anything.
  c.setIsFrontCamera(false);
  c.setCurrentMeetingType(1);
  c.setCurrentMemberNumberType(1);
  c.clearProperties();
  EXPECT_TRUE(c.isLocalCameraOn());
  EXPECT_TRUE(c.isFrontCamera());
  EXPECT_FALSE(c.isMute());
  EXPECT_FALSE(c.isQuiet());
  EXPECT_EQ(c.currentMeetingType(), 0);
  EXPECT_EQ(c.currentMemberNumberType(), 0);
}

// The invitee timer: 5 ticks calling, then 4 ticks rejected, then neither.
TEST(MeetingRecordsTest, InviteeRowCallsFiveTicksThenRejectsFour) {
  orb::MemberDetailData row;
  row.startCalling();
  struct Shown {
    bool calling;
    bool rejected;
  };
  std::vector<Shown> shown;
  // Eleven ticks run two past the end of the rejected phase, which shows that the row stays idle
  // and does not start over.
  for (int tick = 1; tick <= 11; ++tick) {
    (void)row.advanceCallingTick();
    shown.push_back({row.isCalling(), row.isRejectCall()});
  }
  for (int tick = 1; tick <= 11; ++tick) {
    const Shown s = shown[size_t(tick - 1)];
    // The fifth tick itself makes the change, so the state read after a tick is calling for 1 to
    // 4, rejected for 5 to 8 and neither from 9 on.
    if (tick < 5) {
      EXPECT_TRUE(s.calling && !s.rejected) << "tick " << tick;
    } else if (tick < 9) {
      EXPECT_TRUE(!s.calling && s.rejected) << "tick " << tick;
    } else {
      EXPECT_TRUE(!s.calling && !s.rejected) << "tick " << tick;
    }
  }
  // Both counters are back at 0 even after the idle ticks 10 and 11, so ticks on a row in neither
  // state leave nothing counted.
  EXPECT_EQ(row.isCallingCount(), 0u);
  EXPECT_EQ(row.isRejectCallCount(), 0u);
}

// ---- RTC stream records

using Kind = mtrtcmphost::RtcTrack::Kind;
using Renderer = orb::VideoViewFactory::Renderer;

class StreamRecordsTest : public MeetingModelTest {};

TEST_F(StreamRecordsTest, VideoRecordFromTheStreamInfo) {
  // The id is longer than the 128 characters the record is expected to keep, so "tail" must be cut
  // off. The numbers 3 and 9 come back as the MCU and terminal ids.
  TRtcStreamInfo_Api info = Stream(std::string(128, 'v') + "tail", 3, 9, false, true);
  info.Simcast[0] = 13;
  info.Simcast[1] = 12;
  info.Simcast[2] = 3;
  info.Simcast[3] = 0;
  info.bySimcastNum = 3;
  info.bIsConfVmp = 0x100;  // only the low byte counts
  auto video = std::make_shared<orb::RtcStreamVideoData>();
  model->translateTRtcStreamInfo(info, *video);
  EXPECT_EQ(video->streamIdText(), std::string(128, 'v'));
  EXPECT_EQ(video->mcuId(), 3u);
  EXPECT_EQ(video->terminalId(), 9u);
  EXPECT_FALSE(video->isAudio());
  EXPECT_TRUE(video->isAssistant());
  EXPECT_EQ(video->resolutionCount(), 3u);
  EXPECT_EQ(video->firstResolution(), 13u);
  EXPECT_EQ(video->secondResolution(), 12u);
  EXPECT_EQ(video->thirdResolution(), 3u);
  EXPECT_EQ(video->fourthResolution(), 0u);
  // The value 0x100 is not zero, but its low byte is 0x00, so the flag reads false. With 1 the low
  // byte is 0x01 and the same record turns true on the second translation.
  EXPECT_FALSE(video->isConfVmp());
  // The record already has a 16 by 9 size before any view has reported one; hasFrame() tells
  // whether there is a real picture.
  EXPECT_EQ(video->videoSize(), (orb::SizeD{16.0, 9.0}));
  EXPECT_FALSE(video->hasFrame());
  // The record was made without a factory, so the translation must also have handed over the
  // model's own.
  EXPECT_EQ(video->viewFactory(), views);
  info.bIsConfVmp = 1;
  model->translateTRtcStreamInfo(info, *video);
  EXPECT_TRUE(video->isConfVmp());
}

TEST_F(StreamRecordsTest, AudioRecordFromTheStreamInfo) {
  auto audio = std::make_shared<orb::RtcStreamAudioData>();
  model->translateTRtcStreamInfo(Stream("mix-audio", 0, 0, true, false, true), *audio);
  EXPECT_EQ(audio->streamIdText(), "mix-audio");
  EXPECT_TRUE(audio->isAudio());
  EXPECT_TRUE(audio->isMixed());
  EXPECT_EQ(audio->terminalId(), 0u);
  EXPECT_FALSE(audio->canBeHeard());
}

// One choice of renderer with its outcome. Metal is used when it is available and OpenGL is not
// asked for; the mirrored flag ends up true only when mirroring was requested and Metal was
// chosen.
struct ViewCase {
  const char* name;
  bool metalAvailable;
  bool opengl;
  bool mirrored;
  Renderer renderer;
  bool mirroredFlag;
};

// The fixture base already brings the gtest Test class, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class StreamViewTest : public MeetingModelTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(StreamViewTest, MakesOneViewPerTrack) {
  const ViewCase& c = GetParam();
  views->SetMetalAvailable(c.metalAvailable);
  auto video = std::make_shared<orb::RtcStreamVideoData>();
  video->setViewFactory(views);
  video->setVideoTrack(FakeRtcHelper::Track("track-1", Kind::kVideo, "s1"));
  video->setRtcGLVideoViewWithMirrored(c.mirrored, c.opengl);
  video->setRtcGLVideoViewWithMirrored(c.mirrored, c.opengl);  // a second request keeps the first view
  // Fatal, since the next line takes element 0 of the list.
  ASSERT_EQ(views->Views().size(), 1u);
  const auto view = views->Views()[0];
  EXPECT_EQ(video->rtcGLVideoView(), view);
  EXPECT_EQ(view->Renderer(), c.renderer);
  EXPECT_EQ(video->isRtcGLVideoViewMirrored(), c.mirroredFlag);
  // Two requests leave one attach event: the second finds the view already showing this track and
  // does not attach again.
  EXPECT_EQ(view->Events(), std::vector<std::string>{"attach:track-1"});
}

// In the OpenGLForcedMirrored row Metal is available, yet the explicit request wins, giving
// kOpenGL and a mirrored flag of false despite the mirrored request.
INSTANTIATE_TEST_SUITE_P(Cases, StreamViewTest,
                         ::testing::Values(ViewCase{"Metal", true, false, false, Renderer::kMetal, false},
                                           ViewCase{"MetalMirrored", true, false, true, Renderer::kMetal, true},
                                           ViewCase{"OpenGLForcedMirrored", true, true, true, Renderer::kOpenGL, false},
                                           ViewCase{"NoMetalMirrored", false, false, true, Renderer::kOpenGL, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StreamRecordsTest, NoTrackNoViewUntilOneIsAttached) {
  auto video = model->makeVideoData();
  EXPECT_EQ(video->viewFactory(), views);
  video->setRtcGLVideoView();
  // Without a track the request is dropped before the factory makes anything, and it is not
  // remembered: the view appears only after a track is set and a view is requested again.
  EXPECT_EQ(video->rtcGLVideoView(), nullptr);
  EXPECT_TRUE(views->Views().empty());
  video->setVideoTrack(FakeRtcHelper::Track("late", Kind::kVideo, "s1"));
  video->setRtcGLVideoViewWithOpengl(false);
  ASSERT_EQ(views->Views().size(), 1u);
  EXPECT_EQ(views->Views()[0]->Attached()->trackId, "late");
}

TEST_F(StreamRecordsTest, ClearingTearsDownTheViewAndDropsTheTrack) {
  auto video = std::make_shared<orb::RtcStreamVideoData>();
  video->setViewFactory(views);
  video->clearRtcGLVideoView();  // no view: nothing
  video->setStreamId(std::string("s1"));
  video->setVideoTrack(FakeRtcHelper::Track("t1", Kind::kVideo, "s1"));
  video->setRtcGLVideoView();
  const auto view = views->Views().at(0);
  video->clearRtcGLVideoView();
  // The order matters here: the view is detached from its track first, then given an empty
  // picture, then taken out of its parent.
  EXPECT_EQ(view->Events(), (std::vector<std::string>{"attach:t1", "detach", "renderNil", "removeFromSuperview"}));
  EXPECT_EQ(video->rtcGLVideoView(), nullptr);
  // Clearing drops the track as well as the view, while the stream id stays. Playing again
  // therefore needs setVideoTrack() before the next view request.
  EXPECT_EQ(video->videoTrack(), nullptr);
  EXPECT_EQ(video->streamIdText(), "s1");
  video->clearRtcGLVideoView();
  // The count stays at the four events above, so a repeated clear does not touch the old view.
  EXPECT_EQ(view->Events().size(), 4u);
  // A new track gets a new view.
  video->setVideoTrack(FakeRtcHelper::Track("t2", Kind::kVideo, "s1"));
  video->setRtcGLVideoView();
  ASSERT_EQ(views->Views().size(), 2u);
  EXPECT_EQ(views->Views()[1]->Attached()->trackId, "t2");
}

// The bridge gives the stream a new track (same ids) while its view is up:
// the one view renders the new track; the same track again attaches nothing.
TEST_F(StreamRecordsTest, TheViewFollowsANewTrackOfItsStream) {
  auto video = std::make_shared<orb::RtcStreamVideoData>();
  video->setViewFactory(views);
  const auto first = FakeRtcHelper::Track("video-s1", Kind::kVideo, "s1");
  video->setVideoTrack(first);
  video->setRtcGLVideoView();
  video->setRtcGLVideoView();
  ASSERT_EQ(views->Views().size(), 1u);
  const auto view = views->Views()[0];
  EXPECT_EQ(view->Events(), std::vector<std::string>{"attach:video-s1"});

  // A different object with the same ids as the first. A new attach is expected for it, so the
  // record must tell tracks apart by object and not by id.
  const auto second = FakeRtcHelper::Track("video-s1", Kind::kVideo, "s1");
  video->setVideoTrack(second);
  video->setRtcGLVideoViewWithOpengl(false);
  video->setRtcGLVideoViewWithOpengl(false);
  ASSERT_EQ(views->Views().size(), 1u);
  EXPECT_EQ(video->rtcGLVideoView(), view);
  EXPECT_EQ(view->Attached(), second);
  EXPECT_EQ(view->Events(), (std::vector<std::string>{"attach:video-s1", "attach:video-s1"}));

  // Back to the first track (still alive): attached again.
  video->setVideoTrack(first);
  video->setRtcGLVideoView();
  EXPECT_EQ(view->Attached(), first);
  // Three attaches in all: first, second, then first again. Going back counts as a change because
  // the comparison is with the track last attached, not with every track seen.
  EXPECT_EQ(view->CountOf("attach:video-s1"), 3u);

  // Torn down and played again: a new view for the track.
  video->clearRtcGLVideoView();
  video->setVideoTrack(first);
  video->setRtcGLVideoView();
  ASSERT_EQ(views->Views().size(), 2u);
  EXPECT_EQ(views->Views()[1]->Events(), std::vector<std::string>{"attach:video-s1"});
  // The old view still has its three attaches, so the replay went wholly to the new view.
  EXPECT_EQ(view->CountOf("attach:video-s1"), 3u);
}

TEST_F(StreamRecordsTest, ViewSizeReportsLandInTheRecord) {
  auto video = std::make_shared<orb::RtcStreamVideoData>();
  video->setViewFactory(views);
  video->setVideoTrack(FakeRtcHelper::Track("t1", Kind::kVideo, "s1"));
  int raised = 0;
  video->setDidChangeVideoSizeBlock([&] { ++raised; });
  video->setRtcGLVideoView();
  views->Views().at(0)->ReportSize(1280, 720);
  EXPECT_EQ(video->videoSize(), (orb::SizeD{1280, 720}));
  EXPECT_EQ(raised, 1);
  // With the callback removed, a size report must still update the record; only the notification
  // stops, so raised stays at 1.
  video->setDidChangeVideoSizeBlock(nullptr);
  views->Views().at(0)->ReportSize(640, 360);
  EXPECT_EQ(video->videoSize(), (orb::SizeD{640, 360}));
  EXPECT_EQ(raised, 1);
}

// A record without a factory of its own uses the application's default
// (none: no view, nothing breaks).
TEST_F(StreamRecordsTest, DefaultFactoryMakesNoViewsUntilInstalled) {
  auto video = std::make_shared<orb::RtcStreamVideoData>();
  video->setVideoTrack(FakeRtcHelper::Track("t1", Kind::kVideo, "s1"));
  video->setRtcGLVideoView();
  EXPECT_EQ(video->rtcGLVideoView(), nullptr);
  // The same record gets its view after this call, so the default is looked up at the time of the
  // request and not fixed when the record is made.
  orb::VideoViewFactory::installDefault(views);
  video->setRtcGLVideoView();
  EXPECT_NE(video->rtcGLVideoView(), nullptr);
  // The default outlives this test's record, so it is taken out again; otherwise later tests in
  // the process would get views from this fixture's factory.
  orb::VideoViewFactory::installDefault(nullptr);
}

TEST(MeetingPortsTest, PlainTextMeasureGrowsWithTheText) {
  orb::PlainTextMeasure m;
  const double one = m.historyLineHeight("short");
  EXPECT_GT(one, 0);
  // Only the order of the heights is checked, 400 characters against 5, so the estimate can be
  // tuned without changing the test.
  EXPECT_GT(m.historyLineHeight(std::string(400, 'x')), one);
  // A last argument of 0 must give a height of exactly 0, even though the text is not empty.
  EXPECT_EQ(m.heightOfText("x", 14, 0), 0);
}

}  // namespace
}  // namespace orbmeetingtest
