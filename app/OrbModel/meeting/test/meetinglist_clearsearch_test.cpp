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
#include "orbmodel_fixture.h"

namespace orbmeetingtest {
namespace mlistclearsearch {

orb::MeetingDataPtr ClearSearchEntry(int32_t listType, const std::string& name, const std::string& e164) {
  auto d = std::make_shared<orb::MeetingData>();
  auto e = std::make_unique<TMTInstantConfElement_Api>();
  std::memset(static_cast<void*>(e.get()), 0, sizeof *e);
  std::strncpy(e->achName, name.c_str(), sizeof e->achName - 1);
  std::strncpy(e->achConfID, e164.c_str(), sizeof e->achConfID - 1);
  orb::MeetingListModel::translateInstantConfElement(*e, *d);
  d->setMeetingListType(listType);
  return d;
}

class MeetingListClearSearchTest : public orbtest::PlainModelTest {
 protected:
  void SetUp() override {
    orbtest::PlainModelTest::SetUp();
    orb::OrbModel::getOngoingMeetingDetailData()->resetForTest();
    list = orb::MeetingListModel::create();
    list->addMeetingData(ClearSearchEntry(0, "项目例会", "05121100"));
    list->addMeetingData(ClearSearchEntry(0, "Weekly Sync", "05121188"));
    list->addMeetingData(ClearSearchEntry(2, "Room A", "0519"));
  }
  void TearDown() override {
    list.reset();
    orb::OrbModel::getOngoingMeetingDetailData()->resetForTest();
    orbtest::PlainModelTest::TearDown();
  }
  std::vector<std::string> Found() const {
    std::vector<std::string> out;
    if (auto r = list->searchResultArray()) {
      for (const auto& d : *r) out.push_back(d->nameText());
    }
    return out;
  }
  std::shared_ptr<orb::MeetingListModel> list;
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
        if (t == 2) list->addMeetingData(ClearSearchEntry(1, "m" + std::to_string(i), std::to_string(1000 + i)));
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
