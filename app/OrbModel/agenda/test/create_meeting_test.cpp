// The instant-meeting model on the real meeting-management adapter and client
// API: the picker's members, the name check (4158 as the adapter posts it),
// the create request as the bus message session 1 posts, templates and the
// personal meeting room.
#include <gtest/gtest.h>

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
#include "orb/agenda/createmeetingmodel.h"
#include "orb/chat/chatlookups.h"
#include "orb/orbmodel.h"
#include "orb/store/storehub.h"
#include "orb/versionutil.h"
#include "orbmodel_fixture.h"
#include "structrest.pb.h"

namespace createmeetingtest {

constexpr const char* kOwnE164 = "0512100";
constexpr const char* kOwnNiid = "niid-alice";
constexpr const char* kOwnName = "Alice";

class CreateMeetingTest : public orbagendatest::AgendaPageTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(orbtest::ModelTest::SetUp());
    orb::OrbModel::setLoginPlatformApiSuccess(true);
    auto self = std::make_shared<orb::ContactData>();
    self->jid = "alice@orb.test";
    self->e164 = kOwnE164;
    self->niid = kOwnNiid;
    self->name = kOwnName;
    self->sort = kOwnName;
    orbagendatest::LoginUser("alice", self);
    model = orb::CreateMeetingModel::create();
    model->setContactsModel(roster);
    model->setConfNameVerifyBlock([this](bool rejected) {
      std::lock_guard<std::mutex> g(lock);
      verdicts.push_back(rejected);
    });
    model->setCreateMeetingUpdateBlock([this](int32_t a, int32_t b) {
      std::lock_guard<std::mutex> g(lock);
      updates.emplace_back(a, b);
    });
    Drain();
    ClearPosted();
  }
  void TearDown() override {
    model.reset();
    Drain();
    orb::store::StoreHub::shared().closeForTest();
    orbtest::ModelTest::TearDown();
  }

  static orb::ContactDataPtr Contact(std::optional<std::string> sort, std::optional<std::string> e164,
                                     std::optional<std::string> niid = std::nullopt) {
    auto c = std::make_shared<orb::ContactData>();
    c->sort = std::move(sort);
    c->name = c->sort;
    c->e164 = std::move(e164);
    c->niid = std::move(niid);
    return c;
  }
  static std::vector<orb::SelectedContactDataPtr> Entries(size_t n) {
    std::vector<orb::SelectedContactDataPtr> out;
    for (size_t i = 0; i < n; ++i) {
      auto e = std::make_shared<orb::SelectedContactData>();
      e->selected = true;
      e->contactData = Contact("m" + std::to_string(i), "0513" + std::to_string(1000 + i));
      out.push_back(std::move(e));
    }
    return out;
  }
  // The 4158 answer as the platform's REST service posts it.
  void AnswerNameCheck(uint32_t errorId, std::vector<uint32_t> params) {
    TRestErrorInfo_Api err{};
    err.dwErrorid = errorId;
    err.dwParamsNum = static_cast<uint32_t>(params.size());
    for (size_t i = 0; i < params.size() && i < 4; ++i) err.Params[i] = params[i];
    (void)CMtEntityCtrl::ApiMsgCallBack(4158, &err, nullptr, sizeof err, 0, 1);
    Drain();
  }
  // The one message of that name posted (its first body), the others taken.
  template <class Body>
  std::optional<Body> Take(const char* name, int body = 0) {
    std::optional<Body> b = AgendaPageTest::Take<Body>(name, body);
    ClearPosted();
    return b;
  }
  std::vector<bool> Verdicts() {
    std::lock_guard<std::mutex> g(lock);
    return verdicts;
  }
  std::vector<std::pair<int32_t, int32_t>> Updates() {
    std::lock_guard<std::mutex> g(lock);
    return updates;
  }

  std::shared_ptr<orbagendatest::FormRoster> roster = std::make_shared<orbagendatest::FormRoster>();
  std::shared_ptr<orb::CreateMeetingModel> model;
  std::mutex lock;
  std::vector<bool> verdicts;
  std::vector<std::pair<int32_t, int32_t>> updates;
};

