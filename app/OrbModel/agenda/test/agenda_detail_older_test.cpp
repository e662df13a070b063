// The detail model's older interface on the real adapters and client API: the
// meeting by its agenda id (4029) with its participant pages (4030, 4031) on
// the detail queue and its recurring series (4060), start (4037), end
// (4038), the older deletion answer (4036), the change of a booked meeting
// (4035) and the member change.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agenda_fixture.h"
#include "ctrltest/ctrl_fixture.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtmsg/msgnames.h"
#include "orb/agenda/agendadetailmodel.h"
#include "orb/orbmodel.h"
#include "orb/store/contactstore.h"
#include "orb/store/storehub.h"
#include "orbmodel_fixture.h"
#include "structcommon.pb.h"
#include "structrest.pb.h"

namespace agendadetailtest_older {

constexpr const char* kAccount = "agd-older@orb";
constexpr const char* kUserNiid = "niid-self-01";  // 12 characters
constexpr const char* kUserE164 = "0512000001";    // 10 characters

using orbmeetingtest::Put;
using orbmeetingtest::RestError;
using orbmeetingtest::Zeroed;

TMgErrKeyPair_Api Pair(uint32_t error) {
  TMgErrKeyPair_Api p;
  std::memset(&p, 0, sizeof p);
  p.tErrorInfo.dwErrorid = error;
  return p;
}

std::unique_ptr<TMTConfInfoById_Api> Meeting(uint32_t id, const std::string& start, const std::string& end,
                                             bool video = true) {
  auto m = Zeroed<TMTConfInfoById_Api>();
  m->dwId = id;
  m->dwStatus = 1;
  m->dwIsvideo = video ? 1 : 0;
  Put(m->achSubject, "旧会议");
  Put(m->achStarttime, start);
  Put(m->achEndtime, end);
  Put(m->achOrganizerniid, "niid-orgn-99");
  Put(m->achOrganizer, "Org");
  Put(m->achOrganizermail, "org@mail.test");
  Put(m->achPhone, "010-1");
  Put(m->achMobile, "138");
  Put(m->achBrief, "old brief");
  Put(m->tVideoConfInfo.achE164, "0009876");
  Put(m->tVideoConfInfo.achPassword, "old-secret");
  Put(m->tVideoConfInfo.achTemplate_id, "tpl-7");
  m->tVideoConfInfo.dwIsAutoCall = 1;
  return m;
}

struct Entry {
  std::string niid;
  int32_t response = 0;
};

std::unique_ptr<TMTConfInfoParticipants_Api> Page(const std::vector<Entry>& entries, int count = -1) {
  auto p = Zeroed<TMTConfInfoParticipants_Api>();
  p->dwParticipantcount = 40;
  Put(p->achConfe164, "0009876");
  p->dwId = 5;
  p->byParticipantinfoNum = static_cast<uint8_t>(count < 0 ? entries.size() : size_t(count));
  for (size_t i = 0; i < entries.size() && i < std::size(p->atParticipantinfo); ++i) {
    Put(p->atParticipantinfo[i].achNiid, entries[i].niid);
    Put(p->atParticipantinfo[i].achName, "N" + std::to_string(i));
    Put(p->atParticipantinfo[i].achEmail, "n@mail.test");
    p->atParticipantinfo[i].emParticipantresponse = entries[i].response;
  }
  return p;
}

class AgendaDetailOlderTest : public orbagendatest::AgendaPageTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(orbtest::ModelTest::SetUp());
    auto self = std::make_shared<orb::ContactData>();
    self->niid = kUserNiid;
    self->e164 = kUserE164;
    self->name = "Me";
    orbagendatest::LoginUser(kAccount, self);
    model = orb::AgendaDetailModel::create();
    events = std::make_shared<std::vector<std::string>>();
    auto log = events;
    model->setAgendaDetailUpdateBlock([log](bool ok) { log->push_back(ok ? "update:1" : "update:0"); });
    std::weak_ptr<orb::AgendaDetailModel> weak = model;
    model->setAgendaGetParticipantsFinishBlock([log, weak] {
      auto m = weak.lock();
      log->push_back("finish:" + std::to_string(m ? m->participantsArray().size() : 0));
    });
    DrainAll();
    ClearPosted();
  }
  void TearDown() override {
    model.reset();
    DrainAll();
    orbtest::ModelTest::TearDown();
    orb::store::StoreHub::shared().closeForTest();
  }
  void Load(const TMTConfInfoById_Api& m, uint32_t error = 1000) {
    ctrltest::FeedBytes(4029, ctrltest::BytesOf(RestError(error)), ctrltest::BytesOf(m));
    DrainAll();
  }
  void FeedPage(const TMTConfInfoParticipants_Api& p) { ctrltest::FeedBytes(4030, ctrltest::BytesOf(p)); }
  void FeedPair(uint32_t event, uint32_t error) {
    ctrltest::FeedBytes(event, ctrltest::BytesOf(Pair(error)));
    DrainAll();
  }
  size_t CountPosted(const char* name) {
    DrainAll();
    const auto names = PostedNames();
    return size_t(std::count(names.begin(), names.end(), std::string(name)));
  }

  std::shared_ptr<orb::AgendaDetailModel> model;
  std::shared_ptr<std::vector<std::string>> events;
};

