// The meeting list's platform side on the real adapters and client API: the
// list requests, the pages of ongoing meetings, virtual rooms and booked
// meetings as the meeting-management adapter posts them, the details and
// share link of the meeting the user is in, the creation answers, the start
// of a virtual room and the dynamic password events.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "meeting_fixture.h"
#include "mtapi/apistruct_structcommon.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/platform/box.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "mtmsg/msgnames.h"
#include "orb/meeting/meetinglistmodel.h"
#include "orb/meeting/meetingmodel.h"
#include "orb/modeldata.h"
#include "orb/modelhelpers.h"
#include "orb/orbmodel.h"
#include "orb/timeutil.h"
#include "orbmodel_fixture.h"

namespace orbmeetingtest {
namespace mlplatformtest {

// Thursday 2026-03-05 10:00:00 UTC: the test's "now" (the program runs in
// the POSIX locale; the texts of today are made with the same time util).
constexpr double kNow = 1772704800.0;

// The date comes from kNow, the same instant the list's injected clock returns, so a booked page
// made with this text counts as today whatever the real date is. Only the clock part varies:
// Today("15:30:00") is the same day at another hour.
std::string Today(const char* hhmmss = "09:00:00") {
  return orb::TimeUtil::timeStringWithStamp(kNow, 1) + " " + hhmmss;
}

// The default confType 3 is listed under RTC, SIP and H.323 alike (see "mix" in
// OngoingMeetingsFitTheRegistration), so a row that gives only a name and number is not filtered
// out by the registration.
struct Ongoing {
  std::string name;
  std::string e164;
  int32_t confType = 3;
  uint32_t bitrate = 2048;
};

// A negative count means "as many as there are rows"; another value is announced as it stands,
// even when the page holds fewer. With four rows and count 40, dwCount is 40 and four elements are
// filled. The parameter is 64 bits wide so that 0xFFFFFFFF can be passed without being taken for
// the -1 default.
std::unique_ptr<TMTInstantConferenceList_Api> OngoingPage(const std::vector<Ongoing>& rows, int64_t count = -1) {
  auto page = Zeroed<TMTInstantConferenceList_Api>();
  page->dwCount = uint32_t(count < 0 ? rows.size() : count);
  page->dwTotal = page->dwCount;
  // The page's array has four elements. Further rows are dropped here although the default count
  // still includes them, so a fifth meeting has to travel in a second page.
  for (size_t i = 0; i < rows.size() && i < 4; ++i) {
    TMTInstantConfElement_Api& e = page->atInstantConfList[i];
    Put(e.achName, rows[i].name);
    Put(e.achConfID, rows[i].e164);
    Put(e.achStartTime, "2026-03-05 09:00:00");
    Put(e.achEndTime, "2026-03-05 11:00:00");
    e.emConfType = rows[i].confType;
    e.dwBitrate = rows[i].bitrate;
    e.dwMaxJoinMt = 192;
  }
  return page;
}

// The defaults describe a room that is shown under RTC: idle, not exclusive, of type 3. A test row
// changes just the field that should hide the room or bring it back. In the brace lists the third
// value is the type, the fourth the status.
struct Room {
  std::string name;
  std::string e164;
  int32_t confType = 3;
  int32_t status = 0;  // 0 idle, 1 busy
  bool exclusive = false;
  uint32_t exclusiveUsers = 0;
};

// Works like OngoingPage, but a room page holds five entries, and its count field can likewise
// announce more than were filled.
std::unique_ptr<TMTVConfList_Api> RoomPage(const std::vector<Room>& rows, int64_t count = -1) {
  auto page = Zeroed<TMTVConfList_Api>();
  page->dwConfinfoNum = uint32_t(count < 0 ? rows.size() : count);
  for (size_t i = 0; i < rows.size() && i < 5; ++i) {
    TMTVConfInfo_Api& r = page->atConfinfo[i];
    Put(r.achVirualroomname, rows[i].name);
    Put(r.achConfe164, rows[i].e164);
    // The room's id is derived from its number, so number "3" gives "vroom-3". That keeps id and
    // number distinct, and VirtualRoomPagesAndFailures can tell which of the two ended up in
    // virtualConfIdText().
    Put(r.achConfid, "vroom-" + rows[i].e164);
    r.emConftype = rows[i].confType;
    r.emConfstatus = rows[i].status;
    r.bExclusive = rows[i].exclusive ? 1 : 0;
    r.dwExuserNum = rows[i].exclusiveUsers;
    // This value does not reach the entry unchanged: 17 here is read back as resolutionType() 1 in
    // VirtualRoomPagesAndFailures.
    r.emResolution = 17;
  }
  return page;
}

// Room pages come with their own result record, a flag and a code, where the other answers carry a
// RestError. The code matters on failure, when it is written to the log.
TMTVConfResult_Api RoomResult(bool success, uint32_t code = 0) {
  TMTVConfResult_Api r;
  std::memset(&r, 0, sizeof r);
  r.bSuccess = success ? 1 : 0;
  r.dwErrorcode = code;
  return r;
}

// The start is kept as free text, not as a time, so that a row can also hold something that is no
// date at all, such as "tomorrow".
struct Booked {
  std::string name;
  std::string e164;
  std::string start;
};

// The count is independent of the rows here too. A count of 0 with one row gives a page that
// announces nothing while its first element is filled, which shows that the handler goes by the
// count.
std::unique_ptr<TMTBookConferenceList_Api> BookedPage(const std::vector<Booked>& rows, int64_t count = -1) {
  auto page = Zeroed<TMTBookConferenceList_Api>();
  page->dwCount = uint32_t(count < 0 ? rows.size() : count);
  for (size_t i = 0; i < rows.size() && i < 4; ++i) {
    TMTConferenceElement_Api& e = page->atBookConfList[i];
    Put(e.achName, rows[i].name);
    Put(e.achConfID, rows[i].e164);
    Put(e.achStarTime, rows[i].start);
    Put(e.achEndTime, rows[i].start);
    e.dwBitrate = 1024;
    e.dwDuration = 60;
  }
  return page;
}

// The text carrier of 4159 / 4163 as the API delivers it.
struct TextCarrier {
  // There is room for 255 characters and the terminating zero. That is why a link of 300
  // characters is expected back with 255 in ShareLink.
  char text[256];
};

TextCarrier Carrier(const std::string& text) {
  TextCarrier c;
  Put(c.text, text);
  return c;
}

// The two ids play different parts in the creation answer: confId is the number that gets called,
// meetingId is what is compared with the stored agenda id.
RestConfInfo_Api ConfIds(const std::string& confId, const std::string& meetingId) {
  RestConfInfo_Api ids;
  std::memset(&ids, 0, sizeof ids);
  Put(ids.achConfId, confId);
  Put(ids.achMeetingId, meetingId);
  return ids;
}

// Keeps the three integers of a state change. The optional text and the bytes that the callback
// also receives are dropped.
struct StateCall {
  int32_t state;
  int32_t meetingType;
  int32_t numberType;
};

// The record is filled by the model's callbacks and read by the test, possibly on different
// threads, so all four vectors are touched under the one lock only.
struct PlatformReports {
  std::mutex lock;
  std::vector<std::pair<int32_t, bool>> updates;
  std::vector<std::pair<bool, int32_t>> creates;
  std::vector<StateCall> states;
  std::vector<std::vector<int32_t>> auths;
};

// Runs a list model together with a meeting model. A test feeds a platform event by its number,
// drains the queued work, and then looks at three things: the list's entries, the reports made
// through the callbacks, and the messages posted to the platform. Reading any of them before
// Drain() may come too early, because the handlers' work is queued.
class MeetingListPlatformTest : public MeetingModelTest {
 protected:
  void SetUp() override {
    MeetingModelTest::SetUp();
    // A fatal assertion in the base SetUp() returns from that function only. Without this check
    // the set-up would carry on with a base that is not ready.
    if (HasFatalFailure()) return;
    // The base fixture's model is released before this fixture builds its own meeting model, which
    // the list is then tied to.
    model.reset();
    meeting = std::make_shared<orb::MeetingModel>(MakeDeps());
    orb::MeetingListModel::Deps deps;
    // A fixed clock decides what "today" is for booked meetings. It must stay the same instant
    // that Today() uses, or the booked pages would be dropped as belonging to another day.
    deps.now = [] { return kNow; };
    list = orb::MeetingListModel::create(deps);
    list->initMeetingModel(meeting, {});
    // The callbacks hold their own reference to the record instead of capturing the fixture, so a
    // late call still has a valid place to write to.
    auto r = reports;
    list->setMeetingListUpdateBlock([r](int32_t kind, bool empty) {
      std::lock_guard<std::mutex> g(r->lock);
      r->updates.emplace_back(kind, empty);
    });
    list->setCreateMeetingResultBlock([r](bool ok, int32_t code) {
      std::lock_guard<std::mutex> g(r->lock);
      r->creates.emplace_back(ok, code);
    });
    list->setMeetingStateChangeBlock(
        [r](int32_t s, int32_t t, int32_t n, std::optional<std::string>, std::shared_ptr<const orb::Bytes>) {
          std::lock_guard<std::mutex> g(r->lock);
          r->states.push_back({s, t, n});
        });
    list->setStrongAuthenticationMeetingBlock([r](int32_t phase, int32_t passed, int32_t reason) {
      std::lock_guard<std::mutex> g(r->lock);
      r->auths.push_back({phase, passed, reason});
    });
    // Whatever the set-up itself queued is run and then forgotten. Otherwise ExpectNothingPosted()
    // in a test would stumble over messages that the test did not cause.
    Drain();
    ClearPosted();
  }
  // The list goes first, because it was tied to the meeting model. The work still queued is then
  // run before the meeting model is released too. The ongoing meeting's record belongs to the
  // process, not to the fixture, so it is reset here lest the next test find this one's number or
  // name in it.
  void TearDown() override {
    list.reset();
    Drain();
    meeting.reset();
    orb::OrbModel::getOngoingMeetingDetailData()->resetForTest();
    MeetingModelTest::TearDown();
  }