// ---- members

TEST_F(CreateMeetingTest, PickerEntriesReplaceTheMembersAndRemovalRebuildsTheNames) {
  model->addMeetingMembers(Entries(3));
  model->addMeetingMembers(Entries(2));  // empties first
  EXPECT_EQ(model->meetingMemberArray().size(), 2u);
  ASSERT_EQ(model->createMeetingSelectedMemberArray().size(), 2u);
  EXPECT_EQ(model->createMeetingSelectedMemberArray()[1]->contactData, model->meetingMemberArray()[1]);

  model->setMeetingMemberArrayBySelecteArray({Contact("Ann", "1"), Contact(std::nullopt, "2"), Contact("Cy", "3")});
  EXPECT_EQ(model->membersNameString(), "Ann,,Cy");
  model->removeMemberByIndex(3);  // past the end: nothing
  EXPECT_TRUE(Updates().empty());
  model->removeMemberByIndex(1);
  EXPECT_EQ(model->membersNameString(), "Ann,Cy");
  EXPECT_EQ(Updates(), (std::vector<std::pair<int32_t, int32_t>>{{1, 1}}));

  model->clearMeetingMember();
  EXPECT_TRUE(model->meetingMemberArray().empty());
  EXPECT_TRUE(model->createMeetingSelectedMemberArray().empty());
  ExpectNothingPosted();
}

// ---- the name check

