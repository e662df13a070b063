// The meeting list: the ordered insert, the look-ups, the rate update, the
// visibility of virtual rooms and the search, with entries made by the
// fills as the list's pages make them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <set>
#include <thread>
#include <vector>

#include "mtapi/apistruct_structrest.h"
#include "orb/meeting/meetinglistmodel.h"
#include "orb/orbmodel.h"
#include "meetinglist_fixture.h"
#include "orbmodel_fixture.h"

namespace orbmeetingtest {
namespace {

orb::MeetingDataPtr Entry(int32_t listType, const std::string& name, const std::string& e164, int32_t maxJoinMt = 0) {
  auto d = mlistfixture::MeetingListEntry(listType, name, e164);
  d->setMaxJoinMt(maxJoinMt);
  return d;
}

class MeetingListTest : public mlistfixture::MeetingListModelFixture {
 protected:
  // "type:name:e164" of each entry, in list order.
  std::vector<std::string> Order() const {
    std::vector<std::string> out;
    for (const auto& d : list->meetingListArray()) {
      out.push_back(std::to_string(d->meetingListType()) + ":" + d->nameText() + ":" + d->e164Text());
    }
    return out;
  }
};

using V = std::vector<std::string>;

TEST_F(MeetingListTest, OrderedByListTypeThenName) {
  list->addMeetingData(Entry(2, "Room", "9001"));
  list->addMeetingData(Entry(0, "beta", "1002"));
  list->addMeetingData(Entry(1, "Booked", "5001"));
  list->addMeetingData(Entry(0, "alpha", "1001"));
  list->addMeetingData(Entry(0, "gamma", "1003"));
  list->addMeetingData(Entry(2, "Annex", "9002"));
  EXPECT_EQ(Order(), (V{"0:alpha:1001", "0:beta:1002", "0:gamma:1003", "1:Booked:5001", "2:Annex:9002", "2:Room:9001"}));
}

TEST_F(MeetingListTest, SameNameAndNumberIsNotAddedTwice) {
  list->addMeetingData(Entry(0, "Sync", "1001"));
  list->addMeetingData(Entry(0, "Sync", "1001"));
  list->addMeetingData(Entry(0, "Sync", "1009"));  // another number: after the first
  list->addMeetingData(Entry(1, "Sync", "1001"));  // another list: kept
  EXPECT_EQ(Order(), (V{"0:Sync:1001", "0:Sync:1009", "1:Sync:1001"}));
}

TEST_F(MeetingListTest, TheCurrentMeetingGoesFirst) {
  orb::OrbModel::getOngoingMeetingDetailData()->setE164("9001");
  orb::OrbModel::setIsInMeeting(true);
  list->addMeetingData(Entry(0, "alpha", "1001"));
  list->addMeetingData(Entry(2, "Room", "9001"));   // ahead of every list type
  list->addMeetingData(Entry(0, "aaa", "1000"));    // after the current meeting
  list->addMeetingData(Entry(1, "Booked", "5001"));
  EXPECT_EQ(Order(), (V{"2:Room:9001", "0:aaa:1000", "0:alpha:1001", "1:Booked:5001"}));
}

// The current meeting moves to the top in one step, while a page of the
// list lands from another thread: nothing is lost or listed twice.
TEST_F(MeetingListTest, TheMoveToTheTopKeepsAPageLandingMeanwhile) {
  list->addMeetingData(Entry(0, "alpha", "1001"));
  list->addMeetingData(Entry(0, "beta", "1002"));
  list->addMeetingData(Entry(0, "gamma", "1003"));
  EXPECT_EQ(list->moveMeetingDataToTop("1003"), 2);
  EXPECT_EQ(Order(), (V{"0:gamma:1003", "0:alpha:1001", "0:beta:1002"}));
  EXPECT_EQ(list->moveMeetingDataToTop("1003"), 0);
  EXPECT_EQ(list->moveMeetingDataToTop("7777"), -1);
  std::thread page([this] {
    for (int i = 0; i < 200; ++i) list->addMeetingData(Entry(2, "room" + std::to_string(i), std::to_string(9000 + i)));
  });
  for (int i = 0; i < 200; ++i) {
    EXPECT_GE(list->moveMeetingDataToTop(i % 2 ? "1001" : "1002"), 0);
  }
  page.join();
  const auto all = list->meetingListArray();
  ASSERT_EQ(all.size(), 203u);
  std::set<std::string> numbers;
  for (const auto& d : all) numbers.insert(d->e164Text());
  EXPECT_EQ(numbers.size(), 203u);
}

TEST_F(MeetingListTest, LookUps) {
  list->addMeetingData(Entry(0, "alpha", "1001"));
  list->addMeetingData(Entry(0, "beta", "1002"));
  list->addMeetingData(Entry(0, "beta two", "1002"));
  ASSERT_TRUE(list->selectMeetingDataByIndex(1));
  EXPECT_EQ(list->selectMeetingDataByIndex(1)->nameText(), "beta");
  EXPECT_FALSE(list->selectMeetingDataByIndex(3));
  EXPECT_FALSE(list->selectMeetingDataByIndex(UINT64_MAX));
  ASSERT_TRUE(list->selectMeetingDataByE164("1002"));
  EXPECT_EQ(list->selectMeetingDataByE164("1002")->nameText(), "beta");
  EXPECT_FALSE(list->selectMeetingDataByE164("4711"));
  EXPECT_FALSE(list->selectMeetingDataByE164(std::nullopt));
  // The rate goes to the first entry with the number only; none: nothing.
  list->addMeetingBitRate(768, "1002");
  list->addMeetingBitRate(999, std::nullopt);
  EXPECT_EQ(list->selectMeetingDataByIndex(1)->bitRate(), 768);
  EXPECT_EQ(list->selectMeetingDataByIndex(2)->bitRate(), 0);
  EXPECT_EQ(list->selectMeetingDataByIndex(0)->bitRate(), 0);
  list->removeAllMeetings();
  EXPECT_TRUE(list->meetingListArray().empty());
}

TEST_F(MeetingListTest, BusyAndEmptyExclusiveRooms) {
  auto room = std::make_unique<TMTVConfInfo_Api>();
  std::memset(static_cast<void*>(room.get()), 0, sizeof *room);
  EXPECT_TRUE(orb::MeetingListModel::virtualMeetingIsVisible(*room));
  room->bExclusive = 1;
  EXPECT_FALSE(orb::MeetingListModel::virtualMeetingIsVisible(*room));
  room->dwExuserNum = 1;
  EXPECT_TRUE(orb::MeetingListModel::virtualMeetingIsVisible(*room));
}

TEST_F(MeetingListTest, Search) {
  EXPECT_FALSE(list->searchResultArray());
  list->addMeetingData(Entry(0, "项目例会", "05121100"));
  list->addMeetingData(Entry(0, "Weekly Sync", "05121188"));
  list->addMeetingData(Entry(2, "Room (A).1", "0519"));
  struct Row {
    const char* text;
    V found;
  };
  const Row rows[] = {
      {"例会", {"项目例会"}},              // Chinese: the name holds the text
      {"周会", {}},
      {"xiangmu", {"项目例会"}},           // the pinyin of the name
      {"WEEK", {"Weekly Sync"}},           // lower-cased first
      {"*ek?y*", {"Weekly Sync"}},         // a wildcard character
      {"ek?y", {}},                        // "?" given: no wildcards added
      {"w*c", {"Weekly Sync"}},
      {"1100", {"项目例会"}},              // the number holds the text as typed
      {"0512", {"Weekly Sync", "项目例会"}},
      {"(a).", {"Room (A).1"}},            // special characters taken literally
      {"*", {"Weekly Sync", "项目例会", "Room (A).1"}},
      {"zz", {}},
  };
  for (const Row& row : rows) {
    list->getListResultFromSearchString(row.text);
    EXPECT_EQ(Found(), row.found) << row.text;
  }
}

// The list's lock under writers and readers at once (ThreadSanitizer).
TEST_F(MeetingListTest, ConcurrentInsertsAndReads) {
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([this, t] {
      for (int i = 0; i < 50; ++i) {
        list->addMeetingData(Entry(i % 3, "m" + std::to_string(t * 100 + i), std::to_string(t * 100 + i)));
        (void)list->selectMeetingDataByIndex(uint64_t(i));
        list->getListResultFromSearchString("m1");
        list->addMeetingBitRate(i, std::to_string(i));
      }
    });
  }
  for (auto& th : threads) th.join();
  const auto all = list->meetingListArray();
  ASSERT_EQ(all.size(), 200u);
  for (size_t i = 1; i < all.size(); ++i) EXPECT_LE(all[i - 1]->meetingListType(), all[i]->meetingListType());
}

}  // namespace
}  // namespace orbmeetingtest