  // This and the next three return a copy made under the lock, so a test can compare the result
  // while a callback adds to the original.
  std::vector<std::pair<int32_t, bool>> Updates() {
    std::lock_guard<std::mutex> g(reports->lock);
    return reports->updates;
  }
  std::vector<std::pair<bool, int32_t>> Creates() {
    std::lock_guard<std::mutex> g(reports->lock);
    return reports->creates;
  }
  std::vector<StateCall> States() {
    std::lock_guard<std::mutex> g(reports->lock);
    return reports->states;
  }
  std::vector<std::vector<int32_t>> Auths() {
    std::lock_guard<std::mutex> g(reports->lock);
    return reports->auths;
  }
  // Empties the record in place and does not replace it, since the callbacks go on writing to this
  // same object.
  void ClearReports() {
    std::lock_guard<std::mutex> g(reports->lock);
    reports->updates.clear();
    reports->creates.clear();
    reports->states.clear();
    reports->auths.clear();
  }
  // "type:name:e164" of each entry, in list order.
  std::vector<std::string> Listed() const {
    std::vector<std::string> out;
    for (const auto& d : list->meetingListArray()) {
      out.push_back(std::to_string(d->meetingListType()) + ":" + d->nameText() + ":" + d->e164Text());
    }
    return out;
  }
  // Takes the conference-detail requests posted, in order (nothing else in
  // between).
  void ExpectDetailRequests(size_t count) {
    for (size_t i = 0; i < count; ++i) EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_GetConfDetailInfo_Cmd));
  }

  std::shared_ptr<orb::MeetingModel> meeting;
  std::shared_ptr<orb::MeetingListModel> list;
  std::shared_ptr<PlatformReports> reports = std::make_shared<PlatformReports>();
  // This is the record the models write to, not a copy. It is fetched once when the fixture is
  // built, and resetForTest() clears it in place, so the pointer stays good through a test's
  // rounds.
  std::shared_ptr<orb::MeetingDetailData> detail = orb::OrbModel::getOngoingMeetingDetailData();
};

using V = std::vector<std::string>;

// ---- requests

TEST_F(MeetingListPlatformTest, TheListRequests) {
  // An entry is put in beforehand, so the empty list below proves a removal. No answer is fed in
  // this test, which means the list is emptied by the request itself and not by the first page.
  list->addMeetingData(std::make_shared<orb::MeetingData>());
  list->queryMeetingList();
  Drain();
  EXPECT_TRUE(list->meetingListArray().empty());  // emptied first
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetConferenceList_Req,
                           {{"mt.TMTGetIntanceConfList", "start: 0 count: 0 ownconf: 0"}}));
  list->queryBookMeeting();
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetBookConferenceList_Req,
                           {{"mt.TMTConditionOfConfList", R"(starTime: "" endTime: "" start: 0 count: 0 order: 0)"}}));
  // The virtual rooms only when the platform API is logged in.
  list->queryVirtualMeeting();
  Drain();
  ExpectNothingPosted();
  orb::OrbModel::setLoginPlatformApiSuccess(true);
  list->queryVirtualMeeting();
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetVConfList_Req, {{"mt.TMTVConfListReq", "count: 0 order: 0 start: 0"}}));
  ExpectNothingPosted();
}

// ---- ongoing meetings

