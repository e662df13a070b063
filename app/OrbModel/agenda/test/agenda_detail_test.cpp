// The scheduled-meeting detail model on the real adapters and client API:
// loading by meeting id (4169) with the participants and rooms, the share
// link (4159) and the booking's settings (4120), the booking update (4166),
// the deletion (4168), the start at once and the join by telephone, the
// strangers and their completion, and the reset.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "agenda_fixture.h"
#include "ctrltest/ctrl_fixture.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structconf.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/platform/box.h"
#include "mtc/platform/notification.h"
#include "mtc/platform/userinfo.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "orb/agenda/agendadetailmodel.h"
#include "orb/apirecords.h"
#include "orb/orbmodel.h"
#include "orb/store/contactstore.h"
#include "orb/store/storehub.h"
#include "orbmodel_fixture.h"
#include "structcommon.pb.h"
#include "structconf.pb.h"
#include "structrest.pb.h"

namespace agendadetailtest_current {

// LoginUser opens the contact store under this account name; closeForTest shuts it again in
// TearDown.
constexpr const char* kAccount = "agd-detail@orb";
// The lengths of these two ids matter: the model takes a 12-character id for a niid and a
// 10-character one for an e164 number, so a change of length here changes which lookup the
// participant tests go through.
constexpr const char* kUserNiid = "niid-self-01";  // 12 characters
constexpr const char* kUserE164 = "0512000001";    // 10 characters

using orbmeetingtest::Put;
using orbmeetingtest::RestError;
using orbmeetingtest::Zeroed;

// One invitee to put into a conference record; the account text may be a niid, an e164 number or
// neither.
struct Member {
  std::string account;
  std::string name;
};

// A conference as the platform answers it: a meeting with these members.
std::unique_ptr<TMTConferenceInfo_Api> Conference(const std::string& meetingId, const std::vector<Member>& members,
                                                  bool video = false) {
  // The record lives on the heap because it holds arrays for 1024 members and 192 rooms. It is
  // zeroed, then given the structure's defaults, and only then the values below, so that these win
  // over the defaults.
  auto c = Zeroed<TMTConferenceInfo_Api>();
  orb::AgendaDetailModel::resetToDefaults(*c);
  Put(c->achName, "周会");
  Put(c->achConfID, "0001234");
  Put(c->achMeetingID, meetingId);
  Put(c->achStartTime, "2026-01-05T09:00:00+08:00");
  Put(c->achEndTime, "2026-01-05T10:00:00+08:00");
  Put(c->achPassword, "s3cret-pw");
  Put(c->achBrief, "brief");
  Put(c->tConfInitiator.achName, "Org");
  Put(c->tConfInitiator.achAccount, "niid-orgn-99");
  c->dwDuration = 60;
  c->bVideoMeeting = video ? 1 : 0;
  c->emState = 1;
  // The count is the full number of members asked for while the loop stops at the end of the
  // array, so a list longer than the array would announce more members than it fills.
  c->dwMemberNum = static_cast<uint32_t>(members.size());
  for (size_t i = 0; i < members.size() && i < std::size(c->atMembers); ++i) {
    Put(c->atMembers[i].achAccount, members[i].account);
    Put(c->atMembers[i].achName, members[i].name);
    c->atMembers[i].emAccountType = 5;
  }
  return c;
}

// Logs in a user with a known niid, number and portrait, creates the model and collects each call
// of its update block in updates. Tests feed platform answers as numbered events, drain the
// queues, and then compare the model's state, the block calls and the posted requests.
class AgendaDetailTest : public orbagendatest::AgendaPageTest {
 protected:
  void SetUp() override {
    // The call goes straight to ModelTest, past the direct base class, and TearDown does the same,
    // which is why the store is closed by hand there. A fatal failure in it ends this setup at
    // once, before a model is made.
    ASSERT_NO_FATAL_FAILURE(orbtest::ModelTest::SetUp());
    auto self = std::make_shared<orb::ContactData>();
    self->niid = kUserNiid;
    self->e164 = kUserE164;
    self->name = "Me";
    self->portrait64 = orb::Bytes{1, 2, 3};
    // The model recognises the user among the participants through this login: the niid, the
    // number and the portrait bytes 1, 2, 3 turn up again in the tests below.
    orbagendatest::LoginUser(kAccount, self);
    model = orb::AgendaDetailModel::create();
    // The block holds a bare pointer to the fixture, so the model must be gone before the fixture
    // is; TearDown resets it first. The vector has no lock, and tests read it after a drain.
    model->setAgendaDetailUpdateBlock([this](bool ok) { updates.push_back(ok); });
    DrainAll();
    // Whatever the login and the creation posted is forgotten here, so that a test which expects
    // no request sees only its own.
    ClearPosted();
  }
  void TearDown() override {
    // The model goes first, the drain then runs the work still queued, and the store closes last
    // because that work may still read it.
    model.reset();
    DrainAll();
    orbtest::ModelTest::TearDown();
    orb::store::StoreHub::shared().closeForTest();
  }
  // Plays the platform's answer to the query by meeting id: a result record and the conference.
  // The code 1000 is success; the tests use codes from 20001 upwards for failures. On return the
  // answer has been handled.
  void Load(const TMTConferenceInfo_Api& c, uint32_t error = 1000) {
    ctrltest::FeedBytes(4169, ctrltest::BytesOf(RestError(error)), ctrltest::BytesOf(c));
    DrainAll();
  }
  // For answers that consist of the result record alone, such as the deletion.
  void FeedRest(uint32_t event, uint32_t error) {
    ctrltest::FeedBytes(event, ctrltest::BytesOf(RestError(error)));
    DrainAll();
  }
  void FeedLink(const std::string& link, uint32_t error = 1000) {
    std::vector<uint8_t> text(link.begin(), link.end());
    // The link travels as zero-terminated text, so the terminator belongs to the payload.
    text.push_back(0);
    ctrltest::FeedBytes(4159, ctrltest::BytesOf(RestError(error)), text);
    DrainAll();
  }
  // A contact stored in the account's store (off the main thread).
  void Store(orb::ContactData contact) {
    model->perform(
        [contact](orb::UserInformationModel&) { (void)orb::ContactEntityController::insertContact(contact); });
    // Without this wait a load that follows could look the contact up before the insert has run,
    // and would take it for a stranger.
    DrainAll();
  }
  std::vector<std::string> Niids() const {
    std::vector<std::string> out;
    for (const auto& p : model->participantsArray()) out.push_back(p->niidText());
    return out;
  }