// ---- the meeting by its agenda id

TEST_F(AgendaDetailOlderTest, InitWithASeriesAsksForTheSeriesThenTheMeeting) {
  model->initWithAgendaId(5);
  EXPECT_EQ(model->agendaId(), 5u);
  EXPECT_FALSE(model->isRegular());
  ExpectNothingPosted();
  model->initWithAgendaId(6, 9);
  EXPECT_TRUE(model->isRegular());
  EXPECT_EQ(model->regularId(), 9u);
  auto series = Take<mt::TU32>(ev::Ev_MT_BLL_RestGetRegular_Req);
  ASSERT_TRUE(series.has_value());
  EXPECT_EQ(series->value(), 9u);
  auto meeting = Take<mt::TU32>(ev::Ev_MT_BLL_RestGetMeetingInfo_Req);
  ASSERT_TRUE(meeting.has_value());
  EXPECT_EQ(meeting->value(), 6u);
}

TEST_F(AgendaDetailOlderTest, DurationFromStartAndEnd) {
  const struct {
    const char* start;
    const char* end;
    uint32_t minutes;
    bool manual;
  } cases[] = {
      {"2026-01-05 09:00:00", "2026-01-05 10:30:00", 90, false},
      {"2026-01-05 09:00:00", "", 0, true},
      {"2026-01-05 09:00:00", "2026-01-05 08:00:00", 0, false},  // an end before the start
      {"2026-01-05 09:00:00", "not a time", 0, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.end);
    model->clearModel();
    Load(*Meeting(5, k.start, k.end));
    auto d = model->meetingAgendaDetailData();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->meetingDuration(), k.minutes);
    EXPECT_EQ(d->isManualend(), k.manual);
  }
}

TEST_F(AgendaDetailOlderTest, AResultFillsTheRecordAndAsksForTheLink) {
  auto m = Meeting(5, "2026-01-05 09:00:00", "2026-01-05 10:00:00");
  Put(m->achOrganizerniid, kUserNiid);
  m->tVideoConfInfo.dwMeetingScale = 77;
  Load(*m);
  auto d = model->meetingAgendaDetailData();
  EXPECT_EQ(d->agendaId(), 5);
  EXPECT_EQ(d->subjectText(), "旧会议");
  EXPECT_EQ(d->organizerEmailText(), "org@mail.test");
  EXPECT_EQ(d->phoneText(), "010-1");
  EXPECT_EQ(d->mobileText(), "138");
  EXPECT_EQ(d->briefText(), "old brief");
  EXPECT_EQ(d->meetingE164Text(), "0009876");
  EXPECT_EQ(d->password().reveal(), "old-secret");
  EXPECT_TRUE(d->isVideoMeeting());
  EXPECT_EQ(model->participatResponseType(), 3);
  EXPECT_EQ(model->tMTVideoConfInfo()->dwMeetingScale, 77u);
  auto link = Take<mt::TString>(ev::Ev_MT_BLL_GetShareConfLink_Req);
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(link->value(), "0009876");
  EXPECT_EQ(*events, std::vector<std::string>{"update:1"});
}

TEST_F(AgendaDetailOlderTest, AnAudioMeetingKeepsItsVideoSettingsAndAsksNothing) {
  auto m = Meeting(5, "2026-01-05 09:00:00", "", false);
  m->tVideoConfInfo.dwMeetingScale = 77;
  Load(*m);
  EXPECT_EQ(model->tMTVideoConfInfo()->dwMeetingScale, 0u);
  ExpectNothingPosted();
}