TEST_F(CreateMeetingTest, NameCheckAcceptsOnlyResultOneWith1000) {
  struct Case {
    const char* what;
    uint32_t errorId;
    std::vector<uint32_t> params;
    bool rejected;
  };
  const Case cases[] = {
      {"free", 1000, {1}, false},
      {"taken", 1000, {0}, true},
      {"no result", 1000, {}, true},
      {"platform error", 27506, {1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    verdicts.clear();
    model->getConfNameVerify(std::string("Weekly sync"));
    const auto verify = Take<mt::TConfNameVerify>(ev::Ev_MT_BLL_RestGetConfNameVerify_Req);
    ASSERT_TRUE(verify.has_value());
    EXPECT_EQ(verify->conf_name(), "Weekly sync");
    EXPECT_EQ(verify->meeting_id(), "");
    EXPECT_EQ(verify->start_time(), "");
    EXPECT_EQ(verify->end_time(), "");
    AnswerNameCheck(c.errorId, c.params);
    EXPECT_EQ(Verdicts(), std::vector<bool>{c.rejected});
  }
}

TEST_F(CreateMeetingTest, MultiMeetingTakesTheEntriesThenChecksTheModelsName) {
  std::string longName;
  for (int i = 0; i < 50; ++i) longName += "会";  // 150 bytes
  model->setMeetingName(longName);
  model->createMulitMeeting(Entries(4));
  EXPECT_EQ(model->meetingMemberArray().size(), 4u);
  const auto verify = Take<mt::TConfNameVerify>(ev::Ev_MT_BLL_RestGetConfNameVerify_Req);
  ASSERT_TRUE(verify.has_value());
  EXPECT_EQ(verify->conf_name(), longName.substr(0, 126));  // 128 bytes, cut before a character
}

// ---- the create request

TEST_F(CreateMeetingTest, CreateRequestCarriesTheFixedSettingsByConferenceType) {
  struct Case {
    bool autoType;
    uint32_t bitrate;
    int meetingType;
    int formats;
  };
  for (const Case& c : {Case{false, 4096, 2, 1}, Case{true, 0, 4, 0}}) {
    SCOPED_TRACE(c.autoType ? "auto type" : "fixed type");
    orb::OrbModel::setCreateMeetingSupportAutoType(c.autoType);
    model->setMeetingPassword(std::string("4321"));
    model->addMeetingMembers(Entries(2));
    model->createRtcMeetingWithName(std::string("Design review"));
    Drain();
    // The call protocol is set before the request goes out.
    const std::vector<std::string> names = access_.PendingNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0], ev::Ev_MT_BLL_SetCallProtocolCfg_Cmd);
    const auto m = Take<mt::TMTInstantConference>(ev::Ev_MT_BLL_RestCreateConference_Req);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->name(), "Design review");
    EXPECT_EQ(m->duration(), 240u);
    EXPECT_EQ(m->bitrate(), c.bitrate);
    EXPECT_EQ(static_cast<int>(m->meetingtype()), c.meetingType);
    ASSERT_EQ(m->videoformatlist_size(), c.formats);
    if (c.formats == 1) {
      EXPECT_EQ(static_cast<int>(m->videoformatlist(0).videoformat()), 4);
      EXPECT_EQ(static_cast<int>(m->videoformatlist(0).videoprofile()), 1);
      EXPECT_EQ(static_cast<int>(m->videoformatlist(0).resolution()), 0);
      EXPECT_EQ(m->videoformatlist(0).frame(), 30u);
      EXPECT_EQ(m->videoformatlist(0).rate(), 4096u);
    }
    EXPECT_EQ(static_cast<int>(m->closeconf()), 0);
    EXPECT_EQ(static_cast<int>(m->safeconf()), 1);
    EXPECT_EQ(m->password(), "4321");
    EXPECT_EQ(static_cast<int>(m->encryptedtype()), 2);
    EXPECT_EQ(m->calltimes(), 3u);
    EXPECT_EQ(m->callinterval(), 20u);
    EXPECT_EQ(static_cast<int>(m->vidoquality()), 1);
    EXPECT_EQ(static_cast<int>(m->dualmode()), 1);
    EXPECT_EQ(static_cast<int>(m->emcascademode()), 1);
    EXPECT_TRUE(m->cascadeupload());
    EXPECT_EQ(m->maxjoinmt(), 192u);
    EXPECT_TRUE(m->autoend());
    EXPECT_EQ(m->chairman().account(), kOwnE164);
    EXPECT_EQ(static_cast<int>(m->chairman().accounttype()), 1);
    EXPECT_EQ(m->chairman().name(), "");
    EXPECT_EQ(static_cast<int>(m->mix().mode()), 1);
    EXPECT_EQ(m->mix().mixmemberlist_size(), 0);
    ASSERT_EQ(m->invitemembers_size(), 3);
    EXPECT_EQ(m->invitemembers(2).account(), kOwnE164);
    EXPECT_EQ(m->invitemembers(2).name(), kOwnName);
    EXPECT_EQ(static_cast<int>(m->emcallmode()), 0);
    ExpectNothingPosted();
  }
}

// 191 chosen members all go out (the request holds 192 entries with the
// user's); the model's array is never shortened by a request.
TEST_F(CreateMeetingTest, AtMost191MembersAndTheUserAndTheArrayStays) {
  struct Case {
    size_t chosen;
    int sent;
  };
  for (const Case& c : {Case{190, 191}, Case{191, 192}, Case{192, 192}, Case{200, 192}}) {
    SCOPED_TRACE(c.chosen);
    model->addMeetingMembers(Entries(c.chosen));
    model->createRtcMeeting();
    const auto m = Take<mt::TMTInstantConference>(ev::Ev_MT_BLL_RestCreateConference_Req);
    ASSERT_TRUE(m.has_value());
    ASSERT_EQ(m->invitemembers_size(), c.sent);
    for (int i = 0; i + 1 < c.sent; ++i) {
      EXPECT_EQ(m->invitemembers(i).account(), "0513" + std::to_string(1000 + i)) << i;
      EXPECT_EQ(m->invitemembers(i).name(), "m" + std::to_string(i)) << i;
    }
    EXPECT_EQ(m->invitemembers(c.sent - 1).account(), kOwnE164);
    EXPECT_EQ(model->meetingMemberArray().size(), c.chosen);
    EXPECT_EQ(model->createMeetingSelectedMemberArray().size(), c.chosen);
  }
}

