// Meetings made on the platform, on the whole road: an instant meeting from
// the creation page (the name checked, the conference created, its creator
// called in and the meeting started), and a booked one through the booking
// page and the detail page (booked, loaded with its link and settings,
// started at once from the agenda, which calls its number, deleted; and
// changed). The meeting platform of the fake web API keeps the conferences
// and bookings and drives the fake RTC server's room; the adapters and the
// models are the desktop's.
#include <gtest/gtest.h>
#include <json/json.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "mtstacktest/api_road.h"
#include "orb/agenda/agendadetailmodel.h"
#include "orb/agenda/agendarecords.h"
#include "orb/agenda/createagendamodel.h"
#include "orb/agenda/createmeetingmodel.h"
#include "orb/agenda/meetingagendamodel.h"
#include "orb/meeting/meetingcalledmodel.h"
#include "orb/orbmodel.h"
#include "road_fixture.h"

// The media library is not instrumented for the thread sanitizer: the road
// carries calls with media, so it is left out of such a build (the models'
// own tests run there).
#if !defined(__SANITIZE_THREAD__)

namespace orbagendaroad {
namespace road_booking_local {

constexpr char kTakenName[] = "Booking road weekly";
constexpr char kFreeName[] = "Booking road standup";
constexpr char kBookedSubject[] = "Booking road review";
constexpr char kChangedSubject[] = "Booking road review, moved";

// A local time `days` days from now at hh:mm, "yyyy-MM-dd HH:mm:ss".
std::string LocalTimeIn(int days, int hour, int minute) {
  std::time_t now = std::time(nullptr) + static_cast<std::time_t>(days) * 86400;
  std::tm parts{};
  localtime_r(&now, &parts);
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = 0;
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &parts);
  return text;
}

class BookingRoad : public AgendaRoad {
 protected:
  void SetUp() override {
    AgendaRoad::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_NO_FATAL_FAILURE(SignIn());
    MakeMeetingModels();
    list_->setCreateMeetingResultBlock([this](bool ok, int32_t code) { created_.Add({ok, code}); });
  }

  // The platform's call into the conference: the stack answers a call from
  // a conference itself; an incoming call the view is shown is answered as
  // the incoming-call window answers it.
  void TakeTheCallIn() {
    auto started = [](int32_t s) { return s == orb::MeetingListModel::kStateStarted; };
    auto incoming = [](int32_t s) { return s == orb::MeetingListModel::kStateIncoming; };
    ASSERT_TRUE(Until([&] { return states_.Has(started) || states_.Has(incoming); }))
        << "no call in; platform: " << Platform("state")["rtc_events"];
    if (!states_.Has(started)) orb::MeetingCalledModel().acceptMeeting();
  }