TEST_F(AgendaDetailOlderTest, AFailedResultReportsNo) {
  Load(*Meeting(5, "2026-01-05 09:00:00", ""), 20001);
  EXPECT_EQ(*events, std::vector<std::string>{"update:0"});
  ExpectNothingPosted();
}

TEST_F(AgendaDetailOlderTest, RoomsClippedToTenAndReplacedByTheNextResult) {
  auto m = Meeting(5, "2026-01-05 09:00:00", "");
  m->tConfInfoRooms.dwRoomCount = 11;
  for (uint32_t i = 0; i < 10; ++i) {
    m->tConfInfoRooms.atRoomInfo[i].dwId = 100 + i;
    Put(m->tConfInfoRooms.atRoomInfo[i].achName, "R" + std::to_string(i));
    Put(m->tConfInfoRooms.atRoomInfo[i].achRegionname, "Reg");
  }
  Load(*m);
  Load(*m);
  auto rooms = model->meetingRoomNameArray();
  ASSERT_EQ(rooms.size(), 10u);
  EXPECT_EQ(rooms[9]->roomId(), 109);
  EXPECT_EQ(rooms[9]->nameText(), "R9");
  EXPECT_EQ(rooms[9]->regionNameText(), "Reg");
}

// ---- participant pages

TEST_F(AgendaDetailOlderTest, PagesKeepParticipantsOfTheUsersLengthsAndTheFirstPageRedraws) {
  orb::OrbModel::setLoginPlatformApiSuccess(true);
  FeedPage(*Page({{kUserNiid, 2}, {"0512000444", 0}, {"short", 1}, {"", 1}}));
  FeedPage(*Page({{"niid-dave-04", 1}}));
  ctrltest::FeedBytes(4031, {});
  DrainAll();
  auto people = model->participantsArray();
  ASSERT_EQ(people.size(), 3u);
  EXPECT_EQ(people[0]->niidText(), kUserNiid);
  EXPECT_EQ(people[0]->emailText(), "n@mail.test");
  EXPECT_EQ(people[0]->responseType(), 2);
  EXPECT_EQ(people[2]->niidText(), "niid-dave-04");
  EXPECT_EQ(model->participatResponseType(), 2);  // the user's own answer
  EXPECT_EQ(model->strangerNiidsArray(), (std::vector<std::string>{"0512000444", "niid-dave-04"}));
  // The later page draws nothing; the end comes after every page.
  EXPECT_EQ(*events, (std::vector<std::string>{"update:1", "finish:3"}));
  // The queued strangers are asked for.
  EXPECT_GE(CountPosted(ev::Ev_MT_BLL_RestQueryUserInfo_Req), 1u);
}

TEST_F(AgendaDetailOlderTest, TheOrganisersAnswerStaysThree) {
  auto m = Meeting(5, "2026-01-05 09:00:00", "");
  Put(m->achOrganizerniid, kUserNiid);
  Load(*m);
  FeedPage(*Page({{kUserNiid, 1}}));
  DrainAll();
  EXPECT_EQ(model->participatResponseType(), 3);
  EXPECT_TRUE(model->participantsArray()[0]->isOrganizer());
}

TEST_F(AgendaDetailOlderTest, APageIsClippedTo32Entries) {
  std::vector<Entry> entries;
  for (int i = 0; i < 32; ++i) entries.push_back({"niid-p" + std::to_string(100000 + i)});
  const struct {
    int count;
    size_t kept;
  } cases[] = {{31, 31}, {32, 32}, {33, 32}, {255, 32}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.count);
    model->clearModel();
    FeedPage(*Page(entries, k.count));
    DrainAll();
    EXPECT_EQ(model->participantsArray().size(), k.kept);
  }
}

TEST_F(AgendaDetailOlderTest, APageAfterTheModelWentAwayIsDropped) {
  FeedPage(*Page({{kUserNiid, 2}}));
  ctrltest::FeedBytes(4031, {});
  model.reset();
  DrainAll();
  EXPECT_TRUE(events->empty());
}

// ---- the recurring series