TEST_F(MeetingListPlatformTest, OngoingMeetingsFitTheRegistration) {
  struct Row {
    const char* what;
    int32_t registerProtocol;
    V listed;
    size_t detailRequests;
  };
  // The five meetings carry types 0 to 4. Under RTC types 2 and 3 remain, listed by name as "mix",
  // "sfu". Under the other two registrations type 2 alone is left out, and each of the four
  // entries listed costs one request for its details.
  const Row rows[] = {
      {"RTC: SFU and mixed only", 2, V{"0:mix:1003", "0:sfu:1002"}, 0},
      {"SIP: all but SFU", 1, V{"0:auto:1004", "0:mix:1003", "0:port:1001", "0:public:1000"}, 4},
      {"H.323: all but SFU", 0, V{"0:auto:1004", "0:mix:1003", "0:port:1001", "0:public:1000"}, 4},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    orb::OrbModel::setRegisterProtocol(row.registerProtocol);
    // The list is not emptied by a page, only by a new request, so each round has to clear what
    // the round before listed.
    list->removeAllMeetings();
    Feed(4124, RestError(1000),
         *OngoingPage({{"public", "1000", 0}, {"port", "1001", 1}, {"sfu", "1002", 2}, {"mix", "1003", 3}}));
    // A page holds four meetings, so the fifth type comes in a page of its own. The listing then
    // also shows that a second page adds to the first: "auto" is sorted in ahead of the earlier
    // names.
    Feed(4124, RestError(1000), *OngoingPage({{"auto", "1004", 4}}));
    Drain();
    EXPECT_EQ(Listed(), row.listed);
    ExpectDetailRequests(row.detailRequests);
    ExpectNothingPosted();
    EXPECT_TRUE(Updates().empty());  // no list-update at this step
  }
}

TEST_F(MeetingListPlatformTest, OngoingPageReadsNoMoreThanItHolds) {
  orb::OrbModel::setRegisterProtocol(2);
  const std::vector<Ongoing> four = {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}};
  // The announced counts are one more than the page holds, far more, and the largest 32-bit value.
  // In each case the four real elements are listed and nothing behind the array is read.
  for (int64_t count : {int64_t(5), int64_t(40), int64_t(0xFFFFFFFF)}) {
    SCOPED_TRACE(count);
    list->removeAllMeetings();
    Feed(4124, RestError(1000), *OngoingPage(four, count));
    Drain();
    EXPECT_EQ(Listed().size(), 4u);
  }
}

TEST_F(MeetingListPlatformTest, OngoingFailureOrEmptyPage) {
  orb::OrbModel::setRegisterProtocol(2);
  testing::internal::CaptureStderr();
  // The failed answer carries a filled element on purpose. The list staying empty then shows that
  // the error code stops the reading, not a lack of data.
  Feed(4124, RestError(20001), *OngoingPage({{"a", "1"}}));
  Drain();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("restGetConferenceList:fail=20001"), std::string::npos);
  EXPECT_TRUE(Listed().empty());
  EXPECT_TRUE(Updates().empty());
  Feed(4124, RestError(1000), *OngoingPage({}));
  Drain();
  // An empty page is reported at once as kind 1 with the empty flag set, whereas the failure
  // before it reported nothing.
  EXPECT_EQ(Updates(), (std::vector<std::pair<int32_t, bool>>{{1, true}}));
  // The missing pages' record reads as an empty page.
  FeedPoisoned(4124, ctrltest::BytesOf(RestError(1000)));
  Drain();
  EXPECT_EQ(Updates().size(), 2u);
  EXPECT_TRUE(Listed().empty());
}

TEST_F(MeetingListPlatformTest, TheSameEntryIsListedOnce) {
  orb::OrbModel::setRegisterProtocol(2);
  // The repetition is tried inside one page here and across two pages in the next feed. Name and
  // number must both match for an entry to be dropped, so "Sync" with 1009 stays.
  Feed(4124, RestError(1000), *OngoingPage({{"Sync", "1001"}, {"Sync", "1001"}, {"Sync", "1009"}}));
  Feed(4124, RestError(1000), *OngoingPage({{"Sync", "1001"}}));
  Drain();
  EXPECT_EQ(Listed(), (V{"0:Sync:1001", "0:Sync:1009"}));
}

TEST_F(MeetingListPlatformTest, TheCurrentMeetingGoesFirst) {
  orb::OrbModel::setRegisterProtocol(2);
  orb::OrbModel::setLoginPlatformApiSuccess(true);
  // The number of the meeting in progress is that of a virtual room, list type 2, which would
  // normally come last. It is expected ahead of "alpha" of type 0, although that entry was there
  // before it.
  detail->setE164("9001");
  orb::OrbModel::setIsInMeeting(true);
  Feed(4124, RestError(1000), *OngoingPage({{"alpha", "1001"}}));
  Drain();
  Feed(4151, RoomResult(true), *RoomPage({{"Room", "9001"}}));
  Drain();
  EXPECT_EQ(Listed(), (V{"2:Room:9001", "0:alpha:1001"}));
}

TEST_F(MeetingListPlatformTest, LastOngoingPageAsksForTheRooms) {
  FeedEmpty(4125);
  Drain();
  ExpectNothingPosted();  // the platform API is not logged in
  orb::OrbModel::setLoginPlatformApiSuccess(true);
  // The end of the ongoing pages is what starts the request for the rooms. The same event a moment
  // ago posted nothing, so the login flag alone makes the difference.
  FeedEmpty(4125);
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetVConfList_Req));
  ExpectNothingPosted();
  EXPECT_TRUE(Updates().empty());
}

TEST_F(MeetingListPlatformTest, DetailsGiveTheRate) {
  orb::OrbModel::setRegisterProtocol(1);
  // The page's own rate, 512, differs from the 4096 in the details, so the look-ups below can tell
  // which of the two sources wrote last.
  Feed(4124, RestError(1000), *OngoingPage({{"Sync", "1001", 3, 512}}));
  Drain();
  // Outside RTC the listed entry has already asked for its details. That request is taken off here
  // so it is not left among the posted messages.
  ExpectDetailRequests(1);
  auto info = Zeroed<TMtConfDetailInfo_Api>();
  Put(info->tNewConfBaseInfo.achConfE164, "1001");
  info->dwBitrate = 4096;
  // The integer ahead of the details is the result: 1 is a failure and leaves the rate at 512, 0
  // lets the 4096 through.
  Feed(2046, int32_t(1), *info);  // a failed detail: nothing
  Drain();
  EXPECT_EQ(list->selectMeetingDataByE164("1001")->bitRate(), 512);
  Feed(2046, int32_t(0), *info);
  Drain();
  EXPECT_EQ(list->selectMeetingDataByE164("1001")->bitRate(), 4096);
}

// ---- virtual rooms

