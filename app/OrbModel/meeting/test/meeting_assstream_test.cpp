// The meeting model's own content stream: setSendAssistantStream sends the
// conference's command on the bus, with the flag, both ways; the answer
// (2040) comes back as an event.

#include <gtest/gtest.h>

#include "meeting_fixture.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetingmodel.h"

namespace orbmeetingtest {
namespace meeting_assstream_test_local {

class MeetingAssStreamTest : public MeetingModelTest {};

// One command per call, its flag as the call gave it (any non-zero is on).
TEST_F(MeetingAssStreamTest, TheRequestGoesOutWithTheFlag) {
  struct Case {
    int32_t on;
    const char* body;
  };
  const Case cases[] = {
      {1, "value: true"},
      {0, "value: false"},
      {7, "value: true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.on);
    (void)Drain();
    ClearPosted();
    model->setSendAssistantStream(c.on);
    (void)Drain();
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, {{"mt.TBOOL32", c.body}}, 1));
    ExpectNothingPosted();
  }
}

// Started then stopped: two commands, in that order.
TEST_F(MeetingAssStreamTest, StartThenStopSendsTwoCommandsInOrder) {
  (void)Drain();
  ClearPosted();
  model->setSendAssistantStream(1);
  model->setSendAssistantStream(0);
  (void)Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, {{"mt.TBOOL32", "value: true"}}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_VideoAssStream_Cmd, {{"mt.TBOOL32", "value: false"}}));
  ExpectNothingPosted();
}

}  // namespace meeting_assstream_test_local
}  // namespace orbmeetingtest