TEST_F(CreateMeetingTest, MembersWithoutANumberAreInvitedByTheirAccountId) {
  model->setMeetingMemberArrayBySelecteArray({
      Contact("Ann", "", "niid-ann"),                      // "" is no number
      Contact(std::nullopt, "0513777", "niid-bob"),        // no sort: the number is the name
      Contact(std::string(), std::nullopt, std::nullopt),  // nothing: empty account of type 5
  });
  model->createRtcMeetingWithName(std::string("x"));
  const auto m = Take<mt::TMTInstantConference>(ev::Ev_MT_BLL_RestCreateConference_Req);
  ASSERT_TRUE(m.has_value());
  ASSERT_EQ(m->invitemembers_size(), 4);
  EXPECT_EQ(m->invitemembers(0).account(), "niid-ann");
  EXPECT_EQ(static_cast<int>(m->invitemembers(0).accounttype()), 5);
  EXPECT_EQ(m->invitemembers(0).name(), "Ann");
  EXPECT_EQ(m->invitemembers(1).account(), "0513777");
  EXPECT_EQ(static_cast<int>(m->invitemembers(1).accounttype()), 1);
  EXPECT_EQ(m->invitemembers(1).name(), "0513777");
  EXPECT_EQ(m->invitemembers(2).account(), "");
  EXPECT_EQ(static_cast<int>(m->invitemembers(2).accounttype()), 5);
  EXPECT_EQ(m->invitemembers(2).name(), "");
}

TEST_F(CreateMeetingTest, AnEmptyOrMissingPasswordSendsNoneAndNoPasswordIsLogged) {
  mtlogtest::DebugLogCapture log(Home() + "/create_log.txt", {{"MDL_MTAPI_BS", "mtapi"}},
                                 [this] { bus_.RunUntilIdle(); });
  struct Case {
    std::optional<std::string> password;
    std::string sent;
  };
  const std::string longSecret = "Zq7#Secret-" + std::string(40, 'k');
  for (const Case& c : {Case{std::string(), ""}, Case{std::nullopt, ""}, Case{longSecret, longSecret.substr(0, 32)}}) {
    model->createRtcMeetingWithName(std::string("Pw meeting"), c.password);
    EXPECT_EQ(model->meetingName(), "Pw meeting");
    ExpectNothingPosted();  // the two-argument form only stores
    model->createRtcMeeting();
    const auto m = Take<mt::TMTInstantConference>(ev::Ev_MT_BLL_RestCreateConference_Req);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->password(), c.sent);
  }
  log.Stop();
  const std::string text = log.Text();
  EXPECT_NE(text.find("tMTInstantConference->emCloseConf = 0"), std::string::npos);
  EXPECT_NE(text.find("tMTInstantConference->tDCSAttr.emDCSMode = 0"), std::string::npos);
  EXPECT_EQ(text.find("Zq7#Secret"), std::string::npos);
  for (const std::string& line : print_.Lines()) EXPECT_EQ(line.find("Zq7#Secret"), std::string::npos) << line;
  EXPECT_EQ(log.Errors(), "");
}

// ---- templates

TEST_F(CreateMeetingTest, TemplateRatesGiveThePictureQuality) {
  const std::pair<int32_t, int32_t> cases[] = {{192, 3}, {256, 2}, {1024, 1}, {2048, 0}, {512, 4}, {0, 4}};
  for (const auto& [rate, quality] : cases) {
    auto t = std::make_shared<orb::TemplateData>();
    t->bitRate = rate;
    t->templateType = 0;
    model->addMeetingTemplate(t);
    EXPECT_EQ(model->pictureQuality(), quality) << rate;
  }
}