  std::shared_ptr<orb::AgendaDetailModel> model;
  std::vector<bool> updates;
};

// ---- loading

TEST_F(AgendaDetailTest, QueryAsksForTheMeetingIdAsText) {
  // Giving the id only stores it, as the check for an empty outbox shows; the request leaves with
  // queryMeetingAgendaInfo.
  model->initWithAgendaMeetingIdByNewInterface("m-100");
  EXPECT_FALSE(model->isRegular());
  ExpectNothingPosted();
  model->queryMeetingAgendaInfo();
  auto body = Take<mt::TString>(ev::Ev_MT_BLL_RestGetConferenceInfoByID_Req);
  ASSERT_TRUE(body.has_value());
  EXPECT_EQ(body->value(), "m-100");
}

TEST_F(AgendaDetailTest, ALoadFillsTheDetailRecordField) {
  auto c = Conference("m-1", {{"niid-bob-002", "Bob"}});
  c->bInitmute = 0x100;  // only the low byte counts
  c->bEnableAudience = 1;
  Load(*c);
  auto d = model->meetingAgendaDetailData();
  ASSERT_TRUE(d);
  EXPECT_EQ(d->subjectText(), "周会");
  EXPECT_EQ(d->confIDText(), "0001234");
  // The conference record has one number, and it fills both the conference id and the E164 text of
  // the detail.
  EXPECT_EQ(d->meetingE164Text(), "0001234");
  EXPECT_EQ(d->meetingIDText(), "m-1");
  EXPECT_EQ(d->organizerText(), "Org");
  EXPECT_EQ(d->organizerNiidText(), "niid-orgn-99");
  EXPECT_EQ(d->password().reveal(), "s3cret-pw");
  EXPECT_EQ(d->meetingDuration(), 60u);
  // An end time and a duration of 60 are both present, so the meeting ends by schedule.
  EXPECT_FALSE(d->isManualend());
  // The field holds 0x100, whose low byte is 0, so the flag reads as off although the whole value
  // is not zero.
  EXPECT_FALSE(d->isInitMute());
  EXPECT_TRUE(d->isEnableAudience());
  EXPECT_EQ(d->status(), 1u);
  EXPECT_EQ(updates, std::vector<bool>{true});
  EXPECT_EQ(model->participantsArray().size(), 1u);
  // Not a video meeting: no share link, no booking settings.
  ExpectNothingPosted();
}

TEST_F(AgendaDetailTest, NoEndTimeAndDurationZeroIsManualEnd) {
  // The helper gives each conference an end time and 60 minutes; both have to be taken away here
  // for the meeting to count as ended by hand.
  auto c = Conference("m-2", {});
  Put(c->achEndTime, "");
  c->dwDuration = 0;
  Load(*c);
  auto d = model->meetingAgendaDetailData();
  ASSERT_TRUE(d);
  EXPECT_TRUE(d->isManualend());
  EXPECT_EQ(d->meetingDuration(), 0u);
}

TEST_F(AgendaDetailTest, AFailedLoadReportsNoAndKeepsWhatWasLoaded) {
  Load(*Conference("m-3", {{"niid-bob-002", "Bob"}}));
  // The failed answer still carries a complete record for m-4. The model has to look at the result
  // code before it copies anything, and both the detail and the raw record must stay at m-3.
  Load(*Conference("m-4", {}), 20001);
  EXPECT_EQ(updates, (std::vector<bool>{true, false}));
  EXPECT_EQ(model->meetingAgendaDetailData()->meetingIDText(), "m-3");
  EXPECT_EQ(model->participantsArray().size(), 1u);
  EXPECT_EQ(orb::apirecords::fieldText(model->tMTConferenceInfo()->achMeetingID), "m-3");
}

TEST_F(AgendaDetailTest, AVideoMeetingAsksForItsLinkThenItsBooking) {
  // The flag for a video meeting is what triggers the two follow-up requests; the same load
  // without it posts nothing.
  auto c = Conference("m-5", {}, true);
  Load(*c);
  auto link = Take<mt::TString>(ev::Ev_MT_BLL_GetShareConfLink_Req);
  ASSERT_TRUE(link.has_value());
  EXPECT_EQ(link->value(), "m-5");
  auto booking = Take<mt::TString>(ev::Ev_MT_BLL_RestGetBookConferenceInfoByID_Req);
  ASSERT_TRUE(booking.has_value());
  // The two requests use different keys: the share link is asked for by meeting id, the booking by
  // conference number.
  EXPECT_EQ(booking->value(), "0001234");
  // The load reports once; sending the follow-up requests adds no further call.
  EXPECT_EQ(updates, std::vector<bool>{true});
}

TEST_F(AgendaDetailTest, TheOrganiserIsTheUserAndIsMarked) {
  auto c = Conference("m-6", {{kUserNiid, "Me"}, {"niid-bob-002", "Bob"}});
  // The initiator's account now equals the login niid. This comparison gives the response type 3
  // and marks the matching participant, while Bob stays unmarked.
  Put(c->tConfInitiator.achAccount, kUserNiid);
  Load(*c);
  EXPECT_EQ(model->participatResponseType(), 3);
  auto people = model->participantsArray();
  ASSERT_EQ(people.size(), 2u);
  EXPECT_TRUE(people[0]->isOrganizer());
  EXPECT_FALSE(people[1]->isOrganizer());
  ASSERT_TRUE(people[0]->portrait64());
  // No contact was stored in this test, so the portrait can only come from the login contact made
  // in SetUp.
  EXPECT_EQ(*people[0]->portrait64(), (orb::Bytes{1, 2, 3}));
}

// Who an invitee is, by the length of its id.
TEST_F(AgendaDetailTest, ParticipantIdentityByLength) {
  // Carol is stored with both kinds of id, so one contact serves the lookup by number and the
  // lookup by niid.
  orb::ContactData known;
  known.jid = "carol@x";
  known.niid = "niid-carol-3";
  known.e164 = "0512000333";
  known.portrait64 = orb::Bytes{9};
  Store(known);
  // One row per invitee: the id sent by the platform, the niid text expected after the load, and
  // whether a portrait was found. A known number is replaced by the niid of its owner, while an
  // unknown one stays in place as the id.
  struct Case {
    std::string id;
    std::string niidAfter;
    bool portrait;
    bool stranger;
  };
  const std::vector<Case> cases = {
      {kUserE164, kUserNiid, true, false},          // the user's own number
      {"0512000333", "niid-carol-3", true, false},  // a stored number
      {"0512000444", "0512000444", false, true},    // another number, unknown
      {kUserNiid, kUserNiid, true, false},          // the user's own account id
      {"niid-carol-3", "niid-carol-3", true, false},
      {"niid-dave-04", "niid-dave-04", false, true},  // unknown account id
      {"short", "short", false, false},               // neither length: as it came
      {"", "", false, false},
  };
  std::vector<Member> members;
  for (const Case& k : cases) members.push_back({k.id, "n"});
  Load(*Conference("m-7", members));
  auto people = model->participantsArray();
  // Unknown and even empty ids still make a participant, so the results can be compared with the
  // cases index by index.
  ASSERT_EQ(people.size(), cases.size());
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].id);
    EXPECT_EQ(people[i]->niidText(), cases[i].niidAfter);
    EXPECT_EQ(people[i]->portrait64() != nullptr, cases[i].portrait);
  }
  // Strangers are listed in the order of the members, numbers and account ids together. The short
  // and the empty id are left out because there is no lookup for them.
  EXPECT_EQ(model->strangerNiidsArray(), (std::vector<std::string>{"0512000444", "niid-dave-04"}));
  // The unknown number sets the first flag and the unknown account id the second; they tell which
  // of the two completion hooks has work to do.
  EXPECT_TRUE(model->isQueryByE164());
  EXPECT_TRUE(model->isQueryByNiid());
  // Queuing starts no query.
  ExpectNothingPosted();
}

