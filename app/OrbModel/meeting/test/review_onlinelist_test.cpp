// The online list (2051) and the own terminal's information (2049) come from
// two adapters' threads. Whatever their order, also when one comes while the
// other is handled, the members of the list end up known, once each, and
// nothing is asked of the room again.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "meeting_fixture.h"
#include "orb/meeting/meetingmodel.h"

namespace orbmeetingtest {
namespace review_onlinelist_local {

class ReviewOnlineListTest : public MeetingModelTest {
 protected:
  // The model as a meeting starts it: no own terminal, no members.
  void Restart() {
    (void)Drain();
    model->setMyMeetingMemberId(TMtId_Api{0, 0});
    std::lock_guard<std::mutex> guard(model->meetingMemberCondition_);
    model->meetingMemberArray_.clear();
  }
  int RangeRequests() {
    const std::vector<std::string> names = PostedNames();
    return int(std::count(names.begin(), names.end(), std::string(ev::Ev_MT_BLL_Conf_GetRangeTer_Req)));
  }
  bool Knows(uint32_t ter) { return model->selectMeetingMemberByMcuId(1, ter) != nullptr; }
};

// The two events at once, many times: each time the member is taken, once,
// with its audio source.
TEST_F(ReviewOnlineListTest, TheOnlineListIsNeverLostToTheOwnTerminalsRace) {
  const TMtId_Api me{1, 1};
  for (int round = 0; round < 2000; ++round) {
    Restart();
    ClearPosted();
    // As the adapters deliver them: the own terminal waits on the main
    // queue, which runs while the online list comes on the conference
    // adapter's thread.
    Feed(2049, me);
    std::atomic<int> ready{0};
    std::thread conference([&] {
      ready.fetch_add(1);
      while (ready.load() < 2) std::this_thread::yield();
      FeedEntities(2051, {Entity(1, 2, "2002", "Bob", 9)});
    });
    ready.fetch_add(1);
    while (ready.load() < 2) std::this_thread::yield();
    (void)Drain();
    conference.join();
    (void)Drain();
    ASSERT_TRUE(Knows(2)) << "round " << round;
    ASSERT_EQ(model->meetingMemberArray().size(), 1u) << "round " << round;
    EXPECT_EQ(model->selectMeetingMemberByMcuId(1, 2)->audioCsrc(), 9u) << "round " << round;
    ASSERT_EQ(RangeRequests(), 0) << "round " << round;
  }
}

}  // namespace review_onlinelist_local
}  // namespace orbmeetingtest
