// The booking model on the real meeting-management adapter and client API:
// the form and its participants, the new booking as the bus message session
// 1 posts and its answer (4164), editing from a booked meeting's details,
// and the older interface (templates with 4087 / 4096, locked rooms, the
// older add request and its answer 4034).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agenda_fixture.h"
#include "mtapi/apistruct_structcfg.h"
#include "mtapi/apistruct_structim.h"
#include "mtapi/apistruct_structrest.h"
#include "mtc/ctrl/mtentityctrl.h"
#include "mtlogtest/debug_log_capture.h"
#include "mtmsg/msgnames.h"
#include "orb/agenda/createagendamodel.h"
#include "orb/chat/chatlookups.h"
#include "orb/orbmodel.h"
#include "orb/store/storehub.h"
#include "orb/timeutil.h"
#include "orb/versionutil.h"
#include "orbmodel_fixture.h"
#include "structrest.pb.h"

namespace createagendatest {

// The signed-in user under three names that must not be mixed up: the number goes out as the
// chairman's account (type 1), the niid as an invited member's account (type 5), and the name is
// what the participant text shows. They differ, so a check can tell which one was used.
constexpr const char* kAgendaOwnE164 = "0512100";
constexpr const char* kAgendaOwnNiid = "niid-alice";
constexpr const char* kAgendaOwnName = "Alice";

// Signs in a user and runs the booking model against the real adapter. Requests are read from the
// bus with Take or ExpectPosted; answers go in through ApiMsgCallBack and reach the model once
// Drain has run. The model's callbacks only add to the tallies below, which the tests compare with
// expected totals.
class CreateAgendaTest : public orbagendatest::AgendaPageTest {
 protected:
  void SetUp() override {
    // The qualified call runs the SetUp of ModelTest itself, bypassing any override in the class
    // between. The macro leaves SetUp at once if that call failed fatally.
    ASSERT_NO_FATAL_FAILURE(orbtest::ModelTest::SetUp());
    orb::OrbModel::setLoginPlatformApiSuccess(true);
    auto self = std::make_shared<orb::ContactData>();
    self->jid = "alice@orb.test";
    self->e164 = kAgendaOwnE164;
    self->niid = kAgendaOwnNiid;
    self->name = kAgendaOwnName;
    self->sort = kAgendaOwnName;
    self->email = "alice@mail.test";
    self->phoneNo = "13800000001";
    orbagendatest::LoginUser("alice", self);
    model = MakeModel();
    Drain();
    // Drops whatever the sign-in and the new model have posted, so ExpectNothingPosted in a test
    // speaks only of that test's own steps.
    ClearPosted();
  }
  void TearDown() override {
    // The model goes first and the queue is drained after it, so work still waiting is finished
    // before the store is closed.
    model.reset();
    Drain();
    // The edition is process-wide; a test that changed it would otherwise pass its choice on to
    // the next one.
    orb::NDVersionUtil::resetForTesting();
    orb::store::StoreHub::shared().closeForTest();
    orbtest::ModelTest::TearDown();
  }
  // Each model made here reports into the same tallies. Tests that create several models or loop
  // over cases therefore compare Updates with a value read beforehand.
  std::shared_ptr<orb::CreateAgendaModel> MakeModel() {
    auto m = orb::CreateAgendaModel::create();
    m->initWithContactsModel(roster);
    m->setCreateAgendaBlock([this](bool ok, uint32_t id) {
      std::lock_guard<std::mutex> g(lock);
      results.emplace_back(ok, id);
    });
    m->setCreateAgendaUpdateBlock([this] {
      std::lock_guard<std::mutex> g(lock);
      ++updates;
    });
    m->setCreateAgendaLockedRoomBlock([this] {
      std::lock_guard<std::mutex> g(lock);
      ++locked;
    });
    return m;
  }

  // Both texts are optional, so a test can tell a participant with an empty name from one with no
  // name at all.
  static orb::ParticipantDataPtr Participant(std::optional<std::string> name, std::optional<std::string> niid) {
    auto p = std::make_shared<orb::ParticipantData>();
    p->setName(std::move(name));
    p->setNiid(std::move(niid));
    return p;
  }
  static std::vector<orb::ParticipantDataPtr> Participants(size_t n) {
    std::vector<orb::ParticipantDataPtr> out;
    // The index is part of the name and the id, so a clipping test can tell exactly which entry
    // came last.
    for (size_t i = 0; i < n; ++i) out.push_back(Participant("p" + std::to_string(i), "niid-p" + std::to_string(i)));
    return out;
  }
  template <class Body>
  std::optional<Body> Take(const char* name, int body = 0) {
    std::optional<Body> b = AgendaPageTest::Take<Body>(name, body);
    // Discards the other posted messages too. A test that wants to check several requests from one
    // step has to use ExpectPosted instead.
    ClearPosted();
    return b;
  }
  // A result event as the meeting-management API delivers it.
  template <class A>
  void Post(uint32_t event, const A& a) {
    (void)CMtEntityCtrl::ApiMsgCallBack(event, &a, nullptr, sizeof a, 0, 1);
    // The callback only hands the event over; the model has handled it when Drain returns.
    Drain();
  }
  template <class A, class B>
  void Post(uint32_t event, const A& a, const B& b) {
    (void)CMtEntityCtrl::ApiMsgCallBack(event, &a, &b, sizeof a, sizeof b, 1);
    Drain();
  }
  std::vector<std::pair<bool, uint32_t>> Results() {
    std::lock_guard<std::mutex> g(lock);
    return results;
  }
  int Updates() {
    std::lock_guard<std::mutex> g(lock);
    return updates;
  }
  // A local "yyyy-MM-dd HH:mm:ss" in the platform's form (this machine's zone).
  static std::string Iso(const std::string& local) {
    // Reads the local time in style 4 and writes it in style 6. Going through a time stamp lets
    // the expected offset follow the machine's zone instead of being fixed in the tests.
    return orb::TimeUtil::timeStringWithStamp(orb::TimeUtil::timeStampWithString(local, 4), 6);
  }