  BlockCalls<std::pair<bool, int32_t>> created_;
};

// The creation page: a taken name is rejected, a free one accepted (two
// checks on the platform); the instant meeting is created with the page's
// settings (4121, reported with 1000), the platform calls its creator in,
// the call is answered and the meeting starts (2033).
TEST_F(BookingRoad, InstantMeetingTakenNameRejectedFreeOneCreatedAndItsCreatorCalledIn) {
  Json::Value taken(Json::arrayValue);
  taken.append(kTakenName);
  Json::Value config;
  config["taken_names"] = taken;
  ASSERT_TRUE(Platform("config", config)["ok"].asBool());

  std::shared_ptr<orb::CreateMeetingModel> create = orb::CreateMeetingModel::create();
  BlockCalls<bool> verdicts;
  create->setConfNameVerifyBlock([&](bool rejected) { verdicts.Add(rejected); });
  create->getConfNameVerify(std::string(kTakenName));
  ASSERT_TRUE(Until([&] { return verdicts.Size() == 1; })) << "no answer of the name check";
  create->getConfNameVerify(std::string(kFreeName));
  ASSERT_TRUE(Until([&] { return verdicts.Size() == 2; })) << "no answer of the second name check";
  EXPECT_EQ(verdicts.Snapshot(), (std::vector<bool>{true, false}));
  EXPECT_EQ(PlatformRequests("GET", "/api/v1/mc/valid_conf_name").size(), 2u);

  create->createRtcMeetingWithName(std::string(kFreeName));
  // The creation runs the platform's requests and the meeting's first
  // steps: on a busy machine it may take longer than a plain answer.
  const std::optional<ApiNote> made = stack_->AwaitNote("4121", std::chrono::seconds(60));
  ASSERT_TRUE(made.has_value()) << "no 4121";
  EXPECT_EQ(RestErrorOf(*made), kRoadRestOk);
  ASSERT_TRUE(Until([&] { return created_.Size() == 1; })) << "the creation is not reported";
  EXPECT_TRUE(created_.Snapshot()[0].first);
  EXPECT_EQ(created_.Snapshot()[0].second, 1000);
  const std::vector<webapitest::FakeRequest> posts = PlatformRequests("POST", "/api/v1/mc/confs");
  ASSERT_EQ(posts.size(), 1u);
  const Json::Value sent = ParamsOf(posts[0]);
  EXPECT_EQ(sent["name"].asString(), kFreeName) << sent;
  EXPECT_EQ(sent["duration"].asUInt(), 240u) << sent;
  EXPECT_EQ(sent["maxJoinMt"].asUInt(), 192u) << sent;
  const Json::Value confs = Platform("state")["confs"];
  ASSERT_EQ(confs.size(), 1u);
  const std::string number = confs[0]["conf_id"].asString();

  // Called in by the platform, answered, started.
  ASSERT_NO_FATAL_FAILURE(TakeTheCallIn());
  ASSERT_TRUE(stack_->AwaitNote("2033").has_value()) << stack_->Rtc().Log();
  ASSERT_TRUE(Until([&] { return states_.Has([](int32_t s) { return s == orb::MeetingListModel::kStateStarted; }); }));
  bool called = false;
  const Json::Value events = Platform("state")["rtc_events"];
  for (const Json::Value& event : events) {
    called = called || event.asString() == "call " + number + ": ok";
  }
  EXPECT_TRUE(called) << "the platform did not call its creator into " << number << ": " << events;

  ASSERT_NO_FATAL_FAILURE(LeaveMeeting());
  stack_->ExpectNoErrorLines();
}

// The booking page books a meeting (4164), which the agenda lists (the
// deadline, then both phases); the detail page loads it (4169,
// its link 4159, its settings 4120); the agenda starts it at once: 4121
// with the agenda's meeting id, which the list model calls by its number,
// and the platform calls its creator in (the meeting starts, 2033); after
// the meeting the detail page deletes the booking (4168), which the
// platform no longer knows.
TEST_F(BookingRoad, BookedMeetingLoadedStartedAtOnceFromTheAgendaAndDeleted) {
  // ---- booked
  std::shared_ptr<orb::CreateAgendaModel> booking = orb::CreateAgendaModel::create();
  BlockCalls<std::pair<bool, uint32_t>> booked;
  booking->setCreateAgendaBlock([&](bool ok, uint32_t code) { booked.Add({ok, code}); });
  booking->initWithType(0);
  auto form = std::make_shared<orb::CreateAgendaData>();
  form->setSubject(std::string(kBookedSubject));
  const std::string start = LocalTimeIn(2, 9, 0);
  form->setStartShortTime(start);
  booking->setCreateAgendaData(form);
  booking->setSelectHour(1);
  booking->setSelectMinute(30);
  booking->createMeetingAgendaByNewInterface();
  const std::optional<ApiNote> made = stack_->AwaitNote("4164");
  ASSERT_TRUE(made.has_value()) << "no 4164";
  EXPECT_EQ(RestErrorOf(*made), kRoadRestOk);
  ASSERT_TRUE(Until([&] { return booked.Size() == 1; })) << "the booking is not reported";
  EXPECT_TRUE(booked.Snapshot()[0].first);
  const Json::Value bookings = Platform("state")["bookings"];
  ASSERT_EQ(bookings.size(), 1u);
  EXPECT_EQ(bookings[0]["name"].asString(), kBookedSubject);
  EXPECT_EQ(bookings[0]["duration"].asUInt(), 90u);
  const std::string number = bookings[0]["conf_id"].asString();
  const std::string meetingId = bookings[0]["meeting_id"].asString();

  // ---- listed in the agenda (the deadline, then both phases)
  std::shared_ptr<orb::MeetingAgendaModel> agenda = orb::MeetingAgendaModel::create();
  agenda->queryMeetingAgendaList();
  ASSERT_TRUE(Until([&] {
    for (const orb::MeetingAgendaDataPtr& row : agenda->meetingAgendaListArray()) {
      if (!row->isMeetingTimeGroupHeader() && row->meetingIDText() == meetingId) return true;
    }
    return false;
  })) << "the booking is not listed; rows " << agenda->meetingAgendaListArray().size();
  EXPECT_FALSE(agenda->deadLineTime().empty());

  // ---- the detail page
  std::shared_ptr<orb::AgendaDetailModel> detail = orb::AgendaDetailModel::create();
  BlockCalls<bool> updates;
  BlockCalls<bool> changes;
  BlockCalls<std::pair<bool, uint32_t>> deletions;
  detail->setAgendaDetailUpdateBlock([&](bool ok) { updates.Add(ok); });
  detail->setModifyMeetingAgendaBlock([&](bool ok) { changes.Add(ok); });
  detail->setAgendaDetailDeleteMeetingBlock([&](bool ok, uint32_t code) { deletions.Add({ok, code}); });
  detail->setViewControllerIsFirstResponse(true);  // the page is in front
  detail->initWithAgendaMeetingIdByNewInterface(meetingId);
  detail->queryMeetingAgendaInfo();
  for (const char* event : {"4169", "4159", "4120"}) {
    const std::optional<ApiNote> answer = stack_->AwaitNote(event);
    ASSERT_TRUE(answer.has_value()) << "no " << event;
    EXPECT_EQ(RestErrorOf(*answer), kRoadRestOk) << event;
  }
  ASSERT_TRUE(Until([&] {
    const std::shared_ptr<orb::MeetingAgendaDetailData> d = detail->meetingAgendaDetailData();
    return d && d->subjectText() == kBookedSubject && !d->shareConfLinkStringText().empty();
  })) << "the detail record is not loaded: "
         << (detail->meetingAgendaDetailData() ? detail->meetingAgendaDetailData()->subjectText() + " / " +
                                                     detail->meetingAgendaDetailData()->shareConfLinkStringText()
                                               : std::string("none"));
  EXPECT_TRUE(updates.Has([](bool ok) { return ok; }));
  EXPECT_FALSE(updates.Has([](bool ok) { return !ok; }));
  EXPECT_EQ(detail->meetingAgendaDetailData()->meetingE164Text(), number);
  EXPECT_EQ(detail->meetingAgendaDetailData()->shareConfLinkStringText(), "https://meet.example/j/" + meetingId);

  // ---- started at once from the agenda: called by its number
  detail->startNowMeetingAgenda(meetingId);
  const std::optional<ApiNote> startedNow = stack_->AwaitNote("4121");
  ASSERT_TRUE(startedNow.has_value()) << "no 4121";
  EXPECT_EQ(RestErrorOf(*startedNow), kRoadRestOk);
  const std::vector<webapitest::FakeRequest> creates = PlatformRequests("POST", "/api/v1/mc/confs");
  ASSERT_EQ(creates.size(), 1u);
  EXPECT_EQ(ParamsOf(creates[0])["vconfid"].asString(), meetingId);
  // The list model calls the agenda's meeting by its number; the stack,
  // which waits for the platform's call into a conference it asked for,
  // takes that call in.
  ASSERT_TRUE(Until([&] {
    return stack_->ComponentLog().find("[CMtConf::MakeCallCmd] pszCalledInfo=" + number) != std::string::npos;
  })) << "the list model did not call " << number;
  EXPECT_TRUE(orb::OrbModel::getMeetingAgendaId().empty()) << "the agenda id is kept after its call";
  ASSERT_NO_FATAL_FAILURE(TakeTheCallIn());
  ASSERT_TRUE(stack_->AwaitNote("2033").has_value()) << stack_->Rtc().Log();
  ASSERT_NO_FATAL_FAILURE(LeaveMeeting());

  // ---- deleted
  detail->deleteMeetingAgenda();
  const std::optional<ApiNote> deleted = stack_->AwaitNote("4168");
  ASSERT_TRUE(deleted.has_value()) << "no 4168";
  EXPECT_EQ(RestErrorOf(*deleted), kRoadRestOk);
  ASSERT_TRUE(Until([&] { return deletions.Size() == 1; })) << "the deletion is not reported";
  EXPECT_TRUE(deletions.Snapshot()[0].first);
  EXPECT_TRUE(Platform("state")["bookings"].empty());
  stack_->ExpectNoErrorLines();
}

// The agenda's list: the platform's deadline first (4054, kept), then the
// meetings in progress (state 2) and those booked (state 1) for the next 30
// days, in that order, their pages (4170) and ends (4171); the list groups
// them by day with a header row each, marks the two that overlap (10:00-11:00
// and 10:30-12:00) and not the one that only touches them (11:00-12:00 on
// another day it does not share), and goes idle again.
TEST_F(BookingRoad, AgendaListDeadlineBothPhasesDayGroupsAndClashes) {
  Json::Value config;
  config["deadline"] = LocalTimeIn(20, 0, 0).substr(0, 10);
  ASSERT_TRUE(Platform("config", config)["ok"].asBool());
  Json::Value seeds(Json::arrayValue);
  auto seed = [&](const char* name, int day, int fromHour, int fromMinute, int toHour, int toMinute) {
    Json::Value b;
    b["name"] = name;
    b["start_time"] = LocalTimeIn(day, fromHour, fromMinute);
    b["end_time"] = LocalTimeIn(day, toHour, toMinute);
    seeds.append(b);
  };
  seed("Agenda road first", 2, 10, 0, 11, 0);
  seed("Agenda road overlapping", 2, 10, 30, 12, 0);
  seed("Agenda road other day", 4, 11, 0, 12, 0);
  ASSERT_TRUE(Platform("bookings", seeds)["ok"].asBool());

  std::shared_ptr<orb::MeetingAgendaModel> agenda = orb::MeetingAgendaModel::create();
  BlockCalls<std::pair<bool, bool>> lists;
  agenda->setMeetingAgendaListBlock(
      [&](bool ok, bool empty, uint64_t, uint64_t, uint64_t) { lists.Add({ok, empty}); });
  agenda->queryMeetingAgendaList();
  const std::optional<ApiNote> deadline = stack_->AwaitNote("4054");
  ASSERT_TRUE(deadline.has_value()) << "no deadline";
  ASSERT_TRUE(Until([&] { return agenda->deadLineTime() == config["deadline"].asString(); }))
      << "deadline " << agenda->deadLineTime();
  ASSERT_TRUE(Until([&] { return lists.Has([](const auto& l) { return l.first && !l.second; }); }))
      << "no list reported; reports " << lists.Size();
  ASSERT_TRUE(Until([&] { return agenda->restGetState() == orb::MeetingAgendaModel::kRestIdle; }));

  // The two phases, in order: in progress, then booked.
  const std::vector<webapitest::FakeRequest> queries = PlatformRequests("GET", "/api/v1/mc/meetings");
  ASSERT_GE(queries.size(), 2u);
  EXPECT_NE(queries[0].query.find("state=2"), std::string::npos) << queries[0].query;
  EXPECT_NE(queries[1].query.find("state=1"), std::string::npos) << queries[1].query;
  EXPECT_NE(queries[0].query.find("start_time="), std::string::npos) << queries[0].query;
  EXPECT_NE(queries[1].query.find("end_time="), std::string::npos) << queries[1].query;
  EXPECT_EQ(stack_->PendingNotes("4171").size(), 2u) << "an end of pages for each phase";

  // Two days, a header row each, the three meetings; the overlapping pair.
  size_t headers = 0;
  std::vector<std::string> subjects;
  for (const orb::MeetingAgendaDataPtr& row : agenda->meetingAgendaListArray()) {
    if (row->isMeetingTimeGroupHeader()) {
      ++headers;
    } else {
      subjects.push_back(row->subjectText());
    }
  }
  EXPECT_EQ(headers, 2u);
  EXPECT_EQ(subjects, (std::vector<std::string>{"Agenda road first", "Agenda road overlapping",
                                                 "Agenda road other day"}));
  std::vector<std::string> clashed;
  for (const orb::MeetingAgendaDataPtr& row : agenda->clashedMeetingArray()) clashed.push_back(row->subjectText());
  std::sort(clashed.begin(), clashed.end());
  EXPECT_EQ(clashed, (std::vector<std::string>{"Agenda road first", "Agenda road overlapping"}));
  stack_->ExpectNoErrorLines();
}

// The booking page edits a booked meeting and the detail page sends the
// change (4166): the platform has the new subject and the old password.
TEST_F(BookingRoad, BookedMeetingChangedThroughTheDetailPage) {
  Json::Value seed;
  seed["name"] = kBookedSubject;
  seed["start_time"] = LocalTimeIn(3, 10, 0);
  seed["duration"] = 60;
  const Json::Value seeded = Platform("bookings", seed);
  ASSERT_TRUE(seeded["ok"].asBool()) << seeded;
  const std::string meetingId = seeded["bookings"][0]["meeting_id"].asString();

  std::shared_ptr<orb::AgendaDetailModel> detail = orb::AgendaDetailModel::create();
  BlockCalls<bool> changes;
  detail->setModifyMeetingAgendaBlock([&](bool ok) { changes.Add(ok); });
  detail->setViewControllerIsFirstResponse(true);
  detail->initWithAgendaMeetingIdByNewInterface(meetingId);
  detail->queryMeetingAgendaInfo();
  ASSERT_TRUE(stack_->AwaitNote("4169").has_value()) << "no 4169";
  ASSERT_TRUE(Until([&] {
    const std::shared_ptr<orb::MeetingAgendaDetailData> d = detail->meetingAgendaDetailData();
    return d && d->subjectText() == kBookedSubject;
  })) << "the detail record is not loaded";

  // The booking page's form over the detail, sent by the detail page.
  std::shared_ptr<orb::CreateAgendaModel> editing = orb::CreateAgendaModel::create();
  editing->initWithTypeAndDetail(1, detail, *detail->meetingAgendaDetailData(), detail->participantsArray(),
                                 detail->meetingRoomNameArray());
  std::shared_ptr<orb::CreateAgendaData> edited = editing->createAgendaData();
  ASSERT_NE(edited, nullptr);
  EXPECT_EQ(edited->subjectText(), kBookedSubject);
  edited->setSubject(std::string(kChangedSubject));
  orb::AgendaUpdateForm update;
  update.createAgendaData = edited;
  update.selectHour = editing->selectHour();
  update.selectMinute = editing->selectMinute();
  update.participantArray = editing->participantArray();
  detail->updateMeetingAgendaInfoWithCreateAgendaModel(update);
  const std::optional<ApiNote> changed = stack_->AwaitNote("4166");
  ASSERT_TRUE(changed.has_value()) << "no 4166";
  EXPECT_EQ(RestErrorOf(*changed), kRoadRestOk);
  ASSERT_TRUE(Until([&] { return changes.Size() == 1; })) << "the change is not reported";
  EXPECT_TRUE(changes.Snapshot()[0]);
  EXPECT_EQ(Platform("state")["bookings"][0]["name"].asString(), kChangedSubject);

  stack_->ExpectNoErrorLines();
}

}  // namespace road_booking_local
}  // namespace orbagendaroad

#endif  // !defined(__SANITIZE_THREAD__)