TEST_F(AgendaDetailTest, ASecondLoadReplacesParticipantsAndRooms) {
  auto c = Conference("m-8", {{"niid-bob-002", "Bob"}, {"short", "S"}});
  // The room count is set by hand because the helper fills in members only. The second room has an
  // id and no name, and still counts.
  c->dwRoomNum = 2;
  c->atRooms[0].dwId = 7;
  Put(c->atRooms[0].achName, "A101");
  Put(c->atRooms[0].achRegionName, "North");
  c->atRooms[1].dwId = 8;
  Load(*c);
  // The same record again: had the second load appended, there would be 4 participants and 4
  // rooms.
  Load(*c);
  EXPECT_EQ(model->participantsArray().size(), 2u);
  auto rooms = model->meetingRoomNameArray();
  ASSERT_EQ(rooms.size(), 2u);
  EXPECT_EQ(rooms[0]->roomId(), 7);
  EXPECT_EQ(rooms[0]->nameText(), "A101");
  EXPECT_EQ(rooms[0]->regionNameText(), "North");
  // The translation alone appends, as it always did.
  auto d = std::make_shared<orb::MeetingAgendaDetailData>();
  model->translateTMTConferenceInfo(*c, *d);
  // The 2 left by the loads and 2 more make 4. The emptying therefore belongs to the load, and
  // whoever calls the translation directly has to empty the lists first.
  EXPECT_EQ(model->participantsArray().size(), 4u);
}

// Counts beyond the record's arrays are clipped to them.
TEST_F(AgendaDetailTest, CountsAreClippedToTheArrays) {
  auto c = Conference("m-9", {});
  // The exact sizes of the arrays, one more than each, and the largest value of the field. At 1025
  // members and 193 rooms the results must already stop at 1024 and 192.
  const struct {
    uint32_t members, rooms;
    size_t wantMembers, wantRooms;
  } cases[] = {{1024, 192, 1024, 192}, {1025, 193, 1024, 192}, {0xFFFFFFFFu, 0xFFFFFFFFu, 1024, 192}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.members);
    c->dwMemberNum = k.members;
    c->dwRoomNum = k.rooms;
    Load(*c);
    // No member was filled in, yet each counted entry within the array gives a participant, so the
    // number shows exactly where the loop stopped.
    EXPECT_EQ(model->participantsArray().size(), k.wantMembers);
    EXPECT_EQ(model->meetingRoomNameArray().size(), k.wantRooms);
  }
}

// ---- the share link

TEST_F(AgendaDetailTest, ShareLinkStoredOnceWhileInFront) {
  Load(*Conference("m-10", {}, true));
  ClearPosted();
  updates.clear();
  FeedLink("https://x/1");  // not in front: ignored
  EXPECT_TRUE(model->meetingAgendaDetailData()->shareConfLinkStringText().empty());
  // From here the same kind of successful answer is accepted; only this flag differs from the
  // first link, which was dropped.
  model->setViewControllerIsFirstResponse(true);
  FeedLink("https://x/2", 20002);  // a failure: logged only
  EXPECT_TRUE(model->meetingAgendaDetailData()->shareConfLinkStringText().empty());
  FeedLink("https://x/3");
  EXPECT_EQ(model->meetingAgendaDetailData()->shareConfLinkStringText(), "https://x/3");
  // Of the four answers just the accepted one calls the update block, after the link is in the
  // record.
  EXPECT_EQ(updates, std::vector<bool>{true});
  FeedLink("https://x/4");  // the record keeps its link, no callback
  EXPECT_EQ(model->meetingAgendaDetailData()->shareConfLinkStringText(), "https://x/3");
  EXPECT_EQ(updates, std::vector<bool>{true});
}