  std::shared_ptr<orbagendatest::FormRoster> roster = std::make_shared<orbagendatest::FormRoster>();
  // Declared before the lock and the tallies, so on destruction it would outlive them. TearDown
  // resets it earlier, while the members its callbacks write to still exist.
  std::shared_ptr<orb::CreateAgendaModel> model;
  std::mutex lock;
  std::vector<std::pair<bool, uint32_t>> results;
  int updates = 0;
  int locked = 0;
};

// ---- the form and the participants

TEST_F(CreateAgendaTest, ANewModelStartsAtFourHoursAndTheEditionsQuality) {
  for (const bool orbEdition : {true, false}) {
    // Has to come before MakeModel, since the quality is expected on the new model before any init
    // call.
    orb::NDVersionUtil::setVersionIsORb(orbEdition);
    auto m = MakeModel();
    EXPECT_EQ(m->selectHour(), 4u);
    EXPECT_EQ(m->selectMinute(), 0u);
    EXPECT_EQ(m->hourString(), "4");
    EXPECT_EQ(m->selectedMeetingRoomName(), "");
    EXPECT_TRUE(m->participantArray().empty());
    EXPECT_TRUE(m->meetingRoomArray().empty());
    ASSERT_NE(m->createAgendaData(), nullptr);
    EXPECT_EQ(m->pictureQuality(), orbEdition ? 0 : 1);
    // The organiser comes in here and not at creation, which is why the participants were still
    // empty above.
    m->initWithType(1);
    ASSERT_EQ(m->participantArray().size(), 1u);
    EXPECT_EQ(m->participantArray()[0]->name(), kAgendaOwnName);
    EXPECT_EQ(m->participantArray()[0]->niid(), kAgendaOwnNiid);
    EXPECT_EQ(m->participantArray()[0]->email(), "alice@mail.test");
    EXPECT_EQ(m->participantString(), kAgendaOwnName);
    EXPECT_EQ(m->createAgendaType(), 1);
  }
}

TEST_F(CreateAgendaTest, TheOrganiserIsAddedOnceAndNamedByNumberWithoutAName) {
  model->setParticipantArray(Participants(2));
  model->setSelectHour(7);
  // Neither of the two participants is the signed-in user, yet nobody is added: a list that
  // already has entries is left alone. The hours do go back from 7 to 4.
  model->initWithType(1);
  EXPECT_EQ(model->participantArray().size(), 2u);  // not added again
  EXPECT_EQ(model->selectHour(), 4u);

  // A copy with a changed name, set as the new user, so the shared contact record itself stays as
  // it was.
  auto nameless = std::make_shared<orb::ContactData>(*orb::OrbModel::getLoginUserContactData());
  nameless->name = "";
  orb::OrbModel::setLoginUserContactData(nameless);
  // The first model already has participants and would not add the organiser, so a fresh one is
  // needed.
  auto m = MakeModel();
  m->initWithType(1);
  ASSERT_EQ(m->participantArray().size(), 1u);
  EXPECT_EQ(m->participantArray()[0]->name(), kAgendaOwnE164);
}

TEST_F(CreateAgendaTest, SelectionsReplaceTheParticipantsAndTheirText) {
  model->setParticipantArrayBySelecteArray({Participant("Ann", "n1"), Participant("Bo", "n2")});
  EXPECT_EQ(model->participantString(), "Ann,Bo");
  // Updates counts on through the whole test, so each later number is one more than the last where
  // a callback is due.
  EXPECT_EQ(Updates(), 0);  // no callback
  model->addAgendaParticipantWithMembersArray({Participant("Cy", "n3")});
  EXPECT_EQ(model->participantString(), "Cy");
  EXPECT_EQ(Updates(), 1);
  // An empty selection clears the participants here, whereas addMembers below treats an empty list
  // as no change.
  model->addAgendaParticipantWithMembersArray({});
  EXPECT_TRUE(model->participantArray().empty());
  EXPECT_EQ(model->participantString(), "");
  EXPECT_EQ(Updates(), 2);

  // The picker's contacts: those without an account id are left out; an
  // empty list keeps the participants and still redraws.
  model->setParticipantArray(Participants(3));
  model->addMembers({});
  EXPECT_EQ(model->participantArray().size(), 3u);
  EXPECT_EQ(Updates(), 3);
  auto withId = std::make_shared<orb::ContactData>();
  withId->niid = "n9";
  withId->name = "Dee";
  withId->email = "dee@mail.test";
  withId->portrait64 = orb::Bytes{1, 2, 3};
  auto withoutId = std::make_shared<orb::ContactData>();
  withoutId->name = "Nobody";
  // Replaces the three earlier participants rather than adding to them: only the contact with an
  // account id is left.
  model->addMembers({withId, withoutId});
  const auto ps = model->participantArray();
  ASSERT_EQ(ps.size(), 1u);
  EXPECT_EQ(ps[0]->niid(), "n9");
  EXPECT_EQ(ps[0]->name(), "Dee");
  EXPECT_EQ(ps[0]->email(), "dee@mail.test");
  ASSERT_NE(ps[0]->portrait64(), nullptr);
  EXPECT_EQ(*ps[0]->portrait64(), (orb::Bytes{1, 2, 3}));
  EXPECT_EQ(Updates(), 4);
  model->addMeetingQuality(2);
  EXPECT_EQ(model->pictureQuality(), 2);
  EXPECT_EQ(Updates(), 5);
}

TEST_F(CreateAgendaTest, EditingSplitsTheDurationAndCopiesTheDetails) {
  struct Case {
    uint32_t minutes;
    uint32_t hour;
    uint32_t minute;
  };
  // Hours are minutes / 60 and minutes the remainder: 90 gives 1 and 30, 45 gives 0 and 45. The
  // row with 0 is also the meeting with no fixed end.
  for (const Case& c : {Case{90, 1, 30}, Case{45, 0, 45}, Case{60, 1, 0}, Case{0, 0, 0}}) {
    SCOPED_TRACE(c.minutes);
    auto m = MakeModel();
    const int before = Updates();
    orb::MeetingAgendaDetailData detail;
    detail.setSubject(std::string("Quarterly"));
    // Set in the platform's form with an offset and expected back as local time, so the conversion
    // must return to the same clock time in whatever zone the test runs.
    detail.setStartTime(Iso("2026-03-03 09:05:07"));
    detail.setMeetingDuration(c.minutes);
    detail.setPasswordText("8080");
    detail.setIsInitMute(true);
    detail.setBrief(std::string("Numbers"));
    detail.setIsManualend(c.minutes == 0);
    auto room = std::make_shared<orb::MeetingRoomData>();
    room->setName(std::string("Room A"));
    m->initWithTypeAndDetail(2, {}, detail, Participants(2), {room});
    EXPECT_EQ(m->createAgendaType(), 2);
    EXPECT_EQ(m->selectHour(), c.hour);
    EXPECT_EQ(m->selectMinute(), c.minute);
    const orb::CreateAgendaDataPtr form = m->createAgendaData();
    EXPECT_EQ(form->subject(), "Quarterly");
    EXPECT_EQ(form->startShortTime(), "2026-03-03 09:05:07");
    EXPECT_EQ(form->meetingDuration(), c.minutes);
    // The detail was given only a password text; the form must still report that it has a
    // password.
    EXPECT_TRUE(form->hasPassword());
    EXPECT_EQ(form->password().reveal(), "8080");
    EXPECT_TRUE(form->isInitMute());
    EXPECT_EQ(form->brief(), "Numbers");
    EXPECT_EQ(form->isManualend(), c.minutes == 0);
    EXPECT_EQ(m->participantArray().size(), 2u);
    ASSERT_EQ(m->meetingRoomArray().size(), 1u);
    // The form page keeps the caller's room record itself, not a copy.
    EXPECT_EQ(m->meetingRoomArray()[0], room);
    // One redraw for the whole fill, however many fields were copied.
    EXPECT_EQ(Updates(), before + 1);
  }
}

// ---- the new booking

TEST_F(CreateAgendaTest, BookingCarriesTheFormAndItsFixedSettings) {
  // Puts the signed-in user among the participants; that entry becomes the single invited member
  // checked at the end.
  model->initWithType(1);
  const orb::CreateAgendaDataPtr form = model->createAgendaData();
  form->setSubject(std::string("Planning"));
  form->setStartShortTime(std::string("2026-01-05 09:30:00"));
  form->setBrief(std::string("Roadmap"));
  form->setPasswordText("246810");
  form->setIsInitMute(true);
  model->setSelectHour(1);
  model->setSelectMinute(15);
  model->createMeetingAgendaByNewInterface();
  const auto b = Take<mt::TMTBookConference>(ev::Ev_MT_BLL_RestCreateBookConference_Req);
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->name(), "Planning");
  EXPECT_EQ(b->starttime(), Iso("2026-01-05 09:30:00"));
  // The first 19 characters are the part without the zone offset, so the clock time can be checked
  // literally.
  EXPECT_EQ(b->starttime().substr(0, 19), "2026-01-05T09:30:00");
  // One hour and 15 minutes: 1 * 60 + 15 = 75.
  EXPECT_EQ(b->duration(), 75u);
  EXPECT_EQ(b->brief(), "Roadmap");
  EXPECT_EQ(b->password(), "246810");
  EXPECT_EQ(b->meetingformkey(), "");
  EXPECT_EQ(static_cast<int>(b->closeconf()), 0);
  EXPECT_EQ(static_cast<int>(b->safeconf()), 1);
  EXPECT_EQ(static_cast<int>(b->encryptedtype()), 0);
  EXPECT_EQ(static_cast<int>(b->meetingtype()), 4);
  EXPECT_EQ(b->calltimes(), 3u);
  EXPECT_EQ(b->callinterval(), 20u);
  EXPECT_TRUE(b->initmute());
  EXPECT_EQ(static_cast<int>(b->vidoquality()), 0);
  EXPECT_EQ(static_cast<int>(b->dualmode()), 1);
  EXPECT_EQ(static_cast<int>(b->emcascademode()), 1);
  EXPECT_TRUE(b->cascadeupload());
  EXPECT_EQ(b->maxjoinmt(), 0u);
  EXPECT_TRUE(b->autoend());
  // The chairman is the signed-in user under the number, although the same person is invited
  // further down under the niid.
  EXPECT_EQ(b->chairman().name(), kAgendaOwnName);
  EXPECT_EQ(b->chairman().account(), kAgendaOwnE164);
  EXPECT_EQ(static_cast<int>(b->chairman().accounttype()), 1);
  EXPECT_EQ(static_cast<int>(b->mix().mode()), 1);
  EXPECT_EQ(b->bitrate(), 0u);
  // Without the automatic type one H.264 format at the record's rate (0).
  ASSERT_EQ(b->videoformatlist_size(), 1);
  EXPECT_EQ(static_cast<int>(b->videoformatlist(0).videoformat()), 4);
  EXPECT_EQ(static_cast<int>(b->videoformatlist(0).videoprofile()), 1);
  EXPECT_EQ(b->videoformatlist(0).frame(), 30u);
  EXPECT_EQ(b->videoformatlist(0).rate(), 0u);
  EXPECT_EQ(static_cast<int>(b->videoformatlist(0).resolution()), 3);
  ASSERT_EQ(b->invitemembers_size(), 1);
  EXPECT_EQ(b->invitemembers(0).account(), kAgendaOwnNiid);
  EXPECT_EQ(static_cast<int>(b->invitemembers(0).accounttype()), 5);