TEST_F(MeetingListPlatformTest, VirtualRoomsShown) {
  struct Row {
    const char* what;
    int32_t registerProtocol;
    std::vector<Room> rooms;
    V listed;
  };
  // Each row varies one condition. The status hides "A" when it is 1, exclusiveness hides it while
  // it has no users, and the type is checked against the registration: type 0 is left out under
  // RTC, type 2 under SIP, where type 1 remains.
  const Row rows[] = {
      {"idle rooms", 2, {{"A", "9001"}, {"B", "9002", 2}}, V{"2:A:9001", "2:B:9002"}},
      {"a busy room is not shown", 2, {{"A", "9001", 3, 1}}, V{}},
      {"an exclusive room without users is not shown", 2, {{"A", "9001", 3, 0, true, 0}}, V{}},
      {"an exclusive room with users is shown", 2, {{"A", "9001", 3, 0, true, 2}}, V{"2:A:9001"}},
      {"RTC: a public room is not shown", 2, {{"A", "9001", 0}}, V{}},
      {"SIP: an SFU room is not shown", 1, {{"A", "9001", 2}, {"B", "9002", 1}}, V{"2:B:9002"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    orb::OrbModel::setRegisterProtocol(row.registerProtocol);
    list->removeAllMeetings();
    // One page must give exactly one report, so the reports of the previous row have to go before
    // the next page is fed.
    ClearReports();
    Feed(4151, RoomResult(true), *RoomPage(row.rooms));
    Drain();
    EXPECT_EQ(Listed(), row.listed);
    // Added first, then reported (at once when the page gives nothing).
    EXPECT_EQ(Updates(), (std::vector<std::pair<int32_t, bool>>{{1, row.listed.empty()}}));
    ExpectNothingPosted();  // no details for rooms
  }
}

TEST_F(MeetingListPlatformTest, VirtualRoomPagesAndFailures) {
  orb::OrbModel::setRegisterProtocol(2);
  const std::vector<Room> five = {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}};
  Feed(4151, RoomResult(true), *RoomPage(five, 6));  // capacity + 1 announced
  Drain();
  EXPECT_EQ(Listed().size(), 5u);
  ClearReports();
  testing::internal::CaptureStderr();
  // The failed answer brings a sixth room. The list stays at five and nothing is reported, so a
  // failure neither adds to the list nor clears it.
  Feed(4151, RoomResult(false, 40123), *RoomPage({{"f", "6"}}));
  Drain();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("restGetVConfListResponse:fail=40123"), std::string::npos);
  EXPECT_EQ(Listed().size(), 5u);
  EXPECT_TRUE(Updates().empty());
  // The end of the room pages reports once more, even though no page came with it. The empty flag
  // is false because the five rooms are still listed.
  FeedEmpty(4152);
  Drain();
  EXPECT_EQ(Updates(), (std::vector<std::pair<int32_t, bool>>{{1, false}}));
  const orb::MeetingDataPtr room = list->selectMeetingDataByE164("3");
  ASSERT_TRUE(room);
  EXPECT_EQ(room->virtualConfIdText(), "vroom-3");
  EXPECT_EQ(room->resolutionType(), 1);
}

// ---- booked meetings

TEST_F(MeetingListPlatformTest, BookedMeetingsOfTodayOnly) {
  orb::OrbModel::setRegisterProtocol(2);
  // The neighbours lie 86400 seconds, one day, to either side of kNow, and the last start cannot
  // be read as a time. Only the date decides: starts at 09:00, 14:00 and 15:30 today are all
  // accepted in these tests.
  Feed(4118, RestError(1000),
       *BookedPage({{"today", "5001", Today()},
                    {"yesterday", "5002", orb::TimeUtil::timeStringWithStamp(kNow - 86400, 4)},
                    {"tomorrow", "5003", orb::TimeUtil::timeStringWithStamp(kNow + 86400, 4)},
                    {"garbage", "5004", "tomorrow"}}));
  Drain();
  EXPECT_EQ(Listed(), (V{"1:today:5001"}));
  const orb::MeetingDataPtr booked = list->selectMeetingDataByE164("5001");
  ASSERT_TRUE(booked);
  EXPECT_EQ(booked->startTimeText(), "09:00");
  EXPECT_FALSE(booked->startDate());  // a booked meeting has no dates
  EXPECT_TRUE(booked->isAutoEnd());
  // Booked pages add to the list without a report, unlike room pages. A view that waits for the
  // update callback is not told about them.
  EXPECT_TRUE(Updates().empty());
  ExpectNothingPosted();
  // Off RTC each entry's details are asked for.
  orb::OrbModel::setRegisterProtocol(1);
  Feed(4118, RestError(1000), *BookedPage({{"later", "5005", Today("15:30:00")}}));
  Drain();
  ExpectDetailRequests(1);
  // The order within a list type goes by name, not by start time: "later" at 15:30 stands before
  // "today" at 09:00.
  EXPECT_EQ(Listed(), (V{"1:later:5005", "1:today:5001"}));
}

TEST_F(MeetingListPlatformTest, BookedFailuresAndEmptyPages) {
  testing::internal::CaptureStderr();
  // Both pages hold a meeting of today that would be listed if it were read. The first is stopped
  // by its error code, the second by its count of 0.
  Feed(4118, RestError(20002), *BookedPage({{"today", "5001", Today()}}));
  Feed(4118, RestError(1000), *BookedPage({{"today", "5001", Today()}}, 0));
  FeedEmpty(4119);
  Drain();
  const std::string console = testing::internal::GetCapturedStderr();
  EXPECT_NE(console.find("restGetBookConferenceList:fail=20002"), std::string::npos);
  EXPECT_NE(console.find("restGetBookConferenceListFinish"), std::string::npos);
  EXPECT_TRUE(Listed().empty());
  EXPECT_TRUE(Updates().empty());
  ExpectNothingPosted();
  // A page announcing more than it holds gives its 4.
  orb::OrbModel::setRegisterProtocol(2);
  // Five are announced and four are there, one more than the page's capacity, as for the other two
  // kinds of page.
  Feed(4118, RestError(1000),
       *BookedPage({{"a", "1", Today()}, {"b", "2", Today()}, {"c", "3", Today()}, {"d", "4", Today()}}, 5));
  Drain();
  EXPECT_EQ(Listed().size(), 4u);
}

// ---- the whole load, in the platform's order

TEST_F(MeetingListPlatformTest, LoadingStepsInOrder) {
  orb::OrbModel::setRegisterProtocol(2);
  // Without this flag the end of the ongoing pages would not ask for the rooms, and the sequence
  // below would stop after its first half.
  orb::OrbModel::setLoginPlatformApiSuccess(true);
  orb::OrbModel::setRegisterMeetingServerSuccess(true);
  list->addMeetingData(std::make_shared<orb::MeetingData>());  // an old entry
  list->registerGkOrQueryMeetingList();
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetConferenceList_Req));
  EXPECT_TRUE(list->meetingListArray().empty());
  // "Old" has type 0 and is left out under RTC. "Sfu" has type 2 and stays, so three of these four
  // are listed.
  Feed(4124, RestError(1000),
       *OngoingPage({{"Weekly", "1001"}, {"Daily", "1002"}, {"Old", "1003", 0}, {"Sfu", "1004", 2}}));
  Feed(4124, RestError(1000), *OngoingPage({{"Audit", "1005"}}));
  Drain();
  FeedEmpty(4125);
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetVConfList_Req));
  Feed(4151, RoomResult(true), *RoomPage({{"Room A", "9001"}, {"Busy", "9002", 3, 1}}));
  Drain();
  FeedEmpty(4152);
  Drain();
  // The two ongoing pages are merged by name, with "Audit" from the second page in front, and the
  // room follows because of its list type. The busy room is missing.
  EXPECT_EQ(Listed(), (V{"0:Audit:1005", "0:Daily:1002", "0:Sfu:1004", "0:Weekly:1001", "2:Room A:9001"}));
  // The two reports come from the room page and from the end of the room pages. The ongoing pages
  // and their end event add none.
  EXPECT_EQ(Updates(), (std::vector<std::pair<int32_t, bool>>{{1, false}, {1, false}}));
  ExpectNothingPosted();
  // Then today's booked meetings, between the two lists.
  list->queryBookMeeting();
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetBookConferenceList_Req));
  Feed(4118, RestError(1000), *BookedPage({{"Review", "5001", Today("14:00:00")}}));
  FeedEmpty(4119);
  Drain();
  // The four ongoing meetings keep positions 0 to 3, so the booked one takes position 4 and the
  // room moves on to 5.
  EXPECT_EQ(Listed()[4], "1:Review:5001");
  EXPECT_EQ(Updates().size(), 2u);
  // A meeting that is gone (join result 9) reloads the list first.
  ClearReports();
  std::vector<std::pair<bool, int32_t>> joins;
  std::mutex joinsLock;
  // This callback refers to local variables of the test, unlike those of the fixture, which share
  // ownership of their record. It therefore has to be taken off again before the test body ends.
  list->setJoinMeetingResultBlock([&](bool ok, int32_t code) {
    std::lock_guard<std::mutex> g(joinsLock);
    joins.emplace_back(ok, code);
  });
  Feed(2044, int32_t(9));
  Drain();
  // Join result 9 sends a new list request and empties the list, and the result is still passed on
  // to the callback as a failure with code 9.
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetConferenceList_Req));
  EXPECT_TRUE(list->meetingListArray().empty());
  {
    std::lock_guard<std::mutex> g(joinsLock);
    EXPECT_EQ(joins, (std::vector<std::pair<bool, int32_t>>{{false, 9}}));
  }
  // The list lives until TearDown(), longer than joins and joinsLock. The callback is removed
  // while both still exist.
  list->setJoinMeetingResultBlock(nullptr);
  ExpectNothingPosted();
}