TEST_F(AgendaDetailTest, ShareLinkIgnoredForAMeetingWithoutNumber) {
  auto c = Conference("m-11", {}, true);
  // Only the conference number is taken away and the meeting id stays, so it is the empty number
  // that makes the model drop the link.
  Put(c->achConfID, "");
  Load(*c);
  // The load has already reported once; clearing it leaves the list to the link alone.
  updates.clear();
  model->setViewControllerIsFirstResponse(true);
  FeedLink("https://x/5");
  EXPECT_TRUE(model->meetingAgendaDetailData()->shareConfLinkStringText().empty());
  EXPECT_TRUE(updates.empty());
}

// ---- the booking's settings

TEST_F(AgendaDetailTest, BookingSettingsStoredOnSuccessOnly) {
  // The two values are unlike those of a new booking record, so it can be told whether the answer
  // was copied.
  auto b = Zeroed<TMTBookConferenceInfo_Api>();
  b->dwRealConfType = 3;
  b->emCallMode = 2;
  ctrltest::FeedBytes(4120, ctrltest::BytesOf(RestError(20003)), ctrltest::BytesOf(*b));
  DrainAll();
  EXPECT_EQ(model->tMTBookConferenceInfo()->dwRealConfType, 0u);
  // The fed record holds 0 in this field, so a 1 shows that the failed answer did not overwrite
  // the model's own record.
  EXPECT_EQ(model->tMTBookConferenceInfo()->emSafeConf, 1);  // the structure's default
  ctrltest::FeedBytes(4120, ctrltest::BytesOf(RestError(1000)), ctrltest::BytesOf(*b));
  DrainAll();
  EXPECT_EQ(model->tMTBookConferenceInfo()->dwRealConfType, 3u);
  EXPECT_EQ(model->tMTBookConferenceInfo()->emCallMode, 2);
  // Neither the failed nor the successful booking answer calls the update block; the settings are
  // just kept for a later update.
  EXPECT_TRUE(updates.empty());
}

// ---- the booking update

class AgendaDetailUpdateTest : public AgendaDetailTest {
 protected:
  // A filled form that lasts 1 hour 30 minutes, with invitees named by index: niid-0 with P0,
  // niid-1 with P1 and so on. The index lets a test see which invitees were sent and in which
  // order.
  orb::AgendaUpdateForm Form(size_t participants) {
    auto f = std::make_shared<orb::CreateAgendaData>();
    f->setSubject(std::string("新主题"));
    f->setStartShortTime(std::string("2026-01-06 14:00:00"));
    f->setBrief(std::string("b2"));
    f->setPasswordText("pw-2");
    f->setIsInitMute(true);
    orb::AgendaUpdateForm form;
    form.createAgendaData = f;
    form.selectHour = 1;
    form.selectMinute = 30;
    for (size_t i = 0; i < participants; ++i) {
      auto p = std::make_shared<orb::ParticipantData>();
      p->setNiid("niid-" + std::to_string(i));
      p->setName("P" + std::to_string(i));
      form.participantArray.push_back(p);
    }
    return form;
  }
};

TEST_F(AgendaDetailUpdateTest, TheUpdateCarriesTheFormTheConferenceAndTheBooking) {
  auto c = Conference("m-20", {});
  // These values are not part of the form. The update has to take them from the loaded conference,
  // or editing a meeting would lose its rate, type, size and formats.
  c->dwBitrate = 2048;
  c->emConfType = 2;
  c->dwMaxJoinMt = 64;
  c->dwVFormatNum = 3;
  for (uint32_t i = 0; i < 3; ++i) {
    c->atVideoFormatList[i].emVideoFormat = 4;
    c->atVideoFormatList[i].dwRate = 1000 + i;
  }
  Load(*c);
  // The third source: the real conference type is known from the booking answer, which therefore
  // has to arrive before the update is sent.
  auto b = Zeroed<TMTBookConferenceInfo_Api>();
  b->dwRealConfType = 2;
  ctrltest::FeedBytes(4120, ctrltest::BytesOf(RestError(1000)), ctrltest::BytesOf(*b));
  DrainAll();
  ClearPosted();

  model->updateMeetingAgendaInfoWithCreateAgendaModel(Form(2));
  auto body = Take<mt::TMTBookConference>(ev::Ev_MT_BLL_RestUpdateBookConference_Req);
  ASSERT_TRUE(body.has_value());
  EXPECT_EQ(body->confid(), "0001234");
  EXPECT_EQ(body->name(), "新主题");
  EXPECT_EQ(body->starttime(), "2026-01-06 14:00:00");
  EXPECT_EQ(body->brief(), "b2");
  EXPECT_EQ(body->password(), "pw-2");
  // The platform takes the length in minutes: 1 hour * 60 + 30 = 90.
  EXPECT_EQ(body->duration(), 90u);
  EXPECT_EQ(body->bitrate(), 2048u);
  EXPECT_EQ(static_cast<int>(body->meetingtype()), 2);
  EXPECT_EQ(body->maxjoinmt(), 64u);
  EXPECT_TRUE(body->callchase());
  EXPECT_TRUE(body->initmute());
  EXPECT_EQ(body->real_conf_type(), 2u);
  EXPECT_TRUE(body->meetingformkey().empty());
  // Every loaded format goes back.
  ASSERT_EQ(body->videoformatlist_size(), 3);
  // The rates were 1000, 1001 and 1002, so the last entry shows that the list is complete and in
  // its old order.
  EXPECT_EQ(body->videoformatlist(2).rate(), 1002u);
  ASSERT_EQ(body->invitemembers_size(), 2);
  EXPECT_EQ(body->invitemembers(1).account(), "niid-1");
  EXPECT_EQ(body->invitemembers(1).name(), "P1");
}