  // Two changes for one request, each seen in a different field: the automatic type leaves out the
  // format list, and the manual end turns the 75 minutes into 0.
  orb::OrbModel::setCreateMeetingSupportAutoType(true);
  form->setIsManualend(true);
  model->createMeetingAgendaByNewInterface();
  const auto autoType = Take<mt::TMTBookConference>(ev::Ev_MT_BLL_RestCreateBookConference_Req);
  ASSERT_TRUE(autoType.has_value());
  EXPECT_EQ(autoType->videoformatlist_size(), 0);
  EXPECT_EQ(autoType->duration(), 0u);  // no end time
}

TEST_F(CreateAgendaTest, BookingInvitesAtMost192AndZeroFillsEmptyNamesAndAccounts) {
  struct Case {
    size_t participants;
    int sent;
  };
  // 192 is the last count that passes unchanged; from 193 on the surplus at the end is dropped, so
  // the last one sent is niid-p191.
  for (const Case& c : {Case{192, 192}, Case{193, 192}, Case{200, 192}}) {
    SCOPED_TRACE(c.participants);
    model->setParticipantArray(Participants(c.participants));
    model->createMeetingAgendaByNewInterface();
    const auto b = Take<mt::TMTBookConference>(ev::Ev_MT_BLL_RestCreateBookConference_Req);
    ASSERT_TRUE(b.has_value());
    ASSERT_EQ(b->invitemembers_size(), c.sent);
    EXPECT_EQ(b->invitemembers(0).account(), "niid-p0");
    EXPECT_EQ(b->invitemembers(c.sent - 1).account(), "niid-p" + std::to_string(c.sent - 1));
  }
  model->setParticipantArray({Participant("", "niid-x"), Participant("Named", std::nullopt)});
  // Builds the record without sending it, so fields can be read as plain arrays; the final check
  // confirms that nothing went out.
  const std::unique_ptr<TMTBookConference_Api> r = model->makeBookConference();
  ASSERT_EQ(r->dwInviteMemberNum, 2u);
  EXPECT_EQ(std::string(r->atInviteMembers[0].achName), "");
  EXPECT_EQ(std::string(r->atInviteMembers[0].achAccount), "niid-x");
  EXPECT_EQ(std::string(r->atInviteMembers[1].achName), "Named");
  EXPECT_EQ(std::string(r->atInviteMembers[1].achAccount), "");
  // The account type stays 5 even for the entry with no account.
  for (int i = 0; i < 2; ++i) EXPECT_EQ(r->atInviteMembers[i].emAccountType, 5) << i;
  Drain();
  ExpectNothingPosted();
}