TEST_F(CreateMeetingTest, TemplateMembersStopAt31AndSkipOtherAccountTypes) {
  roster->Add(Contact("Known", "0513999", "niid-known"));
  auto t = std::make_shared<orb::TemplateData>();
  t->templateType = 0;
  t->templateId = 4021;
  t->name = "Board";
  t->members.push_back({5, std::string(kOwnNiid), std::string("me")});
  t->members.push_back({3, std::string("h323-alias"), std::string("skipped")});
  t->members.push_back({1, std::string("0513999"), std::string("Known by number")});
  t->members.push_back({2, std::string("ip"), std::string("skipped too")});
  for (int i = 0; i < 36; ++i) t->members.push_back({5, "niid-" + std::to_string(i), "Guest " + std::to_string(i)});
  ASSERT_EQ(t->members.size(), 40u);
  model->addMeetingTemplate(t);

  const std::vector<orb::ContactDataPtr> members = model->meetingMemberArray();
  ASSERT_EQ(members.size(), 31u);
  EXPECT_EQ(members[0]->sort, kOwnName);  // the user's own record
  EXPECT_EQ(members[1]->sort, "Known");   // from the roster
  EXPECT_EQ(members[2]->niid, "niid-0");  // unknown: made and queued
  EXPECT_EQ(members[2]->sort, "Guest 0");
  EXPECT_EQ(members[30]->niid, "niid-28");
  EXPECT_EQ(model->meetingName(), "Board");
  EXPECT_EQ(model->membersNameString()->substr(0, 20), "Alice,Known,Guest 0,");
  EXPECT_EQ(Updates(), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}}));
  ASSERT_TRUE(model->waitIdle());
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetPerTemplateByID_Req, {{"mt.TString", R"(value: "4021")"}}));
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestQueryUserInfo_Req));  // the 29 queued account ids
  ExpectNothingPosted();
}

TEST_F(CreateMeetingTest, PublicTemplateTakesTheModifiedNameAndNoTemplateTheDefaults) {
  model->setModifyMeetingName(std::string("Edited name"));
  model->setDefaultMeetingName(std::string("Alice's meeting"));
  auto t = std::make_shared<orb::TemplateData>();
  t->templateType = 1;
  t->templateKey = "pub-key-7";
  t->bitRate = 1024;
  t->members.push_back({1, std::string(kOwnE164), std::string("me")});
  model->addMeetingTemplate(t);
  EXPECT_EQ(model->meetingName(), "Edited name");
  EXPECT_EQ(model->selectedTemplate(), t);
  EXPECT_EQ(model->meetingMemberArray().size(), 1u);
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestGetCommonTemplateByID_Req, {{"mt.TString", R"(value: "pub-key-7")"}}));
  ExpectNothingPosted();

  struct Case {
    bool orb;
    bool portServer;
    int32_t quality;
    bool portOpen;
  };
  for (const Case& c : {Case{true, true, 0, true}, Case{true, false, 0, false}, Case{false, true, 1, false}}) {
    orb::NDVersionUtil::setVersionIsORb(c.orb);
    model->setServerPortMeetingEnable(c.portServer);
    model->setMeetingHide(true);
    model->setDataMeetingOpen(true);
    updates.clear();
    model->addMeetingTemplate(nullptr);
    EXPECT_EQ(model->selectedTemplate(), nullptr);
    EXPECT_TRUE(model->meetingMemberArray().empty());
    EXPECT_EQ(model->membersNameString(), "");
    EXPECT_EQ(model->meetingName(), "Alice's meeting");
    EXPECT_EQ(model->pictureQuality(), c.quality);
    EXPECT_EQ(model->duration(), 4);
    EXPECT_EQ(model->portMeetingOpen(), c.portOpen);
    EXPECT_FALSE(model->meetingHide());
    EXPECT_FALSE(model->dataMeetingOpen());
    EXPECT_EQ(Updates(), (std::vector<std::pair<int32_t, int32_t>>{{1, 1}}));
  }
  orb::NDVersionUtil::resetForTesting();
  updates.clear();
  model->addMeetingDuration(2);
  model->addMeetingQuality(3);
  EXPECT_EQ(model->duration(), 2);
  EXPECT_EQ(model->pictureQuality(), 3);
  EXPECT_EQ(Updates(), (std::vector<std::pair<int32_t, int32_t>>{{1, 1}, {1, 1}}));
  ExpectNothingPosted();
}