// What the update reads of the scheduling model: its four getters.
struct SchedulingModelGetters {
  std::shared_ptr<orb::CreateAgendaData> form = std::make_shared<orb::CreateAgendaData>();
  std::shared_ptr<orb::CreateAgendaData> createAgendaData() const { return form; }
  uint32_t selectHour() const { return 2; }
  uint32_t selectMinute() const { return 15; }
  // The single participant has nothing set, which tests an invitee without a niid.
  std::vector<orb::ParticipantDataPtr> participantArray() const { return {std::make_shared<orb::ParticipantData>()}; }
};

TEST_F(AgendaDetailUpdateTest, TheSchedulingModelIsReadThroughItsGetters) {
  Load(*Conference("m-23", {}));
  ClearPosted();
  SchedulingModelGetters scheduling;
  scheduling.form->setSubject(std::string("from the model"));
  model->updateMeetingAgendaInfoWithCreateAgendaModel(scheduling);
  auto body = Take<mt::TMTBookConference>(ev::Ev_MT_BLL_RestUpdateBookConference_Req);
  ASSERT_TRUE(body.has_value());
  EXPECT_EQ(body->name(), "from the model");
  // 2 hours * 60 + 15 minutes = 135.
  EXPECT_EQ(body->duration(), 135u);
  ASSERT_EQ(body->invitemembers_size(), 1);
  EXPECT_TRUE(body->invitemembers(0).account().empty());  // no niid: zero-filled
}

TEST_F(AgendaDetailUpdateTest, ManualEndSendsDurationZero) {
  Load(*Conference("m-21", {}));
  ClearPosted();
  orb::AgendaUpdateForm form = Form(0);
  auto f = std::make_shared<orb::CreateAgendaData>();
  f->setIsManualend(true);
  // The new data replace the filled ones, but the hour 1 and the minute 30 stay in the form.
  // Without the manual-end flag the duration would be 90, so the 0 below comes from the flag.
  form.createAgendaData = f;
  model->updateMeetingAgendaInfoWithCreateAgendaModel(form);
  auto body = Take<mt::TMTBookConference>(ev::Ev_MT_BLL_RestUpdateBookConference_Req);
  ASSERT_TRUE(body.has_value());
  EXPECT_EQ(body->duration(), 0u);
  EXPECT_EQ(body->invitemembers_size(), 0);
}

// At most 32 invitees go out.
TEST_F(AgendaDetailUpdateTest, InviteesClippedTo32) {
  Load(*Conference("m-22", {}));
  // One below the limit, the limit itself, one above and well above.
  const struct { size_t given, sent; } cases[] = {{31, 31}, {32, 32}, {33, 32}, {40, 32}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.given);
    ClearPosted();
    model->updateMeetingAgendaInfoWithCreateAgendaModel(Form(k.given));
    auto body = Take<mt::TMTBookConference>(ev::Ev_MT_BLL_RestUpdateBookConference_Req);
    ASSERT_TRUE(body.has_value());
    ASSERT_EQ(static_cast<size_t>(body->invitemembers_size()), k.sent);
    // The last invitee sent has the index sent - 1. With 33 given it is niid-31, so the first 32
    // are kept in order and the rest are cut from the end.
    EXPECT_EQ(body->invitemembers(int(k.sent) - 1).account(), "niid-" + std::to_string(k.sent - 1));
  }
}

TEST_F(AgendaDetailUpdateTest, UpdateAndDeleteResultsReachTheirBlocks) {
  std::vector<bool> modified;
  std::vector<std::pair<bool, uint32_t>> deleted;
  // Both blocks refer to local vectors, so each answer is drained before the test ends; the model
  // itself lives on until TearDown.
  model->setModifyMeetingAgendaBlock([&](bool ok) { modified.push_back(ok); });
  // Unlike the update, the deletion hands the result code on besides the yes or no, also on
  // success.
  model->setAgendaDetailDeleteMeetingBlock([&](bool ok, uint32_t code) { deleted.emplace_back(ok, code); });
  // The update answer has a second part after the result record; it is empty here and the result
  // is still reported.
  ctrltest::FeedBytes(4166, ctrltest::BytesOf(RestError(1000)), {});
  DrainAll();
  ctrltest::FeedBytes(4166, ctrltest::BytesOf(RestError(20010)), {});
  DrainAll();
  FeedRest(4168, 1000);
  FeedRest(4168, 20011);
  EXPECT_EQ(modified, (std::vector<bool>{true, false}));
  EXPECT_EQ(deleted, (std::vector<std::pair<bool, uint32_t>>{{true, 1000}, {false, 20011}}));
}

// ---- deletion, start at once, join by telephone

TEST_F(AgendaDetailTest, DeleteSendsTheMeetingId) {
  Load(*Conference("m-30", {}));
  ClearPosted();
  model->deleteMeetingAgenda();
  auto body = Take<mt::TString>(ev::Ev_MT_BLL_RestDeleteBookConference_Req);
  ASSERT_TRUE(body.has_value());
  // The meeting id goes out and not the conference number 0001234.
  EXPECT_EQ(body->value(), "m-30");
}

TEST_F(AgendaDetailTest, StartAtOnceWithAnEmptyIdSendsNothing) {
  // A known value is put in first, so that the last check can show that the empty id did not
  // overwrite it.
  orb::OrbModel::setMeetingAgendaId("before");
  model->startNowMeetingAgenda("");
  DrainAll();
  const auto names = PostedNames();
  // Only the create request is counted, so other messages in the outbox do not disturb the test.
  EXPECT_EQ(std::count(names.begin(), names.end(), std::string(ev::Ev_MT_BLL_RestCreateConference_Req)), 0);
  EXPECT_EQ(orb::OrbModel::getMeetingAgendaId(), "before");
}