TEST_F(CreateAgendaTest, BookingAnswerReportsSuccessOrTheErrorIdAndKeepsTheForm) {
  model->setParticipantArray(Participants(3));
  struct Case {
    uint32_t errorId;
    bool ok;
  };
  // 1000 is the one id that means success. The callback gets it as well, so the id alone does not
  // signal an error.
  for (const Case& c : {Case{1000, true}, Case{21758, false}}) {
    results.clear();
    TRestErrorInfo_Api err{};
    err.dwErrorid = c.errorId;
    // Has to be an array: Post then deduces char[65] and passes 65 bytes. With a pointer it would
    // pass the pointer's own bytes instead of the text.
    char confId[65] = "0512777";
    Post(4164, err, confId);
    EXPECT_EQ(Results(), (std::vector<std::pair<bool, uint32_t>>{{c.ok, c.ok ? 1000u : c.errorId}}));
  }
  // The participants stay after success and failure alike, so a refused booking can be sent again
  // from the same form.
  EXPECT_EQ(model->participantArray().size(), 3u);  // nothing cleared by a result
}

TEST_F(CreateAgendaTest, NoPasswordOfABookingOrATemplateIsLogged) {
  mtlogtest::DebugLogCapture log(Home() + "/agenda_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  model->initWithType(1);
  // Without this the template answer below would be ignored, and its password would not reach the
  // model at all.
  model->setViewControllerIsFirstResponse(true);
  model->createAgendaData()->setPasswordText("Bk#Secret-91");
  model->createMeetingAgendaByNewInterface();
  TRestErrorInfo_Api ok{};
  ok.dwErrorid = 1000;
  auto info = std::make_unique<TMTPerTemplateInfo_Api>();
  std::memset(static_cast<void*>(info.get()), 0, sizeof *info);
  std::strncpy(info->achPassword, "Tp#Secret-27", sizeof info->achPassword - 1);
  (void)CMtEntityCtrl::ApiMsgCallBack(4087, &ok, info.get(), sizeof ok, sizeof *info, 1);
  Drain();
  auto t = std::make_shared<orb::TemplateData>();
  t->templateType = 0;
  t->templateId = 9;
  model->addMeetingAgendaTemplateWithTemplateData(t);
  // Sends the older request while a personal template is selected, so the template's password goes
  // through that path too.
  model->createMeetingAgenda();
  Drain();
  ClearPosted();
  // The capture is ended before the text is read.
  log.Stop();
  const std::string text = log.Text();
  // Proves that the log did record this run. In an empty log the searches below would pass without
  // showing anything.
  EXPECT_NE(text.find("restGetPersonalTemplateById"), std::string::npos);
  // Only the beginning of each password is searched for, so a shortened one would be found as
  // well, and the differing prefixes tell which path printed it.
  for (const char* secret : {"Bk#Secret", "Tp#Secret"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    for (const std::string& line : print_.Lines()) EXPECT_EQ(line.find(secret), std::string::npos) << line;
  }
  EXPECT_EQ(log.Errors(), "");
}

TEST_F(CreateAgendaTest, QueryHooksRedrawThePage) {
  // Called directly, without a lookup: each of the two hooks brings one redraw.
  model->queryContactsWeiboInfoByNiidFinish(0);
  model->queryContactsWeiboInfoByE164Finish(0);
  EXPECT_EQ(Updates(), 2);
}

// ---- the older interface: templates

TEST_F(CreateAgendaTest, TemplatesAreRequestedByKindAndTLSAndGiveTheParticipants) {
  // The lambda is called on the spot to fill the contact. It gets a sort text but no name, so the
  // "Known" expected below comes from sort.
  roster->Add([] {
    auto c = std::make_shared<orb::ContactData>();
    c->e164 = "0513999";
    c->niid = "";
    c->sort = "Known";
    c->email = "known@mail.test";
    return c;
  }());
  struct Case {
    int32_t type;
    bool tls;
    const char* request;
    const char* body;
  };
  // A public template is asked for by its key, a personal one by its number. Under TLS both kinds
  // use another request, and the personal number 77 then travels as text instead of as an integer.
  const Case cases[] = {
      {1, false, ev::Ev_MT_BLL_RestGetPublicTemplateByID_Req, R"(value: "pub-3")"},
      {1, true, ev::Ev_MT_BLL_RestGetCommonTemplateByID_Req, R"(value: "pub-3")"},
      {0, false, ev::Ev_MT_BLL_RestGetPersonalTemplateByID_Req, "value: 77"},
      {0, true, ev::Ev_MT_BLL_RestGetPerTemplateByID_Req, R"(value: "77")"},
  };
  // Must be a reference: the check for the first case further down compares addresses.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    orb::OrbModel::setNationalSecretTLS(c.tls);
    // Reset for each case, so it shows whether the template name replaced the subject (type 0) or
    // left it alone (type 1).
    model->createAgendaData()->setSubject(std::string("Before"));
    const int before = Updates();
    auto t = std::make_shared<orb::TemplateData>();
    t->templateType = c.type;
    t->templateKey = "pub-3";
    t->templateId = 77;
    t->name = "Template name";
    t->bitRate = 256;
    // The first number is the account type: 5 is looked up by niid, 1 by phone number, and type 4
    // is skipped. Four members therefore give three participants, in the order of the template.
    t->members.push_back({5, std::string(kAgendaOwnNiid), std::string("me")});
    t->members.push_back({1, std::string("0513999"), std::string("by number")});
    t->members.push_back({5, std::string("niid-new"), std::string("Newcomer")});
    t->members.push_back({4, std::string("x"), std::string("skipped")});
    model->addMeetingAgendaTemplateWithTemplateData(t);
    EXPECT_EQ(model->selectedTemplate(), t);
    EXPECT_EQ(model->pictureQuality(), 2);
    EXPECT_EQ(model->createAgendaData()->subject(), c.type == 0 ? "Template name" : "Before");
    const auto ps = model->participantArray();
    ASSERT_EQ(ps.size(), 3u);
    EXPECT_EQ(ps[0]->name(), kAgendaOwnName);
    EXPECT_EQ(ps[0]->niid(), kAgendaOwnNiid);
    EXPECT_EQ(ps[1]->name(), "Known");
    EXPECT_EQ(ps[1]->niid(), "0513999");  // the contact has no account id: the member's account
    EXPECT_EQ(ps[1]->email(), "known@mail.test");
    EXPECT_EQ(ps[2]->name(), "Newcomer");
    EXPECT_EQ(ps[2]->niid(), "niid-new");
    EXPECT_EQ(model->participantString(), "Alice,Known,Newcomer");
    EXPECT_EQ(Updates(), before + 1);
    // The model does part of this work off the bus loop, so it has to finish before Drain can see
    // the request.
    ASSERT_TRUE(model->waitIdle());
    Drain();
    EXPECT_TRUE(ExpectPosted(c.request, {{c.type == 0 && !c.tls ? "mt.TU32" : "mt.TString", c.body}}));
    // The newcomer is looked up (one round at a time: the first is still out).
    if (&c == &cases[0]) {
      EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestQueryUserInfo_Req));
    }
    ExpectNothingPosted();
  }

  // Changed after the model was made: deselecting the template has to read the edition again,
  // since the quality becomes 1.
  orb::NDVersionUtil::setVersionIsORb(false);
  const int before = Updates();
  // A null template means none is selected: the subject is built from the user's name, the
  // participants shrink to the organiser, and no request goes out.
  model->addMeetingAgendaTemplateWithTemplateData(nullptr);
  EXPECT_EQ(model->selectedTemplate(), nullptr);
  EXPECT_EQ(model->createAgendaData()->subject(), "Alice召集的会议");
  ASSERT_EQ(model->participantArray().size(), 1u);
  EXPECT_EQ(model->participantArray()[0]->niid(), kAgendaOwnNiid);
  EXPECT_EQ(model->pictureQuality(), 1);
  EXPECT_EQ(Updates(), before + 1);
  ExpectNothingPosted();
}