// ---- the meeting the user is in

TEST_F(MeetingListPlatformTest, InstantConferenceInfo) {
  struct Row {
    const char* what;
    int32_t registerProtocol;
    const char* start;
    const char* end;
    // Expected: start date, hour, minute, end time, end date (unchanged: "-", -1).
    const char* startDate;
    int64_t hour;
    int64_t minute;
    const char* endTime;
    const char* endDate;
  };
  // A full start gives date, hour and minute: "2026-03-05 09:05:00" becomes "03-05", 9 and 5. A
  // bare date gives the date alone. The end is taken only if it is a full text and there is a
  // start as well, so the third row stores nothing although its end is complete. Under SIP the
  // ongoing record is not written at all.
  const Row rows[] = {
      {"full texts over RTC", 2, "2026-03-05 09:05:00", "2026-03-06 11:45:00", "03-05", 9, 5, "11:45", "03-06"},
      {"a date alone", 2, "2026-03-05", "2026-03-06", "03-05", -1, -1, "-", "-"},
      {"no start", 2, "", "2026-03-06 11:45:00", "-", -1, -1, "-", "-"},
      {"a short end", 2, "2026-03-05 09:05:00", "11:45", "03-05", 9, 5, "-", "-"},
      {"SIP: the record is left alone", 1, "2026-03-05 09:05:00", "2026-03-06 11:45:00", "-", -1, -1, "-", "-"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    orb::OrbModel::setRegisterProtocol(row.registerProtocol);
    detail->resetForTest();
    // The hour and minute start at -1, which no clock time has, so a value left untouched can be
    // told from midnight.
    detail->setStartTimeHour(-1);
    detail->setStartTimeMinute(-1);
    list->removeAllMeetings();
    // Two entries share the number 1001. Their names have to differ, because an entry with the
    // same name and number would not be added a second time.
    auto same = std::make_shared<orb::MeetingData>();
    same->setName("x");
    same->setE164("1001");
    auto again = std::make_shared<orb::MeetingData>();
    again->setName("y");
    again->setE164("1001");
    auto other = std::make_shared<orb::MeetingData>();
    other->setName("z");
    other->setE164("1002");
    // The test keeps its own pointers to the entries and later reads the changed values through
    // them, so it depends on the list holding these objects and not copies.
    for (const auto& d : {same, again, other}) list->addMeetingData(d);
    auto info = Zeroed<TMTInstantConferenceInfo_Api>();
    Put(info->achConfID, "1001");
    Put(info->achMeetingid, "m-77");
    Put(info->achStarTime, row.start);
    Put(info->achEndTime, row.end);
    info->emEncryptedtype = 2;
    info->dwBitrate = 768;
    info->bEnableAudience = 1;
    Feed(4126, RestError(1000), *info);
    Drain();
    // The link is requested with the meeting's id, not with its number. This holds in the SIP row
    // as well, where the ongoing record stays untouched.
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_GetShareConfLink_Req, {{"mt.TString", R"(value: "m-77")"}}));
    EXPECT_EQ(detail->startTimeDate().value_or("-"), row.startDate);
    EXPECT_EQ(detail->startTimeHour(), row.hour);
    EXPECT_EQ(detail->startTimeMinute(), row.minute);
    EXPECT_EQ(detail->meetingEndTime().value_or("-"), row.endTime);
    EXPECT_EQ(detail->endTimeDate().value_or("-"), row.endDate);
    // The answer sets this flag in each row, so it shows whether the record was written: true over
    // RTC, false over SIP. The rate and encryption of the list's entries are updated in both
    // cases.
    EXPECT_EQ(detail->isbEnableAudience(), row.registerProtocol == 2);
    // Every entry with the number, not only the first.
    for (const auto& d : {same, again}) {
      EXPECT_EQ(d->encryptType(), 2);
      EXPECT_EQ(d->bitRate(), 768);
    }
    EXPECT_EQ(other->bitRate(), 0);
  }
}

TEST_F(MeetingListPlatformTest, InstantConferenceInfoFailsOrHasNoNumber) {
  orb::OrbModel::setRegisterProtocol(2);
  auto entry = std::make_shared<orb::MeetingData>();
  entry->setE164("1001");
  list->addMeetingData(entry);
  auto info = Zeroed<TMTInstantConferenceInfo_Api>();
  Put(info->achConfID, "1001");
  info->dwBitrate = 768;
  testing::internal::CaptureStderr();
  Feed(4126, RestError(20003), *info);
  Drain();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("getInstantConfInfoByIDResponse:fail=20003"),
            std::string::npos);
  ExpectNothingPosted();
  EXPECT_EQ(entry->bitRate(), 0);
  // The info itself names 1001, yet nothing changes: the entries are picked by the number passed
  // as the second argument. No number or an empty one matches nothing, and the third call with
  // "1001" sets the rate.
  list->addMeetingInfo(*info, std::nullopt);
  list->addMeetingInfo(*info, "");
  EXPECT_EQ(entry->bitRate(), 0);
  EXPECT_FALSE(detail->isbEnableAudience());
  list->addMeetingInfo(*info, "1001");
  EXPECT_EQ(entry->bitRate(), 768);
}