TEST_F(AgendaDetailTest, StartAtOnceCreatesTheBookedConference) {
  orb::OrbModel::setRegisterProtocol(2);
  // No conference has been loaded; the id alone is enough to start a booked one.
  model->startNowMeetingAgenda("m-31");
  // Nothing has been drained yet, so the id and the type are in place by the time the call
  // returns.
  EXPECT_EQ(orb::OrbModel::getMeetingAgendaId(), "m-31");
  EXPECT_EQ(orb::OrbModel::getMeetingType(), 0);  // the call protocol for a video meeting
  auto body = Take<mt::TMTInstantConference>(ev::Ev_MT_BLL_RestCreateConference_Req);
  ASSERT_TRUE(body.has_value());
  EXPECT_EQ(static_cast<int>(body->vconfcreatetype()), 4);
  EXPECT_EQ(body->vconfid(), "m-31");
  // Nothing else is given: no rate, no format.
  EXPECT_EQ(body->bitrate(), 0u);
  EXPECT_EQ(body->videoformatlist_size(), 0);
  FeedRest(4067, 1000);  // logged only
  EXPECT_TRUE(updates.empty());
}

TEST_F(AgendaDetailTest, JoinByTelephoneDialsWithTheMeetingNumber) {
  Load(*Conference("m-32", {}));
  ClearPosted();
  model->joinMeetingByTelephoneNumber("13800000000");
  auto body = Take<mt::TMtJoinConfParam>(ev::Ev_MT_BLL_Conf_JoinConf_Cmd);
  ASSERT_TRUE(body.has_value());
  // The caller gives only the telephone number; the conference number comes from the loaded
  // record, so a load has to come first.
  EXPECT_EQ(body->conf_e164(), "0001234");
  EXPECT_TRUE(body->is_dial());
  EXPECT_EQ(body->dial_num(), "13800000000");
  EXPECT_EQ(body->call_rate(), 0u);
  // The loaded meeting has a password, but the command is sent without it.
  EXPECT_TRUE(body->conf_pwd().empty());
}

// ---- strangers completed

TEST_F(AgendaDetailTest, AStrangerKnownAfterTheAnswerTakesItsPortrait) {
  // Dave is listed twice on purpose, and each mention is a stranger of its own, so the list has 3
  // entries for 2 people.
  Load(*Conference("m-40", {{"niid-dave-04", "Dave"}, {"0512000444", "Eve"}, {"niid-dave-04", "Dave 2"}}));
  ASSERT_EQ(model->strangerNiidsArray().size(), 3u);
  updates.clear();
  orb::ContactData dave;
  dave.jid = "dave@x";
  dave.niid = "niid-dave-04";
  dave.portrait64 = orb::Bytes{4};
  Store(dave);
  // The hook runs through perform, as the store access does, and not on the test's thread. The
  // model is handed over as its base class, hence the cast.
  model->perform([](orb::UserInformationModel& m) {
    static_cast<orb::AgendaDetailModel&>(m).queryContactsWeiboInfoByNiidFinish(0);
  });
  DrainAll();
  auto people = model->participantsArray();
  ASSERT_TRUE(people[0]->portrait64());
  EXPECT_FALSE(people[1]->portrait64());
  ASSERT_TRUE(people[2]->portrait64());  // listed twice: both completed
  // Both entries for Dave are gone; Eve waits for the lookup by number, which the niid hook leaves
  // alone.
  EXPECT_EQ(model->strangerNiidsArray(), (std::vector<std::string>{"0512000444"}));
  // One hook gives one call of the block, although it completed two participants.
  EXPECT_EQ(updates, std::vector<bool>{true});

  orb::ContactData eve;
  eve.jid = "eve@x";
  // Eve was invited by number, so the stored number has to match; her niid is not known to the
  // model before this lookup.
  eve.e164 = "0512000444";
  eve.niid = "niid-eve-005";
  eve.portrait64 = orb::Bytes{5};
  Store(eve);
  model->perform([](orb::UserInformationModel& m) {
    static_cast<orb::AgendaDetailModel&>(m).queryContactsWeiboInfoByE164Finish(0);
  });
  DrainAll();
  people = model->participantsArray();
  // Completion by number changes the id too: 0512000444 gives way to the niid of the stored
  // contact.
  EXPECT_EQ(people[1]->niidText(), "niid-eve-005");
  ASSERT_TRUE(people[1]->portrait64());
  EXPECT_TRUE(model->strangerNiidsArray().empty());
}

TEST_F(AgendaDetailTest, AHookWithoutQueuedQueriesDoesNothing) {
  // Nothing was loaded, so there are no strangers and no query flags. The hooks must then return
  // without a call of the block.
  model->perform([](orb::UserInformationModel& m) {
    static_cast<orb::AgendaDetailModel&>(m).queryContactsWeiboInfoByNiidFinish(0);
    static_cast<orb::AgendaDetailModel&>(m).queryContactsWeiboInfoByE164Finish(0);
  });
  DrainAll();
  EXPECT_TRUE(updates.empty());
}

// ---- the reset

TEST_F(AgendaDetailTest, ClearModelEmptiesWhatWasLoaded) {
  auto c = Conference("m-50", {{"niid-dave-04", "Dave"}, {"0512000444", "Eve"}});
  // Makes the user the organiser, so that the response type is 3 before the reset and its survival
  // can be checked.
  Put(c->tConfInitiator.achAccount, kUserNiid);
  c->dwRoomNum = 1;
  Load(*c);
  model->initWithAgendaMeetingIdByNewInterface("m-50");
  model->setIsRealInMeeting(true);
  model->setIsStartNormal(true);
  model->setRegularId(7);
  model->clearModel();
  EXPECT_FALSE(model->meetingAgendaDetailData());
  EXPECT_TRUE(model->participantsArray().empty());
  EXPECT_TRUE(model->meetingRoomNameArray().empty());
  EXPECT_TRUE(model->strangerNiidsArray().empty());
  EXPECT_FALSE(model->isQueryByE164());
  EXPECT_FALSE(model->isQueryByNiid());
  EXPECT_FALSE(model->isRealInMeeting());
  EXPECT_FALSE(model->isStartNormal());
  EXPECT_TRUE(model->agendaMeetingId().empty());
  EXPECT_EQ(model->participatResponseType(), 3);  // kept
  EXPECT_EQ(model->regularId(), 7u);
  // The reset fills the raw record with zeros, whereas a new model starts with 1 in this field;
  // code that runs after a reset cannot count on the defaults.
  EXPECT_EQ(model->tMTConferenceInfo()->emSafeConf, 0);  // zero, no defaults
  // The block survives as well, so the view need not register again before the next load.
  EXPECT_TRUE(model->agendaDetailUpdateBlock() != nullptr);
  // The next load makes a new record.
  Load(*Conference("m-51", {}));
  ASSERT_TRUE(model->meetingAgendaDetailData());
  EXPECT_EQ(model->meetingAgendaDetailData()->meetingIDText(), "m-51");
}