TEST_F(CreateAgendaTest, TemplateResultsAreKeptOnlyWhileThePageIsShown) {
  TRestErrorInfo_Api ok{};
  ok.dwErrorid = 1000;
  auto per = std::make_unique<TMTPerTemplateInfo_Api>();
  // All zero, unlike the model's own records, whose video profile is 1. A record taken over by
  // mistake would thus show in the profile checks too.
  std::memset(static_cast<void*>(per.get()), 0, sizeof *per);
  per->dwTemplateid = 77;
  per->emMeetingSafe = 2;
  auto pub = std::make_unique<TMTPubTemplateInfo_Api>();
  std::memset(static_cast<void*>(pub.get()), 0, sizeof *pub);
  std::strncpy(pub->achTemplateKey, "pub-3", sizeof pub->achTemplateKey - 1);
  pub->emMixMode = 2;

  // Not shown: the records stay at their defaults (video profile 1).
  (void)CMtEntityCtrl::ApiMsgCallBack(4087, &ok, per.get(), sizeof ok, sizeof *per, 1);
  (void)CMtEntityCtrl::ApiMsgCallBack(4096, &ok, pub.get(), sizeof ok, sizeof *pub, 1);
  Drain();
  EXPECT_EQ(model->personalTemplateInfo()->dwTemplateid, 0u);
  // Looks at the last of the 16 formats, to show that the default reaches the whole array and not
  // just its first entry.
  EXPECT_EQ(model->personalTemplateInfo()->atVideoFormatList[15].emVideoProfile, 1);
  EXPECT_EQ(model->publicTemplateInfo()->emMixMode, 0);
  EXPECT_EQ(model->publicTemplateInfo()->atVideoFormatList[0].emVideoProfile, 1);

  // Shown, an error answer keeps them too.
  model->setViewControllerIsFirstResponse(true);
  TRestErrorInfo_Api failed{};
  failed.dwErrorid = 27001;
  (void)CMtEntityCtrl::ApiMsgCallBack(4087, &failed, per.get(), sizeof failed, sizeof *per, 1);
  Drain();
  EXPECT_EQ(model->personalTemplateInfo()->dwTemplateid, 0u);

  (void)CMtEntityCtrl::ApiMsgCallBack(4087, &ok, per.get(), sizeof ok, sizeof *per, 1);
  (void)CMtEntityCtrl::ApiMsgCallBack(4096, &ok, pub.get(), sizeof ok, sizeof *pub, 1);
  Drain();
  EXPECT_EQ(model->personalTemplateInfo()->dwTemplateid, 77u);
  EXPECT_EQ(model->publicTemplateInfo()->emMixMode, 2);
  EXPECT_EQ(std::string(model->publicTemplateInfo()->achTemplateKey), "pub-3");
  ExpectNothingPosted();
}