// An RTC platform's call carries the meeting's number alone: the name
// comes from the meeting list (a meeting joined, or joined again, from it)
// or else from the platform's details of the meeting, and the joining line
// of the history names it.
std::unique_ptr<TMtCallLinkSate_Api> NumberOnlyLink(const std::string& e164) {
  auto link = Zeroed<TMtCallLinkSate_Api>();
  link->emConfProtocol = 5;
  link->emPeerEndpointType = 2;
  // The single alias is the number, and no name is filled in anywhere. Whatever name the record
  // has later must have come from the list or from the platform's details.
  link->tPeerAlias.byAliasNum = 1;
  link->tPeerAlias.atAlias[0].emType = 1;
  Put(link->tPeerAlias.atAlias[0].achAlias, e164);
  return link;
}

std::vector<std::string> JoinLines(const orb::MeetingModel& meeting) {
  std::vector<std::string> out;
  for (const auto& h : meeting.meetingHistoryArray()) {
    const std::string text = h->historyMessageText();
    // A match at position 0 means that the line begins with this text. Other history lines are
    // passed over, so the callers can compare the whole result with the joining lines they expect.
    if (text.rfind("参加[", 0) == 0) out.push_back(text);
  }
  return out;
}

TEST_F(MeetingListPlatformTest, AListedMeetingJoinedByItsNumberIsNamedFromTheList) {
  orb::OrbModel::setRegisterProtocol(2);
  detail->resetForTest();
  auto listed = std::make_shared<orb::MeetingData>();
  listed->setName("周例会");
  listed->setE164("1001");
  list->addMeetingData(listed);
  // The first event alone is enough to fill in the name from the list entry with the same number.
  // The joining line is checked after the second event, when the name is already known.
  Feed(2030, *NumberOnlyLink("1001"));
  Drain();
  EXPECT_EQ(detail->nameText(), "周例会");
  Feed(2033, *NumberOnlyLink("1001"));
  Drain();
  EXPECT_EQ(JoinLines(*meeting), std::vector<std::string>{"参加[周例会]会议成功"});
}

TEST_F(MeetingListPlatformTest, AnUnlistedMeetingIsNamedByThePlatformsDetails) {
  orb::OrbModel::setRegisterProtocol(2);
  detail->resetForTest();
  std::atomic<int> renamed{0};
  meeting->setMeetingDetailDataChangeBlock([&renamed](int32_t, int32_t kind, bool) {
    // Only reports of kind 5 count as a change of name; the callback also receives other kinds.
    // The counter is atomic because the callback need not run on the test's thread.
    if (kind == 5) ++renamed;
  });
  Feed(2030, *NumberOnlyLink("2002"));
  Feed(2033, *NumberOnlyLink("2002"));
  Drain();
  EXPECT_EQ(detail->nameText(), "");
  // Not "参加[]会议成功": the line waits for the name.
  EXPECT_EQ(JoinLines(*meeting), std::vector<std::string>{});
  auto info = Zeroed<TMTInstantConferenceInfo_Api>();
  Put(info->achConfID, "2002");
  Put(info->achName, "临时会议");
  Put(info->achMeetingid, "m-2");
  // The details deliver the missing name, and three things follow from this one answer: the record
  // is named, the change is reported once, and the joining line that was held back is written.
  Feed(4126, RestError(1000), *info);
  Drain();
  EXPECT_EQ(detail->nameText(), "临时会议");
  EXPECT_EQ(renamed.load(), 1) << "the window's title follows";
  EXPECT_EQ(JoinLines(*meeting), std::vector<std::string>{"参加[临时会议]会议成功"});
  // A later answer (the duration changed) writes nothing again.
  Feed(4126, RestError(1000), *info);
  Drain();
  EXPECT_EQ(renamed.load(), 1);
  EXPECT_EQ(JoinLines(*meeting).size(), 1u);
}

TEST_F(MeetingListPlatformTest, DetailsThatFailOrNameNothingStillWriteTheJoiningLineWithTheNumber) {
  orb::OrbModel::setRegisterProtocol(2);
  // Counts across both rounds: the record is reset for each, but the meeting model and its history
  // live on. The history must hold one line after the first round and two after the second.
  size_t lines = 0;
  // The first code is a failed request. The second is a success whose name is empty. Neither gives
  // a name, and both must release the waiting line with the number in its place, or the join would
  // never appear in the history.
  for (const uint32_t error : {20003u, 1000u}) {
    SCOPED_TRACE(error);
    detail->resetForTest();
    Feed(2030, *NumberOnlyLink("3003"));
    Feed(2033, *NumberOnlyLink("3003"));
    Drain();
    auto info = Zeroed<TMTInstantConferenceInfo_Api>();
    Put(info->achConfID, "3003");
    Feed(4126, RestError(error), *info);
    Drain();
    const std::vector<std::string> joined = JoinLines(*meeting);
    ASSERT_EQ(joined.size(), ++lines);
    EXPECT_EQ(joined.front(), "参加[3003]会议成功");
  }
}

TEST_F(MeetingListPlatformTest, MultiPartyStartAsksForTheDetails) {
  orb::OrbModel::setRegisterProtocol(2);
  // The number and name are already known here, so the request for the details does not depend on
  // a missing name.
  detail->setE164("1001");
  detail->setName("Weekly");
  auto link = Zeroed<TMtCallLinkSate_Api>();
  link->emConfProtocol = 5;
  Feed(2033, *link);
  Drain();
  // Only the presence of the request is checked, wherever it stands among the posted messages. The
  // start of a meeting may post others beside it.
  std::vector<std::string> names = PostedNames();
  EXPECT_NE(std::find(names.begin(), names.end(), ev::Ev_MT_BLL_RestGetInstantConfInfoByID_Req), names.end());
}

