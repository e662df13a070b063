// The incoming-call window's model on the real adapters and client API, and
// MeetingHelp's rate conversions.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "meeting_fixture.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingcalledmodel.h"
#include "orb/meetinghelp.h"
#include "orb/orbmodel.h"

namespace orbmeetingtest {
namespace mcalledtest {

class MeetingCalledTest : public MeetingModelTest {
 protected:
  void SetUp() override {
    MeetingModelTest::SetUp();
    if (HasFatalFailure()) return;
    model.reset();
    Drain();
    ClearPosted();
  }
  orb::MeetingCalledModel called;
};

TEST_F(MeetingCalledTest, AcceptIsAVideoMeeting) {
  struct Row {
    const char* what;
    int32_t registerProtocol;
    const char* protocol;
  };
  const Row rows[] = {
      {"RTC", 2, "emrtc"},
      {"SIP", 1, "emsip"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    orb::OrbModel::setRegisterProtocol(row.registerProtocol);
    orb::OrbModel::setMeetingType(1);  // an audio meeting before
    called.acceptMeeting();
    Drain();
    EXPECT_EQ(orb::OrbModel::getMeetingType(), 0);
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_SetCallProtocolCfg_Cmd));
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_AcceptCall_Cmd));
    ExpectNothingPosted();
  }
}

TEST_F(MeetingCalledTest, Reject) {
  called.rejectConf();
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_RejectCall_Cmd));
  ExpectNothingPosted();
}

TEST(MeetingHelpTest, BitRateOfAPictureQuality) {
  const struct {
    int32_t quality;
    uint32_t rate;
  } rows[] = {{0, 2048}, {1, 1024}, {2, 256}, {3, 192}, {-1, 192}, {4, 192}, {INT_MIN, 192}, {INT_MAX, 192}};
  for (const auto& row : rows) EXPECT_EQ(orb::MeetingHelp::getBitRateByPictureQuality(row.quality), row.rate) << row.quality;
}

TEST(MeetingHelpTest, ResolutionOfACallRate) {
  const struct {
    int64_t rate;
    int32_t resolution;
  } rows[] = {{0, 3}, {192, 3}, {193, 5}, {512, 5}, {513, 17}, {2048, 17}, {2049, 21}, {8192, 21}};
  for (const auto& row : rows)
    EXPECT_EQ(orb::MeetingHelp::getNormalResolutionByCallRate(row.rate), row.resolution) << row.rate;
}

}  // namespace mcalledtest
}  // namespace orbmeetingtest