// ---- locked rooms

TEST_F(CreateAgendaTest, LockedRoomsAreNamedAndReleasedByTheFormKey) {
  std::vector<orb::MeetingRoomDataPtr> rooms;
  for (int i = 0; i < 2; ++i) {
    auto r = std::make_shared<orb::MeetingRoomData>();
    r->setRoomId(301 + i);
    r->setName("Room " + std::to_string(i));
    rooms.push_back(r);
  }
  model->lockedMeetingRoomDataWithRoomDataArray(rooms, std::string("form-key-5"));
  EXPECT_EQ(model->selectedMeetingRoomName(), "Room 0,Room 1");
  // This is the model's own form, not a copy, which is why the checks after the release can read
  // through the same pointer.
  const orb::CreateAgendaDataPtr form = model->createAgendaData();
  ASSERT_NE(form->roomIds(), nullptr);
  EXPECT_EQ(*form->roomIds(), (orb::AgendaTextList{"301", "302"}));
  EXPECT_EQ(form->meetingFormKey(), "form-key-5");
  EXPECT_EQ(locked, 1);
  model->unlockedSelectedMeetingRoom();
  Drain();
  EXPECT_TRUE(
      ExpectPosted(ev::Ev_MT_BLL_RestMeetingUnlock_Req, {{"mt.TMeetingUnlock", R"(meetingformkey: "form-key-5")"}}));
  EXPECT_EQ(model->selectedMeetingRoomName(), "");
  // The cleared key is what turns the second release into a no-op.
  EXPECT_EQ(form->meetingFormKey(), "");
  // The list is emptied but stays in place, so the form keeps a non-null room list.
  EXPECT_TRUE(form->roomIds()->empty());
  model->unlockedSelectedMeetingRoom();  // no key: nothing sent
  Drain();
  ExpectNothingPosted();
}

// ---- the older booking

TEST_F(CreateAgendaTest, OlderBookingEndsHourStringTenthsAfterTheStart) {
  struct Case {
    const char* start;
    const char* hours;
    const char* sentStart;
    const char* sentEnd;
  };
  // The hours text is a decimal number: 1.5 is 90 minutes, 2.4 is 144 minutes, so 09:00 gives
  // 11:24. The end is a clock time without a date, so 23:30 plus 0.5 wraps to 00:00. Text that is
  // no number leaves the end out but keeps the start.
  const Case cases[] = {
      {"2026-03-03 09:00:00", "1.5", "09:00", "10:30"},
      {"2026-03-03 09:00:00", "4", "09:00", "13:00"},
      {"2026-03-03 23:30:00", "0.5", "23:30", "00:00"},
      {"2026-03-03 09:00:00", "2.4", "09:00", "11:24"},
      {"2026-03-03 09:00", "1.5", "09:00", "10:30"},  // 16 characters: a start
      {"2026-03-03 9:00", "1.5", "", ""},             // 15 characters or fewer: no start, no end
      {"", "1.5", "", ""},
      {"2026-03-03 09:00:00", "soon", "09:00", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.start) + " + " + c.hours);
    // The start sent is characters 12 to 16 of this text, "09:00" in the first row, so anything
    // shorter than 16 characters has none.
    model->createAgendaData()->setStartShortTime(std::string(c.start));
    model->setHourString(std::string(c.hours));
    const std::unique_ptr<TMTAddMeeting_Api> r = model->makeAddMeeting();
    EXPECT_EQ(std::string(r->achStartShortTime), c.sentStart);
    EXPECT_EQ(std::string(r->achEndShortTime), c.sentEnd);
  }
  EXPECT_EQ(orb::AgendaEndShortTime("09:00", "1.5"), "10:30");
}

