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
  MeetingDetailData d;
  EXPECT_EQ(d.assistantStreamMode(), 0);
  EXPECT_FALSE(d.isSpeakerViewStyle());
  EXPECT_FALSE(d.isLogoShow());
  EXPECT_FALSE(d.name().has_value());
  EXPECT_EQ(d.p2pPortrait64(), nullptr);
}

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
  d.clearProperties();
  const auto v = (d.*c.get)();
  if (c.missing) {
    EXPECT_FALSE(v.has_value()) << c.field;
  } else {
    ASSERT_TRUE(v.has_value()) << c.field;
    EXPECT_EQ(*v, "") << c.field;
  }
}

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
  for (auto flag : {&MeetingDetailData::isMulitImage, &MeetingDetailData::isLogoShow,
                    &MeetingDetailData::isSpeakerViewStyle, &MeetingDetailData::isVmpModeNone,
                    &MeetingDetailData::isDisplayAssistantStream}) {
    EXPECT_TRUE((d.*flag)());
  }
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

TEST(MeetingRecordsTest, OngoingRecordIsOneSharedObject) {
  EXPECT_EQ(orb::OrbModel::getOngoingMeetingDetailData().get(), orb::OrbModel::getOngoingMeetingDetailData().get());
}

TEST(MeetingRecordsTest, ConfigResetHasCameraOnAndFrontCameraWithSoundOn) {
  orb::MeetingConfigData c;
  EXPECT_FALSE(c.isLocalCameraOn());
  c.setIsMute(true);
  c.setIsQuiet(true);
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
  for (int tick = 1; tick <= 11; ++tick) {
    (void)row.advanceCallingTick();
    shown.push_back({row.isCalling(), row.isRejectCall()});
  }
  for (int tick = 1; tick <= 11; ++tick) {
    const Shown s = shown[size_t(tick - 1)];
    if (tick < 5) {
      EXPECT_TRUE(s.calling && !s.rejected) << "tick " << tick;
    } else if (tick < 9) {
      EXPECT_TRUE(!s.calling && s.rejected) << "tick " << tick;
    } else {
      EXPECT_TRUE(!s.calling && !s.rejected) << "tick " << tick;
    }
  }
  EXPECT_EQ(row.isCallingCount(), 0u);
  EXPECT_EQ(row.isRejectCallCount(), 0u);
}

}  // namespace
}  // namespace orbmeetingtest