TEST_F(MeetingListPlatformTest, ShareLink) {
  struct Row {
    const char* what;
    const char* e164;
    const char* stored;
    uint32_t error;
    const char* link;
    const char* expected;
  };
  // The link is written only if the request succeeded, a meeting with a number is in progress, and
  // no link is stored yet. Each of the last three rows breaks one of these conditions and keeps
  // what was stored.
  const Row rows[] = {
      {"stored when empty", "1001", "", 1000, "https://meet.example/s/abc", "https://meet.example/s/abc"},
      {"a stored link stays", "1001", "https://meet.example/s/old", 1000, "https://meet.example/s/new",
       "https://meet.example/s/old"},
      {"a failure stores nothing", "1001", "", 20004, "https://meet.example/s/abc", ""},
      {"no meeting: ignored", "", "", 1000, "https://meet.example/s/abc", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    detail->resetForTest();
    detail->setE164(row.e164);
    detail->setShareConfLinkString(row.stored);
    Feed(4159, RestError(row.error), Carrier(row.link));
    Drain();
    EXPECT_EQ(detail->shareConfLinkStringText(), row.expected);
  }
  // A link of 255 characters and more is kept at 255.
  detail->resetForTest();
  detail->setE164("1001");
  Feed(4159, RestError(1000), Carrier(std::string(300, 'l')));
  Drain();
  EXPECT_EQ(detail->shareConfLinkStringText(), std::string(255, 'l'));
}

// ---- creation answers

TEST_F(MeetingListPlatformTest, CreateConferenceAnswers) {
  struct Row {
    const char* what;
    uint32_t error;
    std::pair<bool, int32_t> reported;
    bool creatingAfter;
  };
  // Codes 27506 and 21758 are both reported as 1022, another code such as 20005 is passed on
  // unchanged, and success reports its own 1000. The creating flag is cleared on success only;
  // after a failure it is still set.
  const Row rows[] = {
      {"success", 1000, {true, 1000}, false},
      {"name taken", 27506, {false, 1022}, true},
      {"refused", 21758, {false, 1022}, true},
      {"another id", 20005, {false, 20005}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ClearReports();
    // The success row clears this flag, so it is set again for each row. Otherwise the failure
    // rows could not show that they leave it alone.
    orb::OrbModel::setIsCreatingMeeting(true);
    Feed(4121, RestError(row.error), ConfIds("0512110099", "m-1"));
    Drain();
    EXPECT_EQ(Creates(), (std::vector<std::pair<bool, int32_t>>{row.reported}));
    EXPECT_EQ(orb::OrbModel::getIsCreatingMeeting(), row.creatingAfter);
    ExpectNothingPosted();  // no agenda id: no call
  }
}

TEST_F(MeetingListPlatformTest, AMeetingFromTheAgendaIsCalledAtOnce) {
  struct Row {
    const char* what;
    int32_t registerProtocol;
    const char* agendaId;
    const char* meetingId;
    bool called;
    const char* agendaAfter;
  };
  // A call needs RTC and a stored agenda id equal to the meeting's id. Two empty ids are equal too
  // but must not lead to a call, which the third row covers. A match uses up the agenda id even
  // without RTC, where no call is made; an id that does not match is kept for a later answer.
  const Row rows[] = {
      {"the agenda's meeting over RTC", 2, "agenda-42", "agenda-42", true, ""},
      {"another meeting", 2, "agenda-42", "m-7", false, "agenda-42"},
      {"no agenda id, no meeting id", 2, "", "", false, ""},
      {"the agenda's meeting without RTC", 1, "agenda-42", "agenda-42", false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ClearReports();
    orb::OrbModel::setRegisterProtocol(row.registerProtocol);
    orb::OrbModel::setMeetingAgendaId(row.agendaId);
    Feed(4121, RestError(1000), ConfIds("0512110099", row.meetingId));
    Drain();
    if (row.called) {
      EXPECT_TRUE(
          ExpectPosted(ev::Ev_MT_BLL_Conf_MakeCall_Cmd,
                       {{"mt.TMtCallParam",
                         R"(conf_protocol: emrtc call_rate: 1024 called_alias { alias { alias: "0512110099" } })"}}));
    }
    ExpectNothingPosted();
    EXPECT_EQ(orb::OrbModel::getMeetingAgendaId(), row.agendaAfter);
    // The creation is reported as a success in all four rows, whether or not a call followed.
    EXPECT_EQ(Creates(), (std::vector<std::pair<bool, int32_t>>{{true, 1000}}));
  }
}

TEST_F(MeetingListPlatformTest, PersonalRoomConferenceAnswers) {
  struct Row {
    uint32_t error;
    std::vector<std::pair<bool, int32_t>> reported;
  };
  // A success reports nothing to the callback and leaves only a log line, unlike the ordinary
  // creation answer. The failures are translated in the same way: 27506 and 21758 become 1022,
  // 20006 stays.
  const Row rows[] = {
      {1000, {}},
      {27506, {{false, 1022}}},
      {21758, {{false, 1022}}},
      {20006, {{false, 20006}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.error);
    ClearReports();
    testing::internal::CaptureStderr();
    Feed(4163, RestError(row.error), Carrier("0512110099"));
    Drain();
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Creates(), row.reported);
    const std::string line = row.error == 1000
                                 ? "createPersonalMeetingRoomConfResponse success"
                                 : "createPersonalMeetingRoomConfResponse failed:" + std::to_string(row.error);
    EXPECT_NE(console.find(line), std::string::npos);
  }
}

TEST_F(MeetingListPlatformTest, StartingAVirtualRoom) {
  auto contact = std::make_shared<orb::ContactData>();
  // The member's name in the request is taken from this field and the account from the number
  // below it.
  contact->sort = "Wang Fang";
  contact->e164 = "0512110001";
  orb::OrbModel::setLoginUserContactData(contact);
  // The id is 6 + 80 = 86 characters long, and the request is expected to carry the first 64 of
  // them: "vroom-" and 58 times "r".
  list->createVirtualMeeting("vroom-" + std::string(80, 'r'));
  Drain();
  EXPECT_TRUE(ExpectPosted(
      ev::Ev_MT_BLL_RestCreateConference_Req,
      {{"mt.TMTInstantConference",
        R"(safeConf: emMt_OPEN vconfcreatetype: emCreateVirtualConf vconfid: ")" + ("vroom-" + std::string(58, 'r')) +
            R"(" inviteMembers { name: "Wang Fang" account: "0512110001" accounttype: emAddrE164 })"}}));
  // Without the user's record the member's texts stay empty.
  orb::OrbModel::setLoginUserContactData(nullptr);
  list->createVirtualMeeting("vroom-1");
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestCreateConference_Req,
                           {{"mt.TMTInstantConference",
                             R"(vconfid: "vroom-1" inviteMembers { name: "" account: "" accounttype: emAddrE164 })"}}));
  ExpectNothingPosted();
}

// ---- dynamic password and strong authentication

TEST_F(MeetingListPlatformTest, DynamicPasswordChecks) {
  orb::OrbModel::setMeetingType(1);
  struct Row {
    const char* what;
    int32_t local;
    int32_t result;
    std::vector<std::vector<int32_t>> reported;
    bool dynamicAfter;
  };
  // The rows build on each other and must keep their order, because isDynamic() carries over from
  // one to the next. The failed check sets it, the other party's pass leaves it set, and the
  // user's own pass clears it. Checks with local 0 are not reported.
  const Row rows[] = {
      {"another party's check", 0, 0, {}, false},
      {"failed", 1, 0, {{1, 0, 0}}, true},
      {"another party's pass changes nothing", 0, 1, {}, true},
      {"passed", 1, 1, {{1, 1, 0}}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ClearReports();
    TMTSecDynPwdCerRet_Api check{row.local, row.result};
    Feed(1510, check);
    Drain();
    EXPECT_EQ(Auths(), row.reported);
    EXPECT_EQ(list->isDynamic(), row.dynamicAfter);
  }
}

TEST_F(MeetingListPlatformTest, PeerDemandsADynamicPassword) {
  orb::OrbModel::setMeetingType(1);
  // With no failed check before it, the demand becomes a state change: state 7 with the meeting
  // type set above and number type 0.
  FeedEmpty(1511);
  Drain();
  ASSERT_EQ(States().size(), 1u);
  EXPECT_EQ(States()[0].state, 7);
  EXPECT_EQ(States()[0].meetingType, 1);
  EXPECT_EQ(States()[0].numberType, 0);
  // After a failed check the demand is only logged.
  Feed(1510, TMTSecDynPwdCerRet_Api{1, 0});
  Drain();
  testing::internal::CaptureStderr();
  FeedEmpty(1511);
  Drain();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("peerNeedDynPwdNotify fail"), std::string::npos);
  // The count is still the one from the first demand, so the second gave no state change. The
  // failed check in between has set isDynamic(), as in DynamicPasswordChecks.
  EXPECT_EQ(States().size(), 1u);
  // The password the user types goes to the adapter, never to the log.
  testing::internal::CaptureStderr();
  list->setDynamicPassword("Dyn#554433");
  Drain();
  EXPECT_EQ(testing::internal::GetCapturedStderr().find("Dyn#554433"), std::string::npos);
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_EnterDynamicPassword_Cmd));
  ExpectNothingPosted();
}

TEST_F(MeetingListPlatformTest, StrongAuthenticationEnds) {
  struct Row {
    int32_t value;
    int32_t reason;
    const char* line;  // null: no line
  };
  // Values 3, 2 and 1 give reasons 2, 1 and 0, each with its own log line. Values 0 and 9 also
  // give reason 0 but log nothing, so the log line is the only thing that sets a cancellation by
  // the user apart from them.
  const Row rows[] = {
      {3, 2, "口令-认证超时"}, {2, 1, "口令-认证失败超次数"}, {1, 0, "口令-主动取消"}, {0, 0, nullptr}, {9, 0, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value);
    ClearReports();
    // The failed check sets isDynamic(), which makes the later false a real change. Its own report
    // {1, 0, 0} is cleared afterwards, so that the end of the authentication is the only report
    // left to compare.
    Feed(1510, TMTSecDynPwdCerRet_Api{1, 0});  // a failed check first
    Drain();
    ASSERT_TRUE(list->isDynamic());
    ClearReports();
    testing::internal::CaptureStderr();
    Feed(1553, int32_t(1), row.value);
    Drain();
    const std::string console = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(list->isDynamic());
    EXPECT_EQ(Auths(), (std::vector<std::vector<int32_t>>{{0, 0, row.reason}}));
    // Each of the five values ends the call with the same request, the unknown 9 included.
    EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_Conf_HangupCall_Cmd, {{"mt.TU32", "value: 1"}}));
    ExpectNothingPosted();
    if (row.line) {
      EXPECT_NE(console.find(row.line), std::string::npos);
    }
    // The other lines must be absent as well. Where the row has no line, all three are checked;
    // testing row.line first also avoids comparing a string with a null pointer.
    for (const char* other : {"口令-认证超时", "口令-认证失败超次数", "口令-主动取消"}) {
      if (!row.line || std::string(other) != row.line) {
        EXPECT_EQ(console.find(other), std::string::npos);
      }
    }
  }
}

}  // namespace mlplatformtest
}  // namespace orbmeetingtest

