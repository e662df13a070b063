// The meeting list's search result emptied when search is left: the list
// itself stays, and a later search fills the result again.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "mtapi/apistruct_structrest.h"
#include "orb/meeting/meetinglistmodel.h"
#include "orb/orbmodel.h"
#include "meetinglist_fixture.h"
#include "orbmodel_fixture.h"

namespace orbmeetingtest {
namespace mlistclearsearch {

using mlistfixture::MeetingListEntry;

class MeetingListClearSearchTest : public mlistfixture::MeetingListModelFixture {
 protected:
  void SetUp() override {
    MeetingListModelFixture::SetUp();
    list->addMeetingData(MeetingListEntry(0, "项目例会", "05121100"));
    list->addMeetingData(MeetingListEntry(0, "Weekly Sync", "05121188"));
    list->addMeetingData(MeetingListEntry(2, "Room A", "0519"));
  }
};

TEST_F(MeetingListClearSearchTest, EmptiesTheResultAndKeepsTheList) {
  list->getListResultFromSearchString("0512");
  ASSERT_EQ(Found(), (std::vector<std::string>{"Weekly Sync", "项目例会"}));
  const auto before = list->searchResultArray();

  list->clearSearchResultArray();
  ASSERT_TRUE(list->searchResultArray());
  EXPECT_TRUE(list->searchResultArray()->empty());
  EXPECT_EQ(list->meetingListArray().size(), 3u);
  // A snapshot taken before stays as it was.
  EXPECT_EQ(before->size(), 2u);

  // A later search fills it again.
  list->getListResultFromSearchString("room");
  EXPECT_EQ(Found(), (std::vector<std::string>{"Room A"}));
}

TEST_F(MeetingListClearSearchTest, BeforeAnySearchAndTwice) {
  EXPECT_FALSE(list->searchResultArray());
  list->clearSearchResultArray();
  list->clearSearchResultArray();
  ASSERT_TRUE(list->searchResultArray());
  EXPECT_TRUE(list->searchResultArray()->empty());
}

// Clearing while other threads search and insert (ThreadSanitizer).
TEST_F(MeetingListClearSearchTest, ConcurrentWithSearchAndInserts) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 3; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 50; ++i) {
        if (t == 0) list->clearSearchResultArray();
        if (t == 1) list->getListResultFromSearchString("m");
        if (t == 2) list->addMeetingData(MeetingListEntry(1, "m" + std::to_string(i), std::to_string(1000 + i)));
        if (auto r = list->searchResultArray()) (void)r->size();
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(list->meetingListArray().size(), 53u);
  list->clearSearchResultArray();
  EXPECT_TRUE(list->searchResultArray()->empty());
}

}  // namespace mlistclearsearch
}  // namespace orbmeetingtest