TEST_F(AgendaDetailTest, NewRecordsTakeTheirStructureDefaults) {
  EXPECT_EQ(model->tMTConferenceInfo()->emSafeConf, 1);
  // A later entry is checked besides the first one, since the defaults have to reach along the
  // list.
  EXPECT_EQ(model->tMTConferenceInfo()->atVideoFormatList[15].emVideoProfile, 1);
  EXPECT_EQ(model->tMTBookConferenceInfo()->emSafeConf, 1);
  EXPECT_EQ(model->tMTVideoConfInfo()->atVideoFormatList[0].emVideoProfile, 1);
  // A new model has an empty detail record from the start; after clearModel there is none until
  // the next load.
  EXPECT_TRUE(model->meetingAgendaDetailData() != nullptr);
  // A newly observed event changes this number and also needs a row in the table of
  // EventsWithArbitraryBytes, which has 14 too.
  EXPECT_EQ(orb::AgendaDetailModel::observedEvents().size(), 14u);
}

TEST_F(AgendaDetailTest, AResultAfterTheModelWentAwayIsDropped) {
  // The answer is fed but not drained, so it is still on its way when the model is dropped on the
  // next line. The handler must then find no model and not a dangling one.
  ctrltest::FeedBytes(4169, ctrltest::BytesOf(RestError(1000)), ctrltest::BytesOf(*Conference("m-60", {})));
  model.reset();
  DrainAll();
  EXPECT_TRUE(updates.empty());
}

