// The scheduled-meeting list, by direct calls: which states a listed and a
// declined meeting keep out of clash detection and out of the declined
// groups (the pages never deliver some of these states, so only direct
// calls reach them).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "agenda_fixture.h"

namespace orbagendatest {

class ReviewAgendaListStates : public MeetingAgendaModelTest {
 protected:
  orb::MeetingAgendaDataPtr Meeting(uint32_t status) const {
    auto a = std::make_shared<orb::MeetingAgendaData>();
    a->setMeetingID("s" + std::to_string(status));
    // Not begun yet: a started state is not running now.
    a->setStartTime(QueryTimeText(int64_t(kServerTime) + 3600));
    a->setEndTime(QueryTimeText(int64_t(kServerTime) + 7200));
    a->setStatus(status);
    return a;
  }
};

TEST_F(ReviewAgendaListStates, EndedAndStateFourAreListedWithoutClashesAndNeverDeclined) {
  LoginPlatform(kServerTime);
  struct Row {
    uint32_t status;
    bool inClashes;
    bool declined;
  };
  const Row rows[] = {{1, true, true}, {2, true, true}, {3, false, false}, {4, false, false}, {6, true, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.status);
    model->removeAllAgendaArray();
    const orb::MeetingAgendaDataPtr listed = Meeting(row.status);
    model->addConfirmedAgenda(listed);
    EXPECT_EQ(model->participantCount(), 1u);
    const orb::MeetingAgendaArray flat = model->meetingAgendaListArray();
    ASSERT_EQ(flat.size(), 2u);  // the day's header, then the meeting
    EXPECT_EQ(flat[1], listed);
    EXPECT_EQ(model->notRejectMeetingArray().size(), row.inClashes ? 1u : 0u);

    model->addRejectAgenda(Meeting(row.status));
    EXPECT_EQ(model->rejectCount(), row.declined ? 1u : 0u);
    EXPECT_EQ(model->rejectMeetingArray().size(), row.declined ? 1u : 0u);
    // A declined meeting never takes part in clash detection.
    EXPECT_EQ(model->notRejectMeetingArray().size(), row.inClashes ? 1u : 0u);
  }
}

}  // namespace orbagendatest