TEST_F(AgendaDetailOlderTest, SeriesText) {
  const struct {
    uint32_t frequency;
    const char* weekdays;
    const char* text;
  } cases[] = {
      {2, "1,3,5", "2026-01-01开始，到2026-06-30结束 每2周的周一、周三、周五  09:00-10:00"},
      {1, "0", "2026-01-01开始，到2026-06-30结束 每周的周日  09:00-10:00"},
      {1, "6, 9", "2026-01-01开始，到2026-06-30结束 每周的周六、9  09:00-10:00"},  // no name: its number
      {3, "", "2026-01-01开始，到2026-06-30结束 每3周的  09:00-10:00"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.weekdays);
    events->clear();
    auto r = Zeroed<TMTRegularInfo_Api>();
    Put(r->achStartdate, "2026-01-01");
    Put(r->achEnddate, "2026-06-30");
    Put(r->achStarttime, "09:00");
    Put(r->achEndtime, "10:00");
    r->dwFrequency = k.frequency;
    Put(r->achWeekdays, k.weekdays);
    ctrltest::FeedBytes(4060, ctrltest::BytesOf(Pair(1000)), ctrltest::BytesOf(*r));
    DrainAll();
    EXPECT_EQ(model->regularMeetingTime(), k.text);
    EXPECT_EQ(*events, std::vector<std::string>{"update:1"});
  }
  events->clear();
  ctrltest::FeedBytes(4060, ctrltest::BytesOf(Pair(20005)), ctrltest::BytesOf(*Zeroed<TMTRegularInfo_Api>()));
  DrainAll();
  EXPECT_TRUE(events->empty());
}

TEST_F(AgendaDetailOlderTest, WeekdayNames) {
  const std::pair<const char*, const char*> cases[] = {{"0", "周日"}, {"1", "周一"}, {"2", "周二"}, {"3", "周三"},
                                                       {"4", "周四"}, {"5", "周五"}, {"6", "周六"}, {"7", "7"},
                                                       {"-1", "-1"},  {"x", "x"}};
  for (const auto& [number, name] : cases) {
    EXPECT_EQ(orb::AgendaDetailModel::translateNumberStringToWeekDayString(number), name) << number;
  }
}

// ---- start, end, the older deletion

TEST_F(AgendaDetailOlderTest, StartEndAndDeleteResults) {
  std::vector<bool> started, ended;
  std::vector<std::pair<bool, uint32_t>> deleted;
  model->setStartMeetingAgendaBlock([&](bool ok) { started.push_back(ok); });
  model->setEndMeetingAgendaBlock([&](bool ok) { ended.push_back(ok); });
  model->setAgendaDetailDeleteMeetingBlock([&](bool ok, uint32_t code) { deleted.emplace_back(ok, code); });
  model->initWithAgendaId(12);
  model->startMeetingAgenda();
  auto start = Take<mt::TU32>(ev::Ev_MT_BLL_RestStartMeeting_Req);
  ASSERT_TRUE(start.has_value());
  EXPECT_EQ(start->value(), 12u);
  model->endMeeting();
  auto end = Take<mt::TU32>(ev::Ev_MT_BLL_RestEndMeeting_Req);
  ASSERT_TRUE(end.has_value());
  EXPECT_EQ(end->value(), 12u);

  FeedPair(4037, 1000);
  EXPECT_TRUE(model->isStartNormal());
  FeedPair(4037, 20006);
  EXPECT_FALSE(model->isStartNormal());
  FeedPair(4038, 20007);  // a failed end: nothing
  FeedPair(4038, 1000);
  FeedPair(4036, 1000);
  FeedPair(4036, 20008);
  EXPECT_EQ(started, (std::vector<bool>{true, false}));
  EXPECT_EQ(ended, std::vector<bool>{true});
  EXPECT_EQ(deleted, (std::vector<std::pair<bool, uint32_t>>{{true, 1000}, {false, 20008}}));
}

// ---- changing a booked meeting

class AgendaDetailOlderModifyTest : public AgendaDetailOlderTest {
 protected:
  // The change request's meeting part and its participants part.
  std::pair<std::optional<mt::TMTModifyMeeting>, std::optional<mt::TMTModifyMeetingParticipants>> TakeChange() {
    auto meeting = Take<mt::TMTModifyMeeting>(ev::Ev_MT_BLL_RestModifyMeeting_Req);
    auto people = Take<mt::TMTModifyMeetingParticipants>(ev::Ev_MT_BLL_RestModifyMeetingParticipants_Cmd);
    return {meeting, people};
  }
};