// No password reaches a log line: the load, the update and its result.
TEST_F(AgendaDetailTest, NoPasswordInTheLog) {
  // The capture takes the client API's log modules and runs the bus until it is idle, so that
  // lines from handlers are included.
  mtlogtest::DebugLogCapture log(::testing::TempDir() + "agenda_detail_log.txt",
                                 {{"MDL_MTAPI_BS", "mtapi"}, {"MDL_MTAPI_MG", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  Load(*Conference("m-70", {{"niid-bob-002", "Bob"}}, true));
  auto f = std::make_shared<orb::CreateAgendaData>();
  f->setPasswordText("form-secret-9");
  orb::AgendaUpdateForm form;
  form.createAgendaData = f;
  model->updateMeetingAgendaInfoWithCreateAgendaModel(form);
  DrainAll();
  ctrltest::FeedBytes(4166, ctrltest::BytesOf(RestError(1000)), {});
  DrainAll();
  // The capture has to stop before its text is read.
  log.Stop();
  const std::string text = log.Text();
  // This line proves that the load was captured at all; with an empty log the two checks below
  // would pass without meaning.
  EXPECT_NE(text.find("restGetConferenceInfoByIDResponse:success"), std::string::npos);
  EXPECT_EQ(text.find("s3cret-pw"), std::string::npos);
  EXPECT_EQ(text.find("form-secret-9"), std::string::npos);
}

// Bytes of no meaning, every one a printable character (no zero: every text
// runs to the end of its field).
std::vector<uint8_t> Printable(size_t size, uint32_t seed) {
  std::vector<uint8_t> out = ctrltest::Pattern(size, seed);
  // The remainder lies between 0 and 0x5D, so the result lies between 0x21 and 0x7E. For example,
  // 0xFF is 255, 255 % 94 is 67, and 0x21 + 67 gives 0x64.
  for (uint8_t& b : out) b = static_cast<uint8_t>(0x21 + b % 0x5E);
  return out;
}

// Every observed event with bytes of no meaning, as a failure and as a
// success: nothing is read past a field, and what was loaded goes out again.
TEST_F(AgendaDetailTest, EventsWithArbitraryBytes) {
  // Each row has an event and the sizes of its two payload parts; 0 stands for an empty part. The
  // sizes come from the records themselves, so they follow a change of the structures.
  const struct {
    uint32_t event;
    size_t first, second;
  } cases[] = {
      {4169, sizeof(TRestErrorInfo_Api), sizeof(TMTConferenceInfo_Api)},
      {4120, sizeof(TRestErrorInfo_Api), sizeof(TMTBookConferenceInfo_Api)},
      {4159, sizeof(TRestErrorInfo_Api), 256},
      {4166, sizeof(TRestErrorInfo_Api), 64},
      {4168, sizeof(TRestErrorInfo_Api), 0},
      {4067, sizeof(TRestErrorInfo_Api), 0},
      {4029, sizeof(TRestErrorInfo_Api), sizeof(TMTConfInfoById_Api)},
      {4030, sizeof(TMTConfInfoParticipants_Api), 0},
      {4031, 0, 0},
      {4035, sizeof(TMgErrKeyPair_Api), 0},
      {4036, sizeof(TMgErrKeyPair_Api), 0},
      {4037, sizeof(TMgErrKeyPair_Api), 0},
      {4038, sizeof(TMgErrKeyPair_Api), 0},
      {4060, sizeof(TMgErrKeyPair_Api), sizeof(TMTRegularInfo_Api)},
  };
  // Otherwise the link answers would be dropped early and their text would never be read.
  model->setViewControllerIsFirstResponse(true);
  for (const auto& k : cases) {
    for (uint32_t seed : {1u, 2u}) {
      SCOPED_TRACE(k.event * 10 + seed);
      // The seed includes the event number, so the bytes differ from event to event but are the
      // same in each run.
      std::vector<uint8_t> first = Printable(k.first, k.event + seed);
      // Seed 1 leaves the random result code and takes the failure path; seed 2 gets the success
      // code. The first part of 4030 is no result record and 4031 has no first part, so neither is
      // patched.
      if (seed == 2 && k.event != 4030 && first.size() >= sizeof(TRestErrorInfo_Api)) {
        const uint32_t ok = 1000;  // the same place in both result records
        std::memcpy(first.data() + offsetof(TRestErrorInfo_Api, dwErrorid), &ok, sizeof ok);
      }
      ctrltest::FeedBytes(k.event, first, Printable(k.second, k.event * 3 + seed));
      DrainAll();
    }
  }
  ASSERT_TRUE(model->meetingAgendaDetailData());
  model->setParticipantsArray({});
  // Sent as they are (the client API refuses values outside its types).
  model->updateMeetingAgendaInfoWithCreateAgendaModel({});
  model->modifyMeetingAgenda();
  model->joinMeetingByTelephoneNumber(std::string(200, '9'));
  DrainAll();
  auto join = Take<mt::TMtJoinConfParam>(ev::Ev_MT_BLL_Conf_JoinConf_Cmd);
  ASSERT_TRUE(join.has_value());
  // The 200 digits are cut to 32 and do not run into the next field.
  EXPECT_EQ(join->dial_num(), std::string(32, '9'));
  EXPECT_FALSE(updates.empty());
  // A meeting loaded after them goes out again whole.
  model->clearModel();
  Load(*Conference("m-81", {{"niid-bob-002", "Bob"}}));
  ClearPosted();
  // The form is empty, so the conference number in the request can only come from the record
  // loaded after the reset.
  model->updateMeetingAgendaInfoWithCreateAgendaModel({});
  auto body = Take<mt::TMTBookConference>(ev::Ev_MT_BLL_RestUpdateBookConference_Req);
  ASSERT_TRUE(body.has_value());
  EXPECT_EQ(body->confid(), "0001234");
}

// A text of the platform that is no well-formed UTF-8 keeps its well-formed
// start, so that it can go out again.
TEST_F(AgendaDetailTest, MalformedTextsKeepTheirWellFormedStart) {
  auto c = Conference("m-80", {{"niid-bob-002", "Bob"}}, true);
  // The bytes 0xFF and 0xFE never occur in UTF-8, so the text ends before them.
  Put(c->achName, "周会\xff\xfe");
  // 0xC3 opens a two-byte character whose second byte is absent here; the incomplete character is
  // dropped.
  Put(c->achMeetingID, "m-80\xc3");
  // 0x80 cannot begin a character. The text is cut there and not repaired, so the valid letters
  // after it are lost too and only B remains.
  Put(c->atMembers[0].achName, "B\x80ob");
  Load(*c);
  auto d = model->meetingAgendaDetailData();
  EXPECT_EQ(d->subjectText(), "周会");
  EXPECT_EQ(d->meetingIDText(), "m-80");
  EXPECT_EQ(model->participantsArray()[0]->nameText(), "B");
  auto link = Take<mt::TString>(ev::Ev_MT_BLL_GetShareConfLink_Req);
  ASSERT_TRUE(link.has_value());
  // The request carries the shortened id, so the cut happens on the way in and not just for
  // display.
  EXPECT_EQ(link->value(), "m-80");
}

// The three threads that meet in the model: the detail queue's handlers,
// the view's reads, updates and resets, and the user-information hooks.
TEST_F(AgendaDetailTest, HandlersViewAndHooksOnThreadsOfTheirOwn) {
  auto c = Conference("m-90", {{"niid-dave-04", "Dave"}, {"0512000444", "Eve"}, {"niid-bob-002", "Bob"}}, false);
  c->dwRoomNum = 3;
  // The notification is built by hand, with copies of both records boxed under their type names,
  // so that the handler can be called directly from a thread without passing through the bus.
  auto info = std::make_shared<mtc::platform::UserInfo>();
  const TRestErrorInfo_Api ok = RestError(1000);
  info->set("TRestErrorInfo_Api", mtc::platform::Box::copy(&ok, sizeof ok, "TRestErrorInfo_Api"));
  info->set("TMTConferenceInfo_Api", mtc::platform::Box::copy(c.get(), sizeof *c, "TMTConferenceInfo_Api"));
  const mtc::platform::Notification note{"4169", info};
  constexpr int kRounds = 60;
  std::thread handlers([&] {
    for (int i = 0; i < kRounds; ++i) model->restGetConferenceInfoByIDResponse(note);
  });
  std::thread view([&] {
    for (int i = 0; i < kRounds; ++i) {
      for (const auto& p : model->participantsArray()) (void)p->niidText();
      (void)model->meetingRoomNameArray().size();
      if (auto d = model->meetingAgendaDetailData()) (void)d->subjectText();
      // Each round writes to a record of its own, so the only state shared between the threads is
      // the model's.
      auto record = std::make_unique<TMTBookConference_Api>();
      model->updateAgendaToTMTBookConference(*record, {});
      // The reset comes in rounds 9, 19 and so on up to 59, six times in all, in the midst of
      // loads and hooks.
      if (i % 10 == 9) model->clearModel();
    }
  });
  std::thread hooks([&] {
    for (int i = 0; i < kRounds; ++i) {
      // Called directly and not through perform, so that it really runs at the same time as the
      // other two threads.
      model->queryContactsWeiboInfoByNiidFinish(0);
      (void)model->strangerNiidsArray();
    }
  });
  handlers.join();
  view.join();
  hooks.join();
  DrainAll();
  // The last reset may have come after the last load, so the state is open at this point. One more
  // load must give exactly 3 and 3, whatever the threads left behind.
  model->restGetConferenceInfoByIDResponse(note);
  EXPECT_EQ(model->participantsArray().size(), 3u);
  EXPECT_EQ(model->meetingRoomNameArray().size(), 3u);
}

}  // namespace agendadetailtest_current