TEST_F(CreateAgendaTest, OlderBookingFillsTheRecordAndClipsItsLists) {
  model->initWithType(1);
  const orb::CreateAgendaDataPtr form = model->createAgendaData();
  form->setSubject(std::string("Old style"));
  form->setDay(std::string("2026-03-03 09:00:00"));
  form->setStartShortTime(std::string("2026-03-03 09:00:00"));
  form->setPhone(std::string("0512-6666"));
  form->setBrief(std::string("Agenda"));
  form->setIsAutoCall(true);
  form->setIsMessageNotify(true);
  std::vector<orb::MeetingRoomDataPtr> rooms;
  // One more than the record takes: the rooms end at index 49 with id 1049, and 1050 is dropped.
  for (int i = 0; i < 51; ++i) {
    auto r = std::make_shared<orb::MeetingRoomData>();
    r->setRoomId(1000 + i);
    r->setName("R" + std::to_string(i));
    rooms.push_back(r);
  }
  model->lockedMeetingRoomDataWithRoomDataArray(rooms, std::string("fk-1"));
  // Replaces the organiser that initWithType added, so the first of the 501 is p0 and the last one
  // kept is p499.
  model->setParticipantArray(Participants(501));
  // Set by hand, so the expected video format does not depend on the edition's default quality.
  model->setPictureQuality(1);

  const std::unique_ptr<TMTAddMeeting_Api> r = model->makeAddMeeting();
  EXPECT_EQ(std::string(r->achSubject), "Old style");
  // The form holds a day with a time; only the date part is sent.
  EXPECT_EQ(std::string(r->achDay), "2026-03-03");
  EXPECT_EQ(std::string(r->achPhone), "0512-6666");
  EXPECT_EQ(std::string(r->achMobile), "13800000001");  // the user's phone number
  // Building the record also writes the number back into the form, so makeAddMeeting is not a pure
  // read.
  EXPECT_EQ(form->mobile(), "13800000001");
  EXPECT_EQ(std::string(r->achMeetingFormKey), "fk-1");
  ASSERT_EQ(r->dwRoomNum, 50u);
  EXPECT_EQ(r->adwRooms[49], 1049u);
  EXPECT_EQ(std::string(r->achBrief), "Agenda");
  ASSERT_EQ(r->dwParticipantCnt, 500u);
  EXPECT_EQ(std::string(r->achParticipants[499]), "niid-p499");
  EXPECT_EQ(r->dwIsVideoMeeting, 1u);
  EXPECT_EQ(r->dwIsAutoCall, 1u);
  EXPECT_TRUE(r->bIsSendSms);
  // No template: the plain video parameters.
  const TVMeetingParam_Api& p = r->tVMeetingParam;
  EXPECT_EQ(p.emDualMode, 1);
  EXPECT_EQ(p.emMeetingSafe, 1);
  EXPECT_EQ(p.emMeetingType, 0);
  ASSERT_EQ(p.dwVideoFormatCount, 1u);
  EXPECT_EQ(p.atVideoFormatList[0].emVideoFormat, 4);
  EXPECT_EQ(p.atVideoFormatList[0].dwRate, 1024u);
  EXPECT_EQ(p.atVideoFormatList[0].emResolution, 17);
  EXPECT_EQ(p.atVideoFormatList[0].dwFrame, 30u);
  ASSERT_EQ(p.dwAudioFormatCount, 1u);
  EXPECT_EQ(p.atAudioFormatList[0].emAudioFormat, 12);
  EXPECT_EQ(p.tMixInfo.bEnable, 1);
  EXPECT_EQ(p.tMixInfo.emMode, 1);
  EXPECT_EQ(p.tVmp.bEnable, 1);
  EXPECT_EQ(p.tVmp.emStyle, 1);
  EXPECT_EQ(p.tPoll.bEnable, 0);

  // Not a new booking: no video part, meetingsafe 1 all the same.
  model->setCreateAgendaType(2);
  const std::unique_ptr<TMTAddMeeting_Api> audio = model->makeAddMeeting();
  EXPECT_EQ(audio->dwIsVideoMeeting, 0u);
  // The form still asks for automatic calling; the type of the booking overrides it.
  EXPECT_EQ(audio->dwIsAutoCall, 0u);
  EXPECT_EQ(audio->tVMeetingParam.emMeetingSafe, 1);
  EXPECT_EQ(audio->tVMeetingParam.dwVideoFormatCount, 0u);

  // Back to a new booking, so the request that is really sent has the video part again.
  model->setCreateAgendaType(1);
  model->createMeetingAgenda();
  const auto sent = Take<mt::TMTAddMeeting>(ev::Ev_MT_BLL_RestAddMeeting_Req);
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ(sent->subject(), "Old style");
  EXPECT_EQ(sent->startshorttime(), "09:00");
  // The hours were not touched, so the default of 4 applies: 09:00 becomes 13:00.
  EXPECT_EQ(sent->endshorttime(), "13:00");
  EXPECT_EQ(sent->participantcnt(), 500u);
  EXPECT_EQ(static_cast<int>(sent->vmeetingparam().meetingsafe()), 1);
}