// A template member looked up on the platform takes its name when the
// answer comes; the shown member is replaced, never written in place.
TEST_F(CreateMeetingTest, ALookedUpTemplateMemberIsReplacedByItsFilledRecord) {
  auto t = std::make_shared<orb::TemplateData>();
  t->templateType = 0;
  t->templateId = 5;
  t->members.push_back({5, std::string("niid-zed"), std::string("Zed (template)")});
  t->members.push_back({1, std::string("0513555"), std::string("By number")});
  model->addMeetingTemplate(t);
  const std::vector<orb::ContactDataPtr> before = model->meetingMemberArray();
  ASSERT_EQ(before.size(), 2u);
  EXPECT_EQ(before[0]->sort, "Zed (template)");
  ASSERT_TRUE(model->waitIdle());
  Drain();
  ClearPosted();

  auto packet = std::make_unique<TMTWbParse_Quor_EntUsers_Api>();
  std::memset(static_cast<void*>(packet.get()), 0, sizeof *packet);
  packet->dwUsernum = 1;
  std::strncpy(packet->atUser[0].achNiid, "niid-zed", sizeof packet->atUser[0].achNiid - 1);
  std::strncpy(packet->atUser[0].achJid, "zed@orb.test", sizeof packet->atUser[0].achJid - 1);
  std::strncpy(packet->atUser[0].achEntname, "Zed Zhang", sizeof packet->atUser[0].achEntname - 1);
  TRestErrorInfo_Api rest{};
  rest.dwErrorid = 1000;
  (void)CMtEntityCtrl::ApiMsgCallBack(6083, &rest, packet.get(), sizeof rest, sizeof *packet, 1);
  Drain();
  ASSERT_TRUE(model->waitIdle());
  Drain();
  const std::vector<orb::ContactDataPtr> after = model->meetingMemberArray();
  ASSERT_EQ(after.size(), 2u);
  EXPECT_NE(after[0], before[0]);
  EXPECT_EQ(after[0]->jid, "zed@orb.test");
  EXPECT_EQ(after[0]->name, "Zed Zhang");
  EXPECT_EQ(before[0]->jid, std::nullopt);  // the shown record was not written
  EXPECT_EQ(after[1], before[1]);           // still waiting
  EXPECT_EQ(model->membersNameString(), after[0]->sort.value_or("") + ",By number");
  ClearPosted();
}

// ---- the personal meeting room

TEST_F(CreateMeetingTest, PersonalRoomStartsByItsRoomIdAndNothingWithoutARoom) {
  model->createPersonalRoomMeetingWithName(std::string("My room"));
  Drain();
  ExpectNothingPosted();
  auto room = std::make_shared<orb::PersonalMeetingRoomData>();
  room->roomId = "pmr-8841";
  orb::OrbModel::setPersonalMeetingRoom(room);
  model->createPersonalRoomMeetingWithName(std::string("My room"));
  Drain();
  EXPECT_TRUE(ExpectPosted(ev::Ev_MT_BLL_RestCreatePersonalMeetingRoomConf_Req,
                           {{"mt.TString", R"(value: "pmr-8841")"}, {"mt.TString", R"(value: "My room")"}}));
  ExpectNothingPosted();
}

// The model gone, a late name check's answer is dropped.
TEST_F(CreateMeetingTest, AnAnswerAfterTheModelIsGoneIsDropped) {
  model.reset();
  AnswerNameCheck(1000, {1});
  EXPECT_TRUE(Verdicts().empty());
}

}  // namespace createmeetingtest