TEST_F(AgendaDetailOlderModifyTest, TheChangeCarriesTheDetailAndTheVideoSettings) {
  auto m = Meeting(5, "2026-01-05 09:00:00", "2026-01-05 10:30:00");
  m->tVideoConfInfo.emMeetingSafe = 0;
  m->tVideoConfInfo.dwMeetingScale = 64;
  Load(*m);
  FeedPage(*Page({{kUserNiid, 2}, {"niid-dave-04", 0}}));
  DrainAll();
  ClearPosted();
  model->initWithAgendaId(5);
  model->modifyMeetingAgenda();
  auto [meeting, people] = TakeChange();
  ASSERT_TRUE(meeting.has_value());
  EXPECT_EQ(meeting->meetingid(), 5u);
  EXPECT_EQ(meeting->subject(), "旧会议");
  EXPECT_EQ(meeting->day(), "2026-01-05");
  EXPECT_EQ(meeting->startshorttime(), "09:00");
  EXPECT_EQ(meeting->endshorttime(), "10:30");
  EXPECT_EQ(meeting->brief(), "old brief");
  EXPECT_EQ(meeting->isvideomeeting(), 1u);
  EXPECT_EQ(meeting->isautocall(), 1u);
  EXPECT_EQ(meeting->templateid(), "tpl-7");
  EXPECT_EQ(meeting->vmeetingparam().meetingscale(), 64u);
  EXPECT_EQ(meeting->vmeetingparam().password(), "old-secret");
  // Always 1, whatever the loaded meeting had.
  EXPECT_EQ(static_cast<int>(meeting->vmeetingparam().meetingsafe()), 1);
  ASSERT_TRUE(people.has_value());
  ASSERT_EQ(people->participants_size(), 2);
  EXPECT_EQ(people->participants(1), "niid-dave-04");
}

TEST_F(AgendaDetailOlderModifyTest, ShortTimesAndAnAudioMeeting) {
  const struct {
    const char* start;
    const char* end;
    const char* day;
    const char* startShort;
    const char* endShort;
  } cases[] = {
      {"2026-01-05 09:00:00", "2026-01-05 10:30:00", "2026-01-05", "09:00", "10:30"},
      {"2026-01-05 09:00", "", "2026-01-05", "09:00", ""},      // 16 and 0 characters
      {"2026-01-05", "2026-01-05 10:3", "2026-01-05", "", ""},  // 10 and 15 characters
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.start);
    model->clearModel();
    Load(*Meeting(5, "2026-01-05 09:00:00", "", false));
    model->meetingAgendaDetailData()->setStartTime(std::string(k.start));
    model->meetingAgendaDetailData()->setEndTime(std::string(k.end));
    ClearPosted();
    model->modifyMeetingAgenda();
    auto [meeting, people] = TakeChange();
    ASSERT_TRUE(meeting.has_value());
    EXPECT_EQ(meeting->day(), k.day);
    EXPECT_EQ(meeting->startshorttime(), k.startShort);
    EXPECT_EQ(meeting->endshorttime(), k.endShort);
    EXPECT_EQ(meeting->isvideomeeting(), 0u);
    EXPECT_EQ(meeting->isautocall(), 0u);
    EXPECT_TRUE(meeting->templateid().empty());
    EXPECT_EQ(static_cast<int>(meeting->vmeetingparam().meetingsafe()), 1);
  }
}

TEST_F(AgendaDetailOlderModifyTest, ParticipantsClippedTo500) {
  const struct { size_t given, sent; } cases[] = {{500, 500}, {501, 500}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.given);
    std::vector<orb::ParticipantDataPtr> list;
    for (size_t i = 0; i < k.given; ++i) {
      auto p = std::make_shared<orb::ParticipantData>();
      p->setNiid("niid-" + std::to_string(i));
      list.push_back(p);
    }
    model->setParticipantsArray(list);
    ClearPosted();
    model->modifyMeetingAgenda();
    auto [meeting, people] = TakeChange();
    ASSERT_TRUE(meeting.has_value());
    ASSERT_TRUE(people.has_value());
    EXPECT_EQ(static_cast<size_t>(people->participants_size()), k.sent);
  }
}