TEST_F(CreateAgendaTest, OlderBookingTakesTheTemplatesParametersOrEmptyOnesUnderTLS) {
  model->initWithType(1);
  // Has to precede both template answers, which are stored only while the page is shown.
  model->setViewControllerIsFirstResponse(true);
  TRestErrorInfo_Api ok{};
  ok.dwErrorid = 1000;
  auto per = std::make_unique<TMTPerTemplateInfo_Api>();
  std::memset(static_cast<void*>(per.get()), 0, sizeof *per);
  per->emMeetingSafe = 0;
  per->emMeetingType = 2;
  per->emDualMode = 0;
  // The counts in this record are larger than its arrays, or than what a booking carries. Each
  // must be clipped before copying: 300 to 256 here, 17 to 16 for the formats and 500 to 192 for
  // the picture members.
  per->dwVipCount = 300;  // more than the 256 entries
  // Fills just the 256 existing entries, so vip255 is the last one that can be copied.
  for (int i = 0; i < 256; ++i) std::snprintf(per->atVipList[i].achAccount, 65, "vip%d", i);
  per->dwVideoCount = 17;  // more than the 16 entries
  per->atVideoFormatList[15].dwRate = 512;
  per->tMixInfo.emMode = 2;
  per->tVmp.bEnable = 1;
  per->tVmp.emStyle = 7;
  per->tVmp.dwMemberCount = 500;
  std::strncpy(per->achPassword, "123456", sizeof per->achPassword - 1);
  (void)CMtEntityCtrl::ApiMsgCallBack(4087, &ok, per.get(), sizeof ok, sizeof *per, 1);
  auto pub = std::make_unique<TMTPubTemplateInfo_Api>();
  std::memset(static_cast<void*>(pub.get()), 0, sizeof *pub);
  pub->emMeetingSafe = 2;
  pub->emMixMode = 3;
  pub->dwAudioCount = 2;
  pub->atAudioFormatList[1].emAudioFormat = 8;
  (void)CMtEntityCtrl::ApiMsgCallBack(4096, &ok, pub.get(), sizeof ok, sizeof *pub, 1);
  Drain();

  auto personal = std::make_shared<orb::TemplateData>();
  personal->templateType = 0;
  personal->templateId = 77;
  // The stored answers already hold both kinds; the type of the selected template decides which of
  // the two the booking reads.
  model->addMeetingAgendaTemplateWithTemplateData(personal);
  std::unique_ptr<TMTAddMeeting_Api> r = model->makeAddMeeting();
  EXPECT_EQ(std::string(r->achTemplateId), "77");
  // makeAddMeeting stores the chosen id in the form as well, as text.
  EXPECT_EQ(model->createAgendaData()->templateId(), "77");
  EXPECT_EQ(r->tVMeetingParam.emMeetingSafe, 1);  // 0 in the template
  EXPECT_EQ(r->tVMeetingParam.emMeetingType, 2);
  EXPECT_EQ(r->tVMeetingParam.dwVipCount, 256u);
  EXPECT_EQ(std::string(r->tVMeetingParam.atVipList[255].achAccount), "vip255");
  EXPECT_EQ(r->tVMeetingParam.dwVideoFormatCount, 16u);
  EXPECT_EQ(r->tVMeetingParam.atVideoFormatList[15].dwRate, 512u);
  EXPECT_EQ(r->tVMeetingParam.tMixInfo.emMode, 2);
  EXPECT_EQ(r->tVMeetingParam.tVmp.emStyle, 7);
  EXPECT_EQ(r->tVMeetingParam.tVmp.dwMemberCount, 192u);
  EXPECT_EQ(std::string(r->tVMeetingParam.achPassword), "123456");

  auto common = std::make_shared<orb::TemplateData>();
  common->templateType = 1;
  common->templateKey = "pub-3";
  model->addMeetingAgendaTemplateWithTemplateData(common);
  // Built anew, as the earlier record still holds the personal template's values.
  r = model->makeAddMeeting();
  EXPECT_EQ(std::string(r->achTemplateId), "pub-3");
  // A value above 0 is passed on unchanged; only 0 is raised to 1.
  EXPECT_EQ(r->tVMeetingParam.emMeetingSafe, 2);
  EXPECT_EQ(r->tVMeetingParam.tMixInfo.emMode, 3);
  EXPECT_EQ(r->tVMeetingParam.dwAudioFormatCount, 2u);
  EXPECT_EQ(r->tVMeetingParam.atAudioFormatList[1].emAudioFormat, 8);
  // The test sets no picture layout in the public record, so these four are values the booking
  // fills in itself.
  EXPECT_EQ(r->tVMeetingParam.tVmp.bEnable, 1);
  EXPECT_EQ(r->tVMeetingParam.tVmp.emStyle, 1);
  EXPECT_EQ(r->tVMeetingParam.tVmp.bShowMTName, 1);
  EXPECT_EQ(r->tVMeetingParam.tVmp.bIsBroadcast, 1);
  Drain();
  ClearPosted();

  // Under national-cipher TLS the answers come as other events: a new
  // model's template records stay empty and so do the parameters.
  auto fresh = MakeModel();
  fresh->initWithType(1);
  fresh->setViewControllerIsFirstResponse(true);
  // Has to be set before the template is chosen, because the selection is what sends the request.
  orb::OrbModel::setNationalSecretTLS(true);
  fresh->addMeetingAgendaTemplateWithTemplateData(personal);
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetPerTemplateByID_Req, {{"mt.TString", R"(value: "77")"}}));
  r = fresh->makeAddMeeting();
  EXPECT_EQ(r->tVMeetingParam.emMeetingType, 0);
  EXPECT_EQ(r->tVMeetingParam.dwVideoFormatCount, 0u);
  EXPECT_EQ(r->tVMeetingParam.dwVipCount, 0u);
  EXPECT_EQ(std::string(r->tVMeetingParam.achPassword), "");
  // The lower limit of 1 holds even when the rest of the parameters are empty.
  EXPECT_EQ(r->tVMeetingParam.emMeetingSafe, 1);
  Drain();
  ClearPosted();
}

TEST_F(CreateAgendaTest, OlderBookingAnswerReportsTheErrorId) {
  for (const uint32_t id : {1000u, 20431u}) {
    results.clear();
    TMgErrKeyPair_Api answer{};
    answer.tErrorInfo.dwErrorid = id;
    // The key travels with the error but does not appear in the result; only the error id does.
    answer.dwKey = 5;
    Post(4034, answer);
    EXPECT_EQ(Results(), (std::vector<std::pair<bool, uint32_t>>{{id == 1000, id}}));
  }
}

// The model gone, late answers are dropped.
TEST_F(CreateAgendaTest, AnswersAfterTheModelIsGoneAreDropped) {
  // The adapter still receives both events after this, so their handling must not rely on the
  // model being there.
  model.reset();
  TRestErrorInfo_Api err{};
  err.dwErrorid = 1000;
  char confId[65] = "0512777";
  Post(4164, err, confId);
  TMgErrKeyPair_Api answer{};
  Post(4034, answer);
  // The tallies belong to the fixture and outlive the model, so a late callback would still be
  // seen here.
  EXPECT_TRUE(Results().empty());
}

}  // namespace createagendatest