namespace orbmeetingtest {
namespace mlplatformtest {

// The handlers on the adapters' threads beside the view's reads: pages of
// several threads at once, the details of the current meeting, searches and
// look-ups (no client API: the handlers send nothing).
class MeetingListPlatformThreadsTest : public orbtest::PlainModelTest {};

// Builds by hand the notification that carries an ongoing page: the error record and the page,
// each boxed under its type name. The threads can then call the handler directly, without the
// adapters and without Feed().
mtc::platform::Notification PageNote(const TMTInstantConferenceList_Api& page) {
  auto info = std::make_shared<mtc::platform::UserInfo>();
  info->set("TRestErrorInfo_Api", mtc::platform::Box::of(RestError(1000), "TRestErrorInfo_Api"));
  info->set("TMTInstantConferenceList_Api", mtc::platform::Box::of(page, "TMTInstantConferenceList_Api"));
  return mtc::platform::Notification{"4124", std::move(info)};
}

TEST_F(MeetingListPlatformThreadsTest, PagesWhileTheViewReads) {
  orb::OrbModel::getOngoingMeetingDetailData()->resetForTest();
  // Under RTC the listed entries do not ask for their details, so the handlers have nothing to
  // send in a fixture that has no client API.
  orb::OrbModel::setRegisterProtocol(2);
  orb::MeetingListModel::Deps deps;
  // Queued work runs at once on the calling thread. A page handed in by a feeder is therefore in
  // the list when the call returns, and joining the feeders is enough to know that all pages are
  // in.
  deps.globalQueue = [](orb::MeetingListModel::Task task) { task(); };
  auto list = orb::MeetingListModel::create(deps);
  constexpr int kThreads = 4;
  constexpr int kPages = 25;
  std::atomic<bool> done{false};
  std::vector<std::thread> feeders;
  for (int t = 0; t < kThreads; ++t) {
    feeders.emplace_back([&, t] {
      for (int p = 0; p < kPages; ++p) {
        std::vector<Ongoing> rows;
        for (int i = 0; i < 4; ++i) {
          // Each thread has its own range of numbers: p * 4 + i runs from 0 to 99, so the threads
          // use 0 to 99, 1000 to 1099 and so on without overlap. No entry is dropped as a
          // duplicate, and 1002 comes from thread 1, page 0, row 2.
          const std::string n = std::to_string(t * 1000 + p * 4 + i);
          rows.push_back({"m" + n, n});
        }
        list->restGetConferenceList(PageNote(*OngoingPage(rows)));
      }
    });
  }
  std::thread reader([&] {
    auto info = Zeroed<TMTInstantConferenceInfo_Api>();
    info->dwBitrate = 768;
    // One round more once every page is in (on a busy machine the feeders
    // may be done before this thread first runs): the details then reach
    // the meeting they name.
    for (bool last = false; !last;) {
      // The flag is read before the round's work, not after it. When it reads true all pages are
      // already in, and the round that follows is certain to find 1002.
      last = done.load();
      list->getListResultFromSearchString("m1");
      (void)list->selectMeetingDataByIndex(3);
      (void)list->selectMeetingDataByE164("1002");
      // The info carries no number of its own; the entry is found by the argument. While 1002 has
      // not been listed yet, the call finds nothing to change.
      list->addMeetingInfo(*info, "1002");
      (void)list->meetingListArray().size();
    }
  });
  for (std::thread& f : feeders) f.join();
  // This has to stand between the two joins: after the feeders have finished, so that the reader's
  // last round sees the full list, and before waiting for the reader, whose loop ends only through
  // this flag.
  done.store(true);
  reader.join();
  const std::vector<orb::MeetingDataPtr> all = list->meetingListArray();
  // 4 threads with 25 pages of 4 meetings each make 400 entries. A smaller number would mean that
  // an insert was lost.
  EXPECT_EQ(all.size(), size_t(kThreads * kPages * 4));
  // The entries are all of the same list type, so the order is by name alone. Comparing neighbours
  // with the model's own comparison shows that inserts from several threads kept the list sorted.
  for (size_t i = 1; i < all.size(); ++i) {
    EXPECT_LE(orb::NovadeskFunction::compareFunction(all[i - 1]->name(), all[i]->name()), 0) << i;
  }
  // The pages gave this meeting 2048, so 768 can only come from the reader's details, written at
  // the latest in its last round.
  EXPECT_EQ(list->selectMeetingDataByE164("1002")->bitRate(), 768);
  orb::OrbModel::getOngoingMeetingDetailData()->resetForTest();
}

}  // namespace mlplatformtest
}  // namespace orbmeetingtest