TEST_F(AgendaDetailOlderModifyTest, VideoParametersAreClippedToTheirLists) {
  auto v = Zeroed<TMTVideoConferenceInfo_Api>();
  v->dwVipCount = 257;
  for (auto& vip : v->atVipList) Put(vip.achAccount, "vip");
  v->dwVideoCount = 17;
  v->dwDualCount = 9;
  v->dwAudioCount = 17;
  Put(v->achPassword, std::string(40, 'p'));
  Put(v->tSpeaker.achAccount, "spk");
  v->tSpeaker.emAccountType = 5;
  v->tMixInfo.emMode = 2;
  v->emMeetingSafe = 2;
  model->setTMTVideoConfInfo(*v);
  auto p = Zeroed<TVMeetingParam_Api>();
  model->addVideoMeetingAgendaParam(*p);
  EXPECT_EQ(p->dwVipCount, 256u);
  EXPECT_EQ(p->dwVideoFormatCount, 16u);
  EXPECT_EQ(p->dwDualFormatCount, 8u);
  EXPECT_EQ(p->dwAudioFormatCount, 16u);
  EXPECT_EQ(std::string(p->achPassword), std::string(40, 'p'));
  EXPECT_EQ(std::string(p->tSpeaker.achAccount), "spk");
  EXPECT_EQ(p->tSpeaker.emAccountType, 5);
  EXPECT_EQ(p->tMixInfo.emMode, 2);
  EXPECT_EQ(p->emMeetingSafe, 2);  // the change itself sets 1 afterwards
  FeedPair(4035, 1000);
}

TEST_F(AgendaDetailOlderModifyTest, ChangeResultsReachTheBlock) {
  std::vector<bool> modified;
  model->setModifyMeetingAgendaBlock([&](bool ok) { modified.push_back(ok); });
  FeedPair(4035, 1000);
  FeedPair(4035, 20009);
  EXPECT_EQ(modified, (std::vector<bool>{true, false}));
}

TEST_F(AgendaDetailOlderModifyTest, AMemberChangeReplacesTheParticipantsAndSends) {
  orb::ContactData stored;
  stored.jid = "frank@x";
  stored.niid = "niid-frank-6";
  stored.portrait64 = orb::Bytes{6};
  model->perform([stored](orb::UserInformationModel&) { (void)orb::ContactEntityController::insertContact(stored); });
  DrainAll();
  model->setParticipantsArray({std::make_shared<orb::ParticipantData>()});

  auto kept = std::make_shared<orb::ParticipantData>();
  kept->setNiid(std::string("niid-kept-01"));
  auto withPortrait = std::make_shared<orb::ContactData>();
  withPortrait->niid = "niid-gina-07";
  withPortrait->name = "Gina";
  withPortrait->email = "g@mail.test";
  withPortrait->portrait64 = orb::Bytes{7};
  auto fromStore = std::make_shared<orb::ContactData>();
  fromStore->niid = "niid-frank-6";
  auto noId = std::make_shared<orb::ContactData>();
  noId->name = "nobody";
  model->modifyMeetingAgendaMembersWithParticipantsArray(
      {{kept, nullptr}, {nullptr, withPortrait}, {nullptr, fromStore}, {nullptr, noId}, {nullptr, nullptr}});
  DrainAll();
  auto people = model->participantsArray();
  ASSERT_EQ(people.size(), 3u);
  EXPECT_EQ(people[0], kept);  // the record itself
  EXPECT_EQ(people[1]->nameText(), "Gina");
  EXPECT_EQ(people[1]->emailText(), "g@mail.test");
  ASSERT_TRUE(people[1]->portrait64());
  EXPECT_EQ(*people[1]->portrait64(), orb::Bytes{7});
  ASSERT_TRUE(people[2]->portrait64());
  EXPECT_EQ(*people[2]->portrait64(), orb::Bytes{6});
  auto [meeting, list] = TakeChange();
  ASSERT_TRUE(meeting.has_value());
  ASSERT_TRUE(list.has_value());
  ASSERT_EQ(list->participants_size(), 3);
  EXPECT_EQ(list->participants(2), "niid-frank-6");
  EXPECT_EQ(*events, std::vector<std::string>{"update:1"});
}

}  // namespace agendadetailtest_older
